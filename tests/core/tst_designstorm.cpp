// Chicago design storms: the derivative of the depth curve, the two methods, the step across the
// peak, peak ratios at the ends of their range, the unit rule of the formulas, and the cities and
// durations that give no storm.

#include "TestSupport.h"

#include "LanhengError.h"
#include "calc/DesignStorm.h"
#include "catalogue/RegionSelection.h"
#include "catalogue/StormFormula.h"
#include "session/SessionStorm.h"

#include <QTest>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// q = 1600(1 + 0.846 lgP)/(t + 7)^0.656 L/(s·ha) at P = 5, in mm/min.
StormCurve shanghaiAt5()
{
    // A is the formula's q at P = 5 divided by 167 to give mm/min: 1 + 0.846·lg5 ≈ 1.591, and
    // 1600·1.591/167 ≈ 15.25, with b = 7 and n = 0.656.
    return StormCurve::powerLaw(1600 * (1 + 0.846 * std::log10(5.0)) / 167, 7, 0.656);
}

// Fills only the fields the unit tests vary. A_source is fixed so unitRule can check that the
// curve carries it as its source.
StormFormula formulaRecord(qint32 type, const QString &a1, const QString &c, const QString &a1c,
                           const QString &b, const QString &n)
{
    StormFormula f;
    f.Formula_Type = type;
    f.a1 = a1;
    f.c = c;
    f.a1c = a1c;
    f.b = b;
    f.n = n;
    f.A_source = u"测试出处"_s;
    return f;
}

using namespace FormulaTypeBits;
constexpr qint32 kQ = SymbolQ | UnitLsHa | StyleOne | LogLg;     // 4369
constexpr qint32 kIMin = SymbolI | UnitMmMin | StyleOne | LogLg; // 4386
// The same flags as kIMin but in mm/h, which the curve must divide by 60.
constexpr qint32 kIH = SymbolI | UnitMmH | StyleOne | LogLg;

// Adds the depths of all steps, for comparison with the curve's total depth H(D).
double sumOfDepths(const DesignStorm &storm)
{
    double sum = 0;
    for (const StormStep &s : storm.steps)
        sum += s.depth_mm;
    return sum;
}

} // namespace

class TestDesignStorm : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void analyticAndNumericalRatesAgree_data();
    void analyticAndNumericalRatesAgree();
    void averageHoldsTheFormulasDepth_data();
    void averageHoldsTheFormulasDepth();
    void stepAcrossThePeak();
    void samplingTakesTheRateAtEachStepsEnd();
    void peakRatioNearItsEnds_data();
    void peakRatioNearItsEnds();
    void refusedParameters_data();
    void refusedParameters();
    void unitRule_data();
    void unitRule();
    void cityOutcomes();
};

// The points run from the peak at x = 0 out to a day. Further rows use n above 1, where the (1 −
// n)x term of the rate turns negative, and a small b.
void TestDesignStorm::analyticAndNumericalRatesAgree_data()
{
    QTest::addColumn<double>("A");
    QTest::addColumn<double>("b");
    QTest::addColumn<double>("n");
    QTest::addColumn<double>("x");
    const double A = 1600 * (1 + 0.846 * std::log10(5.0)) / 167;
    QTest::newRow("上海 P=5 at the peak") << A << 7.0 << 0.656 << 0.0;
    QTest::newRow("上海 P=5, 0.3 min") << A << 7.0 << 0.656 << 0.3;
    QTest::newRow("上海 P=5, 60 min") << A << 7.0 << 0.656 << 60.0;
    QTest::newRow("上海 P=5, a day") << A << 7.0 << 0.656 << 1440.0;
    QTest::newRow("n above 1") << 72.7 << 33.494 << 1.016 << 25.0;
    QTest::newRow("small b") << 12.0 << 0.5 << 0.8 << 2.0;
}

