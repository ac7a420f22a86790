/*
 * Fills intensity tables by running the session's main calculation once per return period and
 * duration in outdoor-estimate mode, and chooses the durations the curves are drawn at.
 * CalculateIntensityTable gives BuildIntensityTable a cell function that selects the user's
 * formula item again before each run, because calculate() leaves its own chosen or relabelled item
 * selected. The item is also restored after the last cell. LongestCurveDuration and CurveDurations
 * set the range of t, and CalculateIntensityCurves passes the resulting table through
 * WithCoveredPeriodsOnly.
 */
#include "session/SessionIntensity.h"

#include "base/NumericHelpers.h"
#include "calc/FormulaCondition.h"
#include "catalogue/RegionSelection.h"
#include "session/ModeTable.h"
#include "session/Session.h"

IntensityTable CalculateIntensityTable(Session &session, const QList<double> &periods,
                                       const QList<double> &durations)
{
    // Starts from the design defaults switched to outdoor estimate, so that only P and t change
    // from cell to cell; every other input keeps that mode's defaults.
    PanelState state = ModeTable::designState();
    ModeTable::switchMode(state, CalcMode::OutdoorEstimate);
    RegionSelection &selection = session.selection();
    const int item = selection.formulaIndex();
    IntensityTable table = BuildIntensityTable(periods, durations, [&](double P, double t) {
        // Without this, each cell would start from the item the previous cell's calculation chose,
        // not from the user's item.
        selection.setFormulaIndex(item);
        CalcInputs inputs = state.inputs;
        inputs.EditRepeatYear = FormatG(P);
        inputs.EditStormTime = FormatG(t);
        const CalcOutcome out = session.calculate(inputs);
        IntensityCell cell;
        // Done and TableLookup both leave q in AllData. Idle and NoFormula mean no formula holds
        // at this P and t, and invalid input or an error makes the cell unusable.
        switch (out.kind) {
        case CalcOutcome::Done:
        case CalcOutcome::TableLookup:
            cell.kind = IntensityCell::Value;
            cell.q_LSha = session.calculation().AllData.A_暴雨强度_LSha;
            break;
        case CalcOutcome::Idle:
        case CalcOutcome::NoFormula:
            cell.kind = IntensityCell::NoFormula;
            break;
        case CalcOutcome::InvalidInput:
        case CalcOutcome::Error:
            cell.kind = IntensityCell::Unusable;
            break;
        }
        return cell;
    });
    // The last cell's calculation also changed the selection, so the user's item is put back once
    // more here.
    selection.setFormulaIndex(item);
    return table;
}

bool CityChoosesFormula(Session &session)
{
    const RegionSelection &selection = session.selection();
    // A city chooses its own formula only when its calc type is nonzero and the main-formula-only
    // switch is off.
    return selection.calcType() != 0 && !selection.showMainFormulaOnly();
}

double LongestCurveDuration(Session &session)
{
    // Otherwise only the selected formula counts, and with none selected the curves stop at 180.
    // For a choosing city, any one formula whose condition admits 1440 min is enough.
    constexpr double kDay = 1440;
    const RegionSelection &selection = session.selection();
    if (!CityChoosesFormula(session)) {
        const StormFormula *chosen = selection.selectedFormula();
        return chosen && ConditionAllowsDuration(chosen->A_condition, kDay) ? kDay : 180;
    }
    for (const auto &entry : selection.FormulaList()) {
        if (ConditionAllowsDuration(entry.formula->A_condition, kDay))
            return kDay;
    }
    return 180;
}

QList<double> CurveDurations(double longest)
{
    QList<double> durations;
    // Example: longest 1440 gives 5…180 (176 values), then 181, then 185, 190 … 1440 (252 values).
    // Longest 180 gives 5…180 only, and longest below 5 gives an empty list.
    for (int t = 5; t <= 180 && t <= longest; ++t)
        durations << t;
    if (longest > 180)
        durations << 181;
    for (int t = 185; t <= longest; t += 5)
        durations << t;
    return durations;
}

IntensityTable CalculateIntensityCurves(Session &session, const QList<double> &periods, double longest)
{
    return WithCoveredPeriodsOnly(CalculateIntensityTable(session, periods, CurveDurations(longest)));
}
