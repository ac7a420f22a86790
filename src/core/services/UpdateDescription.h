#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The server's answer to the update check: "version|package address|what is new…" before a
// "@@@@" end mark, lines separated by "|" or CR LF.
struct UpdateDescription
{
    QString version;        // the latest version's text, trimmed, a decimal number
    QString packageAddress; // the update package's address, trimmed
    QStringList whatIsNew;  // one entry per line, blanks kept, empty lines kept

    // The answer is longer than any description needs; a longer one is refused.
    static constexpr qsizetype kMaxAnswerBytes = 1024 * 1024;

    // Decodes the answer as UTF-8 and reads it. Throws LanhengError when it is too long, has no
    // "@@@@", has fewer than two fields or a version that is not a finite decimal number.
    static UpdateDescription parse(const QByteArray &answer);
};

// The version of this program, compared with the server's as a decimal number (2.2 > 2.13).
inline const QString kProgramVersion = QStringLiteral("2.13");

// True when latest is a higher decimal number than own. Throws LanhengError when either is not a
// finite decimal number.
bool IsNewerVersion(const QString &latest, const QString &own = kProgramVersion);
