/*
 * Installs an unpacked release in two steps. makePlan turns the new list into paths to install,
 * being safe, outside "update", de-duplicated and with the first program noted, and the old list
 * into paths the new release lacks. execute first copies every new file beside its target; any
 * failure there deletes those copies and throws with the program folder untouched. It then
 * replaces targets one by one. Old files are removed only if no new file was skipped. Moved-aside
 * files and a locked running executable are listed in removeAfterExit.
 */
#include "UpdateInstaller.h"

#include "LanhengError.h"
#include "UpdateFileList.h"
#include "platform/FileReplace.h"
#include "platform/Leftovers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>

namespace UpdateInstaller {

namespace {

bool containsPath(const QStringList &list, const QString &path)
{
    return std::any_of(list.cbegin(), list.cend(),
                       [&](const QString &item) { return UpdateFileList::samePath(item, path); });
}

// On Windows the ".exe" suffix decides. Elsewhere the unpacked file must exist and be executable,
// so this needs the folder already unpacked.
bool isProgram(const QString &relative, const QString &unpackedFolder)
{
#ifdef Q_OS_WIN
    Q_UNUSED(unpackedFolder);
    return relative.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive);
#else
    const QFileInfo info(QDir(unpackedFolder).filePath(relative));
    return info.isFile() && info.isExecutable();
#endif
}

// Copies source to a new temporary file beside target, with the source's permissions. Returns its
// path; throws LanhengError.
QString stage(const QString &source, const QString &target)
{
    const QFileInfo targetInfo(target);
    QFile in(source);
    // Named after this process: a killed install's copy is removed at a later start.
    QTemporaryFile out(targetInfo.path() + QLatin1Char('/') +
                       Leftovers::templateName(Leftovers::Kind::InstallCopy, targetInfo.fileName()));
    // The copy must outlive this object, so fail removes it explicitly instead.
    out.setAutoRemove(false);
    const auto fail = [&](const QString &error) {
        out.remove();
        return LanhengError(QStringLiteral("无法写入“%1”：%2").arg(QDir::toNativeSeparators(target), error));
    };
    if (!in.open(QIODevice::ReadOnly))
        throw fail(in.errorString());
    if (!out.open())
        throw fail(out.errorString());
    // This is a 64 KiB buffer. read returns 0 at the end and a negative value on error.
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 got = in.read(buffer.data(), buffer.size());
        if (got < 0)
            throw fail(in.errorString());
        if (got == 0)
            break;
        if (out.write(buffer.constData(), got) != got)
            throw fail(out.errorString());
    }
    // Flushing before close makes a late write error throw here instead of going unseen.
    if (!out.flush())
        throw fail(out.errorString());
    out.close();
    // Permissions are set after close and copied from the source, so an executable unpacked file
    // stays executable.
    out.setPermissions(in.permissions());
    return out.fileName();
}

// Removes the empty folders of a relative path, deepest first, up to the program folder.
void removeEmptyFolders(const QString &programFolder, QString relative)
{
    QDir root(programFolder);
    // For "a/b/c.txt", the loop tries "a/b" and then "a"; it stops once no "/" remains or at the
    // first folder that will not go.
    for (qsizetype slash = relative.lastIndexOf(QLatin1Char('/')); slash > 0;
         slash = relative.lastIndexOf(QLatin1Char('/'))) {
        relative.truncate(slash);
        if (!root.rmdir(relative)) // fails, as wanted, on a folder that is not empty
            break;
    }
}

} // namespace

Plan makePlan(const QStringList &newList, const QStringList &oldList, const QString &unpackedFolder)
{
    Plan plan;
    for (const QString &line : newList) {
        QString reason;
        const QString relative = UpdateFileList::safeRelativePath(line, &reason);
        if (relative.isEmpty()) {
            plan.skipped.append({line, reason});
            continue;
        }
        // The first part is compared case-insensitively, so "Update/x.dll" is skipped as well.
        if (relative.section(QLatin1Char('/'), 0, 0).compare(QLatin1String("update"), Qt::CaseInsensitive) ==
            0) {
            plan.skipped.append({line, QStringLiteral("位于升级临时文件夹中")});
            continue;
        }
        // A repeated line in the new list is dropped without a skipped entry.
        if (containsPath(plan.install, relative))
            continue;
        plan.install << relative;
        // Only the first program found is kept.
        if (plan.program.isEmpty() && isProgram(relative, unpackedFolder))
            plan.program = relative;
    }
    for (const QString &line : oldList) {
        // Reasons are discarded; an unsafe line in the old list is simply ignored.
        const QString relative = UpdateFileList::safeRelativePath(line, nullptr);
        // Anything also being installed is left out, matched with the platform's case rules.
        if (!relative.isEmpty() && !containsPath(plan.install, relative) &&
            !containsPath(plan.remove, relative))
            plan.remove << relative;
    }
    return plan;
}

