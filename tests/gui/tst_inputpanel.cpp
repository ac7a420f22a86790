// The input panel on its own: the mode table's arrangement on screen, the state it hands back, the
// key filter and the result area. The mode rules themselves are tested in the core (tst_modetable).

#include "TestSupport.h"

#include "app/InputPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace {
// Nine pipe materials given to every panel; state() reports two more entries after them, the last
// being 梯形明沟.
const QStringList kMaterials = {
    QStringLiteral("机制排水铸铁管"), QStringLiteral("焊接钢管"),     QStringLiteral("无缝钢管"),
    QStringLiteral("PVC-U排水管"),    QStringLiteral("球墨铸铁管"),   QStringLiteral("HDPE双壁波纹管"),
    QStringLiteral("混凝土管"),       QStringLiteral("钢筋混凝土管"), QStringLiteral("自定义管")};
}

// Each test function builds a fresh panel of a fixed size with the same materials, and cleanup
// deletes it.
class TestInputPanel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void stateRoundTrip();
    void modeSwitchShowsTheTableOfItsMode_data();
    void modeSwitchShowsTheTableOfItsMode();
    void returningFromMode4RestoresTheGrid();
    void trapezoidNarrowsTheMaterialList();
    void keyFilterKeepsDigitsPointAndBackspace_data();
    void keyFilterKeepsDigitsPointAndBackspace();
    void keyReleaseAsksForACalculation();
    void selectAllThenTypingReplacesTheValue();
    void resultTextStaysBelowTheLastRow_data();
    void resultTextStaysBelowTheLastRow();

private:
    // Finds a named control and ends the whole run with qFatal when it is absent, so a renamed
    // control fails loudly instead of crashing on null; T defaults to QWidget where only geometry
    // or visibility matters.
    template <typename T = QWidget> T *child(const QString &name) const
    {
        auto *widget = m_panel->findChild<T *>(name);
        if (!widget)
            qFatal("no control %s", qPrintable(name));
        return widget;
    }
    void chooseMaterial(const QString &material);

    InputPanel *m_panel = nullptr;
};

void TestInputPanel::init()
{
    m_panel = new InputPanel;
    // The same 451 by 396 size that resultTextStaysBelowTheLastRow starts from.
    m_panel->resize(451, 396);
    m_panel->setMaterials(kMaterials);
    m_panel->show();
}

void TestInputPanel::cleanup()
{
    delete m_panel;
}

void TestInputPanel::chooseMaterial(const QString &material)
{
    auto *list = child<QComboBox>(QStringLiteral("cbb_Pipe"));
    // Setting the text does not run the panel's material handler, so cbb_PipeChange is called
    // directly to lay the panel out for the new material.
    list->setCurrentText(material);
    m_panel->cbb_PipeChange();
}

void TestInputPanel::stateRoundTrip()
{
    m_panel->selectMode(CalcMode::OutdoorEstimate);
    PanelState state = m_panel->state();
    QCOMPARE(state.inputs.mode, CalcMode::OutdoorEstimate);
    // Two entries more than the list given to setMaterials.
    QCOMPARE(state.materials.size(), kMaterials.size() + 2);
    state.inputs.EditFlowArea = QStringLiteral("1234");
    state.inputs.EditBianPoXiShu = QStringLiteral("1.5");
    state.inputs.chk_CalcByInner = true;
    // Selects the last entry, which the round trip shows as 梯形明沟.
    state.selectMaterial(int(state.materials.size()) - 1);
    // apply writes the text fields, the check box and the chosen material into the controls, and
    // state reads them back.
    m_panel->apply(state);
    QCOMPARE(child<QLineEdit>(QStringLiteral("EditFlowArea"))->text(), QStringLiteral("1234"));
    QCOMPARE(child<QComboBox>(QStringLiteral("cbb_Pipe"))->currentText(), QStringLiteral("梯形明沟"));
    const PanelState back = m_panel->state();
    QCOMPARE(back.inputs.EditBianPoXiShu, QStringLiteral("1.5"));
    QCOMPARE(back.inputs.pipeMaterial, QStringLiteral("梯形明沟"));
    QVERIFY(back.inputs.chk_CalcByInner);
    QCOMPARE(back.materials, state.materials);
    // The trapezoid's inputs are on screen.
    QVERIFY(child(QStringLiteral("EditBianPoXiShu"))->isVisible());
    QVERIFY(child(QStringLiteral("EditGouKuan"))->isVisible());
}

void TestInputPanel::modeSwitchShowsTheTableOfItsMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("material");
    // Each mode gets a pipe row and modes 3 and 4 also get a rectangular and a trapezoidal ditch
    // row, eight rows in all.
    for (int mode : {1, 2, 3, 4}) {
        QTest::addRow("mode %d pipe", mode) << mode << QString();
        if (mode >= 3) {
            QTest::addRow("mode %d rectangular", mode) << mode << QStringLiteral("矩形明沟");
            QTest::addRow("mode %d trapezoidal", mode) << mode << QStringLiteral("梯形明沟");
        }
    }
}

