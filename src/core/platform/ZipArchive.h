#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

struct zip;

// Zip archives with Deflate through libzip: the update package, the formula share archive and the
// workbook. Names are written as UTF-8 (flagged as such in the archive); names read are UTF-8 when
// they are valid UTF-8, otherwise GBK, as Windows tools write them.

// One entry as the archive describes it. Nothing here is trusted: a reader checks names and types,
// and counts the bytes it really gets instead of believing declaredSize.
struct ZipEntryInfo
{
    QString name;             // as stored, "\" not yet turned into "/"
    bool isDirectory = false; // the name ends in "/" (or "\"), or the attributes say so
    bool isSymlink = false;   // Unix attributes of a symbolic link
    bool isSpecial = false;   // Unix attributes of a device, pipe or socket
    bool isExecutable = false;
    bool isEncrypted = false;
    qint64 declaredSize = -1; // uncompressed size from the central directory, -1 when absent
};

class ZipReader
{
public:
    // Opens the archive; throws LanhengError naming the file when it is missing or not a zip.
    explicit ZipReader(const QString &path);
    ~ZipReader();
    ZipReader(const ZipReader &) = delete;
    ZipReader &operator=(const ZipReader &) = delete;

    qint64 entryCount() const;
    ZipEntryInfo entry(qint64 index) const;

    // Hands the entry's uncompressed bytes to sink piece by piece; sink returns false to stop.
    // Throws LanhengError when the data cannot be read (damaged data, a wrong checksum).
    void read(qint64 index, const std::function<bool(const char *data, qint64 size)> &sink) const;

    // The whole entry; throws LanhengError when it holds more than maxBytes.
    QByteArray readAll(qint64 index, qint64 maxBytes) const;

private:
    zip *m_zip = nullptr;
    QString m_path;
};

class ZipWriter
{
public:
    // Creates the archive, replacing a file of that name when committed.
    explicit ZipWriter(QString path);
    ~ZipWriter(); // discards an archive that was not committed
    ZipWriter(const ZipWriter &) = delete;
    ZipWriter &operator=(const ZipWriter &) = delete;

    // unixMode holds the file type and permission bits as in st_mode (0100644 a plain file).
    void addBytes(const QString &name, const QByteArray &bytes, quint32 unixMode = 0100644);
    // The file's bytes are read when the archive is committed.
    void addFile(const QString &name, const QString &sourcePath, quint32 unixMode = 0100644);
    // Writes the archive; throws LanhengError naming the file when it fails.
    void commit();

private:
    void added(qint64 index, const QString &name, quint32 unixMode);

    zip *m_zip = nullptr;
    QString m_path;
    std::vector<QByteArray> m_buffers; // kept alive until commit, libzip reads them then
};
