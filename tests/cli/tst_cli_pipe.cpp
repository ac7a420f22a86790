// lanheng-cli pipe: the rain-pipe tool's result lines and messages over a small catalogue and a
// custom pipe file in the program folder.

#include "TestSupport.h"

#include "catalogue/PipeMaterials.h"
#include "platform/GbkText.h"

#include <QFile>
#include <QTest>

// Each data row runs the pipe command of the tool and compares its exit code, stdout and stderr.
class TestCliPipe : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void pipe_data();
    void pipe();

private:
    // The fixture supplies the catalogue path and the program folder; m_common is the argument
    // prefix shared by every row.
    FixtureCatalogue m_fixture;
    QStringList m_common;
};

void TestCliPipe::initTestCase()
{
    // Three catalogue materials. The first has three sizes whose values match the numbers in
    // pipe_data's comment; the other two have one DN100-sized pipe each, one plastic with prefix
    // "dn" and one cast iron with prefix "DN".
    m_fixture.pipe({{QStringLiteral("测试管"), QStringLiteral("塑料管"), QStringLiteral("100|150|200"),
                     QStringLiteral("90|140|190"), QStringLiteral("dn"), QStringLiteral("0.01")},
                    {QStringLiteral("测试塑料管"), QStringLiteral("塑料管"), QStringLiteral("100"),
                     QStringLiteral("100"), QStringLiteral("dn"), QStringLiteral("0.009")},
                    {QStringLiteral("测试铸铁管"), QStringLiteral("铸铁管"), QStringLiteral("100"),
                     QStringLiteral("100"), QStringLiteral("DN"), QStringLiteral("0.009")}});
    const QString folder = m_fixture.folder();
    // A site file with an empty CataloguePassword, passed to the tool through --site.
    QFile site(folder + QStringLiteral("site.ini"));
    QVERIFY(site.open(QIODevice::WriteOnly));
    site.write("[site]\nCataloguePassword=\n");
    site.close();
    // The custom pipe file is GBK-encoded with CRLF line ends; its key spellings are kept as the
    // tool reads them. 坏管 has two diameters but one inner diameter, which the damaged-material row
    // expects as "（2 / 1）".
    QFile custom(folder + CustomPipeFileName());
    QVERIFY(custom.open(QIODevice::WriteOnly));
    custom.write(
        GbkText::encode(QStringLiteral("[自定义管]\r\nDiamter=75|110\r\nInnerDiamter=70|103\r\nPrefix=de\r\n"
                                       "CrudeRadio=0.009\r\nPipeType=塑料管\r\n"
                                       "[坏管]\r\nDiamter=75|110\r\nInnerDiamter=70\r\nPrefix=de\r\n"
                                       "CrudeRadio=0.009\r\nPipeType=塑料管\r\n")));
    custom.close();
    // Ends with the "pipe" command, so each row's arguments follow it.
    m_common = {
        QStringLiteral("--site"),           site.fileName(), QStringLiteral("--catalogue"), m_fixture.path(),
        QStringLiteral("--program-folder"), folder,          QStringLiteral("pipe")};
}

