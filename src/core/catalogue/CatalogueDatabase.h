#pragma once

#include <QHash>
#include <QStringList>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

// The result of one catalogue query: column names and rows of values (NULL is an invalid QVariant).
class CatalogueRows
{
public:
    QStringList columns;
    QList<QVariantList> rows;

    bool hasRows() const { return !rows.isEmpty(); }
    qsizetype size() const { return rows.size(); }

    // Value of a column by name (compared without regard to case); throws LanhengError for an
    // unknown column, as a query against a catalogue of another layout would.
    QVariant value(qsizetype row, const QString &column) const;
    QString text(qsizetype row, const QString &column) const;
    qint64 integer(qsizetype row, const QString &column) const;
    double real(qsizetype row, const QString &column) const;
};

// One SQLCipher connection to the catalogue. Every outside value reaches SQL as a bound parameter.
class CatalogueDatabase
{
public:
    CatalogueDatabase() = default;
    ~CatalogueDatabase();
    CatalogueDatabase(const CatalogueDatabase &) = delete;
    CatalogueDatabase &operator=(const CatalogueDatabase &) = delete;

    // Opens the file with the catalogue's connection settings (AES-256 with the raw key SHA-256(password), a
    // page cache of 100000 pages, temporary storage in memory, exclusive locking, UTF-8). An empty password
    // opens a plain SQLite file. Throws LanhengError when the file cannot be read as a database (damaged, or
    // keyed with another password). A connection already open is closed first.
    void open(const QString &path, const QString &password);
    // Opens a catalogue held in memory (the bytes of its file) read-only, with the same settings,
    // without writing it anywhere: a full or read-only temporary folder does not matter. The bytes
    // are shared, not copied, and released on close().
    void openInMemory(const QByteArray &bytes, const QString &password);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    // How messages name the catalogue (its source rather than the temporary copy); the path opened
    // when none is set. A query that fails says "公式数据库无法读取（文件损坏）：" + this name.
    void setDisplayName(const QString &name) { m_displayName = name; }

    CatalogueRows query(const QString &sql, const QVariantList &parameters = {}) const;
    void execute(const QString &sql, const QVariantList &parameters = {});

private:
    class LanhengError unreadable() const;
    void connect(const QByteArray &file, int flags, const char *vfs, const QString &password);

    // The statement of this SQL, prepared on first use and kept until close: a long line asks the
    // same questions for every segment.
    sqlite3_stmt *statement(const QString &sql) const;
    void dropStatements() const;

    sqlite3 *m_db = nullptr;
    mutable QHash<QString, sqlite3_stmt *> m_statements;
    QString m_displayName;
    QString m_messageName;   // of the catalogue open now
    QByteArray m_memoryName; // the in-memory file's name while one is open
};
