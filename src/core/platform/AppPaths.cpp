/*
 * Resolves where the program reads and keeps its files, and every folder it returns passes through
 * withSlash so callers can append file names directly. The settings folder sits under the user's
 * application data; the program folder is wherever site.ini is found, beside the executable or in
 * the installed share/lanheng layout. User files stay in the program folder when it is writable
 * and otherwise go to the settings folder. seedPicturesFolder fills res from update/res and then
 * deletes update.
 */
#include "AppPaths.h"

#include "FileReplace.h"
#include "LanhengError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <functional>

namespace AppPaths {

static QString withSlash(QString path)
{
    // Adds '/' only when it is missing, so "a/" stays "a/" and does not become "a//".
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

QString settingsFolderPath()
{
#ifdef Q_OS_WIN
    // The roaming application-data folder; Qt's locations name the local one or add the app name.
    QString base = QDir::fromNativeSeparators(qEnvironmentVariable("APPDATA"));
    // When APPDATA is unset or empty, Qt's generic data location is used instead.
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
#else
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
#endif
    return withSlash(base) + QStringLiteral("tarmon/Pluvix/");
}

QString settingsFolder()
{
    const QString folder = settingsFolderPath();
    // mkpath also succeeds when the folder already exists, so only a failed creation throws.
    if (!QDir().mkpath(folder))
        throw LanhengError(QStringLiteral("无法创建设置文件夹“%1”").arg(QDir::toNativeSeparators(folder)));
    return folder;
}

QString programFolder()
{
    // Beside the executable (a build tree, or a folder as on Windows) when site.ini is there; else
    // the installed layout, bin/../share/lanheng/. No absolute path is compiled in.
    const QString beside = withSlash(QCoreApplication::applicationDirPath());
    if (QFileInfo::exists(beside + QStringLiteral("site.ini")))
        return beside;
    const QString installed = withSlash(QDir::cleanPath(beside + QStringLiteral("../share/lanheng")));
    // When neither folder holds site.ini, the executable's folder is returned anyway.
    return QFileInfo::exists(installed + QStringLiteral("site.ini")) ? installed : beside;
}

QString userFilesFolder(const QString &programFolder, const std::function<QString()> &settingsFolder,
                        const std::function<bool(const QString &)> &canWriteIn)
{
    const bool writable = canWriteIn ? canWriteIn(programFolder) : FileReplace::canWriteIn(programFolder);
    return writable ? withSlash(programFolder) : settingsFolder();
}

void seedPicturesFolder(const QString &programFolder)
{
    QDir program(programFolder);
    // An existing res folder ends seeding at once, and the update folder is left alone.
    if (program.exists(QStringLiteral("res")))
        return;
    // A failed mkdir leaves update in place, so the next start tries again.
    if (!program.mkdir(QStringLiteral("res")))
        return;
    const QString source = programFolder + QStringLiteral("update/res");
    // Here res stays as an empty folder, so later starts return at the first check.
    if (!QDir(source).exists())
        return;
    const QString target = programFolder + QStringLiteral("res");
    // Copy the whole tree, creating each folder before its files.
    std::function<void(const QString &, const QString &)> copyTree = [&](const QString &from,
                                                                         const QString &to) {
        QDir fromDir(from);
        for (const QFileInfo &info :
             fromDir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
            const QString dest = to + QLatin1Char('/') + info.fileName();
            if (info.isDir()) {
                QDir().mkpath(dest);
                copyTree(info.filePath(), dest);
            } else {
                // QFile::copy does not overwrite an existing file, and a failed copy is ignored.
                QFile::copy(info.filePath(), dest);
            }
        }
    };
    copyTree(source, target);
    // The update folder is removed even when some copies failed.
    QDir(programFolder + QStringLiteral("update")).removeRecursively();
}

} // namespace AppPaths
