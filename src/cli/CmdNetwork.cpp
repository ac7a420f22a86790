// network: the detailed line (室外详算) of a data file without the window — the initial run or the
// re-check, the whole table printed, and on request the data file and the calculation book written.

#include "CliCommands.h"
#include "CliContext.h"
#include "CliSelection.h"

#include "LanhengError.h"
#include "network/CalcBook.h"
#include "network/CalcNetwork.h"
#include "network/DesignChecks.h"
#include "network/DetailDataFile.h"
#include "network/SegmentTable.h"
#include "session/ModeTable.h"
#include "session/NetworkSession.h"

#include <QDir>

#include <cstdio>

using namespace CliSelection;

namespace {

QString lf(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// The header row and one line per data row, all 28 cells separated by a tab (the level cells blank
// when the table has no ground levels); then the two totals.
void printTable(const SegmentTable &table)
{
    PrintLine(SegmentTable::headers().join(QLatin1Char('\t')));
    for (const QStringList &row : table.rows())
        PrintLine(row.join(QLatin1Char('\t')));
    PrintLine(QStringLiteral("管(沟)总长度：%1 m").arg(table.totalLength));
    PrintLine(QStringLiteral("区域总面积：%1 ha").arg(table.totalArea));
}

// The summary line, then one line per finding: level, segment, what was found, clause.
void printFindings(const QList<DesignFinding> &findings)
{
    PrintLine(DesignCheckSummary(findings));
    for (const DesignFinding &f : findings)
        PrintLine(QStringList{f.levelText(), f.segment, f.text, f.clause}.join(QLatin1Char('\t')));
}

// Exit status of a complete run whose check found an error.
constexpr int kDesignErrorStatus = 3;

} // namespace

int RunNetwork(CliContext &context, const QStringList &args)
{
    const QString usage = QStringLiteral("network PROVINCE CITY DATAFILE [--recheck] [--t1 T] [--slope S] "
                                         "[--by-nominal] [--formula K] [--main-formula-only] [--save FILE] "
                                         "[--book FILE.xlsx] [--check] [--cover M] [--keep-upstream-flow]");
    const CliArgs parsed(args,
                         {QStringLiteral("--t1"), QStringLiteral("--slope"), QStringLiteral("--formula"),
                          QStringLiteral("--save"), QStringLiteral("--book"), QStringLiteral("--cover")},
                         {QStringLiteral("--recheck"), QStringLiteral("--by-inner"),
                          QStringLiteral("--by-nominal"), QStringLiteral("--main-formula-only"),
                          QStringLiteral("--check"), QStringLiteral("--keep-upstream-flow")});
    parsed.expectPositional(3, usage);
    const int k = formulaNumber(parsed);

    SegmentTable table;
    if (DetailDataFile::loadFile(table, parsed.positional().at(2)) ==
        DetailDataFile::LoadResult::NotDataFile) {
        PrintError(DetailDataFile::notDataFileMessage());
        return 1;
    }
    // A file without segments would compute an empty table and look like success.
    if (table.isEmpty())
        throw LanhengError(QStringLiteral("数据文件“%1”中没有管段，无法计算")
                               .arg(QDir::toNativeSeparators(parsed.positional().at(2))));

    // The panel as the window shows it after switching to mode 4: its defaults (t1, default slope)
    // and its preselected default material.
    Session &session = context.session();
    PanelState panel = ModeTable::designState();
    panel.materials = session.pipeMaterials();
    if (panel.materials.isEmpty())
        throw LanhengError(QStringLiteral("没有可用的管道材质"));
    ModeTable::switchMode(panel, CalcMode::OutdoorDetailed);
    CalcInputs &inputs = panel.inputs;
    if (parsed.has(QStringLiteral("--t1")))
        inputs.EditStormTime = parsed.value(QStringLiteral("--t1"));
    if (parsed.has(QStringLiteral("--slope")))
        inputs.EditHengGuanPoDu = parsed.value(QStringLiteral("--slope"));
    inputs.chk_CalcByInner = byInner(parsed);

    RegionSelection &selection = session.selection();
    selectRegion(selection, parsed.positional().at(0), parsed.positional().at(1));
    applyMainFormulaOnly(selection, parsed.has(QStringLiteral("--main-formula-only")));
    printMessages(selection);
    selectFormulaItem(session, k, parsed.has(QStringLiteral("--formula")));

    // The panel's network settings: 最小覆土m 0.7 and the flow rule off unless asked.
    const QString cover = parsed.has(QStringLiteral("--cover")) ? parsed.value(QStringLiteral("--cover"))
                                                                : LineSettings().minCover;
    const NetworkRunResult result =
        CalculateNetwork(session, table, inputs, parsed.has(QStringLiteral("--recheck")), cover,
                         parsed.has(QStringLiteral("--keep-upstream-flow")));
    if (result.refused) {
        PrintError(result.balloonText);
        return 1;
    }
    printTable(table);
    for (const QString &note : result.conditionNotes)
        PrintError(note);
    const bool check = parsed.has(QStringLiteral("--check"));
    if (check && result.outcome.kind != NetworkOutcome::Empty) {
        // A run that stopped before its first segment checked nothing: no "nothing found".
        const int computed =
            result.outcome.kind == NetworkOutcome::Done ? table.rowCount() : qMax(result.outcome.stopRow, 0);
        if (computed == 0)
            PrintLine(QStringLiteral("设计校核：没有算出任何管段，未作校核"));
        else
            printFindings(result.outcome.findings);
    }
    std::fflush(stdout);
    if (result.outcome.kind == NetworkOutcome::Stopped) {
        PrintError(lf(result.outcome.message));
        return 1;
    }

    // Files are written only after a complete run.
    if (parsed.has(QStringLiteral("--save"))) {
        if (table.isEmpty()) {
            PrintError(DetailDataFile::emptyTableMessage());
            return 1;
        }
        DetailDataFile::save(table, parsed.value(QStringLiteral("--save")), session.site().webAddress);
    }
    if (parsed.has(QStringLiteral("--book"))) {
        if (table.isEmpty()) {
            PrintError(CalcBookEmptyMessage());
            return 1;
        }
        CalcBookData data =
            CalcBookDataOf(table, CalcBookHeaderOf(session, inputs.pipeMaterial, result.outcome.formulas));
        data.basis = CalcBookBasisOf(session, table, inputs.chk_CalcByInner, result.outcome.formulas);
        ExportCalcBook(data, parsed.value(QStringLiteral("--book")));
    }
    return check && HasDesignErrors(result.outcome.findings) ? kDesignErrorStatus : 0;
}
