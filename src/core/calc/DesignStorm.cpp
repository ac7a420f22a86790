/*
 * Turns a rainfall-intensity formula into a Chicago design storm and renders that storm as text.
 * StormCurveOf fixes the return period P and yields a StormCurve in mm/min. The curve is either a
 * closed form A/(T+b)ⁿ or a wrapper that evaluates the formula text each time. ChicagoStorm first
 * checks its parameters through CheckStormParameters, then splits the duration D into equal steps
 * around a peak at r·D. The remaining functions only read a finished DesignStorm and render it as
 * heading lines, a tab-separated table, CSV bytes or SWMM rain sections.
 */
#include "calc/DesignStorm.h"

#include "ExpressionEvaluator.h"
#include "LanhengError.h"
#include "base/NumericHelpers.h"
#include "catalogue/FormulaText.h"
#include "catalogue/StormFormula.h"

#include <cmath>

namespace {

// The published form q = 167·A₁(…) in L/(s·ha): i in mm/min is q/167.
constexpr double kLsHaPerMmMin = 167;

// A number as the evaluator reads it, with every digit a difference quotient needs.
QString plainNumber(double x)
{
    // Fixed notation never writes an exponent, and 12 decimals keep T and T + h apart in the text
    // for the difference quotient's step.
    return QString::number(x, 'f', 12);
}

bool isNumber(const QString &text, double *value)
{
    return ParseDecimal(text.trimmed(), value);
}

QString minutesText(double minutes)
{
    return FormatG(minutes);
}

} // namespace

StormCurve StormCurve::powerLaw(double A, double b, double n)
{
    StormCurve curve;
    curve.m_powerLaw = true;
    curve.m_A = A;
    curve.m_b = b;
    curve.m_n = n;
    return curve;
}

StormCurve StormCurve::general(std::function<double(double)> intensity)
{
    StormCurve curve;
    curve.m_intensity = std::move(intensity);
    return curve;
}

double StormCurve::intensity(double T) const
{
    // The power law needs no evaluator call; a general curve calls its stored function, which for
    // StormCurveOf rebuilds and evaluates the formula text.
    return m_powerLaw ? m_A / std::pow(T + m_b, m_n) : m_intensity(T);
}

double StormCurve::depth(double T) const
{
    // T·i(T) tends to 0 even where i(0) is unbounded (b = 0).
    return T > 0 ? T * intensity(T) : 0;
}

// d(T·i)/dT for i = A/(T+b)ⁿ, simplified to (A(1−n)T + Ab)/(T+b)ⁿ⁺¹; at T = 0 it equals i(0) =
// A/bⁿ.
double StormCurve::depthRate(double T) const
{
    if (!m_powerLaw)
        return numericalDepthRate(T);
    return (m_A * (1 - m_n) * T + m_A * m_b) / std::pow(T + m_b, m_n + 1);
}

// A central difference whose low end is clamped at 0, with the true span as denominator. For
// example, at T = 0 this gives (depth(1e-4) − 0)/1e-4.
double StormCurve::numericalDepthRate(double T) const
{
    // A relative step keeps the truncation error of the quotient far below the printed 3 decimals
    // and its rounding error too.
    const double h = 1e-4 * std::max(1.0, T);
    const double low = std::max(0.0, T - h);
    return (depth(T + h) - depth(low)) / (T + h - low);
}

