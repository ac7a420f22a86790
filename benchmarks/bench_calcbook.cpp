// The calculation book of a 1 000-segment line, from the built-in template to the finished file
// saved over its target (read the template, fill and pack in memory, atomic save). Target: median
// ≤ 300 ms.

#include "base/NumericHelpers.h"
#include "network/CalcBook.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Rows as a network calculation leaves them: pipes, with a trapezoidal or rectangular ditch as
// every fifth segment.
QList<QStringList> computedLine(int segments)
{
    // Each row holds twenty cells in column order, and the first is the segment's name i-(i+1), so
    // row 1 is 1-2.
    QList<QStringList> rows;
    // carried and time are written into a row before its own segment is added below, so row 1
    // shows 0 and 10, and row 2 shows 0.25 and 10.7 (area 0.2 + 1 × 0.05, flow time 0.6 + 1 ×
    // 0.1).
    double carried = 0, time = 10;
    for (int i = 1; i <= segments; ++i) {
        const double area = 0.2 + (i % 7) * 0.05, flowTime = 0.6 + (i % 5) * 0.1;
        const bool ditch = i % 5 == 0;
        // A multiple of 10 is also a multiple of 5, so every tenth segment is a trapezoidal ditch
        // and the other fifth segments are rectangular ditches.
        const bool trapezoid = i % 10 == 0;
        rows << QStringList{QStringLiteral("%1-%2").arg(i).arg(i + 1),
                            FormatRounded(40 + i % 30, 2),
                            FormatRounded(area, 4),
                            FormatRounded(carried, 4),
                            QStringLiteral("3.0"),
                            FormatRounded(time, 3),
                            FormatRounded(flowTime, 3),
                            FormatRounded(350.21 - i * 0.05, 2),
                            QStringLiteral("0.650"),
                            QStringLiteral("0.650"),
                            FormatRounded(227.64 - i * 0.03, 2),
                            QStringLiteral("0.00"),
                            FormatRounded(113.82 + i * 20, 2),
                            ditch ? (trapezoid ? QStringLiteral("梯形明沟 n=0.013 m=1.5")
                                               : QStringLiteral("矩形明沟 n=0.013"))
                                  : QStringLiteral("钢筋混凝土管"),
                            ditch ? QStringLiteral("1.2") : QStringLiteral("DN1200"),
                            ditch ? QStringLiteral("1.2×0.85") : QStringLiteral("1200"),
                            QStringLiteral("3.0"),
                            FormatRounded(0.87 + (i % 9) * 0.1, 2),
                            FormatRounded(1109.6 + i * 21, 3),
                            FormatRounded(0.003 * (40 + i % 30), 3)};
        carried += area;
        time += flowTime;
    }
    return rows;
}

void BM_CalcBook(benchmark::State &state)
{
    // The rows are built once, outside the loop, so only the export is timed; state.range(0) gives
    // the number of segments.
    const CalcBookData data{{QStringLiteral("广东省"),
                             QStringLiteral("广州市"),
                             QStringLiteral("钢筋混凝土管"),
                             QStringLiteral("3"),
                             QStringLiteral("q=3618.427(1+0.438lgP)/(t+11.259)^0.750"),
                             {}},
                            computedLine(int(state.range(0)))};
    // Each iteration saves over the same target, so every run after the first replaces an existing
    // file; the folder is removed when the function returns.
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("广东省-广州市 室外详算结果.xlsx"));
    for (auto _ : state)
        ExportCalcBook(data, target);
}

// The 10-segment case shows the fixed cost beside the 1 000 one; with five repetitions and
// aggregates only, the median that the target names is reported.
BENCHMARK(BM_CalcBook)
    ->Arg(1000)
    ->Arg(10)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
