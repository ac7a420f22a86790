// A Chicago design storm of a whole day in 1-min steps for 上海 (P = 5): the curve from the shipped
// catalogue through the calculation's own choice of formula, then the 1440 steps. Target: ≤ 5 ms.
// The free-shape case takes every depth through the expression evaluator, for comparison.

#include "calc/DesignStorm.h"
#include "catalogue/RegionSelection.h"
#include "catalogue/StormFormula.h"
#include "session/Session.h"
#include "session/SessionStorm.h"

#include <QDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

Session &shanghai()
{
    static std::unique_ptr<Session> session;
    if (!session) {
        session = Session::open({QStringLiteral(LANHENG_SITE_INI), QDir::tempPath(), QString()});
        RegionSelection &selection = session->selection();
        selection.fillProvinces();
        selection.selectProvince(int(selection.provinceItems().indexOf(QStringLiteral("上海"))));
        selection.selectCity(int(selection.cityItems().indexOf(QStringLiteral("上海"))));
    }
    return *session;
}

void runStorm(benchmark::State &state, StormMethod method)
{
    Session &session = shanghai();
    const StormParameters parameters{5, 1440, 1, 0.4, method};
    for (auto _ : state) {
        const DesignStorm storm = SessionDesignStorm(session, parameters);
        benchmark::DoNotOptimize(storm.total_mm);
    }
}

} // namespace

static void BM_DayInMinutesAverage(benchmark::State &state)
{
    runStorm(state, StormMethod::Average);
}
BENCHMARK(BM_DayInMinutesAverage)->Unit(benchmark::kMillisecond);

static void BM_DayInMinutesSample(benchmark::State &state)
{
    runStorm(state, StormMethod::Sample);
}
BENCHMARK(BM_DayInMinutesSample)->Unit(benchmark::kMillisecond);

// The same formula written as a free shape: no closed form, every depth evaluated from its text.
static void BM_DayInMinutesFreeShape(benchmark::State &state)
{
    StormFormula f;
    f.Formula_Type = FormulaTypeBits::SymbolQ | FormulaTypeBits::UnitLsHa | FormulaTypeBits::StyleOne |
                     FormulaTypeBits::LogLg;
    f.a1 = QStringLiteral("@");
    f.c = QStringLiteral("1600*(1+0.846lgP)");
    f.a1c = QStringLiteral("(t+7)^0.656");
    const StormCurve curve = StormCurveOf(f, 5);
    for (auto _ : state) {
        const DesignStorm storm = ChicagoStorm(curve, {5, 1440, 1, 0.4, StormMethod::Average});
        benchmark::DoNotOptimize(storm.total_mm);
    }
}
BENCHMARK(BM_DayInMinutesFreeShape)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
