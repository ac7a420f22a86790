// One recalculation after one input change in mode 1 (屋面单斗重力流) on the built-in catalogue,
// core only: the inputs' texts in, the intensity, the flows and the sizing report out as text.
// Target: median ≤ 200 µs.

#include "calc/StormCalc.h"
#include "catalogue/RegionSelection.h"
#include "session/ModeTable.h"
#include "session/Session.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <array>

namespace {

// The built-in catalogue in a session, and an empty program folder, so every sizing also looks for
// the user's pipe file as the window does.
Session &shippedSession()
{
    static const QTemporaryDir programFolder;
    static const std::unique_ptr<Session> session =
        Session::open({QStringLiteral(LANHENG_SITE_INI), programFolder.path(), QString()});
    return *session;
}

// The mode-1 inputs a first start shows, with a roof area of 500 m² and sizing by inner diameter.
CalcInputs modeOneInputs()
{
    PanelState state = ModeTable::designState();
    ModeTable::switchMode(state, CalcMode::RoofSingleOutlet);
    state.inputs.pipeMaterial = QStringLiteral("PVC-U排水管");
    state.inputs.chk_CalcByInner = true;
    return state.inputs;
}

enum class ChangedInput { RepeatYear, FlowArea };

// Each iteration edits one text, as a key press in that box would, and recalculates.
void BM_Recalculation(benchmark::State &state, const QString &province, const QString &city,
                      ChangedInput changed)
{
    Session &session = shippedSession();
    session.setReportMeasure(ReportMeasure::characterCells());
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

    CalcInputs in = modeOneInputs();
    QString &edited = changed == ChangedInput::RepeatYear ? in.EditRepeatYear : in.EditFlowArea;
    const std::array<QString, 2> values = changed == ChangedInput::RepeatYear
                                              ? std::array{QStringLiteral("5"), QStringLiteral("10")}
                                              : std::array{QStringLiteral("500"), QStringLiteral("800")};
    // The sizing report must be part of what is timed.
    const CalcOutcome first = session.calculate(in);
    if (first.kind != CalcOutcome::Done ||
        !first.resultText.contains(QStringLiteral("[排出管计算(充满度1.0)]"))) {
        state.SkipWithError("the first calculation did not end with the sizing report");
        return;
    }
    edited = values[1];
    if (session.calculate(in).resultText == first.resultText) {
        state.SkipWithError("the changed input did not change the result");
        return;
    }

    int turn = 0;
    for (auto _ : state) {
        edited = values[turn];
        turn ^= 1;
        const CalcOutcome out = session.calculate(in);
        if (out.kind != CalcOutcome::Done) {
            state.SkipWithError("calculation did not end in Done");
            break;
        }
        benchmark::DoNotOptimize(out.resultText.constData());
    }
}

} // namespace

BENCHMARK_CAPTURE(BM_Recalculation, Shanghai_P, QStringLiteral("上海"), QStringLiteral("上海"),
                  ChangedInput::RepeatYear)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_Recalculation, Shanghai_F, QStringLiteral("上海"), QStringLiteral("上海"),
                  ChangedInput::FlowArea)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
// An automatic city: the formula is the first whose conditions hold for the new inputs.
BENCHMARK_CAPTURE(BM_Recalculation, ShenzhenWest_P, QStringLiteral("广东"),
                  QStringLiteral("深圳（西部流域）"), ChangedInput::RepeatYear)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
