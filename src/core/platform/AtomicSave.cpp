#include "AtomicSave.h"

#include "LanhengError.h"

#include <QDir>
#include <QSaveFile>

namespace {

LanhengError writeError(const QString &path, const QString &reason)
{
    return LanhengError(QStringLiteral("无法写入文件“%1”：%2").arg(QDir::toNativeSeparators(path), reason));
}

} // namespace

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
        throw writeError(path, file.errorString());
    if (beforeReplace)
        beforeReplace();
    if (!file.commit())
        throw writeError(path, file.errorString());
}
