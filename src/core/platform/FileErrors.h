#pragma once

#include "LanhengError.h"

#include <QString>

class QFileDevice;

// The messages of a file that cannot be read or written: the file named, the reason in Chinese as
// far as it can be told from the file system, and the platform's own text after it for support
// ("无法读取文件“…”：这是一个文件夹，不是文件（file to open is a directory）").
LanhengError FileReadError(const QString &path, const QFileDevice &file);
LanhengError FileWriteError(const QString &path, const QString &platformText);
// A file that is not written on purpose ("无法写入文件“…”：文件为只读，不能替换").
LanhengError FileWriteRefused(const QString &path, const QString &reason);
