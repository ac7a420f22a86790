#pragma once

#include "calc/FormulaUse.h"
#include "catalogue/PipeMaterials.h"
#include "network/CalcBook.h"
#include "network/DesignChecks.h"

#include <QString>

class SegmentTable;

// The rain of one segment by the rational method: the storm intensity q for the return period and
// the concentration time at the segment's head, and the rain flow ψ·q·F ÷ 10000 of the area that
// drains through it. The main calculation of the window and of the command line serves it (the
// session implements it over its storm calculation); tests give simpler ones.
struct SegmentRain
{
    enum Kind {
        Computed,  // the fields below hold this segment's values
        NoFormula, // the city has no formula for this P and t
        Failed,    // errorMessage says why
    };
    Kind kind = Failed;
    double intensity_LSha = 0; // q, L/s·ha
    double flow_ls = 0;        // ψ·q·F ÷ 10000, L/s
    double flow_m3s = 0;       // the same in m³/s
    FormulaUse formula;        // the formula that gave q (Computed)
    QString errorMessage;
};

class SegmentRainSource
{
public:
    virtual ~SegmentRainSource() = default;
    // P in years, t in minutes, F in m², ψ the mean runoff coefficient of F.
    virtual SegmentRain rain(double P_years, double t_min, double F_m2, double psi) = 0;
};

// What a run takes besides the table: the numbers the main calculation read from the window.
struct NetworkSettings
{
    double t1_min = 0;                        // ground concentration time t1 (EditStormTime in mode 4)
    double defaultSlope_permille = 0;         // EditHengGuanPoDu: fills blank slope cells
    bool byInner = false;                     // "按内径计算": hydraulics on inner diameters
    bool recheck = false;                     // 复算: keep diameters and depths; else 初算 chooses them
    QString minCover = QStringLiteral("0.7"); // 最小覆土m under a pipe's crown, as typed; 0 to 10
    bool keepUpstreamFlow = false; // 下游设计流量不小于上游: no segment carries less than it receives
    PipeSource pipes;
};

struct NetworkOutcome
{
    enum Kind {
        Empty,   // the table holds no segment: nothing done, no message
        Done,    // every segment computed
        Stopped, // message shows in an error box ("错误"); the table as the run left it
    };
    Kind kind = Empty;
    QString message; // the box's whole text, lines joined by CR LF
    int stopRow = -1;
    // The design check of the segments the run computed (all of them when Done, those above the
    // stopping row when Stopped); none when Empty.
    QList<DesignFinding> findings;
    // Per data row, the formula that gave its intensity; an invalid use for a row the run did not
    // reach. Kept beside the table, never in its cells.
    QList<FormulaUse> formulas;
};

// The initial run (初算) or the re-check (复算) of the whole network (NetworkTopology), every
// segment after all of its incoming ones. First, on every row: totals, carried-in areas (the own
// and carried areas of the incoming segments), default slopes, falls, mean runoff coefficients
// (weighted by the areas that flow in) and t1 as the concentration time of every head segment.
// Then per segment in that order: its concentration time (the longest of the incoming segments'
// time plus flow time), rain, design flow (rain flow plus the extra flow of this segment and of
// every segment upstream; with keepUpstreamFlow at least the largest incoming design flow),
// hydraulics and, when the table has ground levels, invert levels (crowns matched with the
// incoming segments, never above an incoming invert, deep enough for the minimum cover at both
// ends; a ditch's height is its water depth and 0.2 m freeboard, with no cover) and burial
// depths. Each number is written rounded and read back as written.
//
// A table that is no tree (a split, a cycle, bad node names), ground levels on some segments only,
// a level that is not a number or beyond ±9000 m, a node whose ground level differs between two
// segments, a minimum cover outside 0 to 10 m, a cell that must be a number and is not, a segment
// without area and any other error before the segments are run stop the run with nothing changed.
// A stop while running the segments (a pipe too small, a ditch too shallow, no diameter or depth
// to re-check, a segment without formula, any error) leaves the segments computed before it, the
// stopping row with its time, intensity, unit flow and design flow, and the later rows as they
// were.
NetworkOutcome CalcNetwork(SegmentTable &table, const NetworkSettings &settings, SegmentRainSource &rain);

// The book's data: the header texts of the run and the table's data rows.
CalcBookData CalcBookDataOf(const SegmentTable &table, const CalcBookHeader &header);
