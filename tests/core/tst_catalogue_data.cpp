// The shipped catalogue as a whole: every name sorts by letters, every visible formula names its
// source, the materials the modes preselect and the riser table's pipe types are where the
// program expects them.

#include "TestSupport.h"

#include "catalogue/CatalogueDatabase.h"
#include "catalogue/CustomPipeFile.h"
#include "catalogue/PinyinInitials.h"

#include <QRegularExpression>
#include <QTest>

// Qt Test runs initTestCase once before the other slots, so every check reads the one session it
// opens over the built catalogue; no slot writes to it.
class TestCatalogueData : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void namesGiveLetterInitials();
    void visibleFormulasNameTheirSource();
    void everyAutomaticCityHasFormulas();
    void preselectedMaterials();
    void riserTableUsesPipeTypes();

private:
    // Declared before m_session, so members are destroyed in reverse and the session closes before
    // QTemporaryDir removes the folder it was opened on.
    QTemporaryDir m_programFolder;
    std::unique_ptr<Session> m_session;
};

void TestCatalogueData::initTestCase()
{
    m_session = Session::open(BuiltCatalogueOptions(m_programFolder.path()));
}

void TestCatalogueData::namesGiveLetterInitials()
{
    // The whole result must be ASCII letters; because of the plus, an empty initials string fails
    // as well.
    static const QRegularExpression letters(QStringLiteral("^[A-Za-z]+$"));
    const CatalogueRows rows =
        m_session->database().query(QStringLiteral("SELECT DISTINCT province, city FROM storm"));
    // A floor on the number of distinct pairs keeps the loop below from passing on a truncated
    // table.
    QVERIFY(rows.size() >= 59);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        for (const QString &column : {QStringLiteral("province"), QStringLiteral("city")}) {
            // Trimmed first so that blanks around a name never reach PinyinInitials; a failure
            // prints the name with the initials it produced.
            const QString name = rows.text(i, column).trimmed();
            const QString initials = PinyinInitials(name);
            QVERIFY2(letters.match(initials).hasMatch(), qPrintable(name + QStringLiteral(" → ") + initials));
        }
    }
}

void TestCatalogueData::visibleFormulasNameTheirSource()
{
    const CatalogueRows rows = m_session->database().query(
        QStringLiteral("SELECT id, source, title FROM storm WHERE hide IS NULL OR hide = ''"));
    // Without this the loop would pass on a filter that matched nothing.
    QVERIFY(rows.hasRows());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QVERIFY2(!rows.text(i, QStringLiteral("source")).trimmed().isEmpty(),
                 qPrintable(rows.text(i, QStringLiteral("id"))));
        QVERIFY2(!rows.text(i, QStringLiteral("title")).trimmed().isEmpty(),
                 qPrintable(rows.text(i, QStringLiteral("id"))));
    }
}

void TestCatalogueData::everyAutomaticCityHasFormulas()
{
    const CatalogueRows autos =
        m_session->database().query(QStringLiteral("SELECT city, province FROM autocity"));
    QVERIFY(autos.hasRows());
    for (qsizetype i = 0; i < autos.size(); ++i) {
        // The same visibility filter as in visibleFormulasNameTheirSource, with city and province
        // bound as parameters, so a city whose formulas are all hidden fails here.
        const CatalogueRows formulas = m_session->database().query(
            QStringLiteral(
                "SELECT id FROM storm WHERE city = ? AND province = ? AND (hide IS NULL OR hide = '')"),
            {autos.text(i, QStringLiteral("city")), autos.text(i, QStringLiteral("province"))});
        QVERIFY2(formulas.hasRows(), qPrintable(autos.text(i, QStringLiteral("city"))));
    }
}

void TestCatalogueData::preselectedMaterials()
{
    const CatalogueRows pipes = m_session->database().query(
        QStringLiteral("SELECT PipeName, PipeType, Diamter, InnerDiamter FROM pipe"));
    // Checked first so that rows 3 and 7 exist before they are read by index.
    QVERIFY(pipes.size() >= 8);
    // Roof modes preselect index 3, outdoor modes index 7.
    QCOMPARE(pipes.text(3, QStringLiteral("PipeName")), QStringLiteral("PVC-U排水管"));
    QCOMPARE(pipes.text(7, QStringLiteral("PipeName")), QStringLiteral("钢筋混凝土管"));
    for (qsizetype i = 0; i < pipes.size(); ++i) {
        const QStringList nominal = pipes.text(i, QStringLiteral("Diamter")).split(QLatin1Char('|'));
        const QStringList inner = pipes.text(i, QStringLiteral("InnerDiamter")).split(QLatin1Char('|'));
        // Each nominal diameter needs its inner one, e.g. "160|200" and "152|190.2" both split
        // into 2 entries.
        QCOMPARE(nominal.size(), inner.size());
        const QString name = pipes.text(i, QStringLiteral("PipeName"));
        const QString type = pipes.text(i, QStringLiteral("PipeType"));
        QVERIFY(PipeTypeNames().contains(type));
        // Concrete has a type of its own: no plastic slope, no plastic riser.
        QCOMPARE(type == QStringLiteral("混凝土管"), name.contains(QStringLiteral("混凝土")));
    }
}

void TestCatalogueData::riserTableUsesPipeTypes()
{
    const CatalogueRows types = m_session->database().query(
        QStringLiteral("SELECT DISTINCT pipename FROM Table_G ORDER BY pipename"));
    QStringList names;
    for (qsizetype i = 0; i < types.size(); ++i)
        names << types.text(i, QStringLiteral("pipename"));
    // Sorted again on the client, so the comparison does not depend on the database's collation;
    // exactly these three types must appear, no more and no fewer.
    names.sort();
    QStringList expected{QStringLiteral("塑料管"), QStringLiteral("铸铁管"), QStringLiteral("钢管")};
    expected.sort();
    QCOMPARE(names, expected);
}

// No QApplication is created; these checks need only the database.
QTEST_APPLESS_MAIN(TestCatalogueData)
#include "tst_catalogue_data.moc"
