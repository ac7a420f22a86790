// The rain-pipe tool's questions: the material list it opens with, its diameter entries, and the
// answers to both questions with their balloons and boxes. The result lines themselves are checked
// against hand calculations in tst_cli_pipe; here the tool's own rules.

#include "TestSupport.h"

#include "LanhengError.h"
#include "platform/GbkText.h"
#include "tools/PipeTool.h"

#include <QFile>
#include <QTest>

#include <limits>

// Registers the answer kind with Qt's meta-type system so that answers_data can use it as a column
// type and answers can fetch it with QFETCH.
Q_DECLARE_METATYPE(PipeToolAnswer::Kind)

namespace {

// Appended after the pipe names in the material lists. The material-choice cases expect these
// entries to be dropped from the end of the list, and that includes a lone trailing trapezoid with
// no rectangle before it.
const QString kRect = QStringLiteral("矩形明沟");
const QString kTrap = QStringLiteral("梯形明沟");
// Defined in initTestCase with a single diameter, 100, and roughness 0.009. Most of the
// by-diameter answers use it.
const QString kPlastic = QStringLiteral("测试塑料管");

} // namespace

class TestPipeTool : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void materialChoice_data();
    void materialChoice();
    void openingTakesSlopeAndRoundedFlow_data();
    void openingTakesSlopeAndRoundedFlow();
    void diameterEntries_data();
    void diameterEntries();
    void damagedSectionHasNoEntries();
    void answers_data();
    void answers();

private:
    // Supplies the folder the custom pipe file is written into and the options the session is
    // opened with.
    FixtureCatalogue m_fixture;
    // Opened once in initTestCase, after the catalogue pipes and the custom file both exist. Every
    // diameter lookup and answer below reads m_session->pipes().
    std::unique_ptr<Session> m_session;
};

void TestPipeTool::initTestCase()
{
    // Each material gives, in order, its name, type, outer diameters, inner diameters, prefix and
    // roughness, with the lists separated by |. 小数管 writes its first diameter as 200.0, so the
    // entry and result cases can check that it comes back as 200.
    m_fixture.pipe({{QStringLiteral("测试管"), QStringLiteral("塑料管"), QStringLiteral("100|150|200"),
                     QStringLiteral("90|140|190"), QStringLiteral("dn"), QStringLiteral("0.01")},
                    {kPlastic, QStringLiteral("塑料管"), QStringLiteral("100"), QStringLiteral("100"),
                     QStringLiteral("dn"), QStringLiteral("0.009")},
                    {QStringLiteral("测试铸铁管"), QStringLiteral("铸铁管"), QStringLiteral("100"),
                     QStringLiteral("100"), QStringLiteral("DN"), QStringLiteral("0.009")},
                    {QStringLiteral("小数管"), QStringLiteral("钢管"), QStringLiteral("200.0|250"),
                     QStringLiteral("200|250"), QStringLiteral("D1-"), QStringLiteral("0.012")}});
    // The file must be written before Session::open, so that the session sees the custom sections
    // alongside the catalogue.
    QFile custom(m_fixture.folder() + CustomPipeFileName());
    QVERIFY(custom.open(QIODevice::WriteOnly));
    // The text is GBK-encoded with CRLF line ends and keeps the key spellings the format reads.
    // [自定义管] has every key. [缺键管] lacks InnerDiamter, which damagedSectionHasNoEntries expects to
    // be reported by name.
    custom.write(GbkText::encode(QStringLiteral("[自定义管]\r\nDiamter=75|110\r\nInnerDiamter=70|103\r\n"
                                                "Prefix=de\r\nCrudeRadio=0.009\r\nPipeType=塑料管\r\n"
                                                "[缺键管]\r\nDiamter=75|110\r\nPrefix=de\r\n"
                                                "CrudeRadio=0.009\r\nPipeType=塑料管\r\n")));
    custom.close();
    m_session = Session::open(m_fixture.sessionOptions());
}

