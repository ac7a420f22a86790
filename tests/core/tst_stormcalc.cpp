// The storm intensity determination: inputs, the four ways to the intensity (selected formula,
// conditions, stored table, interpolation), interval variables, units, flows and the outcome the
// window acts on.

#include "TestSupport.h"

#include "calc/StormCalc.h"
#include "catalogue/RegionSelection.h"
#include "session/Session.h"

#include <QTemporaryDir>

#include <QTest>

#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Drives StormCalc through a Session built over a fixture catalogue. Each test checks the
// CalcOutcome a run returns and the state the run leaves in the calculation's AllData, WorkFormula
// and CalcText. Rig fills mode 3 inputs; build writes formula rows, plus an autocity row when a
// calc_type is given. open creates the session and selects the province and city, and run sets P
// and t and calls Session::calculate. Stored table rows must be added between build and open, and
// AllData values meant for a run are set after open. styleOneQ is the reference intensity for
// formulas whose c is 0.
const QString kCity = u"北京"_s;

// A formula row of 北京/北京: style one, lg, q in L/s·ha unless the type says otherwise.
QStringList formula(const QString &id, const QString &condition, const QString &a1 = u"1000"_s,
                    const QString &b = u"5"_s, const QString &n = u"0.7"_s, const QString &c = u"0"_s,
                    const QString &type = u"4369"_s)
{
    // The columns in order are: id, type, a1, c, a blank, b, n, region, source, title, condition,
    // province, city, a blank, and the id again. readNumberInput rewrites columns 11 and 12 to
    // move a row to another city. With c at 0 the intensity does not depend on P.
    return {id,        type,  a1,    c,         QString(), b, n, u"测试地区"_s, u"测试出处"_s, u"标题"_s + id,
            condition, kCity, kCity, QString(), id};
}

// A formula of the free shape: the numerator over 1.
QStringList freeShape(const QString &id, const QString &type, const QString &numerator,
                      const QString &condition = QString())
{
    // The numerator goes into the c column, a1 becomes @, b and n are blank, and column 4, left
    // blank by formula(), is set to 1.
    QStringList row = formula(id, condition, u"@"_s, QString(), QString(), numerator, type);
    row[4] = u"1"_s;
    return row;
}

// A session over a fixture catalogue, and mode 3's inputs.
class Rig
{
public:
    FixtureCatalogue fixture;
    std::unique_ptr<Session> session;
    // These point into the session and are set by open; they stay null until then.
    RegionSelection *selection = nullptr;
    StormCalc *calc = nullptr;
    CalcInputs inputs;

    // Defaults for mode 3 that the runs in this file accept unless a test replaces one of them.
    Rig()
    {
        inputs.mode = CalcMode::OutdoorEstimate;
        inputs.EditRepeatYear = u"3"_s;
        inputs.EditStormTime = u"20"_s;
        inputs.EditFlowArea = u"500"_s;
        inputs.EditRunoffCoefficient = u"0.65"_s;
        inputs.EditHengGuanPoDu = u"5.0"_s;
        inputs.EditPipeNum = u"1"_s;
        inputs.EditFlowK = u"1.0"_s;
        inputs.EditXuanDiaoGuanPoDu = u"10.0"_s;
        inputs.EditGouKuan = u"0.40"_s;
        inputs.EditGouCuCaoXiShu = u"0.013"_s;
        inputs.EditBianPoXiShu = u"2.0"_s;
        inputs.pipeMaterial = u"钢筋混凝土管"_s;
    }

    // calc_type empty: no autocity row.
    Rig &build(const QList<QStringList> &rows, const QString &calcType = QString())
    {
        fixture.storm(rows);
        // The autocity row ties 北京/北京 to id 7, the id that the substorm rows in the table tests
        // refer to.
        if (!calcType.isEmpty())
            fixture.autocity({{u"7"_s, kCity, kCity, calcType}});
        return *this;
    }

    void open(const QString &province = kCity, const QString &city = kCity)
    {
        // The session is made from the fixture's options here, which is why stored table rows are
        // added between build and open.
        session = Session::open(fixture.sessionOptions());
        selection = &session->selection();
        calc = &session->calculation();
        selection->fillProvinces();
        // indexOf returns -1 for a missing name. readNumberInput relies on 四川 and its three cities
        // being present in the catalogue.
        selection->selectProvince(int(selection->provinceItems().indexOf(province)));
        selection->selectCity(int(selection->cityItems().indexOf(city)));
    }

    CalcOutcome run(const QString &P, const QString &t)
    {
        inputs.EditRepeatYear = P;
        inputs.EditStormTime = t;
        return session->calculate(inputs);
    }

    // The last formula item is the extra entry that a no-formula, table or interpolation result
    // puts into the list.
    QString spareItem() const { return selection->formulaItems().last().text; }
};

double styleOneQ(double a1, double b, double n, double t)
{
    // For example, a1 1000, b 5, n 0.7 and t 10 give 1000 / 15^0.7 ≈ 1000 / 6.657 ≈ 150.2.
    return a1 / std::pow(t + b, n);
}

} // namespace

class TestStormCalc : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void conditions_data();
    void conditions();
    void firstQualifyingFormulaWins();
    void waysByCalcType_data();
    void waysByCalcType();
    void interpolation_data();
    void interpolation();
    void interpolationErrors();
    void tableLookup_data();
    void tableLookup();
    void tableLookupReport();
    void tableLookupFallsBackToConditions();
    void intervalVariables();
    void errorKeepsTheTextWritten();
    void units_data();
    void units();
    void flows_data();
    void flows();
    void readNumberInput_data();
    void readNumberInput();
    void unusableResultsAreRefusedAtTheirInput_data();
    void unusableResultsAreRefusedAtTheirInput();
    void ditchInputs();
    void loadingComputesNothing();
    void currentFormulaIsDroppedWithItsList();
    void automaticChoiceWhileASelectorHoldsTypedText_data();
    void automaticChoiceWhileASelectorHoldsTypedText();
    void formulaOutsideItsConditionsIsNoted_data();
    void formulaOutsideItsConditionsIsNoted();
    void mainFormulaOnlyOutsideItsDurationIsNoted();
};

