// The work behind `lanheng-cli provinces`: write the built-in catalogue to a temporary file, open
// it (deciphering, version check, facts) and list the provinces. Target: ≤ 100 ms.

#include "catalogue/BuiltInCatalogue.h"
#include "catalogue/CatalogueDatabase.h"
#include "catalogue/CatalogueOpen.h"
#include "platform/AppPaths.h"
#include "platform/SiteSettings.h"

#include <QFile>

#include <benchmark/benchmark.h>

static void BM_OpenCatalogueAndListProvinces(benchmark::State &state)
{
    const QString password = SiteSettings::load(QStringLiteral(LANHENG_SITE_INI)).cataloguePassword;
    for (auto _ : state) {
        const QString file = AppPaths::writeTemporaryFile(BuiltInCatalogueBytes());
        {
            CatalogueDatabase db;
            OpenCatalogueFile(db, file, password);
            const NameList provinces = BuildProvinceList(db, {});
            benchmark::DoNotOptimize(provinces.size());
        }
        QFile::remove(file);
    }
}
BENCHMARK(BM_OpenCatalogueAndListProvinces)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
