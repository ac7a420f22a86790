// FindMinDiameter on a material of the built-in catalogue, its catalogue query and the check for
// the custom pipe file included (target: 100 µs per search).

#include "calc/PipeHydraulics.h"
#include "catalogue/PipeMaterials.h"
#include "platform/IniProfile.h"
#include "session/Session.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// The flow (m³/s) picks how far down the list the search runs: 10 L/s stops early in PVC-U排水管,
// 2 m³/s runs through most of 钢筋混凝土管. With a custom pipe file every search also reads it.
void BM_FindMinDiameter(benchmark::State &state, const QString &material, double flow_m3s,
                        double slope_permille, bool withCustomFile)
{
    QTemporaryDir programFolder;
    if (withCustomFile) {
        IniProfile custom;
        for (const QString &name :
             {QStringLiteral("自定义管一"), QStringLiteral("自定义管二"), QStringLiteral("自定义管三")}) {
            custom.writeString(name, QStringLiteral("Diamter"), QStringLiteral("75|110|160|200"));
            custom.writeString(name, QStringLiteral("InnerDiamter"), QStringLiteral("70|103|150|188"));
            custom.writeString(name, QStringLiteral("Prefix"), QStringLiteral("de"));
            custom.writeString(name, QStringLiteral("CrudeRadio"), QStringLiteral("0.009"));
            custom.writeString(name, QStringLiteral("PipeType"), QStringLiteral("塑料管"));
        }
        custom.save(programFolder.filePath(CustomPipeFileName()));
    }
    const std::unique_ptr<Session> session =
        Session::open({QStringLiteral(LANHENG_SITE_INI), programFolder.path(), QString()});
    const PipeSource &source = session->pipes();
    PipeSizing sizing;
    if (!FindMinDiameter(source, material, true, flow_m3s, 1.0, slope_permille, &sizing))
        state.SkipWithError("no diameter found");
    for (auto _ : state) {
        const bool found = FindMinDiameter(source, material, true, flow_m3s, 1.0, slope_permille, &sizing);
        benchmark::DoNotOptimize(found);
        benchmark::DoNotOptimize(sizing.capacity_m3s);
    }
}

BENCHMARK_CAPTURE(BM_FindMinDiameter, PVC_U_10Ls, QStringLiteral("PVC-U排水管"), 0.010, 10.0, false)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FindMinDiameter, RCP_2m3s, QStringLiteral("钢筋混凝土管"), 2.0, 3.0, false)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FindMinDiameter, RCP_2m3s_customFile, QStringLiteral("钢筋混凝土管"), 2.0, 3.0, true)
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
