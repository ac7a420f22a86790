// idf: the intensity table of a city, durations down and periods across, as official notices
// publish it, each cell determined as the calculation determines it.

#include "CliCommands.h"
#include "CliContext.h"
#include "CliSelection.h"

#include "LanhengError.h"
#include "calc/FormulaUse.h"
#include "calc/IntensityTable.h"
#include "catalogue/RegionSelection.h"
#include "catalogue/StormFormula.h"
#include "session/Session.h"
#include "session/SessionIntensity.h"

using namespace CliSelection;

namespace {

// An absent option returns the fallback list as it is. A given one must parse whole as a
// comma-separated number list, or it is a UsageError.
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
    // Without --unit the word "q" goes through the same parser, so the default unit is chosen the
    // same way a given one is.
    if (!ParseIntensityUnit(parsed.value(QStringLiteral("--unit"), QStringLiteral("q")), &unit))
        throw UsageError{
            QStringLiteral("单位应为 q、i-min 或 i-h：%1").arg(parsed.value(QStringLiteral("--unit")))};
    const QList<double> periods =
        numbersOption(parsed, QStringLiteral("--periods"), DefaultIntensityPeriods());
    const QList<double> durations =
        numbersOption(parsed, QStringLiteral("--durations"), DefaultIntensityDurations());

    RegionSelection &selection = context.session().selection();
    // The same order of selection steps as intensity and calc, so the table uses the formula that
    // those commands would use.
    selectRegion(selection, parsed.positional().at(0), parsed.positional().at(1));
    applyMainFormulaOnly(selection, parsed.has(QStringLiteral("--main-formula-only")));
    printMessages(selection);
    selectFormulaItem(context.session(), k, parsed.has(QStringLiteral("--formula")));

    // One cell for every pairing of the given periods and durations.
    const IntensityTable table = CalculateIntensityTable(context.session(), periods, durations);
    // A formula chosen with --formula is taken at every P and t; the cells outside its conditions
    // are counted in one note.
    if (const StormFormula *f = selection.selectedFormula(); f && parsed.has(QStringLiteral("--formula"))) {
        int outside = 0;
        for (const double P : periods)
            for (const double t : durations)
                outside += FormulaUseOf(*f, P, t).withinConditions ? 0 : 1;
        if (outside > 0)
            PrintError(QStringLiteral("注意：表中%1格的P、t超出该公式的适用条件（%2）")
                           .arg(outside)
                           .arg(f->A_title.trimmed().isEmpty() ? f->A_condition : f->A_title.trimmed()));
    }
    // The lines go to stdout before any cell is checked, so even a table with no values is
    // printed.
    for (const QString &line : IntensityTableLines(table, unit))
        PrintLine(line);
    // A table without a single value answers nothing.
    for (const QList<IntensityCell> &row : table.cells)
        for (const IntensityCell &cell : row)
            if (cell.kind == IntensityCell::Value)
                return 0;
    // Reached only when no cell holds a Value. Exit code 1 lets a script tell an empty table from
    // an answer.
    PrintError(QStringLiteral("没有对应的公式"));
    return 1;
}
