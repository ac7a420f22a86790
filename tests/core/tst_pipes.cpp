// Pipe materials from the catalogue and the custom pipe file, Manning's formula for a circular pipe
// and the three searches, checked against hand calculations (relative tolerance 1e-6 on values
// given to 8 significant digits).

#include "TestSupport.h"

#include "LanhengError.h"
#include "calc/PipeHydraulics.h"
#include "catalogue/CatalogueDatabase.h"
#include "catalogue/PipeMaterials.h"
#include "platform/GbkText.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

namespace {

// NaN marks an expected value that is not checked; every comparison that uses one tests isnan
// first.
constexpr double kNotChecked = std::numeric_limits<double>::quiet_NaN();
constexpr double kTolerance = 1e-6;

// The columns are name, type, nominal diameters, inner diameters, prefix and roughness, in that
// order; the lists are joined with '|'.
QStringList pipeRow(const char *name, const char *type, const char *nominal, const char *inner,
                    const char *prefix, const char *roughness)
{
    return {QString::fromUtf8(name),  QString::fromUtf8(type),   QString::fromUtf8(nominal),
            QString::fromUtf8(inner), QString::fromUtf8(prefix), QString::fromUtf8(roughness)};
}

// Materials in this stored order; 测试塑料管, 测试铸铁管 and 测试混凝土管 differ only in their type.
FixtureCatalogue &pipeFixture(FixtureCatalogue &fixture)
{
    // tableG columns are type, capacity in L/s, size and prefix, joined as prefix + size, so 4.5
    // gives dn75. The plastic rows are stored out of capacity order (160, 75, 110), yet findRiser
    // expects the smallest row that holds the flow.
    return fixture
        .pipe({pipeRow("测试管", "塑料管", "100|150|200", "90|140|190", "dn", "0.01"),
               pipeRow("测试塑料管", "塑料管", "100", "100", "dn", "0.009"),
               pipeRow("测试铸铁管", "铸铁管", "100", "100", "DN", "0.009"),
               pipeRow("细管", "铸铁管", "20", "20", "DN", "0.013"),
               pipeRow("缺内径管", "钢管", "100|150", "90", "DN", "0.012"),
               pipeRow("坏管径", "钢管", "100|abc", "100|abc", "DN", "0.012"),
               pipeRow("ABS管", "塑料管", "110", "103.6", "De", "0.009"),
               pipeRow("测试混凝土管", "混凝土管", "100", "100", "DN", "0.009")})
        .tableG(
            {{QStringLiteral("塑料管"), QStringLiteral("34.7"), QStringLiteral("160"), QStringLiteral("dn")},
             {QStringLiteral("塑料管"), QStringLiteral("4.5"), QStringLiteral("75"), QStringLiteral("dn")},
             {QStringLiteral("塑料管"), QStringLiteral("12.8"), QStringLiteral("110"), QStringLiteral("dn")},
             {QStringLiteral("铸铁管"), QStringLiteral("9.5"), QStringLiteral("100"), QStringLiteral("DN")},
             {QStringLiteral("钢管"), QStringLiteral("9.4"), QStringLiteral("108"), QStringLiteral("D")},
             // A row under the concrete type, which must never be used: concrete is no riser.
             {QStringLiteral("混凝土管"), QStringLiteral("50"), QStringLiteral("300"),
              QStringLiteral("DN")}});
}

// 自定义管道.ini as the pipe editor leaves it on Windows: GBK, CR LF, Chinese section names.
// 测试管 overrides the catalogue row, abs管 repeats a catalogue name in another case.
const char kCustomPipes[] = "; 编辑管道参数\r\n"
                            "[测试管]\r\n"
                            "Diamter=300|400\r\n"
                            "InnerDiamter=290|390\r\n"
                            "Prefix=DN\r\n"
                            "CrudeRadio=0.013\r\n"
                            "PipeType=铸铁管\r\n"
                            "\r\n"
                            "[新材质甲]\r\n"
                            "Diamter=75|110\r\n"
                            "InnerDiamter=70|103\r\n"
                            "Prefix=de\r\n"
                            "CrudeRadio = 0.009\r\n"
                            "PipeType=塑料管\r\n"
                            "[abs管]\r\n"
                            "Diamter=125\r\n"
                            "InnerDiamter=118\r\n"
                            "Prefix=De\r\n"
                            "CrudeRadio=0.009\r\n"
                            "PipeType=塑料管\r\n"
                            "[无糙率管]\r\n"
                            "Diamter=100\r\n"
                            "InnerDiamter=100\r\n"
                            "Prefix=DN\r\n"
                            "PipeType=钢管\r\n"
                            "[倒序管]\r\n"
                            "Diamter=1000|600|300\r\n"
                            "InnerDiamter=1000|600|300\r\n"
                            "Prefix=DN\r\n"
                            "CrudeRadio=0.013\r\n"
                            "PipeType=混凝土管\r\n"
                            "[光滑管]\r\n"
                            "Diamter=100|200\r\n"
                            "InnerDiamter=100|200\r\n"
                            "Prefix=DN\r\n"
                            "CrudeRadio=1e-300\r\n"
                            "PipeType=钢管\r\n"
                            "[新材质乙]\r\n"
                            "Diamter=200\r\n"
                            "InnerDiamter=200\r\n"
                            "Prefix=DN\r\n"
                            "CrudeRadio=0.013\r\n"
                            "PipeType=钢管\r\n"
                            "[缺键管]\r\n"
                            "Diamter=100\r\n"
                            "Prefix=DN\r\n"
                            "CrudeRadio=0.013\r\n"
                            "PipeType=钢管\r\n"
                            "[空管]\r\n"
                            "Diamter=\r\n"
                            "InnerDiamter=\r\n"
                            "Prefix=DN\r\n"
                            "CrudeRadio=0.013\r\n"
                            "PipeType=钢管\r\n";

// Builds the catalogue, opens it and points a PipeSource at both the database and the custom file
// path in the fixture folder. When withCustomFile is false no file is written there, so only
// catalogue rows are seen.
struct OpenFixture
{
    FixtureCatalogue fixture;
    CatalogueDatabase db;
    PipeSource source;