void TestPipeTool::materialChoice_data()
{
    QTest::addColumn<QStringList>("materials");
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("expectedIndex");
    const QStringList pipes{QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")};
    // With no ditch pair at the end, the list and the index come back exactly as given.
    QTest::newRow("modes 1, 2: unchanged") << pipes << 2 << pipes << 2;
    QTest::newRow("mode 3, pipe selected") << pipes + QStringList{kRect, kTrap} << 1 << pipes << 1;
    // A selected ditch is removed with the others, so the choice falls back to the first pipe at
    // index 0.
    QTest::newRow("rectangular ditch selected") << pipes + QStringList{kRect, kTrap} << 3 << pipes << 0;
    QTest::newRow("trapezoidal ditch selected") << pipes + QStringList{kRect, kTrap} << 4 << pipes << 0;
    // Index -1 becomes 0 whenever at least one pipe remains.
    QTest::newRow("nothing selected") << pipes << -1 << pipes << 0;
    // With no pipe left, the index is -1 whatever was selected.
    QTest::newRow("only the ditches") << QStringList{kRect, kTrap} << 1 << QStringList() << -1;
    QTest::newRow("empty list") << QStringList() << -1 << QStringList() << -1;
    // Only the pair at the end is the modes' ditch entries.
    QTest::newRow("a lone trapezoid goes, a pipe before it stays")
        << QStringList{QStringLiteral("甲"), kTrap} << 0 << QStringList{QStringLiteral("甲")} << 0;
}

void TestPipeTool::materialChoice()
{
    QFETCH(QStringList, materials);
    QFETCH(int, index);
    QFETCH(QStringList, expected);
    QFETCH(int, expectedIndex);
    const MaterialChoice choice = PipeMaterialChoice(materials, index);
    QCOMPARE(choice.materials, expected);
    QCOMPARE(choice.index, expectedIndex);
}

void TestPipeTool::openingTakesSlopeAndRoundedFlow_data()
{
    QTest::addColumn<double>("flowPerPipe");
    QTest::addColumn<QString>("flowText");
    // The cases pin the text of the flow. It is rounded to two decimals with halves going up, so
    // 0.125 becomes 0.13. Trailing zeros are dropped, so 36.0 becomes 36. Both 0 and NaN print as
    // "0".
    QTest::newRow("no calculation yet") << 0.0 << QStringLiteral("0");
    QTest::newRow("no trailing zeros") << 12.5 << QStringLiteral("12.5");
    QTest::newRow("two decimals") << 20.7349 << QStringLiteral("20.73");
    QTest::newRow("half up") << 0.125 << QStringLiteral("0.13");
    QTest::newRow("whole number") << 36.0 << QStringLiteral("36");
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << QStringLiteral("0");
}

void TestPipeTool::openingTakesSlopeAndRoundedFlow()
{
    QFETCH(double, flowPerPipe);
    QFETCH(QString, flowText);
    PanelState panel;
    // Index 3 selects the rectangular ditch. The opening drops the ditch pair and, as in
    // materialChoice, falls back to the first pipe 甲.
    panel.materials = {QStringLiteral("甲"), QStringLiteral("乙"), kRect, kTrap};
    panel.selectMaterial(3);
    // The slope text is passed through as typed, without being reformatted.
    panel.inputs.EditHengGuanPoDu = QStringLiteral("5.0");
    CalcState data;
    // The flow per pipe is read in L/s. The opening always starts with unit 0, the slope question
    // and inner diameters, whatever the flow is.
    data.A_雨水流量_ls = flowPerPipe;
    const PipeToolStart start = PipeToolOpening(panel, data);
    QCOMPARE(start.materials.materials, (QStringList{QStringLiteral("甲"), QStringLiteral("乙")}));
    QCOMPARE(start.inputs.material, QStringLiteral("甲"));
    QCOMPARE(start.inputs.slope, QStringLiteral("5.0")); // the text unchanged
    QCOMPARE(start.inputs.flow, flowText);
    QCOMPARE(start.inputs.flowUnit, 0);
    QCOMPARE(start.inputs.question, PipeQuestion::BySlope);
    QVERIFY(start.inputs.byInner);
}

void TestPipeTool::diameterEntries_data()
{
    QTest::addColumn<QString>("material");
    QTest::addColumn<QStringList>("entries");
    // Each entry is the material's prefix followed by one of its outer diameters, in file order.
    QTest::newRow("catalogue") << QStringLiteral("测试管")
                               << QStringList{QStringLiteral("dn100"), QStringLiteral("dn150"),
                                              QStringLiteral("dn200")};
    QTest::newRow("custom material, own prefix")
        << QStringLiteral("自定义管") << QStringList{QStringLiteral("de75"), QStringLiteral("de110")};
    // The entries are written as the result line writes a diameter, so a found one is selected.
    QTest::newRow("shortest form") << QStringLiteral("小数管")
                                   << QStringList{QStringLiteral("D1-200"), QStringLiteral("D1-250")};
    // An unknown material yields an empty list rather than an error; only a section with a missing
    // key throws.
    QTest::newRow("unknown material") << QStringLiteral("无此管") << QStringList();
}

void TestPipeTool::diameterEntries()
{
    QFETCH(QString, material);
    QFETCH(QStringList, entries);
    QCOMPARE(PipeDiameterEntries(m_session->pipes(), material), entries);
}

void TestPipeTool::damagedSectionHasNoEntries()
{
    try {
        // The section lacks InnerDiamter, so the lookup throws a LanhengError naming the section
        // and the key. Reaching QFAIL means it returned normally.
        PipeDiameterEntries(m_session->pipes(), QStringLiteral("缺键管"));
        QFAIL("no error");
    } catch (const LanhengError &e) {
        QCOMPARE(e.message(), QStringLiteral("管道参数有误：缺键管：缺少键“InnerDiamter”"));
    }
}

void TestPipeTool::answers_data()
{
    QTest::addColumn<QString>("material");
    QTest::addColumn<QString>("flow");
    QTest::addColumn<int>("unit");
    QTest::addColumn<bool>("byDiameter");
    QTest::addColumn<QString>("slopeOrDiameter");
    QTest::addColumn<PipeToolAnswer::Kind>("kind");
    QTest::addColumn<QString>("input");  // InvalidInput
    QTest::addColumn<QString>("text");   // balloon, failure or result line
    QTest::addColumn<QString>("answer"); // the diameter to select or the slope to write back

    // The three outcomes: Done carries a result line and an answer, InvalidInput names a field and
    // a balloon, and Failed carries a failure text.
    const auto done = PipeToolAnswer::Done;
    const auto invalid = PipeToolAnswer::InvalidInput;
    const auto failed = PipeToolAnswer::Failed;
    const QString pipe = QStringLiteral("测试管");
    const QString flowBalloon = QStringLiteral("出错：[雨水流量]数值有误，请检查！");
    const QString slopeBalloon = QStringLiteral("出错：[管道坡度]数值有误，请检查！");

    // 测试管 at 10 ‰ by inner diameter carries 5.07, 16.47 and 37.19 L/s; 小数管 D200 n 0.012 at
    // 10 ‰ 35.53 L/s, D250 at 2 ‰ 28.81 L/s (full pipe, hand calculation).
    QTest::newRow("by slope") << pipe << "10" << 0 << false << "10" << done << QString()
                              << QStringLiteral("管径：dn150；排水能力：16.47L/s(59.30m3/h)")
                              << QStringLiteral("dn150");
    // Unit 2 is m3/h: 36 / 3.6 = 10 L/s, so the answer matches the L/s row.
    QTest::newRow("36 m3/h is 10 L/s")
        << pipe << "36" << 2 << false << "10" << done << QString()
        << QStringLiteral("管径：dn150；排水能力：16.47L/s(59.30m3/h)") << QStringLiteral("dn150");
    // Unit 1 is m3/s: 0.01 × 1000 = 10 L/s, which gives the same dn150 answer.
    QTest::newRow("0.01 m3/s is 10 L/s")
        << pipe << "0.01" << 1 << false << "10" << done << QString()
        << QStringLiteral("管径：dn150；排水能力：16.47L/s(59.30m3/h)") << QStringLiteral("dn150");
    // At 10 ‰ the largest diameter carries 37.19 L/s, so 50 L/s fails with no diameter selected.
    QTest::newRow("no diameter carries it")
        << pipe << "50" << 0 << false << "10" << failed << QString()
        << QStringLiteral("坡度太小，没有相应的管径，请增大坡度或选择其它管道材质") << QString();
    // 1 L/s fits in D200. Its catalogue text 200.0 appears as 200 both in the result line and in
    // the diameter to select.
    QTest::newRow("the result names the shortest form")
        << QStringLiteral("小数管") << "1" << 0 << false << "10" << done << QString()
        << QStringLiteral("管径：D1-200；排水能力：35.53L/s(127.91m3/h)") << QStringLiteral("D1-200");

    // Each bad text is tried in the flow field with a valid slope, and in the slope field with a
    // valid flow. Empty, malformed, zero, negative and both extreme exponents are all refused,
    // with the field's name and its own balloon.
    for (const char *text : {"", ".", "1.2.3", "0", "-1", "1e308", "1e-320"}) {
        QTest::addRow("flow \"%s\"", text) << pipe << text << 0 << false << "10" << invalid
                                           << QStringLiteral("edt_Flow") << flowBalloon << QString();
        QTest::addRow("slope \"%s\"", text) << pipe << "10" << 0 << false << text << invalid
                                            << QStringLiteral("edt_PoDu") << slopeBalloon << QString();
    }
    // With both fields bad, only the flow is reported, so the flow is checked before the slope.
    QTest::newRow("flow before slope") << pipe << "0" << 0 << false << "0" << invalid
                                       << QStringLiteral("edt_Flow") << flowBalloon << QString();
    // 1e9 parses as a number, so it is not invalid input. It fails because no diameter carries it
    // at 10 ‰.
    QTest::newRow("flow 1e9") << pipe << "1e9" << 0 << false << "10" << failed << QString()
                              << QStringLiteral("坡度太小，没有相应的管径，请增大坡度或选择其它管道材质")
                              << QString();
    // By diameter, 1e9 m3/h through dn100 fails on the speed limit rather than being refused as
    // input.
    QTest::newRow("flow 1e9 m3/h") << pipe << "1e9" << 2 << true << "dn100" << failed << QString()
                                   << QStringLiteral("管径太小，超出流速限制：金属管10m/s;非金属管5m/s")
                                   << QString();

    // 测试塑料管 DN100 n 0.009 carries 3.34 L/s at 2 ‰ and 6.24 L/s at 7 ‰.
    QTest::newRow("slope written with two decimals")
        << kPlastic << "6" << 0 << true << "dn100" << done << QString()
        << QStringLiteral("坡度：7.00‰；排水能力：6.24L/s(22.47m3/h)") << QStringLiteral("7.00");
    // 50 L/s through the plastic DN100 breaks the speed limit that the failure text gives for
    // non-metal pipes.
    QTest::newRow("plastic over 5 m/s")
        << kPlastic << "50" << 0 << true << "dn100" << failed << QString()
        << QStringLiteral("管径太小，超出流速限制：金属管10m/s;非金属管5m/s") << QString();
    // The same 50 L/s through cast iron DN100 is answered, at 450.00 ‰ carrying 50.05 L/s, because
    // the limit in the text for metal pipes is 10 m/s.
    QTest::newRow("cast iron up to 10 m/s")
        << QStringLiteral("测试铸铁管") << "50" << 0 << true << "DN100" << done << QString()
        << QStringLiteral("坡度：450.00‰；排水能力：50.05L/s(180.18m3/h)") << QStringLiteral("450.00");
    // An empty diameter names the diameter box as the field, not the flow field.
    QTest::newRow("no diameter chosen")
        << kPlastic << "3" << 0 << true << "" << invalid << QStringLiteral("cbb_Diameter")
        << QStringLiteral("出错：请选择雨水管径") << QString();
    // With the flow bad and no diameter chosen, the flow is reported, so it is checked before the
    // diameter.
    QTest::newRow("flow checked first") << kPlastic << "." << 0 << true << "" << invalid
                                        << QStringLiteral("edt_Flow") << flowBalloon << QString();
    // A prefix with a digit: the entry is matched as a whole, not by its first number.
    QTest::newRow("entry with a digit in its prefix")
        << QStringLiteral("小数管") << "1" << 0 << true << "D1-250" << done << QString()
        << QStringLiteral("坡度：2.00‰；排水能力：28.81L/s(103.72m3/h)") << QStringLiteral("2.00");
    // A bare 100 is accepted for the material's only diameter. 3 L/s fits under the 3.34 L/s it
    // carries at 2 ‰.
    QTest::newRow("typed number") << kPlastic << "3" << 0 << true << "100" << done << QString()
                                  << QStringLiteral("坡度：2.00‰；排水能力：3.34L/s(12.01m3/h)")
                                  << QStringLiteral("2.00");
    // A diameter the material does not have is quoted back exactly as typed, together with the
    // material.
    QTest::newRow("diameter the material lacks")
        << kPlastic << "3" << 0 << true << "DN120" << invalid << QStringLiteral("cbb_Diameter")
        << QStringLiteral("出错：管道材质“测试塑料管”没有管径“DN120”") << QString();
    // Text that is not a number gets the same "no such diameter" balloon as an unknown diameter.
    QTest::newRow("diameter text not a number")
        << kPlastic << "3" << 0 << true << "1.2.3" << invalid << QStringLiteral("cbb_Diameter")
        << QStringLiteral("出错：管道材质“测试塑料管”没有管径“1.2.3”") << QString();
}

void TestPipeTool::answers()
{
    QFETCH(QString, material);
    QFETCH(QString, flow);
    QFETCH(int, unit);
    QFETCH(bool, byDiameter);
    QFETCH(QString, slopeOrDiameter);
    QFETCH(PipeToolAnswer::Kind, kind);
    QFETCH(QString, input);
    QFETCH(QString, text);
    QFETCH(QString, answer);

    // Only the field belonging to the chosen question is filled: the slope for BySlope, the
    // diameter for ByDiameter. The other field stays default.
    PipeToolInputs in;
    in.material = material;
    in.flow = flow;
    in.flowUnit = unit;
    in.question = byDiameter ? PipeQuestion::ByDiameter : PipeQuestion::BySlope;
    (byDiameter ? in.diameter : in.slope) = slopeOrDiameter;
    const PipeToolAnswer a = AnswerPipeQuestion(m_session->pipes(), in);
    QCOMPARE(a.kind, kind);
    QCOMPARE(a.input, input);
    // Only the fields that belong to the answer's kind are compared. A failure must also leave the
    // result line empty.
    switch (kind) {
    case PipeToolAnswer::Done:
        QCOMPARE(a.resultLine, text);
        // The by-diameter question answers with a slope, and the by-slope question answers with a
        // diameter.
        QCOMPARE(byDiameter ? a.slope : a.diameter, answer);
        break;
    case PipeToolAnswer::InvalidInput:
        QCOMPARE(a.balloonText, text);
        break;
    case PipeToolAnswer::Failed:
        QCOMPARE(a.failure, text);
        QVERIFY(a.resultLine.isEmpty());
        break;
    }
}

// Runs the test object without creating an application object.
QTEST_APPLESS_MAIN(TestPipeTool)
#include "tst_pipetool.moc"