// Every input the table shows stands in its row with its caption; every other one is hidden.
void TestInputPanel::modeSwitchShowsTheTableOfItsMode()
{
    QFETCH(int, mode);
    QFETCH(QString, material);
    const CalcMode m = CalcMode(mode);
    m_panel->selectMode(m);
    if (!material.isEmpty())
        chooseMaterial(material);
    // DitchKindOf is applied to the empty text of pipe rows too, so every row takes its
    // expectations from the same table call.
    const DitchKind ditch = DitchKindOf(material);
    // Expectations come from ModeTable rather than being written out, so the panel is checked
    // against the table for each mode and ditch kind.
    const InputLayout layout = ModeTable::layout(m, ditch);
    const std::pair<InputField, const char *> edits[] = {
        {InputField::RepeatYear, "EditRepeatYear"},
        {InputField::StormTime, "EditStormTime"},
        {InputField::FlowArea, "EditFlowArea"},
        {InputField::RunoffCoefficient, "EditRunoffCoefficient"},
        {InputField::Slope, "EditHengGuanPoDu"},
        {InputField::PipeCount, "EditPipeNum"},
        {InputField::SideSlope, "EditBianPoXiShu"},
        {InputField::FlowK, "EditFlowK"},
        {InputField::SuspendedSlope, "EditXuanDiaoGuanPoDu"},
        {InputField::DitchWidth, "EditGouKuan"},
        {InputField::DitchRoughness, "EditGouCuCaoXiShu"},
        {InputField::Material, "cbb_Pipe"},
        {InputField::CalcByInner, "chk_CalcByInner"}};
    // Row 0 is the repeat-year edit's y, and each later row lies one tool button height plus 6
    // pixels lower: with 22-pixel buttons the pitch is 28 and row 3 sits 84 pixels below row 0.
    const int top = child(QStringLiteral("EditRepeatYear"))->y();
    const int pitch = child(QStringLiteral("btn_RepeatYear"))->height() + 6;
    for (const auto &[field, name] : edits) {
        const QWidget *control = child(QLatin1String(name));
        const VisibleInput *shown = layout.find(field);
        // A control is visible exactly when the layout lists its field.
        QCOMPARE(control->isVisible(), shown != nullptr);
        // The check box is left out of the row check; its visibility is checked all the same.
        if (shown && field != InputField::CalcByInner)
            QCOMPARE(control->y(), top + shown->place.row * pitch);
    }
    QCOMPARE(child<QToolButton>(QStringLiteral("btn_HengGuanPoDu"))->text(),
             ModeTable::caption(InputField::Slope, m, ditch));
    QCOMPARE(child<QToolButton>(QStringLiteral("btn_StormTime"))->text(),
             ModeTable::caption(InputField::StormTime, m, ditch));
    QCOMPARE(child<QToolButton>(QStringLiteral("btn_Pipe"))->text(),
             ModeTable::caption(InputField::Material, m, ditch));
    // Only the detailed outdoor mode shows the detail panel, and every other mode shows the result
    // memo instead.
    QCOMPARE(child(QStringLiteral("Panel_CalcDetail"))->isVisible(), m == CalcMode::OutdoorDetailed);
    QCOMPARE(child(QStringLiteral("Memo_Result"))->isVisible(), m != CalcMode::OutdoorDetailed);
}

void TestInputPanel::returningFromMode4RestoresTheGrid()
{
    m_panel->selectMode(CalcMode::RoofSingleOutlet);
    const QRect pipeLabel = child(QStringLiteral("btn_Pipe"))->geometry();
    const QRect pipeList = child(QStringLiteral("cbb_Pipe"))->geometry();
    m_panel->selectMode(CalcMode::OutdoorDetailed);
    // In the detailed mode the pipe label takes the place of the flow area label.
    QCOMPARE(child(QStringLiteral("btn_Pipe"))->geometry().topLeft(),
             child(QStringLiteral("btn_FlowArea"))->geometry().topLeft());
    // Each of the other three modes is entered straight from the detailed mode, and both pipe
    // controls must be back where the roof mode had them.
    for (CalcMode mode : {CalcMode::RoofSingleOutlet, CalcMode::RoofMultiOutlet, CalcMode::OutdoorEstimate}) {
        m_panel->selectMode(CalcMode::OutdoorDetailed);
        m_panel->selectMode(mode);
        QVERIFY(child(QStringLiteral("EditFlowArea"))->isVisible());
        QVERIFY(child(QStringLiteral("EditRunoffCoefficient"))->isVisible());
        QVERIFY(child(QStringLiteral("EditPipeNum"))->isVisible());
        QCOMPARE(child(QStringLiteral("btn_Pipe"))->geometry(), pipeLabel);
        QCOMPARE(child(QStringLiteral("cbb_Pipe"))->geometry(), pipeList);
    }
}