// Works on a copy, so whatever BuildFormulaText writes stays out of the caller's formula.
StormCurve StormCurveOf(const StormFormula &formula, double P)
{
    using namespace FormulaTypeBits;
    StormFormula f = formula;
    BuildFormulaText(f);
    // The unit bits choose the factor to mm/min; a formula with no known unit is refused.
    const qint32 unit = f.Formula_Type & UnitMask;
    double toMmMin = 1;
    QString unitNote;
    switch (unit) {
    case UnitLsHa:
        toMmMin = 1 / kLsHaPerMmMin;
        unitNote = QStringLiteral("i（mm/min）= q（L/(s·ha)）÷167，按公式 q = 167A₁(1+ClgP)/(t+b)ⁿ 的约定");
        break;
    case UnitMmMin:
        break;
    case UnitMmH:
        toMmMin = 1.0 / 60;
        unitNote = QStringLiteral("i（mm/min）= i（mm/h）÷60");
        break;
    default:
        throw LanhengError(QStringLiteral("公式的类型%1没有指定计算结果的单位").arg(f.Formula_Type));
    }

    // The computation string with P in place; T is put in at every evaluation.
    QString atP = f.A_计算公式;
    // P is put in before T. The number's text holds only digits, a point and possibly a minus
    // sign, so the later T replacement cannot touch it.
    atP.replace(QStringLiteral("P"), plainNumber(P), Qt::CaseInsensitive);
    // Captures the text by value, so the curve keeps working after this function returns.
    auto native = [atP](double T) {
        QString s = atP;
        s.replace(QStringLiteral("T"), plainNumber(T), Qt::CaseInsensitive);
        return ExpressionEvaluator().Calc(s);
    };

    StormCurve curve;
    double b = 0, n = 0, a = 0, c = 0;
    // The closed form needs b, n, a1 and c (a1c for style two) all to be plain numbers, and a1 to
    // be other than "@".
    const bool numeric = f.a1.trimmed() != QLatin1String("@") && isNumber(f.b, &b) && isNumber(f.n, &n) &&
                         isNumber(f.a1, &a) && isNumber((f.Formula_Type & StyleTwo) ? f.a1c : f.c, &c);
    // Style one and two at a fixed P are both A/(t + b)ⁿ: A is read off one evaluation, so that the
    // logarithm of P is taken by the evaluator exactly as the calculation takes it.
    constexpr double kProbe = 60;
    // The closed form requires a positive base 60 + b. A = i(60)·(60+b)ⁿ·factor. With b = 10 and n
    // = 0.7, this is i(60)·70^0.7, then ÷167 for a formula in L/(s·ha).
    if (numeric && (f.Formula_Type & (StyleOne | StyleTwo)) && kProbe + b > 0) {
        const double A = native(kProbe) * std::pow(kProbe + b, n) * toMmMin;
        if (!(std::isfinite(A) && A > 0))
            throw LanhengError(QStringLiteral("重现期P=%1年时公式没有正的暴雨强度").arg(FormatG(P)));
        curve = StormCurve::powerLaw(A, b, n);
    } else {
        // Each evaluation converts to mm/min, so every intensity call re-evaluates the text.
        curve = StormCurve::general([native, toMmMin](double T) { return native(T) * toMmMin; });
    }
    curve.formulaText = f.A_显示公式;
    curve.source = f.A_source.trimmed();
    curve.unitNote = unitNote;
    return curve;
}

// Only the exact lower-case names are accepted; on false *method is left as it was.
bool ParseStormMethod(const QString &text, StormMethod *method)
{
    if (text == QLatin1String("average"))
        *method = StormMethod::Average;
    else if (text == QLatin1String("sample"))
        *method = StormMethod::Sample;
    else
        return false;
    return true;
}

QString StormMethodCaption(StormMethod method)
{
    return method == StormMethod::Sample ? QStringLiteral("端点") : QStringLiteral("平均");
}

QString StormMethodName(StormMethod method)
{
    return method == StormMethod::Sample ? QStringLiteral("sample") : QStringLiteral("average");
}

// Checks run in order and report only the first problem, with the input it concerns. The !(x > 0)
// form also refuses NaN, and an empty message means all inputs pass.
StormParameterCheck CheckStormParameters(double duration_min, double step_min, double peakRatio)
{
    if (!(duration_min > 0))
        return {StormInput::Duration,
                QStringLiteral("降雨历时D必须大于0（现为%1）").arg(FormatG(duration_min))};
    if (duration_min > kMaxStormDuration_min)
        return {StormInput::Duration, QStringLiteral("降雨历时D不能超过%1min（现为%2）")
                                          .arg(FormatG(kMaxStormDuration_min), FormatG(duration_min))};
    if (!(step_min > 0))
        return {StormInput::Step, QStringLiteral("时段Δt必须大于0（现为%1）").arg(FormatG(step_min))};
    if (step_min < kMinStormStep_min)
        return {StormInput::Step, QStringLiteral("时段Δt不能小于1秒（现为%1min）").arg(FormatG(step_min))};
    const double steps = std::round(duration_min / step_min);
    // Δt must divide D to within a relative 1e-9. For D = 60, Δt = 7 gives 9 steps, and 63 ≠ 60,
    // so it is refused; Δt = 5 gives 12 steps.
    if (steps < 1 || std::abs(steps * step_min - duration_min) > 1e-9 * duration_min)
        return {StormInput::Step, QStringLiteral("时段Δt=%1min不能整除降雨历时D=%2min")
                                      .arg(FormatG(step_min), FormatG(duration_min))};
    if (!(peakRatio > 0 && peakRatio < 1))
        return {StormInput::PeakRatio,
                QStringLiteral("雨峰位置系数r应大于0且小于1（现为%1）").arg(FormatG(peakRatio))};
    return {};
}

