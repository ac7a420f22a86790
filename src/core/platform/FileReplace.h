#pragma once

#include <QString>

// Putting a new file in place of an old one, and what the program may do in its own folder.
namespace FileReplace {

// Renames staged over target in one step, so target is always either the old or the new file.
// A running executable can be replaced: on Linux its process keeps the old file; on Windows the old
// file is first renamed to target + ".old", whose path is returned in movedAside for removal after
// the program has ended. False with the system's reason in error when it fails.
bool replace(const QString &staged, const QString &target, QString *movedAside, QString *error);

// True when a file can be created in the folder (tried, not guessed from permission bits, which do
// not show Windows access lists or a read-only mount).
bool canWriteIn(const QString &folder);

} // namespace FileReplace
