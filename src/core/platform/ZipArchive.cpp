#include "ZipArchive.h"

#include "LanhengError.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include "GbkText.h"

#include <zip.h>

namespace {

// File type bits of a Unix st_mode, as zip tools store them in the upper half of the external
// attributes.
constexpr quint32 kTypeMask = 0170000;
constexpr quint32 kTypeRegular = 0100000;
constexpr quint32 kTypeDirectory = 0040000;
constexpr quint32 kTypeSymlink = 0120000;
constexpr quint32 kDosDirectory = 0x10;

QByteArray nativePath(const QString &path)
{
#ifdef Q_OS_WIN
    return path.toUtf8(); // libzip converts UTF-8 to the wide API on Windows
#else
    return QFile::encodeName(path);
#endif
}

QString openError(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

QString decodeName(const char *raw)
{
    const QByteArray bytes(raw);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? GbkText::decode(bytes) : text;
}

} // namespace

ZipReader::ZipReader(const QString &path) : m_path(path)
{
    int code = 0;
    m_zip = zip_open(nativePath(path).constData(), ZIP_RDONLY, &code);
    if (!m_zip)
        throw LanhengError(
            QStringLiteral("无法打开压缩文件“%1”：%2").arg(QDir::toNativeSeparators(path), openError(code)));
}

ZipReader::~ZipReader()
{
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
        info.isExecutable = (mode & 0111) != 0 && type != kTypeDirectory;
        if (attributes & kDosDirectory && mode == 0)
            info.isDirectory = true;
    }
    return info;
}

void ZipReader::read(qint64 index, const std::function<bool(const char *, qint64)> &sink) const
{
    zip_file_t *file = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
    if (!file)
        throw LanhengError(
            QStringLiteral("无法读取压缩文件“%1”：%2")
                .arg(QDir::toNativeSeparators(m_path), QString::fromUtf8(zip_strerror(m_zip))));
    char buffer[65536];
    for (;;) {
        const zip_int64_t got = zip_fread(file, buffer, sizeof buffer);
        if (got < 0) {
            const QString error = QString::fromUtf8(zip_file_strerror(file));
            zip_fclose(file);
            throw LanhengError(
                QStringLiteral("压缩文件“%1”已损坏：%2").arg(QDir::toNativeSeparators(m_path), error));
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
        if (bytes.size() + size > maxBytes) {
            tooLarge = true;
            return false;
        }
        bytes.append(data, size);
        return true;
    });
    if (tooLarge)
        throw LanhengError(QStringLiteral("压缩文件“%1”中的“%2”超过 %3 字节")
                               .arg(QDir::toNativeSeparators(m_path), entry(index).name)
                               .arg(maxBytes));
    return bytes;
}

ZipWriter::ZipWriter(QString path) : m_path(std::move(path))
{
    int code = 0;
    m_zip = zip_open(nativePath(m_path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!m_zip)
        throw LanhengError(QStringLiteral("无法创建压缩文件“%1”：%2")
                               .arg(QDir::toNativeSeparators(m_path), openError(code)));
}

ZipWriter::~ZipWriter()
{
    if (m_zip)
        zip_discard(m_zip);
}

void ZipWriter::addBytes(const QString &name, const QByteArray &bytes, quint32 unixMode)
{
    m_buffers.push_back(bytes);
    const QByteArray &kept = m_buffers.back();
    zip_source_t *source = zip_source_buffer(m_zip, kept.constData(), zip_uint64_t(kept.size()), 0);
    if (!source)
        throw LanhengError(
            QStringLiteral("无法写入压缩文件“%1”：%2")
                .arg(QDir::toNativeSeparators(m_path), QString::fromUtf8(zip_strerror(m_zip))));
    const zip_int64_t index =
        zip_file_add(m_zip, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0)
        zip_source_free(source);
    added(index, name, unixMode);
}

void ZipWriter::addFile(const QString &name, const QString &sourcePath, quint32 unixMode)
{
    zip_source_t *source = zip_source_file(m_zip, nativePath(sourcePath).constData(), 0, -1);
    if (!source)
        throw LanhengError(
            QStringLiteral("无法读取文件“%1”：%2")
                .arg(QDir::toNativeSeparators(sourcePath), QString::fromUtf8(zip_strerror(m_zip))));
    const zip_int64_t index =
        zip_file_add(m_zip, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0)
        zip_source_free(source);
    added(index, name, unixMode);
}

void ZipWriter::added(qint64 index, const QString &name, quint32 unixMode)
{
    if (index < 0 || zip_set_file_compression(m_zip, zip_uint64_t(index), ZIP_CM_DEFLATE, 0) != 0 ||
        zip_file_set_external_attributes(m_zip, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, unixMode << 16) != 0)
        throw LanhengError(
            QStringLiteral("无法把“%1”写入压缩文件“%2”：%3")
                .arg(name, QDir::toNativeSeparators(m_path), QString::fromUtf8(zip_strerror(m_zip))));
}

void ZipWriter::commit()
{
    if (zip_close(m_zip) != 0) {
        const QString error = QString::fromUtf8(zip_strerror(m_zip));
        zip_discard(m_zip);
        m_zip = nullptr;
        throw LanhengError(
            QStringLiteral("无法写入压缩文件“%1”：%2").arg(QDir::toNativeSeparators(m_path), error));
    }
    m_zip = nullptr;
    m_buffers.clear();
}