void TestDesignStorm::analyticAndNumericalRatesAgree()
{
    QFETCH(double, A);
    QFETCH(double, b);
    QFETCH(double, n);
    QFETCH(double, x);
    const StormCurve curve = StormCurve::powerLaw(A, b, n);
    QVERIFY(curve.isPowerLaw());
    // H = A·x/(x + b)ⁿ, so dH/dx = A/(x + b)ⁿ − nAx/(x + b)ⁿ⁺¹ = (A(1 − n)x + Ab)/(x + b)ⁿ⁺¹.
    const double byHand = A / std::pow(x + b, n) - n * A * x / std::pow(x + b, n + 1);
    // The closed form must match the hand derivative to 1e-13.
    EXPECT_NEAR(curve.depthRate(x), byHand, 1e-13, 0);
    // Away from the peak the numerical rate must agree to 1e-7; at x = 0 only 1e-3 is asked.
    EXPECT_NEAR(curve.numericalDepthRate(x), curve.depthRate(x), x > 0 ? 1e-7 : 1e-3, 0);
    // The same curve through the evaluator takes the central difference and lands on the same value.
    const StormCurve general = StormCurve::general([A, b, n](double T) { return A / std::pow(T + b, n); });
    QVERIFY(!general.isPowerLaw());
    EXPECT_NEAR(general.depthRate(x), curve.depthRate(x), x > 0 ? 1e-7 : 1e-3, 0);
}

// The durations each divide exactly by their step. They run from a single 30-minute step, through
// half-minute steps, to 1440 one-minute steps.
void TestDesignStorm::averageHoldsTheFormulasDepth_data()
{
    QTest::addColumn<double>("D");
    QTest::addColumn<double>("step");
    QTest::addColumn<double>("r");
    QTest::newRow("60 min by 5, r 0.4") << 60.0 << 5.0 << 0.4;
    QTest::newRow("120 min by 5, 广州 r 0.289") << 120.0 << 5.0 << 0.289;
    QTest::newRow("180 min by 1, r 0.318") << 180.0 << 1.0 << 0.318;
    QTest::newRow("a day by the minute") << 1440.0 << 1.0 << 0.5;
    QTest::newRow("one step") << 30.0 << 30.0 << 0.7;
    QTest::newRow("half minutes") << 10.0 << 0.5 << 0.533;
}

void TestDesignStorm::averageHoldsTheFormulasDepth()
{
    QFETCH(double, D);
    QFETCH(double, step);
    QFETCH(double, r);
    const StormCurve curve = shanghaiAt5();
    // The arguments are P, D, Δt, r and the method. P is given again even though the curve is
    // already fixed at P = 5.
    const DesignStorm storm = ChicagoStorm(curve, {5, D, step, r, StormMethod::Average});
    // The step count is D/Δt rounded, e.g. 60/5 = 12 or 10/0.5 = 20.
    QCOMPARE(storm.steps.size(), qsizetype(std::lround(D / step)));
    QCOMPARE(storm.steps.last().end_min, D);
    // The total must equal H(D) exactly, while the summed step depths only need to agree to 1e-12.
    QCOMPARE(storm.total_mm, curve.depth(D));
    QCOMPARE(storm.steps.last().cumulative_mm, curve.depth(D));
    EXPECT_NEAR(sumOfDepths(storm), curve.depth(D), 1e-12, 0);
    double previous = 0;
    for (const StormStep &s : storm.steps) {
        QVERIFY(s.depth_mm > 0);
        // Each step's intensity is its depth spread evenly over Δt, so intensity × Δt gives back
        // the depth.
        EXPECT_NEAR(s.intensity_mmMin * step, s.depth_mm, 1e-12, 0);
        EXPECT_NEAR(s.cumulative_mm, previous + s.depth_mm, 1e-12, 1e-12);
        previous = s.cumulative_mm;
    }
}

