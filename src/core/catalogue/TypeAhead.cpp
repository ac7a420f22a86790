#include "TypeAhead.h"

#include "PinyinInitials.h"

namespace TypeAhead {

QString Key(const QString &typed)
{
    QString key = PinyinInitials(typed.trimmed());
    for (QChar &c : key) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    }
    return key;
}

QStringList Narrow(const NameList &list, const QString &typed)
{
    if (typed.trimmed().isEmpty())
        return list.values();
    // Only the typed text is converted; the names were converted when the list was built.
    const QString key = Key(typed);
    QStringList values;
    for (const NameList::Entry &entry : list.entries()) {
        if (entry.name.startsWith(key))
            values << entry.value;
    }
    return values;
}

} // namespace TypeAhead
