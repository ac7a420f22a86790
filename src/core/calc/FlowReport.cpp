/*
 * Sizes the drains of one calculation and writes its report in two passes over the shared
 * CalcState. First the riser (FindRiser), the horizontal pipe or ditch (sizePipe or
 * SolveDitchDepth) and the suspended pipe write their results into the state. Then the text gets
 * the inputs, the flow derivation and one section per drain. Each section reads only what the
 * first pass stored, so the sizing must come before any text. Columns are padded to kColumnPixels
 * by the ReportMeasure.
 */
#include "FlowReport.h"

#include "DitchHydraulics.h"
#include "DitchKind.h"
#include "PipeHydraulics.h"
#include "base/NumericHelpers.h"

namespace {

// Every report line ends in CR LF, including the ones built into the multi-line literals below.
const QString kCrLf = QStringLiteral("\r\n");
// The width each padded column takes before the next begins, so values line up across rows in the
// window's font.
const int kColumnPixels = 145;

// Input values are echoed unrounded.
QString g(double x)
{
    return FormatG(x);
}

// Results are rounded half up before formatting: r(3.14159, 2) gives 3.14.
QString r(double x, int decimals)
{
    return FormatG(RoundHalfUp(x, decimals));
}

void appendLine(QString &text, const QString &line)
{
    text += line + kCrLf;
}

// A failed drain gets its reason, the advice to add pipes or reduce the catchment, and an empty
// line, so the next section stands apart as it does after a successful result.
void appendOverflow(QString &text, const QString &first)
{
    appendLine(text, first);
    appendLine(text, QStringLiteral("  × 请增加管道数量或减少汇水面积"));
    text += kCrLf;
}

// The result line of a pipe: size, capacity and velocity side by side.
QString pipeLine(const ReportMeasure &measure, const QString &prefix, double nominal, double capacityLs,
                 double velocity)
{
    return measure.pad(QStringLiteral("  最小管径 = %1%2").arg(prefix, g(nominal)), kColumnPixels) +
           measure.pad(QStringLiteral("排水能力 = %1(L/s)").arg(r(capacityLs, 2)), kColumnPixels) +
           QStringLiteral("流速 = %1(m/s)").arg(r(velocity, 2));
}

// Prefix, diameters and velocity are overwritten from the sizing whether or not a size was found.
// The L/s and m3/h capacities are recomputed only on success and otherwise keep what the state
// held.
void sizePipe(const PipeSource &pipes, const CalcState &data, double fullness, double slope, bool &state,
              double &capacityLs, double &capacityM3s, double &capacityM3h, QString &prefix,
              double &calcDiameter, double &nominal, double &velocity)
{
    PipeSizing sizing;
    state = FindMinDiameter(pipes, data.A_管道材质, data.A_按内径计算, data.A_雨水流量_m3s, fullness, slope,
                            &sizing);
    capacityM3s = sizing.capacity_m3s;
    prefix = sizing.prefix;
    calcDiameter = sizing.calculationDiameter_mm;
    nominal = sizing.nominalDiameter_mm;
    velocity = sizing.velocity_ms;
    if (state) {
        // Both are zeroed so that capacityM3s is the only non-zero unit passed to ConvertFlow.
        capacityLs = 0;
        capacityM3h = 0;
        ConvertFlow(capacityLs, capacityM3s, capacityM3h);
    }
}

} // namespace

