#include "calc/DitchHydraulics.h"

#include "base/NumericHelpers.h"

#include <algorithm>
#include <cmath>

bool DitchFlow(double B, double h, double n, double i, double m, double &area, double &wettedPerimeter,
               double &hydraulicRadius, double &velocity, double &flowM3s)
{
    const double a = (m * h + B) * h;
    const double p = B + 2 * std::sqrt((m * m + 1) * h * h);
    const double r = a / p;
    const double v = std::pow(r, 2.0 / 3.0) * std::sqrt(i) / n;
    const double q = a * v;
    // Division by zero, 0/0, roots and powers of negatives: any of them ends up non-finite here.
    if (!std::isfinite(a) || !std::isfinite(p) || !std::isfinite(r) || !std::isfinite(v) || !std::isfinite(q))
        return false;
    area = a;
    wettedPerimeter = p;
    hydraulicRadius = r;
    velocity = v;
    flowM3s = q;
    return true;
}

namespace {
constexpr int kMaxSteps = 1000000; // 1000 m in steps of 1 mm
constexpr double kStepM = 0.001;

// True when every depth up to 1000 m gives finite numbers clear of overflow and underflow, so
// that the carried flow grows with every step: the area grows at least as fast as the depth, the
// wetted perimeter at most as fast, so Q ~ A^(5/3) / P^(2/3) grows by at least 1 part in 10^6 a
// step, far above rounding. The bounds on the magnitudes keep every intermediate a normal number.
bool IsWellBehavedDitch(double B, double n, double i, double m)
{
    constexpr double kSmall = 1e-50;
    constexpr double kLarge = 1e50;
    const auto within = [](double x, double low, double high) { return x >= low && x <= high; };
    return within(B, 0, kLarge) && within(m, 0, kLarge) && std::max(B, m) >= kSmall &&
           within(n, kSmall, kLarge) && within(i, kSmall, kLarge);
}

// The depth after the given number of further 1 mm steps from h, summed one at a time as the
// step-by-step walk does.
double AddSteps(double h, int count)
{
    for (int k = 0; k < count; ++k)
        h += kStepM;
    return h;
}

// The step-by-step walk, for the ditches where the flow may stall or fail on the way. A failing
// step keeps the flow of the previous one.
void WalkStepByStep(double targetM3s, double B, double n, double i, double m, int &steps, double &h,
                    double &carriedM3s, double &velocity)
{
    double area = 0, perimeter = 0, radius = 0;
    while (carriedM3s < targetM3s && steps < kMaxSteps) {
        h += kStepM; // summed step by step: the depth is the first millimetre that carries the target
        DitchFlow(B, h, n, i, m, area, perimeter, radius, velocity, carriedM3s);
        ++steps;
    }
}

// The same first millimetre as the walk, for a flow that grows with every step: doubling the
// number of steps until the target is carried, then halving the interval between the last step
// that fell short and the first that carried it. False when a step fails after all.
bool SearchByHalving(double targetM3s, double B, double n, double i, double m, int &steps, double &h,
                     double &carriedM3s, double &velocity)
{
    double area = 0, perimeter = 0, radius = 0;
    // The last step known to fall short (step 0, at depth 0, carries nothing).
    int low = 0;
    double hLow = 0;
    // The first step known to carry the target, with its figures.
    int high = 0;
    double hHigh = 0, vHigh = 0, qHigh = 0;
    while (high == 0) {
        const int next = std::min(low == 0 ? 1 : 2 * low, kMaxSteps);
        const double hNext = AddSteps(hLow, next - low);
        double v = 0, q = 0;
        if (!DitchFlow(B, hNext, n, i, m, area, perimeter, radius, v, q))
            return false;
        if (q >= targetM3s) {
            high = next;
            hHigh = hNext;
            vHigh = v;
            qHigh = q;
        } else if (next == kMaxSteps) {
            // Not carried within the walk's steps: the walk ends here with the flow short.
            steps = kMaxSteps;
            h = hNext;
            velocity = v;
            carriedM3s = q;
            return true;
        } else {
            low = next;
            hLow = hNext;
        }
    }
    while (high - low > 1) {
        const int middle = low + (high - low) / 2;
        const double hMiddle = AddSteps(hLow, middle - low);
        double v = 0, q = 0;
        if (!DitchFlow(B, hMiddle, n, i, m, area, perimeter, radius, v, q))
            return false;
        if (q >= targetM3s) {
            high = middle;
            hHigh = hMiddle;
            vHigh = v;
            qHigh = q;
        } else {
            low = middle;
            hLow = hMiddle;
        }
    }
    steps = high;
    h = hHigh;
    velocity = vHigh;
    carriedM3s = qHigh;
    return true;
}
} // namespace

bool SolveDitchDepth(double targetLs, double B, double n, double i, double m, double &depth, double &velocity,
                     double &flowLs)
{
    double targetM3s = 0;
    double targetM3h = 0;
    ConvertFlow(targetLs, targetM3s, targetM3h);
    // A NaN target would end the search at once and pass for success.
    if (!std::isnan(targetM3s)) {
        double h = 0;
        double carriedM3s = 0;
        int steps = 0;
        // A deep ditch takes many thousand steps: where the flow grows with the depth, the first
        // millimetre that carries the target is found by halving instead.
        const bool searched = targetM3s > 0 && IsWellBehavedDitch(B, n, i, m) &&
                              SearchByHalving(targetM3s, B, n, i, m, steps, h, carriedM3s, velocity);
        if (!searched) {
            h = 0;
            carriedM3s = 0;
            steps = 0;
            WalkStepByStep(targetM3s, B, n, i, m, steps, h, carriedM3s, velocity);
        }
        if (steps < kMaxSteps) {
            double carriedLs = 0;
            double carriedM3h = 0;
            ConvertFlow(carriedLs, carriedM3s, carriedM3h);
            depth = h;
            flowLs = carriedLs;
            return true;
        }
    }
    depth = 0;
    velocity = 0;
    flowLs = 0;
    return false;
}