Result execute(const Plan &plan, const QString &programFolder, const QString &unpackedFolder,
               const QString &runningExecutable)
{
    Result result;
    const QString root = QFileInfo(programFolder).canonicalFilePath();
    if (root.isEmpty())
        throw LanhengError(
            QStringLiteral("程序文件夹“%1”不存在").arg(QDir::toNativeSeparators(programFolder)));

    // 1. Every new file under a temporary name beside its target; on any failure none is used.
    struct Staged
    {
        QString relative, temporary, target;
    };
    QList<Staged> staged;
    try {
        for (const QString &relative : plan.install) {
            const QString source = QDir(unpackedFolder).filePath(relative);
            const QFileInfo sourceInfo(source);
            // A missing file or a link in the package is recorded as skipped, not thrown, so the
            // other files still go ahead.
            if (!sourceInfo.isFile() || sourceInfo.isSymLink()) {
                result.skipped.append({relative, QStringLiteral("升级包中没有这个文件")});
                continue;
            }
            const QString target = root + QLatin1Char('/') + relative;
            const QString folder = QFileInfo(target).path();
            // isInside runs after mkpath, so a linked sub-folder leading outside throws while
            // still in staging, before any target is touched.
            if (!QDir().mkpath(folder) || !UpdateFileList::isInside(folder, root))
                throw LanhengError(
                    QStringLiteral("无法创建文件夹“%1”").arg(QDir::toNativeSeparators(folder)));
            // A folder already at the target's name is left alone and reported.
            if (QFileInfo(target).isDir()) {
                result.skipped.append({relative, QStringLiteral("程序文件夹中有同名的文件夹")});
                continue;
            }
            staged.append({relative, stage(source, target), target});
        }
    } catch (const LanhengError &error) {
        for (const Staged &file : std::as_const(staged))
            QFile::remove(file.temporary);
        throw LanhengError(error.message() + QStringLiteral("；程序文件没有改动"));
    }

    // 2. Each renamed over its target in one step.
    for (const Staged &file : std::as_const(staged)) {
        QString movedAside, error;
        // A non-empty movedAside names a file left in place that is queued for removal after exit.
        if (FileReplace::replace(file.temporary, file.target, &movedAside, &error)) {
            result.installed << file.relative;
            if (!movedAside.isEmpty())
                result.removeAfterExit << movedAside;
        } else {
            // A failed replace does not stop the rest, so some files may be new and others old;
            // the skip then blocks step 3.
            QFile::remove(file.temporary);
            result.skipped.append({file.relative, error});
        }
    }

    // 3. The old release's files that the new one does not have; all of them are kept when a new
    // file is missing, since the old program may still be the only one.
    if (result.skipped.isEmpty()) {
        // The canonical form is compared with each file's canonical path, so a link to the running
        // program is recognized.
        const QString running = QFileInfo(runningExecutable).canonicalFilePath();
        for (const QString &relative : plan.remove) {
            const QString path = root + QLatin1Char('/') + relative;
            const QFileInfo info(path);
            // exists() is false for a dangling link, so isSymLink lets such links be removed too.
            if (!info.exists() && !info.isSymLink())
                continue;
            if (info.isDir())
                continue;
            // A file that cannot be removed and is the running program is queued by full path.
            // Empty parent folders are pruned in either case, since rmdir refuses non-empty ones.
            if (QFile::remove(path))
                result.removed << relative;
            else if (!running.isEmpty() && UpdateFileList::samePath(info.canonicalFilePath(), running))
                result.removeAfterExit << path;
            // Any other file that cannot be removed stays, without a message.
            removeEmptyFolders(root, relative);
        }
    }

    // The program is set to start only when its file was actually replaced, not merely planned.
    if (!plan.program.isEmpty() && result.installed.contains(plan.program))
        result.programToStart = root + QLatin1Char('/') + plan.program;
    return result;
}

} // namespace UpdateInstaller
