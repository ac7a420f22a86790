// One storm intensity determination (calculate in mode 3) for a city of each way to the
// intensity, with its catalogue queries. Target: median ≤ 100 µs each.
// The shipped catalogue has only cities without automatic choice and cities of calc_type 2; the
// others are built here as a small catalogue file.

#include "calc/StormCalc.h"
#include "catalogue/CatalogueBuilder.h"
#include "catalogue/RegionSelection.h"
#include "session/Session.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Program folder of the shipped session, passed as the second field of the options to
// Session::open; the fixture session puts its own temporary folder there.
const QString kProgramFolder = QDir::tempPath();

// Opened once, on the first call, and shared by the four benchmarks on the shipped catalogue, so
// opening stays outside every timing; its third option is empty where fixtureSession passes its
// catalogue path.
Session &shippedSession()
{
    static const std::unique_ptr<Session> session =
        Session::open({QStringLiteral(LANHENG_SITE_INI), kProgramFolder, QString()});
    return *session;
}

// One storm record with fields in the order of stormColumns: the condition text fills both title
// and condition, the id is repeated as prior, and c is 0.
QStringList stormRow(const QString &id, const QString &city, const QString &condition, const QString &a1,
                     const QString &b, const QString &n)
{
    return {id,
            QStringLiteral("4369"),
            a1,
            QStringLiteral("0"),
            QString(),
            b,
            n,
            QStringLiteral("全市"),
            QStringLiteral("测试出处"),
            condition,
            condition,
            QStringLiteral("测试"),
            city,
            QString(),
            id};
}

// Cities of calc_type 1 (interpolation), 3 (stored table) and 4 (return-period list).
Session &fixtureSession()
{
    // Statics, so the catalogue is built once per process; dir is constructed first, so at exit
    // session is destroyed while the folder still exists.
    static QTemporaryDir dir;
    static std::unique_ptr<Session> session;
    if (!session) {
        const QString path = dir.filePath(QStringLiteral("catalogue.db"));
        const QStringList stormColumns = {
            QStringLiteral("id"),    QStringLiteral("type"),      QStringLiteral("a1"),
            QStringLiteral("c"),     QStringLiteral("a1c"),       QStringLiteral("b"),
            QStringLiteral("n"),     QStringLiteral("area"),      QStringLiteral("source"),
            QStringLiteral("title"), QStringLiteral("condition"), QStringLiteral("province"),
            QStringLiteral("city"),  QStringLiteral("hide"),      QStringLiteral("prior")};
        // Three rows per city, P=2, P=5 and P=10, numbered in loop order: 插值 gets ids 1 to 3, 查表 4
        // to 6, 列表 7 to 9.
        QList<QStringList> storm;
        const QString cities[] = {QStringLiteral("插值"), QStringLiteral("查表"), QStringLiteral("列表")};
        int id = 0;
        for (const QString &city : cities) {
            storm << stormRow(QString::number(++id), city, QStringLiteral("P=2"), QStringLiteral("1000"),
                              QStringLiteral("5"), QStringLiteral("0.7"));
            storm << stormRow(QString::number(++id), city, QStringLiteral("P=5"), QStringLiteral("1600"),
                              QStringLiteral("8"), QStringLiteral("0.8"));
            storm << stormRow(QString::number(++id), city, QStringLiteral("P=10"), QStringLiteral("2000"),
                              QStringLiteral("10"), QStringLiteral("0.85"));
        }
        // 120 rows, all for autocityid 2 (查表): return periods 1, 2, 3, 5 and 10, each at the 24
        // durations 5, 10 … 120, with storm = 2.0 + 0.1·P − 0.01·t, so P 5 at t 10 stores 2.4.
        QList<QStringList> substorm;
        for (int p : {1, 2, 3, 5, 10})
            for (int t = 5; t <= 120; t += 5)
                substorm << QStringList{QStringLiteral("2"), QString::number(p), QString::number(t),
                                        QString::number(2.0 + p * 0.1 - t * 0.01), QStringLiteral("32")};
        // The autocity rows give the cities ids 1 to 3 in the order of cities[] and calc_type 1, 3
        // and 4, so the substorm rows belong to 查表 alone.
        BuildCatalogue(path, QString(),
                       {{QStringLiteral("options"),
                         {QStringLiteral("value")},
                         {{QStringLiteral("2.13")}, {QStringLiteral("x")}}},
                        {QStringLiteral("storm"), stormColumns, storm},
                        {QStringLiteral("autocity"),
                         {QStringLiteral("autocityid"), QStringLiteral("city"), QStringLiteral("province"),
                          QStringLiteral("calc_type")},
                         {{QStringLiteral("1"), cities[0], QStringLiteral("测试"), QStringLiteral("1")},
                          {QStringLiteral("2"), cities[1], QStringLiteral("测试"), QStringLiteral("3")},
                          {QStringLiteral("3"), cities[2], QStringLiteral("测试"), QStringLiteral("4")}}},
                        {QStringLiteral("substorm"),
                         {QStringLiteral("autocityid"), QStringLiteral("repeatyear"),
                          QStringLiteral("stormtime"), QStringLiteral("storm"), QStringLiteral("type")},
                         substorm}});
        // A site without a password: the fixture is a plain SQLite file.
        const QString site = dir.filePath(QStringLiteral("site.ini"));
        QFile siteFile(site);
        if (siteFile.open(QIODevice::WriteOnly))
            siteFile.write("[site]\n");
        siteFile.close();
        // Opened with the fixture's site file, its temporary folder and the path of the catalogue
        // just built.
        session = Session::open({site, dir.path(), path});
    }
    return *session;
}

