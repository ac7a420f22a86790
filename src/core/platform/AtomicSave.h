#pragma once

#include <QByteArray>
#include <QString>

// User files are replaced whole or not at all, so a crash never leaves half a file.
// Throws LanhengError with a message naming the file when the file cannot be written.
void SaveFileAtomically(const QString &path, const QByteArray &bytes);
