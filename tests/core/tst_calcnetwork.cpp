// The network calculation over the segment table with a rain of our own (a formula of the usual
// shape) and pipes from a custom pipe file: carried areas, mean coefficients, concentration times
// chained through the written flow times, the sizing of pipes and ditches, the re-check, and the
// stops with the state they leave.

#include "TestSupport.h"

#include "base/NumericHelpers.h"
#include "calc/DitchHydraulics.h"
#include "network/CalcNetwork.h"
#include "network/SegmentTable.h"
#include "platform/IniProfile.h"

#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

using namespace Qt::StringLiterals;
using T = SegmentTable;

namespace {

const QString kPipe = u"测试管"_s;     // DN200 … DN600, n = 0.013
const QString kPhiPipe = u"测试Φ管"_s; // the same with the one-character prefix "Φ"

// q = 1000·(1 + 0.5·lg P) ÷ (t + 5)^0.7 L/s·ha; it remembers what it was asked.
class TestRain : public SegmentRainSource
{
public:
    struct Call
    {
        double P, t, F, psi;
    };
    QList<Call> calls;
    // Indexes are 0-based positions in calls; -1 never matches one, so by default every call
    // computes. The same holds for failAt and infiniteAt.
    int noFormulaAt = -1; // the call (0-based) that finds no formula
    // A call at this index sets only the error message and returns early, without setting kind to
    // Computed; stopsWhileRunningKeepEarlierRows expects the run to quote that message.
    int failAt = -1;
    // The infinite case still sets kind to Computed and a flow, so CalcNetwork itself has to
    // notice that the intensity is not finite.
    int infiniteAt = -1; // the call whose intensity is infinite
    // Multiplies the intensity. 0 removes the rain, so the extra flow alone is the design flow; 3
    // triples every flow for the design-check re-check.
    double scale = 1;

    // Worked: P = 3 and t = 10 give 1000 × (1 + 0.5 × 0.4771) ÷ 15^0.7 = 1238.6 ÷ 6.657 ≈ 186.06
    // L/s·ha. Tests rebuild expected values from this function, not from the intensity cell.
    static double intensity(double P, double t)
    {
        return 1000 * (1 + 0.5 * std::log10(P)) / std::pow(t + 5, 0.7);
    }

    // The request is recorded before any outcome is chosen, so calls also counts requests that end
    // in no formula or an error.
    SegmentRain rain(double P, double t, double F, double psi) override
    {
        calls.append({P, t, F, psi});
        SegmentRain r;
        // k is this call's index in calls, which the three ...At fields are compared with.
        const int k = int(calls.size()) - 1;
        if (k == noFormulaAt) {
            r.kind = SegmentRain::NoFormula;
            return r;
        }
        if (k == failAt) {
            r.errorMessage = u"无法识别的数值!"_s;
            return r;
        }
        r.kind = SegmentRain::Computed;
        // The scale applies to every computed call; an infinite intensity ignores it.
        r.intensity_LSha =
            k == infiniteAt ? std::numeric_limits<double>::infinity() : scale * intensity(P, t);
        // F arrives in m², so ÷ 10000 gives ha. Worked: ψ 0.65, q 186.06 and 5000 m² give 0.65 ×
        // 186.06 × 0.5 ≈ 60.47 L/s, then ÷ 1000 for m³/s.
        r.flow_ls = psi * r.intensity_LSha * F / 10000;
        r.flow_m3s = r.flow_ls / 1000;
        return r;
    }
};

// Full-bore velocity of a circular pipe by Manning's formula (D in mm, slope in ‰).
double fullVelocity(double D_mm, double slope_permille, double n = 0.013)
{
    // D/4 is the hydraulic radius of a full circle (πD²/4 over πD). Worked for DN200 at 3 ‰: R =
    // 0.05 m, 0.05^(2/3) ≈ 0.1357 and √0.003 ≈ 0.05477, so v ≈ 0.1357 × 0.05477 ÷ 0.013 ≈ 0.572
    // m/s.
    const double D = D_mm / 1000;
    return std::pow(D / 4, 2.0 / 3.0) * std::sqrt(slope_permille / 1000) / n;
}

// Full velocity times the full area, then m³/s to L/s. At 3 ‰ this gives DN200 ≈ 17.96, DN300 ≈
// 52.9, DN400 ≈ 114.1 and DN600 ≈ 336 L/s.
double fullFlow_ls(double D_mm, double slope_permille)
{
    const double D = D_mm / 1000;
    return fullVelocity(D_mm, slope_permille) * std::numbers::pi * D * D / 4 * 1000;
}

// Reads a cell with the program's own decimal parser. Text it refuses comes back as NaN, so an
// ordered comparison with a blank or unparsed cell is false rather than passing as 0.
double number(const QString &text)
{
    double value = 0;
    if (!ParseDecimal(text, &value))
        return std::nan("");
    return value;
}

// A row as the row editor writes it: length m, area ha, P, ψ, material, slope (blank allowed).
QStringList inputRow(const QString &length, const QString &area, const QString &psi,
                     const QString &material = kPipe, const QString &slope = u"3.0"_s,
                     const QString &width = QString())
{
    // Every column starts blank: node names, results and ground levels stay empty until renumber
    // or the run fills them. With no ground levels, no level rules apply.
    QStringList row(T::kColumns, QString());
    row[T::Length] = length;
    row[T::Area] = area;
    // Every row asks for a 3-year return period, which is why each recorded call has P = 3.
    row[T::ReturnPeriod] = u"3.0"_s;
    row[T::RunoffCoefficient] = psi;
    row[T::ExtraFlow] = u"0.00"_s;
    row[T::Material] = material;
    // For a pipe, a blank here lets the initial run choose the size. For a ditch this cell holds
    // the bottom width in m, which the run keeps.
    row[T::Diameter] = width;
    row[T::Slope] = slope;
    return row;
}

// Calling renumber after setRows gives unnamed rows the numbers the expected messages quote
// ("1-2", "2-3" by row). Rows with node names become "start-end", such as "J1-W1".
SegmentTable tableOf(const QList<QStringList> &rows)
{
    SegmentTable table;
    table.setRows(rows);
    table.renumber();
    return table;
}

class Rig
{
public:
    // The folder lives as long as the Rig, so the pipe file that settings point at exists for
    // every run.
    QTemporaryDir folder;
    NetworkSettings settings;
    TestRain rain;

    Rig()
    {
        IniProfile pipes;
        // Writes one section per material with |-separated lists. DN400 in the nominal list pairs
        // with 390 in the inner list by position, as recheckKeepsDiametersAndDepths expects. The
        // 0.013 matches the n that fullVelocity uses by default.
        for (const auto &[name, prefix] : {std::pair{kPipe, u"DN"_s}, std::pair{kPhiPipe, u"Φ"_s}}) {
            pipes.writeString(name, u"PipeType"_s, u"塑料管"_s);
            pipes.writeString(name, u"Diamter"_s, u"200|300|400|500|600"_s);
            pipes.writeString(name, u"InnerDiamter"_s, u"190|290|390|490|590"_s);
            pipes.writeString(name, u"Prefix"_s, prefix);
            pipes.writeString(name, u"CrudeRadio"_s, u"0.013"_s);
        }
        // The file must be saved before a run, since the settings name only its path.
        settings.pipes.customPipeFile = folder.filePath(u"自定义管道.ini"_s);
        pipes.save(settings.pipes.customPipeFile);
        // This is the first segment's concentration time; tests expecting "10.000" at a head rely
        // on it.
        settings.t1_min = 10;
        // Used for rows whose slope cell is blank; blankSlopeTakesTheDefaultAndKeepsIt changes it
        // before its runs.
        settings.defaultSlope_permille = 2.5;
    }

    // recheck is set on every call, so a plain run after a re-check is an initial run again. The
    // rain keeps its recorded calls across runs unless a test clears them.
    NetworkOutcome run(SegmentTable &table, bool recheck = false)
    {
        settings.recheck = recheck;
        return CalcNetwork(table, settings, rain);
    }
};

// A segment of a named network: "start>end", with its own area, ψ, length and slope; the other
// inputs as inputRow writes them.
QStringList segment(const QString &nodes, const QString &area, const QString &psi,
                    const QString &length = u"50.00"_s, const QString &slope = u"3.0"_s)
{
    // Every named segment is a kPipe row at P = 3; only its nodes, area, ψ, length and slope vary.
    QStringList row = inputRow(length, area, psi, kPipe, slope);
    // section splits at the first '>'. "J1>W1" gives "J1" and "W1"; ">B" gives an empty start,
    // which networkInputsRefusedWithNothingChanged expects to be refused.
    row[T::StartNode] = nodes.section(u'>', 0, 0);
    row[T::EndNode] = nodes.section(u'>', 1);
    return row;
}

// The same with its ground levels and a diameter kept for a re-check.
QStringList leveled(const QString &nodes, const QString &diameter, const QString &length,
                    const QString &slope, const QString &groundStart, const QString &groundEnd)
{
    // Every leveled row brings 0.1 ha at ψ 0.6. Its size comes from the kept diameter, which a
    // re-check does not change, so the levels can be worked by hand.
    QStringList row = segment(nodes, u"0.1000"_s, u"0.600"_s, length, slope);
    row[T::Diameter] = diameter;
    row[T::GroundStart] = groundStart;
    row[T::GroundEnd] = groundEnd;
    return row;
}

// The row of the table that runs from the node.
int rowFrom(const SegmentTable &table, const QString &start)
{
    // Returns the first row leaving the node.
    for (int r = 0; r < table.rowCount(); ++r) {
        if (table.startNode(r) == start)
            return r;
    }
    // -1 means no segment leaves the node, as at an outfall; levels() uses it to skip the
    // downstream check.
    return -1;
}

QString m1(const QString &n)
{
    // This is the text the run gives when even the largest size of the material cannot carry the
    // segment's flow. n is the segment number as the table shows it.
    return u"管段\""_s + n + u"\"流量超出了所选管材的管径上限，\r\n请增加坡度或者更换管材！"_s;
}

} // namespace

