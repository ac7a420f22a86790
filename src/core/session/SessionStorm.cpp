/*
 * Builds a design storm's curve from the formula that the main calculation picks for P and t = D,
 * and checks a return period against a city's list. SessionStormCurve refuses stored-table cities
 * up front, then runs one outdoor-estimate calculation while a SelectionKeeper is alive. Each
 * outcome other than Done becomes a LanhengError, and the curve comes from
 * calculation().currentFormula(). SessionDesignStorm checks the storm parameters before any
 * calculation runs and passes the curve to ChicagoStorm.
 */
#include "session/SessionStorm.h"

#include "LanhengError.h"
#include "base/NumericHelpers.h"
#include "calc/StormCalc.h"
#include "catalogue/AutoCityType.h"
#include "catalogue/RegionSelection.h"
#include "session/ModeTable.h"
#include "session/Session.h"
#include "session/SessionIntensity.h"

namespace {

QString tableRefusal(const RegionSelection &selection)
{
    return QStringLiteral("%1的暴雨强度按数据库直接查表得出，没有可以生成设计雨型的公式")
        .arg(selection.selectedCityText());
}

// Puts the formula selector back as the user left it: the calculation relabels the spare item and
// selects the item whose conditions held.
class SelectionKeeper
{
public:
    // Records the selected index and the last item's text, which is the spare item that the
    // calculation relabels. With no items, the saved text is empty.
    explicit SelectionKeeper(RegionSelection &selection)
        : m_selection(selection), m_index(selection.formulaIndex()),
          m_spare(selection.formulaItems().isEmpty() ? QString() : selection.formulaItems().last().text)
    {
    }
    ~SelectionKeeper()
    {
        // The spare text goes back only when items exist; the saved index is always set again.
        if (!m_selection.formulaItems().isEmpty())
            m_selection.setSpareItem(m_spare);
        m_selection.setFormulaIndex(m_index);
    }
    SelectionKeeper(const SelectionKeeper &) = delete;
    SelectionKeeper &operator=(const SelectionKeeper &) = delete;

private:
    RegionSelection &m_selection;
    int m_index;
    QString m_spare;
};

} // namespace

StormCurve SessionStormCurve(Session &session, double P, double duration_min)
{
    RegionSelection &selection = session.selection();
    // A stored table gives q at whole-number P and t only: it has no curve between them.
    if (CityChoosesFormula(session) && selection.calcType() == AutoCityType::StoredTable &&
        !session.calculation().useSelectedFormula)
        throw LanhengError(tableRefusal(selection));

    // The keeper lives until the function returns or throws, so each LanhengError below also
    // leaves the selection as the user had it.
    const SelectionKeeper keep(selection);
    PanelState state = ModeTable::designState();
    ModeTable::switchMode(state, CalcMode::OutdoorEstimate);
    CalcInputs inputs = state.inputs;
    // P and D go in as the return-period and storm-time texts, so the formula is chosen for t = D.
    inputs.EditRepeatYear = FormatPlain(P);
    inputs.EditStormTime = FormatPlain(duration_min);
    const CalcOutcome out = session.calculate(inputs);
    // Only Done continues. A table lookup gets the same refusal as the early check, in case a
    // stored table is used when the early check did not fire. Invalid input loses its "出错："
    // prefix, and Idle or NoFormula name the city, P and t.
    switch (out.kind) {
    case CalcOutcome::Done:
        break;
    case CalcOutcome::TableLookup:
        throw LanhengError(tableRefusal(selection));
    case CalcOutcome::InvalidInput: {
        QString text = out.balloonText;
        throw LanhengError(text.remove(QStringLiteral("出错：")));
    }
    case CalcOutcome::Error:
        throw LanhengError(out.errorMessage);
    case CalcOutcome::Idle:
    case CalcOutcome::NoFormula:
        throw LanhengError(QStringLiteral("%1没有适用于重现期P=%2年、降雨历时t=%3min的公式")
                               .arg(selection.selectedCityText(), FormatG(P), FormatG(duration_min)));
    }
    const StormFormula *formula = session.calculation().currentFormula();
    // A Done outcome with no current formula is still refused, because a curve needs a formula.
    if (!formula)
        throw LanhengError(QStringLiteral("没有对应的公式"));
    // The curve takes the formula's parameters at P, and the calculation's condition note is
    // copied onto it.
    StormCurve curve = StormCurveOf(*formula, P);
    curve.conditionNote = out.conditionNote;
    return curve;
}

DesignStorm SessionDesignStorm(Session &session, const StormParameters &parameters)
{
    // A non-empty problem text is thrown exactly as given.
    if (const QString problem =
            StormParameterProblem(parameters.duration_min, parameters.step_min, parameters.peakRatio);
        !problem.isEmpty())
        throw LanhengError(problem);
    return ChicagoStorm(SessionStormCurve(session, parameters.P, parameters.duration_min), parameters);
}

QString StormPeriodProblem(const Session &session, double P)
{
    const RegionSelection &selection = session.selection();
    // A city without a visible period selector accepts any P.
    if (!selection.repeatYearSelectorVisible())
        return {};
    for (const QString &period : selection.repeatYearItems()) {
        double value = 0;
        // Entries that fail to parse never match, and the comparison is exact: P = 2.5 does not
        // match an entry of "2".
        if (ParseDecimal(period, &value) && value == P)
            return {};
    }
    return QStringLiteral("本地区的公式只有以下重现期：%1（年）")
        .arg(selection.repeatYearItems().join(QStringLiteral("、")));
}
