#include "AtomicSave.h"

#include "FileErrors.h"
#include "LanhengError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#ifdef Q_OS_LINUX
#include <atomic>
#include <cerrno>
#include <cstring>
#include <sys/file.h>
#endif

namespace {

void saveThroughQSaveFile(const QString &path, const QByteArray &bytes,
                          const std::function<void()> &beforeReplace)
{
    // QSaveFile writes a unique temporary file in path's folder and renames it over path on
    // commit; without a commit its destructor deletes the temporary file.
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw FileWriteError(path, file.errorString());
    // QSaveFile buffers: a full disk shows only when the buffer reaches the file. Flush and check the
    // size on disk before anything may replace path, since a commit after a failed write can still
    // rename an incomplete file over the user's.
    if (!file.flush() || file.error() != QFileDevice::NoError || file.size() != bytes.size())
        throw FileWriteError(path, file.errorString());
    if (beforeReplace)
        beforeReplace();
    if (!file.commit())
        throw FileWriteError(path, file.errorString());
}

#ifdef Q_OS_LINUX

const QLatin1String kPartMark(".lanheng-");
const QLatin1String kPartSuffix(".part");

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// The hidden name the complete file is linked under just before it is renamed over the target:
// ".<name>.lanheng-<process>-<n>.part".
QString partName(const QFileInfo &target)
{
    static std::atomic<int> counter{0};
    return QStringLiteral(".%1%2%3-%4%5")
        .arg(target.fileName(), kPartMark)
        .arg(QCoreApplication::applicationPid())
        .arg(++counter)
        .arg(kPartSuffix);
}

// A save killed between linking its intermediate file and renaming it leaves that file; no process
// can avoid it at that moment. The next save of the same file removes what a save that no longer
// runs left behind: a running save holds a lock on its file until the rename, and the system drops
// the lock of a process that has ended.
void removeLeftParts(const QFileInfo &target)
{
    const QString prefix = QLatin1Char('.') + target.fileName() + kPartMark;
    const QDir folder = target.absoluteDir();
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!name.startsWith(prefix) || !name.endsWith(kPartSuffix))
            continue;
        const QByteArray part = QFile::encodeName(folder.filePath(name));
        const Descriptor fd(::open(part.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
        if (fd.get() >= 0 && ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0)
            ::unlink(part.constData());
    }
}

// Writes into a file without a name (O_TMPFILE) in the target's folder, so that a crash while
// writing leaves nothing behind, then links the complete file under a hidden name and renames it
// over the target. False when the file system has no unnamed files; then nothing has happened.
bool saveThroughUnnamedFile(const QString &path, const QByteArray &bytes,
                            const std::function<void()> &beforeReplace)
{
    QFileInfo target(path);
    if (target.isSymLink())
        target = QFileInfo(target.symLinkTarget());
    if (target.isDir() || ::access("/proc/self/fd", X_OK) != 0)
        return false;
    const QByteArray folder = QFile::encodeName(target.absolutePath());
    const Descriptor fd(::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    if (fd.get() < 0)
        return false;
    // Held until the file has its name, so that no other save takes it for a left-over one.
    ::flock(fd.get(), LOCK_EX);
    // The new file takes the owner, group and permissions of the one it replaces, so that its owner
    // can still read it after an administrator saved it. The owner first: a change of owner clears
    // the set-id bits.
    struct stat old;
    if (::stat(QFile::encodeName(target.absoluteFilePath()).constData(), &old) == 0) {
        if (::fchown(fd.get(), old.st_uid, old.st_gid) != 0)
            throw FileWriteRefused(path, QStringLiteral("无法保留原文件的所有者和组"));
        if (::fchmod(fd.get(), old.st_mode & 07777) != 0)
            throw FileWriteRefused(path, QStringLiteral("无法保留原文件的权限"));
    }

    const char *data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd.get(), data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            throw FileWriteError(path, systemText(written < 0 ? errno : ENOSPC));
        data += written;
        left -= written;
    }
    if (::fsync(fd.get()) != 0)
        throw FileWriteError(path, systemText(errno));
    if (beforeReplace)
        beforeReplace();

    removeLeftParts(target);
    const QByteArray part = QFile::encodeName(target.absoluteDir().filePath(partName(target)));
    const QByteArray link = QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(fd.get());
    if (::linkat(AT_FDCWD, link.constData(), AT_FDCWD, part.constData(), AT_SYMLINK_FOLLOW) != 0)
        throw FileWriteError(path, systemText(errno));
    if (::rename(part.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        const int error = errno;
        ::unlink(part.constData());
        throw FileWriteError(path, systemText(error));
    }
    // The rename itself reaches the disk with the folder.
    const Descriptor folderFd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folderFd.get() >= 0)
        ::fsync(folderFd.get());
    return true;
}

#endif

// A save replaces a regular file and nothing else: renaming a file over a device, a pipe or a
// folder would take its place. It also refuses a file that its user could not write where it
// stands; the folder's permission alone would let the rename replace a read-only file. The
// administrator, whom the system lets write anything, is held to the permission bits.
void checkReplaceable(const QString &path)
{
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(path);
    struct stat info;
    if (::stat(name.constData(), &info) != 0)
        return; // a new file, or one the save itself reports
    if (S_ISDIR(info.st_mode))
        throw FileWriteRefused(path, QStringLiteral("同名的文件夹已存在"));
    if (!S_ISREG(info.st_mode))
        throw FileWriteRefused(
            path, QStringLiteral("这不是普通文件（是设备、管道或套接字），不能用保存的文件替换"));
    const bool writable = ::geteuid() == 0 ? (info.st_mode & 0222) != 0
                                           : ::faccessat(AT_FDCWD, name.constData(), W_OK, AT_EACCESS) == 0;
    if (!writable)
        throw FileWriteRefused(path, QStringLiteral("文件为只读，不能替换"));
#else
    const QFileInfo info(path);
    if (!info.exists())
        return;
    if (info.isDir())
        throw FileWriteRefused(path, QStringLiteral("同名的文件夹已存在"));
    if (!info.isFile())
        throw FileWriteRefused(path, QStringLiteral("这不是普通文件，不能用保存的文件替换"));
    if (!info.isWritable())
        throw FileWriteRefused(path, QStringLiteral("文件为只读，不能替换"));
#endif
}

} // namespace

void SaveFileAtomically(const QString &path, const QByteArray &bytes)
{
    SaveFileAtomically(path, bytes, {});
}

void SaveFileAtomically(const QString &path, const QByteArray &bytes,
                        const std::function<void()> &beforeReplace)
{
    checkReplaceable(path);
#ifdef Q_OS_LINUX
    if (saveThroughUnnamedFile(path, bytes, beforeReplace))
        return;
#endif
    saveThroughQSaveFile(path, bytes, beforeReplace);
}
