// Open ditches by Manning's formula, compared with hand calculations.
//
// Hand calculation of the reference ditch (B = 0.4 m, h = 0.2 m, n = 0.013, i = 0.005):
//   rectangle (m = 0): A = 0.4 × 0.2 = 0.08 m², P = 0.4 + 2 × 0.2 = 0.8 m, R = 0.1 m,
//     v = 0.1^(2/3) × √0.005 ÷ 0.013 = 0.2154435 × 0.0707107 ÷ 0.013 = 1.171858 m/s,
//     Q = 0.08 × 1.171858 = 0.0937486 m³/s = 93.7486 L/s;
//   trapezoid (m = 2): A = (2 × 0.2 + 0.4) × 0.2 = 0.16 m², P = 0.4 + 2 × √5 × 0.2 = 1.294427 m,
//     R = 0.1236068 m, v = 0.1236068^(2/3) × √0.005 ÷ 0.013 = 1.349698 m/s,
//     Q = 0.16 × 1.349698 = 215.9517 L/s.
// The hand figures carry 7 significant digits, so results are compared within rtol 1e-6.

#include "TestSupport.h"

#include "calc/DitchHydraulics.h"

#include <QTest>

#include <bit>
#include <cmath>
#include <limits>

// Three checks of the ditch hydraulics: DitchFlow against the hand figures, SolveDitchDepth on
// chosen targets and on refused inputs, and a bit-for-bit comparison of SolveDitchDepth with
// walkStepByStep, the literal form of its search.
class TestDitch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ditchFlow_data();
    void ditchFlow();
    void ditchFlowFailsOutsideTheFiniteNumbers_data();
    void ditchFlowFailsOutsideTheFiniteNumbers();
    void solveDepth_data();
    void solveDepth();
    void zeroTargetReturnsAtOnce();
    void unreachableTargetGivesZeros_data();
    void unreachableTargetGivesZeros();
    void searchMatchesTheStepByStepWalk_data();
    void searchMatchesTheStepByStepWalk();
};

namespace {
constexpr double kHandRtol = 1e-6;

// The depth search taken literally: 1 mm at a time from 0, at most 1 000 000 steps.
bool walkStepByStep(double targetLs, double B, double n, double i, double m, double &depth, double &velocity,
                    double &flowLs)
{
    // DitchFlow hands back its flow in m³/s, so the target in L/s is divided by 1000 before the
    // comparison; 93.6 L/s becomes 0.0936.
    const double target = targetLs / 1000;
    // With carried starting at 0, a target of 0 or below ends the loop before any step, so the
    // walk succeeds with depth 0, flow 0 and velocity left as the caller passed it.
    double h = 0, carried = 0, a = 0, p = 0, r = 0;
    int steps = 0;
    while (carried < target && steps < 1000000) {
        // The depth is built by repeated addition rather than as steps × 0.001; the two differ in
        // the last bits, and the search must reproduce this very sum for the bitwise comparison to
        // hold.
        h += 0.001;
        // The return value is ignored: a failing step leaves its outputs untouched, so carried and
        // velocity keep the last successful step's values, and if every step fails carried stays 0
        // and the loop runs to the step limit.
        DitchFlow(B, h, n, i, m, a, p, r, velocity, carried);
        ++steps;
    }
    // Success is judged by the step count, not by carried reaching the target: a target first met
    // on the millionth step still counts as a failure.
    if (steps < 1000000) {
        depth = h;
        flowLs = carried * 1000;
        return true;
    }
    // On failure all three outputs are zeroed, which is what unreachableTargetGivesZeros expects
    // of the search.
    depth = velocity = flowLs = 0;
    return false;
}

// Flow in L/s at the depth that the given number of 1 mm steps reaches.
double flowAfterSteps(int steps, double B, double n, double i, double m)
{
    double h = 0, a = 0, p = 0, r = 0, v = 0, q = 0;
    // The same repeated addition as walkStepByStep, so the returned flow equals bit for bit what
    // the walk carries after that many steps, and a target set to it stops the walk exactly there.
    for (int k = 0; k < steps; ++k)
        h += 0.001;
    // If DitchFlow fails at this depth q stays 0, so the result is 0 L/s.
    DitchFlow(B, h, n, i, m, a, p, r, v, q);
    return q * 1000;
}
} // namespace

void TestDitch::ditchFlow_data()
{
    QTest::addColumn<double>("m");
    QTest::addColumn<double>("area");
    QTest::addColumn<double>("perimeter");
    QTest::addColumn<double>("radius");
    QTest::addColumn<double>("velocity");
    QTest::addColumn<double>("flowLs");
    QTest::newRow("rectangle") << 0.0 << 0.08 << 0.8 << 0.1 << 1.171858 << 93.7486;
    QTest::newRow("trapezoid") << 2.0 << 0.16 << 1.294427 << 0.1236068 << 1.349698 << 215.9517;
}

