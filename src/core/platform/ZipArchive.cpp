/*
 * Wraps libzip for reading and writing zip archives. ZipReader opens a file or an in-memory copy,
 * describes each entry (decoded name, size, encryption, type and mode from the external
 * attributes), and streams or collects entry data with a size cap. ZipWriter gathers named byte
 * blocks in memory, replacing an entry with the same name. finish then builds the whole archive in
 * a libzip memory buffer and returns its bytes, and commit saves those bytes atomically to the
 * path.
 */
#include "ZipArchive.h"

#include "AtomicSave.h"
#include "FileErrors.h"
#include "GbkText.h"
#include "LanhengError.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStringDecoder>

#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// File type bits of a Unix st_mode, as zip tools store them in the upper half of the external
// attributes.
constexpr quint32 kTypeMask = 0170000;
constexpr quint32 kTypeRegular = 0100000;
constexpr quint32 kTypeDirectory = 0040000;
constexpr quint32 kTypeSymlink = 0120000;
constexpr quint32 kDosDirectory = 0x10;

// On non-Windows systems the path goes through Qt's file-name encoding, which is the form the C
// file API expects.
QByteArray nativePath(const QString &path)
{
#ifdef Q_OS_WIN
    return path.toUtf8(); // libzip converts UTF-8 to the wide API on Windows
#else
    return QFile::encodeName(path);
#endif
}

QString errorText(zip_error_t *error)
{
    return QString::fromUtf8(zip_error_strerror(error));
}

// zip_open reports failure only as an int code. It is wrapped in a temporary zip_error to get its
// text.
QString openError(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = errorText(&error);
    zip_error_fini(&error);
    return text;
}

QString archiveError(zip_t *archive)
{
    return QString::fromUtf8(zip_strerror(archive));
}

// Discarding never writes anything, which is what an abandoned archive needs on the error paths of
// finish.
struct ZipDiscarder
{
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipDiscarder>;

struct SourceFreer
{
    void operator()(zip_source_t *source) const { zip_source_free(source); }
};
using SourceHandle = std::unique_ptr<zip_source_t, SourceFreer>;

// The whole content of a source that holds a finished archive; empty with reason set on failure.
QByteArray sourceBytes(zip_source_t *source, QString *reason)
{
    // Reads the entire source: seek to the end to learn the size, return to the start, and read
    // that many bytes in one call.
    if (zip_source_open(source) < 0) {
        *reason = errorText(zip_source_error(source));
        return QByteArray();
    }
    QByteArray bytes;
    zip_int64_t size = -1;
    if (zip_source_seek(source, 0, SEEK_END) == 0)
        size = zip_source_tell(source);
    if (size >= 0 && zip_source_seek(source, 0, SEEK_SET) == 0) {
        bytes.resize(qsizetype(size));
        // A short read counts as a failure through size -1, so partial bytes are never returned.
        if (zip_source_read(source, bytes.data(), zip_uint64_t(size)) != size)
            size = -1;
    }
    if (size < 0) {
        *reason = errorText(zip_source_error(source));
        bytes.clear();
    }
    zip_source_close(source);
    return bytes;
}

// Names stored raw are tried as UTF-8 first. If the bytes are not valid UTF-8, they are decoded as
// GBK instead.
QString decodeName(const char *raw)
{
    const QByteArray bytes(raw);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? GbkText::decode(bytes) : text;
}

} // namespace

ZipReader::ZipReader(const QString &path) : m_name(path)
{
    int code = 0;
    m_zip = zip_open(nativePath(path).constData(), ZIP_RDONLY, &code);
    if (!m_zip)
        throw ZipOpenError(path, openError(code));
}

ZipReader::ZipReader(const QByteArray &bytes, const QString &archiveName)
    : m_name(archiveName), m_bytes(bytes)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source =
        zip_source_buffer_create(m_bytes.constData(), zip_uint64_t(m_bytes.size()), 0, &error);
    m_zip = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    if (!m_zip) {
        // On a failed open the source still belongs to this code and is freed here. On success the
        // archive owns it.
        if (source)
            zip_source_free(source);
        const QString reason = errorText(&error);
        zip_error_fini(&error);
        throw ZipOpenError(archiveName, reason);
    }
    zip_error_fini(&error);
}