// Each slot builds its own Rig, so the pipe file, settings and recorded rain calls never carry
// over from one test to the next.
class TestCalcNetwork : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void emptyTableDoesNothing();
    void oneSegment();
    void twoSegmentsCarryAreaAndMeanCoefficient();
    void blankSlopeTakesTheDefaultAndKeepsIt();
    void concentrationTimesChainThroughRoundedFlowTimes();
    void pipeTooSmallStopsMidLine();
    void extraFlow_data();
    void extraFlow();
    void ditchesSolveTheirDepth();
    void ditchSectionToTheMillimetre_data();
    void ditchSectionToTheMillimetre();
    void ditchTooShallow();
    void recheckOfUncomputedRows_data();
    void recheckOfUncomputedRows();
    void recheckKeepsDiametersAndDepths();
    void recheckReadsTheKeptDiameter_data();
    void recheckReadsTheKeptDiameter();
    void badCellsStopBeforeAnythingChanges_data();
    void badCellsStopBeforeAnythingChanges();
    void stopsWhileRunningKeepEarlierRows_data();
    void stopsWhileRunningKeepEarlierRows();
    void bookDataIsTheTableWithTheHeader();
    void runsCarryTheDesignCheck();

    // From here on the segments name their nodes, and the computing order follows the network
    // rather than the row order.
    void namedChainInAnyOrderIsTheDefaultLine();
    void junctionTakesTheLongerPath_data();
    void junctionTakesTheLongerPath();
    void meanRunoffOverTwoBranches();
    void extraFlowsAreCarried_data();
    void extraFlowsAreCarried();
    void keepUpstreamFlow_data();
    void keepUpstreamFlow();
    void levels_data();
    void levels();
    void dropsAtAJunction_data();
    void dropsAtAJunction();
    void networkInputsRefusedWithNothingChanged_data();
    void networkInputsRefusedWithNothingChanged();
    void stopInComputingOrderKeepsEarlierBranches();
    void largeNetworks_data();
    void largeNetworks();
};

void TestCalcNetwork::emptyTableDoesNothing()
{
    Rig rig;
    SegmentTable table;
    table.setCell(0, T::Length, u"30.00"_s); // no number: still the empty table
    // A table with no usable row returns Empty with no message and asks for no rain.
    const NetworkOutcome out = rig.run(table);
    QCOMPARE(out.kind, NetworkOutcome::Empty);
    QVERIFY(out.message.isEmpty());
    QVERIFY(rig.rain.calls.isEmpty());
    QCOMPARE(table.cell(0, T::Length), u"30.00"_s);
    // The total is written as "0.00", yet the cell set above is left as it was.
    QCOMPARE(table.totalLength, u"0.00"_s);
}

void TestCalcNetwork::oneSegment()
{
    Rig rig;
    // Worked: ψ 0.65 on 0.5 ha at t = 10 gives Q ≈ 60.47 L/s. DN300 carries only ≈ 52.9 L/s full
    // at 3 ‰, so the loop below settles on DN400 (≈ 114.1 L/s).
    SegmentTable table = tableOf({inputRow(u"50.00"_s, u"0.5000"_s, u"0.650"_s)});
    QCOMPARE(rig.run(table).kind, NetworkOutcome::Done);
    QCOMPARE(table.rowCount(), 1);
    // A single row has nothing upstream: carried area zero, mean coefficient equal to its own ψ,
    // and concentration time equal to t1.
    QCOMPARE(table.cell(0, T::CarriedArea), u"0.0000"_s);
    QCOMPARE(table.cell(0, T::MeanRunoff), u"0.650"_s);
    QCOMPARE(table.cell(0, T::ConcentrationTime), u"10.000"_s);
    QCOMPARE(table.totalLength, u"50.00"_s);
    QCOMPARE(table.totalArea, u"0.5000"_s);

    QCOMPARE(rig.rain.calls.size(), 1);
    const TestRain::Call call = rig.rain.calls.first();
    QCOMPARE(call.P, 3.0);
    QCOMPARE(call.t, 10.0);
    // F is passed in m²: 0.5 ha × 10000.
    QCOMPARE(call.F, 5000.0);
    QCOMPARE(call.psi, 0.65);
    const double q = TestRain::intensity(3, 10);
    QCOMPARE(table.cell(0, T::Intensity), FormatRounded(q, 2));
    QCOMPARE(table.cell(0, T::UnitFlow), FormatRounded(0.65 * q, 2));
    const double Q = 0.65 * q * 0.5;
    QCOMPARE(table.cell(0, T::DesignFlow), FormatRounded(Q, 2));
    // The smallest diameter whose full-bore flow at 3 ‰ carries Q.
    double D = 200;
    while (fullFlow_ls(D, 3) < Q)
        D += 100;
    QCOMPARE(table.cell(0, T::Diameter), u"DN%1"_s.arg(D));
    // The run is not by inner diameter, so the inner cell repeats the nominal 400 and the
    // hydraulics use 400 mm.
    QCOMPARE(table.cell(0, T::InnerDiameter), u"%1"_s.arg(D));
    EXPECT_NEAR(number(table.cell(0, T::Velocity)), fullVelocity(D, 3), 0, 0.005);
    EXPECT_NEAR(number(table.cell(0, T::Capacity)), fullFlow_ls(D, 3), 0, 0.0005);
    // Flow time is length over full velocity in minutes: 50 ÷ 0.908 ÷ 60 ≈ 0.918 for DN400.
    EXPECT_NEAR(number(table.cell(0, T::FlowTime)), 50 / fullVelocity(D, 3) / 60, 0, 0.0005);
    // Fall is slope × length: 3 ‰ × 50 m = 0.150 m.
    QCOMPARE(table.cell(0, T::Fall), u"0.150"_s);
}

void TestCalcNetwork::twoSegmentsCarryAreaAndMeanCoefficient()
{
    Rig rig;
    SegmentTable table = tableOf(
        {inputRow(u"50.00"_s, u"0.5000"_s, u"0.650"_s), inputRow(u"60.00"_s, u"0.3000"_s, u"0.900"_s)});
    QCOMPARE(rig.run(table).kind, NetworkOutcome::Done);
    // The second row carries the first row's own area, so its rain call sees 0.5 + 0.3 = 0.8 ha,
    // hence F = 8000.
    QCOMPARE(table.cell(1, T::CarriedArea), u"0.5000"_s);
    // 0.90 × 0.3 ÷ 0.8 + 0.650 × 0.5 ÷ 0.8 = 0.74375
    QCOMPARE(table.cell(1, T::MeanRunoff), u"0.744"_s);
    QCOMPARE(rig.rain.calls.size(), 2);
    QCOMPARE(rig.rain.calls.at(1).F, 8000.0);
    // The rain receives the coefficient as written to three decimals, 0.744, not 0.74375.
    QCOMPARE(rig.rain.calls.at(1).psi, 0.744);
    QCOMPARE(table.totalLength, u"110.00"_s);
    QCOMPARE(table.totalArea, u"0.8000"_s);
}

void TestCalcNetwork::blankSlopeTakesTheDefaultAndKeepsIt()
{
    Rig rig;
    SegmentTable table = tableOf({inputRow(u"50.00"_s, u"0.1000"_s, u"0.650"_s, kPipe, u"  "_s),
                                  inputRow(u"40.00"_s, u"0.1000"_s, u"0.650"_s, kPipe, u"4.0"_s)});
    rig.settings.defaultSlope_permille = 2.46;
    QCOMPARE(rig.run(table).kind, NetworkOutcome::Done);
    // The default 2.46 is written with one decimal as 2.5, and the fall and the velocity use that
    // written value.
    QCOMPARE(table.cell(0, T::Slope), u"2.5"_s);
    QCOMPARE(table.cell(0, T::Fall), u"0.125"_s); // 2.5 ‰ × 50 m
    QCOMPARE(table.cell(1, T::Slope), u"4.0"_s);
    QCOMPARE(table.cell(1, T::Fall), u"0.160"_s);
    // The hydraulics use the slope as written.
    EXPECT_NEAR(number(table.cell(0, T::Velocity)), fullVelocity(200, 2.5), 0, 0.005);
    // A second run finds the slope filled.
    rig.settings.defaultSlope_permille = 9;
    QCOMPARE(rig.run(table).kind, NetworkOutcome::Done);
    // The first run wrote the slope into the cell, so the new default of 9 is ignored.
    QCOMPARE(table.cell(0, T::Slope), u"2.5"_s);
}

void TestCalcNetwork::concentrationTimesChainThroughRoundedFlowTimes()
{
    Rig rig;
    // A t1 of 7.5 instead of the Rig's 10 shows that the first row takes the setting.
    rig.settings.t1_min = 7.5;
    SegmentTable table =
        tableOf({inputRow(u"47.00"_s, u"0.2000"_s, u"0.650"_s), inputRow(u"53.00"_s, u"0.3000"_s, u"0.750"_s),
                 inputRow(u"61.00"_s, u"0.2500"_s, u"0.850"_s)});
    QCOMPARE(rig.run(table).kind, NetworkOutcome::Done);
    QCOMPARE(table.cell(0, T::ConcentrationTime), u"7.500"_s);
    // 0.75 × 0.3 ÷ 0.5 + 0.65 × 0.2 ÷ 0.5 = 0.71; 0.85 × 0.25 ÷ 0.75 + 0.710 × 0.5 ÷ 0.75 = 0.7567
    QCOMPARE(table.cell(1, T::MeanRunoff), u"0.710"_s);
    QCOMPARE(table.cell(2, T::MeanRunoff), u"0.757"_s);
    for (int r = 0; r < 3; ++r) {
        const double D = number(table.cell(r, T::InnerDiameter));
        EXPECT_NEAR(number(table.cell(r, T::FlowTime)),
                    number(table.cell(r, T::Length)) / fullVelocity(D, 3) / 60, 0, 0.0005);
        // Each segment's rain is asked for the time as written.
        QCOMPARE(rig.rain.calls.at(r).t, number(table.cell(r, T::ConcentrationTime)));
        // Each later time is the previous row's written time plus its written flow time, rounded
        // again to 3 decimals. The chain follows the cells as shown, not unrounded values.
        if (r > 0)
            QCOMPARE(table.cell(r, T::ConcentrationTime),
                     FormatRounded(number(table.cell(r - 1, T::ConcentrationTime)) +
                                       number(table.cell(r - 1, T::FlowTime)),
                                   3));
    }
}

