#pragma once

#include <QList>
#include <QString>

// A sorted list of name=value entries, as the province and city lists keep them: the name is the
// pinyin initials of the value. Entries stay sorted by their whole text "name=value" ignoring case;
// an entry equal (ignoring case) to one already present is dropped.
class NameList
{
public:
    struct Entry
    {
        QString name;
        QString value;
    };

    void add(const QString &name, const QString &value);
    void clear() { m_entries.clear(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    qsizetype size() const { return m_entries.size(); }
    const Entry &at(qsizetype i) const { return m_entries.at(i); }
    const QList<Entry> &entries() const { return m_entries; }

    // The values in list order: the items of the selector.
    QList<QString> values() const;
    // Whether some entry's value equals the text exactly.
    bool containsValue(const QString &value) const;

private:
    QList<Entry> m_entries;
};
