// The mode table: what a mode switch writes into the inputs and the material list, which inputs
// each mode and material show, and the captions that also name t and the slope in the balloon.

#include "TestSupport.h"

#include "session/ModeTable.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Checks ModeTable, which turns the calculation mode and the chosen material into panel state.
// switchMode writes a mode's default texts and material, and adds or removes the two ditch entries
// in the material list. layout gives the visible inputs and their places, and caption and
// applyCaptions give the labels for t, the slope, the count and the material. Each test starts
// from ModeTable::designState with the nine pipe names below as its list. Most call switchMode
// before reading the state, since the tests change the list and the selection only through it.
const QStringList kMaterials = {
    QStringLiteral("机制排水铸铁管"), QStringLiteral("焊接钢管"),     QStringLiteral("无缝钢管"),
    QStringLiteral("PVC-U排水管"),    QStringLiteral("球墨铸铁管"),   QStringLiteral("HDPE双壁波纹管"),
    QStringLiteral("混凝土管"),       QStringLiteral("钢筋混凝土管"), QStringLiteral("自定义管")};
// Entry names for the two ditch kinds that modes 3 and 4 append after the pipes. DitchKindOf reads
// such a name back into a kind, as the layout test does for these names and for a pipe.
const QString kRect = DitchEntryName(DitchKind::Rectangular);
const QString kTrap = DitchEntryName(DitchKind::Trapezoidal);

PanelState withMaterials(const QStringList &materials = kMaterials)
{
    // Starts from the design state, replaces its list and selects the first entry, so every test
    // begins from a known selection.
    PanelState state = ModeTable::designState();
    state.materials = materials;
    state.selectMaterial(0);
    return state;
}

QStringList visibleFields(const InputLayout &layout)
{
    QStringList names;
    // The names follow the order of InputField's values, because int(input.field) indexes this
    // array; a change to that enum must be mirrored here.
    const char *all[] = {"RepeatYear",     "StormTime",  "FlowArea",      "RunoffCoefficient", "Slope",
                         "PipeCount",      "Material",   "SideSlope",     "CalcByInner",       "FlowK",
                         "SuspendedSlope", "DitchWidth", "DitchRoughness"};
    for (const VisibleInput &input : layout.inputs)
        names << QLatin1String(all[int(input.field)]);
    return names;
}

} // namespace

class TestModeTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void switchWritesTheModeDefaults_data();
    void switchWritesTheModeDefaults();
    void ditchEntriesAreNeverDuplicated();
    void leavingMode3WithADitchPreselectsTheRoofMaterial();
    void shortListGetsItsLastPipe();
    void layoutAndCaptions_data();
    void layoutAndCaptions();
    void captionsNameTheBadInput();
};

void TestModeTable::switchWritesTheModeDefaults_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("texts"); // P, t, ψ, slope, suspended slope, n, k, width, roughness
    QTest::addColumn<QString>("material");
    QTest::addColumn<bool>("ditchEntries");
    const QString same; // a text the mode leaves as it is
    QTest::newRow("mode 1") << 1 << QStringList{u"5"_s, u"5"_s,   u"1.00"_s, u"10.0"_s, same,
                                                u"1"_s, u"1.0"_s, same,      same}
                            << QStringLiteral("PVC-U排水管") << false;
    // Mode 2 differs from mode 1 only in also setting the suspended-pipe slope.
    QTest::newRow("mode 2") << 2 << QStringList{u"5"_s, u"5"_s,   u"1.00"_s, u"10.0"_s, u"10.0"_s,
                                                u"1"_s, u"1.0"_s, same,      same}
                            << QStringLiteral("PVC-U排水管") << false;
    // Mode 3 selects reinforced concrete, appends the ditch entries and sets the ditch width and
    // roughness as well as n.
    QTest::newRow("mode 3") << 3 << QStringList{u"3"_s, u"20"_s, u"0.65"_s, u"5.0"_s,  same,
                                                u"1"_s, same,    u"0.40"_s, u"0.013"_s}
                            << QStringLiteral("钢筋混凝土管") << true;
    // Mode 4 also sets the ditch width but leaves n, k and the roughness as they were.
    QTest::newRow("mode 4") << 4 << QStringList{u"3"_s, u"10"_s, u"0.65"_s, u"3.0"_s, same,
                                                same,   same,    u"0.40"_s, same}
                            << QStringLiteral("钢筋混凝土管") << true;
}

