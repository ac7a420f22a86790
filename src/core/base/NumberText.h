#pragma once

#include <QString>

// How long a number's text may be where the program reads one from the user's files, options or
// cells. No design value typed or written by the program comes near it (17 significant digits, a
// sign, a point and an exponent take 25); a longer text is damage, and quoting or drawing it would
// fill messages and pictures with megabytes.
inline constexpr qsizetype kMaxNumberTextLength = 64;

inline bool IsNumberTextTooLong(const QString &text)
{
    return text.trimmed().size() > kMaxNumberTextLength;
}

// "<field>的数字过长（2000000个字符，最多64个）"
inline QString NumberTextTooLongProblem(const QString &field, const QString &text)
{
    return QStringLiteral("%1的数字过长（%2个字符，最多%3个）")
        .arg(field)
        .arg(text.trimmed().size())
        .arg(kMaxNumberTextLength);
}
