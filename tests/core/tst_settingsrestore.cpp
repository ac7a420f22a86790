// Restoring the last run's inputs without a window: the order of the stored keys with the effects
// of the handlers they fire, the fall-backs for names no longer listed, and the stored return
// period winning over the first period of a city whose periods come from a list.

#include "TestSupport.h"

#include "catalogue/RegionSelection.h"
#include "platform/GbkText.h"
#include "platform/IniProfile.h"
#include "session/SettingsRestore.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Restores stored settings from an in-memory ini into a panel and the session's region selection,
// then checks what the panel inputs and the selection hold afterwards. init builds the fixture
// catalogue and opens the session only once, because QTest reuses one object for every slot.
// Before each slot, init puts the selection and the panel back to a fixed start: hooks cleared,
// main-formula-only off, provinces refilled, old messages drained, a counting calculate hook
// installed, and the panel in mode 1 with eight materials. Each slot then calls restore, which
// encodes the text to GBK bytes, reads it into StoredSettings and applies it.
const QString kProvince = u"测试省"_s;
const QString kListCity = u"四型市"_s; // calc_type 4: periods 2, 5, 10
const QString kPlainCity = u"普通市"_s;
// Eight pipe names fill indexes 0–7. A stored pipe index of 9 therefore lands on the second of the
// two ditch entries that follow, the trapezoidal one, as storedTextsWinOverTheModeDefaults
// expects.
const QStringList kMaterials = {u"甲管"_s, u"乙管"_s, u"丙管"_s, u"丁管"_s,
                                u"戊管"_s, u"己管"_s, u"庚管"_s, u"辛管"_s};

} // namespace

class TestSettingsRestore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void firstStartKeepsModeOneAndTheFirstRegion();
    void storedTextsWinOverTheModeDefaults();
    void storedPeriodWinsOverTheListsFirst_data();
    void storedPeriodWinsOverTheListsFirst();
    void namesNoLongerListedFallBack_data();
    void namesNoLongerListedFallBack();
    void mainFormulaOnlyUnchecksOnAListCity();
    void savedSettingsReadBackEqual();

private:
    // The state DeferredStart leaves before the restore: the materials loaded, mode 1 switched on.
    StoredSettings restore(const QString &ini);

    FixtureCatalogue m_fixture;
    std::unique_ptr<Session> m_session;
    PanelState m_panel;
    int m_calculations = 0;
};

void TestSettingsRestore::init()
{
    // The session is opened in the first init and kept for every later slot, so anything a slot
    // changes has to be reset below rather than rebuilt.
    if (!m_session) {
        QList<QStringList> rows;
        // The list city gets one row per return period 2, 5 and 10, which the period tests expect
        // as its selector's three entries.
        for (const QString &P : {u"2"_s, u"5"_s, u"10"_s})
            rows << StormRow(P, kProvince, kListCity, u"P="_s + P + u"年"_s, u"P="_s + P, QString(), P);
        // The plain city gets two formulas, so formula index 1 exists and 5 does not. 北市 under a
        // second province is what the fall-back tests expect when a stored province is gone.
        rows << StormRow(u"20"_s, kProvince, kPlainCity)
             << StormRow(u"21"_s, kProvince, kPlainCity, u"分区"_s)
             << StormRow(u"30"_s, u"北方省"_s, u"北市"_s);
        // Only the list city gets an autocity row, which gives it calc_type 4; the plain city has
        // none.
        m_fixture.storm(rows).autocity({{u"1"_s, kListCity, kProvince, u"4"_s}});
        m_session = Session::open(m_fixture.sessionOptions());
    }
    RegionSelection &selection = m_session->selection();
    // Hooks are cleared before the flag change and the province refill, so those calls fire
    // nothing left from the previous slot. The counting hook is installed only afterwards.
    selection.hooks = {};
    selection.setShowMainFormulaOnly(false);
    selection.fillProvinces();
    // Drains the messages the refill produced, so a slot sees only those raised by its own
    // restore.
    selection.takeMessages();
    m_calculations = 0;
    selection.hooks.calculate = [this] { ++m_calculations; };
    m_panel = ModeTable::designState();
    m_panel.materials = kMaterials;
    m_panel.selectMaterial(0);
    // Leaves the panel in mode 1 with the first material selected; every stored key is applied on
    // top of this state.
    ModeTable::switchMode(m_panel, CalcMode::RoofSingleOutlet);
}