QString StormParameterProblem(double duration_min, double step_min, double peakRatio)
{
    return CheckStormParameters(duration_min, step_min, peakRatio).message;
}

DesignStorm ChicagoStorm(const StormCurve &curve, const StormParameters &p)
{
    if (const QString problem = StormParameterProblem(p.duration_min, p.step_min, p.peakRatio);
        !problem.isEmpty())
        throw LanhengError(problem);
    const double D = p.duration_min;
    const double r = p.peakRatio;
    const int count = int(std::lround(D / p.step_min));
    const double peak = r * D;
    // The storm's total is the curve's depth over the whole duration.
    const double total = curve.depth(D);
    if (!(std::isfinite(total) && total > 0))
        throw LanhengError(QStringLiteral("降雨历时D=%1min时公式没有有效的降雨量").arg(minutesText(D)));

    // The curve's time at storm time t.
    auto curveTime = [&](double t) { return t <= peak ? (peak - t) / r : (t - peak) / (1 - r); };
    // Cumulative depth at storm time t. It is 0 at t = 0, r·total at the peak and total at D. The
    // t ≥ D branch returns total exactly instead of a rounded value.
    auto mass = [&](double t) {
        if (t >= D)
            return total;
        return t <= peak ? r * total - r * curve.depth(curveTime(t))
                         : r * total + (1 - r) * curve.depth(curveTime(t));
    };
    // Builds the error without throwing it; the caller throws, naming both the storm time and the
    // curve time.
    auto refuse = [&](double t) {
        return LanhengError(QStringLiteral("雨型在t=%1min处没有有效的数值（公式在历时%2min处不可用）")
                                .arg(FormatG(t), FormatG(curveTime(t))));
    };

    DesignStorm storm;
    storm.parameters = p;
    storm.formulaText = curve.formulaText;
    storm.source = curve.source;
    storm.unitNote = curve.unitNote;
    storm.steps.reserve(count);
    double previous = 0; // the mass curve at the start of the step
    double sum = 0;
    for (int k = 0; k < count; ++k) {
        StormStep step;
        // Boundaries as fractions of D, so that the last one is D itself.
        step.start_min = D * k / count;
        step.end_min = k + 1 == count ? D : D * (k + 1) / count;
        const double width = step.end_min - step.start_min;
        // Average takes mass differences, so the depths add up to the total exactly.
        if (p.method == StormMethod::Average) {
            const double next = mass(step.end_min);
            if (!std::isfinite(next))
                throw refuse(step.end_min);
            step.depth_mm = next - previous;
            step.cumulative_mm = next;
            previous = next;
        } else {
            const double rate = curve.depthRate(curveTime(step.end_min));
            if (!(std::isfinite(rate) && rate >= 0))
                throw refuse(step.end_min);
            step.depth_mm = rate * width;
            sum += step.depth_mm;
            step.cumulative_mm = sum;
        }
        // Intensity in mm/min is the depth spread evenly over the step.
        step.intensity_mmMin = step.depth_mm / width;
        storm.steps << step;
    }
    storm.total_mm = p.method == StormMethod::Average ? total : sum;
    return storm;
}

