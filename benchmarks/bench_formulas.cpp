// The user's formulas at the sizes a hand-kept file reaches: one key press of the type-ahead over
// the province list (the typed text converted, the stored initials compared), and storing a formula
// in a custom formula file of 10 000 lines (read, id search, write, reload, provinces refilled and
// the new formula selected).
// Targets: a key press ≤ 1 ms; a store into 10 000 lines ≤ 500 ms.

#include "catalogue/FormulaDraft.h"
#include "catalogue/RegionSelection.h"
#include "catalogue/TypeAhead.h"
#include "platform/GbkText.h"
#include "session/Session.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

SessionOptions optionsIn(const QTemporaryDir &folder)
{
    return {QStringLiteral(LANHENG_SITE_INI), folder.path(), QString()};
}

FormulaDraft wuxi()
{
    FormulaDraft d;
    d.province = QStringLiteral("江苏");
    d.city = QStringLiteral("无锡");
    d.a1 = QStringLiteral("2011");
    d.c = QStringLiteral("0.811");
    d.b = QStringLiteral("8");
    d.n = QStringLiteral("0.711");
    return d;
}

} // namespace

static void BM_TypeAheadKeyPress(benchmark::State &state)
{
    const QTemporaryDir folder;
    const std::unique_ptr<Session> session = Session::open(optionsIn(folder));
    session->selection().fillProvinces();
    const NameList &provinces = session->selection().ProvinceList();
    const QStringList typed = {QStringLiteral("g"), QStringLiteral("gd"), QStringLiteral("广"), QString()};
    qsizetype i = 0;
    for (auto _ : state) {
        const QStringList items = TypeAhead::Narrow(provinces, typed.at(i++ % typed.size()));
        benchmark::DoNotOptimize(items.size());
    }
}
BENCHMARK(BM_TypeAheadKeyPress)->Unit(benchmark::kMicrosecond);

static void BM_StoreIntoTenThousandLines(benchmark::State &state)
{
    const QTemporaryDir folder;
    QByteArray lines;
    for (int i = 0; i < 10000; ++i)
        lines += GbkText::encode(
            QStringLiteral("%1|省%2|市%3|4369|2011|0.811||8|0.711\r\n").arg(50001 + i).arg(i % 30).arg(i));
    const std::unique_ptr<Session> session = Session::open(optionsIn(folder));
    for (auto _ : state) {
        state.PauseTiming();
        QFile file(session->customFormulaFile());
        file.open(QIODevice::WriteOnly);
        file.write(lines);
        file.close();
        session->loadCustomFormulas();
        state.ResumeTiming();
        benchmark::DoNotOptimize(session->storeFormula(wuxi()));
    }
}
BENCHMARK(BM_StoreIntoTenThousandLines)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
