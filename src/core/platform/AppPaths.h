#pragma once

#include <QString>

#include <functional>

// Where the program finds and keeps its files. Every folder returned ends in "/".
namespace AppPaths {

// The user's application-data folder (roaming AppData on Windows, $XDG_CONFIG_HOME on Linux)
// followed by "tarmon/Pluvix/". Created with its parents when missing; throws LanhengError
// when it cannot be created.
QString settingsFolder();
// The same folder's path, without creating it: for reading what may already be there.
QString settingsFolderPath();

// The program's folder: site.ini, the manual, res/ and, when writable, the user's files. The folder
// of the running executable when site.ini is there, else ../share/lanheng/ relative to it (an
// installed program), else the executable's folder.
QString programFolder();

// Where the user's own files live (自定义暴雨强度公式.txt, 自定义管道.ini): the program folder when a
// file can be created there, as on Windows, else the settings folder (an installed program under
// /usr cannot write beside itself). Readers and writers both take this folder. `settingsFolder` is
// asked for only when needed, so that a writable program folder never creates it. canWriteIn tells
// whether a file can be created in a folder (by default FileReplace::canWriteIn).
QString userFilesFolder(const QString &programFolder, const std::function<QString()> &settingsFolder,
                        const std::function<bool(const QString &)> &canWriteIn = {});

// Seeds ProgramFolder/res from ProgramFolder/update/res when res does not exist yet, then removes
// the update folder. Errors are ignored: the pictures are optional.
void seedPicturesFolder(const QString &programFolder);

} // namespace AppPaths