StoredSettings TestSettingsRestore::restore(const QString &ini)
{
    // The ini text is turned into GBK bytes before the profile is read from it. An empty text
    // yields no keys at all, which is the first-start case.
    const StoredSettings stored = ReadSettings(IniProfile::fromBytes(GbkText::encode(ini)));
    RestoreSettings(stored, m_panel, m_session->selection());
    return stored;
}

void TestSettingsRestore::firstStartKeepsModeOneAndTheFirstRegion()
{
    // With no stored keys, every value checked below is what init and the mode switch left, plus
    // the first region.
    restore(QString());
    const RegionSelection &s = m_session->selection();
    QCOMPARE(m_panel.inputs.mode, CalcMode::RoofSingleOutlet);
    QVERIFY(m_panel.inputs.chk_CalcByInner);
    QCOMPARE(m_panel.inputs.EditGouKuan, u"0.40"_s);
    QCOMPARE(m_panel.inputs.EditGouCuCaoXiShu, u"0.013"_s);
    QCOMPARE(m_panel.inputs.EditRepeatYear, u"5"_s);
    QCOMPARE(m_panel.inputs.pipeMaterial, u"丁管"_s);
    QCOMPARE(s.selectedProvinceText(), u"北方省"_s);
    QCOMPARE(s.cityIndex(), 0);
    QCOMPARE(s.formulaIndex(), 0);
    QVERIFY(s.showAreaDefine());
    // The window's hooks are back, and nothing was calculated while restoring.
    QCOMPARE(m_calculations, 0);
    QVERIFY(s.hooks.calculate);
}

void TestSettingsRestore::storedTextsWinOverTheModeDefaults()
{
    // Calc-type index 3 switches to mode 3. Its defaults then meet the stored texts: the blank
    // 降雨历时 keeps mode 3's 20, while the empty 明沟宽 still overwrites the width. 显示适用范围图示=0 hides the
    // area picture.
    restore(u"[LASTDATA]\r\n横管坡度=8\r\n管材序号=9\r\n计算类型序号=3\r\n按内径计算=0\r\n汇水面积=1234\r\n"
            u"降雨历时= \r\n明沟宽=\r\n[OPTIONS]\r\n显示适用范围图示=0\r\n"_s);
    QCOMPARE(m_panel.inputs.mode, CalcMode::OutdoorEstimate);
    QCOMPARE(m_panel.inputs.EditHengGuanPoDu, u"8"_s);
    QCOMPARE(m_panel.inputs.EditStormTime, u"20"_s); // stored blank: mode 3's default stays
    QCOMPARE(m_panel.inputs.EditFlowArea, u"1234"_s);
    QCOMPARE(m_panel.inputs.EditGouKuan, QString()); // the ditch width is always taken, blank too
    QCOMPARE(m_panel.inputs.pipeMaterial, DitchEntryName(DitchKind::Trapezoidal)); // 8 pipes, 2 ditches
    QVERIFY(!m_panel.inputs.chk_CalcByInner);
    QVERIFY(!m_session->selection().showAreaDefine());
}

void TestSettingsRestore::storedPeriodWinsOverTheListsFirst_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("period");
    QTest::addColumn<int>("entry");
    // Period 5 is the second of 2, 5 and 10, hence entry 1.
    QTest::newRow("listed") << u"5"_s << u"5"_s << 1;
    // A period the list does not hold gives way to the city's first.
    QTest::newRow("not listed") << u"7"_s << u"2"_s << 0;
}

void TestSettingsRestore::storedPeriodWinsOverTheListsFirst()
{
    QFETCH(QString, stored);
    QFETCH(QString, period);
    QFETCH(int, entry);
    // The period key is stored before the region keys. The stored 5 must still survive the later
    // city change, which would otherwise put the list's first period in place.
    restore(u"[LASTDATA]\r\n重现期=%1\r\n省=测试省\r\n市=四型市\r\n"_s.arg(stored));
    const RegionSelection &s = m_session->selection();
    QVERIFY(s.repeatYearSelectorVisible());
    QCOMPARE(m_panel.inputs.EditRepeatYear, period);
    QCOMPARE(s.repeatYearIndex(), entry);
}

