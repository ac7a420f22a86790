/*
 * Unpacks a zip into an existing folder in two passes. The first pass bounds the entry count and
 * the sum of declared sizes before anything is written. The second pass writes each entry,
 * skipping and recording any whose path, kind, encryption or name makes it unfit. Each file is
 * opened new-only, so a repeated name is skipped rather than overwritten. The bytes actually read
 * are counted against maxTotalBytes across all entries, and against the declared size within each
 * entry; exceeding either throws and leaves earlier files in place.
 */
#include "PackageArchive.h"

#include "LanhengError.h"
#include "UpdateFileList.h"
#include "platform/FileErrors.h"
#include "platform/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace PackageArchive {

namespace {

QString tooLargeMessage(qint64 maxTotalBytes)
{
    return QStringLiteral("升级包解压后超过 %1 字节，不予安装").arg(maxTotalBytes);
}

} // namespace

UnpackResult unpack(const QString &zipPath, const QString &folder, const Limits &limits,
                    const QStringList &reserved)
{
    ZipReader archive(zipPath);
    const qint64 count = archive.entryCount();
    if (count > limits.maxEntries)
        throw LanhengError(QStringLiteral("升级包的条目过多（%1 个，最多 %2 个），不予安装")
                               .arg(count)
                               .arg(limits.maxEntries));
    // The declared sizes give an early answer; the bytes really unpacked are counted below.
    // Each is checked before it is added, so that huge declared sizes cannot overflow the sum.
    qint64 declared = 0;
    for (qint64 i = 0; i < count; ++i) {
        // A negative declared size adds nothing to this sum, and its entry is also exempt from the
        // per-entry check below; only the running total bounds it.
        const qint64 size = qMax<qint64>(0, archive.entry(i).declaredSize);
        // The test is against the room left rather than declared + size, so the sum cannot
        // overflow. For example, with a 512 MiB bound and 500 MiB already declared, an entry
        // declaring 20 MiB exceeds the 12 MiB left.
        if (size > limits.maxTotalBytes - declared)
            throw LanhengError(tooLargeMessage(limits.maxTotalBytes));
        declared += size;
    }

    // The canonical root is what isInside compares against. It is empty when the folder does not
    // exist.
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty())
        throw LanhengError(QStringLiteral("文件夹“%1”不存在").arg(QDir::toNativeSeparators(folder)));

    UnpackResult result;
    for (qint64 i = 0; i < count; ++i) {
        const ZipEntryInfo entry = archive.entry(i);
        const auto skip = [&](const QString &reason) { result.skipped.append({entry.name, reason}); };
        QString name = entry.name;
        // A directory entry's trailing separator would make safeRelativePath refuse it for an
        // empty last part, so exactly one is chopped.
        if (entry.isDirectory && (name.endsWith(QLatin1Char('/')) || name.endsWith(QLatin1Char('\\'))))
            name.chop(1);
        QString reason;
        // The path is checked first, so a bad path is reported with safeRelativePath's reason even
        // if the entry is also a link or encrypted.
        const QString relative = UpdateFileList::safeRelativePath(name, &reason);
        if (relative.isEmpty()) {
            skip(reason);
            continue;
        }
        if (entry.isSymlink) {
            skip(QStringLiteral("符号链接"));
            continue;
        }
        if (entry.isSpecial) {
            skip(QStringLiteral("不是普通文件"));
            continue;
        }
        if (entry.isEncrypted) {
            skip(QStringLiteral("加密的条目"));
            continue;
        }
        // Names are matched with the platform's case rules: on Windows, "UPDATE.INI" matches a
        // reserved "update.ini".
        const bool isReserved = std::any_of(reserved.cbegin(), reserved.cend(), [&](const QString &r) {
            return UpdateFileList::samePath(r, relative);
        });
        if (isReserved) {
            skip(QStringLiteral("与升级包的文件同名"));
            continue;
        }

        const QString target = root + QLatin1Char('/') + relative;
        // A directory entry creates its own path; a file entry creates only its parent.
        const QString parent = entry.isDirectory ? target : QFileInfo(target).path();
        // isInside runs after mkpath because canonicalFilePath needs an existing path. A parent
        // that resolves through a link to outside root is therefore skipped.
        if (!QDir().mkpath(parent) || !UpdateFileList::isInside(parent, root)) {
            skip(QStringLiteral("无法创建文件夹"));
            continue;
        }
        if (entry.isDirectory)
            continue;

        QFile file(target);
        // NewOnly fails when the target already exists, so a second entry with the same name never
        // replaces the first.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // This tells a repeated name apart from other open failures such as permissions.
            skip(QFileInfo::exists(target) ? QStringLiteral("重复的条目") : file.errorString());
            continue;
        }
        bool overrun = false;
        bool beyondDeclared = false;
        bool writeFailed = false;
        qint64 entryBytes = 0;
        // Returning false stops the read. The flags record why, so the throws happen only after
        // the file is closed.
        archive.read(i, [&](const char *data, qint64 size) {
            // The chunk that crosses the bound is still counted, so totalBytes may end above the
            // limit just before the throw.
            result.totalBytes += size;
            entryBytes += size;
            if (result.totalBytes > limits.maxTotalBytes) {
                overrun = true;
                return false;
            }
            // An entry that unpacks to more than its header says is damaged or forged.
            if (entry.declaredSize >= 0 && entryBytes > entry.declaredSize) {
                beyondDeclared = true;
                return false;
            }
            writeFailed = file.write(data, size) != size;
            return !writeFailed;
        });
        // Any partial file is closed but stays in the folder, as the header states.
        file.close();
        if (overrun)
            throw LanhengError(tooLargeMessage(limits.maxTotalBytes));
        if (beyondDeclared)
            throw LanhengError(
                QStringLiteral("升级包中的“%1”解压后大于其声明的 %2 字节，升级包已损坏，不予安装")
                    .arg(entry.name)
                    .arg(entry.declaredSize));
        if (writeFailed)
            throw FileWriteError(target, file.errorString());
        // The base mode is 0644. An entry marked executable gets execute for every class, giving
        // 0755.
        QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                                         QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther;
        if (entry.isExecutable)
            permissions |= QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther;
        file.setPermissions(permissions);
        // Only files written in full reach the list.
        result.files << relative;
    }
    return result;
}

// Makes one line per skipped entry, in the order they were skipped.
QStringList describe(const QList<SkippedEntry> &skipped)
{
    QStringList lines;
    for (const SkippedEntry &entry : skipped)
        lines << QStringLiteral("“%1”：%2").arg(entry.name, entry.reason);
    return lines;
}

} // namespace PackageArchive
