// network: the detailed line (室外详算) of a data file without the window — the initial run or the
// re-check, the whole table printed, and on request the data file and the calculation book written.

#include "CliCommands.h"
#include "CliContext.h"
#include "CliSelection.h"

#include "LanhengError.h"
#include "base/NumericHelpers.h"
#include "catalogue/RegionSelection.h"
#include "network/CalcBook.h"
#include "network/CalcNetwork.h"
#include "network/DesignChecks.h"
#include "network/DetailDataFile.h"
#include "network/SegmentTable.h"
#include "network/SwmmModel.h"
#include "session/ModeTable.h"
#include "session/NetworkSession.h"
#include "session/SessionStorm.h"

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

// The storm of the SWMM model from the options, each defaulting to the export's value (the return
// period is filled in after the run, from the table). Throws LanhengError naming the option.
StormParameters stormOptions(const CliArgs &parsed)
{
    StormParameters storm;
    storm.duration_min = SwmmDefaults::kStormDuration_min;
    storm.step_min = SwmmDefaults::kStormStep_min;
    storm.peakRatio = SwmmDefaults::kPeakRatio;
    const auto read = [&parsed](const QString &option, const QString &name, double *value) {
        if (parsed.has(option) && !ParseInputNumber(parsed.value(option), value))
            throw LanhengError(
                QStringLiteral("%1（%2）数值有误：%3").arg(name, option, parsed.value(option)));
    };
    read(QStringLiteral("--storm-P"), QStringLiteral("重现期P"), &storm.P);
    if (parsed.has(QStringLiteral("--storm-P")) && !(storm.P > 0))
        throw LanhengError(
            QStringLiteral("重现期P（--storm-P）应大于0：%1").arg(parsed.value(QStringLiteral("--storm-P"))));
    read(QStringLiteral("--storm-duration"), QStringLiteral("降雨历时D"), &storm.duration_min);
    read(QStringLiteral("--storm-step"), QStringLiteral("时段Δt"), &storm.step_min);
    read(QStringLiteral("--peak"), QStringLiteral("雨峰位置系数r"), &storm.peakRatio);
    if (!ParseStormMethod(parsed.value(QStringLiteral("--storm-method"), QStringLiteral("average")),
                          &storm.method))
        throw LanhengError(QStringLiteral("雨型方法（--storm-method）应为 average 或 sample：%1")
                               .arg(parsed.value(QStringLiteral("--storm-method"))));
    if (const QString problem = StormParameterProblem(storm.duration_min, storm.step_min, storm.peakRatio);
        !problem.isEmpty())
        throw LanhengError(problem);
    return storm;
}

// Exit status of a complete run whose check found an error.
constexpr int kDesignErrorStatus = 3;

} // namespace

int RunNetwork(CliContext &context, const QStringList &args)
{
    const QString usage =
        QStringLiteral("network PROVINCE CITY DATAFILE [--recheck] [--t1 T] [--slope S] "
                       "[--by-nominal] [--formula K] [--main-formula-only] [--save FILE] "
                       "[--book FILE.xlsx] [--check] [--cover M] [--keep-upstream-flow] "
                       "[--swmm FILE.inp [--storm-P P] [--storm-duration D] [--storm-step S] "
                       "[--peak R] [--storm-method average|sample]]");
    const CliArgs parsed(args,
                         {QStringLiteral("--t1"), QStringLiteral("--slope"), QStringLiteral("--formula"),
                          QStringLiteral("--save"), QStringLiteral("--book"), QStringLiteral("--cover"),
                          QStringLiteral("--swmm"), QStringLiteral("--storm-P"),
                          QStringLiteral("--storm-duration"), QStringLiteral("--storm-step"),
                          QStringLiteral("--peak"), QStringLiteral("--storm-method")},
                         {QStringLiteral("--recheck"), QStringLiteral("--by-inner"),
                          QStringLiteral("--by-nominal"), QStringLiteral("--main-formula-only"),
                          QStringLiteral("--check"), QStringLiteral("--keep-upstream-flow")});
    parsed.expectPositional(3, usage);
    const int k = formulaNumber(parsed);
    // The storm's options are checked before anything runs.
    const bool swmm = parsed.has(QStringLiteral("--swmm"));
    StormParameters storm;
    if (swmm)
        storm = stormOptions(parsed);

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
    if (check && result.outcome.kind != NetworkOutcome::Empty)
        printFindings(result.outcome.findings);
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
    if (swmm) {
        table.markComputed(parsed.has(QStringLiteral("--recheck")), LineSettings());
        if (const QString refusal = SwmmModelRefusal(table, result.outcome.formulas); !refusal.isEmpty()) {
            PrintError(refusal);
            return 1;
        }
        if (!parsed.has(QStringLiteral("--storm-P")))
            storm.P = SwmmDefaultReturnPeriod(table);
        if (const QString problem = StormPeriodProblem(session, storm.P); !problem.isEmpty())
            throw LanhengError(problem);
        SwmmModelInput model;
        model.region = selection.selectedProvinceText() + QLatin1Char('-') + selection.selectedCityText();
        model.storm = SessionDesignStorm(session, storm);
        model.pipes = session.pipes();
        model.formulas = result.outcome.formulas;
        ExportSwmmModel(table, model, parsed.value(QStringLiteral("--swmm")));
    }
    return check && HasDesignErrors(result.outcome.findings) ? kDesignErrorStatus : 0;
}
