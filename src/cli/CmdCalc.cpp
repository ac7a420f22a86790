// calc: modes 1 to 3 of the main window without it — the calculation text that Memo_Result shows.

#include "CliCommands.h"
#include "CliContext.h"
#include "CliSelection.h"

#include "LanhengError.h"
#include "app/ModeDefaults.h"
#include "calc/FlowReport.h"
#include "calc/PipeCatalogue.h"
#include "calc/StormCalc.h"
#include "catalogue/RegionSelection.h"

#include <cstdio>

using namespace CliSelection;

namespace {

// Options whose value is taken as the text of an edit box.
struct TextOption
{
    const char *option;
    QString CalcInputs::*field;
};

const TextOption kTextOptions[] = {
    {"-P", &CalcInputs::EditRepeatYear},
    {"-t", &CalcInputs::EditStormTime},
    {"-F", &CalcInputs::EditFlowArea},
    {"--psi", &CalcInputs::EditRunoffCoefficient},
    {"--k", &CalcInputs::EditFlowK},
    {"--count", &CalcInputs::EditPipeNum},
    {"--slope", &CalcInputs::EditHengGuanPoDu},
    {"--hang-slope", &CalcInputs::EditXuanDiaoGuanPoDu},
    {"--ditch-width", &CalcInputs::EditGouKuan},
    {"--ditch-roughness", &CalcInputs::EditGouCuCaoXiShu},
    {"--side-slope", &CalcInputs::EditBianPoXiShu},
};

void printText(const QString &text)
{
    std::fputs(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).toUtf8().constData(), stdout);
}

} // namespace

int RunCalc(CliContext &context, const QStringList &args)
{
    const QString usage = QStringLiteral("calc --mode 1|2|3 PROVINCE CITY [选项…]（见 lanheng-cli 的用法）");
    QSet<QString> valueOptions{QStringLiteral("--mode"), QStringLiteral("--formula"), QStringLiteral("--material")};
    for (const TextOption &option : kTextOptions)
        valueOptions.insert(QLatin1String(option.option));
    const CliArgs parsed(args, valueOptions, {QStringLiteral("--main-formula-only"), QStringLiteral("--by-inner")});
    parsed.expectPositional(2, usage);
    const QString modeText = parsed.value(QStringLiteral("--mode"));
    if (modeText != QLatin1String("1") && modeText != QLatin1String("2") && modeText != QLatin1String("3"))
        throw UsageError{QStringLiteral("用法：lanheng-cli ") + usage};
    const int mode = modeText.toInt();
    bool ok = false;
    const int k = parsed.value(QStringLiteral("--formula"), QStringLiteral("1")).toInt(&ok);
    if (!ok)
        throw UsageError{QStringLiteral("公式序号应为整数：%1").arg(parsed.value(QStringLiteral("--formula")))};

    CalcInputs inputs = defaultInputs(mode);
    for (const TextOption &option : kTextOptions) {
        if (parsed.has(QLatin1String(option.option)))
            inputs.*option.field = parsed.value(QLatin1String(option.option));
    }
    inputs.chk_CalcByInner = parsed.has(QStringLiteral("--by-inner"));

    // The material list of the mode: the catalogue's and the user's materials, and in mode 3 the
    // two ditches; without --material the mode's preselected entry.
    const PipeSource pipes{&context.catalogue(), context.programFolder() + CustomPipeFileName()};
    QStringList materials = LoadPipeMaterials(pipes);
    const ModeDefaults defaults = ModeDefaults::of(mode);
    if (materials.isEmpty())
        throw LanhengError(QStringLiteral("没有可用的管道材质"));
    const QString preselected = materials.at(std::min<qsizetype>(defaults.preselectedMaterial, materials.size() - 1));
    if (defaults.ditchEntries)
        materials << kRectangularDitch << kTrapezoidalDitch;
    inputs.pipeMaterial = parsed.value(QStringLiteral("--material"), preselected);
    if (!materials.contains(inputs.pipeMaterial))
        throw LanhengError(QStringLiteral("此计算类型的管道材质中没有“%1”").arg(inputs.pipeMaterial));
    if (inputs.pipeMaterial == kRectangularDitch || inputs.pipeMaterial == kTrapezoidalDitch)
        inputs.btn_HengGuanPoDu = QStringLiteral("明沟坡度(‰)：");

    RegionSelection selection(context.catalogue());
    selection.setCustomFormulaLines(context.customFormulaLines());
    selectRegion(selection, parsed.positional().at(0), parsed.positional().at(1));
    applyMainFormulaOnly(selection, parsed.has(QStringLiteral("--main-formula-only")));
    printMessages(selection);
    selectFormulaItem(selection, k);

    StormCalc calc(selection);
    calc.flowReport = [&pipes, &calc](TAllData &data, QString &text, int calcMode) {
        WriteFlowReport(data, text, calcMode, pipes, calc.measure);
    };
    const CalcOutcome out = calc.MyCalcFuncMain(inputs);
    switch (out.kind) {
    case CalcOutcome::InvalidInput:
        PrintError(out.balloonText);
        return 1;
    case CalcOutcome::Error:
        printText(out.resultText);
        PrintError(QStringLiteral("出错：") + out.errorMessage);
        return 1;
    case CalcOutcome::NoFormula:
        PrintError(out.panelText);
        return 0;
    default:
        printText(out.resultText);
        return 0;
    }
}
