// The flow and sizing report of modes 1 to 3: the whole text for each mode and material kind,
// compared with the text built from the report's templates and hand-calculated hydraulics
// (Manning, n = 0.01, full pipe: DN200 at 10 ‰ carries 42.64 L/s at 1.36 m/s; DN300 125.71 L/s
// at 1.78 m/s; ditch B 0.40 m, n 0.013, i 5 ‰: 30 L/s at 0.089 m rectangular, 0.072 m with m = 2).

#include "TestSupport.h"

#include "calc/FlowReport.h"
#include "catalogue/CatalogueDatabase.h"
#include "catalogue/CatalogueOpen.h"

#include <QTest>

namespace {

// Appends spaces until CharacterCellWidth reports at least 24 cells; text already that wide is
// returned unchanged. The report's columns are laid out by this width, not by QString::size().
QString pad(QString text)
{
    while (CharacterCellWidth(text) < 24)
        text += QLatin1Char(' ');
    return text;
}

// The inputs summary of a pipe material, mode 1 or 3.
QString pipeSummary(const QString &P, const QString &t, const QString &F, const QString &psi,
                    const QString &slope, const QString &n, const QString &inner, const QString &k)
{
    // The material line is fixed to 测试管, so this summary fits only rows using that material; every
    // line ends in CRLF.
    return QStringLiteral("其中：\r\n        重现期 P = %1年            降雨历时 t = %2分钟\r\n"
                          "        汇水面积 F = %3m2    综合径流系数ψ = %4 \r\n"
                          "        坡度 = %5‰          管道数量 n = %6\r\n        按内径计算 = %7\r\n"
                          "        管道材质 = 测试管\r\n        流量校正系数 k = %8\r\n")
        .arg(P, t, F, psi, slope, n, inner, k);
}

QString flowSection(const QString &q, const QString &mmh, const QString &k, const QString &psi,
                    const QString &F, const QString &Q, const QString &n, const QString &perPipe)
{
    // %1 and %6 each appear twice; QString::arg with several arguments fills every occurrence of
    // each marker, so the intensity and the total flow are written into both places.
    return QStringLiteral("[流量计算]\r\n        暴雨强度 q = %1(L/S.ha) = %2(mm/H)\r\n"
                          "      总雨水流量Q = K*ψ*q*F/10000\r\n      = %3*%4*%1*%5/10000 = %6(L/s)\r\n"
                          "      单雨水管(沟)流量 = Q/n = %6/%7 = %8(L/s)\r\n\r\n")
        .arg(q, mmh, k, psi, F, Q, n, perPipe);
}

QString pipeResult(const QString &size, const QString &capacity, const QString &velocity)
{
    // Two columns each padded to 24 cells, then the velocity and a blank line.
    return pad(QStringLiteral("  最小管径 = ") + size) +
           pad(QStringLiteral("排水能力 = %1(L/s)").arg(capacity)) +
           QStringLiteral("流速 = %1(m/s)\r\n\r\n").arg(velocity);
}

} // namespace

// Checks WriteFlowReport's text for modes 1 to 3 against templates, and the state it writes back
// into CalcState when a pipe overflows, a ditch never carries or a concrete material is chosen for
// a riser.
class TestFlowReport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void wholeText_data();
    void wholeText();
    void outletOverflowKeepsTheRiser();
    void ditchThatNeverCarries();
    void concreteIsNoRiser();

private:
    // Builds the state every test starts from, with the fixed rainfall values given at its
    // definition.
    CalcState data(const QString &material, double F, double slope, double n = 1) const;
    // m_pipes points at m_db, so the database must stay alive, and be opened by initTestCase,
    // before any test writes a report.
    FixtureCatalogue m_fixture;
    CatalogueDatabase m_db;
    PipeSource m_pipes;
};