void TestStormCalc::conditions_data()
{
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QString>("P");
    QTest::addColumn<QString>("t");
    QTest::addColumn<int>("kind");

    const int done = CalcOutcome::Done;
    const int none = CalcOutcome::NoFormula;
    // Bounds written with ≤ or ≥ are inclusive: P 5 with t 120 passes, while t 121 fails.
    QTest::newRow("P≥5|T≤120 at P=5 t=120") << u"P≥5|T≤120"_s << u"5"_s << u"120"_s << done;
    QTest::newRow("P≥5|T≤120 at t=121") << u"P≥5|T≤120"_s << u"5"_s << u"121"_s << none;
    QTest::newRow("P≥5|T≤120 at P=4.99") << u"P≥5|T≤120"_s << u"4.99"_s << u"10"_s << none;
    // The letter in a condition is matched without regard to case.
    QTest::newRow("lower case p=2 at P=2") << u"p=2"_s << u"2"_s << u"10"_s << done;
    QTest::newRow("lower case p=2 at P=3") << u"p=2"_s << u"3"_s << u"10"_s << none;
    QTest::newRow("P>5 at P=5") << u"P>5"_s << u"5"_s << u"10"_s << none;
    QTest::newRow("P<5 at P=4.9") << u"P<5"_s << u"4.9"_s << u"10"_s << done;
    QTest::newRow("t>180|t≤1440 at 1440") << u"t>180|t≤1440"_s << u"3"_s << u"1440"_s << done;
    QTest::newRow("P≥1|P<10 at P=10") << u"P≥1|P<10"_s << u"10"_s << u"10"_s << none;
    QTest::newRow("empty holds always") << QString() << u"100"_s << u"1000"_s << done;
    // Only the full-width ≥ and ≤ are read. The ASCII >= makes the condition's value unreadable,
    // and the run ends as an Error.
    QTest::newRow("P>=5 does not convert") << u"P>=5"_s << u"5"_s << u"10"_s << int(CalcOutcome::Error);
    // A trailing | leaves an empty single condition, which is also an Error. The expected message
    // quotes that empty last part.
    QTest::newRow("empty single condition") << u"P=2|"_s << u"2"_s << u"10"_s << int(CalcOutcome::Error);
}

void TestStormCalc::conditions()
{
    QFETCH(QString, condition);
    QFETCH(QString, P);
    QFETCH(QString, t);
    QFETCH(int, kind);
    Rig rig;
    rig.build({formula(u"1"_s, condition)}, u"2"_s).open();
    // A stale value: the no-formula case must leave it at 123, which shows nothing was computed.
    rig.calc->AllData.A_暴雨强度_LSha = 123; // a previous result

    const CalcOutcome out = rig.run(P, t);
    QCOMPARE(int(out.kind), kind);
    if (kind == CalcOutcome::Done) {
        EXPECT_NEAR(rig.calc->AllData.A_暴雨强度_LSha, styleOneQ(1000, 5, 0.7, t.toDouble()), 1e-12, 0);
        QCOMPARE(rig.selection->formulaIndex(), 0);
        QVERIFY(out.captionsBuilt);
        QCOMPARE(out.captions.top, u"1000"_s);
        QVERIFY(out.resultText.startsWith(
            u"计算过程：\r\n暴雨强度公式：\r\n      q=1000/(t+5)^0.7 (L/s.ha)\r\n"_s));
        QVERIFY(out.resultText.contains(u"      适用条件：标题1\r\n"_s) == !condition.isEmpty());
    } else if (kind == CalcOutcome::NoFormula) {
        QCOMPARE(out.panelText, u"没有对应的公式"_s);
        QVERIFY(out.resultText.isEmpty());
        QCOMPARE(rig.spareItem(), u"没有对应的公式"_s);
        // With the one formula at index 0, the spare no-formula entry is appended at index 1 and
        // selected, and the current formula is cleared.
        QCOMPARE(rig.selection->formulaIndex(), 1);
        QCOMPARE(rig.calc->AllData.A_暴雨强度_LSha, 123.0);
        QCOMPARE(rig.calc->currentFormula(), nullptr);
    } else {
        // The message quotes the last | part of the condition, the one whose value could not be
        // read.
        QCOMPARE(out.errorMessage, u"公式适用条件“%1”中的数值有误"_s.arg(condition.split(u'|').last()));
        QCOMPARE(out.resultText, u"计算过程：\r\n"_s);
    }
}

void TestStormCalc::firstQualifyingFormulaWins()
{
    Rig rig;
    // At P 10, formula 1 (P≤3) fails and formula 2, which has no condition, holds. Formula 3 (P>3)
    // also holds but comes later, so index 1 and a1 2000 are expected.
    rig.build({formula(u"1"_s, u"P≤3"_s, u"1000"_s), formula(u"2"_s, QString(), u"2000"_s),
               formula(u"3"_s, u"P>3"_s, u"3000"_s)},
              u"2"_s)
        .open();
    const CalcOutcome out = rig.run(u"10"_s, u"10"_s);
    QCOMPARE(out.kind, CalcOutcome::Done);
    QCOMPARE(rig.selection->formulaIndex(), 1);
    QCOMPARE(rig.calc->currentFormula()->id, u"2"_s);
    EXPECT_NEAR(rig.calc->AllData.A_暴雨强度_LSha, styleOneQ(2000, 5, 0.7, 10), 1e-12, 0);
}

void TestStormCalc::waysByCalcType_data()
{
    QTest::addColumn<QString>("calcType");
    QTest::addColumn<QString>("P");
    QTest::addColumn<QString>("formulaId"); // empty: none
    QTest::addColumn<int>("kind");

    const int done = CalcOutcome::Done;
    // Without an autocity row the selected item, formula 1, is used at P 5, even though its
    // condition P=2 does not hold.
    QTest::newRow("no autocity: the selected item") << QString() << u"5"_s << u"1"_s << done;
    QTest::newRow("calc_type 2") << u"2"_s << u"5"_s << u"2"_s << done;
    QTest::newRow("calc_type 4 as 2") << u"4"_s << u"5"_s << u"2"_s << done;
    QTest::newRow("calc_type 1 with a qualifying formula") << u"1"_s << u"5"_s << u"2"_s << done;
    // Type 3 finds no stored rows and computes by conditions. Only this case writes the not-found
    // line checked at the end.
    QTest::newRow("calc_type 3 without stored rows") << u"3"_s << u"5"_s << u"2"_s << done;
    // At P 3 neither P=2 nor P=5 holds, so no formula is chosen.
    QTest::newRow("calc_type 2 without a qualifying formula")
        << u"2"_s << u"3"_s << QString() << int(CalcOutcome::NoFormula);
    // An unknown calc_type still reports Done, yet leaves no formula, a zero intensity and a
    // report with only its header.
    QTest::newRow("unknown calc_type computes nothing") << u"9"_s << u"5"_s << QString() << done;
}

void TestStormCalc::waysByCalcType()
{
    QFETCH(QString, calcType);
    QFETCH(QString, P);
    QFETCH(QString, formulaId);
    QFETCH(int, kind);
    Rig rig;
    rig.build({formula(u"1"_s, u"P=2"_s, u"1000"_s), formula(u"2"_s, u"P=5"_s, u"2000"_s)}, calcType).open();
    const CalcOutcome out = rig.run(P, u"10"_s);
    QCOMPARE(int(out.kind), kind);
    if (formulaId.isEmpty()) {
        QCOMPARE(rig.calc->currentFormula(), nullptr);
        QCOMPARE(rig.calc->AllData.A_暴雨强度_LSha, 0.0);
        if (kind == CalcOutcome::Done)
            QCOMPARE(out.resultText, u"计算过程：\r\n"_s);
        return;
    }
    QCOMPARE(rig.calc->currentFormula()->id, formulaId);
    EXPECT_NEAR(rig.calc->AllData.A_暴雨强度_LSha, styleOneQ(formulaId == u"1"_s ? 1000 : 2000, 5, 0.7, 10),
                1e-12, 0);
    QCOMPARE(out.resultText.contains(u"没有在数据库中查询到北京-北京对应暴雨强度,按公式计算\r\n"_s),
             calcType == u"3"_s);
}