    explicit OpenFixture(bool withCustomFile)
    {
        pipeFixture(fixture);
        db.open(fixture.path(), fixture.password());
        // source keeps a pointer to db in this same object, so searches must run while the
        // OpenFixture is alive.
        source.catalogue = &db;
        source.customPipeFile = fixture.folder() + CustomPipeFileName();
        if (withCustomFile) {
            QFile file(source.customPipeFile);
            if (file.open(QIODevice::WriteOnly))
                file.write(GbkText::encode(QString::fromUtf8(kCustomPipes)));
        }
    }
};

// Diameters are compared exactly and the capacity within the relative tolerance; a NaN expectation
// skips its check.
void expectSizing(const PipeSizing &actual, double nominal, double calculation, double capacity)
{
    if (!std::isnan(nominal))
        QCOMPARE(actual.nominalDiameter_mm, nominal);
    if (!std::isnan(calculation))
        QCOMPARE(actual.calculationDiameter_mm, calculation);
    if (!std::isnan(capacity))
        EXPECT_NEAR(actual.capacity_m3s, capacity, kTolerance, 0);
}

} // namespace

class TestPipes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void partialPipeFlow_data();
    void partialPipeFlow();
    void partialPipeFlowFails_data();
    void partialPipeFlowFails();
    void findMinDiameter_data();
    void findMinDiameter();
    void findMinSlope_data();
    void findMinSlope();
    void pipeFlowAtDiameter_data();
    void pipeFlowAtDiameter();
    void findRiser_data();
    void findRiser();
    void materialsComeFromCatalogueThenCustomFile();
    void customSectionReplacesCatalogueRowInAllSearches();
    void damagedMaterialIsReported_data();
    void damagedMaterialIsReported();
    void unreadableSourcesAreReportedAsSuch();
    void splitPipeList_data();
    void splitPipeList();
};

