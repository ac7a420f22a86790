#pragma once

#include <QSet>
#include <QString>

// Equal texts kept as one string: a table or a list of many thousand entries that repeat a few
// texts holds each of them once, rather than one copy per entry.
class SharedTexts
{
public:
    // The kept string equal to the text; the text itself is kept when none is yet.
    const QString &share(const QString &text)
    {
        const auto found = m_texts.constFind(text);
        return found != m_texts.cend() ? *found : *m_texts.insert(text);
    }

private:
    QSet<QString> m_texts;
};