void TestCalcNetwork::pipeTooSmallStopsMidLine()
{
    Rig rig;
    // Worked: the middle row's mean ψ is about 0.899 over 40.2 ha at t ≈ 11.1, which needs roughly
    // 6400 L/s. That is far beyond DN600's ≈ 336 L/s at 3 ‰, so the run stops there.
    SegmentTable table = tableOf({inputRow(u"50.00"_s, u"0.2000"_s, u"0.650"_s),
                                  inputRow(u"60.00"_s, u"40.0000"_s, u"0.900"_s),
                                  inputRow(u"40.00"_s, u"0.2000"_s, u"0.650"_s)});
    // Stale values on the row after the stop show that the loop never reaches it.
    table.setCell(2, T::Intensity, u"old"_s);
    table.setCell(2, T::Velocity, u"old"_s);
    const NetworkOutcome out = rig.run(table);
    QCOMPARE(out.kind, NetworkOutcome::Stopped);
    // stopRow is 0-based, while the message quotes the segment number "2-3".
    QCOMPARE(out.stopRow, 1);
    QCOMPARE(out.message, m1(u"2-3"_s));
    // Row 1 complete; row 2 with its intensity, unit flow and design flow only; row 3 as it was in
    // the loop's columns, but with the steps before the loop applied.
    QVERIFY(!table.cell(0, T::Capacity).isEmpty());
    QVERIFY(!table.cell(1, T::Intensity).isEmpty());
    QVERIFY(!table.cell(1, T::UnitFlow).isEmpty());
    QVERIFY(!table.cell(1, T::DesignFlow).isEmpty());
    QVERIFY(table.cell(1, T::Diameter).isEmpty());
    QVERIFY(table.cell(1, T::Velocity).isEmpty());
    QVERIFY(table.cell(1, T::FlowTime).isEmpty());
    QCOMPARE(table.cell(2, T::Intensity), u"old"_s);
    QCOMPARE(table.cell(2, T::Velocity), u"old"_s);
    // Carried areas and the total area are worked out for every row before the loop, so they are
    // set even past the stop. The concentration time is set inside the loop and stays blank.
    QCOMPARE(table.cell(2, T::CarriedArea), u"40.2000"_s);
    QCOMPARE(table.totalArea, u"40.4000"_s);
    QVERIFY(table.cell(2, T::ConcentrationTime).isEmpty());
}

void TestCalcNetwork::extraFlow_data()
{
    QTest::addColumn<QString>("extra");
    QTest::addColumn<double>("added_ls");
    QTest::newRow("number") << u"12.50"_s << 12.5;
    // Text that is not a number and a blank cell both add nothing here, and the cell keeps what
    // was entered.
    QTest::newRow("text") << u"abc"_s << 0.0;
    QTest::newRow("blank") << QString() << 0.0;
}

void TestCalcNetwork::extraFlow()
{
    QFETCH(QString, extra);
    QFETCH(double, added_ls);
    Rig rig;
    SegmentTable table = tableOf({inputRow(u"50.00"_s, u"0.2000"_s, u"0.650"_s)});
    table.setCell(0, T::ExtraFlow, extra);
    QCOMPARE(rig.run(table).kind, NetworkOutcome::Done);
    // The rain part alone is ≈ 0.65 × 186.06 × 0.2 ≈ 24.19 L/s. The extra flow, in L/s, is added
    // to it before sizing.
    const double rain = 0.65 * TestRain::intensity(3, 10) * 0.2;
    QCOMPARE(table.cell(0, T::DesignFlow), FormatRounded(rain + added_ls, 2));
    QCOMPARE(table.cell(0, T::ExtraFlow), extra);
    QVERIFY(fullFlow_ls(number(table.cell(0, T::InnerDiameter)), 3) >= rain + added_ls);
}

void TestCalcNetwork::ditchesSolveTheirDepth()
{
    // In the ditch materials, the text after n= is the roughness and, for the trapezoid, m= gives
    // the side slope (0 for the rectangle below). The width argument goes into the diameter column
    // as the bottom width in m.
    Rig rig;
    SegmentTable table =
        tableOf({inputRow(u"50.00"_s, u"0.5000"_s, u"0.650"_s, u"梯形明沟 n=0.013 m=2"_s, u"2.0"_s, u"0.4"_s),
                 inputRow(u"40.00"_s, u"0.3000"_s, u"0.650"_s, u"矩形明沟 n=0.015"_s, u"3.0"_s, u"0.6"_s)});
    QCOMPARE(rig.run(table).kind, NetworkOutcome::Done);
    for (int r = 0; r < 2; ++r) {
        // A ditch's inner-diameter cell reads width×depth, such as "0.4×0.108". The depth is
        // parsed from the text after the width and the "×".
        const QString section = table.cell(r, T::InnerDiameter);
        const QString width = table.cell(r, T::Diameter);
        QVERIFY2(section.startsWith(width + u"×"_s), qPrintable(section));
        const double h = number(section.mid(width.size() + 1));
        // The written slopes 2.0 ‰ and 3.0 ‰ become 0.002 and 0.003 for DitchFlow.
        const double n = r == 0 ? 0.013 : 0.015, m = r == 0 ? 2 : 0, i = r == 0 ? 0.002 : 0.003;
        const double B = number(width);
        const double Q = number(table.cell(r, T::DesignFlow)) / 1000;
        double a, p, radius, v, q, vBelow, qBelow;
        // The written depth and the depth one millimetre shallower are both evaluated. The first
        // must carry the design flow and the second must not, which pins the depth to the
        // millimetre.
        QVERIFY(DitchFlow(B, h, n, i, m, a, p, radius, v, q));
        QVERIFY(DitchFlow(B, h - 0.001, n, i, m, a, p, radius, vBelow, qBelow));
        // The first millimetre that carries the design flow (within its rounding).
        QVERIFY(q >= Q - 0.000005);
        // The design flow is written to 0.01 L/s, so Q is known only to ±0.005 L/s, which is
        // ±0.000005 m³/s.
        QVERIFY(qBelow < Q + 0.000005);
        QCOMPARE(table.cell(r, T::Velocity), FormatRounded(v, 2));
        EXPECT_NEAR(number(table.cell(r, T::Capacity)), q * 1000, 0, 0.0005);
        EXPECT_NEAR(number(table.cell(r, T::FlowTime)), number(table.cell(r, T::Length)) / v / 60, 0, 0.0005);
    }
    // The width stays as entered.
    QCOMPARE(table.cell(0, T::Diameter), u"0.4"_s);
}

void TestCalcNetwork::ditchSectionToTheMillimetre_data()
{
    QTest::addColumn<QString>("material");
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("extraFlow"); // the whole design flow: the rain is switched off
    QTest::addColumn<QString>("section");
    // Summed millimetre steps left 0.25×7.6870000000009 here.
    QTest::newRow("deep narrow rectangle")
        << u"矩形明沟 n=0.013"_s << u"0.25"_s << u"2002.42"_s << u"0.25×7.687"_s;
    QTest::newRow("shallow trapezoid")
        << u"梯形明沟 n=0.013 m=2"_s << u"0.4"_s << u"50.00"_s << u"0.4×0.108"_s;
}

// The W×H cell holds the depth to the millimetre, and a re-check reading it back finds the same
// velocity and capacity.
void TestCalcNetwork::ditchSectionToTheMillimetre()
{
    QFETCH(QString, material);
    QFETCH(QString, width);
    QFETCH(QString, extraFlow);
    Rig rig;
    // With the rain scaled to zero, the extra flow alone is the design flow, so each case can set
    // the flow directly, such as 2002.42 L/s.
    rig.rain.scale = 0;
    QStringList row = inputRow(u"40.00"_s, u"0.1000"_s, u"0.650"_s, material, u"3.0"_s, width);
    row[T::ExtraFlow] = extraFlow;
    SegmentTable table = tableOf({row});
    QCOMPARE(rig.run(table).kind, NetworkOutcome::Done);
    QTEST(table.cell(0, T::InnerDiameter), "section");
    const QStringList initial = table.row(0);
    // A re-check reads the written depth back and must produce an identical row, so the cell holds
    // the depth to the millimetre and nothing more.
    QCOMPARE(rig.run(table, true).kind, NetworkOutcome::Done);
    QCOMPARE(table.row(0), initial);
    EXPECT_NEAR(number(table.cell(0, T::Capacity)), number(extraFlow), 0, 1); // within the last millimetre
    // The capacity may exceed the flow by up to the last millimetre of depth but never falls below
    // it.
    QVERIFY(number(table.cell(0, T::Capacity)) >= number(extraFlow));
}

void TestCalcNetwork::ditchTooShallow()
{
    Rig rig;
    // A flat ditch carries nothing at any depth.
    SegmentTable table =
        tableOf({inputRow(u"50.00"_s, u"0.5000"_s, u"0.650"_s, u"矩形明沟 n=0.013"_s, u"0.0"_s, u"0.4"_s)});
    // The stop comes after the design flow is written and before any section is, as the two checks
    // below show.
    const NetworkOutcome out = rig.run(table);
    QCOMPARE(out.kind, NetworkOutcome::Stopped);
    QCOMPARE(out.message, u"管段\"1-2\"有效水深大于1000m，\r\n请增加沟宽或者更换管材！"_s);
    QVERIFY(!table.cell(0, T::DesignFlow).isEmpty());
    QVERIFY(table.cell(0, T::InnerDiameter).isEmpty());
}

void TestCalcNetwork::recheckOfUncomputedRows_data()
{
    QTest::addColumn<QString>("material");
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("message");
    // Each case first runs the initial run so every row has results, then spoils only row 1's kept
    // size before the re-check.
    QTest::newRow("pipe") << kPipe << QString() << QString()
                          << u"在管段\"2-3\"发现错误管径数据，请检查或先初算"_s;
    QTest::newRow("ditch") << u"矩形明沟 n=0.013"_s << u"0.4"_s << QString()
                           << u"在管段\"2-3\"发现错误有效水深，请检查或先初算"_s;
    QTest::newRow("ditch of depth 0") << u"梯形明沟 n=0.013 m=1"_s << u"0.4"_s << u"0.4×0"_s
                                      << u"在管段\"2-3\"发现错误有效水深，请检查或先初算"_s;
    QTest::newRow("ditch with a bad depth") << u"梯形明沟 n=0.013 m=1"_s << u"0.4"_s << u"0.4×abc"_s
                                            << u"在管段\"2-3\"发现错误有效水深，请检查或先初算"_s;
}

