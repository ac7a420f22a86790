#pragma once

#include "PackageArchive.h"

#include <QString>
#include <QStringList>

// Putting an unpacked release into the program folder in a safe order: every new file is first
// written under a temporary name beside its target, then each is renamed over its target, and only
// when all are in place are the old release's files that the new list no longer names removed. A
// failure before the renames leaves the old release untouched.
namespace UpdateInstaller {

struct Plan
{
    QStringList install; // relative paths with "/", from the new list, each once
    QStringList remove;  // files of the running release that the new list does not name
    QString program;     // the entry of install to start afterwards, empty when there is none
    QList<PackageArchive::SkippedEntry> skipped; // list lines refused
};

// The plan from the package's list, the running release's list and the unpacked folder. A line
// that could name a file outside the program folder, or inside its "update" folder, is refused.
// The program to start is, on Windows, the first line ending in ".exe"; elsewhere the first line
// whose unpacked file has the executable permission.
Plan makePlan(const QStringList &newList, const QStringList &oldList, const QString &unpackedFolder);

struct Result
{
    QStringList installed;
    QStringList removed;
    QList<PackageArchive::SkippedEntry> skipped; // lines not installed, with the reason
    QString programToStart;                      // absolute path, empty when none was installed
    QStringList removeAfterExit;                 // files that cannot go while the program runs (Windows)
};

// Carries out the plan. Throws LanhengError, with the program folder unchanged, when a new file
// cannot be written beside its target. A line whose file is missing from the package or cannot be
// renamed into place is listed in skipped, and the old files are then all kept so that the old
// program still works. runningExecutable is the program's own
// file: when it cannot be removed now it is listed in removeAfterExit.
Result execute(const Plan &plan, const QString &programFolder, const QString &unpackedFolder,
               const QString &runningExecutable);

} // namespace UpdateInstaller
