// The ditch tool's questions: its design values, the shape and the side slope, the order in which
// the inputs are refused, and what absurd magnitudes give. Hand calculation for the design ditch
// (B 0.40 m, h 0.20 m, n 0.013, i 0.005, m 0): A 0.08 m², P 0.80 m, R 0.1 m, v 1.1719 m/s,
// Q 93.749 L/s = 337.50 m³/h; with m 2: A 0.16 m², Q 215.95 L/s.

#include "TestSupport.h"

#include "LanhengError.h"
#include "tools/DitchTool.h"

#include <QTest>

// Registers the two enums with Qt's meta-type system so that they can be carried inside the QTest
// data rows.
Q_DECLARE_METATYPE(DitchKind)
Q_DECLARE_METATYPE(DitchQuestion)

class TestDitchTool : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void resultLines_data();
    void resultLines();
    void refusedInputs_data();
    void refusedInputs();
    void valuesAtTheLimitGiveNumbers();
    void roughnessOutsideItsRange();
    void shapeList();
};

void TestDitchTool::resultLines_data()
{
    QTest::addColumn<DitchToolInputs>("inputs");
    QTest::addColumn<QString>("line");

    // A default-constructed DitchToolInputs holds the design ditch, asked by depth, as the first
    // row's expected line shows.
    const DitchToolInputs design;
    QTest::newRow("design values") << design
                                   << QStringLiteral("流量：93.75 L/s (337.50 m3/h) 流速：1.17 m/s");
    DitchToolInputs in = design;
    // The rectangle never reads the side slope, so even text that is no number leaves the result
    // unchanged.
    in.sideSlope = QStringLiteral("abc");
    QTest::newRow("rectangle ignores the side slope box")
        << in << QStringLiteral("流量：93.75 L/s (337.50 m3/h) 流速：1.17 m/s");
    in.shape = DitchKind::Trapezoidal;
    in.sideSlope = QStringLiteral("2.00");
    QTest::newRow("trapezoid reads it")
        << in << QStringLiteral("流量：215.95 L/s (777.43 m3/h) 流速：1.35 m/s");
    in = design;
    in.gradient = QStringLiteral("5"); // meant as 5 ‰, taken as the ratio 5
    // Taking 5 as the ratio raises √i by √(5 ÷ 0.005) ≈ 31.62, so 1.1719 m/s becomes 37.06 m/s and
    // 93.749 L/s becomes 2964.59 L/s.
    QTest::newRow("gradient is a ratio, not per mille")
        << in << QStringLiteral("流量：2964.59 L/s (10672.53 m3/h) 流速：37.06 m/s");

    in = design;
    in.question = DitchQuestion::ByFlow;
    in.flow = QStringLiteral("93.75"); // just above the 93.749 L/s carried at 0.200 m
    QTest::newRow("first millimetre that carries")
        << in << QStringLiteral("有效水深：0.201 m  流速：1.17 m/s");
    in.flow = QStringLiteral("93.7");
    QTest::newRow("carried at 0.200 m") << in << QStringLiteral("有效水深：0.200 m  流速：1.17 m/s");
    in.flow = QStringLiteral("360");
    // flowUnit 2 reads the flow in m³/h: 360 ÷ 3.6 = 100 L/s, which first fits at 0.210 m.
    in.flowUnit = 2;
    QTest::newRow("360 m3/h solves for 100 L/s") << in << QStringLiteral("有效水深：0.210 m  流速：1.19 m/s");
    in.flow = QStringLiteral("0.1");
    // flowUnit 1 reads m³/s, so 0.1 also means 100 L/s and gives the same depth.
    in.flowUnit = 1;
    QTest::newRow("0.1 m3/s is 100 L/s too") << in << QStringLiteral("有效水深：0.210 m  流速：1.19 m/s");
    in.flow = QStringLiteral("1e9");
    // flowUnit 0 reads L/s; 1e9 L/s needs more than 1000 m of depth, so the search gives up.
    in.flowUnit = 0;
    QTest::newRow("deeper than 1000 m") << in << QStringLiteral("有效水深大于1000m，取消计算");
    in.flowUnit = 2;
    QTest::newRow("1e9 m3/h too") << in << QStringLiteral("有效水深大于1000m，取消计算");
}

void TestDitchTool::resultLines()
{
    QFETCH(DitchToolInputs, inputs);
    QFETCH(QString, line);
    const DitchToolAnswer answer = AnswerDitchQuestion(inputs);
    // A question that finds no depth still counts as Done; only solved tells it apart.
    QCOMPARE(answer.kind, DitchToolAnswer::Done);
    QCOMPARE(answer.resultLine, line);
    // The command line exits 1 on the line that says no depth was found.
    QCOMPARE(answer.solved, !line.contains(QStringLiteral("取消计算")));
}

