// The intensity curves: which durations a city's formulas reach, the sampled durations, and the
// curves over the real catalogue following the city's own choice of formula, a jump at a change of
// formula included.

#include "TestSupport.h"

#include "LanhengError.h"
#include "calc/FormulaCondition.h"
#include "catalogue/RegionSelection.h"
#include "session/SessionIntensity.h"

#include <QTest>

#include <cmath>

using namespace Qt::StringLiterals;

// Checks how a city's formula conditions and its catalogue entry become intensity curves.
// ConditionHolds and ConditionAllowsDuration read a condition text of '|'-joined clauses on P and
// T. WithCoveredPeriodsOnly trims a table made by BuildIntensityTable, and CurveDurations gives
// the sampled t axis. LongestCurveDuration and CalculateIntensityCurves work on a session opened
// by OpenBuiltCatalogueCity under m_program, so the catalogue tests rely on that catalogue holding
// the named cities with their own formulas.
class TestIntensityCurves : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void conditions_data();
    void conditions();
    void unreadableConditionSays();
    void coveredPeriodsOnly();
    void pointTexts();
    void sampledDurations();
    void longestDuration_data();
    void longestDuration();
    void curvesFollowTheCitysChoice();

private:
    // Program folder passed to OpenBuiltCatalogueCity by both catalogue tests; it lives as long as
    // the test object.
    QTemporaryDir m_program;
};

void TestIntensityCurves::conditions_data()
{
    QTest::addColumn<QString>("condition");
    QTest::addColumn<double>("P");
    QTest::addColumn<double>("t");
    QTest::addColumn<bool>("holds");
    QTest::addColumn<bool>("allowsDay"); // ConditionAllowsDuration(condition, 1440)
    // An empty condition holds for any P and t, yet does not count as reaching a day:
    // ConditionAllowsDuration needs a T clause that admits 1440, as the 'period only' row also
    // shows.
    QTest::newRow("none") << QString() << 5.0 << 30.0 << true << false;
    QTest::newRow("up to 180 min") << u"T≤180"_s << 5.0 << 180.0 << true << false;
    QTest::newRow("past 180 min") << u"T≤180"_s << 5.0 << 181.0 << false << false;
    // All clauses joined by '|' must hold: 181 passes T>180 and T≤1440, while 1441 fails the
    // second clause in the next row; that condition still reaches 1440.
    QTest::newRow("long durations") << u"T>180|T≤1440"_s << 5.0 << 181.0 << true << true;
    QTest::newRow("beyond a day") << u"T>180|T≤1440"_s << 5.0 << 1441.0 << false << true;
    QTest::newRow("period and duration") << u"P=5|T>180"_s << 5.0 << 200.0 << true << true;
    QTest::newRow("other period") << u"P=5|T>180"_s << 10.0 << 200.0 << false << true;
    QTest::newRow("period only") << u"P=5"_s << 5.0 << 1440.0 << true << false;
    // P=10 fails P<10, so the condition does not hold even though t=60 is within 180.
    QTest::newRow("period range") << u"P≥1|P<10|t≤180"_s << 10.0 << 60.0 << false << false;
}

void TestIntensityCurves::conditions()
{
    QFETCH(QString, condition);
    QFETCH(double, P);
    QFETCH(double, t);
    QFETCH(bool, holds);
    QFETCH(bool, allowsDay);
    QCOMPARE(ConditionHolds(condition, P, t), holds);
    QCOMPARE(ConditionAllowsDuration(condition, 1440), allowsDay);
}

void TestIntensityCurves::unreadableConditionSays()
{
    // Both texts have a number that cannot be read: a letter O where a digit belongs, and a T
    // clause with nothing after the sign.
    for (const QString &condition : {u"T≤18O"_s, u"P=1|T>"_s}) {
        try {
            ConditionAllowsDuration(condition, 1440);
            // Reached only when no LanhengError was thrown; the condition that slipped through is
            // printed.
            QFAIL(qPrintable(condition));
        } catch (const LanhengError &e) {
            // Only the text around the quoted condition is checked, so the message may quote the
            // condition in any form.
            QVERIFY2(e.message().startsWith(u"公式适用条件“"_s) && e.message().endsWith(u"”中的数值有误"_s),
                     qPrintable(e.message()));
        }
    }
}

void TestIntensityCurves::coveredPeriodsOnly()
{
    // A city whose formulas stand for 2 and 10 years only: the other columns go, the order stays.
    const IntensityTable table = BuildIntensityTable({1, 2, 5, 10}, {5, 60}, [](double P, double t) {
        // Period 2 has a value at every duration and period 10 only at 60 min; period 1 is all
        // NoFormula and period 5 all Unusable.
        if (P == 2 || (P == 10 && t == 60))
            return IntensityCell{IntensityCell::Value, 100 * P / t};
        return IntensityCell{P == 5 ? IntensityCell::Unusable : IntensityCell::NoFormula, 0};
    });
    // Periods 1 and 5 have no Value cell and are dropped, so a column of unusable cells counts as
    // uncovered, just as one with no formula does.
    const IntensityTable covered = WithCoveredPeriodsOnly(table);
    QCOMPARE(covered.periods, (QList<double>{2, 10}));
    QCOMPARE(covered.durations, table.durations);
    // Cells are indexed by duration row, then period column: row 0 is t=5 and column 0 is now P=2,
    // so q = 100·2/5 = 40.
    QCOMPARE(covered.cells.at(0).at(0).q_LSha, 40.0);
    // A NoFormula cell inside a kept column stays as it is: P=10 at t=5.
    QCOMPARE(covered.cells.at(0).at(1).kind, IntensityCell::NoFormula);
    // P=10 at t=60 keeps its value, 1000/60 ≈ 16.67.
    QCOMPARE(covered.cells.at(1).at(1).q_LSha, 100 * 10 / 60.0);
}