void TestModeTable::switchWritesTheModeDefaults()
{
    QFETCH(int, mode);
    QFETCH(QStringList, texts);
    QFETCH(QString, material);
    QFETCH(bool, ditchEntries);
    PanelState state = withMaterials();
    CalcInputs &in = state.inputs;
    // These pointers follow the order of the texts column, and the loop below pairs the two by
    // index.
    QString *fields[] = {&in.EditRepeatYear,   &in.EditStormTime,        &in.EditRunoffCoefficient,
                         &in.EditHengGuanPoDu, &in.EditXuanDiaoGuanPoDu, &in.EditPipeNum,
                         &in.EditFlowK,        &in.EditGouKuan,          &in.EditGouCuCaoXiShu};
    // Start from other texts so that the defaults show; F and the side slope are never reset.
    for (QString *field : fields)
        *field = u"9"_s;
    in.EditFlowArea = u"9"_s;
    in.EditBianPoXiShu = u"9"_s;

    ModeTable::switchMode(state, CalcMode(mode));
    QCOMPARE(in.mode, CalcMode(mode));
    for (qsizetype i = 0; i < texts.size(); ++i)
        QCOMPARE(*fields[i], texts.at(i).isNull() ? u"9"_s : texts.at(i));
    QCOMPARE(in.EditFlowArea, u"9"_s);
    QCOMPARE(in.EditBianPoXiShu, u"9"_s);
    QCOMPARE(in.pipeMaterial, material);
    // After a switch to 3 or 4 the last entry is the trapezoidal ditch; after 1 or 2 it is the
    // last pipe.
    QCOMPARE(state.materials.last(), ditchEntries ? kTrap : kMaterials.last());
}

void TestModeTable::ditchEntriesAreNeverDuplicated()
{
    PanelState state = withMaterials();
    // Going 3, 4, 3, 4, 4, including a switch to the mode already set, must leave exactly one
    // rectangular and one trapezoidal entry after the pipes.
    for (CalcMode mode : {CalcMode::OutdoorEstimate, CalcMode::OutdoorDetailed, CalcMode::OutdoorEstimate,
                          CalcMode::OutdoorDetailed, CalcMode::OutdoorDetailed}) {
        ModeTable::switchMode(state, mode);
        QCOMPARE(state.materials, (kMaterials + QStringList{kRect, kTrap}));
    }
    // A roof mode removes both ditch entries and restores the plain pipe list.
    ModeTable::switchMode(state, CalcMode::RoofMultiOutlet);
    QCOMPARE(state.materials, kMaterials);
}

void TestModeTable::leavingMode3WithADitchPreselectsTheRoofMaterial()
{
    PanelState state = withMaterials();
    ModeTable::switchMode(state, CalcMode::OutdoorEstimate);
    // Selects the trapezoidal ditch, which the roof modes do not offer.
    state.selectMaterial(int(state.materials.indexOf(kTrap)));
    ModeTable::switchMode(state, CalcMode::RoofSingleOutlet);
    // Index 3 is PVC-U in kMaterials: the selected ditch is replaced by the roof pipe once the
    // ditch entries are gone.
    QCOMPARE(state.materialIndex, 3);
    QCOMPARE(state.inputs.pipeMaterial, QStringLiteral("PVC-U排水管"));
    QCOMPARE(state.materials.last(), kMaterials.last());
}

void TestModeTable::shortListGetsItsLastPipe()
{
    PanelState state = withMaterials({u"甲管"_s, u"乙管"_s});
    ModeTable::switchMode(state, CalcMode::OutdoorEstimate);
    // With reinforced concrete missing from the list, mode 3 takes the last pipe; 2 pipes plus 2
    // ditch entries make 4.
    QCOMPARE(state.inputs.pipeMaterial, u"乙管"_s);
    QCOMPARE(state.materials.size(), 4);
    PanelState empty = withMaterials({});
    ModeTable::switchMode(empty, CalcMode::OutdoorEstimate);
    // With no pipes nothing is selected (-1), even though the two ditch entries are still added.
    QCOMPARE(empty.materialIndex, -1);
    QCOMPARE(empty.materials, (QStringList{kRect, kTrap}));
}

