#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Zip archives held in memory, through libzip: a folder packed into an archive with Deflate and an
// archive unpacked into a folder. Entry names are relative paths with "/" separators, UTF-8.
// Every failure throws LanhengError with a message naming the archive or the file.

struct ZipFolderEntry
{
    QString name;
    QByteArray bytes;
};

// Every file below folder (hidden ones included), each named by its path relative to folder and
// compressed with Deflate. A file "[Content_Types].xml" at the top comes first, the others follow
// in name order, so the same folder always gives the same entry order.
QByteArray PackFolderToZip(const QString &folder);

// The entries of the archive in its own order, folders left out. archiveName names the archive
// in messages.
QList<ZipFolderEntry> ReadZipEntries(const QByteArray &archive, const QString &archiveName);

// Writes every file entry of the archive below folder (an existing folder), creating subfolders.
// An entry whose name is absolute or climbs out of the folder ("..") is refused.
void UnpackZipToFolder(const QByteArray &archive, const QString &archiveName, const QString &folder);