void TestPipes::partialPipeFlow_data()
{
    // Units, as traced from the rows: diameter in mm, fullness as depth over diameter, slope in ‰
    // (10 gives √0.01) and Manning's n. Results are in m², m, m, m/s and m³/s.
    QTest::addColumn<double>("diameter");
    QTest::addColumn<double>("fullness");
    QTest::addColumn<double>("slope");
    QTest::addColumn<double>("roughness");
    QTest::addColumn<double>("area");
    QTest::addColumn<double>("perimeter");
    QTest::addColumn<double>("radius");
    QTest::addColumn<double>("velocity");
    QTest::addColumn<double>("flow");
    // A = π·0.05², P = π·0.1, R = 0.025, v = R^(2/3)·√0.01 ÷ 0.01, Q = A·v (6.7 L/s).
    QTest::newRow("full D100 10‰ n0.01")
        << 100.0 << 1.0 << 10.0 << 0.01 << 0.0078539816 << 0.31415927 << 0.025 << 0.85498797 << 0.0067150598;
    // Half the area and half the perimeter: the same R and v, half the flow.
    QTest::newRow("half full") << 100.0 << 0.5 << 10.0 << 0.01 << 0.0039269908 << 0.15707963 << 0.025
                               << 0.85498797 << 0.0033575299;
    // The partial formulas just below full: almost the full area, a perimeter 0.6 % shorter.
    QTest::newRow("fullness 0.9999") << 100.0 << 0.9999 << 10.0 << 0.01 << 0.0078539683 << 0.31215923
                                     << 0.025160135 << 0.8586351 << 0.0067436929;
    // With D = 0.3 m, θ = 2·acos(1 − 2·0.8) = 4.4286 rad, so A = D²(θ − sin θ)/8 = 0.0606217 m²
    // and P = D·θ/2 = 0.664289 m. In the row above, R just below full exceeds D/4 = 0.025, so that
    // flow is higher than the full-pipe flow.
    QTest::newRow("suspended pipe 0.8") << 300.0 << 0.8 << 5.0 << 0.013 << 0.060621692 << 0.66428923
                                        << 0.091257978 << 1.1025261 << 0.066836998;
    // Zero slope still yields the geometry and succeeds, with velocity and flow 0.
    QTest::newRow("zero slope") << 100.0 << 1.0 << 0.0 << 0.01 << 0.0078539816 << 0.31415927 << 0.025 << 0.0
                                << 0.0;
}

void TestPipes::partialPipeFlow()
{
    QFETCH(double, diameter);
    QFETCH(double, fullness);
    QFETCH(double, slope);
    QFETCH(double, roughness);
    QFETCH(double, area);
    QFETCH(double, perimeter);
    QFETCH(double, radius);
    QFETCH(double, velocity);
    QFETCH(double, flow);
    PartialFlow result;
    // true means every output was written.
    QVERIFY(PartialPipeFlow(diameter, fullness, slope, roughness, &result));
    EXPECT_NEAR(result.area_m2, area, kTolerance, 0);
    EXPECT_NEAR(result.wettedPerimeter_m, perimeter, kTolerance, 0);
    EXPECT_NEAR(result.hydraulicRadius_m, radius, kTolerance, 0);
    EXPECT_NEAR(result.velocity_ms, velocity, kTolerance, 0);
    EXPECT_NEAR(result.flow_m3s, flow, kTolerance, 0);
}

void TestPipes::partialPipeFlowFails_data()
{
    QTest::addColumn<double>("diameter");
    QTest::addColumn<double>("fullness");
    QTest::addColumn<double>("slope");
    QTest::addColumn<double>("roughness");
    QTest::addColumn<int>("stepsDone"); // outputs written before the failure
    // stepsDone counts outputs in the order area, perimeter, radius, velocity, flow. A fullness
    // outside 0–1 writes none; D = 0 or fullness 0 stops after area and perimeter; n = 0, a
    // negative slope or a negative D stops after the radius.
    QTest::newRow("D = 0") << 0.0 << 1.0 << 10.0 << 0.01 << 2;
    QTest::newRow("fullness 0") << 100.0 << 0.0 << 10.0 << 0.01 << 2;
    QTest::newRow("fullness above 1") << 100.0 << 1.5 << 10.0 << 0.01 << 0;
    QTest::newRow("negative fullness") << 100.0 << -0.2 << 10.0 << 0.01 << 0;
    QTest::newRow("n = 0") << 100.0 << 1.0 << 10.0 << 0.0 << 3;
    QTest::newRow("n = 0 and slope 0") << 100.0 << 1.0 << 0.0 << 0.0 << 3;
    QTest::newRow("negative slope") << 100.0 << 1.0 << -1.0 << 0.01 << 3;
    QTest::newRow("negative D") << -100.0 << 1.0 << 10.0 << 0.01 << 3;
}

