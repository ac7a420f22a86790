#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The rows of one catalogue table as text, the way they stand in resources/catalogue/*.csv.
struct CatalogueTable
{
    QString name;        // storm, autocity, substorm, pipe, Table_G or options
    QStringList columns; // every column of the table, in any order
    QList<QStringList> rows;
};

// Writes a new catalogue database file with the program's schema (every table present, empty
// where not given) and the given rows. Text of INTEGER and REAL columns is stored as a number and
// an empty one as NULL; `hide` is NULL when empty. A non-empty password enciphers the file
// (AES-256); an empty one writes a plain SQLite file. An existing file is replaced.
// Throws LanhengError for an unknown table, a table given without all its columns (naming every
// missing and unknown one) or a value that is not a number.
void BuildCatalogue(const QString &path, const QString &password, const QList<CatalogueTable> &tables);

// The six tables of the catalogue.
QStringList CatalogueTableNames();

// The table's name as stored, for a CSV file name without regard to case ("table_g" → "Table_G");
// empty for a name that is not a catalogue table.
QString CatalogueTableName(const QString &name);
