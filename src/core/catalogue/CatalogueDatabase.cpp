#include "CatalogueDatabase.h"

#include "LanhengError.h"

#include <QCryptographicHash>
#include <QDir>

#include <sqlite3.h>

namespace {

QString sqliteMessage(sqlite3 *db)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
}

// Statement guard: finalised on every way out.
struct Statement
{
    sqlite3_stmt *handle = nullptr;
    ~Statement() { sqlite3_finalize(handle); }
};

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
            rc = sqlite3_bind_text(stmt, i + 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        }
        }
        if (rc != SQLITE_OK)
            throw LanhengError(sqliteMessage(db));
    }
}

} // namespace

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

void CatalogueDatabase::close()
{
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

void CatalogueDatabase::open(const QString &path, const QString &password)
{
    close();
    m_messageName = m_displayName.isEmpty() ? QDir::toNativeSeparators(path) : m_displayName;
    const QString &name = m_messageName;
    sqlite3 *db = nullptr;
    const QByteArray file = path.toUtf8();
    int rc = sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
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
    Statement stmt;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &stmt.handle, nullptr) != SQLITE_OK)
        throw unreadable();
    bindAll(m_db, stmt.handle, parameters);

    CatalogueRows result;
    const int columnCount = sqlite3_column_count(stmt.handle);
    for (int c = 0; c < columnCount; ++c)
        result.columns << QString::fromUtf8(sqlite3_column_name(stmt.handle, c));
    for (;;) {
        const int rc = sqlite3_step(stmt.handle);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            throw unreadable();
        QVariantList row;
        row.reserve(columnCount);
        for (int c = 0; c < columnCount; ++c) {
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
