#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// Shared by the fuzz targets: the input as bytes and a scratch folder for readers that take a path.

inline QByteArray FuzzInput(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// A folder of this process under TMPDIR (or /tmp), created on first use and removed at exit.
QString FuzzScratchFolder();

// Writes bytes to name inside the scratch folder and returns the path; aborts when it cannot, since
// a target that silently reads nothing would fuzz nothing.
QString FuzzWriteScratchFile(const QString &name, const QByteArray &bytes);

// Stops the run with a message: a broken property counts as a crash for libFuzzer.
[[noreturn]] void FuzzFail(const char *what, const QString &detail = {});
