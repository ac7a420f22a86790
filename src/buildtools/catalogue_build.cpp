// lanheng-catalogue-build --site SITE.INI --out FILE CSVDIR
// Writes the catalogue database from the CSV files of CSVDIR, keyed by the site's catalogue password.

#include "LanhengError.h"
#include "catalogue/CatalogueBuilder.h"
#include "catalogue/CsvReader.h"
#include "platform/SiteSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QString site, out, dir;
    // Same scan as calcbook_build: --site and --out take the next word, and every other word
    // becomes the CSV folder, the last one winning.
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--site") && i + 1 < args.size())
            site = args.at(++i);
        else if (args.at(i) == QLatin1String("--out") && i + 1 < args.size())
            out = args.at(++i);
        else
            dir = args.at(i);
    }
    if (site.isEmpty() || out.isEmpty() || dir.isEmpty()) {
        std::fputs("usage: lanheng-catalogue-build --site SITE.INI --out FILE CSVDIR\n", stderr);
        return 2;
    }
    try {
        QList<CatalogueTable> tables;
        // Only *.csv files are read, in name order; other files in the folder are ignored.
        const QStringList files = QDir(dir).entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name);
        for (const QString &name : files) {
            QFile file(QDir(dir).filePath(name));
            if (!file.open(QIODevice::ReadOnly))
                throw LanhengError(QStringLiteral("cannot read %1").arg(file.fileName()));
            QList<QStringList> records = ParseCsv(QString::fromUtf8(file.readAll()));
            // The file name without its last suffix is passed, storm.csv giving storm; an empty
            // result from CatalogueTableName means the file names no catalogue table.
            const QString table = CatalogueTableName(QFileInfo(name).completeBaseName());
            if (table.isEmpty())
                throw LanhengError(QStringLiteral("%1 is not a catalogue table").arg(name));
            if (records.isEmpty())
                throw LanhengError(QStringLiteral("%1 has no header").arg(name));
            // The first record is the header of column names and the rest are rows, so a file
            // holding only a header gives a table with no rows.
            CatalogueTable t{table, records.takeFirst(), records};
            tables << t;
        }
        // Every table must have its file: a missing one would build a catalogue without it.
        QStringList absent = CatalogueTableNames();
        for (const CatalogueTable &table : tables)
            absent.removeAll(table.name);
        if (!absent.isEmpty())
            throw LanhengError(
                QStringLiteral("no CSV file for the tables %1").arg(absent.join(QStringLiteral(", "))));
        // The password is read only after every CSV file has passed its checks, and an empty one
        // is refused, so this tool never builds a catalogue with an empty password.
        const QString password = SiteSettings::load(site).cataloguePassword;
        if (password.isEmpty())
            throw LanhengError(QStringLiteral("%1 holds no catalogue password").arg(site));
        BuildCatalogue(out, password, tables);
    } catch (const LanhengError &e) {
        std::fprintf(stderr, "lanheng-catalogue-build: %s\n", e.what());
        // As in calcbook_build, the output path is removed on any failure.
        QFile::remove(out);
        return 1;
    }
    return 0;
}
