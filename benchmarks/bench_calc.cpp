// The evaluator on a typical computation string (target ≤ 5 µs) and the ditch depth search over
// its full 1 000 000 steps (target ≤ 30 ms).

#include "calc/DitchHydraulics.h"
#include "calc/ExpressionEvaluator.h"

#include <benchmark/benchmark.h>

#include <QString>

static void BM_FormulaCalc(benchmark::State &state)
{
    const ExpressionEvaluator formula;
    const QString text = QStringLiteral("2011*(1+0.811*(10g5))/(20+8)^(0.711)");
    for (auto _ : state)
        benchmark::DoNotOptimize(formula.Calc(text));
}
BENCHMARK(BM_FormulaCalc);

static void BM_FormulaCreateAndCalc(benchmark::State &state)
{
    // Callers construct one evaluator per evaluation.
    const QString text = QStringLiteral("2011*(1+0.811*(10g5))/(20+8)^(0.711)");
    for (auto _ : state)
        benchmark::DoNotOptimize(ExpressionEvaluator().Calc(text));
}
BENCHMARK(BM_FormulaCreateAndCalc);

// All 1 000 000 steps of 1 mm without reaching the target, three ways: a zero roughness (seen at
// once), a real ditch and a target beyond 1000 m (blocks of steps), a negative roughness (no
// growing flow to lean on: every step evaluated, the worst case).
static void BM_SolveDitchDepthFullSearch(benchmark::State &state, double targetLs, double n, double m)
{
    for (auto _ : state) {
        double h = 0, v = 0, q = 0;
        benchmark::DoNotOptimize(SolveDitchDepth(targetLs, 0.4, n, 0.005, m, h, v, q));
        benchmark::DoNotOptimize(h);
    }
}
BENCHMARK_CAPTURE(BM_SolveDitchDepthFullSearch, zero_roughness, 10.0, 0.0, 0.0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SolveDitchDepthFullSearch, beyond_1000m, 1e12, 0.013, 0.0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SolveDitchDepthFullSearch, negative_roughness, 1e12, -0.013, 0.0)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
