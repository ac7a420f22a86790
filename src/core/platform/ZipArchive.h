#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

struct zip;

// Zip archives with Deflate through libzip: the update package, the formula share archive, the
// workbook and its template. An archive is read from a file or from bytes in memory, and is built
// in memory, then handed over as bytes or saved atomically. Names are written as UTF-8 (flagged as
// such in the archive); names read are UTF-8 when they are valid UTF-8, otherwise GBK, as Windows
// tools write them. Every failure throws LanhengError naming the archive (the shared file-error
// messages of FileErrors.h).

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

// A file entry with its bytes.
struct ZipFileEntry
{
    QString name;
    QByteArray bytes;
};

class ZipReader
{
public:
    // The archive in a file; throws when the file is missing or not a zip.
    explicit ZipReader(const QString &path);
    // The archive held in bytes; archiveName names it in messages.
    ZipReader(const QByteArray &bytes, const QString &archiveName);
    ~ZipReader();
    ZipReader(const ZipReader &) = delete;
    ZipReader &operator=(const ZipReader &) = delete;

    qint64 entryCount() const;
    ZipEntryInfo entry(qint64 index) const;

    // Hands the entry's uncompressed bytes to sink piece by piece; sink returns false to stop.
    // Throws when the data cannot be read (damaged data, a wrong checksum).
    void read(qint64 index, const std::function<bool(const char *data, qint64 size)> &sink) const;

    // The whole entry; throws when it holds more than maxBytes.
    QByteArray readAll(qint64 index, qint64 maxBytes) const;

    // Every file entry in the archive's order, folders left out; throws when one holds more than
    // maxBytes.
    QList<ZipFileEntry> readFiles(qint64 maxBytes) const;

private:
    zip *m_zip = nullptr;
    QString m_name;
    QByteArray m_bytes; // the archive read from memory; libzip reads it in place
};

class ZipWriter
{
public:
    // path is the file commit() writes and names the archive in messages; an archive built in
    // memory and handed over by finish() may go without.
    explicit ZipWriter(QString path = QString());

    // An entry of a name added before takes the earlier one's place. unixMode holds the file type and
    // permission bits as in st_mode (0100644 a plain file).
    void addBytes(const QString &name, const QByteArray &bytes, quint32 unixMode = 0100644);
    // The file's bytes, read now.
    void addFile(const QString &name, const QString &sourcePath, quint32 unixMode = 0100644);
    // Every file below folder (hidden ones included), named by its path relative to folder with
    // "/" separators. A file "[Content_Types].xml" at the top comes first, the others follow in
    // name order, so the same folder always gives the same archive.
    void addFolder(const QString &folder);

    // The archive's bytes, its entries compressed with Deflate in the order they were added.
    QByteArray finish() const;
    // Saves finish() to the path given at construction atomically: the old file stays whole when
    // writing fails.
    void commit() const;

private:
    struct Entry
    {
        QString name;
        QByteArray bytes;
        quint32 unixMode;
    };
    QString m_path;
    QList<Entry> m_entries;
};