void TestDitch::ditchFlow()
{
    QFETCH(double, m);
    QFETCH(double, area);
    QFETCH(double, perimeter);
    QFETCH(double, radius);
    QFETCH(double, velocity);
    QFETCH(double, flowLs);
    double a = 0, p = 0, r = 0, v = 0, q = 0;
    // Arguments are width, depth, roughness, slope and side slope m, then area, perimeter,
    // hydraulic radius, velocity and flow as outputs.
    QVERIFY(DitchFlow(0.4, 0.2, 0.013, 0.005, m, a, p, r, v, q));
    EXPECT_NEAR(a, area, kHandRtol, 0);
    EXPECT_NEAR(p, perimeter, kHandRtol, 0);
    EXPECT_NEAR(r, radius, kHandRtol, 0);
    EXPECT_NEAR(v, velocity, kHandRtol, 0);
    // Flow comes back in m³/s; ×1000 gives the L/s of the hand figures, e.g. 0.0937486 → 93.7486.
    EXPECT_NEAR(q * 1000, flowLs, kHandRtol, 0);
}

void TestDitch::ditchFlowFailsOutsideTheFiniteNumbers_data()
{
    QTest::addColumn<double>("B");
    QTest::addColumn<double>("h");
    QTest::addColumn<double>("n");
    QTest::addColumn<double>("i");
    // Each row drives the formula out of the finite numbers: n = 0 divides by zero, zero width and
    // depth give R = 0 ÷ 0, √(−0.005) is NaN, and 1e300 × 1e300 is infinite.
    QTest::newRow("zero roughness") << 0.4 << 0.2 << 0.0 << 0.005;
    QTest::newRow("no width and no depth") << 0.0 << 0.0 << 0.013 << 0.005;
    QTest::newRow("negative slope") << 0.4 << 0.2 << 0.013 << -0.005;
    QTest::newRow("overflow") << 1e300 << 1e300 << 0.013 << 0.005;
}

void TestDitch::ditchFlowFailsOutsideTheFiniteNumbers()
{
    QFETCH(double, B);
    QFETCH(double, h);
    QFETCH(double, n);
    QFETCH(double, i);
    // Outputs start at −1 so that any value written on failure would show.
    double a = -1, p = -1, r = -1, v = -1, q = -1;
    QVERIFY(!DitchFlow(B, h, n, i, 0, a, p, r, v, q));
    // Nothing half-computed is handed back.
    QCOMPARE(a, -1.0);
    QCOMPARE(v, -1.0);
    QCOMPARE(q, -1.0);
}

void TestDitch::solveDepth_data()
{
    QTest::addColumn<double>("targetLs");
    QTest::addColumn<double>("m");
    QTest::addColumn<double>("depth");
    QTest::addColumn<double>("velocity");
    QTest::addColumn<double>("flowLs");
    // At 0.199 m the rectangle carries 93.124 L/s (hand: A = 0.0796, R = 0.0796/0.798), at
    // 0.200 m 93.749 L/s, at 0.201 m 94.374 L/s with v = 1.173805 m/s.
    QTest::newRow("reached at 200 mm") << 93.6 << 0.0 << 0.2 << 1.171858 << 93.7486;
    // 93.75 L/s lies just above the 93.7486 carried at 0.200 m, so the search needs one more
    // millimetre and stops at 0.201 m.
    QTest::newRow("just above 200 mm") << 93.75 << 0.0 << 0.201 << 1.173805 << 94.37395;
    // 93.2 lies between 93.124 at 0.199 m and 93.749 at 0.200 m, so the first millimetre that
    // carries it is 0.200 m.
    QTest::newRow("just above 199 mm") << 93.2 << 0.0 << 0.2 << 1.171858 << 93.7486;
    QTest::newRow("trapezoid at 200 mm") << 215.0 << 2.0 << 0.2 << 1.349698 << 215.9517;
}

void TestDitch::solveDepth()
{
    QFETCH(double, targetLs);
    QFETCH(double, m);
    QFETCH(double, depth);
    QFETCH(double, velocity);
    QFETCH(double, flowLs);
    double h = 0, v = 0, q = 0;
    QVERIFY(SolveDitchDepth(targetLs, 0.4, 0.013, 0.005, m, h, v, q));
    // The depth is a sum of 1 mm steps: equal to the whole millimetre within rounding.
    EXPECT_NEAR(h, depth, 0, 1e-12);
    EXPECT_NEAR(v, velocity, kHandRtol, 0);
    // Unlike DitchFlow, the search reports its flow in L/s, so it compares with the hand figure
    // directly.
    EXPECT_NEAR(q, flowLs, kHandRtol, 0);
    // The returned flow is never below the target it was asked for.
    QVERIFY(q >= targetLs);
}

