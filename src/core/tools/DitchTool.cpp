/*
 * Answers the open-ditch tool's two questions: flow and velocity for a given water depth, or depth
 * and velocity for a given flow. AnswerDitchQuestion builds a list of Readings holding only the
 * inputs needed for the shape and the question. It parses them in order and stops at the first bad
 * one with an InvalidInput answer that names its control; only after that does it call DitchFlow
 * or SolveDitchDepth. DitchShapeNames and DitchShapeAt share the same index order: 0 is
 * rectangular, 1 is trapezoidal.
 */
#include "DitchTool.h"

#include "LanhengError.h"
#include "base/ManningRoughness.h"
#include "base/NumericHelpers.h"
#include "calc/DitchHydraulics.h"

#include <cmath>

namespace {

// One input to check: its text, the control name reported on failure, the bracketed label used in
// the message, and where the parsed number goes.
struct Reading
{
    const QString *text;
    const char *input;
    const char16_t *label;
    double *value;
};

} // namespace

QStringList DitchShapeNames()
{
    return {DitchEntryName(DitchKind::Rectangular), DitchEntryName(DitchKind::Trapezoidal)};
}

DitchKind DitchShapeAt(int index)
{
    // Any index other than 1, including -1, gives a rectangular ditch.
    return index == 1 ? DitchKind::Trapezoidal : DitchKind::Rectangular;
}

DitchToolAnswer AnswerDitchQuestion(const DitchToolInputs &in)
{
    // m stays 0 for a rectangular ditch, because its side slope is neither read nor checked.
    double B = 0, n = 0, i = 0, m = 0, given = 0;
    const bool byDepth = in.question == DitchQuestion::ByDepth;
    QList<Reading> readings = {{&in.width, "edt_GouKuan", u"[沟宽]", &B},
                               {&in.roughness, "edt_CuCaoXiShu", u"[粗糙系数]", &n},
                               {&in.gradient, "edt_ShuiLiPoJiang", u"[水力坡降]", &i}};
    if (in.shape == DitchKind::Trapezoidal)
        readings.append({&in.sideSlope, "edt_BianPoXiShu", u"[边坡系数]", &m});
    if (byDepth)
        readings.append({&in.depth, "edt_ShuiShen", u"[沟深]", &given});
    else
        readings.append({&in.flow, "edt_LiuLiang", u"[流量]", &given});
    // Inputs are checked in the sequence width, roughness, gradient, side slope, then depth or
    // flow. Each must parse and be above zero, and only the first failure is reported. For
    // example, a width of "0" gives "出错：[沟宽]数值有误，请检查！" on edt_GouKuan.
    for (const Reading &reading : readings) {
        const QString label = QString::fromUtf16(reading.label);
        QString problem;
        if (!(ParseInputNumber(*reading.text, reading.value) && *reading.value > 0))
            problem = label + QStringLiteral("数值有误，请检查！");
        else if (reading.value == &n && !IsManningRoughness(n))
            problem = ManningRoughnessProblem(label);
        if (!problem.isEmpty()) {
            DitchToolAnswer answer;
            answer.kind = DitchToolAnswer::InvalidInput;
            answer.input = QString::fromLatin1(reading.input);
            answer.balloonText = QStringLiteral("出错：") + problem;
            return answer;
        }
    }

    DitchToolAnswer answer;
    if (byDepth) {
        double area = 0, perimeter = 0, radius = 0, velocity = 0, flow_m3s = 0;
        double flow_ls = 0, flow_m3h = 0;
        // DitchFlow fills its outputs by reference, and ConvertFlow then gives the m³/s result in
        // L/s and m³/h.
        const bool computed = DitchFlow(B, given, n, i, m, area, perimeter, radius, velocity, flow_m3s);
        if (computed)
            ConvertFlow(flow_ls, flow_m3s, flow_m3h);
        // Only absurd magnitudes leave the doubles; never show them as a flow.
        if (!computed || !std::isfinite(flow_ls) || !std::isfinite(flow_m3h))
            throw LanhengError(QStringLiteral("数学运算出错：计算结果无效"));
        answer.resultLine =
            QStringLiteral("流量：%1 L/s (%2 m3/h) 流速：%3 m/s")
                .arg(FormatFixed(flow_ls, 2), FormatFixed(flow_m3h, 2), FormatFixed(velocity, 2));
        return answer;
    }

    double flow[3] = {0, 0, 0}; // L/s, m³/s, m³/h
    // The unit is clamped, so -1 counts as L/s and 5 counts as m³/h. The given flow goes in its
    // unit's slot, and the depth solver receives the L/s value.
    flow[qBound(0, in.flowUnit, 2)] = given;
    ConvertFlow(flow[0], flow[1], flow[2]);
    double depth = 0, velocity = 0, carried_ls = 0;
    // When the solver fails, the answer carries a message and solved = false instead of throwing.
    if (SolveDitchDepth(flow[0], B, n, i, m, depth, velocity, carried_ls))
        answer.resultLine = QStringLiteral("有效水深：%1 m  流速：%2 m/s")
                                .arg(FormatFixed(depth, 3), FormatFixed(velocity, 2));
    else {
        answer.resultLine = QStringLiteral("有效水深大于1000m，取消计算");
        answer.solved = false;
    }
    return answer;
}
