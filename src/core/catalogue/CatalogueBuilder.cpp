/*
 * Creates a catalogue database file from rows of text. schema() fixes the six tables and their
 * column types. BuildCatalogue deletes any file at the path, opens a new one through
 * CatalogueDatabase and creates every table inside one transaction. It then matches each given
 * table's columns to the schema, converts every cell with storedValue and inserts the rows with a
 * parameterised INSERT. Every failure throws LanhengError naming the table and the faulty columns
 * or value.
 */
#include "CatalogueBuilder.h"

#include "CatalogueDatabase.h"
#include "LanhengError.h"

#include <QFile>

namespace {

struct ColumnDef
{
    const char *name;
    const char *type; // INTEGER, REAL or TEXT
};

struct TableDef
{
    const char *name;
    QList<ColumnDef> columns;
};

// Built once on first call; this order is the order CatalogueTableNames lists the tables and
// BuildCatalogue creates them.
const QList<TableDef> &schema()
{
    static const QList<TableDef> tables = {
        {"storm",
         {{"id", "INTEGER"},
          {"type", "INTEGER"},
          {"a1", "TEXT"},
          {"c", "TEXT"},
          {"a1c", "TEXT"},
          {"b", "TEXT"},
          {"n", "TEXT"},
          {"area", "TEXT"},
          {"source", "TEXT"},
          {"title", "TEXT"},
          {"condition", "TEXT"},
          {"province", "TEXT"},
          {"city", "TEXT"},
          {"hide", "TEXT"},
          {"prior", "INTEGER"}}},
        {"autocity",
         {{"autocityid", "INTEGER"}, {"city", "TEXT"}, {"province", "TEXT"}, {"calc_type", "INTEGER"}}},
        {"substorm",
         {{"autocityid", "INTEGER"},
          {"repeatyear", "INTEGER"},
          {"stormtime", "INTEGER"},
          {"storm", "REAL"},
          {"type", "INTEGER"}}},
        {"pipe",
         {{"PipeName", "TEXT"},
          {"PipeType", "TEXT"},
          {"Diamter", "TEXT"},
          {"InnerDiamter", "TEXT"},
          {"Prefix", "TEXT"},
          {"CrudeRadio", "REAL"}}},
        {"Table_G", {{"pipename", "TEXT"}, {"flow", "REAL"}, {"diameter", "REAL"}, {"pre", "TEXT"}}},
        {"options", {{"value", "TEXT"}}},
    };
    return tables;
}

// Case-insensitive, so "table_g" finds Table_G; null when nothing matches. The pointer stays valid
// because the list is a function-local static.
const TableDef *findTable(const QString &name)
{
    for (const TableDef &table : schema()) {
        if (name.compare(QLatin1String(table.name), Qt::CaseInsensitive) == 0)
            return &table;
    }
    return nullptr;
}

// Double quotes make each name an SQL identifier, e.g. storm → "storm", so a column name that is
// also an SQL keyword still reads as a name.
QString quoted(const char *identifier)
{
    return QLatin1Char('"') + QLatin1String(identifier) + QLatin1Char('"');
}

// TEXT keeps the cell exactly as written, untrimmed, and only an empty `hide` becomes NULL.
// INTEGER and REAL cells are trimmed first, so " 3 " in prior stores 3 and a blank cell stores
// NULL. A cell that does not parse, such as "3a" in an INTEGER column, throws with the table, the
// column and the raw text.
QVariant storedValue(const TableDef &table, const ColumnDef &column, const QString &text)
{
    const QLatin1String type(column.type);
    if (type == QLatin1String("TEXT")) {
        if (text.isEmpty() && QLatin1String(column.name) == QLatin1String("hide"))
            return QVariant();
        return text;
    }
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QVariant();
    bool ok = false;
    if (type == QLatin1String("INTEGER")) {
        const qint64 n = trimmed.toLongLong(&ok);
        if (ok)
            return n;
    } else {
        const double d = trimmed.toDouble(&ok);
        if (ok)
            return d;
    }
    throw LanhengError(QStringLiteral("表 %1 的字段 %2 不是数值：%3")
                           .arg(QLatin1String(table.name), QLatin1String(column.name), text));
}

} // namespace

