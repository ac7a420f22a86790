#pragma once

#include "NameList.h"

#include <QString>
#include <QStringList>

// The search of the province and city selectors by pinyin initials: what the user typed, Latin
// letters or Chinese characters, is reduced to initials and compared with the stored names.
namespace TypeAhead {

// PinyinInitials of the trimmed text with its Latin letters in upper case ("gd" and "广东" → "GD").
QString Key(const QString &typed);

// The values, in list order, of the entries whose name begins with the key of the typed text; every
// value when the trimmed text is empty.
QStringList Narrow(const NameList &list, const QString &typed);

} // namespace TypeAhead