void TestDesignStorm::stepAcrossThePeak()
{
    // D 60, Δt 5, r 0.4: the peak at 24 min lies inside the fifth step, 20–25 min. Before the
    // peak x = (24 − 20)/0.4 = 10, after it x = (25 − 24)/0.6 = 5/3: the step holds
    // 0.4·H(10) of the rise and 0.6·H(5/3) of the fall.
    const StormCurve curve = shanghaiAt5();
    const DesignStorm storm = ChicagoStorm(curve, {5, 60, 5, 0.4, StormMethod::Average});
    // Index 4 is the fifth step, 20–25 min, the one that holds the 24-minute peak.
    const StormStep &peak = storm.steps.at(4);
    QCOMPARE(peak.start_min, 20.0);
    QCOMPARE(peak.end_min, 25.0);
    EXPECT_NEAR(peak.depth_mm, 0.4 * curve.depth(10) + 0.6 * curve.depth(5.0 / 3), 1e-12, 0);
    // The step before, 15–20 min: x from 9/0.4 = 22.5 down to 10, a rise only.
    EXPECT_NEAR(storm.steps.at(3).depth_mm, 0.4 * (curve.depth(22.5) - curve.depth(10)), 1e-12, 0);
    // The step after: x from 5/3 to 5/3 + 5/0.6 = 10, a fall only.
    EXPECT_NEAR(storm.steps.at(5).depth_mm, 0.6 * (curve.depth(10) - curve.depth(5.0 / 3)), 1e-12, 0);
    // Every other step must be strictly lower than the peak step.
    for (qsizetype k = 0; k < storm.steps.size(); ++k) {
        if (k != 4)
            QVERIFY(storm.steps.at(k).depth_mm < peak.depth_mm);
    }
    // The mass curve reaches r·H(D) at the peak.
    const double atPeak = storm.steps.at(3).cumulative_mm + 0.4 * curve.depth(10);
    EXPECT_NEAR(atPeak, 0.4 * curve.depth(60), 1e-12, 0);
}

void TestDesignStorm::samplingTakesTheRateAtEachStepsEnd()
{
    // r 0.5, D 60, Δt 10: the peak at 30 min is a step end. Step ends 10, 20, 30 lie at
    // x = 40, 20, 0 before the peak; 40, 50, 60 at x = 20, 40, 60 after it.
    const StormCurve curve = shanghaiAt5();
    const DesignStorm storm = ChicagoStorm(curve, {5, 60, 10, 0.5, StormMethod::Sample});
    // The x of each step's end, in the order the comment above lists them.
    const double x[] = {40, 20, 0, 20, 40, 60};
    double sum = 0;
    for (int k = 0; k < 6; ++k) {
        EXPECT_NEAR(storm.steps.at(k).intensity_mmMin, curve.depthRate(x[k]), 1e-13, 0);
        EXPECT_NEAR(storm.steps.at(k).depth_mm, 10 * curve.depthRate(x[k]), 1e-13, 0);
        // Sampling makes each depth the end rate times Δt = 10, so the total is their plain sum.
        sum += 10 * curve.depthRate(x[k]);
    }
    // At the peak the rate is i(0) = A/bⁿ.
    EXPECT_NEAR(storm.steps.at(2).intensity_mmMin, curve.intensity(0), 1e-13, 0);
    EXPECT_NEAR(storm.total_mm, sum, 1e-13, 0);
    // The last cumulative depth must equal the total exactly, not only to a tolerance.
    QCOMPARE(storm.steps.last().cumulative_mm, storm.total_mm);
}

// With D 60 and Δt 5 there are 12 steps. A peak ratio near 0 puts the highest step at index 0, and
// one near 1 puts it at index 11.
void TestDesignStorm::peakRatioNearItsEnds_data()
{
    QTest::addColumn<double>("r");
    QTest::addColumn<int>("peakStep");
    QTest::newRow("r 1e-9: the peak in the first step") << 1e-9 << 0;
    QTest::newRow("r 0.01") << 0.01 << 0;
    QTest::newRow("r 0.99") << 0.99 << 11;
    QTest::newRow("r 1 − 1e-9: the peak in the last step") << 1 - 1e-9 << 11;
}

