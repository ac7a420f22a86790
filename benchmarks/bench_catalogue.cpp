// The work behind `lanheng-cli provinces`: a session writes the built-in catalogue to a temporary
// file and opens it (deciphering, version check, facts), then the provinces are listed.
// Target: ≤ 100 ms.

#include "catalogue/CatalogueOpen.h"
#include "catalogue/RegionSelection.h"
#include "session/Session.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

static void BM_OpenCatalogueAndListProvinces(benchmark::State &state)
{
    const QTemporaryDir programFolder;
    for (auto _ : state) {
        const std::unique_ptr<Session> session =
            Session::open({QStringLiteral(LANHENG_SITE_INI), programFolder.path(), QString()});
        const NameList provinces = BuildProvinceList(session->database(), {});
        benchmark::DoNotOptimize(provinces.size());
    }
}
BENCHMARK(BM_OpenCatalogueAndListProvinces)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
