// The detailed line through the session on fixture catalogues: each segment's intensity from the
// main calculation as modes 1 to 3 would compute it, the refusal of a bad t1 or default slope,
// automatic and table-lookup cities, the book's header after a run, and the editor's diameters.

#include "SegmentRows.h"
#include "TestSupport.h"

#include "base/NumericHelpers.h"
#include "catalogue/RegionSelection.h"
#include "network/SegmentEditor.h"
#include "network/SegmentTable.h"
#include "platform/IniProfile.h"
#include "session/ModeTable.h"
#include "session/NetworkSession.h"
#include "session/Session.h"

#include <QTest>

using namespace Qt::StringLiterals;
using T = SegmentTable;

namespace {

// The province and city names match the storm rows each test adds and the selection open() makes,
// and kMaterial names the first pipe row, so the selected material and the diameter lookups meet.
const QString kProvince = u"测试省"_s;
const QString kCity = u"测试市"_s;
const QString kMaterial = u"混凝土管"_s;

QList<QStringList> pipes()
{
    // Each row gives a material, a type, nominal and inner diameters as "|"-separated lists, and a
    // prefix; the steel row's "100|150" and "106|159" with "DN" become the items DN100 and DN150
    // checked at the end.
    return {{kMaterial, u"塑料管"_s, u"200|300|400|500|600|800|1000"_s, u"200|300|400|500|600|800|1000"_s,
             u"DN"_s, u"0.013"_s},
            {u"钢管"_s, u"钢管"_s, u"100|150"_s, u"106|159"_s, u"DN"_s, u"0.012"_s}};
}

// A row of the given length, of this catalogue's pipe unless said otherwise.
QStringList inputRow(const QString &length, const QString &area, const QString &material = kMaterial,
                     const QString &width = QString())
{
    // InputRow takes the area first and the length last, so the helper reorders its arguments; the
    // fourth field is left empty.
    return InputRow(area, material, width, QString(), length);
}

// The fixture's catalogues must be filled before open(), which builds the session from the
// fixture's options; each test therefore calls storm() and the like first, then open(), then edits
// panel.inputs before run().
class Rig
{
public:
    FixtureCatalogue fixture;
    std::unique_ptr<Session> session;
    PanelState panel;

    Rig() { fixture.pipe(pipes()); }

    void open()
    {
        session = Session::open(fixture.sessionOptions());
        RegionSelection &s = session->selection();
        s.fillProvinces();
        // Positions are looked up by name in the lists the session filled, so a name missing from
        // the fixture would give -1.
        s.selectProvince(int(s.provinceItems().indexOf(kProvince)));
        s.selectCity(int(s.cityItems().indexOf(kCity)));
        panel = ModeTable::designState();
        // The materials must be set before selectMaterial() below, which takes a position in this
        // list.
        panel.materials = session->pipeMaterials();
        ModeTable::switchMode(panel, CalcMode::OutdoorDetailed);
        panel.selectMaterial(int(panel.materials.indexOf(kMaterial)));
    }

    NetworkRunResult run(SegmentTable &table, bool recheck = false)
    {
        return CalculateNetwork(*session, table, panel.inputs, recheck);
    }

    // The intensity modes 1 to 3 compute for P and t (L/s·ha).
    double intensity(double P, double t)
    {
        // A copy, so the panel's own inputs stay as the network run left them; area, runoff
        // coefficient and pipe count get fixed values, and only the intensity is read back.
        CalcInputs in = panel.inputs;
        in.mode = CalcMode::OutdoorEstimate;
        in.EditRepeatYear = FormatG(P);
        in.EditStormTime = FormatG(t);
        in.EditFlowArea = u"500"_s;
        in.EditRunoffCoefficient = u"0.65"_s;
        in.EditPipeNum = u"1"_s;
        const CalcOutcome out = session->calculate(in);
        // Returning -1 on any outcome but Done makes the caller's q > 0 check fail instead of
        // comparing a stale intensity.
        if (out.kind != CalcOutcome::Done)
            return -1;
        return session->calculation().AllData.A_暴雨强度_LSha;
    }
};

double number(const QString &text)
{
    // Starts at 0 and ParseDecimal leaves it untouched on failure, so a blank or non-numeric cell
    // reads as 0.
    double value = 0;
    ParseDecimal(text, &value);
    return value;
}

} // namespace

class TestNetworkSession : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void segmentsTakeTheMainCalculation();
    void badT1OrSlopeRunsNothing_data();
    void badT1OrSlopeRunsNothing();
    void automaticCityWithoutFormulaStops();
    void tableLookupCityWorks();
    void diameterListPrefersTheCustomFile();
};

