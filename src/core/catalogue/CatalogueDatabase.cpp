/*
 * Opens catalogue databases through SQLite, keyed for SQLCipher when a password is given, and runs
 * queries on them. open reads a file on disk; openInMemory puts the bytes into a process-wide
 * registry under a fresh name and opens that name through a private read-only VFS whose vfsOpen
 * shares those bytes. Both paths end in connect, which keys the connection and makes a trial read.
 * query takes its statement from a per-connection cache, binds with bindAll and copies every row
 * into CatalogueRows; close finalizes the cache, closes the connection and drops the registry
 * entry.
 */
#include "CatalogueDatabase.h"

#include "LanhengError.h"

#include <QCryptographicHash>
#include <QDir>
#include <QHash>
#include <QMutex>

#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <new>

namespace {

// sqlite3_open_v2 can leave no connection at all when memory runs out, and then there is no handle
// to ask for a message.
QString sqliteMessage(sqlite3 *db)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
}

// A kept statement between two uses: reset and its parameters cleared on every way out of a query.
struct StatementUse
{
    sqlite3_stmt *handle = nullptr;
    // Runs whenever query returns or throws, including after a failed bind or step, so the cached
    // statement is idle and unbound before its next use.
    ~StatementUse()
    {
        sqlite3_reset(handle);
        sqlite3_clear_bindings(handle);
    }
};

// The program asks a few dozen fixed questions, some once per segment of a long line; more kept
// statements than this means the SQL is being built, and the cache starts again.
constexpr qsizetype kMaxKeptStatements = 64;