ZipReader::~ZipReader()
{
    // The archive is only read, so it is discarded and nothing is written back.
    if (m_zip)
        zip_discard(m_zip);
}

qint64 ZipReader::entryCount() const
{
    return zip_get_num_entries(m_zip, 0);
}

ZipEntryInfo ZipReader::entry(qint64 index) const
{
    ZipEntryInfo info;
    const auto i = zip_uint64_t(index);
    // ZIP_FL_ENC_RAW returns the stored bytes unchanged, so decodeName can make its own choice
    // between UTF-8 and GBK.
    if (const char *raw = zip_get_name(m_zip, i, ZIP_FL_ENC_RAW))
        info.name = decodeName(raw);
    info.isDirectory = info.name.endsWith(QLatin1Char('/')) || info.name.endsWith(QLatin1Char('\\'));

    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(m_zip, i, 0, &stat) == 0) {
        if (stat.valid & ZIP_STAT_SIZE)
            info.declaredSize = qint64(stat.size);
        if (stat.valid & ZIP_STAT_ENCRYPTION_METHOD)
            info.isEncrypted = stat.encryption_method != ZIP_EM_NONE;
    }

    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(m_zip, i, 0, &system, &attributes) == 0) {
        // The upper half is a Unix mode whenever a tool filled it in, whatever system it names:
        // believing it errs on the side of refusing a link.
        const quint32 mode = attributes >> 16;
        const quint32 type = mode & kTypeMask;
        if (type == kTypeSymlink)
            info.isSymlink = true;
        else if (type == kTypeDirectory)
            info.isDirectory = true;
        else if (type != 0 && type != kTypeRegular)
            info.isSpecial = true;
        // An entry counts as executable when any of the three execute bits is set, unless it is a
        // directory.
        info.isExecutable = (mode & 0111) != 0 && type != kTypeDirectory;
        // Archives from DOS-style tools leave the Unix half zero and mark folders with attribute
        // bit 0x10 instead.
        if (attributes & kDosDirectory && mode == 0)
            info.isDirectory = true;
    }
    return info;
}

void ZipReader::read(qint64 index, const std::function<bool(const char *, qint64)> &sink) const
{
    // The entry is delivered in chunks of 64 KiB. The sink returns false to stop early, and a read
    // error closes the entry before throwing ZipDamaged.
    zip_file_t *file = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
    if (!file)
        throw ZipReadError(m_name, archiveError(m_zip));
    char buffer[65536];
    for (;;) {
        const zip_int64_t got = zip_fread(file, buffer, sizeof buffer);
        if (got < 0) {
            const QString error = QString::fromUtf8(zip_file_strerror(file));
            zip_fclose(file);
            throw ZipDamaged(m_name, error);
        }
        if (got == 0 || !sink(buffer, got))
            break;
    }
    zip_fclose(file);
}

QByteArray ZipReader::readAll(qint64 index, qint64 maxBytes) const
{
    QByteArray bytes;
    bool tooLarge = false;
    read(index, [&](const char *data, qint64 size) {
        // The check happens before appending. With maxBytes 100000 the first 65536-byte chunk
        // fits, but the second would make 131072, so reading stops and nothing past the cap is
        // kept.
        if (bytes.size() + size > maxBytes) {
            tooLarge = true;
            return false;
        }
        bytes.append(data, size);
        return true;
    });
    if (tooLarge)
        throw ZipEntryTooLarge(m_name, entry(index).name, maxBytes);
    return bytes;
}

// Directory entries are skipped. maxBytes limits each file on its own, not the total.
QList<ZipFileEntry> ZipReader::readFiles(qint64 maxBytes) const
{
    QList<ZipFileEntry> files;
    const qint64 count = entryCount();
    for (qint64 i = 0; i < count; ++i) {
        ZipEntryInfo info = entry(i);
        if (!info.isDirectory)
            files.append({std::move(info.name), readAll(i, maxBytes)});
    }
    return files;
}

ZipWriter::ZipWriter(QString path) : m_path(std::move(path)) {}

