#pragma once

#include <QString>

// An open ditch is chosen in the material list by one of two entries that follow the pipe
// materials in modes 3 and 4. A material is a ditch exactly when its name is one of them.
enum class DitchKind {
    None,        // a pipe material
    Rectangular, // 矩形明沟: side slope 0
    Trapezoidal, // 梯形明沟: side slope m = B/H
};

DitchKind DitchKindOf(const QString &material);
inline bool IsDitch(const QString &material)
{
    return DitchKindOf(material) != DitchKind::None;
}
// The material entry of a ditch kind; empty for None.
QString DitchEntryName(DitchKind kind);

// A ditch's section as the segment table's W×H cell holds it: the bottom width in its shortest form
// and the water depth, m, rounded to the millimetre like every level in the table ("0.25×7.687", not
// the 7.6870000000009 that summed millimetre steps leave). Readers take the depth as written.
QString DitchSectionText(double width_m, double depth_m);
