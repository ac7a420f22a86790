/*
 * Builds the LanhengError messages for failed file, temporary-folder and zip operations, each
 * naming the path with native separators. The read and write errors probe the file system for a
 * likely reason in a fixed order, and withOriginal appends the platform's own text to that reason.
 * ReadFileWithin reads under a byte bound and throws these errors itself.
 */
#include "FileErrors.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QStorageInfo>

namespace {

// Keeps the reason alone when the platform gives no text; otherwise a reason R with text T becomes
// R（T）.
QString withOriginal(const QString &reason, const QString &platformText)
{
    return platformText.isEmpty() ? reason : reason + QStringLiteral("（%1）").arg(platformText);
}

} // namespace

LanhengError FileReadError(const QString &path, const QFileDevice &file)
{
    const QFileInfo info(path);
    QString reason;
    // A folder is tested before existence because a folder also exists. Readability comes after
    // existence, so a missing file is not reported as unreadable.
    if (info.isDir())
        reason = QStringLiteral("这是一个文件夹，不是文件");
    else if (!info.exists())
        reason = QStringLiteral("文件不存在");
    else if (!info.isReadable())
        reason = QStringLiteral("没有读取权限");
    else
        reason = QStringLiteral("读取失败");
    return LanhengError(QStringLiteral("无法读取文件“%1”：%2")
                            .arg(QDir::toNativeSeparators(path), withOriginal(reason, file.errorString())));
}

QString FolderWriteProblem(const QString &folder)
{
    const QFileInfo info(folder);
    // The checks run in this order: a missing folder, a volume with no bytes free, a read-only
    // volume, then the folder's own permission. An empty result means none of them was found.
    if (!info.isDir())
        return QStringLiteral("文件夹不存在");
    if (const QStorageInfo storage(folder); storage.isValid() && storage.bytesAvailable() == 0)
        return QStringLiteral("磁盘空间不足");
    else if (storage.isValid() && storage.isReadOnly())
        return QStringLiteral("磁盘为只读");
    if (!info.isWritable())
        return QStringLiteral("没有写入权限");
    return QString();
}

LanhengError FileWriteError(const QString &path, const QString &platformText)
{
    const QFileInfo info(path);
    // A folder at the target path is reported as such. Otherwise the reason comes from the folder
    // that would hold the file, and the generic failure is used when that folder shows no problem.
    QString reason =
        info.isDir() ? QStringLiteral("同名的文件夹已存在") : FolderWriteProblem(info.absolutePath());
    if (reason.isEmpty())
        reason = QStringLiteral("写入失败");
    return LanhengError(QStringLiteral("无法写入文件“%1”：%2")
                            .arg(QDir::toNativeSeparators(path), withOriginal(reason, platformText)));
}

namespace {

// The temporary folder as configured. Qt gives an empty path for one that does not exist, and a
// relative template would then put our work into the current folder.
QString configuredTemporaryFolder()
{
    const QString folder = QDir::tempPath();
    if (!folder.isEmpty())
        return folder;
#ifdef Q_OS_WIN
    return qEnvironmentVariable("TEMP", qEnvironmentVariable("TMP"));
#else
    return qEnvironmentVariable("TMPDIR");
#endif
}

} // namespace

QString TemporaryFolder()
{
    const QString folder = QDir::tempPath();
    // An empty or missing folder throws with no platform text, so callers never get a relative or
    // absent path.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        throw TemporaryFolderError(QString());
    return folder;
}

LanhengError TemporaryFolderError(const QString &platformText)
{
    const QString folder = configuredTemporaryFolder();
    QString reason = FolderWriteProblem(folder);
    if (reason.isEmpty())
        reason = QStringLiteral("写入失败");
    return LanhengError(QStringLiteral("无法在临时文件夹“%1”中写入：%2")
                            .arg(QDir::toNativeSeparators(folder), withOriginal(reason, platformText)));
}

LanhengError FileWriteRefused(const QString &path, const QString &reason)
{
    return LanhengError(QStringLiteral("无法写入文件“%1”：%2").arg(QDir::toNativeSeparators(path), reason));
}

LanhengError FileTooLarge(const QString &path, qint64 maxBytes, const QString &kind)
{
    // Whole mebibytes are shown as MB and anything else in bytes. For example, 67108864 gives 64
    // MB, while 1500 and 1572864 are shown in bytes.
    const QString limit = maxBytes >= 1024 * 1024 && maxBytes % (1024 * 1024) == 0
                              ? QStringLiteral("%1 MB").arg(maxBytes / (1024 * 1024))
                              : QStringLiteral("%1 字节").arg(maxBytes);
    return LanhengError(
        QStringLiteral("%1“%2”超过了%3的上限，未读取").arg(kind, QDir::toNativeSeparators(path), limit));
}

QByteArray ReadFileWithin(const QString &path, qint64 maxBytes, const QString &kind)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileReadError(path, file);
    // A regular file tells its size; a device or a pipe is read until it passes the bound.
    if (file.size() > maxBytes)
        throw FileTooLarge(path, maxBytes, kind);
    QByteArray bytes;
    constexpr qint64 kChunk = 1024 * 1024;
    for (;;) {
        // Each request is at most one chunk and never reaches past maxBytes + 1. With a 64 MB
        // bound and 64 MB already held, the request is for one byte, and getting that byte proves
        // the file too large.
        const qint64 want = qMin(kChunk, maxBytes + 1 - bytes.size());
        const QByteArray chunk = file.read(want);
        // A failed read also returns no bytes, so the error is tested before the empty chunk would
        // be taken as the end of the file.
        if (file.error() != QFileDevice::NoError)
            throw FileReadError(path, file);
        if (chunk.isEmpty())
            break;
        bytes += chunk;
        if (bytes.size() > maxBytes)
            throw FileTooLarge(path, maxBytes, kind);
    }
    return bytes;
}

LanhengError ZipOpenError(const QString &archive, const QString &reason)
{
    return LanhengError(
        QStringLiteral("无法打开压缩文件“%1”：%2").arg(QDir::toNativeSeparators(archive), reason));
}

LanhengError ZipReadError(const QString &archive, const QString &reason)
{
    return LanhengError(
        QStringLiteral("无法读取压缩文件“%1”：%2").arg(QDir::toNativeSeparators(archive), reason));
}

LanhengError ZipDamaged(const QString &archive, const QString &reason)
{
    return LanhengError(
        QStringLiteral("压缩文件“%1”已损坏：%2").arg(QDir::toNativeSeparators(archive), reason));
}

LanhengError ZipEntryTooLarge(const QString &archive, const QString &entry, qint64 maxBytes)
{
    return LanhengError(QStringLiteral("压缩文件“%1”中的“%2”超过 %3 字节")
                            .arg(QDir::toNativeSeparators(archive), entry)
                            .arg(maxBytes));
}

LanhengError ZipEntryMissing(const QString &archive, const QString &entry)
{
    return LanhengError(
        QStringLiteral("压缩文件“%1”中没有“%2”").arg(QDir::toNativeSeparators(archive), entry));
}

LanhengError ZipWriteError(const QString &archive, const QString &reason)
{
    return LanhengError(
        QStringLiteral("无法写入压缩文件“%1”：%2").arg(QDir::toNativeSeparators(archive), reason));
}

LanhengError ZipEntryWriteError(const QString &archive, const QString &entry, const QString &reason)
{
    return LanhengError(QStringLiteral("无法把“%1”写入压缩文件“%2”：%3")
                            .arg(entry, QDir::toNativeSeparators(archive), reason));
}
