// network: the detailed line (室外详算) of a data file without the window — the initial run or the
// re-check, the whole table printed, and on request the data file and the calculation book written.

#include "CliCommands.h"
#include "CliContext.h"
#include "CliSelection.h"

#include "CalcReport.h"
#include "DrawingExport.h"
#include "LanhengError.h"
#include "LongitudinalProfile.h"
#include "NetworkSketch.h"
#include "base/NumericHelpers.h"
#include "catalogue/RegionSelection.h"
#include "network/CalcBook.h"
#include "network/CalcNetwork.h"
#include "network/DesignChecks.h"
#include "network/DetailDataFile.h"
#include "network/SegmentTable.h"
#include "network/SwmmModel.h"
#include "services/ServicesPlugin.h"
#include "session/ModeTable.h"
#include "session/NetworkSession.h"
#include "session/SessionStorm.h"

#include <QDate>
#include <QDir>

#include <cstdio>

using namespace CliSelection;

namespace {

// Takes the text by value, so the replacement changes only this copy. Used on the message of a
// stopped run, where Windows line ends become plain newlines before printing.
QString lf(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// The header row and one line per data row, all 28 cells separated by a tab (the level cells blank
// when the table has no ground levels); then the two totals.
void printTable(const SegmentTable &table)
{
    // The header and every row are joined with tabs, so a script can split each line on tab
    // characters.
    PrintLine(SegmentTable::headers().join(QLatin1Char('\t')));
    for (const QStringList &row : table.rows())
        PrintLine(row.join(QLatin1Char('\t')));
    PrintLine(QStringLiteral("管(沟)总长度：%1 m").arg(table.totalLength));
    PrintLine(QStringLiteral("区域总面积：%1 ha").arg(table.totalArea));
}

// The summary line, then one line per finding: level, segment, what was found, clause.
void printFindings(const QList<DesignFinding> &findings)
{
    // The summary comes first, even when the list is empty. Then each finding prints as four
    // tab-separated cells.
    PrintLine(DesignCheckSummary(findings));
    for (const DesignFinding &f : findings)
        PrintLine(QStringList{f.levelText(), f.segment, f.text, f.clause}.join(QLatin1Char('\t')));
}

// The head segment that --path names, -1 for the default path; throws naming every head when the
// name starts no path.
int chosenHead(const NetworkDrawingData &drawing, const CliArgs &parsed)
{
    // Without --path the drawings take their default path, shown by -1.
    if (!parsed.has(QStringLiteral("--path")))
        return -1;
    // Trimmed, so spaces around the name given on the command line do not make the lookup fail.
    const QString name = parsed.value(QStringLiteral("--path")).trimmed();
    const int head = drawing.headNamed(name);
    if (head >= 0)
        return head;
    // No head has that name. The error lists the start of every head segment, in the order heads()
    // gives them, so the user can pick a valid one.
    QStringList heads;
    for (int h : drawing.heads())
        heads << drawing.segments.at(h).start;
    throw LanhengError(
        QStringLiteral("没有以“%1”为起点的管线，可选的起点：%2").arg(name, heads.join(QStringLiteral("、"))));
}

// A drawing's file: its format must be known before anything is computed.
void checkPictureName(const CliArgs &parsed, const QString &option)
{
    // This runs before the calculation, so an unusable extension fails at once instead of after a
    // complete run. A missing option passes.
    if (parsed.has(option) && DrawingExport::formatOf(parsed.value(option)) == DrawingExport::Format::Unknown)
        throw LanhengError(DrawingExport::unknownFormatMessage(parsed.value(option)));
}

// The storm of the SWMM model from the options, each defaulting to the export's value (the return
// period is filled in after the run, from the table). Throws LanhengError naming the option.
StormParameters stormOptions(const CliArgs &parsed)
{
    // Duration, step and peak start from the SWMM export defaults. P is left as it is, because
    // RunNetwork fills it from the table when --storm-P is absent.
    StormParameters storm;
    storm.duration_min = SwmmDefaults::kStormDuration_min;
    storm.step_min = SwmmDefaults::kStormStep_min;
    storm.peakRatio = SwmmDefaults::kPeakRatio;
    // When the option is absent the value keeps its default. When it is present but not a number,
    // the error names the option and echoes its text.
    const auto read = [&parsed](const QString &option, const QString &name, double *value) {
        if (parsed.has(option) && !ParseInputNumber(parsed.value(option), value))
            throw LanhengError(
                QStringLiteral("%1（%2）数值有误：%3").arg(name, option, parsed.value(option)));
    };
    read(QStringLiteral("--storm-P"), QStringLiteral("重现期P"), &storm.P);
    // The test is written as !(P > 0), so zero, negatives and a NaN that parsed all count as
    // errors.
    if (parsed.has(QStringLiteral("--storm-P")) && !(storm.P > 0))
        throw LanhengError(
            QStringLiteral("重现期P（--storm-P）应大于0：%1").arg(parsed.value(QStringLiteral("--storm-P"))));
    read(QStringLiteral("--storm-duration"), QStringLiteral("降雨历时D"), &storm.duration_min);
    read(QStringLiteral("--storm-step"), QStringLiteral("时段Δt"), &storm.step_min);
    read(QStringLiteral("--peak"), QStringLiteral("雨峰位置系数r"), &storm.peakRatio);
    // With no --storm-method the text "average" is parsed. Any other word than the two accepted
    // throws.
    if (!ParseStormMethod(parsed.value(QStringLiteral("--storm-method"), QStringLiteral("average")),
                          &storm.method))
        throw LanhengError(QStringLiteral("雨型方法（--storm-method）应为 average 或 sample：%1")
                               .arg(parsed.value(QStringLiteral("--storm-method"))));
    // Duration, step and peak are checked together. An empty problem text means they fit.
    if (const QString problem = StormParameterProblem(storm.duration_min, storm.step_min, storm.peakRatio);
        !problem.isEmpty())
        throw LanhengError(problem);
    return storm;
}

// Exit status of a complete run whose check found an error.
constexpr int kDesignErrorStatus = 3;

} // namespace

// The order is: options and files are checked, then the data file is loaded, the panel and region
// are set, the network is calculated, the table and findings are printed, and output files are
// written only if the run was not stopped. Status 1 means an error, 3 means design errors under
// --check, and 0 means success.
int RunNetwork(CliContext &context, const QStringList &args)
{
    const QString usage =
        QStringLiteral("network PROVINCE CITY DATAFILE [--recheck] [--t1 T] [--slope S] "
                       "[--by-nominal] [--formula K] [--main-formula-only] [--save FILE] "
                       "[--book FILE.xlsx] [--check] [--cover M] [--keep-upstream-flow] "
                       "[--sketch FILE] [--profile FILE [--path HEAD]] [--pdf FILE.pdf [--title TEXT]] "
                       "[--swmm FILE.inp [--storm-P P] [--storm-duration D] [--storm-step S] "
                       "[--peak R] [--storm-method average|sample]]");
    // The first list names the options that take a value, and the second the flags without one.
    const CliArgs parsed(args,
                         {QStringLiteral("--t1"), QStringLiteral("--slope"), QStringLiteral("--formula"),
                          QStringLiteral("--save"), QStringLiteral("--book"), QStringLiteral("--cover"),
                          QStringLiteral("--sketch"), QStringLiteral("--profile"), QStringLiteral("--path"),
                          QStringLiteral("--pdf"), QStringLiteral("--title"), QStringLiteral("--swmm"),
                          QStringLiteral("--storm-P"), QStringLiteral("--storm-duration"),
                          QStringLiteral("--storm-step"), QStringLiteral("--peak"),
                          QStringLiteral("--storm-method")},
                         {QStringLiteral("--recheck"), QStringLiteral("--by-inner"),
                          QStringLiteral("--by-nominal"), QStringLiteral("--main-formula-only"),
                          QStringLiteral("--check"), QStringLiteral("--keep-upstream-flow")});
    // Exactly three positionals are required: province, city and data file.
    parsed.expectPositional(3, usage);
    const int k = formulaNumber(parsed);
    // The storm's options are checked before anything runs.
    const bool swmm = parsed.has(QStringLiteral("--swmm"));
    // The storm stays default-constructed and unused unless --swmm is given, so its options are
    // parsed and checked only then.
    StormParameters storm;
    if (swmm)
        storm = stormOptions(parsed);

    SegmentTable table;
    // Only NotDataFile stops here, with status 1. Any other load result goes on to the emptiness
    // check.
    if (DetailDataFile::loadFile(table, parsed.positional().at(2)) ==
        DetailDataFile::LoadResult::NotDataFile) {
        PrintError(DetailDataFile::notDataFileMessage());
        return 1;
    }
    // A file without segments would compute an empty table and look like success.
    if (table.isEmpty())
        throw LanhengError(QStringLiteral("数据文件“%1”中没有管段，无法计算")
                               .arg(QDir::toNativeSeparators(parsed.positional().at(2))));

    // Drawings: the file types and the path are checked before anything is computed.
    checkPictureName(parsed, QStringLiteral("--sketch"));
    checkPictureName(parsed, QStringLiteral("--profile"));
    if (parsed.has(QStringLiteral("--pdf")) &&
        DrawingExport::formatOf(parsed.value(QStringLiteral("--pdf"))) != DrawingExport::Format::Pdf)
        throw LanhengError(QStringLiteral("计算书只能存为 .pdf 文件：“%1”")
                               .arg(QDir::toNativeSeparators(parsed.value(QStringLiteral("--pdf")))));
    // The head is resolved from the loaded rows with no findings, before any calculation, so an
    // unknown --path fails early. The same index is reused after the run for the profile and the
    // PDF.
    const int head = chosenHead(NetworkDrawingDataOf(table.rows(), {}), parsed);

    // The panel as the window shows it after switching to mode 4: its defaults (t1, default slope)
    // and its preselected default material.
    Session &session = context.session();
    // The design defaults come first, then the session's materials, then the switch to the
    // detailed outdoor mode. An empty material list is refused before the switch.
    PanelState panel = ModeTable::designState();
    panel.materials = session.pipeMaterials();
    if (panel.materials.isEmpty())
        throw LanhengError(QStringLiteral("没有可用的管道材质"));
    ModeTable::switchMode(panel, CalcMode::OutdoorDetailed);
    CalcInputs &inputs = panel.inputs;
    // The t1 and slope texts go into the panel's edit fields unparsed, as if typed in the window.
    if (parsed.has(QStringLiteral("--t1")))
        inputs.EditStormTime = parsed.value(QStringLiteral("--t1"));
    if (parsed.has(QStringLiteral("--slope")))
        inputs.EditHengGuanPoDu = parsed.value(QStringLiteral("--slope"));
    inputs.chk_CalcByInner = byInner(parsed);

    RegionSelection &selection = session.selection();
    // The region is chosen before the formula item, because formula number k is looked up within
    // the selected city.
    selectRegion(selection, parsed.positional().at(0), parsed.positional().at(1));
    applyMainFormulaOnly(selection, parsed.has(QStringLiteral("--main-formula-only")));
    printMessages(selection);
    selectFormulaItem(session, k, parsed.has(QStringLiteral("--formula")));

    // The panel's network settings: 最小覆土m 0.7 and the flow rule off unless asked.
    const QString cover = parsed.has(QStringLiteral("--cover")) ? parsed.value(QStringLiteral("--cover"))
                                                                : LineSettings().minCover;
    LineSettings rules;
    rules.minCover = cover;
    rules.keepUpstreamFlow = parsed.has(QStringLiteral("--keep-upstream-flow"));
    // The table passed here is the one printed next. --recheck chooses the re-check instead of the
    // initial run.
    const NetworkRunResult result =
        CalculateNetwork(session, table, inputs, parsed.has(QStringLiteral("--recheck")), rules.minCover,
                         rules.keepUpstreamFlow);
    // A refused run prints only its balloon text and no table.
    if (result.refused) {
        PrintError(result.balloonText);
        return 1;
    }
    printTable(table);
    // Condition notes go to stderr after the table.
    for (const QString &note : result.conditionNotes)
        PrintError(note);
    const bool check = parsed.has(QStringLiteral("--check"));
    // An Empty outcome skips the check entirely, even when --check is given.
    if (check && result.outcome.kind != NetworkOutcome::Empty) {
        // A run that stopped before its first segment checked nothing: no "nothing found".
        const int computed =
            result.outcome.kind == NetworkOutcome::Done ? table.rowCount() : qMax(result.outcome.stopRow, 0);
        if (computed == 0)
            PrintLine(QStringLiteral("设计校核：没有算出任何管段，未作校核"));
        else
            printFindings(result.outcome.findings);
    }
    // Flushed so that the table and findings on stdout come out before the stop message on stderr
    // when both reach the same terminal or file.
    std::fflush(stdout);
    // A stopped run exits here with status 1, before any file is written.
    if (result.outcome.kind == NetworkOutcome::Stopped) {
        PrintError(lf(result.outcome.message));
        return 1;
    }

    // Files are written only after a complete run.
    if (parsed.has(QStringLiteral("--save"))) {
        // An empty table writes no data file and ends with status 1.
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
        // The header and the basis both use the formulas that the run actually used.
        CalcBookData data =
            CalcBookDataOf(table, CalcBookHeaderOf(session, inputs.pipeMaterial, result.outcome.formulas));
        data.basis = CalcBookBasisOf(session, table, inputs.chk_CalcByInner, result.outcome.formulas, rules);
        ServicesPlugin::load().exportCalcBook(data, parsed.value(QStringLiteral("--book")), {});
    }
    const bool sketch = parsed.has(QStringLiteral("--sketch")),
               profile = parsed.has(QStringLiteral("--profile")), pdf = parsed.has(QStringLiteral("--pdf"));
    // The three drawings share one header and one drawing data set. Each output is written only if
    // its option was given.
    if (sketch || profile || pdf) {
        const CalcBookHeader header = CalcBookHeaderOf(session, inputs.pipeMaterial, result.outcome.formulas);
        // Built from the computed rows and the findings, so the drawings can show what the check
        // found.
        NetworkDrawingData drawing = NetworkDrawingDataOf(table.rows(), result.outcome.findings);
        drawing.region = header.province + QLatin1Char('-') + header.city;
        drawing.formula = header.formulaText;
        // The date is today's, in ISO form (YYYY-MM-DD). The PDF report reuses it.
        drawing.date = QDate::currentDate().toString(Qt::ISODate);
        if (sketch) {
            // The layout is computed first, because its bounds give the picture size.
            const SketchLayout layout = NetworkSketch::layout(drawing);
            DrawingExport::save(
                parsed.value(QStringLiteral("--sketch")), layout.bounds.size(),
                [&](QPainter &painter) { NetworkSketch::paint(painter, layout, drawing); }, drawing.title);
        }
        if (profile) {
            // Head -1 draws the default path.
            const ProfileLayout layout = LongitudinalProfile::layout(drawing, head);
            DrawingExport::save(
                parsed.value(QStringLiteral("--profile")), layout.bounds.size(),
                [&](QPainter &painter) { LongitudinalProfile::paint(painter, layout); },
                QStringLiteral("纵断面图"));
            // The profile's message is printed after the file is saved, so a note does not stop
            // the export.
            if (!layout.message.isEmpty())
                PrintError(layout.message);
        }
        if (pdf) {
            CalcReportData report;
            report.title = parsed.value(QStringLiteral("--title"));
            report.date = drawing.date;
            report.project = table.project;
            report.basis =
                CalcBookBasisOf(session, table, inputs.chk_CalcByInner, result.outcome.formulas, rules);
            report.settings = CalcReportSettingsOf(rules);
            report.headers = SegmentTable::headers();
            report.rows = table.rows();
            report.totalLength = table.totalLength;
            report.totalArea = table.totalArea;
            report.drawing = drawing;
            // The chosen head is added to the report only when --path named one.
            if (head >= 0)
                report.extraHeads = {head};
            ExportCalcReport(report, parsed.value(QStringLiteral("--pdf")));
        }
    }
    if (swmm) {
        table.markComputed(parsed.has(QStringLiteral("--recheck")), LineSettings());
        // A refused model ends with status 1, even though the other requested files were already
        // written.
        if (const QString refusal = SwmmModelRefusal(table, result.outcome.formulas); !refusal.isEmpty()) {
            PrintError(refusal);
            return 1;
        }
        // Without --storm-P, the return period comes from the computed table. It is then checked
        // against the session.
        if (!parsed.has(QStringLiteral("--storm-P")))
            storm.P = SwmmDefaultReturnPeriod(table);
        if (const QString problem = StormPeriodProblem(session, storm.P); !problem.isEmpty())
            throw LanhengError(problem);
        SwmmModelInput model;
        // The region text is "province-city" as the selection spells them.
        model.region = selection.selectedProvinceText() + QLatin1Char('-') + selection.selectedCityText();
        model.storm = SessionDesignStorm(session, storm);
        model.pipes = session.pipes();
        model.formulas = result.outcome.formulas;
        ExportSwmmModel(table, model, parsed.value(QStringLiteral("--swmm")));
    }
    // Status 3 needs both --check and at least one error-level finding. Findings of lower level
    // alone still give 0.
    return check && HasDesignErrors(result.outcome.findings) ? kDesignErrorStatus : 0;
}