void TestDitchTool::refusedInputs_data()
{
    QTest::addColumn<DitchToolInputs>("inputs");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("balloon");

    // One input box: the member holding its text, the widget name and bracketed label the answer
    // names, and the shape and question under which the box is read at all, so side slope needs
    // the trapezoid and flow the question by flow.
    struct Box
    {
        QString DitchToolInputs::*text;
        const char *name;
        const char *label;
        DitchKind shape;
        DitchQuestion question;
    };
    const Box boxes[] = {
        {&DitchToolInputs::width, "edt_GouKuan", "[沟宽]", DitchKind::Rectangular, DitchQuestion::ByDepth},
        {&DitchToolInputs::roughness, "edt_CuCaoXiShu", "[粗糙系数]", DitchKind::Rectangular,
         DitchQuestion::ByDepth},
        {&DitchToolInputs::gradient, "edt_ShuiLiPoJiang", "[水力坡降]", DitchKind::Rectangular,
         DitchQuestion::ByDepth},
        {&DitchToolInputs::sideSlope, "edt_BianPoXiShu", "[边坡系数]", DitchKind::Trapezoidal,
         DitchQuestion::ByDepth},
        {&DitchToolInputs::depth, "edt_ShuiShen", "[沟深]", DitchKind::Rectangular, DitchQuestion::ByDepth},
        {&DitchToolInputs::flow, "edt_LiuLiang", "[流量]", DitchKind::Rectangular, DitchQuestion::ByFlow},
    };
    for (const Box &box : boxes) {
        // Every box must refuse empty text, a lone dot, two dots, zero, a negative, 1e308 and the
        // subnormal 1e-320.
        for (const char *text : {"", ".", "1.2.3", "0", "-0.2", "1e308", "1e-320"}) {
            DitchToolInputs in;
            in.shape = box.shape;
            in.question = box.question;
            // Only this box is set through its member pointer; every other box keeps its design
            // value, so the answer can name only this one.
            in.*box.text = QString::fromLatin1(text);
            QTest::addRow("%s \"%s\"", box.name, text)
                << in << QString::fromLatin1(box.name)
                << QStringLiteral("出错：%1数值有误，请检查！").arg(QString::fromUtf8(box.label));
        }
    }
    // The first bad input in reading order is the one named.
    DitchToolInputs all;
    // Boxes are read in the table's order: width, roughness, gradient, side slope, depth; the
    // trapezoid makes the side slope box count.
    all.shape = DitchKind::Trapezoidal;
    // Width stays valid, so among four zeros the first refused is roughness.
    all.roughness = all.gradient = all.sideSlope = all.depth = QStringLiteral("0");
    QTest::newRow("roughness before gradient")
        << all << QStringLiteral("edt_CuCaoXiShu") << QStringLiteral("出错：[粗糙系数]数值有误，请检查！");
    all.roughness = QStringLiteral("0.013");
    // Roughness and gradient now pass, so side slope, read before depth, is the one named.
    all.gradient = QStringLiteral("1");
    QTest::newRow("side slope before depth")
        << all << QStringLiteral("edt_BianPoXiShu") << QStringLiteral("出错：[边坡系数]数值有误，请检查！");
    // The box of the other question is not read.
    DitchToolInputs byDepth;
    // The default question is by depth, so the unparsable flow box is never read and the bad depth
    // is named.
    byDepth.flow = QStringLiteral("x");
    byDepth.depth = QStringLiteral(".");
    QTest::newRow("by depth ignores the flow box")
        << byDepth << QStringLiteral("edt_ShuiShen") << QStringLiteral("出错：[沟深]数值有误，请检查！");
}

void TestDitchTool::refusedInputs()
{
    QFETCH(DitchToolInputs, inputs);
    QFETCH(QString, input);
    QFETCH(QString, balloon);
    const DitchToolAnswer answer = AnswerDitchQuestion(inputs);
    QCOMPARE(answer.kind, DitchToolAnswer::InvalidInput);
    QCOMPARE(answer.input, input);
    QCOMPARE(answer.balloonText, balloon);
    // A refused input leaves no result line.
    QVERIFY(answer.resultLine.isEmpty());
}

// The largest values the boxes take still give numbers, never "inf".
void TestDitchTool::valuesAtTheLimitGiveNumbers()
{
    for (QString DitchToolInputs::*box : {&DitchToolInputs::width, &DitchToolInputs::depth}) {
        DitchToolInputs in;
        // 1e9 m in width or depth is still accepted, and the line must show the flow label with
        // finite numbers.
        in.*box = QStringLiteral("1e9");
        const QString line = AnswerDitchQuestion(in).resultLine;
        QVERIFY2(line.startsWith(QStringLiteral("流量：")) && !line.contains(QStringLiteral("inf")) &&
                     !line.contains(QStringLiteral("nan")),
                 qPrintable(line));
    }
}

// Manning's n outside 0.005 … 0.1 is refused with its range, in both questions; the ends are taken.
void TestDitchTool::roughnessOutsideItsRange()
{
    for (const DitchQuestion question : {DitchQuestion::ByDepth, DitchQuestion::ByFlow}) {
        DitchToolInputs in;
        in.question = question;
        // 0.004 and 0.2 lie just outside the range, 1e-300 and 1e9 far outside; each gets the
        // range message rather than the generic one.
        for (const char *absurd : {"1e-300", "0.004", "0.2", "1e9"}) {
            in.roughness = QString::fromLatin1(absurd);
            const DitchToolAnswer answer = AnswerDitchQuestion(in);
            QCOMPARE(answer.kind, DitchToolAnswer::InvalidInput);
            QCOMPARE(answer.input, QStringLiteral("edt_CuCaoXiShu"));
            QCOMPARE(answer.balloonText, QStringLiteral("出错：[粗糙系数]应在0.005～0.1之间，请检查！"));
        }
        // Both ends of the range are accepted, so the bounds are inclusive.
        for (const char *edge : {"0.005", "0.1"}) {
            in.roughness = QString::fromLatin1(edge);
            QCOMPARE(AnswerDitchQuestion(in).kind, DitchToolAnswer::Done);
        }
    }
}

void TestDitchTool::shapeList()
{
    QCOMPARE(DitchShapeNames(), (QStringList{QStringLiteral("矩形明沟"), QStringLiteral("梯形明沟")}));
    // Index 1 gives the trapezoid; any other index, including −1 and 2 past the list, falls back
    // to the rectangle.
    QCOMPARE(DitchShapeAt(1), DitchKind::Trapezoidal);
    for (int index : {0, -1, 2})
        QCOMPARE(DitchShapeAt(index), DitchKind::Rectangular);
}

QTEST_APPLESS_MAIN(TestDitchTool)
#include "tst_ditchtool.moc"