void TestPipes::partialPipeFlowFails()
{
    QFETCH(double, diameter);
    QFETCH(double, fullness);
    QFETCH(double, slope);
    QFETCH(double, roughness);
    QFETCH(int, stepsDone);
    // -1 marks an output that was not written; in every row, each written value differs from -1.
    PartialFlow result{-1, -1, -1, -1, -1};
    QVERIFY(!PartialPipeFlow(diameter, fullness, slope, roughness, &result));
    const double outputs[] = {result.area_m2, result.wettedPerimeter_m, result.hydraulicRadius_m,
                              result.velocity_ms, result.flow_m3s};
    for (int i = 0; i < 5; ++i) {
        // Written or not, no output may be left as NaN or infinity.
        QVERIFY(std::isfinite(outputs[i]));
        QCOMPARE(outputs[i] != -1, i < stepsDone);
    }
}

void TestPipes::findMinDiameter_data()
{
    QTest::addColumn<QString>("material");
    QTest::addColumn<bool>("byInner");
    QTest::addColumn<double>("flow");
    QTest::addColumn<bool>("found");
    QTest::addColumn<double>("nominal");
    QTest::addColumn<double>("calculation");
    QTest::addColumn<double>("capacity");
    const QString pipe = QStringLiteral("测试管"); // 100|150|200, inner 90|140|190, n 0.01; slope 10 ‰ below
    // Flow 0 is met by the first entry: inner 90 at 10 ‰ and n 0.01 gives R = 0.0225, v = 0.7973
    // m/s and Q = 0.0050703 m³/s.
    QTest::newRow("flow 0 takes the first entry")
        << pipe << true << 0.0 << true << 100.0 << 90.0 << 0.0050702563;
    // 0.018 m³/s: inner 140 carries 0.01647, nominal 150 carries 0.01980.
    QTest::newRow("by inner diameter") << pipe << true << 0.018 << true << 200.0 << 190.0 << 0.037187144;
    QTest::newRow("by nominal diameter") << pipe << false << 0.018 << true << 150.0 << 150.0 << 0.01979824;
    // 50 L/s exceeds the 37.2 L/s of the largest entry, so the call returns false, yet sizing
    // still holds that last entry.
    QTest::newRow("too large keeps the last entry")
        << pipe << true << 0.05 << false << 200.0 << 190.0 << 0.037187144;
    // An unknown material returns false and leaves every field at 0.
    QTest::newRow("unknown material")
        << QStringLiteral("无此材质") << true << 0.0 << false << 0.0 << 0.0 << 0.0;
}

void TestPipes::findMinDiameter()
{
    QFETCH(QString, material);
    QFETCH(bool, byInner);
    QFETCH(double, flow);
    QFETCH(bool, found);
    QFETCH(double, nominal);
    QFETCH(double, calculation);
    QFETCH(double, capacity);
    OpenFixture open(false);
    PipeSizing sizing;
    // The two arguments after the flow are fullness 1.0 and slope 10 ‰.
    QCOMPARE(FindMinDiameter(open.source, material, byInner, flow, 1.0, 10.0, &sizing), found);
    expectSizing(sizing, nominal, calculation, capacity);
    if (material == QStringLiteral("测试管")) {
        QCOMPARE(sizing.prefix, QStringLiteral("dn"));
        // calculation / 2000 is the radius in metres, so velocity times the full bore area must
        // give the capacity back.
        EXPECT_NEAR(sizing.velocity_ms * std::numbers::pi * std::pow(calculation / 2000, 2), capacity,
                    kTolerance, 0);
    }
}

