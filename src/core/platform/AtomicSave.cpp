#include "AtomicSave.h"

#include "FileErrors.h"
#include "LanhengError.h"

#include <QDir>
#include <QSaveFile>

void SaveFileAtomically(const QString &path, const QByteArray &bytes)
{
    SaveFileAtomically(path, bytes, {});
}

void SaveFileAtomically(const QString &path, const QByteArray &bytes,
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