void TestInputPanel::trapezoidNarrowsTheMaterialList()
{
    m_panel->selectMode(CalcMode::OutdoorEstimate);
    auto *list = child(QStringLiteral("cbb_Pipe"));
    const int fullWidth = list->width();
    chooseMaterial(QStringLiteral("梯形明沟"));
    // For a trapezoid the list shrinks to the width of an edit field, and choosing a pipe again
    // restores the width it had.
    QCOMPARE(list->width(), child(QStringLiteral("EditRepeatYear"))->width());
    chooseMaterial(QStringLiteral("球墨铸铁管"));
    QCOMPARE(list->width(), fullWidth);
    QVERIFY(child(QStringLiteral("chk_CalcByInner"))->isVisible());
}

void TestInputPanel::keyFilterKeepsDigitsPointAndBackspace_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("result");
    // Only digits and the point are kept: minus, letters, comma and blank are dropped, so -3 gives
    // 3 and a1e2 gives 12.
    QTest::newRow("digits and point") << QStringLiteral("12.5") << QStringLiteral("12.5");
    QTest::newRow("minus sign") << QStringLiteral("-3") << QStringLiteral("3");
    QTest::newRow("letters") << QStringLiteral("a1e2") << QStringLiteral("12");
    QTest::newRow("comma and blank") << QStringLiteral("1, 5") << QStringLiteral("15");
}

void TestInputPanel::keyFilterKeepsDigitsPointAndBackspace()
{
    QFETCH(QString, typed);
    QFETCH(QString, result);
    auto *edit = child<QLineEdit>(QStringLiteral("EditRepeatYear"));
    edit->clear();
    edit->setFocus();
    QTest::keyClicks(edit, typed);
    QCOMPARE(edit->text(), result);
    // Backspace passes the filter and removes the last character kept: 12.5 becomes 12.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(edit->text(), result.chopped(1));
}

void TestInputPanel::keyReleaseAsksForACalculation()
{
    QSignalSpy spy(m_panel, &InputPanel::calculationRequested);
    auto *area = child<QLineEdit>(QStringLiteral("EditFlowArea"));
    QTest::keyClick(area, Qt::Key_5);
    // One key press and release gives exactly one request.
    QCOMPARE(spy.count(), 1);
    // Pasting arrives as Ctrl+V and is discarded like any control character.
    const QString before = area->text();
    QTest::keyClick(area, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(area->text(), before);
}

void TestInputPanel::selectAllThenTypingReplacesTheValue()
{
    auto *area = child<QLineEdit>(QStringLiteral("EditFlowArea"));
    area->setText(QStringLiteral("500"));
    area->setFocus();
    area->setCursorPosition(1);
    // Unlike Ctrl+V, Ctrl+A is not discarded: it selects the whole value even with the cursor
    // inside it.
    QTest::keyClick(area, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(area->selectedText(), QStringLiteral("500"));
    // The first typed digit replaces the selection and the rest follow it, so 500 becomes 20000.
    QTest::keyClicks(area, QStringLiteral("20000"));
    QCOMPARE(area->text(), QStringLiteral("20000"));
}

void TestInputPanel::resultTextStaysBelowTheLastRow_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("material");
    QTest::addColumn<QString>("lastRow");
    QTest::addColumn<QString>("area");
    // Each row names the tool button of the lowest visible row for its mode and material, and the
    // area that must stay below it: the memo for modes 1 and 3, the detail panel for mode 4.
    QTest::newRow("mode 1") << 1 << QString() << QStringLiteral("btn_FlowK") << QStringLiteral("Memo_Result");
    QTest::newRow("mode 3 pipe") << 3 << QString() << QStringLiteral("btn_Pipe")
                                 << QStringLiteral("Memo_Result");
    QTest::newRow("mode 3 rectangular")
        << 3 << QStringLiteral("矩形明沟") << QStringLiteral("btn_GouKuan") << QStringLiteral("Memo_Result");
    QTest::newRow("mode 3 trapezoidal")
        << 3 << QStringLiteral("梯形明沟") << QStringLiteral("btn_GouKuan") << QStringLiteral("Memo_Result");
    QTest::newRow("mode 4 pipe") << 4 << QString() << QStringLiteral("btn_HengGuanPoDu")
                                 << QStringLiteral("Panel_CalcDetail");
    QTest::newRow("mode 4 trapezoidal")
        << 4 << QStringLiteral("梯形明沟") << QStringLiteral("btn_BianPoXiShu")
        << QStringLiteral("Panel_CalcDetail");
}

void TestInputPanel::resultTextStaysBelowTheLastRow()
{
    QFETCH(int, mode);
    QFETCH(QString, material);
    QFETCH(QString, lastRow);
    QFETCH(QString, area);
    m_panel->selectMode(CalcMode(mode));
    if (!material.isEmpty())
        chooseMaterial(material);
    // The starting height, a taller and a shorter one; since bottom() is inclusive, a 300-pixel
    // panel allows the area's bottom at 299 at most.
    for (int height : {396, 600, 300}) {
        m_panel->resize(451, height);
        const QWidget *row = child(lastRow);
        const QWidget *result = child(area);
        QVERIFY(row->isVisible());
        QVERIFY(result->y() >= row->y() + row->height());
        QVERIFY(result->geometry().bottom() < height);
    }
}

QTEST_MAIN(TestInputPanel)
#include "tst_inputpanel.moc"
