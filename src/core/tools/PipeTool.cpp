/*
 * Turns the rain-pipe tool's text inputs into one answer. The flow is parsed, placed in the slot
 * of its unit and converted to all three units. Then FindMinDiameter sizes a diameter at the given
 * slope, or FindMinSlope finds the slope for a chosen diameter, and the sizing becomes a result
 * line with the capacity in L/s and m³/h. Bad inputs return through invalid() and searches that
 * find nothing through failed(). The diameter list and the lookup of a chosen entry both build
 * their texts with entryText, so an entry shown in the list matches back to its nominal value.
 */
#include "PipeTool.h"

#include "LanhengError.h"
#include "base/NumericHelpers.h"
#include "calc/DitchKind.h"
#include "calc/PipeHydraulics.h"

#include <cmath>

namespace {

QString invalidNumberText(const QString &label)
{
    return QStringLiteral("出错：") + label + QStringLiteral("数值有误，请检查！");
}

PipeToolAnswer invalid(const QString &input, const QString &text)
{
    PipeToolAnswer answer;
    answer.kind = PipeToolAnswer::InvalidInput;
    answer.input = input;
    answer.balloonText = text;
    return answer;
}

PipeToolAnswer failed(const QString &text)
{
    PipeToolAnswer answer;
    answer.kind = PipeToolAnswer::Failed;
    answer.failure = text;
    return answer;
}

// An edit box's text as a positive number within kMaxInputMagnitude.
bool readPositive(const QString &text, double *value)
{
    // The && stops before *value is read when the text does not parse. Zero and negative numbers
    // are refused even when they parse, so "0" or "-5" becomes InvalidInput.
    return ParseInputNumber(text, value) && *value > 0;
}

// "排水能力" of the result lines: the capacity (m³/s) in L/s and m³/h with two decimals.
QString capacityTexts(double capacity_m3s)
{
    double ls = 0, m3h = 0;
    // Only the m³/s value is given here. ls and m3h start at 0, and ConvertFlow fills them, as it
    // does for the flow array in AnswerPipeQuestion.
    ConvertFlow(ls, capacity_m3s, m3h);
    return QStringLiteral("%1L/s(%2m3/h)").arg(FormatRounded(ls, 2), FormatRounded(m3h, 2));
}

QString entryText(const QString &prefix, const QString &nominal)
{
    double value = 0;
    // A nominal that parses is written through PipeDiameterText in its shortest form, so "200.0"
    // gives "DN200". One that does not parse is appended to the prefix as stored.
    return ParseDecimal(nominal, &value) ? PipeDiameterText(prefix, value) : prefix + nominal;
}

// The nominal diameter (mm) of the chosen entry: an entry of the list by its text, else the
// diameter written in the text ("DN200", "200") if the material lists it. 0 when the material has
// no such diameter or the text names none ("x110y").
double chosenNominal(const PipeSource &source, const QString &material, const QString &chosen)
{
    const PipeMaterial pipe = ReadPipeMaterial(source, material);
    for (const QString &nominal : pipe.nominalDiameters) {
        double value = 0;
        // First pass: the exact text of a list entry, as the diameter box offers it.
        if (entryText(pipe.prefix, nominal) == chosen && ParseDecimal(nominal, &value))
            return value;
    }
    double wanted = 0;
    // Second pass, for typed texts such as "DN200" or "200". Text that names no diameter gives 0,
    // which the caller turns into InvalidInput.
    if (!ReadDiameterText(chosen, pipe.prefix, &wanted))
        return 0;
    for (const QString &nominal : pipe.nominalDiameters) {
        double value = 0;
        // The comparison is exact, so the typed diameter must equal the stored nominal. A zero
        // nominal never counts as found.
        if (ParseDecimal(nominal, &value) && value == wanted && value > 0)
            return value;
    }
    return 0;
}

} // namespace

QStringList FlowUnitNames()
{
    return {QStringLiteral("L/s"), QStringLiteral("m3/s"), QStringLiteral("m3/h")};
}

