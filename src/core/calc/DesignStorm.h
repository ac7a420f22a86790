#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class StormFormula;

// Chicago (Keifer–Chu) design storms built from a city's intensity formula at one return period.
// Times are in minutes, depths in mm and intensities in mm/min throughout; outputs round to
// 3 decimals, everything inside keeps full precision.

// The depth–duration curve of one formula at a fixed return period: H(T) = T·i(T), where i(T) is the
// average intensity (mm/min) of a rain lasting T minutes.
class StormCurve
{
public:
    // i = A/(T + b)ⁿ in mm/min, so that dH/dT has a closed form.
    static StormCurve powerLaw(double A, double b, double n);
    // Any other shape: i(T) in mm/min; dH/dT comes from a central difference of H.
    static StormCurve general(std::function<double(double T)> intensity);

    bool isPowerLaw() const { return m_powerLaw; }
    double intensity(double T) const; // i(T), mm/min
    double depth(double T) const;     // H(T), mm; 0 for T ≤ 0
    // dH/dT in mm/min: for A/(T + b)ⁿ it is (A(1 − n)T + Ab)/(T + b)ⁿ⁺¹, otherwise the central
    // difference below.
    double depthRate(double T) const;
    // dH/dT as a central difference of H, one-sided where the step would reach below T = 0.
    double numericalDepthRate(double T) const;

    // What the heading of a storm names: the formula as printed, its source, the unit rule applied
    // and the note when the duration lies outside the formula's stated conditions.
    QString formulaText;
    QString source;
    QString unitNote;
    QString conditionNote;

private:
    bool m_powerLaw = false;
    double m_A = 0, m_b = 0, m_n = 0;
    std::function<double(double)> m_intensity;
};

// The curve of a formula record at return period P (years). A formula stated as q in L/(s·ha) is
// published as q = 167·A₁(…), so i = q/167 mm/min (not the 0.006 of the display conversion); one in
// mm/min is taken as it stands and one in mm/h is divided by 60. Parameters must be numbers by now
// (the calculation has evaluated those that depend on P or t). Throws LanhengError for a formula
// without a unit or one that gives no positive intensity.
StormCurve StormCurveOf(const StormFormula &formula, double P);

enum class StormMethod {
    Average, // 平均: the depth of each step is the difference of the mass curve across it
    Sample,  // 端点: the instantaneous intensity at the end of each step, times the step
};

// "average" or "sample"; false for anything else.
bool ParseStormMethod(const QString &text, StormMethod *method);
// "平均" or "端点".
QString StormMethodCaption(StormMethod method);
// "average" or "sample".
QString StormMethodName(StormMethod method);

struct StormParameters
{
    double P = 0;             // return period, years (only named in the heading)
    double duration_min = 60; // D
    double step_min = 5;      // Δt, dividing D
    double peakRatio = 0.4;   // r, 0 < r < 1
    StormMethod method = StormMethod::Average;
};

inline constexpr double kMaxStormDuration_min = 1440;
inline constexpr double kMinStormStep_min = 1.0 / 60; // one second

// The first of D, Δt and r that cannot make a storm, and why in the user's words.
enum class StormInput { None, Duration, Step, PeakRatio };
struct StormParameterCheck
{
    StormInput input = StormInput::None;
    QString message; // empty when the parameters can make a storm
};
StormParameterCheck CheckStormParameters(double duration_min, double step_min, double peakRatio);
// CheckStormParameters' message.
QString StormParameterProblem(double duration_min, double step_min, double peakRatio);

struct StormStep
{
    double start_min = 0;
    double end_min = 0;
    double intensity_mmMin = 0; // the step's mean intensity
    double depth_mm = 0;
    double cumulative_mm = 0; // at the end of the step
};

struct DesignStorm
{
    StormParameters parameters;
    QString formulaText;
    QString source;
    QString unitNote;
    QList<StormStep> steps;
    double total_mm = 0; // average: H(D) exactly; sample: the sum of the steps
};

// The hyetograph. The peak lies at t_p = r·D; before it the curve's time runs as x = (t_p − t)/r,
// after it as x = (t − t_p)/(1 − r). The mass curve is r·H(D) − r·H(x) before the peak and
// r·H(D) + (1 − r)·H(x) after it, so that a step spanning the peak takes both parts. Throws
// LanhengError for refused parameters (StormParameterProblem) and for a curve that gives no finite
// depth somewhere in [0, D].
DesignStorm ChicagoStorm(const StormCurve &curve, const StormParameters &parameters);

// The heading lines: the formula used (and its source and unit rule), P, D, Δt, r and the method.
QStringList StormHeadingLines(const DesignStorm &storm);
// "时段\t开始min\t结束min\t雨强mm/min\t降雨量mm\t累计降雨量mm".
QString StormTableHeader();
// One tab-separated row per step: its number from 1, start and end, then intensity, depth and
// cumulative depth to 3 decimals.
QStringList StormTableRows(const DesignStorm &storm);
// "总降雨量：X mm", 3 decimals.
QString StormTotalLine(const DesignStorm &storm);

// The table (header and rows, no heading) as CSV: UTF-8 with a byte-order mark and CR LF line ends,
// which spreadsheet programs open as it is.
QByteArray StormCsv(const DesignStorm &storm);

// The SWMM 5 input sections of the storm: [RAINGAGES] with one gauge of format INTENSITY, the step
// as its interval and the time series as its source, and [TIMESERIES] with one line per step, the
// time (H:MM, or decimal hours for steps of fractions of a minute) at the step's start and the
// intensity in mm/h. Plain ASCII, so that the text fits into a whole model file. Names must be
// valid SWMM names (no blanks, not starting with ';' or '[').
QString SwmmRainSections(const DesignStorm &storm, const QString &gaugeName = QStringLiteral("RG1"),
                         const QString &seriesName = QStringLiteral("DesignStorm"));
