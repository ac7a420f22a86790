#pragma once

// A drainage line of n segments as the row editor leaves it before the first run: lengths of 30 to
// 58 m times the scale (a city whose formulas hold up to some duration needs short segments), small own areas
// so that the flow of 2 000 segments still fits the largest pipe, steel- reinforced concrete pipes with a
// trapezoidal or rectangular ditch as every fifth segment, some slopes blank (they take the default slope)
// and some extra flows.

#include "base/NumericHelpers.h"
#include "network/SegmentTable.h"

inline SegmentTable NetworkLine(int segments, double lengthScale = 1)
{
    using T = SegmentTable;
    SegmentTable table;
    table.setRowCount(segments);
    for (int r = 0; r < segments; ++r) {
        const int i = r + 1;
        const bool ditch = i % 5 == 0;
        table.setCell(r, T::Length, FormatRounded((30 + (i % 8) * 4) * lengthScale, 2));
        table.setCell(r, T::Area, FormatRounded(0.008 + (i % 3) * 0.002, 4));
        table.setCell(r, T::ReturnPeriod, QStringLiteral("3.0"));
        table.setCell(r, T::RunoffCoefficient, FormatRounded(0.55 + (i % 4) * 0.1, 3));
        table.setCell(r, T::ExtraFlow, FormatRounded(i % 7 == 0 ? 2 : 0, 2));
        if (ditch) {
            table.setCell(r, T::Material,
                          i % 10 == 0 ? QStringLiteral("梯形明沟 n=0.013 m=1.5")
                                      : QStringLiteral("矩形明沟 n=0.013"));
            table.setCell(r, T::Diameter, QStringLiteral("2.5"));
        } else {
            table.setCell(r, T::Material, QStringLiteral("钢筋混凝土管"));
        }
        table.setCell(r, T::Slope, i % 3 == 0 ? QString() : QStringLiteral("3.0"));
    }
    table.renumber();
    return table;
}
