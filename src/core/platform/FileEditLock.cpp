/*
 * Wraps QLockFile on "<path>.lock". The constructor either holds the lock or throws: a lock held
 * elsewhere, a folder that refuses the lock file, and any other failure each get their own
 * message.
 */
#include "FileEditLock.h"

#include "FileErrors.h"
#include "LanhengError.h"

#include <QDir>

FileEditLock::FileEditLock(const QString &path, int waitMs) : m_lock(lockFilePath(path))
{
    m_lock.setStaleLockTime(kStaleLockMs);
    if (m_lock.tryLock(waitMs))
        return;
    switch (m_lock.error()) {
    case QLockFile::LockFailedError:
        throw LanhengError(
            QStringLiteral("文件“%1”正由另一个程序修改，请稍后再试").arg(QDir::toNativeSeparators(path)));
    case QLockFile::PermissionError:
        throw FileWriteError(path, QStringLiteral("无法在文件所在的文件夹中建立锁文件"));
    default:
        throw FileWriteError(path, QStringLiteral("无法建立锁文件"));
    }
}

QString FileEditLock::lockFilePath(const QString &path)
{
    return path + QStringLiteral(".lock");
}
