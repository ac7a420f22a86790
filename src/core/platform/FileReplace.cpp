/*
 * Moves a fully written staged file over its target in one rename and tests whether a folder
 * accepts new files. On Windows, a target that cannot be overwritten is renamed to target.old
 * first, and that path is reported back to the caller.
 */
#include "FileReplace.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <cstring>
#endif

namespace FileReplace {

#ifdef Q_OS_WIN

static QString lastError()
{
    wchar_t *text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, GetLastError(), 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    const QString result = QString::fromWCharArray(text).trimmed();
    // The buffer is allocated by FormatMessageW and must be freed here. trimmed() drops the line
    // break the system text ends with.
    LocalFree(text);
    return result;
}

bool replace(const QString &staged, const QString &target, QString *movedAside, QString *error)
{
    const std::wstring from = QDir::toNativeSeparators(staged).toStdWString();
    const std::wstring to = QDir::toNativeSeparators(target).toStdWString();
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    // A running executable cannot be overwritten but can be renamed.
    const QString aside = target + QStringLiteral(".old");
    const std::wstring asideW = QDir::toNativeSeparators(aside).toStdWString();
    // The aside move replaces any earlier .old file. The second move needs no replace flag because
    // the target path is now empty, and on failure error holds the reason from the move that
    // failed.
    if (MoveFileExW(to.c_str(), asideW.c_str(), MOVEFILE_REPLACE_EXISTING) &&
        MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) {
        if (movedAside)
            *movedAside = aside;
        return true;
    }
    if (error)
        *error = lastError();
    return false;
}

#else

bool replace(const QString &staged, const QString &target, QString *movedAside, QString *error)
{
    Q_UNUSED(movedAside);
    if (std::rename(QFile::encodeName(staged).constData(), QFile::encodeName(target).constData()) == 0)
        return true;
    if (error)
        *error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

#endif

bool canWriteIn(const QString &folder)
{
    // Actually creating the file is the test; QTemporaryFile removes it again when probe goes out
    // of scope.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".write-test-XXXXXX")));
    return probe.open();
}

} // namespace FileReplace