void TestCalcNetwork::recheckOfUncomputedRows()
{
    QFETCH(QString, material);
    QFETCH(QString, width);
    QFETCH(QString, section);
    Rig rig;
    SegmentTable table = tableOf({inputRow(u"50.00"_s, u"0.2000"_s, u"0.650"_s),
                                  inputRow(u"40.00"_s, u"0.2000"_s, u"0.650"_s, material, u"3.0"_s, width),
                                  inputRow(u"40.00"_s, u"0.2000"_s, u"0.650"_s)});
    QCOMPARE(rig.run(table).kind, NetworkOutcome::Done); // the initial run sizes them all
    // In the pipe case both the inner and the nominal diameter are cleared. A ditch keeps its
    // width and loses or spoils only its depth; a depth of 0 is refused like text.
    table.setCell(1, T::InnerDiameter, section);
    if (width.isEmpty())
        table.setCell(1, T::Diameter, QString());
    const NetworkOutcome out = rig.run(table, true);
    QCOMPARE(out.kind, NetworkOutcome::Stopped);
    QCOMPARE(out.stopRow, 1);
    // The re-check stops on the spoiled row rather than sizing it again.
    QTEST(out.message, "message");
}

void TestCalcNetwork::recheckKeepsDiametersAndDepths()
{
    Rig rig;
    SegmentTable table = tableOf(
        {inputRow(u"50.00"_s, u"0.2000"_s, u"0.650"_s),
         inputRow(u"40.00"_s, u"0.3000"_s, u"0.650"_s, u"梯形明沟 n=0.013 m=1"_s, u"3.0"_s, u"0.5"_s)});
    table.setCell(0, T::Diameter, u"DN400"_s); // a size the user chose; the slope changes
    table.setCell(0, T::Slope, u"5.0"_s);
    table.setCell(1, T::InnerDiameter, u"0.5×0.3"_s);
    QCOMPARE(rig.run(table, true).kind, NetworkOutcome::Done);
    QCOMPARE(table.cell(0, T::Diameter), u"DN400"_s);
    // The run is not by inner diameter, so the kept DN400 is computed on 400 mm at the new 5 ‰.
    QCOMPARE(table.cell(0, T::InnerDiameter), u"400"_s);
    EXPECT_NEAR(number(table.cell(0, T::Velocity)), fullVelocity(400, 5), 0, 0.005);
    EXPECT_NEAR(number(table.cell(0, T::Capacity)), fullFlow_ls(400, 5), 0, 0.0005);
    // By inner diameter: the same pipe computed on 390 mm.
    rig.settings.byInner = true;
    QCOMPARE(rig.run(table, true).kind, NetworkOutcome::Done);
    QCOMPARE(table.cell(0, T::Diameter), u"DN400"_s);
    QCOMPARE(table.cell(0, T::InnerDiameter), u"390"_s);
    EXPECT_NEAR(number(table.cell(0, T::Capacity)), fullFlow_ls(390, 5), 0, 0.0005);
    // The ditch keeps its depth and is recomputed there.
    QCOMPARE(table.cell(1, T::InnerDiameter), u"0.5×0.3"_s);
    double a, p, r, v, q;
    QVERIFY(DitchFlow(0.5, 0.3, 0.013, 0.003, 1, a, p, r, v, q));
    QCOMPARE(table.cell(1, T::Velocity), FormatRounded(v, 2));
    // Capacity is written in L/s to three decimals, velocity to two.
    QCOMPARE(table.cell(1, T::Capacity), FormatRounded(q * 1000, 3));
}

void TestCalcNetwork::recheckReadsTheKeptDiameter_data()
{
    QTest::addColumn<QString>("material");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QString>("written"); // empty: M3
    QTest::newRow("two-character prefix") << kPipe << u"DN300"_s << u"DN300"_s;
    QTest::newRow("one-character prefix") << kPhiPipe << u"Φ300"_s << u"Φ300"_s;
    // A Φ material given "DN300" is read by its number and rewritten with its own prefix.
    QTest::newRow("another material's prefix") << kPhiPipe << u"DN300"_s << u"Φ300"_s;
    // A bare number is given the material's prefix.
    QTest::newRow("bare number") << kPipe << u"300"_s << u"DN300"_s;
    // For these cases only the message is checked, not the kind.
    QTest::newRow("not a number") << kPhiPipe << u"Φabc"_s << QString();
    QTest::newRow("prefix only") << kPipe << u"DN"_s << QString();
}

void TestCalcNetwork::recheckReadsTheKeptDiameter()
{
    QFETCH(QString, material);
    QFETCH(QString, kept);
    QFETCH(QString, written);
    Rig rig;
    SegmentTable table = tableOf({inputRow(u"50.00"_s, u"0.1000"_s, u"0.650"_s, material)});
    table.setCell(0, T::Diameter, kept);
    const NetworkOutcome out = rig.run(table, true);
    // An unreadable kept diameter gives the wrong-diameter message for "1-2".
    if (written.isEmpty()) {
        QCOMPARE(out.message, u"在管段\"1-2\"发现错误管径数据，请检查或先初算"_s);
        return;
    }
    QCOMPARE(out.kind, NetworkOutcome::Done);
    QCOMPARE(table.cell(0, T::Diameter), written);
    QCOMPARE(table.cell(0, T::InnerDiameter), u"300"_s);
}

void TestCalcNetwork::badCellsStopBeforeAnythingChanges_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("material"); // of row 2; blank keeps the pipe
    QTest::addColumn<QString>("message");
    // none stands for a blank cell in text, and for keeping the kPipe material in the material
    // column.
    const QString none;
    const QString ditch = u"梯形明沟 n=0.013 m=1"_s;
    // Each case spoils one cell of row 2. The message quotes the segment "2-3", the column's name
    // and the text, or says the cell is blank.
    QTest::newRow("length") << int(T::Length) << u"abc"_s << none
                            << u"出错：管段“2-3”的管段长度m“abc”不是有效的数值"_s;
    QTest::newRow("area") << int(T::Area) << u" "_s << none << u"出错：管段“2-3”的本段面积ha为空"_s;
    // Only a dot is accepted as the decimal mark, so "0,65" is refused as not a number.
    QTest::newRow("runoff") << int(T::RunoffCoefficient) << u"0,65"_s << none
                            << u"出错：管段“2-3”的径流系数“0,65”不是有效的数值"_s;
    QTest::newRow("runoff above 1") << int(T::RunoffCoefficient) << u"1.500"_s << none
                                    << u"出错：管段“2-3”的径流系数“1.500”应大于0且不大于1"_s;
    // The runoff coefficient must lie in (0, 1]: 0, negatives and 1.5 are all refused with the
    // same range message.
    QTest::newRow("runoff 0") << int(T::RunoffCoefficient) << u"0.000"_s << none
                              << u"出错：管段“2-3”的径流系数“0.000”应大于0且不大于1"_s;
    QTest::newRow("runoff negative") << int(T::RunoffCoefficient) << u"-0.65"_s << none
                                     << u"出错：管段“2-3”的径流系数“-0.65”应大于0且不大于1"_s;
    QTest::newRow("slope") << int(T::Slope) << u"3‰"_s << none
                           << u"出错：管段“2-3”的坡度‰“3‰”不是有效的数值"_s;
    // Slope, area and extra flow may be 0 but not negative; length and ditch width must be above
    // 0. Each is capped at 1000000000.
    QTest::newRow("slope negative") << int(T::Slope) << u"-3"_s << none
                                    << u"出错：管段“2-3”的坡度‰“-3”应不小于0且不大于1000000000"_s;
    QTest::newRow("length negative") << int(T::Length) << u"-50"_s << none
                                     << u"出错：管段“2-3”的管段长度m“-50”应大于0且不大于1000000000"_s;
    QTest::newRow("length zero") << int(T::Length) << u"0"_s << none
                                 << u"出错：管段“2-3”的管段长度m“0”应大于0且不大于1000000000"_s;
    // 1e308 parses but is above the cap, while 1e999 overflows and is refused as not a number.
    QTest::newRow("length 1e308") << int(T::Length) << u"1e308"_s << none
                                  << u"出错：管段“2-3”的管段长度m“1e308”应大于0且不大于1000000000"_s;
    QTest::newRow("length overflowing")
        << int(T::Length) << u"1e999"_s << none << u"出错：管段“2-3”的管段长度m“1e999”不是有效的数值"_s;
    QTest::newRow("area negative") << int(T::Area) << u"-0.1"_s << none
                                   << u"出错：管段“2-3”的本段面积ha“-0.1”应不小于0且不大于1000000000"_s;
    QTest::newRow("extra flow negative")
        << int(T::ExtraFlow) << u"-1000"_s << none
        << u"出错：管段“2-3”的附加流量L/s“-1000”应不小于0且不大于1000000000"_s;
    QTest::newRow("extra flow huge") << int(T::ExtraFlow) << u"2e9"_s << none
                                     << u"出错：管段“2-3”的附加流量L/s“2e9”应不小于0且不大于1000000000"_s;
    // NaN and infinities are refused as not numbers. The quoted " nan" loses its leading space in
    // the message.
    QTest::newRow("extra flow nan") << int(T::ExtraFlow) << u" nan"_s << none
                                    << u"出错：管段“2-3”的附加流量L/s“nan”不是有效的数值"_s;
    QTest::newRow("extra flow inf") << int(T::ExtraFlow) << u"-inf"_s << none
                                    << u"出错：管段“2-3”的附加流量L/s“-inf”不是有效的数值"_s;
    QTest::newRow("return period word")
        << int(T::ReturnPeriod) << u"三"_s << none << u"出错：管段“2-3”的重现期Y“三”不是有效的数值"_s;
    // The return period must lie between 0.01 and 10000, so a negative one is refused too.
    QTest::newRow("return period 1e6")
        << int(T::ReturnPeriod) << u"1e6"_s << none << u"出错：管段“2-3”的重现期Y“1e6”应在0.01到10000之间"_s;
    QTest::newRow("return period negative")
        << int(T::ReturnPeriod) << u"-3"_s << none << u"出错：管段“2-3”的重现期Y“-3”应在0.01到10000之间"_s;
    QTest::newRow("ditch width blank")
        << int(T::Diameter) << none << ditch << u"出错：管段“2-3”的管径|沟底宽(m)为空"_s;
    QTest::newRow("ditch width 1e300")
        << int(T::Diameter) << u"1e300"_s << ditch
        << u"出错：管段“2-3”的管径|沟底宽(m)“1e300”应大于0且不大于1000000000"_s;
    QTest::newRow("ditch width negative")
        << int(T::Diameter) << u"-0.4"_s << ditch
        << u"出错：管段“2-3”的管径|沟底宽(m)“-0.4”应大于0且不大于1000000000"_s;
    // The ditch cases set the material as well. The roughness read from it must lie between 0.005
    // and 0.1, and the side slope must not be negative.
    QTest::newRow("ditch roughness word") << int(T::Diameter) << u"0.4"_s << u"矩形明沟 n=x"_s
                                          << u"出错：管段“2-3”的粗糙系数“矩形明沟 n=x”不是有效的数值"_s;
    QTest::newRow("ditch roughness negative") << int(T::Diameter) << u"0.4"_s << u"矩形明沟 n=-0.013"_s
                                              << u"出错：管段“2-3”的粗糙系数“-0.013”应在0.005到0.1之间"_s;
    QTest::newRow("ditch roughness 1e-300") << int(T::Diameter) << u"0.4"_s << u"梯形明沟 n=1e-300 m=2"_s
                                            << u"出错：管段“2-3”的粗糙系数“1e-300”应在0.005到0.1之间"_s;
    QTest::newRow("ditch roughness 0.5") << int(T::Diameter) << u"0.4"_s << u"矩形明沟 n=0.5"_s
                                         << u"出错：管段“2-3”的粗糙系数“0.5”应在0.005到0.1之间"_s;
    QTest::newRow("ditch side slope negative")
        << int(T::Diameter) << u"0.4"_s << u"梯形明沟 n=0.013 m=-2"_s
        << u"出错：管段“2-3”的边坡系数“-2”应不小于0且不大于1000000000"_s;
    // A number's text past 64 characters is refused before it is read or quoted.
    QTest::newRow("length of 2 million characters")
        << int(T::Length) << u"50."_s + QString(2000000 - 3, u'0') << none
        << u"出错：管段“2-3”的管段长度m的数字过长（2000000个字符，最多64个）"_s;
    // 65 zeros is one character over the limit of 64.
    QTest::newRow("extra flow of 65 characters")
        << int(T::ExtraFlow) << QString(65, u'0') << none
        << u"出错：管段“2-3”的附加流量L/s的数字过长（65个字符，最多64个）"_s;
    // "0." followed by 63 ones is 65 characters; the message counts the number text, not the whole
    // material.
    QTest::newRow("ditch roughness of 65 characters")
        << int(T::Diameter) << u"0.4"_s << u"矩形明沟 n=0."_s + QString(63, u'1')
        << u"出错：管段“2-3”的粗糙系数的数字过长（65个字符，最多64个）"_s;
}