void TestPipes::findMinSlope_data()
{
    QTest::addColumn<QString>("material");
    QTest::addColumn<bool>("byInner");
    QTest::addColumn<double>("nominal");
    QTest::addColumn<double>("flow");
    QTest::addColumn<bool>("found");
    QTest::addColumn<double>("slope");
    QTest::addColumn<double>("calculation");
    QTest::addColumn<double>("capacity");
    // D100 n 0.009 carries 3.337 L/s at 2 ‰.
    QTest::newRow("2 ‰ suffices") << QStringLiteral("测试塑料管") << true << 100.0 << 0.003 << true << 2.0
                                  << 100.0 << 0.0033367401;
    // 50 L/s needs 6.37 m/s: past the 5 m/s of plastic at 278 ‰, within the 10 m/s of cast iron at 450 ‰.
    QTest::newRow("plastic over 5 m/s")
        << QStringLiteral("测试塑料管") << true << 100.0 << 0.05 << false << 278.0 << 100.0 << kNotChecked;
    // Concrete is no metal: the 5 m/s of every non-metal pipe.
    QTest::newRow("same pipe as concrete")
        << QStringLiteral("测试混凝土管") << true << 100.0 << 0.05 << false << 278.0 << 100.0 << kNotChecked;
    // Cast iron counts as a metal with a 10 m/s limit, so the search reaches 450 ‰, which carries
    // 50.05 L/s.
    QTest::newRow("same pipe as cast iron")
        << QStringLiteral("测试铸铁管") << true << 100.0 << 0.05 << true << 450.0 << 100.0 << 0.050051101;
    // D20 runs 7.1 m/s at 10 001 ‰ and still carries only 2.2 L/s.
    QTest::newRow("bound of 10 000 slopes")
        << QStringLiteral("细管") << true << 20.0 << 1.0 << false << 10001.0 << 20.0 << 0.0022346434;
    // The inner 140 of nominal 150 needs 15 ‰; taken at 150 itself it needs only 11 ‰.
    QTest::newRow("by inner diameter")
        << QStringLiteral("测试管") << true << 150.0 << 0.02 << true << 15.0 << 140.0 << 0.020172990;
    QTest::newRow("by nominal diameter")
        << QStringLiteral("测试管") << false << 150.0 << 0.02 << true << 11.0 << 150.0 << 0.020764569;
    // 999 is not listed, so the search takes the last entry, inner 190, which carries 20 L/s from
    // 3 ‰.
    QTest::newRow("diameter not in list takes the last")
        << QStringLiteral("测试管") << true << 999.0 << 0.02 << true << 3.0 << 190.0 << kNotChecked;
    // An unknown material returns false, and nothing else is checked.
    QTest::newRow("unknown material") << QStringLiteral("无此材质") << true << 100.0 << 0.001 << false
                                      << kNotChecked << kNotChecked << kNotChecked;
}

void TestPipes::findMinSlope()
{
    QFETCH(QString, material);
    QFETCH(bool, byInner);
    QFETCH(double, nominal);
    QFETCH(double, flow);
    QFETCH(bool, found);
    QFETCH(double, slope);
    QFETCH(double, calculation);
    QFETCH(double, capacity);
    OpenFixture open(false);
    PipeSizing sizing;
    // The 1.0 after the flow is the fullness.
    QCOMPARE(FindMinSlope(open.source, material, byInner, nominal, flow, 1.0, &sizing), found);
    if (!std::isnan(slope))
        QCOMPARE(sizing.slope_permille, slope);
    expectSizing(sizing, kNotChecked, calculation, capacity);
    // For the two velocity-limited rows, the search stops with a speed over 5 m/s and a capacity
    // still short of the flow, which shows that the velocity limit ended it.
    if (qstrcmp(QTest::currentDataTag(), "plastic over 5 m/s") == 0 ||
        qstrcmp(QTest::currentDataTag(), "same pipe as concrete") == 0)
        QVERIFY(sizing.velocity_ms > 5 && sizing.capacity_m3s < flow);
}

void TestPipes::pipeFlowAtDiameter_data()
{
    QTest::addColumn<bool>("byInner");
    QTest::addColumn<double>("nominal");
    QTest::addColumn<double>("fullness");
    QTest::addColumn<bool>("found");
    QTest::addColumn<double>("calculation");
    QTest::addColumn<double>("capacity");
    // Nominal 150 is found in the list and its inner 140 is used; the half-full row gives exactly
    // half the full nominal flow.
    QTest::newRow("inner diameter") << true << 150.0 << 1.0 << true << 140.0 << 0.016471178;
    QTest::newRow("nominal diameter") << false << 150.0 << 1.0 << true << 150.0 << 0.01979824;
    QTest::newRow("half full") << false << 150.0 << 0.5 << true << 150.0 << 0.00989912;
    // 120 is not in the list, so the call returns false with diameters and capacity at 0.
    QTest::newRow("not in the list") << true << 120.0 << 1.0 << false << 0.0 << 0.0;
}

