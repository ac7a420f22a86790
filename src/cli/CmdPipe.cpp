// pipe: the rain-pipe tool's two questions — the smallest diameter at a known slope, or the
// smallest whole-‰ slope of a known diameter — for one material and one flow, at fullness 1.0.

#include "CliCommands.h"
#include "CliContext.h"

#include "base/NumericHelpers.h"
#include "calc/PipeHydraulics.h"
#include "catalogue/PipeMaterials.h"

namespace {

const QString kPipeUsage = QStringLiteral(
    "pipe --material NAME --flow Q [--unit L/s|m3/s|m3/h] (--slope S | --diameter D) [--by-nominal]");

void printInvalid(const QString &label)
{
    PrintError(QStringLiteral("出错：") + label + QStringLiteral("数值有误，请检查！"));
}

// "排水能力" part of the result line: the capacity (m³/s) in L/s and m³/h with two decimals.
QString capacityTexts(double capacity_m3s, QString *perHour)
{
    double ls = 0, m3h = 0;
    ConvertFlow(ls, capacity_m3s, m3h);
    *perHour = FormatRounded(m3h, 2);
    return FormatRounded(ls, 2);
}

} // namespace

int RunPipe(CliContext &context, const QStringList &args)
{
    const CliArgs cli(args,
                      {QStringLiteral("--material"), QStringLiteral("--flow"), QStringLiteral("--unit"),
                       QStringLiteral("--slope"), QStringLiteral("--diameter")},
                      {QStringLiteral("--by-nominal")});
    cli.expectPositional(0, kPipeUsage);
    const bool bySlope = cli.has(QStringLiteral("--slope"));
    if (bySlope == cli.has(QStringLiteral("--diameter")) || !cli.has(QStringLiteral("--material")) ||
        !cli.has(QStringLiteral("--flow")))
        throw UsageError{QStringLiteral("用法：lanheng-cli ") + kPipeUsage};
    const int unitIndex = FlowUnitSlot(cli.value(QStringLiteral("--unit"), QStringLiteral("L/s")));

    double given = 0;
    if (!ParseDecimal(cli.value(QStringLiteral("--flow")), &given) || given <= 0) {
        printInvalid(QStringLiteral("[雨水流量]"));
        return 1;
    }
    double flow[3] = {0, 0, 0};
    flow[unitIndex] = given;
    ConvertFlow(flow[0], flow[1], flow[2]);

    const PipeSource &source = context.session().pipes();
    // The name as the material list spells it, so that the catalogue row is found whatever the case.
    const QStringList materials = context.session().pipeMaterials();
    const QString wanted = cli.value(QStringLiteral("--material"));
    QString material;
    for (const QString &name : materials) {
        if (name.compare(wanted, Qt::CaseInsensitive) == 0) {
            material = name;
            break;
        }
    }
    if (material.isEmpty()) {
        PrintError(QStringLiteral("出错：没有名为“%1”的管道材质").arg(wanted));
        return 1;
    }
    const bool byInner = !cli.has(QStringLiteral("--by-nominal"));
    PipeSizing sizing;
    QString perHour;

    if (bySlope) {
        double slope = 0;
        if (!ParseDecimal(cli.value(QStringLiteral("--slope")), &slope) || slope <= 0) {
            printInvalid(QStringLiteral("[管道坡度]"));
            return 1;
        }
        if (!FindMinDiameter(source, material, byInner, flow[1], 1.0, slope, &sizing)) {
            PrintError(QStringLiteral("坡度太小，没有相应的管径，请增大坡度或选择其它管道材质"));
            return 1;
        }
        const QString perSecond = capacityTexts(sizing.capacity_m3s, &perHour);
        PrintLine(QStringLiteral("管径：%1；排水能力：%2L/s(%3m3/h)")
                      .arg(PipeDiameterText(sizing.prefix, sizing.nominalDiameter_mm), perSecond, perHour));
        return 0;
    }

    // "200" or an entry text such as "DN200"; it must be one of the material's diameters, since
    // the slope search would otherwise size the last one silently.
    const QString diameterText = cli.value(QStringLiteral("--diameter"));
    const double nominal = ExtractNumber(diameterText);
    bool listed = false;
    for (const QString &entry : ReadPipeMaterial(source, material).nominalDiameters) {
        double value = 0;
        if (ParseDecimal(entry, &value) && value == nominal && nominal > 0) {
            listed = true;
            break;
        }
    }
    if (!listed) {
        PrintError(QStringLiteral("出错：管道材质“%1”没有管径“%2”").arg(material, diameterText));
        return 1;
    }
    if (!FindMinSlope(source, material, byInner, nominal, flow[1], 1.0, &sizing)) {
        PrintError(QStringLiteral("管径太小，超出流速限制：金属管10m/s;非金属管5m/s"));
        return 1;
    }
    const QString perSecond = capacityTexts(sizing.capacity_m3s, &perHour);
    PrintLine(QStringLiteral("坡度：%1‰；排水能力：%2L/s(%3m3/h)")
                  .arg(FormatRounded(sizing.slope_permille, 2), perSecond, perHour));
    return 0;
}
