#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The file lists of a release: one path per line relative to the program folder, sub-folders
// written with "\" (or "/"), GBK unless a byte-order mark says otherwise. The running release
// carries its own list as the resource ":/UpdateINI"; a package carries the new one as update.ini.
namespace UpdateFileList {

inline const QString kPackageListName = QStringLiteral("update.ini");

// The non-empty lines, trimmed of blanks.
QStringList parse(const QByteArray &bytes);

// The list of the running release (resource ":/UpdateINI"); empty when the program was built
// without it.
QStringList builtIn();

// A path from a list or an archive as a clean relative path with "/" separators; empty, with the
// reason for the user in reason, when it is empty, absolute, has a drive or a colon, a ".", ".."
// or empty part, or a control character. Such a path could name a file outside the folder.
QString safeRelativePath(const QString &path, QString *reason);

// True when path exists and, its links resolved, lies in or is the folder canonicalRoot (a
// canonical path): a sub-folder that is a link to elsewhere cannot carry a file out.
bool isInside(const QString &path, const QString &canonicalRoot);

// The same path on this system's file names: case-insensitive on Windows.
bool samePath(const QString &a, const QString &b);

} // namespace UpdateFileList