QStringList CatalogueTableNames()
{
    QStringList names;
    for (const TableDef &table : schema())
        names << QLatin1String(table.name);
    return names;
}

QString CatalogueTableName(const QString &name)
{
    const TableDef *table = findTable(name);
    return table ? QLatin1String(table->name) : QString();
}

void BuildCatalogue(const QString &path, const QString &password, const QList<CatalogueTable> &tables)
{
    // The old file has to go: open creates a missing file, and CREATE TABLE would fail on tables
    // that already exist.
    if (QFile::exists(path) && !QFile::remove(path))
        throw LanhengError(QStringLiteral("无法替换文件：%1").arg(path));

    CatalogueDatabase db;
    db.open(path, password);
    // One transaction for the whole build, so all inserts are committed together at the end.
    db.execute(QStringLiteral("BEGIN"));
    // Every schema table is created, including those given no rows, so the file always holds all
    // six.
    for (const TableDef &table : schema()) {
        QStringList defs;
        for (const ColumnDef &column : table.columns)
            defs << quoted(column.name) + QLatin1Char(' ') + QLatin1String(column.type);
        db.execute(
            QStringLiteral("CREATE TABLE %1 (%2)").arg(quoted(table.name), defs.join(QStringLiteral(", "))));
    }
    for (const CatalogueTable &given : tables) {
        const TableDef *table = findTable(given.name);
        if (!table)
            throw LanhengError(QStringLiteral("未知的数据表：%1").arg(given.name));
        QList<const ColumnDef *> columns;
        QStringList names;
        QStringList unknown;
        // Each given name is trimmed and matched without regard to case; a name that matches no
        // column, or one already matched, goes to unknown instead.
        for (const QString &name : given.columns) {
            const ColumnDef *found = nullptr;
            for (const ColumnDef &column : table->columns) {
                if (name.trimmed().compare(QLatin1String(column.name), Qt::CaseInsensitive) == 0)
                    found = &column;
            }
            if (!found || columns.contains(found)) {
                unknown << name;
                continue;
            }
            columns << found;
            names << quoted(found->name);
        }
        // Every column must be given: a missing one would silently change what the formulas mean.
        QStringList missing;
        for (const ColumnDef &column : table->columns) {
            if (!columns.contains(&column))
                missing << QLatin1String(column.name);
        }
        if (!missing.isEmpty() || !unknown.isEmpty()) {
            QStringList faults;
            if (!missing.isEmpty())
                faults << QStringLiteral("缺少字段 %1").arg(missing.join(QStringLiteral("、")));
            if (!unknown.isEmpty())
                faults << QStringLiteral("未知或重复的字段 %1").arg(unknown.join(QStringLiteral("、")));
            throw LanhengError(QStringLiteral("表 %1：%2")
                                   .arg(QLatin1String(table->name), faults.join(QStringLiteral("；"))));
        }
        // One ? per matched column in the given order, e.g. four columns give "?,?,?,?"; names
        // lists the same columns in the same order, so cell c of a row binds to columns.at(c).
        const QString placeholders = QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(','));
        const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(quoted(table->name), names.join(QLatin1Char(',')), placeholders);
        for (const QStringList &row : given.rows) {
            // A row must have exactly one cell per given column; a short or long row stops the
            // build.
            if (row.size() != columns.size())
                throw LanhengError(QStringLiteral("表 %1 的一行有 %2 个字段，应为 %3 个")
                                       .arg(QLatin1String(table->name))
                                       .arg(row.size())
                                       .arg(columns.size()));
            QVariantList values;
            for (qsizetype c = 0; c < columns.size(); ++c)
                values << storedValue(*table, *columns.at(c), row.at(c));
            db.execute(insert, values);
        }
    }
    db.execute(QStringLiteral("COMMIT"));
}