void TestCliPipe::pipe_data()
{
    QTest::addColumn<QString>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err"); // stderr: the whole line for the tool's texts, "…" + a piece otherwise

    // 测试管: 100|150|200, inner 90|140|190, n 0.01; full pipe at 10 ‰ carries 5.07, 16.47, 37.19 L/s
    // by inner diameter and 6.72, 19.80, 42.64 L/s by nominal.
    QTest::newRow("by slope, inner") << QStringLiteral("--material 测试管 --flow 18 --slope 10") << 0
                                     << QStringLiteral("管径：dn200；排水能力：37.19L/s(133.87m3/h)")
                                     << QString();
    // By nominal, 150 carries 19.80 ≥ 18 L/s; by inner diameter, 150 carries only 16.47, so the
    // first row needs dn200.
    QTest::newRow("by slope, nominal")
        << QStringLiteral("--material 测试管 --flow 18 --slope 10 --by-nominal") << 0
        << QStringLiteral("管径：dn150；排水能力：19.80L/s(71.27m3/h)") << QString();
    // 36 m3/h ÷ 3.6 = 10 L/s; 5.07 is too little, 16.47 is enough, so dn150.
    QTest::newRow("36 m3/h is 10 L/s")
        << QStringLiteral("--material 测试管 --flow 36 --unit m3/h --slope 10") << 0
        << QStringLiteral("管径：dn150；排水能力：16.47L/s(59.30m3/h)") << QString();
    // 0.018 m3/s is 18 L/s, the same case as the first row.
    QTest::newRow("m3/s") << QStringLiteral("--material 测试管 --flow 0.018 --unit m3/s --slope 10") << 0
                          << QStringLiteral("管径：dn200；排水能力：37.19L/s(133.87m3/h)") << QString();
    // The answer carries the custom material's prefix "de".
    QTest::newRow("custom material") << QStringLiteral("--material 自定义管 --flow 5 --slope 10") << 0
                                     << QStringLiteral("管径：de110；排水能力：8.07L/s(29.06m3/h)")
                                     << QString();
    // Damaged data is named as such, not taken for a pipe too small.
    QTest::newRow("damaged custom material")
        << QStringLiteral("--material 坏管 --flow 5 --slope 10") << 1 << QString()
        << QStringLiteral("出错：管道参数有误：坏管：管径和内径的个数不同（2 / 1）");
    // 50 L/s is more than the largest size carries at 10 ‰ (37.19 L/s).
    QTest::newRow("slope too small") << QStringLiteral("--material 测试管 --flow 50 --slope 10") << 1
                                     << QString()
                                     << QStringLiteral(
                                            "坡度太小，没有相应的管径，请增大坡度或选择其它管道材质");

    // D100 n 0.009: 3.34 L/s at 2 ‰; 50 L/s needs 6.37 m/s, at 450 ‰.
    QTest::newRow("by diameter entry text")
        << QStringLiteral("--material 测试塑料管 --flow 3 --diameter dn100") << 0
        << QStringLiteral("坡度：2.00‰；排水能力：3.34L/s(12.01m3/h)") << QString();
    // Cast iron counts as metal, so 6.37 m/s passes the 10 m/s limit that plastic fails in the
    // next row.
    QTest::newRow("by diameter, cast iron")
        << QStringLiteral("--material 测试铸铁管 --flow 50 --diameter 100") << 0
        << QStringLiteral("坡度：450.00‰；排水能力：50.05L/s(180.18m3/h)") << QString();
    QTest::newRow("plastic over 5 m/s")
        << QStringLiteral("--material 测试塑料管 --flow 50 --diameter 100") << 1 << QString()
        << QStringLiteral("管径太小，超出流速限制：金属管10m/s;非金属管5m/s");
    // 120 is not among the material's sizes.
    QTest::newRow("diameter not of the material")
        << QStringLiteral("--material 测试管 --flow 5 --diameter DN120") << 1 << QString()
        << QStringLiteral("…DN120");
    // A number buried in other text names no diameter.
    QTest::newRow("diameter among letters")
        << QStringLiteral("--material 测试塑料管 --flow 3 --diameter x100y") << 1 << QString()
        << QStringLiteral("出错：管道材质“测试塑料管”没有管径“x100y”");
    QTest::newRow("negative diameter")
        << QStringLiteral("--material 测试塑料管 --flow 3 --diameter -100") << 1 << QString()
        << QStringLiteral("出错：管道材质“测试塑料管”没有管径“-100”");

    // "1O" ends in a letter, not a zero.
    QTest::newRow("flow not a number") << QStringLiteral("--material 测试管 --flow 1O --slope 10") << 1
                                       << QString() << QStringLiteral("出错：[雨水流量]数值有误，请检查！");
    QTest::newRow("flow 0") << QStringLiteral("--material 测试管 --flow 0 --slope 10") << 1 << QString()
                            << QStringLiteral("出错：[雨水流量]数值有误，请检查！");
    QTest::newRow("slope 0") << QStringLiteral("--material 测试管 --flow 5 --slope 0") << 1 << QString()
                             << QStringLiteral("出错：[管道坡度]数值有误，请检查！");
    QTest::newRow("unknown material")
        << QStringLiteral("--material 铝管 --flow 5 --slope 10") << 1 << QString() << QStringLiteral("…铝管");

    // Usage errors exit with 2, data errors with 1.
    QTest::newRow("slope and diameter")
        << QStringLiteral("--material 测试管 --flow 5 --slope 10 --diameter 100") << 2 << QString()
        << QStringLiteral("…用法");
    QTest::newRow("neither slope nor diameter")
        << QStringLiteral("--material 测试管 --flow 5") << 2 << QString() << QStringLiteral("…用法");
    QTest::newRow("unknown unit") << QStringLiteral("--material 测试管 --flow 5 --unit gpm --slope 10") << 2
                                  << QString() << QStringLiteral("…gpm");
}

void TestCliPipe::pipe()
{
    QFETCH(QString, args);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QString stdoutText, stderrText;
    // Arguments are split on single spaces, so no argument in the table may contain a space.
    QCOMPARE(RunCli(m_common + args.split(QLatin1Char(' ')), &stdoutText, &stderrText), exitCode);
    // stdout is compared trimmed; a failing run must print nothing there.
    QCOMPARE(stdoutText.trimmed(), out);
    // Success needs an empty stderr; a "…" entry needs only that piece inside stderr; any other
    // entry must equal the whole trimmed stderr.
    if (exitCode == 0)
        QVERIFY(stderrText.isEmpty());
    else if (err.startsWith(QStringLiteral("…")))
        QVERIFY2(stderrText.contains(err.mid(1)), qPrintable(stderrText));
    else
        QCOMPARE(stderrText.trimmed(), err);
}

// No QApplication is created here; the tool runs through RunCli.
QTEST_APPLESS_MAIN(TestCliPipe)
#include "tst_cli_pipe.moc"
