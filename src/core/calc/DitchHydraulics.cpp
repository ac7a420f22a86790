#include "calc/DitchHydraulics.h"

#include "calc/NumericHelpers.h"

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
    constexpr int kBlockSteps = 256;

    double targetM3s = 0;
    double targetM3h = 0;
    ConvertFlow(targetLs, targetM3s, targetM3h);
    double h = 0;
    double carriedM3s = 0;
    int steps = 0;
    double area = 0, perimeter = 0, radius = 0;

    // A NaN target would stop the search at once and pass for success. With n = 0 every step
    // divides by zero and fails, so nothing is ever carried: no need to walk 1000 m to see it.
    const bool hopeless = std::isnan(targetM3s) || (n == 0 && carriedM3s < targetM3s);
    if (!hopeless) {
        // For a real ditch (B, m ≥ 0, n > 0, i ≥ 0) the flow grows with the depth by at least
        // 0.001/h relative per step, far beyond rounding. Whole blocks whose last step stays below
        // the target are skipped: the depth is still summed step by step, and the state after a
        // block is what the single steps would have left.
        const bool increasing = std::isfinite(B) && std::isfinite(m) && std::isfinite(n) && std::isfinite(i)
                                && B >= 0 && m >= 0 && n > 0 && i >= 0;
        if (increasing) {
            while (carriedM3s < targetM3s && steps + kBlockSteps <= kMaxSteps) {
                double hBlock = h;
                for (int k = 0; k < kBlockSteps; ++k)
                    hBlock += kStepM;
                double vBlock = 0, qBlock = 0;
                if (!DitchFlow(B, hBlock, n, i, m, area, perimeter, radius, vBlock, qBlock) || qBlock >= targetM3s)
                    break; // the target lies in this block: the single steps find its millimetre
                h = hBlock;
                velocity = vBlock;
                carriedM3s = qBlock;
                steps += kBlockSteps;
            }
        }
        while (carriedM3s < targetM3s && steps < kMaxSteps) {
            h += kStepM;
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
