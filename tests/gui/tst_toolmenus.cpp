// The tools' menu entries of the main window over the real catalogue: the two tools open with what
// the main window holds and are destroyed when they close; the pipe editor is created once and kept.

#include "TestSupport.h"

#include "ModalWatcher.h"
#include "app/InputPanel.h"
#include "app/MainWindow.h"
#include "base/NumericHelpers.h"
#include "calc/StormCalc.h"
#include "catalogue/RegionSelection.h"
#include "tools/DesignStormWindow.h"
#include "tools/DitchToolWindow.h"
#include "tools/IntensityCurvesWindow.h"
#include "tools/PipeEditorWindow.h"
#include "tools/PipeToolWindow.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// Every slot works on the one MainWindow built in initTestCase, and Qt Test runs the slots in
// declaration order, so a slot starts with whatever mode, inputs and kept windows the slots before
// it left behind.
class TestToolMenus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void entriesAreEnabled();
    void pipeToolOpensWithTheMainWindowsValues();
    void ditchToolOpensCalculated();
    void editorIsCreatedOnceAndKept();
    void curvesLeaveTheResultAsItWas();
    void designStormLeavesTheResultAsItWas();

private:
    // Looks the action up by its object name across the window's whole object tree. Callers use
    // the pointer without checking it, so each name passed in must match an action that exists.
    QAction *action(const char *name) const { return m_window->findChild<QAction *>(QLatin1String(name)); }
    // Copies the combo's texts in index order, so a whole list can be checked with one QCOMPARE
    // against a QStringList.
    static QStringList items(const QComboBox *box)
    {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
        return texts;
    }
    // Mode 3 with the trapezoidal ditch chosen: the list ends with both ditch entries.
    void chooseTrapezoid();

    // Used as XDG_CONFIG_HOME, so settings the window reads or writes stay in a throwaway folder
    // for the run.
    QTemporaryDir m_config;
    QTemporaryDir m_program;
    // Owned here and deleted in cleanupTestCase, after the last slot.
    MainWindow *m_window = nullptr;
};

void TestToolMenus::initTestCase()
{
    // This must be set before MainWindow is constructed, because the config location is resolved
    // from this variable.
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    m_window = new MainWindow({QStringLiteral(LANHENG_SITE_INI), m_program.path(), QString()});
    m_window->show();
    // Start-up completes only while events are processed, so the check polls and spins the event
    // loop until it holds or times out.
    QTRY_VERIFY(m_window->isStarted());
}

void TestToolMenus::cleanupTestCase()
{
    delete m_window;
}

void TestToolMenus::chooseTrapezoid()
{
    InputPanel *panel = m_window->inputPanel();
    panel->selectMode(CalcMode::OutdoorEstimate);
    PanelState state = panel->state();
    // This guards the index picked next: the last material must be the trapezoidal ditch, or
    // selecting size() - 1 would pick some other entry.
    QCOMPARE(state.materials.last(), QStringLiteral("梯形明沟"));
    state.selectMaterial(int(state.materials.size()) - 1);
    // The edited state has to be applied and then calculated, so the session holds a result for
    // the ditch before any tool opens.
    panel->apply(state);
    m_window->calculate();
}

void TestToolMenus::entriesAreEnabled()
{
    for (const char *name :
         {"menu_PipeInfo", "menu_PipeCalc", "menu_DitchCalc", "menu_IntensityCurves", "menu_DesignStorm"})
        QVERIFY2(action(name)->isEnabled(), name);
    // Besides the five entries being enabled, the editor's entry must carry this exact text.
    QCOMPARE(action("menu_PipeInfo")->text(), QStringLiteral("编辑管道参数"));
}