void TestPipes::pipeFlowAtDiameter()
{
    QFETCH(bool, byInner);
    QFETCH(double, nominal);
    QFETCH(double, fullness);
    QFETCH(bool, found);
    QFETCH(double, calculation);
    QFETCH(double, capacity);
    OpenFixture open(false);
    PipeSizing sizing;
    QCOMPARE(
        PipeFlowAtDiameter(open.source, QStringLiteral("测试管"), byInner, nominal, fullness, 10.0, &sizing),
        found);
    // The prefix is filled in even when the diameter is not found.
    QCOMPARE(sizing.prefix, QStringLiteral("dn"));
    // When nothing is found, the nominal diameter is expected to stay 0.
    expectSizing(sizing, found ? nominal : 0.0, calculation, capacity);
}

void TestPipes::findRiser_data()
{
    QTest::addColumn<QString>("material");
    QTest::addColumn<double>("flow");
    QTest::addColumn<QString>("size");
    QTest::addColumn<double>("capacity");
    const QString plastic = QStringLiteral("测试管");
    // Riser flows and capacities are in L/s, not m³/s as in the other searches.
    QTest::newRow("exact row") << plastic << 4.5 << QStringLiteral("dn75") << 4.5;
    // The flow is compared at two decimals: 4.504 rounds to 4.50 and fits dn75, while 4.506 rounds
    // to 4.51 and needs dn110.
    QTest::newRow("rounded down onto a row") << plastic << 4.504 << QStringLiteral("dn75") << 4.5;
    QTest::newRow("rounded up past a row") << plastic << 4.506 << QStringLiteral("dn110") << 12.8;
    QTest::newRow("between rows") << plastic << 20.0 << QStringLiteral("dn160") << 34.7;
    // Above the largest capacity, 34.7, there is no riser: the size is empty and the capacity 0.
    QTest::newRow("above the last row") << plastic << 35.0 << QString() << 0.0;
    QTest::newRow("cast iron rows") << QStringLiteral("测试铸铁管") << 5.0 << QStringLiteral("DN100") << 9.5;
    // This material is damaged for the searches, but a riser uses only its catalogue type, 钢管,
    // which gives D108 even at flow 0.
    QTest::newRow("steel rows") << QStringLiteral("缺内径管") << 0.0 << QStringLiteral("D108") << 9.4;
    // A material found only in the custom file has no catalogue type, so it gets no riser.
    QTest::newRow("material not in the catalogue") << QStringLiteral("新材质甲") << 1.0 << QString() << 0.0;
    // The concrete row in tableG is never used; notARiserType reports the type instead.
    QTest::newRow("concrete is no riser") << QStringLiteral("测试混凝土管") << 1.0 << QString() << 0.0;
}

void TestPipes::findRiser()
{
    QFETCH(QString, material);
    QFETCH(double, flow);
    QFETCH(QString, size);
    QFETCH(double, capacity);
    // The custom file is present here, so the last two rows show that it neither adds riser types
    // nor changes them.
    OpenFixture open(true);
    const RiserSize riser = FindRiser(open.db, material, flow);
    QCOMPARE(riser.size, size);
    QCOMPARE(riser.capacity_ls, capacity);
    QCOMPARE(riser.notARiserType,
             material == QStringLiteral("测试混凝土管") ? QStringLiteral("混凝土管") : QString());
}

void TestPipes::materialsComeFromCatalogueThenCustomFile()
{
    OpenFixture open(true);
    const QStringList catalogue = {QStringLiteral("测试管"),     QStringLiteral("测试塑料管"),
                                   QStringLiteral("测试铸铁管"), QStringLiteral("细管"),
                                   QStringLiteral("缺内径管"),   QStringLiteral("坏管径"),
                                   QStringLiteral("ABS管"),      QStringLiteral("测试混凝土管")};
    // New sections from the last to the first; 测试管 and abs管 are listed already. Damaged
    // sections are listed too and hide nothing: they fail when they are used.
    QCOMPARE(
        LoadPipeMaterials(open.source),
        (catalogue + QStringList{QStringLiteral("空管"), QStringLiteral("缺键管"), QStringLiteral("新材质乙"),
                                 QStringLiteral("光滑管"), QStringLiteral("倒序管"),
                                 QStringLiteral("无糙率管"), QStringLiteral("新材质甲")}));

    // With the file gone, the list is the catalogue alone: a missing file is no error, unlike a
    // folder at that path in the test below.
    QFile::remove(open.source.customPipeFile);
    QCOMPARE(LoadPipeMaterials(open.source), catalogue);
    // With no file, AddCustomPipes returns the given list unchanged.
    QCOMPARE(AddCustomPipes(open.source.customPipeFile, {QStringLiteral("x")}),
             QStringList{QStringLiteral("x")});
}