// Three segments, the middle one a trapezoidal ditch of width 0.4, run with t1 = 12 minutes; each
// row's intensity and design flow must agree with the main calculation at that row's own return
// period and concentration time.
void TestNetworkSession::segmentsTakeTheMainCalculation()
{
    Rig rig;
    rig.fixture.storm({StormRow(u"1"_s, kProvince, kCity)});
    rig.open();
    rig.panel.inputs.EditStormTime = u"12"_s;
    SegmentTable table = Line({inputRow(u"50.00"_s, u"0.5000"_s),
                               inputRow(u"60.00"_s, u"0.3000"_s, u"梯形明沟 n=0.013 m=2"_s, u"0.4"_s),
                               inputRow(u"40.00"_s, u"0.2000"_s)});
    // Row 2 alone gets 5 years, so the last segment's period is the "5" the book's header reports.
    table.setCell(2, T::ReturnPeriod, u"5.0"_s);
    const NetworkRunResult result = rig.run(table);
    QVERIFY(!result.refused);
    QCOMPARE(result.outcome.kind, NetworkOutcome::Done);
    // The head segment's concentration time is t1 itself, written with three decimals.
    QCOMPARE(table.cell(0, T::ConcentrationTime), u"12.000"_s);
    QCOMPARE(table.cell(0, T::Slope), u"3.0"_s); // mode 4's default slope
    QVERIFY(result.lastCalculation.captionsBuilt);

    // The book's header: the state holds the last segment's return period.
    const CalcBookHeader header = CalcBookHeaderOf(*rig.session, kMaterial);
    QCOMPARE(header.province, kProvince);
    QCOMPARE(header.city, kCity);
    QCOMPARE(header.defaultMaterial, kMaterial);
    QCOMPARE(header.returnPeriod, u"5"_s);
    QVERIFY(!header.formulaText.isEmpty());
    QCOMPARE(header.formulaText, rig.session->calculation().currentFormula()->A_显示公式);

    // Each row is recomputed through mode 1's path at its own P and t; design flow must equal mean
    // runoff × q × (own area + carried area), rounded to two decimals like the cell.
    for (int r = 0; r < 3; ++r) {
        const double q = rig.intensity(number(table.cell(r, T::ReturnPeriod)),
                                       number(table.cell(r, T::ConcentrationTime)));
        QVERIFY(q > 0);
        QCOMPARE(table.cell(r, T::Intensity), FormatRounded(q, 2));
        const double F = number(table.cell(r, T::Area)) + number(table.cell(r, T::CarriedArea));
        QCOMPARE(table.cell(r, T::DesignFlow),
                 FormatRounded(number(table.cell(r, T::MeanRunoff)) * q * F, 2));
    }
}

// Each row breaks one value, t1 or the slope, and names the input the refusal points at and its
// balloon text; a blank default slope and a negative slope with a ditch material both point at
// EditHengGuanPoDu, under different labels.
void TestNetworkSession::badT1OrSlopeRunsNothing_data()
{
    QTest::addColumn<QString>("t1");
    QTest::addColumn<QString>("slope");
    QTest::addColumn<QString>("material");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("balloon");
    QTest::newRow("t1 zero") << u"0"_s << u"3.0"_s << kMaterial << u"EditStormTime"_s
                             << u"出错：[地面集水t1(分钟)]数值有误，请检查！"_s;
    QTest::newRow("t1 negative") << u"-5"_s << u"3.0"_s << kMaterial << u"EditStormTime"_s
                                 << u"出错：[地面集水t1(分钟)]数值有误，请检查！"_s;
    QTest::newRow("t1 text") << u"."_s << u"3.0"_s << kMaterial << u"EditStormTime"_s
                             << u"出错：[地面集水t1(分钟)]数值有误，请检查！"_s;
    QTest::newRow("default slope") << u"10"_s << u""_s << kMaterial << u"EditHengGuanPoDu"_s
                                   << u"出错：[默认坡度(‰)]数值有误，请检查！"_s;
    QTest::newRow("ditch slope") << u"10"_s << u"-1"_s << u"矩形明沟"_s << u"EditHengGuanPoDu"_s
                                 << u"出错：[明沟坡度(‰)]数值有误，请检查！"_s;
}

void TestNetworkSession::badT1OrSlopeRunsNothing()
{
    QFETCH(QString, t1);
    QFETCH(QString, slope);
    QFETCH(QString, material);
    Rig rig;
    rig.fixture.storm({StormRow(u"1"_s, kProvince, kCity)});
    rig.open();
    rig.panel.inputs.EditStormTime = t1;
    rig.panel.inputs.EditHengGuanPoDu = slope;
    rig.panel.selectMaterial(int(rig.panel.materials.indexOf(material)));
    SegmentTable table = Line({inputRow(u"50.00"_s, u"0.5000"_s)});
    // Taken before the run, to prove that a refused run writes nothing into the table.
    const SegmentTable before = table;
    const NetworkRunResult result = rig.run(table);
    QVERIFY(result.refused);
    QTEST(result.input, "input");
    QTEST(result.balloonText, "balloon");
    QCOMPARE(table.rows(), before.rows());
    QCOMPARE(table.totalLength, before.totalLength);
}