void TestSettingsRestore::namesNoLongerListedFallBack_data()
{
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QString>("province");
    QTest::addColumn<QString>("city");
    QTest::addColumn<int>("formula");
    // When the stored province is gone, the selection falls back to 北方省 and its only city 北市, even
    // though the stored city exists under another province. The formula drops to index 0.
    QTest::newRow("province gone") << u"省=旧省\r\n市=普通市\r\n公式编号=1"_s << u"北方省"_s << u"北市"_s
                                   << 0;
    QTest::newRow("city gone") << u"省=测试省\r\n市=旧市\r\n公式编号=1"_s << kProvince << u"普通市"_s << 0;
    QTest::newRow("formula index kept")
        << u"省=测试省\r\n市=普通市\r\n公式编号=1"_s << kProvince << kPlainCity << 1;
    // The plain city has formulas 0 and 1 only, so a stored 5 leaves no formula selected, and the
    // index is -1.
    QTest::newRow("formula index beyond")
        << u"省=测试省\r\n市=普通市\r\n公式编号=5"_s << kProvince << kPlainCity << -1;
}

void TestSettingsRestore::namesNoLongerListedFallBack()
{
    QFETCH(QString, ini);
    QFETCH(QString, province);
    QFETCH(QString, city);
    QFETCH(int, formula);
    restore(u"[LASTDATA]\r\n"_s + ini + u"\r\n"_s);
    const RegionSelection &s = m_session->selection();
    QCOMPARE(s.selectedProvinceText(), province);
    QCOMPARE(s.selectedCityText(), city);
    QCOMPARE(s.formulaIndex(), formula);
}

// "只显示总公式" is applied before the region: the list city chosen afterwards unticks it again and
// says why.
void TestSettingsRestore::mainFormulaOnlyUnchecksOnAListCity()
{
    restore(u"[LASTDATA]\r\n只显示总公式=1\r\n省=测试省\r\n市=四型市\r\n"_s);
    RegionSelection &s = m_session->selection();
    QVERIFY(!s.showMainFormulaOnly());
    // takeMessages empties the list, which is why the warning is checked on the copy it returns.
    const QList<RegionSelection::Message> messages = s.takeMessages();
    QVERIFY(!messages.isEmpty());
    QCOMPARE(messages.last().kind, RegionSelection::Message::Warning);
    QVERIFY(messages.last().text.endsWith(u"总公式优先选项已取消！"_s));
}

void TestSettingsRestore::savedSettingsReadBackEqual()
{
    const QString ini =
        u"[LASTDATA]\r\n横管坡度=8\r\n管材序号=9\r\n计算类型序号=3\r\n按内径计算=0\r\n汇水面积=1234\r\n"
        u"省=测试省\r\n市=普通市\r\n公式编号=1\r\n悬吊管坡度=12\r\n"_s;
    restore(ini);
    IniProfile saved;
    // Writes what the panel and the selection now hold into an empty profile and reads it back.
    // Each field compared below has therefore passed through restore, CurrentSettings and
    // WriteSettings.
    WriteSettings(saved, CurrentSettings(m_panel, m_session->selection()));
    const StoredSettings back = ReadSettings(saved);
    const StoredSettings stored = ReadSettings(IniProfile::fromBytes(GbkText::encode(ini)));
    QCOMPARE(back.calcType, stored.calcType);
    QCOMPARE(back.outletSlope, stored.outletSlope);
    QCOMPARE(back.suspendedSlope, stored.suspendedSlope);
    QCOMPARE(back.flowArea, stored.flowArea);
    QCOMPARE(back.pipeIndex, stored.pipeIndex);
    QCOMPARE(back.calcByInner, stored.calcByInner);
    QCOMPARE(back.province, stored.province);
    QCOMPARE(back.city, stored.city);
    QCOMPARE(back.formulaIndex, stored.formulaIndex);
    QCOMPARE(back.stormTime, u"20"_s); // not stored: the mode's default is what the user saw
}

// No QApplication is created, so the whole restore runs with no application object and no window.
QTEST_APPLESS_MAIN(TestSettingsRestore)
#include "tst_settingsrestore.moc"