void TestModeTable::layoutAndCaptions_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("material");
    // visible is compared as an ordered list, so it also fixes the order of layout.inputs.
    QTest::addColumn<QStringList>("visible");
    QTest::addColumn<QString>("slopeCaption");
    QTest::addColumn<QString>("countCaption");
    QTest::addColumn<bool>("narrow");
    QTest::addColumn<int>("resultRow");
    const QString pipe = u"钢筋混凝土管"_s;
    const QStringList common = {u"RepeatYear"_s, u"StormTime"_s, u"FlowArea"_s, u"RunoffCoefficient"_s,
                                u"Slope"_s,      u"PipeCount"_s, u"Material"_s};
    // Modes 1 and 2 add CalcByInner and FlowK to the seven common inputs; mode 2 also shows the
    // suspended slope.
    QTest::newRow("mode 1") << 1 << pipe << common + QStringList{u"CalcByInner"_s, u"FlowK"_s}
                            << u"排出管坡度(‰)："_s << u"管道数量n："_s << false << 4;
    QTest::newRow("mode 2") << 2 << pipe
                            << common + QStringList{u"CalcByInner"_s, u"FlowK"_s, u"SuspendedSlope"_s}
                            << u"排出管坡度(‰)："_s << u"管道数量n："_s << false << 4;
    QTest::newRow("mode 3 pipe") << 3 << pipe << common + QStringList{u"CalcByInner"_s} << u"坡度(‰)："_s
                                 << u"管道数量n："_s << false << 3;
    // In mode 3 a ditch hides CalcByInner and shows width and roughness; only the trapezoid adds
    // the side slope and narrows the material box.
    QTest::newRow("mode 3 rectangular")
        << 3 << kRect << common + QStringList{u"DitchWidth"_s, u"DitchRoughness"_s} << u"明沟坡度(‰)："_s
        << u"明沟数量n："_s << false << 4;
    QTest::newRow("mode 3 trapezoidal")
        << 3 << kTrap << common + QStringList{u"SideSlope"_s, u"DitchWidth"_s, u"DitchRoughness"_s}
        << u"明沟坡度(‰)："_s << u"明沟数量n："_s << true << 4;
    // Mode 4 drops F, ψ and the count. The material moves up to row 1, and for a pipe the slope
    // caption calls it a default.
    QTest::newRow("mode 4 pipe") << 4 << pipe
                                 << QStringList{u"RepeatYear"_s, u"StormTime"_s, u"Material"_s,
                                                u"CalcByInner"_s, u"Slope"_s}
                                 << u"默认坡度(‰)："_s << u"管道数量n："_s << true << 2;
    QTest::newRow("mode 4 rectangular")
        << 4 << kRect << QStringList{u"RepeatYear"_s, u"StormTime"_s, u"Material"_s,
                                     u"DitchWidth"_s, u"Slope"_s,     u"DitchRoughness"_s}
        << u"明沟坡度(‰)："_s << u"管道数量n："_s << true << 3;
    QTest::newRow("mode 4 trapezoidal")
        << 4 << kTrap << QStringList{u"RepeatYear"_s, u"StormTime"_s,      u"Material"_s, u"DitchWidth"_s,
                                     u"Slope"_s,      u"DitchRoughness"_s, u"SideSlope"_s}
        << u"明沟坡度(‰)："_s << u"管道数量n："_s << true << 3;
}

void TestModeTable::layoutAndCaptions()
{
    QFETCH(int, mode);
    QFETCH(QString, material);
    QFETCH(QStringList, visible);
    QFETCH(QString, slopeCaption);
    QFETCH(QString, countCaption);
    QFETCH(bool, narrow);
    QFETCH(int, resultRow);
    const CalcMode m = CalcMode(mode);
    const DitchKind ditch = DitchKindOf(material);
    const InputLayout layout = ModeTable::layout(m, ditch);
    QCOMPARE(visibleFields(layout), visible);
    QCOMPARE(ModeTable::caption(InputField::Slope, m, ditch), slopeCaption);
    QCOMPARE(ModeTable::caption(InputField::PipeCount, m, ditch), countCaption);
    // Only mode 4 labels t as the surface collection time t1 and the material as a default.
    QCOMPARE(ModeTable::caption(InputField::StormTime, m, ditch),
             m == CalcMode::OutdoorDetailed ? u"地面集水t1(分钟)："_s : u"降雨历时t(分钟)："_s);
    QCOMPARE(ModeTable::caption(InputField::Material, m, ditch),
             m == CalcMode::OutdoorDetailed ? u"默认管道材质："_s : u"管道材质："_s);
    QCOMPARE(layout.materialNarrow, narrow);
    QCOMPARE(layout.resultBelowRow, resultRow);
    // Only mode 4 shows the segment panel.
    QCOMPARE(layout.segmentPanel, m == CalcMode::OutdoorDetailed);
    // In mode 4 the material takes the place of F, in row 1.
    QCOMPARE(layout.find(InputField::Material)->place.row, m == CalcMode::OutdoorDetailed ? 1 : 3);
    // No two inputs share a place.
    QSet<QPair<int, bool>> places;
    // A place is a row plus the side of the pair, so two inputs in one row must sit on different
    // sides.
    for (const VisibleInput &input : layout.inputs)
        places.insert({input.place.row, input.place.rightPair});
    QCOMPARE(places.size(), layout.inputs.size());
}

// The captions that reach the calculation: the balloon for a bad t or slope names the input as the
// label reads in that mode and for that material.
void TestModeTable::captionsNameTheBadInput()
{
    CalcInputs in = ModeTable::designState().inputs;
    in.mode = CalcMode::OutdoorDetailed;
    in.pipeMaterial = kTrap;
    // applyCaptions reads the mode and pipeMaterial already set in the inputs, so both are set
    // before the call.
    ModeTable::applyCaptions(in);
    QCOMPARE(in.stormTimeCaption, u"地面集水t1(分钟)："_s);
    QCOMPARE(in.slopeCaption, u"明沟坡度(‰)："_s);
    // Changing both the mode and the material and calling again overwrites the earlier captions.
    in.mode = CalcMode::RoofMultiOutlet;
    in.pipeMaterial = u"PVC-U排水管"_s;
    ModeTable::applyCaptions(in);
    QCOMPARE(in.stormTimeCaption, u"降雨历时t(分钟)："_s);
    QCOMPARE(in.slopeCaption, u"排出管坡度(‰)："_s);
}

QTEST_APPLESS_MAIN(TestModeTable)
#include "tst_modetable.moc"