void TestStormCalc::interpolation_data()
{
    QTest::addColumn<QString>("upperPeriod");
    QTest::addColumn<QString>("upperN");
    QTest::addColumn<QString>("P");
    QTest::addColumn<QStringList>("parameters"); // a1, b, n of WorkFormula

    // Interpolation is linear in P between the two formula periods and extrapolates beyond them.
    // Between P 2 (1000, 5, 0.7) and P 4 (1600, 8, 0.8), P 3 is the midpoint, giving 1300, 6.5 and
    // 0.75.
    QTest::newRow("between P=2 and P=4")
        << u"4"_s << u"0.8"_s << u"3"_s << QStringList{u"1300"_s, u"6.5"_s, u"0.75"_s};
    // The slopes per year of P are 300 for a1, 1.5 for b and 0.05 for n. One year below P 2 this
    // gives 700, 3.5 and 0.65.
    QTest::newRow("below the first") << u"4"_s << u"0.8"_s << u"1"_s
                                     << QStringList{u"700"_s, u"3.5"_s, u"0.65"_s};
    // P 6 is four years past P 2: 1000+1200, 5+6 and 0.7+0.2.
    QTest::newRow("above the last") << u"4"_s << u"0.8"_s << u"6"_s
                                    << QStringList{u"2200"_s, u"11"_s, u"0.9"_s};
    // With the upper formula at P 5 (1900, 11, 0.8), P 3 is one third of the way along. That gives
    // 1300, 7 and 0.7+0.1/3, written to five decimals as 0.73333.
    QTest::newRow("five decimals") << u"5"_s << u"0.8"_s << u"3"_s
                                   << QStringList{u"1300"_s, u"7"_s, u"0.73333"_s};
}

void TestStormCalc::interpolation()
{
    QFETCH(QString, upperPeriod);
    QFETCH(QString, upperN);
    QFETCH(QString, P);
    QFETCH(QStringList, parameters);
    // A q formula without the P term: q = a1 / (t + b)^n.
    const QString upperA1 = upperPeriod == u"4"_s ? u"1600"_s : u"1900"_s;
    const QString upperB = upperPeriod == u"4"_s ? u"8"_s : u"11"_s;
    Rig rig;
    rig.build({formula(u"1"_s, u"P=2"_s, u"1000"_s, u"5"_s, u"0.7"_s),
               formula(u"2"_s, u"P="_s + upperPeriod, upperA1, upperB, upperN)},
              u"1"_s)
        .open();
    const CalcOutcome out = rig.run(P, u"10"_s);
    QCOMPARE(out.kind, CalcOutcome::Done);
    // The interpolated formula is held in WorkFormula, not in the city's list, which stays
    // unchanged as checked at the end.
    const StormFormula &work = rig.calc->WorkFormula;
    QCOMPARE(rig.calc->currentFormula(), &work);
    QCOMPARE((QStringList{work.a1, work.b, work.n}), parameters);
    QCOMPARE(work.A_title, u"P="_s + P);
    QCOMPARE(work.A_condition, u"P="_s + P);
    QCOMPARE(rig.spareItem(), u"插值法公式 P="_s + P);
    // The two real formulas occupy indexes 0 and 1, so the interpolated spare entry is index 2.
    QCOMPARE(rig.selection->formulaIndex(), 2);
    QVERIFY(out.resultText.startsWith(
        u"计算过程：\r\n公式重现期没有符合要求的，用插值法确定公式\r\n暴雨强度公式：\r\n"_s));
    EXPECT_NEAR(rig.calc->AllData.A_暴雨强度_LSha,
                styleOneQ(parameters[0].toDouble(), parameters[1].toDouble(), parameters[2].toDouble(), 10),
                1e-12, 0);
    // The city's formulas keep their parameters.
    QCOMPARE(rig.selection->FormulaList().front().formula->a1, u"1000"_s);
}

void TestStormCalc::interpolationErrors()
{
    {
        Rig rig; // one formula: nothing to interpolate from
        rig.build({formula(u"1"_s, u"P=2"_s)}, u"1"_s).open();
        const CalcOutcome out = rig.run(u"3"_s, u"10"_s);
        QCOMPARE(out.kind, CalcOutcome::NoFormula);
        QCOMPARE(rig.spareItem(), u"没有对应的公式"_s);
        QVERIFY(out.resultText.isEmpty());
    }
    {
        Rig rig; // a parameter that is not a number
        // 16OO is not a number, so the run ends as an Error right after the interpolation line has
        // been written.
        rig.build({formula(u"1"_s, u"P=2"_s, u"1000"_s), formula(u"2"_s, u"P=4"_s, u"16OO"_s)}, u"1"_s)
            .open();
        const CalcOutcome out = rig.run(u"3"_s, u"10"_s);
        QCOMPARE(out.kind, CalcOutcome::Error);
        QCOMPARE(out.errorMessage, u"公式参数“16OO”不是有效的数值"_s);
        QCOMPARE(out.resultText, u"计算过程：\r\n公式重现期没有符合要求的，用插值法确定公式\r\n"_s);
    }
}

void TestStormCalc::tableLookup_data()
{
    QTest::addColumn<QString>("storm");
    QTest::addColumn<QString>("type");
    // Each row stores the same intensity in its own unit: 1.8 mm/min equals 108 mm/h, and at about
    // 166.67 L/s·ha per mm/min it equals 300 L/s·ha. Every case therefore expects the same values.
    QTest::newRow("mm/min") << u"1.8"_s << u"32"_s;
    QTest::newRow("mm/h") << u"108"_s << u"48"_s;
    QTest::newRow("L/s.ha") << u"300"_s << u"16"_s;
}

void TestStormCalc::tableLookup()
{
    QFETCH(QString, storm);
    QFETCH(QString, type);
    Rig rig;
    rig.build({formula(u"1"_s, u"P=2"_s)}, u"3"_s);
    // Two table rows for id 7: P 2 with t 10 in the unit under test, and P 3 with t 11 carrying
    // the same type code as the mm/min row.
    rig.fixture.substorm(
        {{u"7"_s, u"2"_s, u"10"_s, storm, type}, {u"7"_s, u"3"_s, u"11"_s, u"9"_s, u"32"_s}});
    rig.open();

    // Rounding 2.9 and 10.6 would land on the P 3, t 11 row. The expected 300 shows that the
    // lookup takes the lower row instead.
    const CalcOutcome out = rig.run(u"2.9"_s, u"10.6"_s); // looks up P 2, t 10
    QCOMPARE(out.kind, CalcOutcome::TableLookup);
    QCOMPARE(out.panelText, u"q = 300 (L/s.ha)"_s);
    QVERIFY(!out.captionsBuilt);
    QCOMPARE(rig.spareItem(), u"直接查表"_s);
    QCOMPARE(rig.selection->formulaIndex(), 1);
    // The spare entry is selected, but the current formula stays the city's formula 1, whose
    // source and region the report prints.
    QCOMPARE(rig.calc->currentFormula()->id, u"1"_s);
    QVERIFY(!out.resultText.contains(u"[流量计算]"_s)); // the looked-up intensity has its own report
    // The looked-up intensity is this run's result: k 1, ψ 0.65, F 500 m².
    const CalcState &d = rig.calc->AllData;
    EXPECT_NEAR(d.A_暴雨强度_LSha, 300, 1e-12, 0);
    EXPECT_NEAR(d.A_暴雨强度_MmMin, 1.8, 1e-12, 0);
    EXPECT_NEAR(d.A_暴雨强度_MmH, 108, 1e-12, 0);
    // Unit flow ψ·q = 0.65 × 300 = 195. Total Q = 1 × 0.65 × 300 × 500 / 10000 = 9.75 L/s, and
    // 9.75 × 3.6 = 35.1 m³/h. With one pipe, the per-pipe flow equals the total.
    EXPECT_NEAR(d.A_单位雨水流量_ls, 195, 1e-12, 0);
    EXPECT_NEAR(d.A_总雨水流量_ls, 9.75, 1e-12, 0);
    EXPECT_NEAR(d.A_总雨水流量_m3h, 35.1, 1e-12, 0);
    EXPECT_NEAR(d.A_雨水流量_ls, 9.75, 1e-12, 0);
}

