#pragma once

#include "LanhengError.h"

#include <QByteArray>
#include <QString>

class QFileDevice;

// The messages of a file that cannot be read or written: the file named, the reason in Chinese as
// far as it can be told from the file system, and the platform's own text after it for support
// ("无法读取文件“…”：这是一个文件夹，不是文件（file to open is a directory）").
LanhengError FileReadError(const QString &path, const QFileDevice &file);
LanhengError FileWriteError(const QString &path, const QString &platformText);
// Why nothing can be written in the folder, as far as the file system tells: "文件夹不存在",
// "磁盘空间不足", "磁盘为只读" or "没有写入权限"; empty when none of these holds.
QString FolderWriteProblem(const QString &folder);
// The temporary folder could not take a file or folder of ours
// ("无法在临时文件夹“/tmp”中写入：磁盘空间不足（No space left on device）").
LanhengError TemporaryFolderError(const QString &platformText);
// The temporary folder; throws TemporaryFolderError when it does not exist.
QString TemporaryFolder();
// A file that is not written on purpose ("无法写入文件“…”：文件为只读，不能替换").
LanhengError FileWriteRefused(const QString &path, const QString &reason);

// Reads a whole file that may hold at most maxBytes. A larger file, or a device that never ends
// (/dev/zero), is refused before more than maxBytes + 1 bytes are held, with a message that names
// the file and what it was read as (kind: "数据文件", "自定义公式文件" …). Throws FileReadError
// when the file cannot be read.
QByteArray ReadFileWithin(const QString &path, qint64 maxBytes, const QString &kind);
// The refusal ReadFileWithin throws ("数据文件“…”超过了64 MB的上限，未读取").
LanhengError FileTooLarge(const QString &path, qint64 maxBytes, const QString &kind);

// The messages of a zip archive (archive: its path or, for one in memory, its name; reason: the
// library's own text).
// "无法打开压缩文件“…”：…": missing, not a zip, or its directory unreadable.
LanhengError ZipOpenError(const QString &archive, const QString &reason);
// "无法读取压缩文件“…”：…": an entry cannot be opened.
LanhengError ZipReadError(const QString &archive, const QString &reason);
// "压缩文件“…”已损坏：…": an entry's data cannot be unpacked.
LanhengError ZipDamaged(const QString &archive, const QString &reason);
// "压缩文件“…”中的“…”超过 … 字节".
LanhengError ZipEntryTooLarge(const QString &archive, const QString &entry, qint64 maxBytes);
// "压缩文件“…”中没有“…”": a part the reader needs.
LanhengError ZipEntryMissing(const QString &archive, const QString &entry);
// "无法写入压缩文件“…”：…": the archive cannot be built.
LanhengError ZipWriteError(const QString &archive, const QString &reason);
// "无法把“…”写入压缩文件“…”：…".
LanhengError ZipEntryWriteError(const QString &archive, const QString &entry, const QString &reason);