MaterialChoice PipeMaterialChoice(const QStringList &materials, int index)
{
    MaterialChoice choice;
    choice.materials = materials;
    // An out-of-range index starts as -1 and ends as the first entry below, unless the list is
    // empty.
    choice.index = index >= 0 && index < materials.size() ? index : -1;
    // Modes 3 and 4 end the list with the rectangular and the trapezoidal ditch.
    if (!materials.isEmpty() && DitchKindOf(materials.last()) == DitchKind::Trapezoidal) {
        choice.materials.removeLast();
        if (!choice.materials.isEmpty() && DitchKindOf(choice.materials.last()) == DitchKind::Rectangular)
            choice.materials.removeLast();
    }
    // Example: three entries with the ditches at 1 and 2, and index 2 selected. Two entries are
    // removed, 2 ≥ 1 makes the index -1, and the line after selects entry 0.
    if (choice.index >= choice.materials.size())
        choice.index = -1;
    if (choice.index < 0 && !choice.materials.isEmpty())
        choice.index = 0;
    return choice;
}

PipeToolStart PipeToolOpening(const PanelState &panel, const CalcState &data)
{
    PipeToolStart start;
    start.materials = PipeMaterialChoice(panel.materials, panel.materialIndex);
    if (start.materials.index >= 0)
        start.inputs.material = start.materials.materials.at(start.materials.index);
    start.inputs.slope = panel.inputs.EditHengGuanPoDu;
    const double flow = data.A_雨水流量_ls;
    // Example: a flow of 12.345 L/s rounds half up to 12.35 and is written "12.35". NaN or
    // infinity is written "0".
    start.inputs.flow = std::isfinite(flow) ? FormatG(RoundHalfUp(flow, 2)) : QStringLiteral("0");
    return start;
}

QStringList PipeDiameterEntries(const PipeSource &source, const QString &material)
{
    const PipeMaterial pipe = ReadPipeMaterial(source, material);
    QStringList entries;
    for (const QString &nominal : pipe.nominalDiameters)
        entries << entryText(pipe.prefix, nominal);
    return entries;
}

QString PipeToolFailureCaption()
{
    return QStringLiteral("出错");
}

PipeToolAnswer AnswerPipeQuestion(const PipeSource &source, const PipeToolInputs &inputs)
{
    double given = 0;
    if (!readPositive(inputs.flow, &given))
        return invalid(QStringLiteral("edt_Flow"), invalidNumberText(QStringLiteral("[雨水流量]")));
    double flow[3] = {0, 0, 0}; // L/s, m³/s, m³/h
    // qBound clamps an out-of-range unit to the nearest slot. A flowUnit of 5 is read as m³/h, and
    // -1 as L/s.
    flow[qBound(0, inputs.flowUnit, 2)] = given;
    ConvertFlow(flow[0], flow[1], flow[2]);

    PipeSizing sizing;
    PipeToolAnswer answer;
    if (inputs.question == PipeQuestion::BySlope) {
        double slope = 0;
        if (!readPositive(inputs.slope, &slope))
            return invalid(QStringLiteral("edt_PoDu"), invalidNumberText(QStringLiteral("[管道坡度]")));
        // The search gets the flow in m³/s, flow[1], whatever unit the box used.
        if (!FindMinDiameter(source, inputs.material, inputs.byInner, flow[1], 1.0, slope, &sizing))
            return failed(QStringLiteral("坡度太小，没有相应的管径，请增大坡度或选择其它管道材质"));
        answer.diameter = PipeDiameterText(sizing.prefix, sizing.nominalDiameter_mm);
        answer.resultLine =
            QStringLiteral("管径：%1；排水能力：%2").arg(answer.diameter, capacityTexts(sizing.capacity_m3s));
        return answer;
    }

    // An empty choice is reported before the material's data is read.
    if (inputs.diameter.trimmed().isEmpty())
        return invalid(QStringLiteral("cbb_Diameter"), QStringLiteral("出错：请选择雨水管径"));
    // The slope search would size the last diameter of the list for one it does not have.
    const double nominal = chosenNominal(source, inputs.material, inputs.diameter.trimmed());
    // chosenNominal returns 0 both for a diameter the material lacks and for text naming none.
    // Both cases get this message.
    if (nominal <= 0)
        return invalid(
            QStringLiteral("cbb_Diameter"),
            QStringLiteral("出错：管道材质“%1”没有管径“%2”").arg(inputs.material, inputs.diameter));
    if (!FindMinSlope(source, inputs.material, inputs.byInner, nominal, flow[1], 1.0, &sizing))
        return failed(QStringLiteral("管径太小，超出流速限制：金属管10m/s;非金属管5m/s"));
    // The slope text is rounded to two decimals. The same text goes into the result line and the
    // slope box.
    answer.slope = FormatRounded(sizing.slope_permille, 2);
    answer.resultLine =
        QStringLiteral("坡度：%1‰；排水能力：%2").arg(answer.slope, capacityTexts(sizing.capacity_m3s));
    return answer;
}
