// The pipe editor's save read back by another program: lanheng-cli pipe with --program-folder on the
// folder the editor wrote 自定义管道.ini into sizes with the edited diameters.

#include "TestSupport.h"

#include "catalogue/CustomPipeFile.h"

#include <QTest>

class TestCliPipeEditor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void editedDiametersReachTheCommandLine();
};

void TestCliPipeEditor::editedDiametersReachTheCommandLine()
{
    FixtureCatalogue fixture;
    fixture.pipe({{QStringLiteral("测试管"), QStringLiteral("塑料管"), QStringLiteral("100|150|200"),
                   QStringLiteral("90|140|190"), QStringLiteral("dn"), QStringLiteral("0.01")}});
    const SessionOptions options = fixture.sessionOptions();
    const QStringList common = {QStringLiteral("--site"),
                                options.siteFile,
                                QStringLiteral("--catalogue"),
                                options.catalogueSource,
                                QStringLiteral("--program-folder"),
                                options.programFolder,
                                QStringLiteral("pipe"),
                                QStringLiteral("--flow"),
                                QStringLiteral("18"),
                                QStringLiteral("--slope"),
                                QStringLiteral("10"),
                                QStringLiteral("--material")};
    QString out, err;
    QCOMPARE(RunCli(common + QStringList{QStringLiteral("测试管")}, &out, &err), 0);
    QCOMPARE(out.trimmed(), QStringLiteral("管径：dn200；排水能力：37.19L/s(133.87m3/h)"));

    // The editor's save path: the material as loaded, with 150 → 160 (inner 150) and a new name.
    std::unique_ptr<Session> session = Session::open(options);
    PipeMaterialTexts texts = *ReadPipeMaterialTexts(session->pipes(), QStringLiteral("测试管"));
    texts.nominalDiameters[1] = QStringLiteral("160");
    texts.innerDiameters[1] = QStringLiteral("150");
    QVERIFY(SaveCustomPipe(session->customPipeFile(), texts).ok());
    texts.name = QStringLiteral("改名管");
    texts.prefix = QStringLiteral("De");
    QVERIFY(SaveCustomPipe(session->customPipeFile(), texts).ok());
    QCOMPARE(session->customPipeFile(), options.programFolder + QStringLiteral("自定义管道.ini"));

    // Inner 150 mm at 10 ‰, n 0.01, full: 19.80 L/s, enough for 18 L/s.
    QCOMPARE(RunCli(common + QStringList{QStringLiteral("测试管")}, &out, &err), 0);
    QCOMPARE(out.trimmed(), QStringLiteral("管径：dn160；排水能力：19.80L/s(71.27m3/h)"));
    QCOMPARE(RunCli(common + QStringList{QStringLiteral("改名管")}, &out, &err), 0);
    QCOMPARE(out.trimmed(), QStringLiteral("管径：De160；排水能力：19.80L/s(71.27m3/h)"));
}

QTEST_APPLESS_MAIN(TestCliPipeEditor)
#include "tst_cli_pipeeditor.moc"