void TestPipes::customSectionReplacesCatalogueRowInAllSearches()
{
    OpenFixture open(true);
    // The file's section replaces every field of the catalogue row with the same name.
    const PipeMaterial spec = ReadPipeMaterial(open.source, QStringLiteral("测试管"));
    QCOMPARE(spec.nominalDiameters, (QStringList{QStringLiteral("300"), QStringLiteral("400")}));
    QCOMPARE(spec.innerDiameters, (QStringList{QStringLiteral("290"), QStringLiteral("390")}));
    QCOMPARE(spec.prefix, QStringLiteral("DN"));
    QCOMPARE(spec.type, QStringLiteral("铸铁管"));
    QCOMPARE(spec.roughness, 0.013);
    // The file's abs管 replaces the catalogue's ABS管, so section names match regardless of case.
    QCOMPARE(ReadPipeMaterial(open.source, QStringLiteral("ABS管")).nominalDiameters,
             QStringList{QStringLiteral("125")});
    // The spaces around '=' in the 新材质甲 section are tolerated.
    QCOMPARE(ReadPipeMaterial(open.source, QStringLiteral("新材质甲")).roughness, 0.009);

    PipeSizing sizing;
    // Flow 0 takes the first entry of the file's list: 300, with inner 290.
    QVERIFY(FindMinDiameter(open.source, QStringLiteral("测试管"), true, 0.0, 1.0, 5.0, &sizing));
    QCOMPARE(sizing.prefix, QStringLiteral("DN"));
    expectSizing(sizing, 300, 290, kNotChecked);

    // D300 n 0.013 carries 68.4 L/s at 5 ‰.
    QVERIFY(PipeFlowAtDiameter(open.source, QStringLiteral("测试管"), false, 300, 1.0, 5.0, &sizing));
    expectSizing(sizing, 300, 300, 0.068377762);
    // 150 came from the catalogue row and is no longer listed.
    QVERIFY(!PipeFlowAtDiameter(open.source, QStringLiteral("测试管"), false, 150, 1.0, 5.0, &sizing));

    // 0.068 is just under the 68.4 L/s that 5 ‰ carries, so 5 ‰ is the smallest slope found.
    QVERIFY(FindMinSlope(open.source, QStringLiteral("测试管"), false, 300, 0.068, 1.0, &sizing));
    QCOMPARE(sizing.slope_permille, 5.0);

    // Riser rows follow the catalogue's type of the material, not the file's.
    QCOMPARE(FindRiser(open.db, QStringLiteral("测试管"), 5.0).size, QStringLiteral("dn110"));
}

void TestPipes::damagedMaterialIsReported_data()
{
    QTest::addColumn<bool>("withCustomFile");
    QTest::addColumn<QString>("material");
    QTest::addColumn<QString>("message");
    // Two nominal diameters against one inner diameter.
    QTest::newRow("lists of different lengths")
        << false << QStringLiteral("缺内径管")
        << QStringLiteral("管道参数有误：缺内径管：管径和内径的个数不同（2 / 1）");
    // The first entry, 100, is sound; only the second fails.
    QTest::newRow("diameter not a number")
        << false << QStringLiteral("坏管径")
        << QStringLiteral("管道参数有误：坏管径：第2个管径“abc”不是有效的数值");
    // A missing CrudeRadio key gives the roughness message rather than the missing-key one.
    QTest::newRow("custom section without roughness")
        << true << QStringLiteral("无糙率管")
        << QStringLiteral("管道参数有误：无糙率管：粗糙系数不是有效的数值");
    // A list edited by hand into decreasing order would give DN1000 for any small flow.
    QTest::newRow("custom section in decreasing order")
        << true << QStringLiteral("倒序管")
        << QStringLiteral("管道参数有误：倒序管：第2个管径600不大于前一个管径1000，管径须从小到大排列");
    // 1e-300 lies outside the accepted range of 0.005 to 0.1.
    QTest::newRow("custom section with an absurd roughness")
        << true << QStringLiteral("光滑管")
        << QStringLiteral("管道参数有误：光滑管：粗糙系数n=1e-300不在0.005～0.1之间");
    // Only InnerDiamter is absent, and the message names it as the file spells it.
    QTest::newRow("custom section without a key")
        << true << QStringLiteral("缺键管") << QStringLiteral("管道参数有误：缺键管：缺少键“InnerDiamter”");
    // Both keys are present but their lists are empty.
    QTest::newRow("custom section without diameters")
        << true << QStringLiteral("空管") << QStringLiteral("管道参数有误：空管：没有管径");
}

