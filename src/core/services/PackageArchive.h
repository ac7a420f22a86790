#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Unpacking an update package. The package has passed its signature check, but its entries are
// checked all the same: only plain files and folders at clean relative paths inside the target
// folder are written, and the bytes really unpacked are counted against a bound.
namespace PackageArchive {

struct Limits
{
    qint64 maxTotalBytes = qint64(512) * 1024 * 1024; // all unpacked bytes together
    qint64 maxEntries = 10000;
};

struct SkippedEntry
{
    QString name;   // as stored in the archive
    QString reason; // for the user
};

struct UnpackResult
{
    QStringList files; // relative paths with "/", in archive order
    QList<SkippedEntry> skipped;
    qint64 totalBytes = 0;
};

// Unpacks the archive into folder (which must exist). Entries that are absolute, lead outside the
// folder, are links or devices, are encrypted, repeat a name or are named in reserved (the
// package's own file) are skipped and listed. Throws LanhengError for an unreadable or damaged
// archive and when a bound is exceeded; files written until then stay in the folder.
UnpackResult unpack(const QString &zipPath, const QString &folder, const Limits &limits,
                    const QStringList &reserved = {});

// "“name”：reason" lines for a message.
QStringList describe(const QList<SkippedEntry> &skipped);

} // namespace PackageArchive
