// calc: modes 1 to 3 of the main window without it — the calculation text that Memo_Result shows.

#include "CliCommands.h"
#include "CliContext.h"
#include "CliSelection.h"

#include "LanhengError.h"
#include "calc/StormCalc.h"
#include "catalogue/RegionSelection.h"
#include "session/ModeTable.h"

#include <cstdio>

using namespace CliSelection;

namespace {

// Options whose value is taken as the text of an edit box.
struct TextOption
{
    const char *option;
    QString CalcInputs::*field;
    const char *input; // the edit box's object name, as a refusal reports it
};

const TextOption kTextOptions[] = {
    {"-P", &CalcInputs::EditRepeatYear, "EditRepeatYear"},
    {"-t", &CalcInputs::EditStormTime, "EditStormTime"},
    {"-F", &CalcInputs::EditFlowArea, "EditFlowArea"},
    {"--psi", &CalcInputs::EditRunoffCoefficient, "EditRunoffCoefficient"},
    {"--k", &CalcInputs::EditFlowK, "EditFlowK"},
    {"--count", &CalcInputs::EditPipeNum, "EditPipeNum"},
    {"--slope", &CalcInputs::EditHengGuanPoDu, "EditHengGuanPoDu"},
    {"--hang-slope", &CalcInputs::EditXuanDiaoGuanPoDu, "EditXuanDiaoGuanPoDu"},
    {"--ditch-width", &CalcInputs::EditGouKuan, "EditGouKuan"},
    {"--ditch-roughness", &CalcInputs::EditGouCuCaoXiShu, "EditGouCuCaoXiShu"},
    {"--side-slope", &CalcInputs::EditBianPoXiShu, "EditBianPoXiShu"},
};

void printText(const QString &text)
{
    std::fputs(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).toUtf8().constData(),
               stdout);
}

// The option that set an edit box, as the refusal names it: "（选项 --psi）"; empty for none.
QString optionOf(const QString &input)
{
    for (const TextOption &option : kTextOptions) {
        if (input == QLatin1String(option.input))
            return QStringLiteral("（选项 %1）").arg(QLatin1String(option.option));
    }
    return QString();
}

} // namespace

int RunCalc(CliContext &context, const QStringList &args)
{
    const QString usage = QStringLiteral("calc --mode 1|2|3 PROVINCE CITY [选项…]（见 lanheng-cli 的用法）");
    QSet<QString> valueOptions{QStringLiteral("--mode"), QStringLiteral("--formula"),
                               QStringLiteral("--material")};
    for (const TextOption &option : kTextOptions)
        valueOptions.insert(QLatin1String(option.option));
    const CliArgs parsed(args, valueOptions,
                         {QStringLiteral("--main-formula-only"), QStringLiteral("--by-inner"),
                          QStringLiteral("--by-nominal")});
    parsed.expectPositional(2, usage);
    bool isNumber = false;
    const std::optional<CalcMode> mode =
        CalcModeFromTag(parsed.value(QStringLiteral("--mode")).toInt(&isNumber));
    if (!isNumber || !mode || *mode == CalcMode::OutdoorDetailed)
        throw UsageError{QStringLiteral("用法：lanheng-cli ") + usage};
    const int k = formulaNumber(parsed);

    // The panel as the window shows it after the mode switch: the mode's defaults and its material
    // list (the user's materials, and in mode 3 the two ditches) with the preselected entry.
    Session &session = context.session();
    PanelState panel = ModeTable::designState();
    panel.materials = session.pipeMaterials();
    if (panel.materials.isEmpty())
        throw LanhengError(QStringLiteral("没有可用的管道材质"));
    ModeTable::switchMode(panel, *mode);
    CalcInputs &inputs = panel.inputs;
    for (const TextOption &option : kTextOptions) {
        if (parsed.has(QLatin1String(option.option)))
            inputs.*option.field = parsed.value(QLatin1String(option.option));
    }
    inputs.chk_CalcByInner = byInner(parsed);
    if (parsed.has(QStringLiteral("--material"))) {
        const QString material = parsed.value(QStringLiteral("--material"));
        const int index = int(panel.materials.indexOf(material));
        if (index < 0)
            throw LanhengError(QStringLiteral("此计算类型的管道材质中没有“%1”").arg(material));
        panel.selectMaterial(index);
    }

    RegionSelection &selection = session.selection();
    selectRegion(selection, parsed.positional().at(0), parsed.positional().at(1));
    applyMainFormulaOnly(selection, parsed.has(QStringLiteral("--main-formula-only")));
    printMessages(selection);
    selectFormulaItem(session, k, parsed.has(QStringLiteral("--formula")));
    inputs.EditRepeatYear = repeatYearFor(
        selection, parsed.has(QStringLiteral("-P")) ? parsed.value(QStringLiteral("-P")) : QString(),
        inputs.EditRepeatYear, usage);

    const CalcOutcome out = session.calculate(inputs);
    switch (out.kind) {
    case CalcOutcome::InvalidInput:
        PrintError(out.balloonText + optionOf(out.input));
        return 1;
    case CalcOutcome::Error:
        printText(out.resultText);
        PrintError(QStringLiteral("出错：") + out.errorMessage);
        return 1;
    case CalcOutcome::NoFormula:
    case CalcOutcome::Idle:
        // No formula for these inputs: nothing was computed, which is not a success.
        PrintError(QStringLiteral("没有对应的公式"));
        return 1;
    default:
        printText(out.resultText);
        // The report carries the note; stderr tells a script too.
        if (!out.conditionNote.isEmpty())
            PrintError(out.conditionNote);
        return 0;
    }
}
