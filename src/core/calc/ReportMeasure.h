#pragma once

#include "base/NumericHelpers.h"

#include <QtGlobal>

#include <functional>

// How a calculation text lines up its columns in the medium that shows it: the width of a text and
// the width that stands for a number of window pixels, both in one measure. The report columns are
// given in pixels of the main window's font.
struct ReportMeasure
{
    TextWidthFunction textWidth;
    std::function<int(int pixels)> columnWidth;

    // The window: text widths in pixels of its font.
    static ReportMeasure pixels(TextWidthFunction measure)
    {
        return {std::move(measure), [](int px) { return px; }};
    }

    // A terminal: character cells (a CJK character two cells); 220 pixels are 36 cells and
    // 145 pixels 24 cells of the window's 12-pixel font.
    static ReportMeasure characterCells()
    {
        return {CharacterCellWidth, [](int px) { return qRound(px * 36.0 / 220.0); }};
    }

    // The text padded with blanks to the column of `pixels`.
    QString pad(const QString &text, int pixels) const
    {
        return PadToWidth(text, columnWidth(pixels), QLatin1Char(' '), textWidth);
    }
};
