// lanheng-calcbook-build --out FILE FOLDER
// Packs the workbook template folder into one zip archive (Deflate), the resource "CALCBOOK".

#include "LanhengError.h"
#include "platform/ZipArchive.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QString out, folder;
    // A word after --out is the output file; any other word becomes the folder, a later one
    // replacing an earlier, and a final --out with nothing after it is taken as the folder too.
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--out") && i + 1 < args.size())
            out = args.at(++i);
        else
            folder = args.at(i);
    }
    if (out.isEmpty() || folder.isEmpty()) {
        std::fputs("usage: lanheng-calcbook-build --out FILE FOLDER\n", stderr);
        return 2;
    }
    try {
        if (!QFileInfo(folder).isDir())
            throw LanhengError(QStringLiteral("%1 is not a folder").arg(folder));
        ZipWriter archive(out);
        archive.addFolder(folder);
        archive.commit();
    } catch (const LanhengError &e) {
        std::fprintf(stderr, "lanheng-calcbook-build: %s\n", e.what());
        // Removes whatever is at the output path, so a failed run leaves no partial archive for
        // the build to pick up.
        QFile::remove(out);
        return 1;
    }
    return 0;
}