void TestToolMenus::pipeToolOpensWithTheMainWindowsValues()
{
    chooseTrapezoid();
    const double flow = m_window->session().calculation().AllData.A_雨水流量_ls;
    // A positive flow shows the calculation ran, so the tool below has a non-zero value to show.
    QVERIFY(flow > 0);
    const QString slope = m_window->inputPanel()->state().inputs.EditHengGuanPoDu;
    bool seen = false;
    // The watcher calls this for the modal window that trigger() opens. The checks run while that
    // window is up, and trigger() returns only after Button1 closes it.
    ModalWatcher watcher([&](QWidget *window) {
        auto *tool = qobject_cast<PipeToolWindow *>(window);
        QVERIFY(tool);
        // A failed QVERIFY inside the lambda returns only from the lambda. Setting seen after the
        // cast check lets the QVERIFY(seen) below fail the slot as well.
        seen = true;
        QCOMPARE(tool->windowTitle(), QStringLiteral("雨水管优化计算"));
        auto *list = tool->findChild<QComboBox *>(QStringLiteral("cbb_Pipe"));
        QCOMPARE(items(list), m_window->session().pipeMaterials());
        QCOMPARE(list->currentIndex(), 0);
        // The flow field must show the session flow after the same half-up rounding to two
        // decimals and the same formatting.
        QCOMPARE(tool->findChild<QLineEdit *>(QStringLiteral("edt_Flow"))->text(),
                 FormatG(RoundHalfUp(flow, 2)));
        // The slope goes into the tool as the panel's raw text, not as a reformatted number.
        QCOMPARE(tool->findChild<QLineEdit *>(QStringLiteral("edt_PoDu"))->text(), slope);
        QVERIFY(tool->findChild<QLabel *>(QStringLiteral("lbl_RealFlow"))
                    ->text()
                    .startsWith(QStringLiteral("管径：")));
        tool->findChild<QPushButton *>(QStringLiteral("Button1"))->click();
    });
    action("menu_PipeCalc")->trigger();
    QVERIFY(seen);
    // Destroyed when it closes; the next opening starts afresh.
    QVERIFY(m_window->findChildren<PipeToolWindow *>().isEmpty());
}

void TestToolMenus::ditchToolOpensCalculated()
{
    bool seen = false;
    ModalWatcher watcher([&](QWidget *window) {
        auto *tool = qobject_cast<DitchToolWindow *>(window);
        QVERIFY(tool);
        seen = true;
        QCOMPARE(tool->windowTitle(), QStringLiteral("矩形(梯形)明沟计算"));
        // The result is already on show when the window opens. The two flows agree: 93.75 L/s ×
        // 3.6 = 337.50 m3/h.
        QCOMPARE(tool->findChild<QLabel *>(QStringLiteral("lbl_Result"))->text(),
                 QStringLiteral("流量：93.75 L/s (337.50 m3/h) 流速：1.17 m/s"));
        tool->findChild<QPushButton *>(QStringLiteral("Button1"))->click();
    });
    action("menu_DitchCalc")->trigger();
    QVERIFY(seen);
    QVERIFY(m_window->findChildren<DitchToolWindow *>().isEmpty());
}

void TestToolMenus::editorIsCreatedOnceAndKept()
{
    chooseTrapezoid();
    QList<QWidget *> opened;
    ModalWatcher watcher([&](QWidget *window) {
        // Every opening is recorded, so the two triggers below can be compared for identity.
        opened << window;
        auto *prefix = window->findChild<QLineEdit *>(QStringLiteral("edt_Pre"));
        if (opened.size() == 1) {
            QCOMPARE(window->windowTitle(), QStringLiteral("编辑管道参数"));
            QCOMPARE(items(window->findChild<QComboBox *>(QStringLiteral("cbb_Pipe"))),
                     m_window->session().pipeMaterials());
            // The first opening changes the prefix. The second opening has to show this change,
            // which proves the same window came back without being rebuilt.
            prefix->setText(QStringLiteral("改过"));
        } else {
            QCOMPARE(prefix->text(), QStringLiteral("改过")); // as it was closed
        }
        window->findChild<QPushButton *>(QStringLiteral("Button1"))->click();
    });
    action("menu_PipeInfo")->trigger();
    action("menu_PipeInfo")->trigger();
    QCOMPARE(opened.size(), 2);
    QVERIFY(qobject_cast<PipeEditorWindow *>(opened.first()));
    // Both openings handed the watcher the very same window object.
    QCOMPARE(opened.at(1), opened.at(0));
    // Exactly one editor stays a child of the main window, so repeated openings create no extra
    // copies.
    QCOMPARE(m_window->findChildren<PipeEditorWindow *>().size(), 1);
}