void WriteFlowReport(CalcState &d, QString &text, CalcMode mode, const PipeSource &pipes,
                     const ReportMeasure &measure)
{
    // The material alone decides whether the horizontal drain is an open ditch: any DitchKind
    // other than None.
    const DitchKind ditchKind = DitchKindOf(d.A_管道材质);
    const bool ditch = ditchKind != DitchKind::None;
    const bool roof = IsRoofMode(mode);
    // Only RoofMultiOutlet has a suspended pipe, while every roof mode has a riser.
    const bool suspended = mode == CalcMode::RoofMultiOutlet;

    QString riserRefusal; // the material is of a type no riser is made of
    if (roof) {
        // The riser's size and capacity are stored even for a refused material; the report shows
        // the refusal instead of them.
        const RiserSize riser = FindRiser(*pipes.catalogue, d.A_管道材质, d.A_雨水流量_ls);
        d.A_立管管径 = riser.size;
        d.A_立管排水能力_ls = riser.capacity_ls;
        if (!riser.notARiserType.isEmpty())
            riserRefusal =
                QStringLiteral("  × %1不用作立管，请选用铸铁管、钢管或塑料管！").arg(riser.notARiserType);
    }
    if (!ditch) {
        sizePipe(pipes, d, 1.0, d.A_横管坡度, d.A_横管状态, d.A_横管排水能力_ls, d.A_横管排水能力_m3s,
                 d.A_横管排水能力_m3h, d.A_横管管径前缀, d.A_横管计算管径, d.A_横管管径, d.A_横管流速_ms);
    } else {
        // The ditch solver takes the slope as a ratio, so the per-mille input is divided by 1000
        // (5‰ becomes 0.005). Its success becomes the horizontal state that the report tests
        // below.
        d.A_横管状态 =
            SolveDitchDepth(d.A_雨水流量_ls, d.A_明沟宽_m, d.A_明沟粗糙系数, d.A_横管坡度 / 1000,
                            d.A_明沟边坡系数, d.A_明沟水深_m, d.A_明沟流速_ms, d.A_明沟最大流量_ls);
    }
    if (suspended) {
        // The suspended pipe is sized at fullness 0.8 with its own slope, into its own set of
        // fields.
        sizePipe(pipes, d, 0.8, d.A_悬吊管坡度, d.A_悬吊管状态, d.A_悬吊管排水能力_ls, d.A_悬吊管排水能力_m3s,
                 d.A_悬吊管排水能力_m3h, d.A_悬吊管管径前缀, d.A_悬吊管计算管径, d.A_悬吊管管径,
                 d.A_悬吊管流速_ms);
    }

    // The inputs, unrounded.
    if (!ditch) {
        text +=
            QStringLiteral("其中：\r\n        重现期 P = %1年            降雨历时 t = %2分钟\r\n"
                           "        汇水面积 F = %3m2    综合径流系数ψ = %4 \r\n"
                           "        坡度 = %5‰          管道数量 n = %6\r\n        按内径计算 = %7\r\n"
                           "        管道材质 = %8\r\n        流量校正系数 k = %9\r\n")
                .arg(g(d.A_重现期), g(d.A_降雨历时), g(d.A_汇水面积), g(d.A_综合径流系数), g(d.A_横管坡度),
                     g(d.A_管道数量), d.A_按内径计算 ? QStringLiteral("是") : QStringLiteral("否"),
                     d.A_管道材质, g(d.A_流量校正系数));
        // The suspended-pipe slope is echoed only in the mode that sizes that pipe.
        if (suspended)
            appendLine(text, QStringLiteral("      悬吊管坡度 = %1‰").arg(g(d.A_悬吊管坡度)));
    } else {
        text += QStringLiteral("其中：\r\n        重现期 P = %1年                  降雨历时 t = %2分钟\r\n"
                               "        汇水面积 F = %3m2          综合径流系数ψ = %4 \r\n"
                               "        明沟坡度 = %5‰                明沟数量 n = %6\r\n"
                               "        管道材质 = %7          明沟宽度 = %8m\r\n")
                    .arg(g(d.A_重现期), g(d.A_降雨历时), g(d.A_汇水面积), g(d.A_综合径流系数),
                         g(d.A_横管坡度), g(d.A_管道数量), d.A_管道材质, g(d.A_明沟宽_m));
        // A rectangular ditch has no side slope, so only its roughness is shown.
        if (ditchKind == DitchKind::Rectangular)
            appendLine(text, QStringLiteral("        粗糙系数 = %1").arg(g(d.A_明沟粗糙系数)));
        else
            appendLine(text, QStringLiteral("        粗糙系数 = %1              边坡系数 = %2")
                                 .arg(g(d.A_明沟粗糙系数), g(d.A_明沟边坡系数)));
    }
    text += kCrLf;

    appendLine(text, QStringLiteral("[流量计算]"));
    // The intensity is shown in L/(s·ha) to 3 decimals and in mm/h to whole numbers.
    appendLine(text, QStringLiteral("        暴雨强度 q = %1(L/S.ha) = %2(mm/H)")
                         .arg(r(d.A_暴雨强度_LSha, 3), r(d.A_暴雨强度_MmH, 0)));
    appendLine(text, QStringLiteral("      总雨水流量Q = K*ψ*q*F/10000"));
    // The total is read from the state rather than recomputed from these printed factors, so the
    // shown product may differ from it in the last digits.
    appendLine(text, QStringLiteral("      = %1*%2*%3*%4/10000")
                             .arg(g(d.A_流量校正系数), g(d.A_综合径流系数), r(d.A_暴雨强度_LSha, 3),
                                  g(d.A_汇水面积)) +
                         QStringLiteral(" = %1(L/s)").arg(r(d.A_总雨水流量_ls, 2)));
    appendLine(text, QStringLiteral("      单雨水管(沟)流量 = Q/n") +
                         QStringLiteral(" = %1/%2").arg(r(d.A_总雨水流量_ls, 2), g(d.A_管道数量)) +
                         QStringLiteral(" = %1(L/s)").arg(r(d.A_雨水流量_ls, 2)));
    text += kCrLf;

    if (suspended) {
        appendLine(text, QStringLiteral("[悬吊管计算(充满度0.8)]"));
        if (d.A_悬吊管状态) {
            appendLine(text, pipeLine(measure, d.A_悬吊管管径前缀, d.A_悬吊管管径, d.A_悬吊管排水能力_ls,
                                      d.A_悬吊管流速_ms));
            text += kCrLf;
        } else {
            appendOverflow(text, QStringLiteral("  × 雨水流量超出该管材最大管径排水能力！"));
        }
    }
    if (roof) {
        appendLine(text, QStringLiteral("[立管计算]"));
        // A refused material comes first; a blank riser size means no catalogue riser carries the
        // flow.
        if (!riserRefusal.isEmpty()) {
            appendLine(text, riserRefusal);
            text += kCrLf;
        } else if (!d.A_立管管径.trimmed().isEmpty()) {
            appendLine(text, measure.pad(QStringLiteral("  最小管径 = %1").arg(d.A_立管管径), kColumnPixels) +
                                 QStringLiteral("排水能力 = %1(L/s)").arg(r(d.A_立管排水能力_ls, 2)));
            text += kCrLf;
        } else {
            appendOverflow(text, QStringLiteral("  × 雨水流量超出立管最大管径排水能力！！"));
        }
    }

    // In roof modes the horizontal pipe is the outlet pipe, so only its heading changes.
    if (roof)
        appendLine(text, QStringLiteral("[排出管计算(充满度1.0)]"));
    else
        appendLine(text, ditch ? QStringLiteral("[明沟计算]") : QStringLiteral("[管道计算(充满度1.0)]"));
    // A failed pipe or ditch reports overflow. Otherwise a pipe reports like the suspended pipe,
    // and a ditch gives its depth and capacity on one line and its velocity on the next.
    if (!d.A_横管状态) {
        appendOverflow(text, QStringLiteral("  × 雨水流量超出该管材最大管径排水能力！！"));
    } else if (!ditch) {
        appendLine(text,
                   pipeLine(measure, d.A_横管管径前缀, d.A_横管管径, d.A_横管排水能力_ls, d.A_横管流速_ms));
        text += kCrLf;
    } else {
        appendLine(
            text,
            measure.pad(QStringLiteral("    明沟水深 = %1(m)").arg(r(d.A_明沟水深_m, 3)), kColumnPixels) +
                measure.pad(QStringLiteral("    排水能力 = %1(L/s)").arg(r(d.A_明沟最大流量_ls, 2)),
                            kColumnPixels));
        appendLine(text, QStringLiteral("    流速 = %1(m/s)").arg(r(d.A_明沟流速_ms, 2)));
        text += kCrLf;
    }
}