void TestDitch::zeroTargetReturnsAtOnce()
{
    // Velocity starts at −7 to show that a zero target returns without computing any flow, leaving
    // velocity as passed while depth and flow are set to 0.
    double h = -1, v = -7, q = -1;
    QVERIFY(SolveDitchDepth(0, 0.4, 0.013, 0.005, 0, h, v, q));
    QCOMPARE(h, 0.0);
    QCOMPARE(q, 0.0);
    QCOMPARE(v, -7.0);
}

void TestDitch::unreachableTargetGivesZeros_data()
{
    QTest::addColumn<double>("targetLs");
    QTest::addColumn<double>("n");
    // With n = 0 every step fails and nothing is carried, so the step limit ends the search; 1e12
    // L/s needs more than 1000 m of depth; a NaN target is refused as well.
    QTest::newRow("zero roughness") << 10.0 << 0.0;
    QTest::newRow("beyond 1000 m of depth") << 1e12 << 0.013;
    QTest::newRow("target not a number") << std::numeric_limits<double>::quiet_NaN() << 0.013;
}

void TestDitch::unreachableTargetGivesZeros()
{
    QFETCH(double, targetLs);
    QFETCH(double, n);
    double h = -1, v = -1, q = -1;
    // Failure is reported and all three outputs are zeroed, not left at −1.
    QVERIFY(!SolveDitchDepth(targetLs, 0.4, n, 0.005, 0, h, v, q));
    QCOMPARE(h, 0.0);
    QCOMPARE(v, 0.0);
    QCOMPARE(q, 0.0);
}