// No material is chosen, so the sizing report that follows a determination in mode 3 has no pipe
// to search: the figure is the determination itself.
void runIntensity(benchmark::State &state, Session &session, const QString &province, const QString &city,
                  const QString &P, const QString &t, CalcOutcome::Kind expected)
{
    // The city list is read only after selectProvince, so it matches the chosen province; the
    // selection stays in the session, which later benchmarks change again.
    RegionSelection &selection = session.selection();
    selection.fillProvinces();
    selection.selectProvince(int(selection.provinceItems().indexOf(province)));
    selection.selectCity(int(selection.cityItems().indexOf(city)));

    // Fields are text as an edit box holds it; the same inputs serve every iteration, so each
    // timed call repeats one determination.
    CalcInputs inputs;
    inputs.mode = CalcMode::OutdoorEstimate;
    inputs.EditRepeatYear = P;
    inputs.EditStormTime = t;
    inputs.EditFlowArea = QStringLiteral("500");
    inputs.EditRunoffCoefficient = QStringLiteral("0.65");
    inputs.EditHengGuanPoDu = QStringLiteral("5.0");
    inputs.EditPipeNum = QStringLiteral("1");

    // One untimed calculation checks the outcome kind, so a city whose data leads elsewhere skips
    // the benchmark instead of timing another path.
    if (session.calculate(inputs).kind != expected) {
        state.SkipWithError("unexpected outcome");
        return;
    }
    for (auto _ : state) {
        const CalcOutcome out = session.calculate(inputs);
        benchmark::DoNotOptimize(out.kind);
    }
}

} // namespace

static void BM_SelectedFormula(benchmark::State &state)
{
    runIntensity(state, shippedSession(), QStringLiteral("上海"), QStringLiteral("上海"), QStringLiteral("5"),
                 QStringLiteral("10"), CalcOutcome::Done);
}

// BM_IntervalVariables_calc_type2 uses the same city with P 7 and t 60, so the two differ only in
// their inputs.
static void BM_Conditions_calc_type2(benchmark::State &state)
{
    runIntensity(state, shippedSession(), QStringLiteral("广东"), QStringLiteral("深圳（西部流域）"),
                 QStringLiteral("5"), QStringLiteral("10"), CalcOutcome::Done);
}

static void BM_IntervalVariables_calc_type2(benchmark::State &state)
{
    runIntensity(state, shippedSession(), QStringLiteral("广东"), QStringLiteral("深圳（西部流域）"),
                 QStringLiteral("7"), QStringLiteral("60"), CalcOutcome::Done);
}

// The last of 24 formulas, after every condition of the list was checked.
static void BM_LongList_calc_type2(benchmark::State &state)
{
    runIntensity(state, shippedSession(), QStringLiteral("广东"), QStringLiteral("广州（中心城区）"),
                 QStringLiteral("150"), QStringLiteral("10"), CalcOutcome::Done);
}

// P 3 lies between the stored conditions P=2 and P=5 of 插值 (calc_type 1).
static void BM_Interpolation_calc_type1(benchmark::State &state)
{
    runIntensity(state, fixtureSession(), QStringLiteral("测试"), QStringLiteral("插值"), QStringLiteral("3"),
                 QStringLiteral("10"), CalcOutcome::Done);
}

// Neither P 2.9 nor t 10.6 is on the substorm grid (P 1, 2, 3, 5, 10; t multiples of 5), and the
// expected kind is TableLookup, not Done.
static void BM_TableLookup_calc_type3(benchmark::State &state)
{
    runIntensity(state, fixtureSession(), QStringLiteral("测试"), QStringLiteral("查表"),
                 QStringLiteral("2.9"), QStringLiteral("10.6"), CalcOutcome::TableLookup);
}

// P 5 matches the stored condition P=5 of 列表 (calc_type 4).
static void BM_ReturnPeriodList_calc_type4(benchmark::State &state)
{
    runIntensity(state, fixtureSession(), QStringLiteral("测试"), QStringLiteral("列表"), QStringLiteral("5"),
                 QStringLiteral("10"), CalcOutcome::Done);
}

// Each benchmark runs five repetitions and, with aggregates only, reports their mean, median and
// standard deviation in microseconds.
BENCHMARK(BM_SelectedFormula)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Conditions_calc_type2)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_IntervalVariables_calc_type2)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_LongList_calc_type2)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Interpolation_calc_type1)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_TableLookup_calc_type3)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ReturnPeriodList_calc_type4)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