void TestToolMenus::curvesLeaveTheResultAsItWas()
{
    // A fresh calculation gives the baseline that the curves window must leave untouched.
    m_window->inputPanel()->selectMode(CalcMode::OutdoorEstimate);
    m_window->calculate();
    const CalcState before = m_window->session().calculation().AllData;
    const QString text = m_window->session().calculation().CalcText;
    bool seen = false;
    ModalWatcher watcher([&](QWidget *window) {
        auto *curves = qobject_cast<IntensityCurvesWindow *>(window);
        QVERIFY(curves);
        seen = true;
        QCOMPARE(curves->windowTitle(), QStringLiteral("暴雨强度曲线"));
        // The window has built at least one return-period curve.
        QVERIFY(!curves->curves().periods.isEmpty());
        curves->findChild<QPushButton *>(QStringLiteral("btn_Close"))->click();
    });
    action("menu_IntensityCurves")->trigger();
    QVERIFY(seen);
    QVERIFY(m_window->findChildren<IntensityCurvesWindow *>().isEmpty());
    // Every P and t of the curves ran through the calculation; the user's own result is back.
    QCOMPARE(m_window->session().calculation().AllData.A_暴雨强度_LSha, before.A_暴雨强度_LSha);
    QCOMPARE(m_window->session().calculation().AllData.A_重现期, before.A_重现期);
    QCOMPARE(m_window->session().calculation().CalcText, text);
}

void TestToolMenus::designStormLeavesTheResultAsItWas()
{
    m_window->inputPanel()->selectMode(CalcMode::OutdoorEstimate);
    m_window->calculate();
    const CalcState before = m_window->session().calculation().AllData;
    const QString text = m_window->session().calculation().CalcText;
    // The selected formula is recorded as well, because the storm window must leave it as it was.
    const int item = m_window->session().selection().formulaIndex();
    const QString P = m_window->inputPanel()->state().inputs.EditRepeatYear;
    bool seen = false;
    ModalWatcher watcher([&](QWidget *window) {
        auto *storm = qobject_cast<DesignStormWindow *>(window);
        QVERIFY(storm);
        seen = true;
        QCOMPARE(storm->windowTitle(), QStringLiteral("设计暴雨雨型"));
        // The window opens with the main panel's return-period text.
        QCOMPARE(storm->findChild<QLineEdit *>(QStringLiteral("edt_P"))->text(), P);
        // A storm of a day runs the calculation at t = 1440 min.
        storm->findChild<QLineEdit *>(QStringLiteral("edt_Duration"))->setText(QStringLiteral("1440"));
        // The return period is changed only inside the storm window, so the checks afterwards
        // prove it did not leak back into the main window.
        storm->findChild<QLineEdit *>(QStringLiteral("edt_P"))->setText(QStringLiteral("50"));
        QVERIFY(storm->calculate());
        // 288 steps over the 1440 minutes entered above works out to 5 minutes each.
        QCOMPARE(storm->storm()->steps.size(), 288);
        storm->findChild<QPushButton *>(QStringLiteral("btn_Close"))->click();
    });
    QCOMPARE(action("menu_DesignStorm")->text(), QStringLiteral("设计暴雨雨型"));
    action("menu_DesignStorm")->trigger();
    QVERIFY(seen);
    QVERIFY(m_window->findChildren<DesignStormWindow *>().isEmpty());
    QCOMPARE(m_window->session().selection().formulaIndex(), item);
    QCOMPARE(m_window->session().calculation().AllData.A_暴雨强度_LSha, before.A_暴雨强度_LSha);
    QCOMPARE(m_window->session().calculation().AllData.A_重现期, before.A_重现期);
    QCOMPARE(m_window->session().calculation().AllData.A_降雨历时, before.A_降雨历时);
    QCOMPARE(m_window->session().calculation().CalcText, text);
}

QTEST_MAIN(TestToolMenus)
#include "tst_toolmenus.moc"