void TestCalcNetwork::badCellsStopBeforeAnythingChanges()
{
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(QString, material);
    Rig rig;
    // Row 2's slope is blank, so a run that went ahead would write the default slope into it. The
    // unchanged rows afterwards show that every check comes first.
    SegmentTable table = tableOf({inputRow(u"50.00"_s, u"0.1000"_s, u"0.650"_s),
                                  inputRow(u"40.00"_s, u"0.1000"_s, u"0.650"_s, kPipe, QString())});
    table.setCell(1, column, text);
    if (!material.isEmpty())
        table.setCell(1, T::Material, material);
    const SegmentTable before = table;
    const NetworkOutcome out = rig.run(table);
    QCOMPARE(out.kind, NetworkOutcome::Stopped);
    QTEST(out.message, "message");
    // Rows, totals and rain calls are all untouched: the bad cell is found before anything is
    // written.
    QCOMPARE(table.rows(), before.rows());
    QCOMPARE(table.totalLength, before.totalLength);
    QVERIFY(rig.rain.calls.isEmpty());
}

void TestCalcNetwork::stopsWhileRunningKeepEarlierRows_data()
{
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("flowsWritten"); // the stopping row has its intensity and flows
    QTest::newRow("no formula") << u"noFormula"_s << u"出错：管段“2-3”没有对应的公式"_s << false;
    QTest::newRow("evaluation error") << u"fail"_s << u"出错：无法识别的数值!"_s << false;
    QTest::newRow("intensity not finite")
        << u"nan"_s << u"出错：管段“2-3”的暴雨强度不是有效的数值"_s << false;
    // Row 1 has 0 ha of its own and nothing above it, so its total area is not above 0 even though
    // later rows have area.
    QTest::newRow("no area anywhere")
        << u"noArea"_s << u"出错：管段“1-2”没有汇水面积（本段面积与转输面积之和不大于0）"_s << false;
    QTest::newRow("blank material") << u"material"_s << u"出错：管段“2-3”的管(沟)材质为空"_s << false;
    // An unknown material, like a ditch with no flow, stops only after the row's intensity and
    // flows are written.
    QTest::newRow("unknown material")
        << u"unknown"_s << u"出错：管段“2-3”的管材“无此管”没有管径数据"_s << true;
    // With the rain at zero and extra flow 0.00, the ditch carries no flow, so a velocity of 0
    // leaves no flow time. The comma operator below runs all three settings as one statement of
    // the branch.
    QTest::newRow("ditch without flow")
        << u"zeroFlow"_s << u"出错：管段“2-3”的流速为0，无法计算管内时间"_s << true;
}

void TestCalcNetwork::stopsWhileRunningKeepEarlierRows()
{
    QFETCH(QString, problem);
    QFETCH(bool, flowsWritten);
    Rig rig;
    SegmentTable table =
        tableOf({inputRow(u"50.00"_s, u"0.1000"_s, u"0.650"_s), inputRow(u"40.00"_s, u"0.1000"_s, u"0.650"_s),
                 inputRow(u"40.00"_s, u"0.1000"_s, u"0.650"_s)});
    // The rain problems fall on the second call, which is row 2 (index 1), since the row order is
    // the computing order here.
    if (problem == u"noFormula"_s)
        rig.rain.noFormulaAt = 1;
    else if (problem == u"fail"_s)
        rig.rain.failAt = 1;
    else if (problem == u"nan"_s)
        rig.rain.infiniteAt = 1;
    else if (problem == u"noArea"_s)
        table.setCell(0, T::Area, u"0.0000"_s), table.setCell(1, T::Area, u"0"_s);
    else if (problem == u"material"_s)
        table.setCell(1, T::Material, u"  "_s);
    else if (problem == u"unknown"_s)
        table.setCell(1, T::Material, u"无此管"_s);
    else if (problem == u"zeroFlow"_s)
        table.setCell(1, T::Material, u"矩形明沟 n=0.013"_s), table.setCell(1, T::Diameter, u"0.4"_s),
            rig.rain.scale = 0;
    // The copy is taken after the problem is set, so only the run's own writes differ.
    const SegmentTable before = table;
    const NetworkOutcome out = rig.run(table);
    QCOMPARE(out.kind, NetworkOutcome::Stopped);
    QTEST(out.message, "message");
    if (problem == u"noArea"_s) {
        // Found before anything is written: no carried area, slope or fall in any row.
        QCOMPARE(table.rows(), before.rows());
        // Totals are not summed either: totalLength stays "0.00".
        QCOMPARE(table.totalLength, u"0.00"_s);
        return;
    }
    QCOMPARE(out.stopRow, 1);
    QVERIFY(!table.cell(0, T::Capacity).isEmpty());
    // Rain failures stop before the flows are written; material and zero-flow stops come after
    // them.
    QCOMPARE(!table.cell(1, T::DesignFlow).isEmpty(), flowsWritten);
    QVERIFY(table.cell(1, T::Velocity).isEmpty());
    // The row after the stop is never reached.
    QVERIFY(table.cell(2, T::Intensity).isEmpty());
}

void TestCalcNetwork::bookDataIsTheTableWithTheHeader()
{
    Rig rig;
    SegmentTable table = tableOf(
        {inputRow(u"50.00"_s, u"0.5000"_s, u"0.650"_s), inputRow(u"60.00"_s, u"0.3000"_s, u"0.900"_s)});
    QCOMPARE(rig.run(table).kind, NetworkOutcome::Done);
    // Only the city of the header is checked; the other fields are just passed through.
    const CalcBookHeader header{u"广东"_s, u"广州"_s, kPipe, u"3"_s, u"q=…"_s, {}};
    const CalcBookData data = CalcBookDataOf(table, header);
    // The book carries the table's rows as they stand after the run, segment numbers included.
    QCOMPARE(data.rows, table.rows());
    QCOMPARE(data.header.city, u"广州"_s);
    QCOMPARE(data.rows.at(1).at(T::Number), u"2-3"_s);
}

