#include "calc/DitchHydraulics.h"

#include "base/NumericHelpers.h"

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

bool SolveDitchDepth(double targetLs, double B, double n, double i, double m, double &depth, double &velocity,
                     double &flowLs)
{
    constexpr int kMaxSteps = 1000000; // 1000 m in steps of 1 mm
    constexpr double kStepM = 0.001;

    double targetM3s = 0;
    double targetM3h = 0;
    ConvertFlow(targetLs, targetM3s, targetM3h);
    // A NaN target would end the search at once and pass for success.
    if (!std::isnan(targetM3s)) {
        double h = 0;
        double carriedM3s = 0;
        double area = 0, perimeter = 0, radius = 0;
        int steps = 0;
        while (carriedM3s < targetM3s && steps < kMaxSteps) {
            h += kStepM; // summed step by step: the depth is the first millimetre that carries the target
            // A failing step keeps the flow of the previous one.
            DitchFlow(B, h, n, i, m, area, perimeter, radius, velocity, carriedM3s);
            ++steps;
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
