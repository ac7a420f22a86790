// idf: the intensity table of a city, durations down and periods across, as official notices
// publish it, each cell determined as the calculation determines it.

#include "CliCommands.h"
#include "CliContext.h"
#include "CliSelection.h"

#include "LanhengError.h"
#include "calc/IntensityTable.h"
#include "catalogue/RegionSelection.h"
#include "session/Session.h"
#include "session/SessionIntensity.h"

using namespace CliSelection;

namespace {

QList<double> numbersOption(const CliArgs &parsed, const QString &option, const QList<double> &fallback)
{
    if (!parsed.has(option))
        return fallback;
    QList<double> numbers;
    if (!ParseNumberList(parsed.value(option), &numbers))
        throw UsageError{QStringLiteral("%1应为以逗号分隔的正数：%2").arg(option, parsed.value(option))};
    return numbers;
}

} // namespace

int RunIdf(CliContext &context, const QStringList &args)
{
    const QString usage = QStringLiteral("idf PROVINCE CITY [--formula K] [--main-formula-only] "
                                         "[--unit q|i-min|i-h] [--periods P,…] [--durations T,…]");
    const CliArgs parsed(args,
                         {QStringLiteral("--formula"), QStringLiteral("--unit"), QStringLiteral("--periods"),
                          QStringLiteral("--durations")},
                         {QStringLiteral("--main-formula-only")});
    parsed.expectPositional(2, usage);
    const int k = formulaNumber(parsed);
    IntensityUnit unit = IntensityUnit::LsHa;
    if (!ParseIntensityUnit(parsed.value(QStringLiteral("--unit"), QStringLiteral("q")), &unit))
        throw UsageError{
            QStringLiteral("单位应为 q、i-min 或 i-h：%1").arg(parsed.value(QStringLiteral("--unit")))};
    const QList<double> periods =
        numbersOption(parsed, QStringLiteral("--periods"), DefaultIntensityPeriods());
    const QList<double> durations =
        numbersOption(parsed, QStringLiteral("--durations"), DefaultIntensityDurations());

    RegionSelection &selection = context.session().selection();
    selectRegion(selection, parsed.positional().at(0), parsed.positional().at(1));
    applyMainFormulaOnly(selection, parsed.has(QStringLiteral("--main-formula-only")));
    printMessages(selection);
    selectFormulaItem(selection, k);

    const IntensityTable table = CalculateIntensityTable(context.session(), periods, durations);
    for (const QString &line : IntensityTableLines(table, unit))
        PrintLine(line);
    // A table without a single value answers nothing.
    for (const QList<IntensityCell> &row : table.cells)
        for (const IntensityCell &cell : row)
            if (cell.kind == IntensityCell::Value)
                return 0;
    PrintError(QStringLiteral("没有对应的公式"));
    return 1;
}