// SQLite numbers parameters from 1, hence i + 1. A null QVariant binds NULL, integer and bool
// types INTEGER, double and float REAL, and every other type its toString text.
void bindAll(sqlite3 *db, sqlite3_stmt *stmt, const QVariantList &parameters)
{
    for (int i = 0; i < parameters.size(); ++i) {
        const QVariant &value = parameters.at(i);
        int rc = SQLITE_OK;
        switch (value.typeId()) {
        case QMetaType::UnknownType:
            rc = sqlite3_bind_null(stmt, i + 1);
            break;
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::Bool:
            rc = sqlite3_bind_int64(stmt, i + 1, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(stmt, i + 1, value.toDouble());
            break;
        default: {
            const QByteArray utf8 = value.toString().toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because utf8 is freed
            // at the end of this case.
            rc = sqlite3_bind_text(stmt, i + 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        }
        }
        if (rc != SQLITE_OK)
            throw LanhengError(sqliteMessage(db));
    }
}

// A read-only file system of one kind of file: a catalogue held in memory. SQLCipher decrypts at the
// pager, above the file system, so the pages it reads from here are the encrypted file's, byte for
// byte. The catalogue then needs no copy in the temporary folder, which may be full or read-only.
namespace MemoryFiles {

constexpr char kVfsName[] = "lanheng-memory";

QMutex &mutex()
{
    static QMutex m;
    return m;
}

// The bytes of every vfsOpen in-memory catalogue by the name it was opened with.
QHash<QByteArray, QByteArray> &files()
{
    static QHash<QByteArray, QByteArray> f;
    return f;
}

struct File
{
    sqlite3_file base; // first: SQLite sees a File as its sqlite3_file
    QByteArray bytes;  // implicitly shared with the registry: no copy of the data
};

int fileClose(sqlite3_file *file)
{
    // SQLite allocates the File as raw memory of szOsFile bytes and runs no constructors, so bytes
    // is built by placement new in vfsOpen and destroyed here by hand.
    reinterpret_cast<File *>(file)->bytes.~QByteArray();
    return SQLITE_OK;
}

int fileRead(sqlite3_file *file, void *buffer, int amount, sqlite3_int64 offset)
{
    // Example: with 1000 bytes, 512 asked at offset 768 copies 232 bytes, zeroes the other 280 and
    // reports a short read; an offset past the end copies nothing and zeroes everything.
    const QByteArray &bytes = reinterpret_cast<File *>(file)->bytes;
    const sqlite3_int64 available = qMax<sqlite3_int64>(0, qint64(bytes.size()) - offset);
    const int copied = int(qMin<sqlite3_int64>(amount, available));
    if (copied > 0)
        std::memcpy(buffer, bytes.constData() + offset, size_t(copied));
    if (copied < amount) {
        // SQLite expects the rest of a short fileRead zeroed.
        std::memset(static_cast<char *>(buffer) + copied, 0, size_t(amount - copied));
        return SQLITE_IOERR_SHORT_READ;
    }
    return SQLITE_OK;
}

// Writes and truncation are refused because the catalogue in memory is read-only.
int fileWrite(sqlite3_file *, const void *, int, sqlite3_int64)
{
    return SQLITE_READONLY;
}

int fileTruncate(sqlite3_file *, sqlite3_int64)
{
    return SQLITE_READONLY;
}

int fileSync(sqlite3_file *, int)
{
    return SQLITE_OK;
}

int fileSize(sqlite3_file *file, sqlite3_int64 *size)
{
    *size = reinterpret_cast<File *>(file)->bytes.size();
    return SQLITE_OK;
}

// Serves as both xLock and xUnlock in kMethods: every open gets its own name, so each File is used
// by one connection only.
int fileLock(sqlite3_file *, int)
{
    return SQLITE_OK;
}

int checkReservedLock(sqlite3_file *, int *reserved)
{
    *reserved = 0;
    return SQLITE_OK;
}

int fileControl(sqlite3_file *, int, void *)
{
    return SQLITE_NOTFOUND;
}

int sectorSize(sqlite3_file *)
{
    return 512;
}

int deviceCharacteristics(sqlite3_file *)
{
    // Immutable: SQLite may assume the content never changes and can skip its locking and change
    // checks.
    return SQLITE_IOCAP_IMMUTABLE;
}

// Version 1 layout of sqlite3_io_methods, in this order: close, read, write, truncate, sync, size,
// lock, unlock, reserved-lock check, file control, sector size, device characteristics; the
// later-version members stay null.
const sqlite3_io_methods kMethods = {
    1,        fileClose,         fileRead,    fileWrite,  fileTruncate,          fileSync, fileSize, fileLock,
    fileLock, checkReservedLock, fileControl, sectorSize, deviceCharacteristics, nullptr,  nullptr,  nullptr,
    nullptr,  nullptr,           nullptr};

sqlite3_vfs *defaultVfs()
{
    return sqlite3_vfs_find(nullptr);
}

// pMethods is cleared first so that SQLite does not call xClose on a file this function failed to
// open. The registry entry is copied under the lock, which for an implicitly shared QByteArray
// only adds a reference, and is then moved into the File, so a later removal from the registry
// leaves the open File its bytes.
int vfsOpen(sqlite3_vfs *, const char *name, sqlite3_file *file, int flags, int *outFlags)
{
    file->pMethods = nullptr;
    // Only the catalogue itself: a journal or temporary file is never needed for reading.
    if (!name || !(flags & SQLITE_OPEN_MAIN_DB))
        return SQLITE_CANTOPEN;
    QByteArray bytes;
    {
        const QMutexLocker lock(&mutex());
        const auto found = files().constFind(QByteArray(name));
        if (found == files().cend())
            return SQLITE_CANTOPEN;
        bytes = found.value();
    }
    auto *memory = reinterpret_cast<File *>(file);
    new (&memory->bytes) QByteArray(std::move(bytes));
    memory->base.pMethods = &kMethods;
    if (outFlags)
        *outFlags = SQLITE_OPEN_READONLY;
    return SQLITE_OK;
}

int vfsRemove(sqlite3_vfs *, const char *, int)
{
    return SQLITE_READONLY;
}

// No journal or WAL file ever exists beside an in-memory catalogue.
int vfsAccess(sqlite3_vfs *, const char *, int, int *result)
{
    *result = 0;
    return SQLITE_OK;
}

int vfsFullPathname(sqlite3_vfs *, const char *name, int size, char *out)
{
    // The name passes through unchanged, so xOpen receives exactly the key stored in files().
    sqlite3_snprintf(size, out, "%s", name);
    return SQLITE_OK;
}

int vfsRandomness(sqlite3_vfs *, int size, char *out)
{
    return defaultVfs()->xRandomness(defaultVfs(), size, out);
}

int vfsSleep(sqlite3_vfs *, int microseconds)
{
    return defaultVfs()->xSleep(defaultVfs(), microseconds);
}

int vfsCurrentTime(sqlite3_vfs *, double *now)
{
    return defaultVfs()->xCurrentTime(defaultVfs(), now);
}

int vfsLastError(sqlite3_vfs *, int, char *)
{
    return 0;
}

// Registered once, never as the default.
const char *registeredVfs()
{
    // Version 1 layout of sqlite3_vfs: szOsFile is sizeof(File) so that SQLite reserves room for
    // the QByteArray, pathnames are limited to 512 bytes, and no dynamic-library functions are
    // given.
    static sqlite3_vfs vfs = {
        1,       int(sizeof(File)), 512,           nullptr,         kVfsName,       nullptr,
        vfsOpen, vfsRemove,         vfsAccess,     vfsFullPathname, nullptr,        nullptr,
        nullptr, nullptr,           vfsRandomness, vfsSleep,        vfsCurrentTime, vfsLastError,
        nullptr, nullptr,           nullptr,       nullptr};
    // The static initialiser calls sqlite3_vfs_register only once; the 0 leaves the default VFS in
    // place for every other connection. A failed registration is remembered, and every later call
    // returns null.
    static const int rc = sqlite3_vfs_register(&vfs, 0);
    return rc == SQLITE_OK ? kVfsName : nullptr;
}

} // namespace MemoryFiles

} // namespace

// Columns are compared without regard to case and the first match wins; a missing column throws
// and names it.
QVariant CatalogueRows::value(qsizetype row, const QString &column) const
{
    for (qsizetype c = 0; c < columns.size(); ++c) {
        if (columns.at(c).compare(column, Qt::CaseInsensitive) == 0)
            return rows.at(row).at(c);
    }
    throw LanhengError(QStringLiteral("公式数据库缺少字段：%1").arg(column));
}

QString CatalogueRows::text(qsizetype row, const QString &column) const
{
    return value(row, column).toString();
}

// Text cells are trimmed and parsed, so " 12 " gives 12 and "12a" throws; other cells go through
// toLongLong, where NULL gives 0.
qint64 CatalogueRows::integer(qsizetype row, const QString &column) const
{
    const QVariant v = value(row, column);
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        if (!ok)
            throw LanhengError(QStringLiteral("“%1”不是有效的整数").arg(v.toString()));
        return n;
    }
    return v.toLongLong();
}