void TestFlowReport::initTestCase()
{
    // Two materials sharing DN100/200/300 with inner diameters 96/190/285 and n = 0.01, one
    // plastic and one concrete; the riser table gives the plastic type 12.8, 34.7 and 62.8 L/s for
    // dn110, dn160 and dn200.
    m_fixture
        .pipe({{QStringLiteral("测试管"), QStringLiteral("塑料管"), QStringLiteral("100|200|300"),
                QStringLiteral("96|190|285"), QStringLiteral("DN"), QStringLiteral("0.01")},
               {QStringLiteral("测试混凝土管"), QStringLiteral("混凝土管"), QStringLiteral("100|200|300"),
                QStringLiteral("96|190|285"), QStringLiteral("DN"), QStringLiteral("0.01")}})
        .tableG(
            {{QStringLiteral("塑料管"), QStringLiteral("12.8"), QStringLiteral("110"), QStringLiteral("dn")},
             {QStringLiteral("塑料管"), QStringLiteral("34.7"), QStringLiteral("160"), QStringLiteral("dn")},
             {QStringLiteral("塑料管"), QStringLiteral("62.8"), QStringLiteral("200"),
              QStringLiteral("dn")}});
    // The fixture's catalogue file must open before any report can look up its pipes.
    QCOMPARE(OpenCatalogueFile(m_db, m_fixture.path(), QString()).status, CatalogueOpenStatus::Opened);
    // Custom pipes are read from an ini file beside the fixture catalogue.
    m_pipes = PipeSource{&m_db, m_fixture.folder() + QStringLiteral("自定义管道.ini"), {}};
}

// q = 300 L/s·ha (108 mm/h), k = 1, ψ = 1, P = 5, t = 5; flows follow from F and n.
CalcState TestFlowReport::data(const QString &material, double F, double slope, double n) const
{
    CalcState d;
    d.A_重现期 = 5;
    d.A_降雨历时 = 5;
    d.A_流量校正系数 = 1;
    d.A_综合径流系数 = 1;
    d.A_汇水面积 = F;
    d.A_管道数量 = n;
    d.A_管道材质 = material;
    d.A_按内径计算 = false;
    d.A_暴雨强度_LSha = 300;
    d.A_暴雨强度_MmH = 108;
    // With k = ψ = 1 the total flow is q·F/10000: F = 1000 m² gives 300 × 1000 ÷ 10000 = 30 L/s.
    d.A_总雨水流量_ls = 300 * F / 10000;
    // Each of n pipes takes an equal share: 60 L/s over 2 pipes is 30 L/s each.
    d.A_雨水流量_ls = d.A_总雨水流量_ls / n;
    d.A_雨水流量_m3s = d.A_雨水流量_ls / 1000;
    d.A_横管坡度 = slope;
    // The suspended pipe is laid at 1 ‰, where mode 2 overflows.
    d.A_悬吊管坡度 = 1;
    d.A_明沟宽_m = 0.4;
    d.A_明沟粗糙系数 = 0.013;
    // Only a trapezoidal ditch gets side slope 2; every other material is read with m = 0.
    d.A_明沟边坡系数 = material == QStringLiteral("梯形明沟") ? 2 : 0;
    return d;
}

