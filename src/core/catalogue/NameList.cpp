/*
 * Keeps name=value entries sorted case-insensitively by their joined text, inserting by binary
 * search.
 */
#include "NameList.h"

#include <algorithm>

namespace {
QString entryText(const QString &name, const QString &value)
{
    return name + QLatin1Char('=') + value;
}
} // namespace

void NameList::add(const QString &name, const QString &value)
{
    const QString text = entryText(name, value);
    auto less = [](const Entry &e, const QString &t) {
        return entryText(e.name, e.value).compare(t, Qt::CaseInsensitive) < 0;
    };
    // lower_bound relies on m_entries staying sorted by this same comparison; add is the only
    // inserter.
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), text, less);
    // "BJ=北京" after "bj=北京" adds nothing, and the first spelling stays.
    if (it != m_entries.end() && entryText(it->name, it->value).compare(text, Qt::CaseInsensitive) == 0)
        return;
    m_entries.insert(it, Entry{name, value});
}

QList<QString> NameList::values() const
{
    QList<QString> out;
    out.reserve(m_entries.size());
    for (const Entry &e : m_entries)
        out << e.value;
    return out;
}

bool NameList::containsValue(const QString &value) const
{
    // Exact, case-sensitive match by linear scan.
    return std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry &e) { return e.value == value; });
}