void TestStormCalc::tableLookupReport()
{
    Rig rig;
    rig.build({formula(u"1"_s, u"P=2"_s)}, u"3"_s);
    rig.fixture.substorm({{u"7"_s, u"2"_s, u"10"_s, u"1.8"_s, u"32"_s}});
    rig.open();
    const CalcOutcome out = rig.run(u"2.9"_s, u"10.6"_s);
    // Character cells: the 220-pixel column is 36 cells wide.
    const QString expected = u"计算过程：\r\n"
                             u"依据重现期P=2.9年，降雨历时t=10.6分钟进行数据库查询……\r\n"
                             u"在数据库中查询到北京-北京暴雨强度：300 (L/s.ha)\r\n"
                             u"数据出处：测试出处\r\n"
                             u"适用地区：测试地区\r\n"
                             u"其中：\r\n"
                             u"      重现期         P = 2.9年        降雨历时 t = 10.6分钟\r\n"
                             u"      流量校正系数k = 1             汇水面积 F = 500m2 \r\n"
                             u"      综合径流系数ψ = 0.65 \r\n"
                             u"计算 ： \r\n"
                             u"      暴雨强度q = 300(L/S.ha)\r\n"
                             u"      雨水流量Q = K*ψ*q*F/10000\r\n"
                             u"      =1*0.65*300*500/10000\r\n"
                             u"      =9.75(L/s)\r\n"_s;
    QCOMPARE(out.resultText, expected);

    // In the window the columns are pixels of its font.
    rig.calc->measure = ReportMeasure::pixels([](const QString &text) { return int(text.size()) * 5; });
    const CalcOutcome wide = rig.run(u"2.9"_s, u"10.6"_s);
    const QString line = wide.resultText.split(u"\r\n"_s).at(6);
    QCOMPARE(line.indexOf(u"  降雨历时"_s), 44);
}

void TestStormCalc::tableLookupFallsBackToConditions()
{
    Rig rig;
    rig.build({formula(u"1"_s, u"P=2"_s), formula(u"2"_s, u"P=5"_s)}, u"3"_s);
    rig.fixture.substorm({{u"7"_s, u"2"_s, u"10"_s, u"1.8"_s, u"32"_s}});
    rig.open();
    // Only P 2 has a stored row, so P 5 finds none, falls back to the conditions and picks formula
    // 2 (P=5).
    const CalcOutcome out = rig.run(u"5"_s, u"10"_s);
    QCOMPARE(out.kind, CalcOutcome::Done);
    QCOMPARE(rig.calc->currentFormula()->id, u"2"_s);
    QVERIFY(out.resultText.startsWith(
        u"计算过程：\r\n依据重现期P=5年，降雨历时t=10分钟进行数据库查询……\r\n"
        u"没有在数据库中查询到北京-北京对应暴雨强度,按公式计算\r\n暴雨强度公式：\r\n"_s));

    // P 3 has neither a stored row nor a formula whose condition holds, so the spare no-formula
    // entry is shown.
    const CalcOutcome none = rig.run(u"3"_s, u"10"_s);
    QCOMPARE(none.kind, CalcOutcome::NoFormula);
    QCOMPARE(rig.spareItem(), u"没有对应的公式"_s);
}

void TestStormCalc::intervalVariables()
{
    Rig rig;
    // a1 and n are expressions in P. At P 10, 2000·(1+0.8·lg 10) = 3600 and b stays 10, so q =
    // 3600 / (10+10)^n.
    rig.build({formula(u"1"_s, u"P≥1"_s, u"2000*(1+0.8LGP)"_s, u"10"_s, u"0.986-0.106ln(P-0.247)"_s)}, u"2"_s)
        .open();
    const CalcOutcome out = rig.run(u"10"_s, u"10"_s);
    QCOMPARE(out.kind, CalcOutcome::Done);
    // The reference divides by log(2.71828) rather than log e, so it agrees with the report only
    // after rounding to five decimals. The intensity check therefore uses the rounded nText.
    const double n = 0.986 - 0.106 * std::log(10 - 0.247) / std::log(2.71828);
    const QString nText = QString::number(n, 'f', 5);
    QVERIFY2(out.resultText.startsWith(u"计算过程：\r\n区间变量计算：\r\n"
                                       u"      167A = 2000*(1+0.8LGP) = 3600\r\n"
                                       u"      b = 10 = 10\r\n"
                                       u"      n = 0.986-0.106ln(P-0.247) = "_s +
                                       nText + u"\r\n暴雨强度公式：\r\n"_s),
             qPrintable(out.resultText));
    QCOMPARE(rig.calc->currentFormula(), &rig.calc->WorkFormula);
    QCOMPARE(rig.calc->WorkFormula.a1, u"3600"_s);
    EXPECT_NEAR(rig.calc->AllData.A_暴雨强度_LSha, 3600 / std::pow(20.0, nText.toDouble()), 1e-12, 0);
    // Evaluation writes its results into WorkFormula, while the listed formula keeps its
    // expression text.
    QCOMPARE(rig.selection->FormulaList().front().formula->a1, u"2000*(1+0.8LGP)"_s);
}

void TestStormCalc::errorKeepsTheTextWritten()
{
    Rig rig;
    // b = X+P cannot be evaluated. a1 is reported first, then the run stops mid-line, and
    // resultText keeps everything written up to that point.
    rig.build({formula(u"1"_s, QString(), u"2000*(1+0.8LGP)"_s, u"X+P"_s)}, u"2"_s).open();
    const CalcOutcome out = rig.run(u"10"_s, u"10"_s);
    QCOMPARE(out.kind, CalcOutcome::Error);
    QCOMPARE(out.errorMessage, u"无法识别的数值!"_s);
    QCOMPARE(out.resultText,
             u"计算过程：\r\n区间变量计算：\r\n      167A = 2000*(1+0.8LGP) = 3600\r\n      b = X+P = "_s);
}

