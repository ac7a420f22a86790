/*
 * Builds and starts a Windows batch script that deletes old release files after the program has
 * exited, retrying each one for a while. On other systems the files are deleted directly.
 * removeAfterExit writes the script with batchText, saves it atomically into the program folder,
 * and starts it hidden.
 */
#include "UpdateHandOver.h"

#include "AtomicSave.h"
#include "LanhengError.h"

#include "GbkText.h"

#include <QDir>
#include <QFile>

#ifdef Q_OS_WIN
#include <shellapi.h>
#include <windows.h>
#endif

namespace UpdateHandOver {

QByteArray batchText(const QStringList &files, int tries)
{
    QStringList lines{QStringLiteral("@echo off")};
    // Each file gets its own labels, numbered from 1, and its own reset of the counter, so the
    // goto jumps of different files never collide. With files a and b the labels are try1/done1
    // and try2/done2.
    for (qsizetype k = 0; k < files.size(); ++k) {
        const QString quoted = QLatin1Char('"') +
                               QString(files.at(k)).replace(QLatin1Char('/'), QLatin1Char('\\')) +
                               QLatin1Char('"');
        const QString n = QString::number(k + 1);
        // Per file the loop is: delete, stop if the file is gone, count the try, stop after
        // `tries` tries, otherwise wait and repeat. With tries 30 the loop ends after the 30th
        // failed delete.
        lines << QStringLiteral("set tries=0") << QStringLiteral(":try") + n
              << QStringLiteral("del ") + quoted
              << QStringLiteral("if not exist ") + quoted + QStringLiteral(" goto done") + n
              << QStringLiteral("set /a tries+=1")
              << QStringLiteral("if %tries% geq %1 goto done").arg(tries) + n
              // ping waits about a second between its two echoes; the shell has no plain sleep.
              << QStringLiteral("ping -n 2 127.0.0.1 >nul") << QStringLiteral("goto try") + n
              << QStringLiteral(":done") + n;
    }
    // %~f0 expands to the script's own full path, so the script removes itself last.
    lines << QStringLiteral("del \"%~f0\"");
    return GbkText::encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

bool removeAfterExit(const QString &programFolder, const QStringList &files)
{
    if (files.isEmpty())
        return true;
#ifdef Q_OS_WIN
    const QString path = QDir(programFolder).filePath(QStringLiteral("update.bat"));
    try {
        // A failed write shows up as a LanhengError and turns into false. Nothing is started in
        // that case.
        SaveFileAtomically(path, batchText(files));
    } catch (const LanhengError &) {
        return false;
    }
    const std::wstring batch = QDir::toNativeSeparators(path).toStdWString();
    const std::wstring folder = QDir::toNativeSeparators(programFolder).toStdWString();
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", batch.c_str(), nullptr, folder.c_str(), SW_HIDE));
    // ShellExecuteW reports success with a value greater than 32. Smaller values are error codes.
    return result > 32;
#else
    Q_UNUSED(programFolder);
    bool all = true;
    for (const QString &file : files)
        all = (QFile::remove(file) || !QFile::exists(file)) && all;
    return all;
#endif
}

} // namespace UpdateHandOver
