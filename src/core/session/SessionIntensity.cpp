#include "session/SessionIntensity.h"

#include "base/NumericHelpers.h"
#include "catalogue/RegionSelection.h"
#include "session/ModeTable.h"
#include "session/Session.h"

IntensityTable CalculateIntensityTable(Session &session, const QList<double> &periods,
                                       const QList<double> &durations)
{
    PanelState state = ModeTable::designState();
    ModeTable::switchMode(state, CalcMode::OutdoorEstimate);
    RegionSelection &selection = session.selection();
    const int item = selection.formulaIndex();
    IntensityTable table = BuildIntensityTable(periods, durations, [&](double P, double t) {
        selection.setFormulaIndex(item);
        CalcInputs inputs = state.inputs;
        inputs.EditRepeatYear = FormatG(P);
        inputs.EditStormTime = FormatG(t);
        const CalcOutcome out = session.calculate(inputs);
        IntensityCell cell;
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
    selection.setFormulaIndex(item);
    return table;
}