void TestStormCalc::units_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("value");
    // The free shape makes q equal to the numerator in the type's unit. 1.5 mm/min, 90 mm/h and
    // 250 L/s·ha are one intensity, so every case expects the same three values.
    QTest::newRow("mm/min") << u"4130"_s << u"1.5"_s; // i, mm/min, lg
    QTest::newRow("mm/h") << u"4146"_s << u"90"_s;
    QTest::newRow("L/s.ha") << u"4113"_s << u"250"_s;
    QTest::newRow("no unit") << u"4098"_s << u"1.5"_s;
}

void TestStormCalc::units()
{
    QFETCH(QString, type);
    QFETCH(QString, value);
    Rig rig;
    rig.build({freeShape(u"1"_s, type, value)}).open();
    const CalcOutcome out = rig.run(u"3"_s, u"20"_s);
    if (type == u"4098"_s) {
        QCOMPARE(out.kind, CalcOutcome::Error);
        // This type's code carries no result unit, and the message names the type.
        QCOMPARE(out.errorMessage, u"公式的类型4098没有指定计算结果的单位"_s);
        return;
    }
    QCOMPARE(out.kind, CalcOutcome::Done);
    const CalcState &d = rig.calc->AllData;
    EXPECT_NEAR(d.A_暴雨强度_LSha, 250, 1e-12, 0);
    EXPECT_NEAR(d.A_暴雨强度_MmMin, 1.5, 1e-12, 0);
    EXPECT_NEAR(d.A_暴雨强度_MmH, 90, 1e-12, 0);
}

void TestStormCalc::flows_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("perPipe");
    QTest::addColumn<bool>("reported");
    QTest::newRow("mode 1") << 1 << 45.0 << true;
    QTest::newRow("mode 2") << 2 << 45.0 << true;
    // Mode 4 takes P, t, F and ψ from AllData set before the run. It computes no per-pipe flow, so
    // the -1 put in stays, and it writes only the report header.
    QTest::newRow("mode 4: no flow per pipe, no report") << 4 << -1.0 << false;
}

// k 1, ψ 0.9, q 500 L/s·ha, F 2000 m², two pipes.
void TestStormCalc::flows()
{
    QFETCH(int, mode);
    QFETCH(double, perPipe);
    QFETCH(bool, reported);
    Rig rig;
    rig.build({freeShape(u"1"_s, u"4113"_s, u"500"_s, u"P≥1"_s)}).open();
    rig.inputs.mode = CalcMode(mode);
    rig.inputs.EditFlowArea = u"2000"_s;
    rig.inputs.EditRunoffCoefficient = u"0.9"_s;
    rig.inputs.EditPipeNum = u"2"_s;
    rig.inputs.EditFlowK = u"1"_s;
    CalcState &d = rig.calc->AllData;
    if (mode == 4) {
        // The network calculation puts each segment's values in before the run.
        d.A_重现期 = 3;
        d.A_降雨历时 = 10;
        d.A_汇水面积 = 2000;
        d.A_综合径流系数 = 0.9;
        d.A_雨水流量_ls = -1;
    }
    const CalcOutcome out = rig.run(u"3"_s, u"10"_s);
    QCOMPARE(out.kind, CalcOutcome::Done);
    // ψ·q = 0.9 × 500 = 450. Q = 1 × 450 × 2000 / 10000 = 90 L/s, which is 0.09 m³/s and 324 m³/h.
    EXPECT_NEAR(d.A_单位雨水流量_ls, 450, 1e-12, 0);
    EXPECT_NEAR(d.A_总雨水流量_ls, 90, 1e-12, 0);
    EXPECT_NEAR(d.A_总雨水流量_m3s, 0.09, 1e-12, 0);
    EXPECT_NEAR(d.A_总雨水流量_m3h, 324, 1e-12, 0);
    EXPECT_NEAR(d.A_雨水流量_ls, perPipe, 1e-12, 0);
    if (reported) {
        QVERIFY2(out.resultText.startsWith(
                     u"计算过程：\r\n暴雨强度公式：\r\n      q=500 (L/s.ha)\r\n      公式出处：测试出处\r\n"
                     u"      适用地区：测试地区\r\n      适用条件：标题1\r\n其中："_s),
                 qPrintable(out.resultText));
        QVERIFY(out.resultText.contains(u"单雨水管(沟)流量 = Q/n = 90/2 = 45(L/s)"_s));
        // Per pipe, 90 / 2 = 45 L/s, and 45 × 3.6 = 162 m³/h.
        EXPECT_NEAR(d.A_雨水流量_m3h, 162, 1e-12, 0);
    } else {
        QCOMPARE(out.resultText, u"计算过程：\r\n"_s);
    }
}