void TestDitch::searchMatchesTheStepByStepWalk_data()
{
    QTest::addColumn<double>("targetLs");
    QTest::addColumn<double>("B");
    QTest::addColumn<double>("n");
    QTest::addColumn<double>("i");
    QTest::addColumn<double>("m");
    // Infinity serves as the direction for std::nextafter and as the target of the infinite-target
    // row.
    const double above = std::numeric_limits<double>::infinity();
    // Exactly what a step carries, and the next double up, which the step falls short of.
    const auto addCapacityRows = [above](const char *name, int steps, double B, double n, double i,
                                         double m) {
        // capacity is the exact flow after the given steps, so the "exactly" row stops on that
        // step, and the rows one double above and below probe both sides of the comparison carried
        // < target at that step.
        const double capacity = flowAfterSteps(steps, B, n, i, m);
        QTest::addRow("%s: exactly step %d", name, steps) << capacity << B << n << i << m;
        QTest::addRow("%s: just above step %d", name, steps)
            << std::nextafter(capacity, above) << B << n << i << m;
        QTest::addRow("%s: just below step %d", name, steps)
            << std::nextafter(capacity, -above) << B << n << i << m;
    };
    QTest::newRow("shallow") << 93.6 << 0.4 << 0.013 << 0.005 << 0.0;
    QTest::newRow("deep rectangle") << 5000.0 << 0.4 << 0.013 << 0.005 << 0.0;
    QTest::newRow("deep trapezoid") << 80000.0 << 1.2 << 0.025 << 0.001 << 1.5;
    QTest::newRow("triangle") << 300.0 << 0.0 << 0.013 << 0.003 << 1.0;
    // 1e-300 L/s is 1e-303 m³/s, still a normal double, and the first millimetre already carries
    // it.
    QTest::newRow("tiny target, rectangle") << 1e-300 << 0.4 << 0.013 << 0.005 << 0.0;
    QTest::newRow("tiny target, triangle") << 1e-9 << 0.0 << 0.013 << 0.005 << 0.5;
    QTest::newRow("huge target, wide trapezoid") << 5e9 << 30.0 << 0.03 << 0.02 << 3.0;
    QTest::newRow("beyond 1000 m, trapezoid") << 1e12 << 1.2 << 0.025 << 0.001 << 1.5;
    QTest::newRow("beyond 1000 m, triangle") << 1e12 << 0.0 << 0.013 << 0.003 << 1.0;
    // An infinite target is never reached by a finite flow, so both sides run to the step limit
    // and return zeros.
    QTest::newRow("infinite target") << above << 0.4 << 0.013 << 0.005 << 0.0;
    // A negative target ends both before the first step.
    QTest::newRow("negative target") << -5.0 << 0.4 << 0.013 << 0.005 << 0.0;
    addCapacityRows("rectangle", 1, 0.4, 0.013, 0.005, 0);
    addCapacityRows("rectangle", 777, 0.4, 0.013, 0.005, 0);
    addCapacityRows("trapezoid", 1234, 1.2, 0.025, 0.001, 1.5);
    addCapacityRows("trapezoid", 65535, 0.5, 0.017, 0.0004, 0.75);
    addCapacityRows("triangle", 3, 0.0, 0.013, 0.003, 1.0);
    addCapacityRows("triangle", 4097, 0.0, 0.013, 0.003, 1.0);
    addCapacityRows("triangle", 999999, 0.0, 0.013, 0.003, 1.0);
    // With zero slope or zero width the flow stays 0 at every depth, so the target of 1 L/s runs
    // both to the step limit.
    QTest::newRow("flat bed never carries") << 1.0 << 0.4 << 0.013 << 0.0 << 0.0;
    QTest::newRow("zero width never carries") << 1.0 << 0.0 << 0.013 << 0.005 << 0.0;
    // A negative side slope makes the area (m·h + B)·h shrink and turn negative past h = 4 m, so
    // both sides must agree on which of the later steps fail.
    QTest::newRow("narrowing walls") << 200.0 << 0.4 << 0.013 << 0.005 << -0.1;
    QTest::newRow("zero roughness") << 10.0 << 0.4 << 0.0 << 0.005 << 0.0;
    QTest::newRow("negative slope") << 10.0 << 0.4 << 0.013 << -0.005 << 0.0;
    // With a negative width, area and perimeter change sign at different depths, so whether a step
    // fails varies along the walk; the search must follow the walk step for step.
    QTest::newRow("negative width") << 10.0 << -0.2 << 0.013 << 0.005 << 1.0;
    QTest::newRow("negative width, first steps fail") << 10.0 << -0.2 << 0.013 << 0.005 << 0.0;
    // Flows past the largest double on the way: failing steps keep the flow of the last good one.
    QTest::newRow("overflowing width") << 1e300 << 1e300 << 0.013 << 0.005 << 0.0;
    // The target equals the flow after 512 steps, so the walk stops exactly on step 512; the next
    // row's target lies a few doubles higher (relative 1e-15) and step 512 no longer carries it.
    QTest::newRow("last step of a block")
        << flowAfterSteps(512, 0.4, 0.013, 0.005, 0) << 0.4 << 0.013 << 0.005 << 0.0;
    QTest::newRow("first step of a block")
        << flowAfterSteps(512, 0.4, 0.013, 0.005, 0) * (1 + 1e-15) << 0.4 << 0.013 << 0.005 << 0.0;
    // Step 999 999 is the last that can succeed; a target first carried on step 1 000 000 hits the
    // limit, so both sides must report failure.
    QTest::newRow("last possible step")
        << flowAfterSteps(999999, 0.4, 0.013, 0.005, 0) << 0.4 << 0.013 << 0.005 << 0.0;
    QTest::newRow("needs all steps") << flowAfterSteps(1000000, 0.4, 0.013, 0.005, 0) << 0.4 << 0.013 << 0.005
                                     << 0.0;
}

void TestDitch::searchMatchesTheStepByStepWalk()
{
    QFETCH(double, targetLs);
    QFETCH(double, B);
    QFETCH(double, n);
    QFETCH(double, i);
    QFETCH(double, m);
    double h = -1, v = -1, q = -1;
    double hRef = -1, vRef = -1, qRef = -1;
    const bool found = SolveDitchDepth(targetLs, B, n, i, m, h, v, q);
    // Success must agree as well as the values; on failure both sides hand back zeros.
    QCOMPARE(found, walkStepByStep(targetLs, B, n, i, m, hRef, vRef, qRef));
    // The same sums in the same order: equal to the last bit, where QCOMPARE on doubles would let
    // a relative 1e-12 pass.
    const auto bits = [](double x) { return std::bit_cast<quint64>(x); };
    // 17 significant digits are enough to tell any two distinct doubles apart in the failure
    // message.
    const auto shown = [](const char *what, double x, double y) {
        return QByteArray(what) + ' ' + QByteArray::number(x, 'g', 17) +
               " != " + QByteArray::number(y, 'g', 17);
    };
    QVERIFY2(bits(h) == bits(hRef), shown("depth", h, hRef).constData());
    QVERIFY2(bits(v) == bits(vRef), shown("velocity", v, vRef).constData());
    QVERIFY2(bits(q) == bits(qRef), shown("flow", q, qRef).constData());
}

QTEST_APPLESS_MAIN(TestDitch)
#include "tst_ditch.moc"