void ZipWriter::addBytes(const QString &name, const QByteArray &bytes, quint32 unixMode)
{
    // Adding a name that already exists replaces that entry in its original position, so names
    // stay unique and the order stays stable.
    const auto same = std::find_if(m_entries.begin(), m_entries.end(),
                                   [&](const Entry &entry) { return entry.name == name; });
    if (same != m_entries.end())
        *same = {name, bytes, unixMode};
    else
        m_entries.append({name, bytes, unixMode});
}

void ZipWriter::addFile(const QString &name, const QString &sourcePath, quint32 unixMode)
{
    QFile file(sourcePath);
    if (!file.open(QIODevice::ReadOnly))
        throw FileReadError(sourcePath, file);
    const QByteArray bytes = file.readAll();
    // A read error that happens after a successful open is also reported, so a partial file is
    // never added.
    if (file.error() != QFileDevice::NoError)
        throw FileReadError(sourcePath, file);
    addBytes(name, bytes, unixMode);
}

void ZipWriter::addFolder(const QString &folder)
{
    const QDir base(folder);
    QStringList names;
    // Hidden files are included and symbolic links are skipped. relativeFilePath gives names with
    // '/' separators, relative to the folder.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext())
        names << base.relativeFilePath(it.next());
    const QString contentTypes = QStringLiteral("[Content_Types].xml");
    // Entries are sorted by name so the archive has the same order on every run.
    // [Content_Types].xml always comes first.
    std::sort(names.begin(), names.end(), [&](const QString &a, const QString &b) {
        if ((a == contentTypes) != (b == contentTypes))
            return a == contentTypes;
        return a < b;
    });
    for (const QString &name : names)
        addFile(name, base.filePath(name));
}

QByteArray ZipWriter::finish() const
{
    // libzip removes an archive without entries instead of writing one; it is only its end record.
    if (m_entries.isEmpty())
        return QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0');

    zip_error_t error;
    zip_error_init(&error);
    SourceHandle buffer(zip_source_buffer_create(nullptr, 0, 0, &error));
    // ZIP_TRUNCATE starts from an empty archive in the memory buffer.
    ZipHandle archive(buffer ? zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error) : nullptr);
    if (!archive) {
        const QString reason = errorText(&error);
        zip_error_fini(&error);
        throw ZipWriteError(m_path, reason);
    }
    zip_error_fini(&error);
    // The archive now owns one reference of the buffer and frees it on closing; this keeps the
    // buffer alive for reading the finished archive.
    zip_source_keep(buffer.get());

    // libzip reads the entries' bytes when the archive is closed; they stay in m_entries till then.
    for (const Entry &entry : m_entries) {
        zip_source_t *source =
            zip_source_buffer(archive.get(), entry.bytes.constData(), zip_uint64_t(entry.bytes.size()), 0);
        const zip_int64_t index =
            source ? zip_file_add(archive.get(), entry.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8)
                   : -1;
        // When the add fails, the archive has not taken the source, so it is freed here to avoid a
        // leak.
        if (index < 0 && source)
            zip_source_free(source);
        // Every entry is stored with deflate compression and its Unix mode shifted into the upper
        // half of the attributes. Mode 0644 is stored as 0x01A40000.
        if (index < 0 ||
            zip_set_file_compression(archive.get(), zip_uint64_t(index), ZIP_CM_DEFLATE, 0) != 0 ||
            zip_file_set_external_attributes(archive.get(), zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                             entry.unixMode << 16) != 0)
            throw ZipEntryWriteError(m_path, entry.name, archiveError(archive.get()));
    }
    // Closing is the step that compresses the entries and writes the whole archive into the kept
    // buffer.
    if (zip_close(archive.get()) != 0)
        throw ZipWriteError(m_path, archiveError(archive.get()));
    // After a successful zip_close the handle is already freed, so the pointer is released and the
    // deleter never runs on it.
    archive.release(); // closed: the handle is gone

    QString reason;
    // This is possible only because of the zip_source_keep call above. It reads back the finished
    // archive and then frees the buffer through SourceHandle.
    const QByteArray bytes = sourceBytes(buffer.get(), &reason);
    if (!reason.isEmpty())
        throw ZipWriteError(m_path, reason);
    return bytes;
}

void ZipWriter::commit() const
{
    // finish runs completely before anything is written, so a failed build leaves the existing
    // file at m_path untouched.
    SaveFileAtomically(m_path, finish());
}