void TestDesignStorm::peakRatioNearItsEnds()
{
    QFETCH(double, r);
    QFETCH(int, peakStep);
    const StormCurve curve = shanghaiAt5();
    // Both methods must give finite, non-negative depths even with r this close to 0 or 1.
    for (const StormMethod method : {StormMethod::Average, StormMethod::Sample}) {
        const DesignStorm storm = ChicagoStorm(curve, {5, 60, 5, r, method});
        qsizetype highest = 0;
        for (qsizetype k = 0; k < storm.steps.size(); ++k) {
            QVERIFY(std::isfinite(storm.steps.at(k).depth_mm) && storm.steps.at(k).depth_mm >= 0);
            if (storm.steps.at(k).depth_mm > storm.steps.at(highest).depth_mm)
                highest = k;
        }
        // Sampling at the steps' ends puts the highest value in the step whose end lies nearest the
        // peak, not always in the one that holds it.
        if (method == StormMethod::Average) {
            QCOMPARE(highest, qsizetype(peakStep));
            EXPECT_NEAR(sumOfDepths(storm), curve.depth(60), 1e-12, 0);
        }
    }
}

// Each refused input comes with the exact message expected. 1 − 1e-17 rounds to 1.0 in a double,
// so it is refused as r 1. A step of 0.01 min is 0.6 s, under the one-second floor.
void TestDesignStorm::refusedParameters_data()
{
    QTest::addColumn<double>("D");
    QTest::addColumn<double>("step");
    QTest::addColumn<double>("r");
    QTest::addColumn<QString>("message");
    QTest::newRow("r 0") << 60.0 << 5.0 << 0.0 << u"雨峰位置系数r应大于0且小于1（现为0）"_s;
    QTest::newRow("r 1") << 60.0 << 5.0 << 1.0 << u"雨峰位置系数r应大于0且小于1（现为1）"_s;
    QTest::newRow("r 1 − 1e-17 is 1")
        << 60.0 << 5.0 << 1 - 1e-17 << u"雨峰位置系数r应大于0且小于1（现为1）"_s;
    QTest::newRow("r negative") << 60.0 << 5.0 << -0.4 << u"雨峰位置系数r应大于0且小于1（现为-0.4）"_s;
    QTest::newRow("r NaN") << 60.0 << 5.0 << qQNaN() << u"雨峰位置系数r应大于0且小于1（现为nan）"_s;
    QTest::newRow("step not dividing") << 60.0 << 7.0 << 0.4 << u"时段Δt=7min不能整除降雨历时D=60min"_s;
    QTest::newRow("step above D") << 60.0 << 90.0 << 0.4 << u"时段Δt=90min不能整除降雨历时D=60min"_s;
    QTest::newRow("step 0") << 60.0 << 0.0 << 0.4 << u"时段Δt必须大于0（现为0）"_s;
    QTest::newRow("step negative") << 60.0 << -5.0 << 0.4 << u"时段Δt必须大于0（现为-5）"_s;
    QTest::newRow("step below a second") << 1.0 << 0.01 << 0.4 << u"时段Δt不能小于1秒（现为0.01min）"_s;
    QTest::newRow("D 0") << 0.0 << 5.0 << 0.4 << u"降雨历时D必须大于0（现为0）"_s;
    QTest::newRow("D above a day") << 1445.0 << 5.0 << 0.4 << u"降雨历时D不能超过1440min（现为1445）"_s;
}

void TestDesignStorm::refusedParameters()
{
    QFETCH(double, D);
    QFETCH(double, step);
    QFETCH(double, r);
    QFETCH(QString, message);
    // The message must be the same from both routes: StormParameterProblem returns it, and
    // ChicagoStorm throws it as a LanhengError. Returning a storm instead fails the test.
    QCOMPARE(StormParameterProblem(D, step, r), message);
    try {
        ChicagoStorm(shanghaiAt5(), {5, D, step, r, StormMethod::Average});
        QFAIL("storm made");
    } catch (const LanhengError &e) {
        QCOMPARE(e.message(), message);
    }
}