void TestFlowReport::wholeText_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("material");
    QTest::addColumn<double>("F");
    QTest::addColumn<double>("n");
    QTest::addColumn<QString>("expected");

    // Mode 1, 30 L/s: dn110 carries only 12.8 L/s, so the riser is dn160 at 34.7; the outlet at 10
    // ‰ full needs DN200 at 42.64 L/s.
    QTest::newRow("mode 1 pipe")
        << 1 << QStringLiteral("测试管") << 1000.0 << 1.0
        << pipeSummary(QStringLiteral("5"), QStringLiteral("5"), QStringLiteral("1000"), QStringLiteral("1"),
                       QStringLiteral("10"), QStringLiteral("1"), QStringLiteral("否"), QStringLiteral("1")) +
               QStringLiteral("\r\n") +
               flowSection(QStringLiteral("300"), QStringLiteral("108"), QStringLiteral("1"),
                           QStringLiteral("1"), QStringLiteral("1000"), QStringLiteral("30"),
                           QStringLiteral("1"), QStringLiteral("30")) +
               QStringLiteral("[立管计算]\r\n") + pad(QStringLiteral("  最小管径 = dn160")) +
               QStringLiteral("排水能力 = 34.7(L/s)\r\n\r\n[排出管计算(充满度1.0)]\r\n") +
               pipeResult(QStringLiteral("DN200"), QStringLiteral("42.64"), QStringLiteral("1.36"));

    // 45 L/s: at 1 ‰ and fullness 0.8 even DN300 carries only 38.86 L/s; at 10 ‰ full it carries 125.71.
    QTest::newRow("mode 2 suspended pipe overflows alone")
        << 2 << QStringLiteral("测试管") << 1500.0 << 1.0
        << pipeSummary(QStringLiteral("5"), QStringLiteral("5"), QStringLiteral("1500"), QStringLiteral("1"),
                       QStringLiteral("10"), QStringLiteral("1"), QStringLiteral("否"), QStringLiteral("1")) +
               QStringLiteral("      悬吊管坡度 = 1‰\r\n\r\n") +
               flowSection(QStringLiteral("300"), QStringLiteral("108"), QStringLiteral("1"),
                           QStringLiteral("1"), QStringLiteral("1500"), QStringLiteral("45"),
                           QStringLiteral("1"), QStringLiteral("45")) +
               QStringLiteral("[悬吊管计算(充满度0.8)]\r\n  × 雨水流量超出该管材最大管径排水能力！\r\n"
                              "  × 请增加管道数量或减少汇水面积\r\n\r\n[立管计算]\r\n") +
               pad(QStringLiteral("  最小管径 = dn200")) + QStringLiteral("排水能力 = 62.8(L/s)\r\n\r\n") +
               QStringLiteral("[排出管计算(充满度1.0)]\r\n") +
               pipeResult(QStringLiteral("DN300"), QStringLiteral("125.71"), QStringLiteral("1.78"));

    // F = 2000 m² gives 60 L/s over two pipes, 30 L/s each, which DN200 carries just as in mode 1.
    QTest::newRow("mode 3 pipe, two pipes")
        << 3 << QStringLiteral("测试管") << 2000.0 << 2.0
        << pipeSummary(QStringLiteral("5"), QStringLiteral("5"), QStringLiteral("2000"), QStringLiteral("1"),
                       QStringLiteral("10"), QStringLiteral("2"), QStringLiteral("否"), QStringLiteral("1")) +
               QStringLiteral("\r\n") +
               flowSection(QStringLiteral("300"), QStringLiteral("108"), QStringLiteral("1"),
                           QStringLiteral("1"), QStringLiteral("2000"), QStringLiteral("60"),
                           QStringLiteral("2"), QStringLiteral("30")) +
               QStringLiteral("[管道计算(充满度1.0)]\r\n") +
               pipeResult(QStringLiteral("DN200"), QStringLiteral("42.64"), QStringLiteral("1.36"));

    // %1 is the ditch material name; the ditch summary has its own column spacing and no k or
    // inner-diameter lines.
    const QString ditchSummary =
        QStringLiteral("其中：\r\n        重现期 P = 5年                  降雨历时 t = 5分钟\r\n"
                       "        汇水面积 F = 1000m2          综合径流系数ψ = 1 \r\n"
                       "        明沟坡度 = 5‰                明沟数量 n = 1\r\n        管道材质 = %1         "
                       " 明沟宽度 = 0.4m\r\n");
    const QString ditchFlow =
        flowSection(QStringLiteral("300"), QStringLiteral("108"), QStringLiteral("1"), QStringLiteral("1"),
                    QStringLiteral("1000"), QStringLiteral("30"), QStringLiteral("1"), QStringLiteral("30"));
    // 30 L/s in the rectangle first fits at 0.089 m, where the ditch carries 30.2 L/s at 0.85 m/s;
    // the trapezoid with m = 2 needs only 0.072 m.
    QTest::newRow("mode 3 rectangular ditch")
        << 3 << QStringLiteral("矩形明沟") << 1000.0 << 1.0
        << ditchSummary.arg(QStringLiteral("矩形明沟")) + QStringLiteral("        粗糙系数 = 0.013\r\n\r\n") +
               ditchFlow + QStringLiteral("[明沟计算]\r\n") + pad(QStringLiteral("    明沟水深 = 0.089(m)")) +
               pad(QStringLiteral("    排水能力 = 30.2(L/s)")) +
               QStringLiteral("\r\n    流速 = 0.85(m/s)\r\n\r\n");
    QTest::newRow("mode 3 trapezoidal ditch")
        << 3 << QStringLiteral("梯形明沟") << 1000.0 << 1.0
        << ditchSummary.arg(QStringLiteral("梯形明沟")) +
               QStringLiteral("        粗糙系数 = 0.013              边坡系数 = 2\r\n\r\n") + ditchFlow +
               QStringLiteral("[明沟计算]\r\n") + pad(QStringLiteral("    明沟水深 = 0.072(m)")) +
               pad(QStringLiteral("    排水能力 = 30.53(L/s)")) +
               QStringLiteral("\r\n    流速 = 0.78(m/s)\r\n\r\n");
}