// Two 90 m segments against a formula valid only up to 11 minutes: the first is computed, the
// second's concentration time passes 11 and the run stops naming "2-3", leaving that row's
// intensity blank.
void TestNetworkSession::automaticCityWithoutFormulaStops()
{
    Rig rig;
    // One formula, for durations up to 11 minutes only.
    rig.fixture.storm({StormRow(u"1"_s, kProvince, kCity, u"t≤11"_s, u"T≤11"_s)});
    rig.fixture.autocity({{u"9"_s, kCity, kProvince, u"2"_s}});
    rig.open();
    SegmentTable table = Line({inputRow(u"90.00"_s, u"0.5000"_s), inputRow(u"90.00"_s, u"0.3000"_s)});
    const NetworkRunResult result = rig.run(table);
    QCOMPARE(result.outcome.kind, NetworkOutcome::Stopped);
    QCOMPARE(result.outcome.message, u"出错：管段“2-3”没有对应的公式"_s);
    // The longer flow time of the second segment is what leaves it without a formula.
    QVERIFY(number(table.cell(1, T::ConcentrationTime)) > 11);
    QVERIFY(!table.cell(0, T::Capacity).isEmpty());
    QVERIFY(table.cell(1, T::Intensity).isEmpty()); // nothing computed with the first segment's q
    QCOMPARE(result.lastCalculation.kind, CalcOutcome::NoFormula);
}

// A city with a stored intensity table instead of a formula: one segment at 3 years takes the
// stored 300 as its intensity unchanged.
void TestNetworkSession::tableLookupCityWorks()
{
    Rig rig;
    rig.fixture.storm({StormRow(u"1"_s, kProvince, kCity, u"P=3"_s, u"P=3"_s)});
    rig.fixture.autocity({{u"9"_s, kCity, kProvince, u"3"_s}});
    // 3 years and 10 minutes: 300 L/s·ha stored (unit field 0x10).
    rig.fixture.substorm({{u"9"_s, u"3"_s, u"10"_s, u"300"_s, u"16"_s}});
    rig.open();
    SegmentTable table = Line({inputRow(u"20.00"_s, u"0.5000"_s)});
    const NetworkRunResult result = rig.run(table);
    QCOMPARE(result.outcome.kind, NetworkOutcome::Done);
    QCOMPARE(result.lastCalculation.kind, CalcOutcome::TableLookup);
    QCOMPARE(table.cell(0, T::Intensity), u"300.00"_s);
    QCOMPARE(table.cell(0, T::DesignFlow), u"97.50"_s); // 0.65 × 300 × 0.5
}

// A material section in the custom pipe file replaces the catalogue's diameters for that material
// only; steel still comes from pipes(), and an unknown material gives an empty list.
void TestNetworkSession::diameterListPrefersTheCustomFile()
{
    Rig rig;
    rig.fixture.storm({StormRow(u"1"_s, kProvince, kCity)});
    rig.open();
    IniProfile custom;
    custom.writeString(kMaterial, u"Diamter"_s, u"250|350"_s);
    custom.writeString(kMaterial, u"InnerDiamter"_s, u"240|338"_s);
    custom.writeString(kMaterial, u"Prefix"_s, u"De"_s);
    custom.writeString(kMaterial, u"CrudeRadio"_s, u"0.010"_s);
    custom.writeString(kMaterial, u"PipeType"_s, u"塑料管"_s);
    // Saved after open(), so the custom values are picked up when the list is loaded, not when the
    // session starts.
    custom.save(rig.session->customPipeFile());

    const DiameterList own = LoadDiameterList(rig.session->pipes(), kMaterial);
    // Items are the prefix joined to each nominal diameter, here "De" with 250 and 350.
    QCOMPARE(own.items, (QStringList{u"De250"_s, u"De350"_s}));
    QCOMPARE(own.nominal, (QStringList{u"250"_s, u"350"_s}));
    QCOMPARE(own.inner, (QStringList{u"240"_s, u"338"_s}));
    const DiameterList steel = LoadDiameterList(rig.session->pipes(), u"钢管"_s);
    QCOMPARE(steel.items, (QStringList{u"DN100"_s, u"DN150"_s}));
    QCOMPARE(steel.inner, (QStringList{u"106"_s, u"159"_s}));
    QVERIFY(LoadDiameterList(rig.session->pipes(), u"无此管"_s).items.isEmpty());
}

QTEST_APPLESS_MAIN(TestNetworkSession)
#include "tst_networksession.moc"
