#pragma once

#include "catalogue/CatalogueBuilder.h"
#include "session/Session.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// Compares within atol + rtol·|ref|, the tolerance stated at each call.
void expectNear(double actual, double reference, double rtol, double atol, const char *file, int line);
#define EXPECT_NEAR(actual, reference, rtol, atol)                                                           \
    do {                                                                                                     \
        expectNear((actual), (reference), (rtol), (atol), __FILE__, __LINE__);                               \
        if (QTest::currentTestFailed())                                                                      \
            return;                                                                                          \
    } while (false)

// A catalogue built for one test in its own folder: the default version row, plus the rows given.
class FixtureCatalogue
{
public:
    // Formula rows in the column order of kStormColumns.
    static const QStringList kStormColumns;

    explicit FixtureCatalogue(const QString &password = QString());
    FixtureCatalogue &options(const QStringList &values);
    FixtureCatalogue &storm(const QList<QStringList> &rows);
    FixtureCatalogue &autocity(const QList<QStringList> &rows); // autocityid, city, province, calc_type
    FixtureCatalogue &
    substorm(const QList<QStringList> &rows); // autocityid, repeatyear, stormtime, storm, type
    FixtureCatalogue &
    pipe(const QList<QStringList> &rows); // PipeName, PipeType, Diamter, InnerDiamter, Prefix, CrudeRadio
    FixtureCatalogue &tableG(const QList<QStringList> &rows); // pipename, flow, diameter, pre
    // Writes the file (once) and returns its path.
    QString path();
    const QString &password() const { return m_password; }
    // A folder of this fixture for the custom files of a test.
    QString folder() const { return m_dir.path() + QLatin1Char('/'); }
    // A session over this catalogue: a site.ini with its password, the fixture folder as the
    // program folder. Writes both files.
    SessionOptions sessionOptions();

private:
    QTemporaryDir m_dir;
    QString m_password;
    QList<CatalogueTable> m_tables;
    bool m_written = false;
};

// A storm row with the usual columns filled: id, type, a1, c, a1c, b, n, area, source, title,
// condition, province, city, hide, prior.
QStringList StormRow(const QString &id, const QString &province, const QString &city,
                     const QString &title = QStringLiteral("总公式"), const QString &condition = QString(),
                     const QString &hide = QString(), const QString &prior = QStringLiteral("1"));

// The options of a session over the catalogue the build made, with the build's site.ini and a
// program folder of the caller's.
SessionOptions BuiltCatalogueOptions(const QString &programFolder);
// A session over the catalogue the build made with the province and city selected; none when the
// catalogue has no such city.
std::unique_ptr<Session> OpenBuiltCatalogueCity(const QString &programFolder, const QString &province,
                                                const QString &city);

// Runs lanheng-cli with the arguments; returns the exit code and fills stdout and stderr (UTF-8).
int RunCli(const QStringList &args, QString *out = nullptr, QString *err = nullptr);
// The same with this thread's event loop running meanwhile, so that a LoopbackServer of the test
// can answer the tool.
int RunCliServing(const QStringList &args, QString *out = nullptr, QString *err = nullptr);

// A copy of the build's site.ini in folder (as site.ini) with ServerAddress and UpdatePublicKey
// replaced (empty: none), so that no test reaches the maker's real server. Returns its path.
QString SiteFileWithServer(const QString &folder, const QString &serverAddress,
                           const QString &updatePublicKey = QString());