// Heading lines for the storm's text output. The unit note and source lines appear only when
// present, and the peak time r·D is rounded half up to 3 decimals.
QStringList StormHeadingLines(const DesignStorm &storm)
{
    const StormParameters &p = storm.parameters;
    QStringList lines{QStringLiteral("芝加哥雨型（设计暴雨）")};
    lines << QStringLiteral("公式：") + storm.formulaText;
    if (!storm.source.isEmpty())
        lines << QStringLiteral("公式出处：") + storm.source;
    if (!storm.unitNote.isEmpty())
        lines << QStringLiteral("单位换算：") + storm.unitNote;
    lines << QStringLiteral("重现期P=%1年  降雨历时D=%2min  时段Δt=%3min  雨峰位置系数r=%4")
                 .arg(FormatG(p.P), FormatG(p.duration_min), FormatG(p.step_min), FormatG(p.peakRatio));
    lines << QStringLiteral("方法：%1（%2）  雨峰时刻 %3min")
                 .arg(StormMethodCaption(p.method), StormMethodName(p.method),
                      FormatRounded(p.peakRatio * p.duration_min, 3));
    return lines;
}

QString StormTableHeader()
{
    return QStringLiteral("时段\t开始min\t结束min\t雨强mm/min\t降雨量mm\t累计降雨量mm");
}

// Rows are numbered from 1. Times are written in %g, and intensity and depths are rounded half up
// to 3 decimals.
QStringList StormTableRows(const DesignStorm &storm)
{
    QStringList rows;
    rows.reserve(storm.steps.size());
    for (qsizetype k = 0; k < storm.steps.size(); ++k) {
        const StormStep &s = storm.steps.at(k);
        rows << QStringList{QString::number(k + 1),       FormatG(s.start_min),
                            FormatG(s.end_min),           FormatRounded(s.intensity_mmMin, 3),
                            FormatRounded(s.depth_mm, 3), FormatRounded(s.cumulative_mm, 3)}
                    .join(QLatin1Char('\t'));
    }
    return rows;
}

QString StormTotalLine(const DesignStorm &storm)
{
    return QStringLiteral("总降雨量：%1 mm").arg(FormatRounded(storm.total_mm, 3));
}

QByteArray StormCsv(const DesignStorm &storm)
{
    // The CSV swaps tabs for commas, ends lines with CRLF and puts three fixed bytes before the
    // UTF-8 text.
    QString text = StormTableHeader().replace(QLatin1Char('\t'), QLatin1Char(',')) + QStringLiteral("\r\n");
    for (QString row : StormTableRows(storm))
        text += row.replace(QLatin1Char('\t'), QLatin1Char(',')) + QStringLiteral("\r\n");
    return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

namespace {

// H:MM for whole minutes, decimal hours otherwise.
QString swmmTime(double minutes, bool wholeMinutes)
{
    // 90 minutes gives "1:30". A fractional 2.5 minutes gives hours instead: "0.041667".
    if (wholeMinutes) {
        const qint64 m = std::llround(minutes);
        return QStringLiteral("%1:%2").arg(m / 60).arg(m % 60, 2, 10, QLatin1Char('0'));
    }
    return FormatFixed(minutes / 60, 6);
}

} // namespace

QString SwmmRainSections(const DesignStorm &storm, const QString &gaugeName, const QString &seriesName)
{
    const StormParameters &p = storm.parameters;
    // When Δt is whole minutes, the interval and every time use H:MM; otherwise they use decimal
    // hours.
    const bool wholeMinutes = std::abs(p.step_min - std::round(p.step_min)) < 1e-9;
    QString text;
    text += QStringLiteral("[RAINGAGES]\n");
    text += QStringLiteral(";;Chicago design storm: P=%1 yr, D=%2 min, step %3 min, r=%4, method %5\n")
                .arg(FormatG(p.P), FormatG(p.duration_min), FormatG(p.step_min), FormatG(p.peakRatio),
                     StormMethodName(p.method));
    text += QStringLiteral(";;Name           Format    Interval SCF      Source\n");
    text += QStringLiteral("%1 INTENSITY %2 1.0 TIMESERIES %3\n\n")
                .arg(gaugeName, swmmTime(p.step_min, wholeMinutes), seriesName);
    text += QStringLiteral("[TIMESERIES]\n");
    text += QStringLiteral(";;Name           Date       Time       Value (mm/h, from the step's start)\n");
    // Each entry is dated at its step's start, with the intensity converted to mm/h (×60).
    for (const StormStep &s : storm.steps)
        text += QStringLiteral("%1 %2 %3\n")
                    .arg(seriesName, swmmTime(s.start_min, wholeMinutes),
                         FormatRounded(s.intensity_mmMin * 60, 3));
    return text;
}