// Data a search cannot use is reported as such by all three searches, never as a pipe too small;
// the earlier, sound entries of the same material do not hide the fault.
void TestPipes::damagedMaterialIsReported()
{
    QFETCH(bool, withCustomFile);
    QFETCH(QString, material);
    QFETCH(QString, message);
    OpenFixture open(withCustomFile);
    PipeSizing sizing;
    // Runs one search and requires it to throw with exactly the row's message.
    auto expectMessage = [&message](auto search) {
        try {
            search();
            QFAIL("no error");
        } catch (const LanhengError &e) {
            QCOMPARE(e.message(), message);
        }
    };
    // With flow 0 here, and again in FindMinSlope, the first entry would satisfy the search at
    // once, so the throw shows that the damage is checked before the search can stop.
    expectMessage([&] { FindMinDiameter(open.source, material, true, 0.0, 1.0, 10.0, &sizing); });
    expectMessage([&] { FindMinSlope(open.source, material, true, 100, 0.0, 1.0, &sizing); });
    expectMessage([&] { PipeFlowAtDiameter(open.source, material, true, 100, 1.0, 10.0, &sizing); });
}

void TestPipes::unreadableSourcesAreReportedAsSuch()
{
    OpenFixture open(false);
    // A folder at the custom file path makes the file unreadable, and each search reports this as
    // an error in the material.
    QVERIFY(QDir().mkpath(open.source.customPipeFile)); // a folder where the file should be
    PipeSizing sizing;
    for (auto search : std::initializer_list<std::function<void()>>{
             [&] { FindMinDiameter(open.source, QStringLiteral("测试管"), true, 0.0, 1.0, 10.0, &sizing); },
             [&] { FindMinSlope(open.source, QStringLiteral("测试管"), true, 100, 0.0, 1.0, &sizing); },
             [&] {
                 PipeFlowAtDiameter(open.source, QStringLiteral("测试管"), true, 100, 1.0, 10.0, &sizing);
             }}) {
        try {
            search();
            QFAIL("no error");
        } catch (const LanhengError &e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("管道参数有误：测试管：")),
                     qPrintable(e.message()));
        }
    }
    // Listing materials fails as well.
    QVERIFY_THROWS_EXCEPTION(LanhengError, LoadPipeMaterials(open.source));

    // Never opened, so every call that needs the catalogue throws.
    CatalogueDatabase closed;
    // No custom file path at all.
    const PipeSource noDatabase{&closed, QString(), {}};
    QVERIFY_THROWS_EXCEPTION(
        LanhengError, FindMinDiameter(noDatabase, QStringLiteral("测试管"), true, 0.0, 1.0, 10.0, &sizing));
    QVERIFY_THROWS_EXCEPTION(LanhengError, LoadPipeMaterials(noDatabase));
    QVERIFY_THROWS_EXCEPTION(LanhengError, FindRiser(closed, QStringLiteral("测试管"), 1.0));
}

void TestPipes::splitPipeList_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("entries");
    // Empty text gives no entries, not one empty entry.
    QTest::newRow("empty") << QString() << QStringList();
    QTest::newRow("plain") << QStringLiteral("75|110")
                           << QStringList{QStringLiteral("75"), QStringLiteral("110")};
    // Quotes keep a '|' inside a single entry.
    QTest::newRow("quoted entry") << QStringLiteral("\"1|2\"|3")
                                  << QStringList{QStringLiteral("1|2"), QStringLiteral("3")};
    // An empty entry is kept in its place rather than dropped.
    QTest::newRow("empty entry") << QStringLiteral("75||110")
                                 << QStringList{QStringLiteral("75"), QString(), QStringLiteral("110")};
}

void TestPipes::splitPipeList()
{
    QFETCH(QString, text);
    QFETCH(QStringList, entries);
    QCOMPARE(SplitPipeList(text), entries);
}

QTEST_APPLESS_MAIN(TestPipes)
#include "tst_pipes.moc"