void TestStormCalc::readNumberInput_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("city");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("balloon"); // empty: accepted

    const QString p = u"[重现期P]"_s;
    // The balloon names the input by its caption in brackets, so each case also checks which
    // caption a field carries in that mode.
    auto bad = [](const QString &label) { return u"出错："_s + label + u"数值有误，请检查！"_s; };
    QTest::newRow("P 0") << 3 << u"绵阳"_s << u"EditRepeatYear"_s << u"0"_s << bad(p);
    QTest::newRow("P -1") << 3 << u"绵阳"_s << u"EditRepeatYear"_s << u"-1"_s << bad(p);
    QTest::newRow("P empty") << 3 << u"绵阳"_s << u"EditRepeatYear"_s << u""_s << bad(p);
    QTest::newRow("P two points") << 3 << u"绵阳"_s << u"EditRepeatYear"_s << u"1..2"_s << bad(p);
    QTest::newRow("P 0.5 elsewhere") << 3 << u"绵阳"_s << u"EditRepeatYear"_s << u"0.5"_s << QString();
    // 成都 and 广汉 refuse a P under 1 (0.5 and 0.99), while 绵阳 accepts 0.5, so the lower bound on P
    // depends on the city.
    QTest::newRow("成都 P 0.5") << 3 << u"成都"_s << u"EditRepeatYear"_s << u"0.5"_s << bad(p);
    QTest::newRow("成都 P 1") << 3 << u"成都"_s << u"EditRepeatYear"_s << u"1"_s << QString();
    QTest::newRow("广汉 P 0.99") << 3 << u"广汉"_s << u"EditRepeatYear"_s << u"0.99"_s << bad(p);
    QTest::newRow("t not a number") << 3 << u"绵阳"_s << u"EditStormTime"_s << u"."_s
                                    << bad(u"[降雨历时t(分钟)]"_s);
    // In mode 4 the duration field carries the t1 caption, and a zero is refused under that
    // caption.
    QTest::newRow("t1 in mode 4") << 4 << u"绵阳"_s << u"EditStormTime"_s << u"0"_s
                                  << bad(u"[地面集水t1(分钟)]"_s);
    QTest::newRow("slope by its caption")
        << 3 << u"绵阳"_s << u"EditHengGuanPoDu"_s << u"0"_s << bad(u"[坡度(‰)]"_s);
    QTest::newRow("F") << 3 << u"绵阳"_s << u"EditFlowArea"_s << u"0"_s << bad(u"[汇水面积F]"_s);
    QTest::newRow("ψ") << 3 << u"绵阳"_s << u"EditRunoffCoefficient"_s << u"x"_s << bad(u"[综合径流系数ψ]"_s);
    // ψ is the fraction of the rain that runs off: 0 < ψ ≤ 1.
    QTest::newRow("ψ 1.5") << 3 << u"绵阳"_s << u"EditRunoffCoefficient"_s << u"1.5"_s
                           << bad(u"[综合径流系数ψ]"_s);
    QTest::newRow("ψ 1.0001") << 1 << u"绵阳"_s << u"EditRunoffCoefficient"_s << u"1.0001"_s
                              << bad(u"[综合径流系数ψ]"_s);
    QTest::newRow("ψ 1") << 1 << u"绵阳"_s << u"EditRunoffCoefficient"_s << u"1"_s << QString();
    QTest::newRow("ψ 0.05") << 3 << u"绵阳"_s << u"EditRunoffCoefficient"_s << u"0.05"_s << QString();
    // A field that a mode does not read is not checked: ψ in mode 4, the suspended slope in mode
    // 1, k in mode 3 and P in mode 4.
    QTest::newRow("ψ not read in mode 4")
        << 4 << u"绵阳"_s << u"EditRunoffCoefficient"_s << u"1.5"_s << QString();
    QTest::newRow("pipes") << 3 << u"绵阳"_s << u"EditPipeNum"_s << u"0.0"_s << bad(u"[管道数量]"_s);
    QTest::newRow("suspended slope in mode 2")
        << 2 << u"绵阳"_s << u"EditXuanDiaoGuanPoDu"_s << u""_s << bad(u"[悬吊管坡度]"_s);
    QTest::newRow("suspended slope not read in mode 1")
        << 1 << u"绵阳"_s << u"EditXuanDiaoGuanPoDu"_s << u""_s << QString();
    QTest::newRow("k in mode 1") << 1 << u"绵阳"_s << u"EditFlowK"_s << u"0"_s << bad(u"[流量校正系数k]"_s);
    QTest::newRow("k not read in mode 3") << 3 << u"绵阳"_s << u"EditFlowK"_s << u"0"_s << QString();
    QTest::newRow("P not read in mode 4") << 4 << u"绵阳"_s << u"EditRepeatYear"_s << u"0"_s << QString();
    // Negative numbers reach the calculation only from the command line; they are refused as zero is.
    QTest::newRow("F negative") << 3 << u"绵阳"_s << u"EditFlowArea"_s << u"-1"_s << bad(u"[汇水面积F]"_s);
    QTest::newRow("t negative") << 3 << u"绵阳"_s << u"EditStormTime"_s << u"-1"_s
                                << bad(u"[降雨历时t(分钟)]"_s);
    QTest::newRow("slope negative") << 3 << u"绵阳"_s << u"EditHengGuanPoDu"_s << u"-5"_s
                                    << bad(u"[坡度(‰)]"_s);
    QTest::newRow("k negative") << 1 << u"绵阳"_s << u"EditFlowK"_s << u"-1"_s << bad(u"[流量校正系数k]"_s);
    // P and t within the bounds every formula is published for.
    QTest::newRow("P 0.01") << 3 << u"绵阳"_s << u"EditRepeatYear"_s << u"0.01"_s << QString();
    QTest::newRow("P below 0.01") << 3 << u"绵阳"_s << u"EditRepeatYear"_s << u"0.0000001"_s << bad(p);
    QTest::newRow("P 1e308") << 3 << u"绵阳"_s << u"EditRepeatYear"_s << u"1e308"_s << bad(p);
    // A magnitude no design reaches is refused at its own input, not at the F its product overflows.
    QTest::newRow("ψ 1e308") << 3 << u"绵阳"_s << u"EditRunoffCoefficient"_s << u"1e308"_s
                             << bad(u"[综合径流系数ψ]"_s);
    QTest::newRow("k 1e308") << 1 << u"绵阳"_s << u"EditFlowK"_s << u"1e308"_s << bad(u"[流量校正系数k]"_s);
    // The pipe count must be a whole number, so 1.5 is refused.
    QTest::newRow("pipes 1.5") << 3 << u"绵阳"_s << u"EditPipeNum"_s << u"1.5"_s << bad(u"[管道数量]"_s);
    QTest::newRow("pipes 1e308") << 3 << u"绵阳"_s << u"EditPipeNum"_s << u"1e308"_s << bad(u"[管道数量]"_s);
    QTest::newRow("slope 1e308") << 3 << u"绵阳"_s << u"EditHengGuanPoDu"_s << u"1e308"_s
                                 << bad(u"[坡度(‰)]"_s);
    // F of 1e9 and t of 100000 are still accepted.
    QTest::newRow("F at the limit") << 3 << u"绵阳"_s << u"EditFlowArea"_s << u"1e9"_s << QString();
    QTest::newRow("t 100000") << 3 << u"绵阳"_s << u"EditStormTime"_s << u"100000"_s << QString();
    QTest::newRow("t below 0.01") << 3 << u"绵阳"_s << u"EditStormTime"_s << u"0.0000001"_s
                                  << bad(u"[降雨历时t(分钟)]"_s);
}

void TestStormCalc::readNumberInput()
{
    QFETCH(int, mode);
    QFETCH(QString, city);
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, balloon);
    Rig rig;
    const QString sc = u"四川"_s;
    QList<QStringList> rows;
    for (const QString &name : {u"成都"_s, u"广汉"_s, u"绵阳"_s}) {
        // One free-shape formula per city, with ids 1 to 3. Columns 11 and 12 are rewritten to 四川
        // and the city name.
        QStringList r = freeShape(u"%1"_s.arg(rows.size() + 1), u"4113"_s, u"500"_s);
        r[11] = sc;
        r[12] = name;
        rows << r;
    }
    rig.build(rows).open(sc, city);
    rig.inputs.mode = CalcMode(mode);
    // Mode 4 reads P and t from AllData, so they are given valid values directly.
    if (mode == 4) {
        rig.calc->AllData.A_重现期 = 3;
        rig.calc->AllData.A_降雨历时 = 10;
    }
    // P and t are reset here so that the field under test is the only one that differs from
    // accepted values.
    rig.inputs.EditRepeatYear = u"3"_s;
    rig.inputs.EditStormTime = u"10"_s;
    // edits and names list the same fields in the same order, so a name's position picks the
    // pointer to overwrite. Every data row uses a name from this list.
    QString *edits[] = {&rig.inputs.EditRepeatYear,        &rig.inputs.EditStormTime,
                        &rig.inputs.EditHengGuanPoDu,      &rig.inputs.EditFlowArea,
                        &rig.inputs.EditRunoffCoefficient, &rig.inputs.EditPipeNum,
                        &rig.inputs.EditXuanDiaoGuanPoDu,  &rig.inputs.EditFlowK};
    const QStringList names = {
        u"EditRepeatYear"_s,        u"EditStormTime"_s, u"EditHengGuanPoDu"_s,     u"EditFlowArea"_s,
        u"EditRunoffCoefficient"_s, u"EditPipeNum"_s,   u"EditXuanDiaoGuanPoDu"_s, u"EditFlowK"_s};
    *edits[names.indexOf(field)] = text;
    // A marker: a refused input must leave the previous report text untouched.
    rig.calc->CalcText = u"before"_s;

    const CalcOutcome out = rig.session->calculate(rig.inputs);
    if (balloon.isEmpty()) {
        QCOMPARE(out.kind, CalcOutcome::Done);
        QVERIFY(rig.calc->AllData.A_暴雨强度_LSha > 0);
    } else {
        QCOMPARE(out.kind, CalcOutcome::InvalidInput);
        QCOMPARE(out.input, field);
        QCOMPARE(out.balloonText, balloon);
        QCOMPARE(rig.calc->CalcText, u"before"_s);
        // The rig is fresh, so a zero intensity shows that the refusal came before any
        // calculation.
        QCOMPARE(rig.calc->AllData.A_暴雨强度_LSha, 0.0);
    }
}