void TestDesignStorm::unitRule_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("a1");
    QTest::addColumn<QString>("c");
    QTest::addColumn<QString>("a1c");
    QTest::addColumn<QString>("b");
    QTest::addColumn<QString>("n");
    QTest::addColumn<bool>("powerLaw");
    // Every row is i = 10(1 + 0.5 lgP)/(t + 10)^0.7 mm/min: 1670 L/(s·ha) ÷ 167 = 10 (not ÷ 166.67),
    // 600 mm/h ÷ 60 = 10.
    QTest::newRow("q in L/(s·ha): ÷167")
        << int(kQ) << u"1670"_s << u"0.5"_s << QString() << u"10"_s << u"0.7"_s << true;
    QTest::newRow("i in mm/min as it stands")
        << int(kIMin) << u"10"_s << u"0.5"_s << QString() << u"10"_s << u"0.7"_s << true;
    QTest::newRow("i in mm/h: ÷60") << int(kIH) << u"600"_s << u"0.5"_s << QString() << u"10"_s << u"0.7"_s
                                    << true;
    // In style two the numerator is a1 + a1c·lgP: 1670 + 835·lgP, which equals 1670(1 + 0.5 lgP)
    // since 835 = 1670·0.5.
    QTest::newRow("style two, q") << int(SymbolQ | UnitLsHa | StyleTwo | LogLg) << u"1670"_s << QString()
                                  << u"835"_s << u"10"_s << u"0.7"_s << true;
    // The free shape gives its numerator and denominator as text in c and a1c and leaves b and n
    // empty. Its curve is therefore not a power law, yet it must give the same values.
    QTest::newRow("free shape in mm/h")
        << int(kIH) << u"@"_s << u"600*(1+0.5lgP)"_s << u"(t+10)^0.7"_s << QString() << QString() << false;
}

void TestDesignStorm::unitRule()
{
    QFETCH(int, type);
    QFETCH(QString, a1);
    QFETCH(QString, c);
    QFETCH(QString, a1c);
    QFETCH(QString, b);
    QFETCH(QString, n);
    QFETCH(bool, powerLaw);
    const double P = 5;
    const StormCurve curve = StormCurveOf(formulaRecord(type, a1, c, a1c, b, n), P);
    QCOMPARE(curve.isPowerLaw(), powerLaw);
    for (const double T : {1.0, 24.0, 120.0}) {
        // At P = 5, 1 + 0.5·lg5 ≈ 1.349, so i(T) ≈ 13.49/(T + 10)^0.7 mm/min and depth = T·i.
        const double i = 10 * (1 + 0.5 * std::log10(P)) / std::pow(T + 10, 0.7);
        EXPECT_NEAR(curve.intensity(T), i, 1e-9, 0);
        EXPECT_NEAR(curve.depth(T), T * i, 1e-9, 0);
    }
    // Whether the rate is taken in closed form or numerically, it must match the power law's to
    // 1e-7.
    EXPECT_NEAR(curve.depthRate(30),
                StormCurve::powerLaw(10 * (1 + 0.5 * std::log10(P)), 10, 0.7).depthRate(30), 1e-7, 0);
    QCOMPARE(curve.source, u"测试出处"_s);
    // Only a formula already in mm/min gets no unit note; the L/(s·ha) and mm/h rows must carry
    // one.
    QCOMPARE(curve.unitNote.isEmpty(), (type & UnitMask) == UnitMmMin);

    // A formula without a unit says so.
    try {
        // The same record with the unit bits cleared must be refused with the no-unit message.
        StormCurveOf(formulaRecord(StyleOne | LogLg, a1, c, a1c, b, n), P);
        QFAIL("no unit");
    } catch (const LanhengError &e) {
        QVERIFY2(e.message().contains(u"没有指定计算结果的单位"_s), qPrintable(e.message()));
    }
}

