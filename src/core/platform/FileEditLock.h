#pragma once

#include <QLockFile>
#include <QString>

// An exclusive lock on a user file, held across reading it, editing it and replacing it, so that two
// programs changing the file at once (two windows, a window and a script) never lose each other's
// change or hand out the same id twice. The lock is the file "<name>.lock" beside the file. A lock
// whose process has ended, or that is older than kStaleLockMs, is taken over.
class FileEditLock
{
public:
    static constexpr int kStaleLockMs = 30000;
    static constexpr int kWaitMs = 20000;

    // Waits up to waitMs for the lock. Throws LanhengError naming the file when it cannot be had.
    explicit FileEditLock(const QString &path, int waitMs = kWaitMs);
    ~FileEditLock() = default;
    FileEditLock(const FileEditLock &) = delete;
    FileEditLock &operator=(const FileEditLock &) = delete;

    static QString lockFilePath(const QString &path);

private:
    QLockFile m_lock;
};
