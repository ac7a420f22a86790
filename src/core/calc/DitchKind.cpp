/*
 * Maps a material name to its ditch kind by exact match against two fixed entries, gives each
 * kind's entry name back, and formats a ditch's width and depth as one section cell.
 */
#include "DitchKind.h"

#include "base/NumericHelpers.h"

namespace {
// Constant-initialised, so other files' statics may use them.
constexpr char16_t kRectangular[] = u"矩形明沟";
constexpr char16_t kTrapezoidal[] = u"梯形明沟";
} // namespace

DitchKind DitchKindOf(const QString &material)
{
    if (material == QStringView(kRectangular))
        return DitchKind::Rectangular;
    if (material == QStringView(kTrapezoidal))
        return DitchKind::Trapezoidal;
    // Any other name, the empty one included, counts as a pipe material.
    return DitchKind::None;
}

QString DitchEntryName(DitchKind kind)
{
    switch (kind) {
    case DitchKind::Rectangular:
        return QString::fromUtf16(kRectangular);
    case DitchKind::Trapezoidal:
        return QString::fromUtf16(kTrapezoidal);
    case DitchKind::None:
        break;
    }
    return QString();
}

QString DitchSectionText(double width_m, double depth_m)
{
    // Only the depth is rounded half up to 3 decimals; the width goes to FormatG unrounded.
    return FormatG(width_m) + QStringLiteral("×") + FormatG(RoundHalfUp(depth_m, 3));
}
