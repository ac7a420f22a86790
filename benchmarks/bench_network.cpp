// The initial run (初算) of a detailed line on the built-in catalogue, core only: every segment's
// intensity through the session's main calculation, its design flow, the pipe diameter or ditch
// depth, and every cell written as text. Targets: 1 000 segments median ≤ 100 ms; 2 000 segments
// ≤ 2.2 × the 1 000 figure (linear in the segments).

#include "NetworkLine.h"

#include "catalogue/RegionSelection.h"
#include "session/ModeTable.h"
#include "session/NetworkSession.h"
#include "session/Session.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

Session &shippedSession()
{
    static const QTemporaryDir programFolder;
    static const std::unique_ptr<Session> session =
        Session::open({QStringLiteral(LANHENG_SITE_INI), programFolder.path(), QString()});
    return *session;
}

// Mode 4 as a switch to it leaves the panel: t1 10 min, default slope 3.0 ‰, the eighth material.
CalcInputs modeFourInputs(Session &session)
{
    PanelState state = ModeTable::designState();
    state.materials = session.pipeMaterials();
    ModeTable::switchMode(state, CalcMode::OutdoorDetailed);
    return state.inputs;
}

void BM_NetworkInitialRun(benchmark::State &state, const QString &province, const QString &city,
                          double lengthScale)
{
    Session &session = shippedSession();
    RegionSelection &selection = session.selection();
    selection.fillProvinces();
    const int provinceIndex = int(selection.provinceItems().indexOf(province));
    if (provinceIndex < 0) {
        state.SkipWithError("province not in the catalogue");
        return;
    }
    selection.selectProvince(provinceIndex);
    const int cityIndex = int(selection.cityItems().indexOf(city));
    if (cityIndex < 0) {
        state.SkipWithError("city not in the catalogue");
        return;
    }
    selection.selectCity(cityIndex);

    const CalcInputs inputs = modeFourInputs(session);
    const SegmentTable line = NetworkLine(int(state.range(0)), lengthScale);
    for (auto _ : state) {
        state.PauseTiming();
        SegmentTable table = line;
        state.ResumeTiming();
        const NetworkRunResult result = CalculateNetwork(session, table, inputs, false);
        if (result.refused || result.outcome.kind != NetworkOutcome::Done) {
            state.SkipWithError(qPrintable(result.outcome.message));
            break;
        }
        benchmark::DoNotOptimize(table.cell(table.rowCount() - 1, SegmentTable::Capacity).constData());
    }
}

} // namespace

BENCHMARK_CAPTURE(BM_NetworkInitialRun, Shanghai, QStringLiteral("上海"), QStringLiteral("上海"), 1.0)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
// An automatic city: every segment picks the first formula whose conditions hold. Its formulas hold
// up to 120 min, so the segments are short enough for 2 000 of them to stay below.
BENCHMARK_CAPTURE(BM_NetworkInitialRun, ShenzhenWest, QStringLiteral("广东"),
                  QStringLiteral("深圳（西部流域）"), 0.05)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
