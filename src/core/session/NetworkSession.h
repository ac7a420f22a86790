#pragma once

#include "calc/StormCalc.h"
#include "network/CalcBook.h"
#include "network/CalcNetwork.h"

class Session;
class SegmentTable;

// The detailed line run through the session: each segment's rain comes from the session's main
// calculation in mode 4, fed with the segment's P, t, F and ψ, as the window and the command line
// compute it.
struct NetworkRunResult
{
    // t1 or the default slope is not a positive number: the balloon of that input, and nothing ran.
    bool refused = false;
    QString input;       // "EditStormTime" or "EditHengGuanPoDu"
    QString balloonText; // "出错：[地面集水t1(分钟)]数值有误，请检查！"
    NetworkOutcome outcome;
    // The main calculation of the last segment that reached it (its formula, for the formula panel
    // and the book); kind Idle when none did.
    // Its conditionNote, when any segment's P or t lie outside the conditions of the formula that
    // gave its intensity, names those segments (NetworkConditionSummary).
    CalcOutcome lastCalculation;
    // One line per such segment: "管段1-2：注意：P=…年、t=…min 超出该公式的适用条件（…）".
    QStringList conditionNotes;
};

// The notes of the segments whose formula was taken outside its conditions, one per segment.
QStringList NetworkConditionNotes(const SegmentTable &table, const QList<FormulaUse> &formulas);
// "注意：管段1-2、2-3的P、t超出所用公式的适用条件", or empty when every segment kept within them.
QString NetworkConditionSummary(const SegmentTable &table, const QList<FormulaUse> &formulas);

// Runs the initial calculation or the re-check over the table. panelInputs are the main window's
// inputs (t1, the default slope, the default material, "按内径计算"); the mode is taken as 4.
// minCover (最小覆土m, as typed) and keepUpstreamFlow (下游设计流量不小于上游) are the
// panel's network settings.
NetworkRunResult CalculateNetwork(Session &session, SegmentTable &table, CalcInputs panelInputs, bool recheck,
                                  const QString &minCover = QStringLiteral("0.7"),
                                  bool keepUpstreamFlow = false);

// The main calculation of mode 4 between runs: the formula the head of the line takes, for the
// return period in EditRepeatYear (the state's when it does not read) and t = t1, so the formula
// shown follows t1 before any run. A bad t1 or default slope is refused as the run refuses it.
CalcOutcome CalculateLineHead(Session &session, CalcInputs panelInputs);

// The header of the calculation book after a run: the selected province and city, the default
// material, the return period of the calculation state (that of the last segment computed) and
// the printed formula the main calculation last used; when the run's segments (`formulas`, per
// row as the run left them) used more than one formula, CalcBookSeveralFormulasText() instead.
CalcBookHeader CalcBookHeaderOf(Session &session, const QString &defaultMaterial,
                                const QList<FormulaUse> &formulas = {});

// The basis sheet of the book after a run: the region, the formula the main calculation last used
// with its type, source, area and conditions ("自定义" for the user's own formula), t1 and the
// default slope of the calculation state, byInner as "按内径计算", the catalogue and program
// versions, the standard, and the design check of the table as it will be printed. With the run's
// formulas per row, every formula used with its segments and those outside its conditions; with
// more than one, the formula row says so and the source row names every source.
CalcBookBasis CalcBookBasisOf(Session &session, const SegmentTable &table, bool byInner,
                              const QList<FormulaUse> &formulas = {});