void TestCalcNetwork::namedChainInAnyOrderIsTheDefaultLine()
{
    // The line of today, and the same segments named and stored outfall first.
    const QList<QStringList> line = {inputRow(u"47.00"_s, u"0.2000"_s, u"0.650"_s),
                                     inputRow(u"53.00"_s, u"0.3000"_s, u"0.750"_s),
                                     inputRow(u"61.00"_s, u"0.2500"_s, u"0.850"_s, kPipe, u"2.0"_s),
                                     inputRow(u"30.00"_s, u"0.0100"_s, u"0.900"_s)};
    Rig rig;
    SegmentTable plain = tableOf(line);
    QCOMPARE(rig.run(plain).kind, NetworkOutcome::Done);
    QList<QStringList> reversed;
    // Reversing the rows puts the outfall first. The names Y1…Y5 keep the flow direction, with
    // Y1>Y2 at the head.
    for (int r = int(line.size()) - 1; r >= 0; --r) {
        QStringList row = line.at(r);
        row[T::StartNode] = u"Y%1"_s.arg(r + 1);
        row[T::EndNode] = u"Y%1"_s.arg(r + 2);
        reversed << row;
    }
    SegmentTable named = tableOf(reversed);
    QCOMPARE(rig.run(named).kind, NetworkOutcome::Done);
    for (int r = 0; r < plain.rowCount(); ++r) {
        // Row r of the plain table is row n − 1 − r of the named one.
        const int m = plain.rowCount() - 1 - r;
        QCOMPARE(named.cell(m, T::Number), u"Y%1-Y%2"_s.arg(r + 1).arg(r + 2));
        // Every computed column matches the plain run, so naming and storage order do not change
        // any result.
        for (int c = 1; c < T::kLineColumns; ++c)
            QCOMPARE(named.cell(m, c), plain.cell(r, c));
        // Columns from kLineColumns on are blank in the plain table. The named table may hold text
        // there before GroundStart, but from GroundStart on it must be blank too.
        for (int c = T::kLineColumns; c < T::kColumns; ++c)
            QVERIFY(plain.cell(r, c).isEmpty() && (c < T::GroundStart || named.cell(m, c).isEmpty()));
    }
    QCOMPARE(named.totalArea, plain.totalArea);
    QCOMPARE(named.totalLength, plain.totalLength);
}

void TestCalcNetwork::junctionTakesTheLongerPath_data()
{
    QTest::addColumn<QString>("lengthY1");
    QTest::addColumn<QString>("lengthY2");
    QTest::newRow("first branch longer") << u"400.00"_s << u"20.00"_s;
    QTest::newRow("second branch longer") << u"20.00"_s << u"400.00"_s;
}

void TestCalcNetwork::junctionTakesTheLongerPath()
{
    QFETCH(QString, lengthY1);
    QFETCH(QString, lengthY2);
    Rig rig;
    // The junction segment stands first: the run must still take both branches before it.
    SegmentTable table = tableOf({segment(u"J1>W1"_s, u"0.1000"_s, u"0.700"_s),
                                  segment(u"Y1>J1"_s, u"0.2000"_s, u"0.700"_s, lengthY1),
                                  segment(u"Y2>J1"_s, u"0.3000"_s, u"0.700"_s, lengthY2)});
    QCOMPARE(rig.run(table).kind, NetworkOutcome::Done);
    QCOMPARE(table.cell(0, T::Number), u"J1-W1"_s);
    // Both heads start at t1 = 10.
    QCOMPARE(table.cell(1, T::ConcentrationTime), u"10.000"_s);
    QCOMPARE(table.cell(2, T::ConcentrationTime), u"10.000"_s);
    const double viaY1 = number(table.cell(1, T::ConcentrationTime)) + number(table.cell(1, T::FlowTime));
    const double viaY2 = number(table.cell(2, T::ConcentrationTime)) + number(table.cell(2, T::FlowTime));
    QVERIFY(std::abs(viaY1 - viaY2) > 1); // the lengths make the paths differ
    // The junction's time is the later of the two arrivals, each being the head's time plus its
    // flow time; 400 m against 20 m makes them differ by more than a minute.
    QCOMPARE(table.cell(0, T::ConcentrationTime), FormatRounded(std::max(viaY1, viaY2), 3));
    QCOMPARE(table.cell(0, T::CarriedArea), u"0.5000"_s);
    QCOMPARE(table.totalArea, u"0.6000"_s);
    QCOMPARE(rig.rain.calls.size(), 3);
    // The last call is J1>W1 with 0.1 + 0.2 + 0.3 ha = 6000 m², and its t equals the written cell.
    QCOMPARE(rig.rain.calls.last().F, 6000.0);
    QCOMPARE(rig.rain.calls.last().t, number(table.cell(0, T::ConcentrationTime)));
}

void TestCalcNetwork::meanRunoffOverTwoBranches()
{
    Rig rig;
    // Y0 > Y1 > J1 carries 0.1 ha at 0.5 into Y1 > J1 (0.2 ha at 0.9); Y2 > J1 0.2 ha at 0.5;
    // J1 > W1 0.1 ha at 0.6.
    SegmentTable table =
        tableOf({segment(u"Y0>Y1"_s, u"0.1000"_s, u"0.500"_s), segment(u"Y1>J1"_s, u"0.2000"_s, u"0.900"_s),
                 segment(u"Y2>J1"_s, u"0.2000"_s, u"0.500"_s), segment(u"J1>W1"_s, u"0.1000"_s, u"0.600"_s)});
    QCOMPARE(rig.run(table).kind, NetworkOutcome::Done);
    // (0.9 × 0.2 + 0.5 × 0.1) ÷ 0.3 = 0.76667
    QCOMPARE(table.cell(1, T::MeanRunoff), u"0.767"_s);
    // (0.6 × 0.1 + 0.767 × 0.3 + 0.5 × 0.2) ÷ 0.6 = 0.65017, from the written 0.767
    QCOMPARE(table.cell(3, T::MeanRunoff), u"0.650"_s);
    QCOMPARE(table.cell(3, T::CarriedArea), u"0.5000"_s);
    // The coefficient is passed as written, 0.650.
    QCOMPARE(rig.rain.calls.last().psi, 0.65);
    QCOMPARE(rig.rain.calls.last().F, 6000.0);
}

void TestCalcNetwork::extraFlowsAreCarried_data()
{
    QTest::addColumn<QStringList>("extras"); // of Y1>J1, Y2>J1, J1>J2, J2>W1
    QTest::addColumn<double>("atOutfall_ls");
    QTest::newRow("none") << QStringList{u"0.00"_s, u"0.00"_s, u"0.00"_s, u"0.00"_s} << 0.0;
    // The blank extra cell on J1>J2 counts as 0, while the 12.50 from Y1>J1 is still carried
    // through it to the outfall.
    QTest::newRow("at a head, two segments up")
        << QStringList{u"12.50"_s, u"0.00"_s, u""_s, u"0.00"_s} << 12.5;
    QTest::newRow("on both branches") << QStringList{u"12.50"_s, u"7.25"_s, u"0.00"_s, u"0.00"_s} << 19.75;
    QTest::newRow("everywhere") << QStringList{u"1.00"_s, u"2.00"_s, u"3.00"_s, u"4.00"_s} << 10.0;
}

void TestCalcNetwork::extraFlowsAreCarried()
{
    QFETCH(QStringList, extras);
    QFETCH(double, atOutfall_ls);
    Rig rig;
    SegmentTable table =
        tableOf({segment(u"Y1>J1"_s, u"0.2000"_s, u"0.700"_s), segment(u"Y2>J1"_s, u"0.3000"_s, u"0.700"_s),
                 segment(u"J1>J2"_s, u"0.1000"_s, u"0.700"_s), segment(u"J2>W1"_s, u"0.1000"_s, u"0.700"_s)});
    for (int r = 0; r < 4; ++r)
        table.setCell(r, T::ExtraFlow, extras.at(r));
    QCOMPARE(rig.run(table).kind, NetworkOutcome::Done);
    // Rebuilds each call's rain flow from what the rain was asked, so the expected design flows do
    // not depend on the rounding of the intensity cell.
    const auto rainFlow = [&rig](int call) {
        const TestRain::Call &c = rig.rain.calls.at(call);
        return c.psi * TestRain::intensity(c.P, c.t) * c.F / 10000;
    };
    // Computing order is the row order here; J1>J2 carries both branches' extras.
    const double atJ1 =
        number(extras.at(0)) + number(extras.at(1)) + (extras.at(2).isEmpty() ? 0 : number(extras.at(2)));
    QCOMPARE(table.cell(2, T::DesignFlow), FormatRounded(rainFlow(2) + atJ1, 2));
    // At the outfall all four extras add up: in the last case 1 + 2 + 3 + 4 = 10 L/s.
    QCOMPARE(table.cell(3, T::DesignFlow), FormatRounded(rainFlow(3) + atOutfall_ls, 2));
    // Sizing uses the carried flow too.
    QVERIFY(fullFlow_ls(number(table.cell(3, T::InnerDiameter)), 3) >= rainFlow(3) + atOutfall_ls);
}

void TestCalcNetwork::keepUpstreamFlow_data()
{
    QTest::addColumn<bool>("keep");
    QTest::newRow("off: the flow may shrink") << false;
    QTest::newRow("on: never below the incoming flow") << true;
}

void TestCalcNetwork::keepUpstreamFlow()
{
    QFETCH(bool, keep);
    Rig rig;
    // When set, a segment's design flow is never below the flow that enters it.
    rig.settings.keepUpstreamFlow = keep;
    // A long first pipe and almost no new area below it: the later rain is weaker.
    SegmentTable table = tableOf(
        {inputRow(u"900.00"_s, u"1.0000"_s, u"0.700"_s), inputRow(u"50.00"_s, u"0.0001"_s, u"0.700"_s)});
    QCOMPARE(rig.run(table).kind, NetworkOutcome::Done);
    // Worked: 1 ha at ψ 0.7 and t = 10 needs about 130 L/s and gets DN500. At about 1.05 m/s, 900
    // m adds about 14 minutes, so the second call's t is about 24 and its flow only about 82 L/s.
    const TestRain::Call &c = rig.rain.calls.at(1);
    const QString computed = FormatRounded(c.psi * TestRain::intensity(c.P, c.t) * c.F / 10000, 2);
    QVERIFY(number(computed) < number(table.cell(0, T::DesignFlow)));
    // Off, the computed smaller flow is written; on, the first segment's written flow is copied.
    QCOMPARE(table.cell(1, T::DesignFlow), keep ? table.cell(0, T::DesignFlow) : computed);
}

