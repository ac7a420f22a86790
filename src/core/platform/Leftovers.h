#pragma once

#include <QString>
#include <QStringList>

// Temporary files and folders of this program carry the program's name and the id of the process
// that made them ("lanheng-calcbook-4711-aB3xY9"), so that a later start can tell a leftover of a
// killed run from the work of a run still going, and from another program's files.
namespace Leftovers {

// Kinds of leftovers and where they lie.
enum class Kind {
    BookFolder,  // the calculation book's work folder, in the temporary folder
    InstallCopy, // an update's copy of a file beside the file it replaces, in the program folder
};

// The QTemporaryDir / QTemporaryFile template of a kind for this process: for BookFolder the
// folder's name "lanheng-calcbook-<pid>-XXXXXX"; for InstallCopy the name beside target
// ".<file name>.lanheng-update-<pid>-XXXXXX".
QString templateName(Kind kind, const QString &targetFileName = QString());

// The process id in a name of that kind; 0 when the name is not one of ours.
qint64 ownerOf(Kind kind, const QString &name);

// True while a process of that id runs (also when it runs as another user).
bool processRuns(qint64 pid);

// Removes every leftover of the kind directly in folder (InstallCopy: also in its subfolders)
// whose process no longer runs. Anything else, a similar name of another program included, is
// left alone. Returns the paths removed. Errors are ignored: a leftover that cannot go now goes at
// a later start.
QStringList removeStale(Kind kind, const QString &folder);

// At start: the book folders in the temporary folder and the update copies in the program folder.
void removeStaleAtStart(const QString &programFolder);

} // namespace Leftovers
