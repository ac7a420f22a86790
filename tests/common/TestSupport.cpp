/*
 * Shared test helpers: a tolerance check for doubles, a catalogue fixture, sessions over the
 * catalogue the build made, runs of the command-line tool, and a site.ini pointed at a local
 * server. FixtureCatalogue queues tables in memory and writes the catalogue file once, on the
 * first path() call (sessionOptions calls it too), so every table must be added before then.
 * RunCli blocks the thread, while RunCliServing keeps the thread's event loop running so that a
 * server in the same thread can answer.
 */
#include "TestSupport.h"

#include "catalogue/RegionSelection.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <algorithm>

#include <cmath>

void expectNear(double actual, double reference, double rtol, double atol, const char *file, int line)
{
    // For reference 100, rtol 0.001 and atol 1e-6 the tolerance is 0.100001: 100.05 passes and
    // 100.2 fails. The test is written negated so that a NaN, which compares false with
    // everything, also fails.
    const double tolerance = atol + rtol * std::fabs(reference);
    if (!(std::fabs(actual - reference) <= tolerance)) {
        // Printing 17 significant digits keeps two doubles that differ only in their last bits
        // from looking equal in the message.
        const QByteArray message = QStringLiteral("%1 differs from %2 by more than %3")
                                       .arg(actual, 0, 'g', 17)
                                       .arg(reference, 0, 'g', 17)
                                       .arg(tolerance)
                                       .toUtf8();
        // qFail records the failure but returns to the caller; the EXPECT_NEAR macro then checks
        // currentTestFailed and leaves the test function.
        QTest::qFail(message.constData(), file, line);
    }
}

const QStringList FixtureCatalogue::kStormColumns = {
    QStringLiteral("id"),    QStringLiteral("type"),      QStringLiteral("a1"),
    QStringLiteral("c"),     QStringLiteral("a1c"),       QStringLiteral("b"),
    QStringLiteral("n"),     QStringLiteral("area"),      QStringLiteral("source"),
    QStringLiteral("title"), QStringLiteral("condition"), QStringLiteral("province"),
    QStringLiteral("city"),  QStringLiteral("hide"),      QStringLiteral("prior")};

FixtureCatalogue::FixtureCatalogue(const QString &password) : m_password(password)
{
    // The constructor queues the default options rows; a later options() call replaces them.
    options({QStringLiteral("2.13"), QStringLiteral("2026-12-15")});
}

FixtureCatalogue &FixtureCatalogue::options(const QStringList &values)
{
    QList<QStringList> rows;
    for (const QString &v : values)
        rows << QStringList{v};
    // Any earlier options table is removed first, so each call to options replaces the rows. The
    // other table methods only append, so calling storm twice gives two storm tables.
    m_tables.erase(std::remove_if(m_tables.begin(), m_tables.end(),
                                  [](const CatalogueTable &t) { return t.name == QLatin1String("options"); }),
                   m_tables.end());
    m_tables << CatalogueTable{QStringLiteral("options"), {QStringLiteral("value")}, rows};
    return *this;
}

FixtureCatalogue &FixtureCatalogue::storm(const QList<QStringList> &rows)
{
    m_tables << CatalogueTable{QStringLiteral("storm"), kStormColumns, rows};
    return *this;
}

FixtureCatalogue &FixtureCatalogue::autocity(const QList<QStringList> &rows)
{
    m_tables << CatalogueTable{QStringLiteral("autocity"),
                               {QStringLiteral("autocityid"), QStringLiteral("city"),
                                QStringLiteral("province"), QStringLiteral("calc_type")},
                               rows};
    return *this;
}

FixtureCatalogue &FixtureCatalogue::substorm(const QList<QStringList> &rows)
{
    m_tables << CatalogueTable{QStringLiteral("substorm"),
                               {QStringLiteral("autocityid"), QStringLiteral("repeatyear"),
                                QStringLiteral("stormtime"), QStringLiteral("storm"), QStringLiteral("type")},
                               rows};
    return *this;
}

FixtureCatalogue &FixtureCatalogue::pipe(const QList<QStringList> &rows)
{
    m_tables << CatalogueTable{QStringLiteral("pipe"),
                               {QStringLiteral("PipeName"), QStringLiteral("PipeType"),
                                QStringLiteral("Diamter"), QStringLiteral("InnerDiamter"),
                                QStringLiteral("Prefix"), QStringLiteral("CrudeRadio")},
                               rows};
    return *this;
}

