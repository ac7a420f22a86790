// storm: the Chicago design storm of a city's formula, as a table, a CSV file and the rain
// sections of a SWMM 5 model.

#include "CliCommands.h"
#include "CliContext.h"
#include "CliSelection.h"

#include "LanhengError.h"
#include "base/NumericHelpers.h"
#include "calc/DesignStorm.h"
#include "catalogue/RegionSelection.h"
#include "platform/AtomicSave.h"
#include "session/SessionStorm.h"

using namespace CliSelection;

namespace {

// Shared by the usage check, numberOption and repeatYearFor, so each usage error shows the same
// text.
const QString kUsage = QStringLiteral(
    "storm PROVINCE CITY -P P --duration D --step S --peak R [--method average|sample] [--formula K] "
    "[--main-formula-only] [--csv FILE] [--swmm FILE]");

// A number the storm needs; missing is a usage error, a text that is not a number an input error.
double numberOption(const CliArgs &parsed, const QString &option, const QString &name)
{
    // A missing option throws UsageError, which main turns into status 2. An unparsable value
    // throws LanhengError instead, which gives status 1.
    if (!parsed.has(option))
        throw UsageError{QStringLiteral("用法：lanheng-cli ") + kUsage};
    double value = 0;
    if (!ParseInputNumber(parsed.value(option), &value))
        throw LanhengError(QStringLiteral("%1（%2）数值有误：%3").arg(name, option, parsed.value(option)));
    return value;
}

} // namespace

// The method and the three numbers are read and checked before the catalogue is touched, so a bad
// option fails before any region lookup. The files are written before the table is printed.
int RunStorm(CliContext &context, const QStringList &args)
{
    const QString kMainFormulaOnly = QStringLiteral("--main-formula-only");
    const CliArgs parsed(args,
                         {QStringLiteral("-P"), QStringLiteral("--duration"), QStringLiteral("--step"),
                          QStringLiteral("--peak"), QStringLiteral("--method"), QStringLiteral("--formula"),
                          QStringLiteral("--csv"), QStringLiteral("--swmm")},
                         {kMainFormulaOnly});
    // Two positionals are required: province and city.
    parsed.expectPositional(2, kUsage);
    const int k = formulaNumber(parsed);
    StormParameters parameters;
    // With no --method the text "average" is parsed. An unknown word is treated as a usage error.
    if (!ParseStormMethod(parsed.value(QStringLiteral("--method"), QStringLiteral("average")),
                          &parameters.method))
        throw UsageError{
            QStringLiteral("方法应为 average 或 sample：%1").arg(parsed.value(QStringLiteral("--method")))};
    parameters.duration_min = numberOption(parsed, QStringLiteral("--duration"), QStringLiteral("降雨历时D"));
    parameters.step_min = numberOption(parsed, QStringLiteral("--step"), QStringLiteral("时段Δt"));
    parameters.peakRatio = numberOption(parsed, QStringLiteral("--peak"), QStringLiteral("雨峰位置系数r"));
    // Duration, step and peak are checked together. An empty problem text means they are
    // acceptable.
    if (const QString problem =
            StormParameterProblem(parameters.duration_min, parameters.step_min, parameters.peakRatio);
        !problem.isEmpty())
        throw LanhengError(problem);

    RegionSelection &selection = context.session().selection();
    selectRegion(selection, parsed.positional().at(0), parsed.positional().at(1));
    applyMainFormulaOnly(selection, parsed.has(kMainFormulaOnly));
    printMessages(selection);
    selectFormulaItem(context.session(), k, parsed.has(QStringLiteral("--formula")));
    // A city of listed periods takes one of them, as `intensity` does; any other city needs -P.
    const QString P = repeatYearFor(
        selection, parsed.has(QStringLiteral("-P")) ? parsed.value(QStringLiteral("-P")) : QString(),
        QString(), kUsage);
    // The period text is parsed again here, since it may come from -P or from the city's list.
    if (!ParseInputNumber(P, &parameters.P))
        throw LanhengError(QStringLiteral("重现期P（-P）数值有误：%1").arg(P));

    // The curve depends on the selected formula, the return period and the duration.
    const StormCurve curve = SessionStormCurve(context.session(), parameters.P, parameters.duration_min);
    const DesignStorm storm = ChicagoStorm(curve, parameters);
    // The CSV and the SWMM sections are each saved in one atomic write.
    if (parsed.has(QStringLiteral("--csv")))
        SaveFileAtomically(parsed.value(QStringLiteral("--csv")), StormCsv(storm));
    if (parsed.has(QStringLiteral("--swmm")))
        SaveFileAtomically(parsed.value(QStringLiteral("--swmm")), SwmmRainSections(storm).toUtf8());

    // The curve's condition note goes to stderr, ahead of the table on stdout.
    if (!curve.conditionNote.isEmpty())
        PrintError(curve.conditionNote);
    for (const QString &line : StormHeadingLines(storm))
        PrintLine(line);
    PrintLine(StormTableHeader());
    for (const QString &row : StormTableRows(storm))
        PrintLine(row);
    PrintLine(StormTotalLine(storm));
    return 0;
}