void TestDesignStorm::cityOutcomes()
{
    // One city of each outcome: a formula up to 180 min chosen by conditions, the same with a
    // stored table, and a city without automatic choice.
    FixtureCatalogue fixture;
    QStringList shortRain = StormRow(u"1"_s, u"测试"_s, u"条件城"_s, u"t≤180min"_s, u"T≤180"_s);
    QStringList tabled = StormRow(u"2"_s, u"测试"_s, u"查表城"_s, u"P=2"_s, u"P=2"_s);
    QStringList plain = StormRow(u"3"_s, u"测试"_s, u"普通城"_s);
    QStringList listed2 = StormRow(u"4"_s, u"测试"_s, u"列表城"_s, u"P=2年"_s, u"P=2"_s, QString(), u"1"_s);
    QStringList listed10 =
        StormRow(u"5"_s, u"测试"_s, u"列表城"_s, u"P=10年"_s, u"P=10"_s, QString(), u"2"_s);
    fixture.storm({shortRain, tabled, plain, listed2, listed10});
    // The autocity entries for 条件城, 查表城 and 列表城 make them cities of automatic choice. 普通城 has no
    // entry.
    fixture.autocity({{u"7"_s, u"条件城"_s, u"测试"_s, u"2"_s},
                      {u"8"_s, u"查表城"_s, u"测试"_s, u"3"_s},
                      {u"9"_s, u"列表城"_s, u"测试"_s, u"4"_s}});
    // The stored-table row shares the id "8" with 查表城's autocity entry.
    fixture.substorm({{u"8"_s, u"2"_s, u"60"_s, u"300"_s, u"16"_s}});
    const auto session = Session::open(fixture.sessionOptions());
    RegionSelection &selection = session->selection();
    // Refills the provinces, then picks the province and the city by the position of their text in
    // the selection's lists.
    auto select = [&](const QString &city) {
        selection.fillProvinces();
        selection.selectProvince(int(selection.provinceItems().indexOf(u"测试"_s)));
        selection.selectCity(int(selection.cityItems().indexOf(city)));
    };
    // Returns the LanhengError message, or an empty string when a storm is made. Δt 5 and r 0.4
    // are fixed, so only P and D vary.
    auto refusal = [&](double P, double D) {
        try {
            SessionDesignStorm(*session, {P, D, 5, 0.4, StormMethod::Average});
        } catch (const LanhengError &e) {
            return e.message();
        }
        return QString();
    };

    select(u"查表城"_s);
    QCOMPARE(refusal(2, 60), u"查表城的暴雨强度按数据库直接查表得出，没有可以生成设计雨型的公式"_s);

    select(u"条件城"_s);
    // The formula choice and the last list item are saved so the test can show that neither a
    // refused nor a granted storm changes the selection.
    const int item = selection.formulaIndex();
    const QString spare = selection.formulaItems().last().text;
    QCOMPARE(refusal(5, 240), u"条件城没有适用于重现期P=5年、降雨历时t=240min的公式"_s);
    QCOMPARE(selection.formulaIndex(), item);
    QCOMPARE(selection.formulaItems().last().text, spare);
    // Within its range the formula of the row (2011(1 + 0.811 lgP)/(t + 8)^0.711 L/(s·ha)) gives the storm.
    const DesignStorm storm = SessionDesignStorm(*session, {5, 120, 5, 0.4, StormMethod::Average});
    const double A = 2011 * (1 + 0.811 * std::log10(5.0)) / 167;
    // The total is H(120) = 120·A/(120 + 8)^0.711, with A the row's q at P = 5 divided by 167.
    EXPECT_NEAR(storm.total_mm, 120 * A / std::pow(128, 0.711), 1e-12, 0);
    QCOMPARE(selection.formulaIndex(), item);
    // A period of 0 is refused with the period message, not a storm parameter message.
    QCOMPARE(refusal(0, 60), u"[重现期P]数值有误，请检查！"_s);
    // Parameters are refused before anything is computed.
    QCOMPARE(refusal(5, 2000), u"降雨历时D不能超过1440min（现为2000）"_s);

    select(u"普通城"_s);
    // A city without automatic choice still gives a storm: 60/5 = 12 steps. It also accepts any
    // period, such as 3.
    QCOMPARE(SessionDesignStorm(*session, {5, 60, 5, 0.4, StormMethod::Sample}).steps.size(), 12);
    QCOMPARE(StormPeriodProblem(*session, 3), QString());

    // A city of listed periods takes only those.
    select(u"列表城"_s);
    // 列表城's two rows carry only P = 2 and P = 10, so 3 is refused with the list of those periods
    // and 10 is accepted.
    QCOMPARE(StormPeriodProblem(*session, 3), u"本地区的公式只有以下重现期：2、10（年）"_s);
    QCOMPARE(StormPeriodProblem(*session, 10), QString());
    QVERIFY(SessionDesignStorm(*session, {10, 60, 5, 0.4, StormMethod::Average}).total_mm > 0);
}

QTEST_APPLESS_MAIN(TestDesignStorm)
#include "tst_designstorm.moc"