FixtureCatalogue &FixtureCatalogue::tableG(const QList<QStringList> &rows)
{
    m_tables << CatalogueTable{QStringLiteral("Table_G"),
                               {QStringLiteral("pipename"), QStringLiteral("flow"),
                                QStringLiteral("diameter"), QStringLiteral("pre")},
                               rows};
    return *this;
}

QString FixtureCatalogue::path()
{
    const QString file = m_dir.path() + QStringLiteral("/catalogue.db");
    // Once the file is written, tables added later never reach it.
    if (!m_written) {
        BuildCatalogue(file, m_password, m_tables);
        m_written = true;
    }
    return file;
}

SessionOptions FixtureCatalogue::sessionOptions()
{
    SessionOptions options;
    options.siteFile = folder() + QStringLiteral("site.ini");
    QFile site(options.siteFile);
    // If site.ini cannot be opened, the options are still returned, with no password file written.
    if (site.open(QIODevice::WriteOnly))
        site.write((QStringLiteral("[site]\nCataloguePassword=") + m_password + QLatin1Char('\n')).toUtf8());
    options.programFolder = folder();
    options.catalogueSource = path();
    return options;
}

SessionOptions BuiltCatalogueOptions(const QString &programFolder)
{
    SessionOptions options;
    options.siteFile = QStringLiteral(LANHENG_SITE_INI);
    options.programFolder = programFolder;
    options.catalogueSource = QStringLiteral(LANHENG_BUILT_CATALOGUE);
    return options;
}

std::unique_ptr<Session> OpenBuiltCatalogueCity(const QString &programFolder, const QString &province,
                                                const QString &city)
{
    auto session = Session::open(BuiltCatalogueOptions(programFolder));
    RegionSelection &s = session->selection();
    s.fillProvinces();
    // indexOf gives -1 for a name that is not listed. The text comparison below is what finds a
    // missing province or city, so a failed lookup returns no session.
    s.selectProvince(int(s.provinceItems().indexOf(province)));
    s.selectCity(int(s.cityItems().indexOf(city)));
    if (s.selectedCityText() != city)
        return nullptr;
    return session;
}

QStringList StormRow(const QString &id, const QString &province, const QString &city, const QString &title,
                     const QString &condition, const QString &hide, const QString &prior)
{
    return {id,
            QStringLiteral("4369"),
            QStringLiteral("2011"),
            QStringLiteral("0.811"),
            QString(),
            QStringLiteral("8"),
            QStringLiteral("0.711"),
            QStringLiteral("测试地区"),
            QStringLiteral("测试出处"),
            title,
            condition,
            province,
            city,
            hide,
            prior};
}

int RunCli(const QStringList &args, QString *out, QString *err)
{
    QProcess process;
    process.start(QStringLiteral(LANHENG_CLI), args);
    // The wait blocks this thread, so a LoopbackServer living in it cannot answer; RunCliServing
    // is for that case. A crashed tool gives -1.
    process.waitForFinished(60000);
    if (out)
        *out = QString::fromUtf8(process.readAllStandardOutput());
    if (err)
        *err = QString::fromUtf8(process.readAllStandardError());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

int RunCliServing(const QStringList &args, QString *out, QString *err)
{
    QProcess process;
    QEventLoop loop;
    // The loop quits when the tool ends, when it fails to start, or after 60 s, whichever comes
    // first; while it runs, the thread's sockets are served.
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    process.start(QStringLiteral(LANHENG_CLI), args);
    loop.exec();
    // A tool still running here has hit the 60 s limit; it is killed and waited for, so no process
    // outlives the test, and -1 is returned.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    if (out)
        *out = QString::fromUtf8(process.readAllStandardOutput());
    if (err)
        *err = QString::fromUtf8(process.readAllStandardError());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

QString SiteFileWithServer(const QString &folder, const QString &serverAddress,
                           const QString &updatePublicKey)
{
    QFile built(QStringLiteral(LANHENG_SITE_INI));
    if (!built.open(QIODevice::ReadOnly))
        return QString();
    QString text = QString::fromUtf8(built.readAll());
    const auto set = [&text](const QString &key, const QString &value) {
        text.replace(
            QRegularExpression(QStringLiteral("^%1=.*$").arg(key), QRegularExpression::MultilineOption),
            key + QLatin1Char('=') + value);
    };
    set(QStringLiteral("ServerAddress"), serverAddress);
    set(QStringLiteral("UpdatePublicKey"), updatePublicKey);
    const QString path = QDir(folder).filePath(QStringLiteral("site.ini"));
    QFile copy(path);
    // A read or write failure gives an empty path, never a partly written copy's path.
    if (!copy.open(QIODevice::WriteOnly | QIODevice::Truncate) || copy.write(text.toUtf8()) < 0)
        return QString();
    return path;
}
