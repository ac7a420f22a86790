/*
 * Packs a folder into an in-memory zip and unpacks one back into a folder, through libzip.
 * PackFolderToZip writes into a growable libzip buffer source, closes the archive to have it
 * written, then copies the buffer out as bytes. ReadZipEntries opens the bytes in place, skips
 * folder entries and reads each file entry fully. UnpackZipToFolder takes those entries, refuses
 * any name that could leave the target folder and writes the rest below it. The RAII handles below
 * release libzip objects on every early throw.
 */
#include "platform/ZipFolder.h"

#include "FileErrors.h"
#include "LanhengError.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

QString errorText(zip_error_t *error)
{
    return QString::fromUtf8(zip_error_strerror(error));
}

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Discards rather than closes, so an archive dropped on an error path writes nothing; after a
// successful zip_close the handle must be released instead.
struct ZipCloser
{
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;

struct SourceFreer
{
    void operator()(zip_source_t *source) const { zip_source_free(source); }
};
using SourceHandle = std::unique_ptr<zip_source_t, SourceFreer>;

struct FileCloser
{
    void operator()(zip_file_t *file) const { zip_fclose(file); }
};
using FileHandle = std::unique_ptr<zip_file_t, FileCloser>;

// Opens an archive held in memory for reading; bytes must outlive the handle.
ZipHandle openForReading(const QByteArray &archive, const QString &archiveName)
{
    zip_error_t error;
    zip_error_init(&error);
    // The final 0 keeps libzip from freeing the bytes, which stay owned by the QByteArray.
    zip_source_t *source =
        zip_source_buffer_create(archive.constData(), zip_uint64_t(archive.size()), 0, &error);
    zip_t *handle = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    if (!handle) {
        // A failed open leaves the source with the caller, so it is freed here before the error
        // text is taken.
        if (source)
            zip_source_free(source);
        const QString reason = errorText(&error);
        zip_error_fini(&error);
        throw LanhengError(QStringLiteral("无法打开压缩文件“%1”：%2").arg(native(archiveName), reason));
    }
    zip_error_fini(&error);
    return ZipHandle(handle);
}

// A relative name that stays inside the folder: no drive, no root, no "..", no empty piece.
bool isSafeEntryName(const QString &name)
{
    // Backslashes and colons are refused outright rather than converted, which also rules out
    // drive forms such as "C:x".
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QLatin1Char(':')))
        return false;
    const QStringList pieces = name.split(QLatin1Char('/'));
    // Splitting on "/" turns a doubled or trailing separator into an empty piece: "a//b", "a/" and
    // "a/./b" are refused, and so is "a/../b" for its "..".
    return std::none_of(pieces.cbegin(), pieces.cend(), [](const QString &piece) {
        return piece.isEmpty() || piece == QLatin1String(".") || piece == QLatin1String("..");
    });
}

} // namespace

QByteArray PackFolderToZip(const QString &folder)
{
    const QDir base(folder);
    QStringList names;
    // Symbolic links are skipped, hidden files and subfolders are visited; relativeFilePath gives
    // names with "/" separators.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext())
        names << base.relativeFilePath(it.next());
    const QString contentTypes = QStringLiteral("[Content_Types].xml");
    // Only [Content_Types].xml is pulled ahead; all else compares by UTF-16 code unit. "Zeta.xml",
    // "[Content_Types].xml", "a.xml" sort to "[Content_Types].xml", "Zeta.xml", "a.xml"; without
    // the rule it would sit between the other two, since capitals come before "[" and lowercase
    // after it.
    std::sort(names.begin(), names.end(), [&](const QString &a, const QString &b) {
        if ((a == contentTypes) != (b == contentTypes))
            return a == contentTypes;
        return a < b;
    });

    // An archive without entries is only its end record.
    if (names.isEmpty())
        return QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0');

    const auto fail = [&](const QString &reason) {
        return LanhengError(QStringLiteral("无法压缩文件夹“%1”：%2").arg(native(folder), reason));
    };
    zip_error_t error;
    zip_error_init(&error);
    // An empty buffer source that grows as the archive is written; ZIP_TRUNCATE starts a new
    // archive in it.
    SourceHandle buffer(zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!buffer) {
        const QString reason = errorText(&error);
        zip_error_fini(&error);
        throw fail(reason);
    }
    ZipHandle archive(zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error));
    if (!archive) {
        const QString reason = errorText(&error);
        zip_error_fini(&error);
        throw fail(reason);
    }
    zip_error_fini(&error);
    // The archive now owns one reference of the buffer and frees it on closing; this keeps the
    // buffer alive for reading the finished archive.
    zip_source_keep(buffer.get());

    // libzip reads the file contents when the archive is closed: keep them until then.
    QList<QByteArray> contents;
    contents.reserve(names.size());
    for (const QString &name : names) {
        QFile file(base.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            throw FileReadError(file.fileName(), file);
        // The bytes go into contents before the source points into them, and contents outlives
        // zip_close, so the data libzip reads at closing is still there.
        contents << file.readAll();
        const QByteArray &bytes = contents.constLast();
        zip_source_t *source =
            zip_source_buffer(archive.get(), bytes.constData(), zip_uint64_t(bytes.size()), 0);
        const zip_int64_t index =
            source ? zip_file_add(archive.get(), name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) : -1;
        // A source that zip_file_add did not take is still the caller's to free; the archive
        // itself is discarded by its handle as the throw unwinds.
        if (index < 0) {
            if (source)
                zip_source_free(source);
            throw fail(QString::fromUtf8(zip_strerror(archive.get())));
        }
        // Deflate is set per entry by its index; the compressing itself happens in zip_close.
        if (zip_set_file_compression(archive.get(), zip_uint64_t(index), ZIP_CM_DEFLATE, 0) < 0)
            throw fail(QString::fromUtf8(zip_strerror(archive.get())));
    }
    // On failure the handle is still open, so zip_strerror can read it and ZipHandle discards it.
    if (zip_close(archive.get()) < 0)
        throw fail(QString::fromUtf8(zip_strerror(archive.get())));
    archive.release(); // closed: the handle is gone

    zip_source_t *result = buffer.get();
    QByteArray bytes;
    // The finished archive is read back from the kept buffer: its size by seeking to the end, then
    // one read of that many bytes; a short read counts as failure just like a failed seek or tell.
    if (zip_source_open(result) < 0)
        throw fail(errorText(zip_source_error(result)));
    zip_int64_t size = -1;
    if (zip_source_seek(result, 0, SEEK_END) == 0)
        size = zip_source_tell(result);
    if (size >= 0 && zip_source_seek(result, 0, SEEK_SET) == 0) {
        bytes.resize(qsizetype(size));
        if (zip_source_read(result, bytes.data(), zip_uint64_t(size)) != size)
            size = -1;
    }
    // The reason is taken while the source is still open, before zip_source_close.
    const QString reason = size < 0 ? errorText(zip_source_error(result)) : QString();
    zip_source_close(result);
    if (size < 0)
        throw fail(reason);
    return bytes;
}

