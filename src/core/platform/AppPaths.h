#pragma once

#include <QString>

// Where the program finds and keeps its files. Every folder returned ends in "/".
namespace AppPaths {

// The user's application-data folder (roaming AppData on Windows, $XDG_CONFIG_HOME on Linux)
// followed by "tarmon/Pluvix/". Created with its parents when missing; throws LanhengError
// when it cannot be created.
QString settingsFolder();

// The folder of the running executable.
QString programFolder();

// Seeds ProgramFolder/res from ProgramFolder/update/res when res does not exist yet, then removes
// the update folder. Errors are ignored: the pictures are optional.
void seedPicturesFolder(const QString &programFolder);

// Writes bytes into a new unique temporary file (prefix "tmp") and returns its path; throws
// LanhengError when the file cannot be created or written.
QString writeTemporaryFile(const QByteArray &bytes);

} // namespace AppPaths
