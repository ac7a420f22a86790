// cities, formulas, intensity: the region and formula selection and the storm intensity of the
// main window without it.

#include "CliCommands.h"
#include "CliContext.h"
#include "CliSelection.h"

#include "LanhengError.h"
#include "base/NumericHelpers.h"
#include "calc/StormCalc.h"
#include "catalogue/FormulaText.h"
#include "catalogue/RegionSelection.h"

using namespace CliSelection;

namespace {

const QString kMainFormulaOnly = QStringLiteral("--main-formula-only");

} // namespace

int RunCities(CliContext &context, const QStringList &args)
{
    const CliArgs parsed(args, {}, {});
    parsed.expectPositional(1, QStringLiteral("cities PROVINCE"));
    RegionSelection &selection = context.session().selection();
    selectRegion(selection, parsed.positional().at(0), QString());
    for (const QString &city : selection.cityItems())
        PrintLine(city);
    return 0;
}

int RunFormulas(CliContext &context, const QStringList &args)
{
    const CliArgs parsed(args, {}, {kMainFormulaOnly});
    parsed.expectPositional(2, QStringLiteral("formulas PROVINCE CITY [--main-formula-only]"));
    RegionSelection &selection = context.session().selection();
    selectRegion(selection, parsed.positional().at(0), parsed.positional().at(1));
    applyMainFormulaOnly(selection, parsed.has(kMainFormulaOnly));
    printMessages(selection);

    PrintLine(selection.noticeCaption());
    // One line per formula, numbered as --formula counts them: name and range, printed formula,
    // id, source. The spare item of an automatic city is no formula and gets no line.
    for (const int i : formulaLineItems(selection)) {
        const RegionSelection::FormulaItem &item = selection.formulaItems().at(i);
        StormFormula &f = *item.formula;
        BuildFormulaText(f);
        const QString source = f.A_title == QStringLiteral("自定义") ? QStringLiteral("自定义")
                               : f.A_source.trimmed().isEmpty()      ? QStringLiteral("—")
                                                                     : f.A_source.trimmed();
        PrintLine(QStringList{item.text, f.A_显示公式, f.id, source}.join(QLatin1Char('\t')));
    }
    return 0;
}

int RunIntensity(CliContext &context, const QStringList &args)
{
    const QString usage =
        QStringLiteral("intensity PROVINCE CITY -P P -t T [--formula K] [--main-formula-only]");
    const CliArgs parsed(args, {QStringLiteral("-P"), QStringLiteral("-t"), QStringLiteral("--formula")},
                         {kMainFormulaOnly});
    parsed.expectPositional(2, usage);
    if (!parsed.has(QStringLiteral("-t")))
        throw UsageError{QStringLiteral("用法：lanheng-cli ") + usage};
    const int k = formulaNumber(parsed);

    RegionSelection &selection = context.session().selection();
    selectRegion(selection, parsed.positional().at(0), parsed.positional().at(1));
    applyMainFormulaOnly(selection, parsed.has(kMainFormulaOnly));
    printMessages(selection);
    selectFormulaItem(context.session(), k, parsed.has(QStringLiteral("--formula")));

    // Mode 3 (室外估算) with its defaults and no material: the intensity does not depend on it.
    CalcInputs inputs = defaultInputs(CalcMode::OutdoorEstimate);
    inputs.EditRepeatYear = repeatYearFor(
        selection, parsed.has(QStringLiteral("-P")) ? parsed.value(QStringLiteral("-P")) : QString(),
        QString(), usage);
    inputs.EditStormTime = parsed.value(QStringLiteral("-t"));

    const CalcOutcome out = context.session().calculate(inputs);
    const StormCalc &calc = context.session().calculation();
    switch (out.kind) {
    case CalcOutcome::InvalidInput:
        PrintError(out.balloonText);
        return 1;
    case CalcOutcome::Error:
        PrintError(QStringLiteral("出错：") + out.errorMessage);
        return 1;
    case CalcOutcome::TableLookup:
        PrintLine(QStringLiteral("公式：直接查表"));
        break;
    case CalcOutcome::Done:
        PrintLine(QStringLiteral("公式：") + calc.currentFormula()->A_显示公式);
        break;
    default:
        // No formula holds for these P and t: nothing was computed, which is not a success.
        PrintError(QStringLiteral("没有对应的公式"));
        return 1;
    }
    if (!out.conditionNote.isEmpty())
        PrintError(out.conditionNote);
    const CalcState &d = calc.AllData;
    PrintLine(QStringLiteral("q = %1 L/s.ha").arg(FormatG(d.A_暴雨强度_LSha)));
    PrintLine(QStringLiteral("i = %1 mm/min").arg(FormatG(d.A_暴雨强度_MmMin)));
    PrintLine(QStringLiteral("i = %1 mm/h").arg(FormatG(d.A_暴雨强度_MmH)));
    return 0;
}