double CatalogueRows::real(qsizetype row, const QString &column) const
{
    const QVariant v = value(row, column);
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (!ok)
            throw LanhengError(QStringLiteral("“%1”不是有效的浮点数").arg(v.toString()));
        return d;
    }
    return v.toDouble();
}

CatalogueDatabase::~CatalogueDatabase()
{
    close();
}

LanhengError CatalogueDatabase::unreadable() const
{
    return LanhengError(
        QStringLiteral("公式数据库无法读取（文件损坏）：%1（%2）").arg(m_messageName, sqliteMessage(m_db)));
}

void CatalogueDatabase::dropStatements() const
{
    for (sqlite3_stmt *statement : std::as_const(m_statements))
        sqlite3_finalize(statement);
    m_statements.clear();
}

// Statements are kept by their exact SQL text, so the same query with other parameters reuses its
// prepared statement. When 64 are already kept, a new text empties the whole cache before it is
// prepared. A failure to prepare is reported as unreadable.
sqlite3_stmt *CatalogueDatabase::statement(const QString &sql) const
{
    if (sqlite3_stmt *kept = m_statements.value(sql))
        return kept;
    if (m_statements.size() >= kMaxKeptStatements)
        dropStatements();
    sqlite3_stmt *prepared = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &prepared, nullptr) != SQLITE_OK) {
        sqlite3_finalize(prepared);
        throw unreadable();
    }
    m_statements.insert(sql, prepared);
    return prepared;
}

// Statements go first, then the connection, then the registry entry of an in-memory catalogue;
// each step checks that its part exists, so calling this with nothing open does nothing.
void CatalogueDatabase::close()
{
    dropStatements();
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    if (!m_memoryName.isEmpty()) {
        const QMutexLocker lock(&MemoryFiles::mutex());
        MemoryFiles::files().remove(m_memoryName);
        m_memoryName.clear();
    }
}

