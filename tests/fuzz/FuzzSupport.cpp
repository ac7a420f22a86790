/*
 * Gives the fuzz targets a per-process scratch folder, a way to write input bytes into it as a
 * file, and a failure routine that aborts the run. The folder is made once, on first use, and is
 * removed at normal exit. Every failure path ends in FuzzFail.
 */
#include "FuzzSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstdlib>

QString FuzzScratchFolder()
{
    static const QString folder = [] {
        const QString path =
            QDir::tempPath() + QStringLiteral("/lanheng-fuzz-%1").arg(QCoreApplication::applicationPid());
        if (!QDir().mkpath(path))
            FuzzFail("cannot create the scratch folder", path);
        // Removed when the run ends normally; a crashed run leaves it for the post-mortem.
        std::atexit([] {
            // The atexit callback cannot capture, so it builds the same folder path again from the
            // process id rather than reading the static.
            QDir(QDir::tempPath() +
                 QStringLiteral("/lanheng-fuzz-%1").arg(QCoreApplication::applicationPid()))
                .removeRecursively();
        });
        return path;
    }();
    return folder;
}

QString FuzzWriteScratchFile(const QString &name, const QByteArray &bytes)
{
    const QString path = FuzzScratchFolder() + QLatin1Char('/') + name;
    QFile file(path);
    // A short write counts as a failure too, so a target never reads a truncated copy of its
    // input.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        FuzzFail("cannot write the scratch file", path);
    return path;
}

void FuzzFail(const char *what, const QString &detail)
{
    std::fprintf(stderr, "property broken: %s %s\n", what, detail.toUtf8().constData());
    std::abort();
}
