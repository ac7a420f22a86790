#include "TerminationSignals.h"

#include <QFile>
#include <QObject>
#include <QSocketNotifier>

#include <atomic>
#include <csignal>
#include <cstring>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <dirent.h>
#include <fcntl.h>
#endif

namespace {

// Paths kept as plain bytes in fixed slots, so that the signal handler touches no allocator.
constexpr int kSlots = 8;
constexpr int kPathBytes = 4096;
char g_paths[kSlots][kPathBytes];
std::atomic<bool> g_used[kSlots];

std::atomic<bool> g_toEventLoop{false};
std::atomic<int> g_pending{0};
#ifdef Q_OS_UNIX
int g_pipe[2] = {-1, -1};
#endif

const int kSignals[] = {
    SIGTERM,
    SIGINT,
#ifdef SIGHUP
    SIGHUP,
#endif
};

// Folders in their own slots, removed after the files.
constexpr int kFolderSlots = 4;
char g_folders[kFolderSlots][kPathBytes];
std::atomic<bool> g_folderUsed[kFolderSlots];

#ifdef Q_OS_LINUX
// Removes what the folder open as fd holds, with calls a signal handler may make: no allocation,
// directory entries read by getdents64 into a static buffer per level. A work folder is a few
// levels deep; anything deeper stays.
constexpr int kMaxDepth = 8;
char g_entries[kMaxDepth][8192];

void emptyFolder(int fd, int depth)
{
    if (depth >= kMaxDepth)
        return;
    // Entries removed while reading may shift the rest: read again from the start until a pass
    // removes nothing.
    for (bool removedSome = true; removedSome;) {
        removedSome = false;
        ::lseek(fd, 0, SEEK_SET);
        for (;;) {
            const ssize_t got = ::getdents64(fd, g_entries[depth], sizeof g_entries[depth]);
            if (got <= 0)
                break;
            for (ssize_t offset = 0; offset < got;) {
                const auto *entry = reinterpret_cast<const dirent64 *>(g_entries[depth] + offset);
                offset += entry->d_reclen;
                const char *name = entry->d_name;
                if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
                    continue;
                if (::unlinkat(fd, name, 0) == 0) {
                    removedSome = true;
                    continue;
                }
                const int child = ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (child < 0)
                    continue;
                emptyFolder(child, depth + 1);
                ::close(child);
                if (::unlinkat(fd, name, AT_REMOVEDIR) == 0)
                    removedSome = true;
            }
        }
    }
}
#endif

void removeRegisteredFiles()
{
    for (int i = 0; i < kSlots; ++i) {
        if (g_used[i].load())
#ifdef Q_OS_UNIX
            ::unlink(g_paths[i]);
#else
            std::remove(g_paths[i]);
#endif
    }
#ifdef Q_OS_LINUX
    for (int i = 0; i < kFolderSlots; ++i) {
        if (!g_folderUsed[i].load())
            continue;
        const int fd = ::open(g_folders[i], O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        emptyFolder(fd, 0);
        ::close(fd);
        ::rmdir(g_folders[i]);
    }
#endif
}

extern "C" void onTerminationSignal(int signal)
{
#ifdef Q_OS_UNIX
    // The first signal goes to the event loop when it asked for it; a second one ends the process.
    if (g_toEventLoop.load() && g_pending.fetch_add(1) == 0) {
        const char byte = char(signal);
        if (::write(g_pipe[1], &byte, 1) == 1)
            return;
    }
#endif
    removeRegisteredFiles();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace

namespace TerminationSignals {

void install()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    for (int signal : kSignals)
        std::signal(signal, onTerminationSignal);
}

void removeOnTermination(const QString &path)
{
    const QByteArray bytes = QFile::encodeName(path);
    if (bytes.size() >= kPathBytes)
        return;
    for (int i = 0; i < kSlots; ++i) {
        if (!g_used[i].load()) {
            std::memcpy(g_paths[i], bytes.constData(), size_t(bytes.size()) + 1);
            g_used[i].store(true);
            return;
        }
    }
}

void forget(const QString &path)
{
    const QByteArray bytes = QFile::encodeName(path);
    for (int i = 0; i < kSlots; ++i) {
        if (g_used[i].load() && bytes == g_paths[i])
            g_used[i].store(false);
    }
}

void removeFolderOnTermination(const QString &path)
{
    const QByteArray bytes = QFile::encodeName(path);
    if (bytes.size() >= kPathBytes)
        return;
    for (int i = 0; i < kFolderSlots; ++i) {
        if (!g_folderUsed[i].load()) {
            std::memcpy(g_folders[i], bytes.constData(), size_t(bytes.size()) + 1);
            g_folderUsed[i].store(true);
            return;
        }
    }
}

void forgetFolder(const QString &path)
{
    const QByteArray bytes = QFile::encodeName(path);
    for (int i = 0; i < kFolderSlots; ++i) {
        if (g_folderUsed[i].load() && bytes == g_folders[i])
            g_folderUsed[i].store(false);
    }
}

void handleInEventLoop(QObject *context, std::function<void()> handler)
{
    install();
#ifdef Q_OS_UNIX
    if (g_pipe[0] < 0 && ::pipe(g_pipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [handler = std::move(handler)] {
        char byte = 0;
        if (::read(g_pipe[0], &byte, 1) == 1)
            handler();
    });
    g_toEventLoop.store(true);
#else
    // Windows has no pipe for this: a signal ends the program with the files removed.
    Q_UNUSED(context);
    Q_UNUSED(handler);
#endif
}

} // namespace TerminationSignals