// Re-checks with the diameters kept, so that every height is known: h is the nominal diameter
// (the run is not by inner diameter). The expected levels are worked by hand.
void TestCalcNetwork::levels_data()
{
    QTest::addColumn<QList<QStringList>>("rows");
    // The minimum cover in m, as text; the run checks it lies between 0 and 10.
    QTest::addColumn<QString>("cover");
    QTest::addColumn<QString>("checked");      // start node of the row checked
    QTest::addColumn<QStringList>("expected"); // invert start, end, depth start, end
    // Y1>J1 DN500, 100 m at 3‰: 10 − 0.7 − 0.5 = 8.800, end 8.500, crown 9.000.
    // Y2>J1 DN200, 50 m at 3‰: 10 − 0.7 − 0.2 = 9.100, end 8.950.
    const QList<QStringList> junction = {
        leveled(u"Y1>J1"_s, u"DN500"_s, u"100.00"_s, u"3.0"_s, u"10.000"_s, u"10.000"_s),
        leveled(u"Y2>J1"_s, u"DN200"_s, u"50.00"_s, u"3.0"_s, u"10.000"_s, u"10.000"_s)};
    // A larger pipe out of J1: crowns matched with the larger incoming pipe, 8.5 + 0.5 − 0.6.
    QTest::newRow("crown match at a junction of two sizes")
        << (junction + QList<QStringList>{leveled(u"J1>W1"_s, u"DN600"_s, u"80.00"_s, u"3.0"_s, u"10.000"_s,
                                                  u"10.000"_s)})
        << u"0.7"_s << u"J1"_s << QStringList{u"8.400"_s, u"8.160"_s, u"1.600"_s, u"1.840"_s};
    // A smaller pipe out of J1 (steeper): its crown would sit lower, but its invert may not stand
    // above the incoming invert 8.500.
    QTest::newRow("outgoing invert never above an incoming one")
        << (junction + QList<QStringList>{leveled(u"J1>W1"_s, u"DN300"_s, u"80.00"_s, u"3.0"_s, u"10.000"_s,
                                                  u"10.000"_s)})
        << u"0.7"_s << u"J1"_s << QStringList{u"8.500"_s, u"8.260"_s, u"1.500"_s, u"1.740"_s};
    // Ground rising downstream: the start's cover governs, 10 − 0.7 − 0.3.
    QTest::newRow("cover governed at the start")
        << QList<QStringList>{leveled(u"Y1>W1"_s, u"DN300"_s, u"50.00"_s, u"3.0"_s, u"10.000"_s, u"12.000"_s)}
        << u"0.7"_s << u"Y1"_s << QStringList{u"9.000"_s, u"8.850"_s, u"1.000"_s, u"3.150"_s};
    QTest::newRow("cover of 0.6 m under a footway")
        << QList<QStringList>{leveled(u"Y1>W1"_s, u"DN300"_s, u"50.00"_s, u"3.0"_s, u"10.000"_s, u"12.000"_s)}
        << u"0.6"_s << u"Y1"_s << QStringList{u"9.100"_s, u"8.950"_s, u"0.900"_s, u"3.050"_s};
    // Ground falling downstream: the end's cover governs, 10 − 0.7 − 0.3 + 0.15.
    QTest::newRow("cover governed at the end")
        << QList<QStringList>{leveled(u"Y1>W1"_s, u"DN300"_s, u"50.00"_s, u"3.0"_s, u"12.000"_s, u"10.000"_s)}
        << u"0.7"_s << u"Y1"_s << QStringList{u"9.150"_s, u"9.000"_s, u"2.850"_s, u"1.000"_s};
    // A ditch 0.3 m deep: its height is 0.3 + 0.2 freeboard, no cover: 10 − 0.5.
    QStringList ditch = leveled(u"Y1>W1"_s, u"0.5"_s, u"50.00"_s, u"3.0"_s, u"10.000"_s, u"10.000"_s);
    ditch[T::Material] = u"矩形明沟 n=0.013"_s;
    ditch[T::InnerDiameter] = u"0.5×0.3"_s;
    QTest::newRow("ditch height with freeboard")
        << QList<QStringList>{ditch} << u"0.7"_s << u"Y1"_s
        << QStringList{u"9.500"_s, u"9.350"_s, u"0.500"_s, u"0.650"_s};
    // The ditch below a pipe: crowns matched, 8.5 + 0.5 − 0.5 … against its own 10 − 0.5.
    QStringList ditchBelow = ditch;
    ditchBelow[T::StartNode] = u"J1"_s;
    QTest::newRow("ditch below a junction")
        << (junction + QList<QStringList>{ditchBelow}) << u"0.7"_s << u"J1"_s
        << QStringList{u"8.500"_s, u"8.350"_s, u"1.500"_s, u"1.650"_s};
}

void TestCalcNetwork::levels()
{
    QFETCH(QList<QStringList>, rows);
    QFETCH(QString, cover);
    QFETCH(QString, checked);
    QFETCH(QStringList, expected);
    Rig rig;
    // minCover is passed as text, as the settings hold it.
    rig.settings.minCover = cover;
    SegmentTable table = tableOf(rows);
    // A re-check keeps the kept diameters, so the heights are the ones the worked levels assume.
    const NetworkOutcome out = rig.run(table, true);
    QVERIFY2(out.kind == NetworkOutcome::Done, qPrintable(out.message));
    const int r = rowFrom(table, checked);
    QCOMPARE((QStringList{table.cell(r, T::InvertStart), table.cell(r, T::InvertEnd),
                          table.cell(r, T::DepthStart), table.cell(r, T::DepthEnd)}),
             expected);
    // The initial run chooses the sizes; every outgoing invert still stays at or below each incoming.
    QCOMPARE(rig.run(table).kind, NetworkOutcome::Done);
    for (int row = 0; row < table.rowCount(); ++row) {
        const int down = rowFrom(table, table.endNode(row));
        // Whenever a segment leaves this row's end node, its start invert may not sit above this
        // row's end invert.
        if (down >= 0)
            QVERIFY(number(table.cell(down, T::InvertStart)) <= number(table.cell(row, T::InvertEnd)));
        // Depth is ground minus invert. With 0.6 m cover a DN200 still gives 0.8 m, so pipes stay
        // at 0.7 m or more. Ditches, whose materials share the word checked here, have no cover.
        QVERIFY(number(table.cell(row, T::DepthEnd)) >= 0.7 ||
                table.cell(row, T::Material).contains(u"明沟"_s));
    }
}

void TestCalcNetwork::dropsAtAJunction_data()
{
    QTest::addColumn<QString>("slope"); // of Y1>J1, 100 m: its end invert is 8.800 − the fall
    QTest::addColumn<QString>("finding");
    // Y2>J1 ends at 8.950; J1>W1 (DN500) matches crowns with Y1>J1 (DN500), so the drop from
    // Y2>J1 is 8.950 − (8.800 − fall).
    QTest::newRow("0.9 m") << u"7.5"_s << QString();
    // Worked: 7.5 ‰ over 100 m falls 0.75, so Y1>J1 ends at 8.050 and the drop from 8.950 is
    // 0.900, with no finding. 9.5 ‰ gives 1.100 and 19.5 ‰ gives 2.100, and the two texts differ.
    QTest::newRow("1.1 m") << u"9.5"_s << u"跌水1.100 m，宜设跌水井"_s;
    QTest::newRow("2.1 m") << u"19.5"_s << u"跌水2.100 m，应设跌水井"_s;
}

void TestCalcNetwork::dropsAtAJunction()
{
    QFETCH(QString, slope);
    QFETCH(QString, finding);
    Rig rig;
    SegmentTable table =
        tableOf({leveled(u"Y1>J1"_s, u"DN500"_s, u"100.00"_s, slope, u"10.000"_s, u"10.000"_s),
                 leveled(u"Y2>J1"_s, u"DN200"_s, u"50.00"_s, u"3.0"_s, u"10.000"_s, u"10.000"_s),
                 leveled(u"J1>W1"_s, u"DN500"_s, u"80.00"_s, u"3.0"_s, u"10.000"_s, u"10.000"_s)});
    const NetworkOutcome out = rig.run(table, true);
    QCOMPARE(out.kind, NetworkOutcome::Done);
    QList<DesignFinding> drops;
    for (const DesignFinding &f : out.findings) {
        // Drop findings are picked out by the clause they cite.
        if (f.clause.endsWith(u"第5.5.1条"_s))
            drops << f;
    }
    if (finding.isEmpty()) {
        QVERIFY(drops.isEmpty());
        return;
    }
    QCOMPARE(drops.size(), 1);
    QCOMPARE(drops.first().text, finding);
    QCOMPARE(drops.first().level, DesignFinding::Notice); // guidance, never an error
    // The drop is reported on the segment leaving the junction, J1-W1 in row 2.
    QCOMPARE(drops.first().row, 2);
    QCOMPARE(drops.first().segment, u"J1-W1"_s);
}