void TestFlowReport::wholeText()
{
    QFETCH(int, mode);
    QFETCH(QString, material);
    QFETCH(double, F);
    QFETCH(double, n);
    QFETCH(QString, expected);
    // Ditches run at 5 ‰ and pipes at 10 ‰, as in the hand figures above.
    CalcState d = data(material, F, material.contains(QStringLiteral("明沟")) ? 5 : 10, n);
    QString text;
    // WriteFlowReport fills text and also writes its findings back into d, which the later tests
    // read.
    WriteFlowReport(d, text, CalcMode(mode), m_pipes, ReportMeasure::characterCells());
    QCOMPARE(text, expected);
}

void TestFlowReport::outletOverflowKeepsTheRiser()
{
    // 30 L/s at 0.5 ‰: DN300 full carries only 28.1 L/s; the riser table still gives dn160.
    CalcState d = data(QStringLiteral("测试管"), 1000, 0.5);
    // The inner-diameter switch is turned on here to check that the summary prints 是.
    d.A_按内径计算 = true;
    QString text;
    WriteFlowReport(d, text, CalcMode::RoofSingleOutlet, m_pipes, ReportMeasure::characterCells());
    // A_横管状态 false marks that the outlet pipe could not carry the flow.
    QVERIFY(!d.A_横管状态);
    // The riser is sized apart from the outlet, so it keeps dn160 even though the outlet
    // overflows.
    QCOMPARE(d.A_立管管径, QStringLiteral("dn160"));
    QVERIFY(text.contains(QStringLiteral("        按内径计算 = 是\r\n")));
    QVERIFY(text.endsWith(
        QStringLiteral("[排出管计算(充满度1.0)]\r\n  × 雨水流量超出该管材最大管径排水能力！！\r\n"
                       "  × 请增加管道数量或减少汇水面积\r\n\r\n")));
    QVERIFY(text.contains(QStringLiteral("[立管计算]\r\n") + pad(QStringLiteral("  最小管径 = dn160"))));
}

void TestFlowReport::ditchThatNeverCarries()
{
    CalcState d = data(QStringLiteral("矩形明沟"), 1000, 5);
    d.A_明沟粗糙系数 = 0; // no depth up to 1000 m carries anything
    QString text;
    // With no depth found, the ditch section ends in the overflow lines and A_横管状态 is cleared.
    WriteFlowReport(d, text, CalcMode::OutdoorEstimate, m_pipes, ReportMeasure::characterCells());
    QVERIFY(!d.A_横管状态);
    QVERIFY(text.endsWith(QStringLiteral("[明沟计算]\r\n  × 雨水流量超出该管材最大管径排水能力！！\r\n"
                                         "  × 请增加管道数量或减少汇水面积\r\n\r\n")));
}

// A concrete material chosen in a roof mode sizes the outlet pipe and says that it is no riser
// material, instead of taking the rows of another type or claiming the flow is too large.
void TestFlowReport::concreteIsNoRiser()
{
    // Both roof modes size a riser, so each must refuse the concrete material in the same way.
    for (const CalcMode mode : {CalcMode::RoofSingleOutlet, CalcMode::RoofMultiOutlet}) {
        CalcState d = data(QStringLiteral("测试混凝土管"), 1000, 10);
        QString text;
        WriteFlowReport(d, text, mode, m_pipes, ReportMeasure::characterCells());
        // The riser size and capacity stay empty and 0 rather than taken from another material's
        // rows.
        QCOMPARE(d.A_立管管径, QString());
        QCOMPARE(d.A_立管排水能力_ls, 0.0);
        QVERIFY2(
            text.contains(
                QStringLiteral("[立管计算]\r\n  × 混凝土管不用作立管，请选用铸铁管、钢管或塑料管！\r\n\r\n"
                               "[排出管计算(充满度1.0)]\r\n") +
                pipeResult(QStringLiteral("DN200"), QStringLiteral("42.64"), QStringLiteral("1.36"))),
            qPrintable(text));
        // The text never falls back to the message about the largest riser size.
        QVERIFY(!text.contains(QStringLiteral("立管最大管径")));
    }
}

QTEST_APPLESS_MAIN(TestFlowReport)
#include "tst_flowreport.moc"
