#pragma once

#include "NumericHelpers.h"

#include <QString>

// Manning's n of every pipe and channel a drainage design uses lies well inside this range; a value
// outside it is a typing error (n = 1e-300 gives velocities of 1e296 m/s). Every reader of a roughness
// (the tools' boxes, the ditch of the main window, the segment cells, the pipe editor and the custom
// pipe file) refuses any other.
inline constexpr double kMinManningRoughness = 0.005;
inline constexpr double kMaxManningRoughness = 0.1;

inline bool IsManningRoughness(double n)
{
    return n >= kMinManningRoughness && n <= kMaxManningRoughness;
}

// label + "应在0.005～0.1之间，请检查！"
inline QString ManningRoughnessProblem(const QString &label)
{
    return label + QStringLiteral("应在%1～%2之间，请检查！")
                       .arg(FormatG(kMinManningRoughness), FormatG(kMaxManningRoughness));
}
