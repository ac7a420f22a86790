#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Files of the old release that cannot go while the program runs (on Windows its executable) are
// removed by a small batch file once the program has ended.
namespace UpdateHandOver {

// Tries of the batch file per file, about a second apart; an executable that can never be deleted
// (no rights) does not keep the batch file running for ever.
inline constexpr int kTries = 30;

// The batch file: for each file, delete it and retry while it still exists, at most `tries` times;
// then the batch file deletes itself. GBK with CR LF, as the Windows command processor reads it.
QByteArray batchText(const QStringList &files, int tries = kTries);

// Windows: writes programFolder + "update.bat" and starts it with a hidden window. Elsewhere a
// running program's file can be removed at once, which is done here. False when the batch file
// could not be written or started.
bool removeAfterExit(const QString &programFolder, const QStringList &files);

} // namespace UpdateHandOver