void TestIntensityCurves::pointTexts()
{
    // 250 L/(s·ha) is 1.5 mm/min and 90 mm/h.
    QCOMPARE(IntensityPointText(5, 30, 250, IntensityUnit::LsHa), u"P=5年  t=30min  q=250.00 L/(s·ha)"_s);
    // P prints without trailing zeros (0.5, 100). q has two decimals, i in mm/min three and i in
    // mm/h two. The label is q for L/(s·ha) and i otherwise.
    QCOMPARE(IntensityPointText(0.5, 181, 250, IntensityUnit::MmMin), u"P=0.5年  t=181min  i=1.500 mm/min"_s);
    QCOMPARE(IntensityPointText(100, 1440, 250, IntensityUnit::MmH), u"P=100年  t=1440min  i=90.00 mm/h"_s);
}

void TestIntensityCurves::sampledDurations()
{
    // Up to 180 min the curve is sampled every minute from 5: 180 − 5 + 1 = 176 points, both ends
    // included.
    const QList<double> short_ = CurveDurations(180);
    QCOMPARE(short_.size(), 176);
    QCOMPARE(short_.first(), 5.0);
    QCOMPARE(short_.last(), 180.0);
    const QList<double> day = CurveDurations(1440);
    QCOMPARE(day.mid(0, 176), short_);
    // 181 follows 180 directly, which lets the curve test read both sides of the step between 180
    // and 181 min; from 185 the samples run on to exactly 1440.
    QCOMPARE(day.at(176), 181.0);
    QCOMPARE(day.at(177), 185.0);
    QCOMPARE(day.last(), 1440.0);
    // The whole list ascends, so no long-duration sample falls back among the per-minute ones.
    QVERIFY(std::is_sorted(day.cbegin(), day.cend()));
}

void TestIntensityCurves::longestDuration_data()
{
    QTest::addColumn<QString>("province");
    QTest::addColumn<QString>("city");
    QTest::addColumn<double>("longest");
    QTest::newRow("formulas to a day, chosen by P and t") << u"广东"_s << u"广州（中心城区）"_s << 1440.0;
    QTest::newRow("second formula to a day") << u"北京"_s << u"北京（II区）"_s << 1440.0;
    // With no duration range stated in its one formula, the longest duration is 180 min, not a
    // day.
    QTest::newRow("one formula, no range stated") << u"上海"_s << u"上海"_s << 180.0;
}

void TestIntensityCurves::longestDuration()
{
    QFETCH(QString, province);
    QFETCH(QString, city);
    QFETCH(double, longest);
    // A null session means the city could not be opened from the built catalogue; the QVERIFY ends
    // the row there.
    const auto session = OpenBuiltCatalogueCity(m_program.path(), province, city);
    QVERIFY(session);
    QCOMPARE(LongestCurveDuration(*session), longest);
}

void TestIntensityCurves::curvesFollowTheCitysChoice()
{
    const auto session = OpenBuiltCatalogueCity(m_program.path(), u"广东"_s, u"广州（中心城区）"_s);
    QVERIFY(session);
    const int item = session->selection().formulaIndex();
    // Asks for the default periods up to a day. They come back unchanged, so each default period
    // is covered by a formula of this city.
    const IntensityTable curves = CalculateIntensityCurves(*session, DefaultIntensityPeriods(), 1440);
    QCOMPARE(curves.periods, DefaultIntensityPeriods());
    // Computing curves across both of the city's formulas must leave the session's chosen formula
    // as it was.
    QCOMPARE(session->selection().formulaIndex(), item);

    const qsizetype five = curves.periods.indexOf(5.0);
    // Looks up the P=5 cell for a duration in minutes. indexOf needs t to be exactly one of the
    // sampled durations that CurveDurations gives.
    auto at = [&](double t) { return curves.cells.at(curves.durations.indexOf(t)).at(five); };
    // Up to 180 min the city's 5-year formula for short durations, beyond it the one for long
    // durations: the curve steps up between 180 and 181 min.
    EXPECT_NEAR(at(180).q_LSha, 14788.685 / std::pow(180 + 31.311, 0.928), 1e-9, 0);
    // Each value follows q = A/(t+b)^n with that formula's A, b and n: from 181 the long-duration
    // constants apply, and they stay in force up to 1440.
    EXPECT_NEAR(at(181).q_LSha, 9411.786 / std::pow(181 + 25.362, 0.84), 1e-9, 0);
    EXPECT_NEAR(at(1440).q_LSha, 9411.786 / std::pow(1440 + 25.362, 0.84), 1e-9, 0);
    QVERIFY(at(181).q_LSha > at(180).q_LSha);
    // Every cell of every default period and sampled duration is a Value, so nothing up to 1440
    // falls outside the city's formulas.
    for (const auto &row : curves.cells) {
        for (const IntensityCell &cell : row)
            QCOMPARE(cell.kind, IntensityCell::Value);
    }
}

QTEST_APPLESS_MAIN(TestIntensityCurves)
#include "tst_intensitycurves.moc"