void TestStormCalc::unusableResultsAreRefusedAtTheirInput_data()
{
    QTest::addColumn<QString>("P");
    QTest::addColumn<QString>("F");
    QTest::addColumn<QString>("pipes");
    QTest::addColumn<QString>("input"); // empty: the run is done
    // The formula has c 0.96, so q = 1000(1 + 0.96 lg P) / (t+5)^0.7. At P 0.2, lg P ≈ -0.699 and
    // the factor is ≈ 0.329, still positive.
    QTest::newRow("P 0.2 still gives a positive q") << u"0.2"_s << u"500"_s << u"1"_s << QString();
    // 1 + C·lgP falls below zero for a P far below the formula's range.
    QTest::newRow("P 0.05: negative q") << u"0.05"_s << u"500"_s << u"1"_s << u"EditRepeatYear"_s;
    // Products beyond the doubles are refused at the input that makes them.
    QTest::newRow("F 1e308") << u"3"_s << u"1e308"_s << u"1"_s << u"EditFlowArea"_s;
    // 1e-320 is positive, but dividing Q by it goes past the largest double, so the pipe count is
    // refused.
    QTest::newRow("pipes 1e-320") << u"3"_s << u"500"_s << u"1e-320"_s << u"EditPipeNum"_s;
}

// No intensity or flow that is not a finite number, and no negative intensity, is ever shown.
void TestStormCalc::unusableResultsAreRefusedAtTheirInput()
{
    QFETCH(QString, P);
    QFETCH(QString, F);
    QFETCH(QString, pipes);
    QFETCH(QString, input);
    Rig rig;
    rig.build({formula(u"1"_s, QString(), u"1000"_s, u"5"_s, u"0.7"_s, u"0.96"_s)}).open();
    rig.inputs.EditFlowArea = F;
    rig.inputs.EditPipeNum = pipes;
    const CalcOutcome out = rig.run(P, u"10"_s);
    if (input.isEmpty()) {
        QCOMPARE(out.kind, CalcOutcome::Done);
        QVERIFY(rig.calc->AllData.A_暴雨强度_LSha > 0);
        return;
    }
    QCOMPARE(out.kind, CalcOutcome::InvalidInput);
    QCOMPARE(out.input, input);
    QVERIFY(out.balloonText.endsWith(u"]数值有误，请检查！"_s));
    // A refused run leaves no report text at all.
    QVERIFY(out.resultText.isEmpty());
}

void TestStormCalc::ditchInputs()
{
    Rig rig;
    rig.build({freeShape(u"1"_s, u"4113"_s, u"500"_s)}).open();
    rig.inputs.pipeMaterial = u"矩形明沟"_s;
    rig.inputs.EditBianPoXiShu = u"2.0"_s;
    // A depth left from an earlier run, which the run must replace.
    rig.calc->AllData.A_明沟水深_m = 0.3;
    QCOMPARE(rig.run(u"3"_s, u"20"_s).kind, CalcOutcome::Done);
    QCOMPARE(rig.calc->AllData.A_管道材质, u"矩形明沟"_s);
    // The width and roughness come from the rig's 0.40 and 0.013. The rectangular ditch takes side
    // slope 0 whatever EditBianPoXiShu holds.
    QCOMPARE(rig.calc->AllData.A_明沟宽_m, 0.4);
    QCOMPARE(rig.calc->AllData.A_明沟粗糙系数, 0.013);
    QCOMPARE(rig.calc->AllData.A_明沟边坡系数, 0.0);
    // The depth of the previous run is not kept: the report solves it again for this flow.
    QVERIFY(rig.calc->AllData.A_明沟水深_m != 0.3);
    QVERIFY(rig.calc->CalcText.contains(u"[明沟计算]"_s));

    rig.inputs.pipeMaterial = u"梯形明沟"_s;
    QCOMPARE(rig.run(u"3"_s, u"20"_s).kind, CalcOutcome::Done);
    // The trapezoidal ditch reads the side slope, so a blank one is refused next.
    QCOMPARE(rig.calc->AllData.A_明沟边坡系数, 2.0);
    rig.inputs.EditBianPoXiShu = QString();
    const CalcOutcome out = rig.run(u"3"_s, u"20"_s);
    QCOMPARE(out.kind, CalcOutcome::InvalidInput);
    QCOMPARE(out.balloonText, u"出错：[边坡系数]数值有误，请检查！"_s);

    // Manning's n of 1e-300 gave velocities of 1e296 m/s.
    rig.inputs.EditBianPoXiShu = u"2.0"_s;
    // Both values lie outside 0.005 to 0.1, one far below and one just above, and are refused at
    // the roughness field.
    for (const QString &roughness : {u"1e-300"_s, u"0.2"_s}) {
        rig.inputs.EditGouCuCaoXiShu = roughness;
        const CalcOutcome refused = rig.run(u"3"_s, u"20"_s);
        QCOMPARE(refused.kind, CalcOutcome::InvalidInput);
        QCOMPARE(refused.input, u"EditGouCuCaoXiShu"_s);
        QCOMPARE(refused.balloonText, u"出错：[明沟粗糙系数]应在0.005～0.1之间，请检查！"_s);
    }
}

void TestStormCalc::loadingComputesNothing()
{
    Rig rig;
    rig.build({freeShape(u"1"_s, u"4113"_s, u"500"_s)}).open();
    // With IsLoading set, the run is Idle and AllData and CalcText stay untouched.
    rig.inputs.IsLoading = true;
    const CalcOutcome out = rig.run(u"3"_s, u"20"_s);
    QCOMPARE(out.kind, CalcOutcome::Idle);
    QCOMPARE(rig.calc->AllData.A_重现期, 0.0);
    QVERIFY(rig.calc->CalcText.isEmpty());
}

// Changing the city frees the records of its formula list; a calculation that stopped at an
// invalid input must not leave the old record as the current formula.
void TestStormCalc::currentFormulaIsDroppedWithItsList()
{
    Rig rig;
    // A second city, 延庆, in the same province, so the city box can switch away from 北京.
    QStringList other = freeShape(u"2"_s, u"4113"_s, u"600"_s);
    other[12] = u"延庆"_s;
    rig.build({freeShape(u"1"_s, u"4113"_s, u"500"_s), other}).open();
    QCOMPARE(rig.run(u"3"_s, u"20"_s).kind, CalcOutcome::Done);
    QVERIFY(rig.calc->currentFormula());
    rig.selection->selectCity(int(rig.selection->cityItems().indexOf(u"延庆"_s)));
    QCOMPARE(rig.calc->currentFormula(), nullptr);
    // P 0 is refused before any formula is chosen, so the current formula stays null.
    QCOMPARE(rig.run(u"0"_s, u"20"_s).kind, CalcOutcome::InvalidInput);
    QCOMPARE(rig.calc->currentFormula(), nullptr);
}

