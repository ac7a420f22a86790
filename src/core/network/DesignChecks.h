#pragma once

#include "catalogue/PipeMaterials.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class NetworkTopology;
class SegmentTable;

// One finding of the design check: a computed segment that departs from a rule of the outdoor
// drainage standard (GB 50014-2021).
struct DesignFinding
{
    enum Level {
        Notice, // 注意: a rule the standard states as advice ("宜"); the design may still stand
        Error,  // 错误: the segment cannot carry its design flow
    };
    Level level = Notice;
    int row = -1;    // data row of the segment table
    QString segment; // its number cell, "1-2"
    QString text;    // what was found, with the segment's value and the bound
    QString clause;  // "GB 50014-2021 第5.2.7条"

    // "注意" or "错误".
    QString levelText() const;
};
// Moved in memory as it stands: a list of tens of thousands of findings grows without copying each.
Q_DECLARE_TYPEINFO(DesignFinding, Q_RELOCATABLE_TYPE);

// The standard the findings cite.
QString DesignStandardName();

// Checks rows 0 … rows − 1 of the table (all rows when rows < 0) as written, in table order.
// A row is checked once its velocity and capacity cells hold numbers. Rules:
// - velocity below the minimum: 0.75 m/s in a pipe at full flow, 0.4 m/s in an open channel (5.2.7);
// - velocity above 10 m/s in a metal pipe (pipe type 铸铁管 or 钢管), 5 m/s in any other (5.2.5);
// - a pipe below 300 mm nominal (5.2.10);
// - a pipe of 300 mm or less (nominal or calculation diameter) below its minimum slope, 2‰ for a
//   plastic pipe, 3‰ for any other (5.2.10);
// - an open channel narrower than 0.3 m at the bottom (5.13.2);
// - a pipe more than two sizes smaller than a pipe flowing into it (the row above when the table
//   is no network), sizes counted in its material's diameter list (5.2.11);
// - a drop (跌水: an incoming segment's end invert above this segment's start invert) of more than
//   1.0 m, where a drop manhole is advisable, or of more than 2.0 m, where one is required
//   (5.5.1), as guidance (注意);
// - design flow above capacity (5.2.4), level Error; the initial run never sizes a segment so,
//   the re-check keeps diameters and depths and can.
// A material that cannot be read skips the rules that need it.
QList<DesignFinding> CheckNetworkDesign(const SegmentTable &table, const PipeSource &pipes, int rows = -1);
// The same for the given rows (the segments a stopped run computed), findings in table order.
QList<DesignFinding> CheckNetworkDesign(const SegmentTable &table, const PipeSource &pipes,
                                        const QList<int> &rows);
// The number a cell holds, or none when its text is no number (as ParseDecimal reads it).
using CellNumbers = std::function<std::optional<double>(int row, int column)>;
// The same on the table's network as the caller built it, which spares building it again, and
// with the numbers of the cells as the caller has read them, which spares reading them again.
QList<DesignFinding> CheckNetworkDesign(const SegmentTable &table, const PipeSource &pipes,
                                        const NetworkTopology &net, const QList<int> &rows,
                                        const CellNumbers &numbers = {});

// True when one of the findings has level Error.
bool HasDesignErrors(const QList<DesignFinding> &findings);

// "设计校核（GB 50014-2021）：注意 N 项，错误 M 项", or the text that nothing was found.
QString DesignCheckSummary(const QList<DesignFinding> &findings);