void TestCalcNetwork::networkInputsRefusedWithNothingChanged_data()
{
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<QString>("cover");
    QTest::addColumn<QString>("message");
    const auto level = [](const QString &nodes, const QString &gs, const QString &ge) {
        return leveled(nodes, QString(), u"50.00"_s, u"3.0"_s, gs, ge);
    };
    // Each case is refused before any rain call and before any cell changes, whether the problem
    // is the network's shape, a node name, the ground levels or the cover.
    QTest::newRow("split")
        << QList<QStringList>{segment(u"A>B"_s, u"0.1"_s, u"0.6"_s), segment(u"B>C"_s, u"0.1"_s, u"0.6"_s),
                              segment(u"B>D"_s, u"0.1"_s, u"0.6"_s)}
        << u"0.7"_s
        << u"出错：节点“B”是第2行管段“B-C”和第3行管段“B-D”的起点：一个节点只能有一个出流管段，不能分流"_s;
    QTest::newRow("cycle") << QList<QStringList>{segment(u"A>B"_s, u"0.1"_s, u"0.6"_s),
                                                 segment(u"B>A"_s, u"0.1"_s, u"0.6"_s)}
                           << u"0.7"_s
                           << u"出错：管段形成环路：第1行管段“A-B”、第2行管段“B-A”。排水管网不能首尾相连"_s;
    QTest::newRow("start is end") << QList<QStringList>{segment(u"A>A"_s, u"0.1"_s, u"0.6"_s)} << u"0.7"_s
                                  << u"出错：第1行管段“A-A”的起点与终点相同"_s;
    // The empty start still shows in the message under the number renumber gives it, "1-B".
    QTest::newRow("empty name") << QList<QStringList>{segment(u">B"_s, u"0.1"_s, u"0.6"_s)} << u"0.7"_s
                                << u"出错：第1行管段“1-B”的起点为空，请填写节点名称"_s;
    QTest::newRow("ground level not a number")
        << QList<QStringList>{level(u"A>B"_s, u"10.000"_s, u"abc"_s)} << u"0.7"_s
        << u"出错：管段“A-B”的地面标高(终)m“abc”不是有效的数值"_s;
    QTest::newRow("ground level beyond 9000 m")
        << QList<QStringList>{level(u"A>B"_s, u"-9000.5"_s, u"10"_s)} << u"0.7"_s
        << u"出错：管段“A-B”的地面标高(起)m“-9000.5”应在-9000到9000之间"_s;
    // Ground levels are all or nothing: once any segment has them, every segment needs both ends.
    QTest::newRow("levels on some segments only")
        << QList<QStringList>{level(u"A>B"_s, u"10.000"_s, u"9.900"_s), segment(u"B>C"_s, u"0.1"_s, u"0.6"_s)}
        << u"0.7"_s << u"出错：管段“B-C”的地面标高(起)m为空：表中已有地面标高，每个管段两端都应填写"_s;
    // The two segments ending at J give its ground as 9.900 and 9.901, and a 1 mm difference is
    // enough to refuse.
    QTest::newRow("a node's two ground levels")
        << QList<QStringList>{level(u"A>J"_s, u"10.000"_s, u"9.900"_s),
                              level(u"C>J"_s, u"10.000"_s, u"9.901"_s),
                              level(u"J>W"_s, u"9.900"_s, u"9.800"_s)}
        << u"0.7"_s
        << u"出错：节点“J”的地面标高不一致：管段“A-J”的地面标高(终)m为9.900，管段“C-J”的地面标高(终)m为9.901"_s;
    const QList<QStringList> plain{segment(u"A>B"_s, u"0.1"_s, u"0.6"_s)};
    QTest::newRow("negative cover") << plain << u"-0.1"_s << u"出错：最小覆土m“-0.1”应在0到10之间"_s;
    QTest::newRow("cover above 10 m") << plain << u"10.5"_s << u"出错：最小覆土m“10.5”应在0到10之间"_s;
    // Text that is not a number gets the range message, not the not-a-number one.
    QTest::newRow("cover not a number") << plain << u"abc"_s << u"出错：最小覆土m“abc”应在0到10之间"_s;
}

void TestCalcNetwork::networkInputsRefusedWithNothingChanged()
{
    QFETCH(QList<QStringList>, rows);
    QFETCH(QString, cover);
    Rig rig;
    rig.settings.minCover = cover;
    SegmentTable table = tableOf(rows);
    // A stale intensity shows that a refused run clears nothing either.
    table.setCell(0, T::Intensity, u"old"_s);
    const SegmentTable before = table;
    const NetworkOutcome out = rig.run(table);
    QCOMPARE(out.kind, NetworkOutcome::Stopped);
    QTEST(out.message, "message");
    QCOMPARE(table.rows(), before.rows());
    QCOMPARE(table.totalArea, before.totalArea);
    QVERIFY(rig.rain.calls.isEmpty());
}

void TestCalcNetwork::stopInComputingOrderKeepsEarlierBranches()
{
    Rig rig;
    // Stored outfall first; the branch in the middle row is far too large for the pipes (M1). Of
    // the two heads the last row goes first.
    SegmentTable table =
        tableOf({segment(u"J1>W1"_s, u"0.1000"_s, u"0.700"_s), segment(u"Y2>J1"_s, u"40.0000"_s, u"0.900"_s),
                 segment(u"Y1>J1"_s, u"0.2000"_s, u"0.700"_s)});
    // Results left by an older run below the stop, which a check of that row would find fault with.
    table.setCell(0, T::Velocity, u"0.10"_s);
    table.setCell(0, T::Capacity, u"1.000"_s);
    table.setCell(0, T::DesignFlow, u"9.00"_s);
    // The stale flow 9.00 above the capacity 1.000 on row 0 would give findings if that row were
    // checked.
    const NetworkOutcome out = rig.run(table);
    QCOMPARE(out.kind, NetworkOutcome::Stopped);
    QCOMPARE(out.stopRow, 1);
    QCOMPARE(out.message, m1(u"Y2-J1"_s));
    // Y1>J1, the last row, is computed first and keeps its results.
    QVERIFY(!table.cell(2, T::Capacity).isEmpty()); // computed before the stop
    QVERIFY(!table.cell(1, T::DesignFlow).isEmpty());
    QCOMPARE(table.cell(0, T::Velocity), u"0.10"_s); // below the stop: as it was
    // The outfall row is never reached, so its intensity stays blank, and every finding belongs to
    // row 2.
    QVERIFY(table.cell(0, T::Intensity).isEmpty());
    // The design check speaks only of what the run computed.
    for (const DesignFinding &f : out.findings)
        QCOMPARE(f.row, 2);
}

void TestCalcNetwork::largeNetworks_data()
{
    QTest::addColumn<bool>("tree");
    QTest::newRow("chain of 20000") << false;
    QTest::newRow("tree of 20000") << true;
}

void TestCalcNetwork::largeNetworks()
{
    QFETCH(bool, tree);
    const int n = 20000;
    // Segment k ends at node k / 2 (a binary tree) or k − 1 (a chain); node 0 is the outfall.
    // The rows stand outfall first. Only the heads bring area, so that DN200 carries everything.
    QList<QStringList> rows;
    rows.reserve(n);
    for (int k = 1; k <= n; ++k) {
        // In the tree, no segment ends at N10001…N20000, which are the heads with 2k > n: 10000 of
        // them, n − n/2. In the chain only k = n is a head.
        const bool head = tree ? 2 * k > n : k == n;
        QStringList row = segment(u"N%1>N%2"_s.arg(k).arg(tree ? k / 2 : k - 1), head ? u"0.0001"_s : u"0"_s,
                                  u"0.500"_s, u"1.00"_s, u"3.0"_s);
        rows << row;
    }
    Rig rig;
    SegmentTable table = tableOf(rows);
    const NetworkOutcome out = rig.run(table);
    QVERIFY2(out.kind == NetworkOutcome::Done, qPrintable(out.message));
    // The run makes one rain call per segment, 20000, with no stop.
    QCOMPARE(rig.rain.calls.size(), n);
    // Tree: 10000 × 0.0001 = 1.0000 ha; chain: 0.0001 ha. N1>N0 has no area of its own and is the
    // only segment into N0, so it carries the whole total.
    QCOMPARE(table.totalArea, FormatRounded((tree ? n - n / 2 : 1) * 0.0001, 4));
    QCOMPARE(table.cell(0, T::CarriedArea), FormatRounded((tree ? n - n / 2 : 1) * 0.0001, 4));
    // Results and findings of equal text share one string, not one per cell: a network this size
    // would otherwise hold hundreds of thousands of them.
    for (const int column : {T::Diameter, T::Velocity, T::Capacity, T::Fall}) {
        QCOMPARE(table.cell(n - 1, column), table.cell(n - 2, column));
        // Equal constData shows the two cells share one string buffer, not just equal text.
        QCOMPARE(table.cell(n - 1, column).constData(), table.cell(n - 2, column).constData());
    }
    QList<DesignFinding> small;
    for (const DesignFinding &finding : out.findings) {
        if (finding.text.startsWith(u"管径DN200小于"_s))
            small << finding;
    }
    // At least two small-diameter findings are needed for the shared text and clause to be
    // checked.
    QVERIFY(small.size() >= 2);
    QCOMPARE(small.constLast().text.constData(), small.constFirst().text.constData());
    QCOMPARE(small.constLast().clause.constData(), small.constFirst().clause.constData());
}

// Runs the slots without creating an application object.
QTEST_APPLESS_MAIN(TestCalcNetwork)
#include "tst_calcnetwork.moc"

// The run attaches the design check: the initial run sizes every pipe to its flow, a re-check with
// more rain keeps the diameters and finds the shortfall, and a stopped run checks only the rows
// above the stop.
void TestCalcNetwork::runsCarryTheDesignCheck()
{
    Rig rig;
    SegmentTable table = tableOf({inputRow(u"50.00"_s, u"0.5000"_s, u"0.650"_s, kPipe, u"3.0"_s),
                                  inputRow(u"40.00"_s, u"0.3000"_s, u"0.650"_s, kPipe, u"3.0"_s)});
    NetworkOutcome out = rig.run(table);
    QCOMPARE(out.kind, NetworkOutcome::Done);
    // The initial run sizes every pipe to its flow, so there are no errors and no finding cites
    // the capacity clause.
    QVERIFY(!HasDesignErrors(out.findings));
    for (const DesignFinding &finding : out.findings)
        QVERIFY2(!finding.clause.endsWith(u"第5.2.4条"_s), qPrintable(finding.text));

    // Tripled rain on a re-check keeps the chosen diameters, so the flow now exceeds the capacity.
    rig.rain.scale = 3;
    out = rig.run(table, true);
    QCOMPARE(out.kind, NetworkOutcome::Done);
    QVERIFY(HasDesignErrors(out.findings));
    const DesignFinding &error = *std::find_if(out.findings.begin(), out.findings.end(),
                                               [](const auto &f) { return f.level == DesignFinding::Error; });
    // The first error is on row 0, segment "1-2", with its level text and full clause.
    QCOMPARE(error.row, 0);
    QCOMPARE(error.segment, u"1-2"_s);
    QCOMPARE(error.levelText(), u"错误"_s);
    QCOMPARE(error.clause, u"GB 50014-2021 第5.2.4条"_s);
    QVERIFY(number(table.cell(0, T::DesignFlow)) > number(table.cell(0, T::Capacity)));
    // The finding quotes the written design flow and capacity cells.
    QVERIFY2(error.text.contains(table.cell(0, T::DesignFlow)) &&
                 error.text.contains(table.cell(0, T::Capacity)),
             qPrintable(error.text));

    // The second segment finds no formula: only the first is checked.
    rig.rain.calls.clear();
    // Calls were cleared, so index 1 is this run's second request, the second row.
    rig.rain.noFormulaAt = 1;
    out = rig.run(table, true);
    QCOMPARE(out.kind, NetworkOutcome::Stopped);
    // Only row 0 was computed before the stop, so every finding belongs to it.
    QVERIFY(!out.findings.isEmpty());
    for (const DesignFinding &finding : out.findings)
        QCOMPARE(finding.row, 0);
}