QList<ZipFolderEntry> ReadZipEntries(const QByteArray &archive, const QString &archiveName)
{
    const ZipHandle handle = openForReading(archive, archiveName);
    const zip_int64_t count = zip_get_num_entries(handle.get(), 0);
    QList<ZipFolderEntry> entries;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        // An entry whose stat fails or carries no name stops the whole read rather than being
        // skipped.
        if (zip_stat_index(handle.get(), zip_uint64_t(i), 0, &stat) < 0 || !(stat.valid & ZIP_STAT_NAME))
            throw LanhengError(QStringLiteral("无法解压“%1”：%2")
                                   .arg(native(archiveName), QString::fromUtf8(zip_strerror(handle.get()))));
        const QString name = QString::fromUtf8(stat.name);
        if (name.endsWith(QLatin1Char('/')))
            continue;
        const auto fail = [&](const QString &reason) {
            return LanhengError(
                QStringLiteral("无法解压“%1”中的“%2”：%3").arg(native(archiveName), name, reason));
        };
        FileHandle file(zip_fopen_index(handle.get(), zip_uint64_t(i), 0));
        if (!file)
            throw fail(QString::fromUtf8(zip_strerror(handle.get())));
        QByteArray bytes;
        // The declared size only reserves room; the bytes kept are those zip_fread really returns,
        // read in 64 KiB pieces until it returns 0.
        if (stat.valid & ZIP_STAT_SIZE)
            bytes.reserve(qsizetype(stat.size));
        char chunk[65536];
        for (;;) {
            const zip_int64_t got = zip_fread(file.get(), chunk, sizeof chunk);
            if (got < 0)
                throw fail(QString::fromUtf8(zip_file_strerror(file.get())));
            if (got == 0)
                break;
            bytes.append(chunk, qsizetype(got));
        }
        entries.append({name, bytes});
    }
    return entries;
}

void UnpackZipToFolder(const QByteArray &archive, const QString &archiveName, const QString &folder)
{
    const QDir base(folder);
    // The whole archive is read into memory before anything is written, so damaged data fails
    // before any file exists; a refused name, checked entry by entry, stops the loop with earlier
    // files already written.
    for (const ZipFolderEntry &entry : ReadZipEntries(archive, archiveName)) {
        if (!isSafeEntryName(entry.name))
            throw LanhengError(
                QStringLiteral("压缩文件“%1”中的“%2”不是有效的文件名").arg(native(archiveName), entry.name));
        const QString path = base.filePath(entry.name);
        // mkpath gets the entry's own folder relative to base; for a top-level name such as
        // "x.txt" that is ".", the existing folder itself.
        if (!base.mkpath(QFileInfo(entry.name).path()))
            throw LanhengError(QStringLiteral("无法创建文件夹“%1”").arg(native(QFileInfo(path).path())));
        QFile file(path);
        // WriteOnly truncates an existing file, so of two entries with the same name the later one
        // is what remains; a short write or a failed flush is reported as a write error on that
        // path.
        if (!file.open(QIODevice::WriteOnly) || file.write(entry.bytes) != entry.bytes.size() ||
            !file.flush())
            throw FileWriteError(path, file.errorString());
    }
}