void CatalogueDatabase::open(const QString &path, const QString &password)
{
    close();
    m_messageName = m_displayName.isEmpty() ? QDir::toNativeSeparators(path) : m_displayName;
    // READWRITE | CREATE creates a missing file, which BuildCatalogue needs after it deletes the
    // old one.
    connect(path.toUtf8(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr, password);
}

void CatalogueDatabase::openInMemory(const QByteArray &bytes, const QString &password)
{
    close();
    m_messageName = m_displayName.isEmpty() ? QStringLiteral("程序内置的公式数据库") : m_displayName;
    const char *vfs = MemoryFiles::registeredVfs();
    if (!vfs)
        throw LanhengError(
            QStringLiteral("无法打开公式数据库“%1”：SQLite不接受内存中的数据库").arg(m_messageName));
    // Each open gets its own name, e.g. /lanheng-catalogue-1 and then -2, so two catalogues in
    // memory at once never share a registry entry.
    static std::atomic<quint64> counter{0};
    const QByteArray name = "/lanheng-catalogue-" + QByteArray::number(++counter);
    {
        const QMutexLocker lock(&MemoryFiles::mutex());
        // Inserted before connect, because vfsOpen looks the name up while SQLite opens the file.
        MemoryFiles::files().insert(name, bytes);
    }
    m_memoryName = name;
    try {
        connect(name, SQLITE_OPEN_READONLY, vfs, password);
    } catch (...) {
        close();
        throw;
    }
}

void CatalogueDatabase::connect(const QByteArray &file, int flags, const char *vfs, const QString &password)
{
    const QString &name = m_messageName;
    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(file.constData(), &db, flags, vfs);
    // Closes the half-opened handle, which sqlite3_close_v2 accepts even when null, and then
    // throws with the catalogue's name and the detail.
    auto fail = [&](const QString &detail) {
        sqlite3_close_v2(db);
        throw LanhengError(
            QStringLiteral("无法打开公式数据库“%1”（文件损坏或密码不符）：%2").arg(name, detail));
    };
    if (rc != SQLITE_OK)
        fail(sqliteMessage(db));
    if (!password.isEmpty()) {
        // SQLCipher's raw-key form: the 256-bit key is the SHA-256 of the password, so opening runs
        // no PBKDF2 (64 000 rounds, most of the program's start-up otherwise). The catalogue build
        // keys the file the same way.
        const QByteArray key =
            "x'" + QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha256).toHex() + "'";
        if (sqlite3_key(db, key.constData(), int(key.size())) != SQLITE_OK)
            fail(sqliteMessage(db));
    }
    // Settings plus a first read: with a wrong key or a damaged file, counting sqlite_master fails
    // here, so the fault shows at open rather than at the first query.
    const char *settings = "PRAGMA cache_size = 100000;"
                           "PRAGMA temp_store = MEMORY;"
                           "PRAGMA locking_mode = EXCLUSIVE;"
                           "PRAGMA encoding = 'UTF-8';"
                           "SELECT count(*) FROM sqlite_master;";
    char *error = nullptr;
    if (sqlite3_exec(db, settings, nullptr, nullptr, &error) != SQLITE_OK) {
        const QString detail = QString::fromUtf8(error ? error : "");
        sqlite3_free(error);
        fail(detail);
    }
    m_db = db;
}

CatalogueRows CatalogueDatabase::query(const QString &sql, const QVariantList &parameters) const
{
    if (!m_db)
        throw LanhengError(QStringLiteral("公式数据库尚未打开"));
    const StatementUse stmt{statement(sql)};
    bindAll(m_db, stmt.handle, parameters);

    CatalogueRows result;
    const int columnCount = sqlite3_column_count(stmt.handle);
    for (int c = 0; c < columnCount; ++c)
        result.columns << QString::fromUtf8(sqlite3_column_name(stmt.handle, c));
    for (;;) {
        const int rc = sqlite3_step(stmt.handle);
        if (rc == SQLITE_DONE)
            break;
        // Any result other than a row or the end throws unreadable.
        if (rc != SQLITE_ROW)
            throw unreadable();
        QVariantList row;
        row.reserve(columnCount);
        for (int c = 0; c < columnCount; ++c) {
            // Each cell keeps its stored type: INTEGER as qint64, REAL as double, NULL as a null
            // QVariant, and text or blob as UTF-8 text of its byte length.
            switch (sqlite3_column_type(stmt.handle, c)) {
            case SQLITE_INTEGER:
                row << QVariant(qint64(sqlite3_column_int64(stmt.handle, c)));
                break;
            case SQLITE_FLOAT:
                row << QVariant(sqlite3_column_double(stmt.handle, c));
                break;
            case SQLITE_NULL:
                row << QVariant();
                break;
            default:
                row << QVariant(
                    QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt.handle, c)),
                                      sqlite3_column_bytes(stmt.handle, c)));
            }
        }
        result.rows << row;
    }
    return result;
}

void CatalogueDatabase::execute(const QString &sql, const QVariantList &parameters)
{
    query(sql, parameters);
}
