#pragma once

#include <QString>

// Pinyin initials of a Chinese name by the GB2312 code of each character (北京 → BJ), so that the
// province and city lists sort by pronunciation and can be searched by typed initials.
QString PinyinInitials(const QString &text);

// The initial of one GB2312 character given as its two bytes; 0 when the code gives no letter.
// The three level-2 radicals without a reading give a blank.
char GB2312Initial(unsigned char first, unsigned char second);
