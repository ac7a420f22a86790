// The session: the catalogue copied to its own temporary file and opened, the messages when it
// cannot be, and the formula item the calculation chose shown in the selection model.

#include "TestSupport.h"

#include "LanhengError.h"
#include "calc/StormCalc.h"
#include "catalogue/RegionSelection.h"
#include "session/ModeTable.h"
#include "session/Session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestSession : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void catalogueNeedsNoTemporaryFolder();
    void unusableCatalogueSays_data();
    void unusableCatalogueSays();
    void calculationChoosesTheFormulaItem();
};

// The catalogue is opened from memory: a temporary folder where nothing can be written (here a
// file in its place; as well full or read-only) does not matter, and two sessions open at once
// each keep their own.
void TestSession::catalogueNeedsNoTemporaryFolder()
{
    FixtureCatalogue fixture(u"口令"_s);
    fixture.storm({StormRow(u"1"_s, u"测试省"_s, u"测试市"_s)});
    QTemporaryDir dir;
    const QString notAFolder = dir.filePath(u"tmp"_s);
    {
        QFile file(notAFolder);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QByteArray oldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(notAFolder));
    QCOMPARE(QDir::tempPath(), QFileInfo(notAFolder).canonicalFilePath());
    {
        auto one = Session::open(fixture.sessionOptions());
        const auto two = Session::open(fixture.sessionOptions());
        QCOMPARE(one->formulaCount(), u"1"_s);
        QCOMPARE(one->lastUpdateText(), u"2026-12-15"_s);
        QCOMPARE(one->customFormulaFile(), fixture.folder() + u"自定义暴雨强度公式.txt"_s);
        one.reset();
        QVERIFY(two->isOpen());
        QCOMPARE(two->database().query(u"SELECT count(*) AS n FROM storm"_s).integer(0, u"n"_s), 1);
        // Read-only: the catalogue cannot be changed through the connection.
        QVERIFY_THROWS_EXCEPTION(LanhengError, two->database().execute(u"DELETE FROM storm"_s));
    }
    qputenv("TMPDIR", oldTemp);
}

void TestSession::unusableCatalogueSays_data()
{
    QTest::addColumn<QString>("source"); // "missing", "resource" or the version of a fixture
    QTest::addColumn<QString>("message");
    QTest::newRow("no built-in catalogue") << u"resource"_s << u"程序文件损坏，请重新下载新程序文件！"_s;
    QTest::newRow("named file missing") << u"missing"_s << u"公式数据库文件“%1”不存在"_s;
    QTest::newRow("another version") << u"2.12"_s << u"公式数据库的版本不是2.13，无法使用"_s;
}

void TestSession::unusableCatalogueSays()
{
    QFETCH(QString, source);
    QFETCH(QString, message);
    FixtureCatalogue fixture;
    SessionOptions options;
    if (source == u"resource"_s) {
        options = fixture.sessionOptions();
        options.catalogueSource.clear();
        options.builtInCatalogue = u":/NOSUCHRESOURCE"_s;
    } else if (source == u"missing"_s) {
        options = fixture.sessionOptions();
        options.catalogueSource = fixture.folder() + u"没有.db"_s;
        message = message.arg(options.catalogueSource);
    } else {
        fixture.options({source, u"x"_s});
        options = fixture.sessionOptions();
    }
    try {
        Session::open(options);
        QFAIL("the session opened");
    } catch (const LanhengError &e) {
        QCOMPARE(e.message(), message);
    }
}

// The calculation only reads the selection; the session selects the formula whose conditions held
// or relabels the spare item, as the window shows it.
void TestSession::calculationChoosesTheFormulaItem()
{
    FixtureCatalogue fixture;
    const QString province = u"测试省"_s;
    const QString city = u"自动市"_s;
    fixture
        .storm({StormRow(u"1"_s, province, city, u"P≤5"_s, u"P≤5"_s),
                StormRow(u"2"_s, province, city, u"P>5"_s, u"P>5"_s)})
        .autocity({{u"1"_s, city, province, u"2"_s}});
    const auto session = Session::open(fixture.sessionOptions());
    RegionSelection &selection = session->selection();
    selection.fillProvinces();
    PanelState panel = ModeTable::designState();
    ModeTable::switchMode(panel, CalcMode::OutdoorEstimate);

    panel.inputs.EditRepeatYear = u"10"_s;
    QCOMPARE(session->calculate(panel.inputs).kind, CalcOutcome::Done);
    QCOMPARE(selection.formulaIndex(), 1);
    QCOMPARE(session->calculation().currentFormula()->id, u"2"_s);

    panel.inputs.EditRepeatYear = u"3"_s;
    panel.inputs.EditStormTime = u"abc"_s; // refused: the selection stays as it was
    QCOMPARE(session->calculate(panel.inputs).kind, CalcOutcome::InvalidInput);
    QCOMPARE(selection.formulaIndex(), 1);
}

QTEST_APPLESS_MAIN(TestSession)
#include "tst_session.moc"
