#include "FileErrors.h"

#include <QDir>
#include <QFileDevice>
#include <QFileInfo>
#include <QStorageInfo>

namespace {

QString withOriginal(const QString &reason, const QString &platformText)
{
    return platformText.isEmpty() ? reason : reason + QStringLiteral("（%1）").arg(platformText);
}

} // namespace

LanhengError FileReadError(const QString &path, const QFileDevice &file)
{
    const QFileInfo info(path);
    QString reason;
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

LanhengError FileWriteError(const QString &path, const QString &platformText)
{
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    QString reason;
    if (info.isDir())
        reason = QStringLiteral("同名的文件夹已存在");
    else if (!QFileInfo(folder).isDir())
        reason = QStringLiteral("文件夹不存在");
    else if (const QStorageInfo storage(folder); storage.isValid() && storage.bytesAvailable() == 0)
        reason = QStringLiteral("磁盘空间不足");
    else if (storage.isValid() && storage.isReadOnly())
        reason = QStringLiteral("磁盘为只读");
    else
        reason = QStringLiteral("写入失败");
    return LanhengError(QStringLiteral("无法写入文件“%1”：%2")
                            .arg(QDir::toNativeSeparators(path), withOriginal(reason, platformText)));
}

LanhengError FileWriteRefused(const QString &path, const QString &reason)
{
    return LanhengError(QStringLiteral("无法写入文件“%1”：%2").arg(QDir::toNativeSeparators(path), reason));
}
