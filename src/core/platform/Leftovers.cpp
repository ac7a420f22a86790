/*
 * Temporary folders and update copies get names that embed the creating process id, and leftovers
 * whose process has ended are found and deleted. templateName builds the name Qt fills in, with
 * the six X replaced. ownerOf reads the id back through the same shape as a regular expression.
 * processRuns asks the system whether that id is alive. removeStale walks a folder, pairs the two
 * to pick the stale entries, and deletes them. removeStaleAtStart runs it once per kind.
 */
#include "Leftovers.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#endif
#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// QTemporaryDir and QTemporaryFile replace the six X by letters and digits.
const QRegularExpression &patternOf(Leftovers::Kind kind)
{
    // The id must start with 1 to 9 and has at most ten digits, so it always fits the qint64 that
    // toLongLong returns. "lanheng-calcbook-4711-aB3xY9" yields 4711.
    // "lanheng-calcbook-0711-aB3xY9" and a suffix of five characters do not match.
    static const QRegularExpression book(
        QStringLiteral("^lanheng-calcbook-([1-9][0-9]{0,9})-[A-Za-z0-9]{6}$"));
    // Matches the name of a hidden file, ".<target>.lanheng-update-<pid>-<six>". For example
    // ".calc.exe.lanheng-update-4711-aB3xY9" yields 4711.
    static const QRegularExpression copy(
        QStringLiteral("^\\..+\\.lanheng-update-([1-9][0-9]{0,9})-[A-Za-z0-9]{6}$"));
    return kind == Leftovers::Kind::BookFolder ? book : copy;
}

} // namespace

namespace Leftovers {

QString templateName(Kind kind, const QString &targetFileName)
{
    const QString pid = QString::number(QCoreApplication::applicationPid());
    // Only InstallCopy uses targetFileName; BookFolder ignores it.
    if (kind == Kind::BookFolder)
        return QStringLiteral("lanheng-calcbook-%1-XXXXXX").arg(pid);
    return QStringLiteral(".%1.lanheng-update-%2-XXXXXX").arg(targetFileName, pid);
}

qint64 ownerOf(Kind kind, const QString &name)
{
    const QRegularExpressionMatch match = patternOf(kind).match(name);
    return match.hasMatch() ? match.captured(1).toLongLong() : 0;
}

// An id of zero or less never counts as running. The own id always does, so this run never removes
// its own work.
bool processRuns(qint64 pid)
{
    if (pid <= 0)
        return false;
    if (pid == QCoreApplication::applicationPid())
        return true;
#ifdef Q_OS_UNIX
    // Signal 0 only asks whether the process exists; EPERM means it does, as another user's.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
#elif defined(Q_OS_WIN)
    // If OpenProcess fails with access denied, a process with that id exists but belongs to
    // someone else, so it counts as running. Any other failure counts as gone.
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (!process)
        return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    // A process that has ended but whose handle is still held reports an exit code other than
    // STILL_ACTIVE and counts as gone.
    const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return running;
#else
    return true; // unknown: keep the file
#endif
}

QStringList removeStale(Kind kind, const QString &folder)
{
    QStringList removed;
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return removed;
    // BookFolder looks only at folders and InstallCopy only at files. Hidden entries are included
    // because update copies start with a dot. Symbolic links are never followed or removed.
    const QDir::Filters filters = (kind == Kind::BookFolder ? QDir::Dirs : QDir::Files) | QDir::Hidden |
                                  QDir::NoDotAndDotDot | QDir::NoSymLinks;
    const QDirIterator::IteratorFlags flags =
        kind == Kind::InstallCopy ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags;
    QDirIterator it(folder, filters, flags);
    // Paths are collected during the walk and removed only after it ends, so no removal happens
    // beneath the running iterator.
    QStringList stale;
    while (it.hasNext()) {
        it.next();
        const qint64 owner = ownerOf(kind, it.fileName());
        // ownerOf returns 0 for names of other programs, and those are never touched.
        if (owner > 0 && !processRuns(owner))
            stale << it.filePath();
    }
    for (const QString &path : stale) {
        // A removal that fails is left out of the result. The entry keeps its name, so a later
        // start tries again.
        const bool gone = kind == Kind::BookFolder ? QDir(path).removeRecursively() : QFile::remove(path);
        if (gone)
            removed << path;
    }
    return removed;
}

void removeStaleAtStart(const QString &programFolder)
{
    removeStale(Kind::BookFolder, QDir::tempPath());
    removeStale(Kind::InstallCopy, programFolder);
}

} // namespace Leftovers