void TestStormCalc::automaticChoiceWhileASelectorHoldsTypedText_data()
{
    QTest::addColumn<bool>("cityBox");
    QTest::addColumn<QString>("typed");
    // b matches several cities and gz matches none. Typed province text keeps the city index, so
    // only the city cases give an index below zero.
    QTest::newRow("city, several matches") << true << u"b"_s;
    QTest::newRow("city, no match") << true << u"gz"_s;
    QTest::newRow("province") << false << u"gz"_s;
}

// Text typed into a selector names no city: the calculation still belongs to the city whose
// formulas are listed, and its automatic choice by P and t goes on at every run.
void TestStormCalc::automaticChoiceWhileASelectorHoldsTypedText()
{
    QFETCH(bool, cityBox);
    QFETCH(QString, typed);
    Rig rig;
    rig.build({formula(u"1"_s, u"P=1"_s, u"1000"_s), formula(u"2"_s, u"P=5"_s, u"2000"_s),
               formula(u"3"_s, u"P=10"_s, u"3000"_s)},
              u"2"_s);
    rig.open();
    if (cityBox)
        rig.selection->typeCity(typed);
    else
        rig.selection->typeProvince(typed);
    QCOMPARE(rig.selection->cityIndex() < 0, cityBox);

    struct Run
    {
        QString P;
        double a1;
        int index;
    };
    // P 5, 10 and 1 meet the conditions P=5, P=10 and P=1 at indexes 1, 2 and 0, so the choice
    // moves both up and back down.
    for (const Run &run : {Run{u"5"_s, 2000, 1}, Run{u"10"_s, 3000, 2}, Run{u"1"_s, 1000, 0}}) {
        const CalcOutcome out = rig.run(run.P, u"10"_s);
        QCOMPARE(out.kind, CalcOutcome::Done);
        QCOMPARE(rig.selection->formulaIndex(), run.index);
        EXPECT_NEAR(rig.calc->AllData.A_暴雨强度_LSha, styleOneQ(run.a1, 5, 0.7, 10), 1e-12, 0);
        // The run's city and province stay those of the listed formulas, not the typed text.
        QCOMPARE(rig.calc->AllData.City, kCity);
        QCOMPARE(rig.calc->AllData.Province, kCity);
    }
}

void TestStormCalc::formulaOutsideItsConditionsIsNoted_data()
{
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QString>("P");
    QTest::addColumn<QString>("note"); // empty: none
    // P 500 lies beyond P≤100. The note names P, t and the formula's title.
    QTest::newRow("P beyond the stated range")
        << u"P≥2|P≤100"_s << u"500"_s << u"注意：P=500年、t=10min 超出该公式的适用条件（标题1）"_s;
    QTest::newRow("P within the range") << u"P≥2|P≤100"_s << u"100"_s << QString();
    QTest::newRow("t beyond the range")
        << u"T≤5"_s << u"3"_s << u"注意：P=3年、t=10min 超出该公式的适用条件（标题1）"_s;
    // Without a condition nothing can be exceeded, so there is no note.
    QTest::newRow("no conditions, no note") << QString() << u"500"_s << QString();
}

// The formula is taken as the user asked (the only formula of a city without automatic choice);
// the report says so right after the formula's own lines.
void TestStormCalc::formulaOutsideItsConditionsIsNoted()
{
    QFETCH(QString, condition);
    QFETCH(QString, P);
    QFETCH(QString, note);
    Rig rig;
    // With no calc_type, the single formula is taken as selected whatever P is.
    rig.build({formula(u"1"_s, condition, u"1000"_s)}).open();
    const CalcOutcome out = rig.run(P, u"10"_s);
    QCOMPARE(out.kind, CalcOutcome::Done);
    // c = 0: q = 1000 / (10 + 5)^0.7 whatever P is.
    EXPECT_NEAR(rig.calc->AllData.A_暴雨强度_LSha, 1000 / std::pow(15.0, 0.7), 1e-12, 0);
    QCOMPARE(out.conditionNote, note);
    QCOMPARE(out.formulaUse.withinConditions, note.isEmpty());
    QCOMPARE(out.formulaUse.title, u"标题1"_s);
    QCOMPARE(out.resultText.contains(u"注意："_s), !note.isEmpty());
    if (!note.isEmpty())
        QVERIFY2(out.resultText.contains(u"      公式出处：测试出处\r\n      适用地区：测试地区\r\n"_s +
                                         (condition.isEmpty() ? QString() : u"      适用条件：标题1\r\n"_s) +
                                         note + u"\r\n"_s),
                 qPrintable(out.resultText));
}

// 北京（II区） of the built catalogue with 总公式优先: its first formula, stated for t ≤ 5 min, is
// taken at t = 10 min as the user asked, and the report and the outcome say it.
void TestStormCalc::mainFormulaOnlyOutsideItsDurationIsNoted()
{
    QTemporaryDir program;
    // A catalogue built into a temporary program directory and opened on the city. The Rig below
    // only lends its mode 3 inputs and never opens a session of its own.
    const auto session = OpenBuiltCatalogueCity(program.path(), u"北京"_s, u"北京（II区）"_s);
    QVERIFY(session);
    // Main-formula-only is switched on, and the messages it raises are drained before the selected
    // formula is checked.
    session->selection().setShowMainFormulaOnly(true);
    session->selection().takeMessages();
    QCOMPARE(session->selection().selectedFormula()->A_title, u"t≤5min"_s);
    Rig rig;
    CalcInputs in = rig.inputs;
    in.EditRepeatYear = u"10"_s;
    in.EditStormTime = u"10"_s;
    const CalcOutcome out = session->calculate(in);
    QCOMPARE(out.kind, CalcOutcome::Done);
    // 公式一 of DB11/T 969-2016 II区: q = 591(1 + 0.893 lg P) / (t + 1.859)^0.436, lg 10 = 1.
    EXPECT_NEAR(session->calculation().AllData.A_暴雨强度_LSha, 591 * (1 + 0.893) / std::pow(11.859, 0.436),
                1e-12, 0);
    const QString note = u"注意：P=10年、t=10min 超出该公式的适用条件（t≤5min）"_s;
    QCOMPARE(out.conditionNote, note);
    QVERIFY2(out.resultText.contains(u"      适用条件：t≤5min\r\n"_s + note + u"\r\n"_s),
             qPrintable(out.resultText));

    // At t = 5 min the same formula holds: no note.
    in.EditStormTime = u"5"_s;
    const CalcOutcome within = session->calculate(in);
    QCOMPARE(within.conditionNote, QString());
    QVERIFY(!within.resultText.contains(u"注意："_s));
}

// No QApplication is created, so every run here happens without an application object.
QTEST_APPLESS_MAIN(TestStormCalc)
#include "tst_stormcalc.moc"
