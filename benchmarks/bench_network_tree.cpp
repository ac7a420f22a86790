// The initial run (初算) of a branched network against a line of the same segments, core only, on
// the built-in catalogue (上海): a random tree of 2 000 segments, the chain of 2 000, and both at
// 20 000. Targets: the tree of 2 000 ≤ 1.3 × the chain of 2 000 (taking the segments in computing
// order costs little), 20 000 segments ≤ 11 × 2 000 (linear). The same tree with its rows
// shuffled is measured beside them, without a target.
//
// Each repetition runs for at least a second, several runs of 20 000 segments: the first runs of a
// process grow its heap page by page, which a user's later runs do not pay again, and one run
// alone would be all first run.

#include "NetworkLine.h"

#include "catalogue/RegionSelection.h"
#include "session/ModeTable.h"
#include "session/NetworkSession.h"
#include "session/Session.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

namespace {

Session &shanghai()
{
    static const QTemporaryDir programFolder;
    static const std::unique_ptr<Session> session = [] {
        auto opened = Session::open({QStringLiteral(LANHENG_SITE_INI), programFolder.path(), QString()});
        RegionSelection &selection = opened->selection();
        selection.fillProvinces();
        selection.selectProvince(int(selection.provinceItems().indexOf(QStringLiteral("上海"))));
        selection.selectCity(int(selection.cityItems().indexOf(QStringLiteral("上海"))));
        return opened;
    }();
    return *session;
}

// The line's segments named as a random recursive tree: segment k drains to the start node of a
// segment chosen at random among 1 … k − 1, or to the outfall W0. Rows stay in the order of k, so
// the run must find its own order. The seed is fixed, so every run measures the same tree. Its
// paths are short, so the rain stays strong down to the outfall: beyond 2 000 segments the areas
// and extra flows shrink in proportion, so that the outfall still fits the largest pipe.
SegmentTable randomTree(int segments)
{
    SegmentTable table = NetworkLine(segments);
    const double scale = std::min(1.0, 2000.0 / segments);
    std::mt19937 random(26);
    for (int r = 0; r < segments; ++r) {
        for (const int column : {SegmentTable::Area, SegmentTable::ExtraFlow})
            table.setCell(r, column,
                          FormatRounded(table.cell(r, column).toDouble() * scale,
                                        column == SegmentTable::Area ? 4 : 2));
        const int k = r + 1;
        const int into = k == 1 ? 0 : std::uniform_int_distribution<int>(1, k - 1)(random);
        table.setCell(r, SegmentTable::StartNode, QStringLiteral("Y%1").arg(k));
        table.setCell(r, SegmentTable::EndNode,
                      into == 0 ? QStringLiteral("W0") : QStringLiteral("Y%1").arg(into));
    }
    table.renumber();
    return table;
}

// The random tree with its rows in scattered order: a table whose rows neither run down the
// network nor up it.
SegmentTable shuffledTree(int segments)
{
    SegmentTable table = randomTree(segments);
    QList<QStringList> rows = table.rows();
    std::shuffle(rows.begin(), rows.end(), std::mt19937(27));
    table.setRows(std::move(rows));
    return table;
}

// A copy of the table that shares no row and no cell with it, as a table loaded from a file or
// left by the last run is. A plain copy shares them, and the run's first write to each row would
// copy that row: a cost of the benchmark's own copy, not of the run.
SegmentTable unshared(const SegmentTable &input)
{
    QList<QStringList> rows;
    rows.reserve(input.rowCount());
    for (const QStringList &row : input.rows()) {
        QStringList cells;
        cells.reserve(row.size());
        for (const QString &cell : row)
            cells.append(cell.isNull() ? QString() : QString(cell.constData(), cell.size()));
        rows.append(std::move(cells));
    }
    SegmentTable table = input;
    table.setRows(std::move(rows));
    return table;
}

enum class Shape { Chain, Tree, ShuffledTree };

void BM_InitialRun(benchmark::State &state, Shape shape)
{
    Session &session = shanghai();
    PanelState panel = ModeTable::designState();
    panel.materials = session.pipeMaterials();
    ModeTable::switchMode(panel, CalcMode::OutdoorDetailed);
    const int n = int(state.range(0));
    const SegmentTable input = shape == Shape::Chain  ? NetworkLine(n)
                               : shape == Shape::Tree ? randomTree(n)
                                                      : shuffledTree(n);
    // The last run's table goes while the clock stands, with the set-up: discarding it is no part
    // of a run.
    SegmentTable table;
    for (auto _ : state) {
        state.PauseTiming();
        table = unshared(input);
        state.ResumeTiming();
        const NetworkRunResult result = CalculateNetwork(session, table, panel.inputs, false);
        if (result.refused || result.outcome.kind != NetworkOutcome::Done) {
            state.SkipWithError(qPrintable(result.outcome.message));
            break;
        }
        benchmark::DoNotOptimize(table.cell(0, SegmentTable::Capacity).constData());
    }
}

} // namespace

BENCHMARK_CAPTURE(BM_InitialRun, Chain, Shape::Chain)
    ->Arg(2000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_InitialRun, RandomTree, Shape::Tree)
    ->Arg(2000)
    ->Arg(6000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_InitialRun, ShuffledTree, Shape::ShuffledTree)
    ->Arg(2000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
