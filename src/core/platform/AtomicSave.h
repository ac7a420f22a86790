#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// User files are replaced whole or not at all, so a crash never leaves half a file. On Linux the
// bytes go into a file without a name until they are complete, so a crash while writing leaves
// nothing beside the file either.
// Throws LanhengError with a message naming the file when the file cannot be written.
void SaveFileAtomically(const QString &path, const QByteArray &bytes);

// As above, written first to an intermediate file of a new, unique name beside path that never
// replaces another file. beforeReplace runs once the bytes are complete, just before the
// intermediate file takes path's place; an exception from it cancels the save and leaves path
// as it was.
void SaveFileAtomically(const QString &path, const QByteArray &bytes,
                        const std::function<void()> &beforeReplace);
