#pragma once

// Open ditches of rectangular (m = 0) or trapezoidal cross-section by Manning's formula.
// Units: bottom width B and depth h in m, side slope m as horizontal run per unit of height,
// bed slope i as a ratio (not ‰), roughness n.

// Area (m²), wetted perimeter (m), hydraulic radius (m), velocity (m/s) and flow (m³/s) at depth
// h. False, with the outputs left as they were, when a step leaves the finite numbers (n = 0,
// B = h = 0, a negative slope…).
bool DitchFlow(double B, double h, double n, double i, double m, double &area, double &wettedPerimeter,
               double &hydraulicRadius, double &velocity, double &flowM3s);

// The first whole millimetre of depth at which the ditch carries at least targetLs (L/s), with
// the velocity (m/s) and the flow carried there (L/s). False, with depth, velocity and flow 0,
// when no depth up to 1000 m carries it. A target of 0 gives depth 0 and flow 0 at once and
// leaves the velocity as it was.
bool SolveDitchDepth(double targetLs, double B, double n, double i, double m, double &depth, double &velocity,
                     double &flowLs);
