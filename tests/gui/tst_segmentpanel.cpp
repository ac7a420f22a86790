// The detailed line in the main window, offscreen, on the built-in catalogue: the panel's commands
// and confirmations, the row editor in its three modes and the rows they write, a run through the
// window (one view update), files through the panel, and the enlarged window there and back.

#include "SegmentRows.h"
#include "TestSupport.h"

#include "ModalWatcher.h"
#include "PanelRig.h"

#include "app/InputPanel.h"
#include "app/MainWindow.h"
#include "base/NumericHelpers.h"
#include "network/DetailDataFile.h"
#include "network/NetworkTopology.h"
#include "network/ProjectInfoDialog.h"
#include "network/SegmentEditorDialog.h"
#include "network/SegmentPanel.h"
#include "network/SegmentTableModel.h"
#include "network/SegmentTableWindow.h"
#include "widgets/MessageHelpers.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using T = SegmentTable;

namespace {

// Runs `action` once the modal window that `open` shows is up, then lets `open` return.
template <typename Open, typename Action> void whileModal(Open open, Action action)
{
    bool ran = false;
    // The zero-delay timer fires inside the event loop that open() starts for its modal window, so
    // action sees the window up; action must close it, or open() never returns.
    QTimer::singleShot(0, [&] {
        action();
        ran = true;
    });
    open();
    // Fails when open() returned without ever running an event loop, which would mean no modal
    // window was shown.
    QVERIFY(ran);
}

} // namespace

// Each test gets a fresh main window in detailed mode from init() and loses it in cleanup(), with
// message boxes answered headlessly and counted.
class TestSegmentPanel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void swmmButtonExportsOnlyAComputedNetworkWithLevels();
    void layoutOfTheTable();
    void addWritesRowsAndStaysOpen();
    void ctrlInsertOnAnEmptyTableAdds();
    void insertOpensBeforeTheCurrentRow();
    void modifyShowsAndRewritesTheRow_data();
    void modifyShowsAndRewritesTheRow();
    void editorRefusesABadField();
    void editorMakesABranch();
    void levelColumnsAppearWhenLevelsAreTyped();
    void minimumCoverIsRefusedOutsideItsRange_data();
    void minimumCoverIsRefusedOutsideItsRange();
    void coverAndFlowRuleLiveInOptionsAndTheSettings();
    void runTakesThePanelsCover();
    void editorClosesWhenAnotherWindowIsActivated();
    void deleteMoveAndClear();
    void runThroughTheWindow();
    void checkPaneSelectsAndTints();
    void badT1ShowsTheBalloonAndRunsNothing();
    void filesThroughThePanel();
    void bookReplacesOrKeepsTheOldFile();
    void enlargedWindowThereAndBack();
    void modeSwitchHidesButKeepsTheTable();
    void eachSegmentShowsItsFormula();
    void totalsShowRightAfterLoading();
    void changesMakeTheResultsStale_data();
    void changesMakeTheResultsStale();
    void staleMarkSurvivesSaveAndLoad();
    void exportOfStaleResultsAsksAndRerunsTheLastRun();
    void formulaFollowsT1BeforeAnyRun();
    void dataFileRestoresItsSettings();
    void projectInfoReachesTheBook();
    void closeAsksToSaveAModifiedLine_data();
    void closeAsksToSaveAModifiedLine();
    void closeBoxOffersSaveDiscardCancel();
    void copyOfAnUnsavedLineIsOfferedAtTheNextStart_data();
    void copyOfAnUnsavedLineIsOfferedAtTheNextStart();

private:
    // Writes the line to a text file and loads it through the panel, as a user would open a data
    // file.
    void loadLine(const SegmentTable &line);
    // setCurrentIndex alone does not emit activated, which Qt sends only for user picks, so the
    // signal is emitted to stand for a click.
    void pick(const char *name, int index);
    void startWindow();
    QString caption() const { return m_panel->checkCaption()->text(); }
    // Three temporary folders: the config home for options.ini, the program folder the window
    // starts from, and the place for saved data files, books and models.
    QTemporaryDir m_config;
    QTemporaryDir m_program;
    QTemporaryDir m_files;
    // Owned here as a raw pointer: deleted in cleanup() and by the tests that restart the window.
    MainWindow *m_window = nullptr;
    SegmentPanel *m_panel = nullptr;
};

void TestSegmentPanel::initTestCase()
{
    // Set before any window exists, so every options.ini this run reads or writes lies inside
    // m_config.
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    // Headless boxes are answered without being shown; tests read MessageHelpers::shownCount() to
    // know how many appeared.
    MessageHelpers::setHeadless(true);
}

void TestSegmentPanel::init()
{
    // No stored options and no autosave copy, so each window starts without a restore question; a
    // headless yes/no question is then answered no.
    QFile::remove(m_config.path() + u"/tarmon/Pluvix/options.ini"_s);
    QFile::remove(SegmentPanel::autosavePath());
    MessageHelpers::setHeadlessAnswer(false);
    startWindow();
}

void TestSegmentPanel::startWindow()
{
    m_window = StartDetailedMode(m_program.path());
    QVERIFY(m_window);
    m_panel = m_window->segmentPanel();
    QVERIFY(m_panel->isVisible());
}

void TestSegmentPanel::cleanup()
{
    // Deleting the window sends no close event, so no save question is asked here.
    delete m_window;
    m_window = nullptr;
    // Puts back headless mode and the Cancel answer for tests that changed them.
    MessageHelpers::setHeadless(true);
    MessageHelpers::setHeadlessSaveAnswer(MessageHelpers::SaveAnswer::Cancel);
}

void TestSegmentPanel::pick(const char *name, int index)
{
    auto *box = m_window->findChild<QComboBox *>(QLatin1String(name));
    QVERIFY(index < box->count());
    box->setCurrentIndex(index);
    Q_EMIT box->activated(index);
}

void TestSegmentPanel::loadLine(const SegmentTable &line)
{
    QVERIFY(LoadLineThroughFile(m_panel, line, m_files.filePath(u"line.txt"_s)));
}

// The frame and the panel lie inside their parents. Each direct child of the panel lies inside it,
// and each label there is at least as wide as its size hint. Widgets deeper down pass through the
// parentWidget clause.
void TestSegmentPanel::layoutOfTheTable()
{
    // The panel fills the frame of mode 4, which stays inside the input panel.
    QFrame *frame = m_window->inputPanel()->segmentPanel();
    QVERIFY2(m_window->inputPanel()->rect().contains(frame->geometry()),
             qPrintable(u"%1 %2"_s.arg(frame->geometry().right()).arg(m_window->inputPanel()->width())));
    QVERIFY(frame->contentsRect().contains(m_panel->geometry()));
    for (QWidget *w : m_panel->findChildren<QWidget *>())
        QVERIFY2((m_panel->rect().contains(w->geometry()) &&
                  (!qobject_cast<QLabel *>(w) || w->width() >= w->sizeHint().width())) ||
                     w->parentWidget() != m_panel,
                 qPrintable(w->objectName() + u" "_s + QString::number(w->geometry().right()) + u" "_s +
                            QString::number(m_panel->width()) + u" "_s +
                            QString::number(w->sizeHint().width())));
    QTableView *view = m_panel->view();
    // 28 columns in all; the headers at 15, 20 and 27 fix where the diameter, node and depth
    // columns sit.
    QCOMPARE(view->model()->columnCount(), 28);
    QCOMPARE(view->model()->headerData(15, Qt::Horizontal).toString(), u"内径mm|沟W×H(m)"_s);
    QCOMPARE(view->model()->headerData(20, Qt::Horizontal).toString(), u"起点"_s);
    QCOMPARE(view->model()->headerData(27, Qt::Horizontal).toString(), u"埋深(终)m"_s);
    // Without levels the six level columns are hidden; the names show.
    for (int c = 0; c < 28; ++c)
        QCOMPARE(view->isColumnHidden(c), c >= 22);
    const QFontMetrics metrics(view->font());
    // Column 1 is its header's text width plus 10 pixels.
    QCOMPARE(view->columnWidth(1), metrics.horizontalAdvance(u"管段长度m"_s) + 10);
    // The widest material a ditch writes fits with the text margins of the view's style.
    const int textMargin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    QVERIFY(view->columnWidth(13) >= 120);
    QVERIFY2(view->columnWidth(13) > metrics.horizontalAdvance(u"梯形明沟 n=0.025 m=1.5"_s) + 2 * textMargin,
             qPrintable(QString::number(view->columnWidth(13))));
    // Rows 22 px high, whole-row selection, no editing in place, and column 3 resizable by hand.
    QCOMPARE(view->verticalHeader()->defaultSectionSize(), 22);
    QCOMPARE(view->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(view->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(view->horizontalHeader()->sectionResizeMode(3), QHeaderView::Interactive);
    // Buttons by Tag, with their captions and hints.
    const auto *recheck = m_panel->findChild<QPushButton *>(u"btn_XiangSuan6"_s);
    QCOMPARE(recheck->text(), u"复  算"_s);
    QCOMPARE(recheck->toolTip(), u"锁定管径、坡度自动计算"_s);
    // The Tag property carries the same number as the object name's suffix.
    QCOMPARE(recheck->property("Tag").toInt(), 6);
    const auto *book = m_panel->findChild<QPushButton *>(u"btn_XiangSuan5"_s);
    QCOMPARE(book->toolTip(), u"输入计算书到excel表格"_s);
    // The book button lies to the right of the recheck button.
    QVERIFY(book->x() > recheck->x());
    QCOMPARE(m_panel->findChild<QLineEdit *>(u"edt_TotalAreaNum"_s)->text(), u"0.00"_s);
    QStringList captions;
    // Separators read "-"; an action without a shortcut ends in a trailing space, as in "添加 ... ".
    for (QAction *action : m_panel->contextMenu()->actions())
        captions << (action->isSeparator() ? u"-"_s
                                           : action->text() + u" "_s + action->shortcut().toString());
    QCOMPARE(captions,
             (QStringList{u"添加 ... "_s, u"修改 ... "_s, u"插入一行 Ctrl+Ins"_s, u"删除一行 Ctrl+Del"_s,
                          u"-"_s, u"向上移动 Ctrl+U"_s, u"向下移动 Ctrl+D"_s, u"-"_s, u"清空所有数据 "_s,
                          u"-"_s, u"最大化计算区 F11"_s}));
}

void TestSegmentPanel::addWritesRowsAndStaysOpen()
{
    auto *panelState = m_window->inputPanel();
    PanelState state = panelState->state();
    // The slope typed in the input panel becomes the editor's default slope, checked as 4.5 below.
    state.inputs.EditHengGuanPoDu = u"4.5"_s;
    panelState->apply(state);
    // AddSegmentRow shows the editor modally, so the checks must run while it is open.
    whileModal([this] { m_panel->AddSegmentRow(); },
               [this] {
                   SegmentEditorDialog *editor = m_panel->editor();
                   QVERIFY(editor && editor->isModal() && editor->isVisible());
                   QCOMPARE(editor->windowTitle(), u"添加数据"_s);
                   QCOMPARE(editor->materials(), m_window->inputPanel()->state().materials);
                   EditorFields f = editor->fields();
                   QCOMPARE(f.material, u"钢筋混凝土管"_s); // mode 4's default material
                   QCOMPARE(f.slope, u"4.5"_s);
                   QCOMPARE(f.repeatYear, u"3"_s);
                   QCOMPARE(f.extraFlow, u"0"_s);
                   // Add mode shows no diameter.
                   QVERIFY(editor->findChild<QComboBox *>(u"cbb_Diameter"_s)->isHidden());
                   // 0.5 km with the km box ticked is written as 500.00 m.
                   f.length = u"0.5"_s;
                   f.lengthInKm = true;
                   editor->setFields(f);
                   // Two clicks add two rows numbered 1-2 and 2-3.
                   editor->btn_AddClick();
                   editor->btn_AddClick();
                   QVERIFY(editor->isVisible()); // stays open for the next segment
                   editor->close();
               });
    // Once the modal showing ends the panel holds no editor.
    QVERIFY(!m_panel->editor()); // destroyed after the modal showing
    const SegmentTable &table = m_panel->table();
    QCOMPARE(table.rowCount(), 2);
    QCOMPARE(table.cell(0, T::Number), u"1-2"_s);
    QCOMPARE(table.cell(1, T::Number), u"2-3"_s);
    QCOMPARE(table.cell(1, T::Length), u"500.00"_s);
    QCOMPARE(table.cell(1, T::Area), u"0.1000"_s);
    QCOMPARE(table.cell(1, T::Slope), u"4.5"_s);
    QCOMPARE(m_panel->view()->model()->rowCount(), 2);
    // Column 1 of the view shows the length cell.
    QCOMPARE(m_panel->view()->model()->index(1, 1).data().toString(), u"500.00"_s);
}

void TestSegmentPanel::ctrlInsertOnAnEmptyTableAdds()
{
    // The Ctrl+Ins shortcut only reaches the view when the window is active and the view has
    // focus.
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    m_panel->view()->setFocus();
    // Starts as Modify so a missing editor leaves a value that fails the comparison.
    EditorMode mode = EditorMode::Modify;
    whileModal([this] { QTest::keyClick(m_panel->view(), Qt::Key_Insert, Qt::ControlModifier); },
               [&] {
                   QVERIFY(m_panel->editor());
                   mode = m_panel->editor()->mode();
                   m_panel->editor()->close();
               });
    QCOMPARE(mode, EditorMode::Add);
}

// Inserting at row 1 puts the new row at index 1 and shifts the two ditches down; renumbering
// makes the last row 4-5.
void TestSegmentPanel::insertOpensBeforeTheCurrentRow()
{
    loadLine(Line(ThreeSegmentRows()));
    m_panel->setCurrentRow(1);
    m_panel->InsertSegmentRow();
    SegmentEditorDialog *editor = m_panel->editor();
    QVERIFY(editor && editor->isVisible() && !editor->isModal());
    QCOMPARE(editor->windowTitle(), u"插入数据"_s);
    QCOMPARE(editor->findChild<QPushButton *>(u"btn_Add"_s)->text(), u"插入"_s);
    // Its bottom edge at the top of the table.
    QCOMPARE(editor->frameGeometry().bottom() + 1, m_panel->view()->mapToGlobal(QPoint(0, 0)).y());
    EditorFields f = editor->fields();
    f.length = u"77"_s;
    editor->setFields(f);
    editor->btn_AddClick();
    const SegmentTable &table = m_panel->table();
    QCOMPARE(table.rowCount(), 4);
    QCOMPARE(table.cell(1, T::Length), u"77.00"_s);
    QCOMPARE(table.cell(2, T::Material), u"梯形明沟 n=0.013 m=2"_s);
    QCOMPARE(table.cell(3, T::Material), u"矩形明沟 n=0.013"_s);
    QCOMPARE(table.cell(3, T::Number), u"4-5"_s);
    // A later insert reuses the editor with its values.
    editor->close();
    m_panel->InsertSegmentRow();
    // The same hidden editor comes back with the length typed before.
    QCOMPARE(m_panel->editor(), editor);
    QCOMPARE(editor->fields().length, u"77"_s);
}

void TestSegmentPanel::modifyShowsAndRewritesTheRow_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("shownMaterial");
    QTest::addColumn<QString>("visibleField"); // the field modify adds for the kind
    QTest::addColumn<int>("writtenColumn");
    QTest::addColumn<QString>("written");
    // DN800 on the pipe writes both the diameter cell and 800 into the inner-diameter cell; 0.75 m
    // depth on the ditch keeps the 0.4 m width, giving 0.4×0.75.
    QTest::newRow("pipe") << 0 << u"钢筋混凝土管"_s << u"cbb_Diameter"_s << int(T::Diameter) << u"DN800"_s;
    QTest::newRow("trapezoidal ditch")
        << 1 << u"梯形明沟"_s << u"EditGouShen"_s << int(T::InnerDiameter) << u"0.4×0.75"_s;
}

void TestSegmentPanel::modifyShowsAndRewritesTheRow()
{
    QFETCH(int, row);
    QFETCH(QString, shownMaterial);
    QFETCH(QString, visibleField);
    QFETCH(int, writtenColumn);
    loadLine(Line(ThreeSegmentRows()));
    // A run first, so the diameter and ditch depth cells hold values for the editor to show.
    m_panel->CalcNetwork(false);
    m_panel->setCurrentRow(row);
    const QStringList before = m_panel->table().row(row);
    // A double click on a row opens the modify editor for it.
    Q_EMIT m_panel->view()->doubleClicked(m_panel->view()->model()->index(row, 3));
    SegmentEditorDialog *editor = m_panel->editor();
    QVERIFY(editor && editor->isVisible() && !editor->isModal());
    QCOMPARE(editor->windowTitle(), u"修改数据"_s);
    EditorFields f = editor->fields();
    QCOMPARE(f.material, shownMaterial);
    // The area cell is in hectares and the editor shows m²: 0.5 ha gives 5000 and 0.3 ha gives
    // 3000.
    QCOMPARE(f.area, row == 0 ? u"5000"_s : u"3000"_s); // ha shown in m2
    QCOMPARE(f.length, u"50.00"_s);
    QVERIFY(!editor->findChild<QWidget *>(visibleField)->isHidden());
    if (row == 0) {
        QCOMPARE(f.diameter, before.at(T::Diameter));
        auto *diameters = editor->findChild<QComboBox *>(u"cbb_Diameter"_s);
        diameters->setCurrentIndex(diameters->findText(u"DN800"_s));
    } else {
        // The depth shown is the part after "×" in the inner-diameter cell.
        QCOMPARE(f.depth, before.at(T::InnerDiameter).section(u'×', 1));
        QCOMPARE(f.sideSlope, u"2"_s);
        editor->findChild<QLineEdit *>(u"EditGouShen"_s)->setText(u"0.75"_s);
    }
    editor->btn_AddClick();
    QTEST(m_panel->table().cell(row, writtenColumn), "written");
    if (row == 0)
        QCOMPARE(m_panel->table().cell(row, T::InnerDiameter), u"800"_s);
    QCOMPARE(m_panel->table().rowCount(), 3);
    // The modify editor lives on, hidden, after closing.
    editor->close();
    QVERIFY(m_panel->editor());
}

void TestSegmentPanel::editorRefusesABadField()
{
    m_panel->InsertSegmentRow(); // a modeless editor on the empty table
    SegmentEditorDialog *editor = m_panel->editor();
    QVERIFY(editor);
    auto *length = editor->findChild<QLineEdit *>(u"edt_PipeLength"_s);
    length->setFocus();
    QTest::keyClicks(length, u"a-"_s); // dropped by the key filter
    // The field keeps its default length of 30.
    QCOMPARE(length->text(), u"30"_s);
    QTest::keyClick(length, Qt::Key_A, Qt::ControlModifier); // selects all: typing replaces
    QTest::keyClicks(length, u"45"_s);
    QCOMPARE(length->text(), u"45"_s);
    // A doubled decimal point makes the slope unreadable, so adding stops at the balloon and the
    // table stays empty.
    editor->findChild<QLineEdit *>(u"edt_HengGuanPoDu"_s)->setText(u"3..0"_s);
    editor->btn_AddClick();
    QCOMPARE(editor->balloonText(), u"出错：[管段坡度]数值有误，请检查！"_s);
    QVERIFY(m_panel->table().isEmpty());
}

// Typing as the end node the end of an earlier segment joins the two there; the editor proposes
// each next start from the row above, and refuses a second segment out of one node.
void TestSegmentPanel::editorMakesABranch()
{
    QStringList proposed, refusal;
    whileModal([this] { m_panel->AddSegmentRow(); },
               [&] {
                   SegmentEditorDialog *editor = m_panel->editor();
                   QVERIFY(editor);
                   auto *start = editor->findChild<QLineEdit *>(u"edt_StartNode"_s);
                   auto *end = editor->findChild<QLineEdit *>(u"edt_EndNode"_s);
                   QVERIFY(start->isVisible() && end->isVisible());
                   // Three segments meet at J and leave as J-W; the fourth tries to leave Y1 a
                   // second time.
                   for (const auto &[from, to] : {std::pair{u"Y1"_s, u"J"_s}, std::pair{u"Y2"_s, u"J"_s},
                                                  std::pair{u"J"_s, u"W"_s}, std::pair{u"Y1"_s, u"X"_s}}) {
                       // Records what the editor proposes before each entry: after Y1-J it offers
                       // J as the next start, and the end number follows the row count.
                       proposed << start->text() + u"-"_s + end->text();
                       start->setText(from);
                       end->setText(to);
                       editor->btn_AddClick();
                   }
                   // The balloon after the fourth click holds the refusal.
                   refusal << editor->balloonText();
                   editor->close();
               });
    QCOMPARE(proposed, (QStringList{u"1-2"_s, u"J-3"_s, u"J-4"_s, u"W-5"_s}));
    QCOMPARE(refusal.value(0),
             u"出错：第4行[起点]“Y1”已是管段Y1-J的起点：一个节点只能接出一根管段，请检查！"_s);
    const SegmentTable &table = m_panel->table();
    QCOMPARE(table.rowCount(), 3);
    QStringList numbers;
    for (int r = 0; r < table.rowCount(); ++r)
        numbers << m_panel->view()->model()->index(r, T::Number).data().toString();
    QCOMPARE(numbers, (QStringList{u"Y1-J"_s, u"Y2-J"_s, u"J-W"_s}));
    QString error;
    const std::optional<NetworkTopology> topology = NetworkTopology::build(table, &error);
    QVERIFY2(topology, qPrintable(error));
    // Row 2, J-W, receives rows 0 and 1, the two segments that end at J.
    const std::span<const int> joined = topology->incoming(2);
    QCOMPARE(QList<int>(joined.begin(), joined.end()), (QList<int>{0, 1}));
}

void TestSegmentPanel::levelColumnsAppearWhenLevelsAreTyped()
{
    QTableView *view = m_panel->view();
    // Counts the visible columns from GroundStart to DepthEnd; 6 means all of them.
    const auto levelColumnsShown = [view] {
        int shown = 0;
        for (int c = T::GroundStart; c <= T::DepthEnd; ++c)
            shown += view->isColumnHidden(c) ? 0 : 1;
        return shown;
    };
    whileModal([this] { m_panel->AddSegmentRow(); },
               [&] {
                   SegmentEditorDialog *editor = m_panel->editor();
                   // A row without levels leaves all six hidden.
                   editor->btn_AddClick(); // a segment without levels
                   QCOMPARE(levelColumnsShown(), 0);
                   editor->findChild<QLineEdit *>(u"edt_GroundStart"_s)->setText(u"12.5"_s);
                   editor->findChild<QLineEdit *>(u"edt_GroundEnd"_s)->setText(u"12.30"_s);
                   editor->btn_AddClick();
                   editor->close();
               });
    QCOMPARE(levelColumnsShown(), 6);
    // Levels are written with three decimals, so 12.5 becomes 12.500.
    QCOMPARE(m_panel->table().cell(1, T::GroundStart), u"12.500"_s);
    QCOMPARE(view->model()->index(1, T::GroundEnd).data().toString(), u"12.300"_s);
    QVERIFY(view->columnWidth(T::GroundStart) > 0);

    // Clearing asks first; with a yes it empties the table and hides the level columns again.
    MessageHelpers::setHeadlessAnswer(true);
    m_panel->ClearAllData();
    QCOMPARE(levelColumnsShown(), 0);
}

void TestSegmentPanel::minimumCoverIsRefusedOutsideItsRange_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("refused");
    QTest::newRow("negative") << u"-0.1"_s << true;
    // The range is 0 to 10 m inclusive: 10 and 0 pass, 10.01, a negative value, a unit suffix and
    // a blank are refused.
    QTest::newRow("above 10 m") << u"10.01"_s << true;
    QTest::newRow("not a number") << u"0.7m"_s << true;
    QTest::newRow("blank") << QString() << true;
    QTest::newRow("10 m") << u"10"_s << false;
    QTest::newRow("none") << u"0"_s << false;
}

// A run with a cover outside 0 to 10 m computes nothing and shows the field's own balloon.
void TestSegmentPanel::minimumCoverIsRefusedOutsideItsRange()
{
    QFETCH(QString, typed);
    QFETCH(bool, refused);
    loadLine(Line(ThreeSegmentRows()));
    const QList<QStringList> rows = m_panel->table().rows();
    auto *cover = m_panel->findChild<QLineEdit *>(u"edt_MinCover"_s);
    QVERIFY(cover && cover->isVisible());
    // The cover field starts at 0.7.
    QCOMPARE(cover->text(), u"0.7"_s);
    cover->setText(typed);
    m_panel->CalcNetwork(false);
    QCOMPARE(m_panel->balloonText().isEmpty(), !refused);
    if (refused) {
        QCOMPARE(m_panel->balloonText(), u"出错：[最小覆土m]数值有误（应在0～10 m之间），请检查！"_s);
        // A refused run leaves every row as loaded; an accepted one writes results, so the rows
        // change.
        QCOMPARE(m_panel->table().rows(), rows);
    } else {
        QVERIFY(m_panel->table().rows() != rows);
    }
}

// Both rules go into the line's settings (a change makes results stale) and into options.ini.
void TestSegmentPanel::coverAndFlowRuleLiveInOptionsAndTheSettings()
{
    auto *cover = m_panel->findChild<QLineEdit *>(u"edt_MinCover"_s);
    auto *keep = m_panel->findChild<QCheckBox *>(u"chk_KeepUpstreamFlow"_s);
    QCOMPARE(keep->text(), u"下游设计流量不小于上游"_s);
    QVERIFY(!keep->isChecked());
    loadLine(Line(ThreeSegmentRows()));
    QVERIFY(m_panel->CalcNetwork(false));
    QCOMPARE(m_panel->table().results(), SegmentTable::Results::Current);
    // Ctrl+A then typing replaces 0.7 with 1.2, and the edit alone turns current results stale.
    QTest::keyClick(cover, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(cover, u"1.2"_s);
    QCOMPARE(m_panel->table().results(), SegmentTable::Results::Stale);
    keep->click();
    const LineSettings settings = m_panel->currentSettings();
    QCOMPARE(settings.minCover, u"1.2"_s);
    QVERIFY(settings.keepUpstreamFlow);

    // The new window must find both values in options.ini.
    MessageHelpers::setHeadlessSaveAnswer(MessageHelpers::SaveAnswer::Discard);
    delete m_window;
    m_window = nullptr;
    startWindow();
    QCOMPARE(m_panel->minCoverText(), u"1.2"_s);
    QVERIFY(m_panel->keepUpstreamFlow());
    QVERIFY(m_panel->findChild<QCheckBox *>(u"chk_KeepUpstreamFlow"_s)->isChecked());
}

// The cover typed in the panel is the one the run uses: at the head pipe, where the cover governs,
// 0.5 m more cover lowers the invert by 0.5 m.
void TestSegmentPanel::runTakesThePanelsCover()
{
    SegmentTable line = Line(ThreeSegmentRows());
    for (int r = 0; r < line.rowCount(); ++r) {
        // Ground levels fall 0.2 m per segment: row 0 runs from 15.000 to 14.800, row 1 from
        // 14.800 to 14.600.
        line.setCell(r, T::GroundStart, FormatRounded(15.0 - 0.2 * r, 3));
        line.setCell(r, T::GroundEnd, FormatRounded(15.0 - 0.2 * (r + 1), 3));
    }
    loadLine(line);
    auto *cover = m_panel->findChild<QLineEdit *>(u"edt_MinCover"_s);
    double invert[2] = {0, 0};
    // Two runs, with 0.7 and with 1.2 m cover; each time the start invert of row 0 is read back as
    // a number.
    for (int i = 0; i < 2; ++i) {
        cover->setText(i == 0 ? u"0.7"_s : u"1.2"_s);
        QVERIFY(m_panel->CalcNetwork(false));
        QVERIFY(ParseDecimal(m_panel->table().cell(0, T::InvertStart), &invert[i]));
    }
    QCOMPARE(FormatRounded(invert[0] - invert[1], 3), u"0.500"_s);
}

void TestSegmentPanel::editorClosesWhenAnotherWindowIsActivated()
{
    loadLine(Line(ThreeSegmentRows()));
    m_panel->setCurrentRow(0);
    m_panel->ModifySegmentRow();
    SegmentEditorDialog *editor = m_panel->editor();
    QVERIFY(editor);
    // Waits until the modeless editor is really active before another window takes activation from
    // it.
    QVERIFY(QTest::qWaitForWindowActive(editor));
    m_window->activateWindow(); // a click into the main window
    // Activation reaches the editor asynchronously, so the check is retried until it is hidden.
    QTRY_VERIFY(!editor->isVisible());
    QCOMPARE(m_panel->editor(), editor); // hidden, kept for a later insert
}

void TestSegmentPanel::deleteMoveAndClear()
{
    loadLine(Line(ThreeSegmentRows()));
    m_panel->setCurrentRow(1);
    // shownCount counts headless boxes; the first delete asks once and the default no answer keeps
    // all three rows.
    const int boxes = MessageHelpers::shownCount();
    m_panel->DeleteSegmentRow(); // answered Cancel
    QCOMPARE(MessageHelpers::shownCount(), boxes + 1);
    QCOMPARE(m_panel->table().rowCount(), 3);
    MessageHelpers::setHeadlessAnswer(true);
    // With a yes, row 1 goes: the old row 2, the rectangular ditch, moves up and is renumbered
    // 2-3.
    m_panel->DeleteSegmentRow();
    QCOMPARE(m_panel->table().rowCount(), 2);
    QCOMPARE(m_panel->table().cell(1, T::Number), u"2-3"_s);
    QCOMPARE(m_panel->table().cell(1, T::Material), u"矩形明沟 n=0.013"_s);
    QCOMPARE(m_panel->view()->model()->rowCount(), 2);

    m_panel->setCurrentRow(1);
    // Move up swaps rows 0 and 1, the current row follows it to 0, and the numbers are rewritten
    // from the top.
    m_panel->findChild<QAction *>(u"mni_moveUp"_s)->trigger();
    QCOMPARE(m_panel->currentRow(), 0);
    QCOMPARE(m_panel->table().cell(0, T::Material), u"矩形明沟 n=0.013"_s);
    QCOMPARE(m_panel->table().cell(0, T::Number), u"1-2"_s);
    m_panel->findChild<QAction *>(u"mni_moveUp"_s)->trigger(); // the first row stays
    QCOMPARE(m_panel->currentRow(), 0);
    QCOMPARE(m_panel->table().cell(0, T::Material), u"矩形明沟 n=0.013"_s);

    // Clearing is answered yes, since the answer was set to yes above.
    m_panel->findChild<QAction *>(u"mni_ClearAllData"_s)->trigger();
    QVERIFY(m_panel->table().isEmpty());
    // The totals show zero, the area with four decimals and the length with two.
    QCOMPARE(m_panel->findChild<QLineEdit *>(u"edt_TotalAreaNum"_s)->text(), u"0.0000"_s);
    QCOMPARE(m_panel->findChild<QLineEdit *>(u"edt_TotalPipeLength"_s)->text(), u"0.00"_s);
    // The model still offers one row though the table is empty.
    QCOMPARE(m_panel->view()->model()->rowCount(), 1);
    // On the empty table the row commands do nothing, silently.
    const int before = MessageHelpers::shownCount();
    m_panel->DeleteSegmentRow();
    m_panel->ModifySegmentRow();
    QCOMPARE(MessageHelpers::shownCount(), before);
    QVERIFY(!m_panel->editor() || !m_panel->editor()->isVisible());
}

void TestSegmentPanel::runThroughTheWindow()
{
    loadLine(Line(ThreeSegmentRows()));
    auto *model = qobject_cast<SegmentTableModel *>(m_panel->view()->model());
    // The spies count how the model tells its view about a run.
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);
    const int boxes = MessageHelpers::shownCount();
    // A successful run shows no box.
    m_panel->findChild<QPushButton *>(u"btn_XiangSuan4"_s)->click();
    QCOMPARE(MessageHelpers::shownCount(), boxes);
    // The model signals one dataChanged and never resets.
    QCOMPARE(changed.size(), 1); // the view is told once per run
    QCOMPARE(reset.size(), 0);
    const SegmentTable &table = m_panel->table();
    QVERIFY(table.cell(0, T::Diameter).startsWith(u"DN"_s));
    QVERIFY(table.cell(1, T::InnerDiameter).startsWith(u"0.4×"_s));
    // Three 50 m segments make 150.00 m; the areas sum to 1.0000 ha.
    QCOMPARE(m_panel->findChild<QLineEdit *>(u"edt_TotalPipeLength"_s)->text(), u"150.00"_s);
    QCOMPARE(m_panel->findChild<QLineEdit *>(u"edt_TotalAreaNum"_s)->text(), u"1.0000"_s);
    // The view shows exactly the capacity text the table holds.
    QCOMPARE(model->index(2, T::Capacity).data().toString(), table.cell(2, T::Capacity));

    // A stop shows its box and selects the segment.
    m_panel->table().setCell(1, T::InnerDiameter, QString());
    // After a direct setCell the panel is refreshed so the view and the next run see the blank
    // inner diameter.
    m_panel->refresh();
    // btn_XiangSuan6 rechecks with the diameters kept; the ditch without a size stops it with one
    // box and selects row 1.
    m_panel->findChild<QPushButton *>(u"btn_XiangSuan6"_s)->click();
    QCOMPARE(MessageHelpers::shownCount(), boxes + 1);
    QCOMPARE(m_panel->currentRow(), 1);
}

// The check pane lists the findings of the run; a click selects the segment, whose row is tinted;
// a re-check whose flow exceeds the kept pipe's capacity tints its row red.
void TestSegmentPanel::checkPaneSelectsAndTints()
{
    SegmentTable line = Line(ThreeSegmentRows());
    // Row 2 is the rectangular ditch; 0.25 m makes it narrower than the clause allows.
    line.setCell(2, T::Diameter, u"0.25"_s); // a rectangular ditch narrower than 0.3 m
    loadLine(line);
    QLabel *caption = m_panel->checkCaption();
    QListWidget *list = m_panel->checkList();
    // Before any run the caption says there are no results and the list is hidden.
    QCOMPARE(caption->text(), u"设计校核：尚无计算结果"_s);
    QVERIFY(list->isHidden());

    m_panel->findChild<QPushButton *>(u"btn_XiangSuan4"_s)->click();
    QVERIFY2(caption->text().startsWith(u"设计校核（GB 50014-2021）：注意"_s), qPrintable(caption->text()));
    // Notices only: the caption ends with zero errors.
    QVERIFY(caption->text().endsWith(u"错误 0 项"_s));
    QVERIFY(list->isVisible());
    QVERIFY(list->count() > 0);
    // The pane stays within a third of the panel.
    QVERIFY2(
        list->height() + caption->height() <= m_panel->height() / 3 + 2,
        qPrintable(u"%1 + %2 of %3"_s.arg(list->height()).arg(caption->height()).arg(m_panel->height())));

    // The narrow ditch is listed; clicking it selects row 2.
    int narrow = -1;
    // Looks for the finding that names segment 3-4 and the clause the narrow ditch breaks.
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text().contains(u"3-4"_s) && list->item(i)->text().contains(u"第5.13.2条"_s))
            narrow = i;
    QVERIFY2(narrow >= 0, qPrintable(list->item(0)->text()));
    // Row 0 first, so a change to row 2 can only come from the click.
    m_panel->setCurrentRow(0);
    list->scrollToItem(list->item(narrow));
    // The click goes to the item's centre in viewport coordinates, after scrolling it into view.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(narrow)).center());
    QCOMPARE(m_panel->currentRow(), 2);

    const QAbstractItemModel *model = m_panel->view()->model();
    // The notice colour tints the whole row, both Velocity and Length, and the list item has the
    // same background.
    const QColor notice = model->index(2, T::Velocity).data(Qt::BackgroundRole).value<QColor>();
    QVERIFY(notice.isValid());
    QCOMPARE(model->index(2, T::Length).data(Qt::BackgroundRole).value<QColor>(), notice);
    QCOMPARE(list->item(narrow)->background().color(), notice);
    // A row has a background exactly when some list item's UserRole data names that row.
    for (int r = 0; r < 3; ++r) {
        bool listed = false;
        for (int i = 0; i < list->count(); ++i)
            listed = listed || list->item(i)->data(Qt::UserRole).toInt() == r;
        QCOMPARE(model->index(r, T::Velocity).data(Qt::BackgroundRole).isValid(), listed);
    }

    // Ten times the area on the first pipe, re-checked: its row turns red.
    m_panel->table().setCell(0, T::Area, u"5.0000"_s);
    m_panel->refresh();
    m_panel->findChild<QPushButton *>(u"btn_XiangSuan6"_s)->click();
    QVERIFY2(!caption->text().endsWith(u"错误 0 项"_s), qPrintable(caption->text()));
    const QColor error = model->index(0, T::Velocity).data(Qt::BackgroundRole).value<QColor>();
    QVERIFY(error.isValid() && error != notice);
}

void TestSegmentPanel::badT1ShowsTheBalloonAndRunsNothing()
{
    loadLine(Line(ThreeSegmentRows()));
    InputPanel *inputs = m_window->inputPanel();
    PanelState state = inputs->state();
    // A t1 of 0 is refused by the input panel's own balloon before the network runs, so no
    // intensity is written.
    state.inputs.EditStormTime = u"0"_s;
    inputs->apply(state);
    m_panel->CalcNetwork(false);
    QCOMPARE(inputs->balloonText(), u"出错：[地面集水t1(分钟)]数值有误，请检查！"_s);
    QVERIFY(m_panel->table().cell(0, T::Intensity).isEmpty());
}

void TestSegmentPanel::filesThroughThePanel()
{
    const int boxes = MessageHelpers::shownCount();
    // Saving an empty table shows one box and writes nothing.
    m_panel->SaveDetailData(); // the empty table
    QCOMPARE(MessageHelpers::shownCount(), boxes + 1);

    loadLine(Line(ThreeSegmentRows())); // into the empty table: no question
    QCOMPARE(MessageHelpers::shownCount(), boxes + 1);
    QCOMPARE(m_panel->table().rowCount(), 3);
    QString proposed;
    // The chooser receives the proposed name and answers with abc.dat; the panel writes abc.txt in
    // its place.
    m_panel->chooseSaveFile = [&](const QString &name) {
        proposed = name;
        return m_files.filePath(u"abc.dat"_s);
    };
    m_panel->SaveDetailData();
    QCOMPARE(proposed, u"室外详算数据.txt"_s);
    QVERIFY(QFile::exists(m_files.filePath(u"abc.txt"_s)));
    QVERIFY(!QFile::exists(m_files.filePath(u"abc.dat"_s)));

    // Loading over data asks first; Cancel keeps the table.
    m_panel->table().setCell(0, T::Length, u"99.00"_s);
    m_panel->chooseOpenFile = [this] { return m_files.filePath(u"abc.txt"_s); };
    // Loading over data asks first, and the headless no answer keeps the table.
    m_panel->LoadDetailData();
    QCOMPARE(m_panel->table().cell(0, T::Length), u"99.00"_s);
    // A file that is not a data file changes nothing.
    QFile other(m_files.filePath(u"other.txt"_s));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write("hello\r\n");
    other.close();
    MessageHelpers::setHeadlessAnswer(true);
    m_panel->chooseOpenFile = [this] { return m_files.filePath(u"other.txt"_s); };
    const int before = MessageHelpers::shownCount();
    m_panel->LoadDetailData();
    // With a yes the question shows, then the refusal of a file that is not a data file: two
    // boxes, table unchanged.
    QCOMPARE(MessageHelpers::shownCount(), before + 2); // the question and the refusal
    QCOMPARE(m_panel->table().cell(0, T::Length), u"99.00"_s);
}

void TestSegmentPanel::bookReplacesOrKeepsTheOldFile()
{
    loadLine(Line(ThreeSegmentRows()));
    m_panel->CalcNetwork(false);
    const QString target = m_files.filePath(u"上海-上海 室外详算结果.xlsx"_s);
    QFile old(target);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old book");
    old.close();
    QString proposed, opened, recycled;
    // The proposed name is province-city plus the book's title with .xlsx; the chooser answers
    // with .xls, yet the book goes to the .xlsx target.
    m_panel->chooseBookFile = [&](const QString &name) {
        proposed = name;
        return m_files.filePath(u"上海-上海 室外详算结果.xls"_s);
    };
    m_panel->openDocument = [&](const QString &path) { opened = path; };
    // An old book held open elsewhere: the message, the old file kept, nothing opened.
    m_panel->recyclePath = [&](const QString &path) {
        recycled = path;
        return false;
    };
    const int boxes = MessageHelpers::shownCount();
    m_panel->ExportCalcBook();
    QCOMPARE(proposed, u"上海-上海 室外详算结果.xlsx"_s);
    QCOMPARE(recycled, target);
    QCOMPARE(MessageHelpers::shownCount(), boxes + 1);
    QVERIFY(opened.isEmpty());
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("old book"));
    old.close();
    // Once it can go, the new book takes its place and is opened.
    m_panel->recyclePath = [](const QString &path) { return QFile::remove(path); };
    m_panel->ExportCalcBook();
    QCOMPARE(opened, target);
    QVERIFY(old.open(QIODevice::ReadOnly));
    // An xlsx file is a zip archive, whose first two bytes are "PK".
    QVERIFY(old.read(2) == "PK");
    QCOMPARE(MessageHelpers::shownCount(), boxes + 1);
}

void TestSegmentPanel::enlargedWindowThereAndBack()
{
    loadLine(Line(ThreeSegmentRows()));
    QWidget *home = m_panel->parentWidget();
    const QRect geometry = m_panel->geometry();
    QAction *f11 = m_panel->findChild<QAction *>(u"mni_MaxXiangSuanArea"_s);
    // Two passes: leave the enlarged window by F11 again, then by closing it.
    for (const bool byClosing : {false, true}) {
        whileModal([f11] { f11->trigger(); },
                   [&] {
                       SegmentTableWindow *enlarged = m_panel->enlargedWindow();
                       QVERIFY(enlarged && enlarged->isVisible());
                       // The panel itself is moved into the enlarged window, 518 px high, and its
                       // table font is 9 pt there.
                       QCOMPARE(m_panel->window(), enlarged);
                       QCOMPARE(enlarged->windowTitle(), u"室外详算"_s);
                       QCOMPARE(enlarged->height(), 518);
                       QVERIFY(f11->isChecked());
                       QCOMPARE(m_panel->view()->font().pointSize(), 9);
                       if (byClosing)
                           enlarged->close();
                       else
                           f11->trigger(); // F11 again
                   });
        // On return the panel is back in its first parent with its rows. Its old geometry is
        // awaited with QTRY because layout may settle after the window closes.
        QVERIFY(!m_panel->enlargedWindow());
        QVERIFY(!f11->isChecked());
        QCOMPARE(m_panel->parentWidget(), home);
        QTRY_COMPARE(m_panel->geometry(), geometry);
        QVERIFY(m_panel->isVisible());
        QCOMPARE(m_panel->table().rowCount(), 3);
    }
}

void TestSegmentPanel::modeSwitchHidesButKeepsTheTable()
{
    loadLine(Line(ThreeSegmentRows()));
    InputPanel *inputs = m_window->inputPanel();
    // Another mode hides the panel; coming back shows it with the same three rows.
    inputs->selectMode(CalcMode::OutdoorEstimate);
    QVERIFY(!inputs->segmentPanel()->isVisible());
    inputs->selectMode(CalcMode::OutdoorDetailed);
    QVERIFY(inputs->segmentPanel()->isVisible());
    QCOMPARE(m_panel->table().rowCount(), 3);
}

// 北京（II区） with t1 = 3 min: the upstream segments run below 5 min under 公式一, the last one
// under 公式二; the intensity cell's tooltip names each. With 总公式优先 公式一 serves every segment,
// and the formula panel says which segments lie outside its conditions.
void TestSegmentPanel::eachSegmentShowsItsFormula()
{
    // Province and city are picked as a user would, so the formulas follow the choice.
    for (const auto &[name, text] :
         {std::pair{"cbb_Province", u"北京"_s}, std::pair{"cbb_City", u"北京（II区）"_s}}) {
        auto *box = m_window->findChild<QComboBox *>(QLatin1String(name));
        const int index = box->findText(text);
        QVERIFY2(index >= 0, qPrintable(text));
        box->setCurrentIndex(index);
        Q_EMIT box->activated(index);
    }
    m_window->findChild<QLineEdit *>(u"EditStormTime"_s)->setText(u"3"_s);
    SegmentTable line = Line(ThreeSegmentRows());
    // Row 0 short at 30 m and row 1 long at 400 m; rows 1 and 2 become pipes with no diameter, so
    // the run chooses them.
    line.setCell(0, T::Length, u"30.00"_s);
    line.setCell(1, T::Length, u"400.00"_s);
    line.setCell(1, T::Material, u"钢筋混凝土管"_s);
    line.setCell(1, T::Diameter, QString());
    line.setCell(2, T::Material, u"钢筋混凝土管"_s);
    line.setCell(2, T::Diameter, QString());
    loadLine(line);
    m_panel->findChild<QPushButton *>(u"btn_XiangSuan4"_s)->click();
    QAbstractItemModel *model = m_panel->view()->model();
    const SegmentTable &table = m_panel->table();
    // The times place rows 0 and 1 at or below 5 min and row 2 above it.
    QVERIFY(table.cell(1, T::ConcentrationTime).toDouble() <= 5);
    QVERIFY(table.cell(2, T::ConcentrationTime).toDouble() > 5);
    // The intensity cell's tooltip names the formula used and its conditions.
    const auto tip = [model](int row) {
        return model->index(row, T::Intensity).data(Qt::ToolTipRole).toString();
    };
    QVERIFY2(tip(0).contains(u"适用条件：t≤5min"_s), qPrintable(tip(0)));
    QVERIFY(tip(1).contains(u"适用条件：t≤5min"_s));
    QVERIFY2(tip(2).contains(u"适用条件：5<t≤1440min"_s), qPrintable(tip(2)));
    QVERIFY(tip(2).contains(u"公式出处：北京市地方标准"_s));
    QVERIFY(!tip(2).contains(u"注意"_s));
    // Cells other than the intensity carry no tooltip.
    QVERIFY(model->index(0, T::Length).data(Qt::ToolTipRole).isNull());

    // 总公式优先: 公式一 everywhere, the last segment outside it.
    auto *mainOnly = m_window->findChild<QCheckBox *>(u"chk_ShowMainFOnly"_s);
    // With the main formula only, row 2 uses the t≤5min formula too; its tooltip says the
    // conditions are exceeded and the note below the formula names segment 3-4.
    mainOnly->click();
    QVERIFY(mainOnly->isChecked());
    m_panel->findChild<QPushButton *>(u"btn_XiangSuan4"_s)->click();
    QVERIFY2(tip(2).contains(u"适用条件：t≤5min"_s), qPrintable(tip(2)));
    QVERIFY2(tip(2).contains(u"超出该公式的适用条件（t≤5min）"_s), qPrintable(tip(2)));
    auto *note = m_window->findChild<QLabel *>(u"LabelFormulaNote"_s);
    QVERIFY(note && note->isVisible());
    QCOMPARE(note->text(), u"注意：管段3-4的P、t超出所用公式的适用条件"_s);

    // Any change of the table ends what the run said about its formulas.
    m_panel->refresh();
    QVERIFY(tip(0).isEmpty());
}

// The totals are the sums of the loaded cells before any run.
void TestSegmentPanel::totalsShowRightAfterLoading()
{
    loadLine(Line(ThreeSegmentRows()));
    QCOMPARE(m_panel->findChild<QLineEdit *>(u"edt_TotalPipeLength"_s)->text(), u"150.00"_s);
    QCOMPARE(m_panel->findChild<QLineEdit *>(u"edt_TotalAreaNum"_s)->text(), u"1.0000"_s);
}

// After a run, each change that can alter a result greys the result columns and the check pane
// says why; a new run brings them back.
void TestSegmentPanel::changesMakeTheResultsStale_data()
{
    // Each number selects one change in the switch of the test below.
    QTest::addColumn<int>("change");
    QTest::addColumn<QString>("reason");
    QTest::newRow("city") << 0 << u"已选择其他城市"_s;
    QTest::newRow("province") << 1 << u"已选择其他省/直辖市"_s;
    QTest::newRow("总公式优先") << 2 << u"总公式优先已更改"_s;
    QTest::newRow("t1") << 3 << u"地面集水时间t1已更改"_s;
    QTest::newRow("default slope") << 4 << u"默认坡度已更改"_s;
    QTest::newRow("按内径计算") << 5 << u"按内径计算已更改"_s;
    QTest::newRow("delete") << 6 << u"已删除管段"_s;
    QTest::newRow("move") << 7 << u"已移动管段"_s;
}

void TestSegmentPanel::changesMakeTheResultsStale()
{
    QFETCH(int, change);
    QFETCH(QString, reason);
    auto *province = m_window->findChild<QComboBox *>(u"cbb_Province"_s);
    // Starts in 广东 so that picking 上海 later is a real change.
    pick("cbb_Province", province->findText(u"广东"_s));
    loadLine(Line(ThreeSegmentRows()));
    m_panel->findChild<QPushButton *>(u"btn_XiangSuan4"_s)->click();
    const QAbstractItemModel *model = m_panel->view()->model();
    QVERIFY(!caption().contains(u"已过期"_s));
    QVERIFY(!model->index(0, T::Capacity).data(Qt::ForegroundRole).isValid());
    const QString capacity = m_panel->table().cell(0, T::Capacity);

    InputPanel *inputs = m_window->inputPanel();
    switch (change) {
    case 0: {
        auto *city = m_window->findChild<QComboBox *>(u"cbb_City"_s);
        // Picks whichever of the first two cities is not current.
        pick("cbb_City", city->currentIndex() == 0 ? 1 : 0);
        break;
    }
    case 1:
        pick("cbb_Province", province->findText(u"上海"_s));
        break;
    case 2:
        m_window->findChild<QCheckBox *>(u"chk_ShowMainFOnly"_s)->click();
        break;
    case 3:
    case 4: {
        // Typing a 5 at the end of t1 or of the slope changes its value the way a user would.
        auto *edit = inputs->findChild<QLineEdit *>(change == 3 ? u"EditStormTime"_s : u"EditHengGuanPoDu"_s);
        edit->setFocus();
        edit->end(false);
        QTest::keyClick(edit, Qt::Key_5);
        break;
    }
    case 5:
        inputs->findChild<QCheckBox *>(u"chk_CalcByInner"_s)->click();
        break;
    case 6:
        MessageHelpers::setHeadlessAnswer(true);
        m_panel->setCurrentRow(1);
        m_panel->DeleteSegmentRow();
        break;
    case 7:
        m_panel->setCurrentRow(1);
        m_panel->MoveSegmentRowUp();
        break;
    }
    // The caption names the reason and the findings list is hidden until the next run.
    QCOMPARE(caption(), u"计算结果已过期（%1），请重新计算"_s.arg(reason));
    QVERIFY(m_panel->checkList()->isHidden());
    // The numbers stay, greyed in the result columns only.
    QCOMPARE(model->index(0, T::Capacity).data(Qt::ForegroundRole).value<QColor>(),
             SegmentTableModel::staleForeground());
    QCOMPARE(model->index(0, T::Intensity).data(Qt::ForegroundRole).value<QColor>(),
             SegmentTableModel::staleForeground());
    QVERIFY(!model->index(0, T::Length).data(Qt::ForegroundRole).isValid());
    QVERIFY(!model->index(0, T::Slope).data(Qt::ForegroundRole).isValid());
    // Changes 0 to 5 leave the rows in place, so row 0 still holds its old capacity; deleting or
    // moving row 1 can put another row at index 0.
    if (change < 6)
        QCOMPARE(m_panel->table().cell(0, T::Capacity), capacity);
    QVERIFY(m_panel->isModified());

    // A new run clears the mark and the grey.
    m_panel->findChild<QPushButton *>(u"btn_XiangSuan4"_s)->click();
    QVERIFY2(caption().startsWith(u"设计校核"_s), qPrintable(caption()));
    QVERIFY(!model->index(0, T::Capacity).data(Qt::ForegroundRole).isValid());
}

void TestSegmentPanel::staleMarkSurvivesSaveAndLoad()
{
    loadLine(Line(ThreeSegmentRows()));
    m_panel->CalcNetwork(false);
    m_panel->setCurrentRow(1);
    // Moving a row after a run makes the results stale.
    m_panel->MoveSegmentRowDown();
    const QString stale = caption();
    QVERIFY(stale.contains(u"已过期"_s));
    const QString path = m_files.filePath(u"stale.txt"_s);
    m_panel->chooseSaveFile = [&](const QString &) { return path; };
    QVERIFY(m_panel->SaveDetailData());
    // Saving clears the modified flag but keeps the stale mark in the file.
    QVERIFY(!m_panel->isModified());

    MessageHelpers::setHeadlessAnswer(true);
    m_panel->ClearAllData();
    // Clearing drops the mark; loading the saved file brings back the same caption and greyed
    // results.
    QVERIFY(!caption().contains(u"已过期"_s));
    m_panel->chooseOpenFile = [&] { return path; };
    m_panel->LoadDetailData();
    QCOMPARE(caption(), stale);
    QCOMPARE(m_panel->view()->model()->index(2, T::Velocity).data(Qt::ForegroundRole).value<QColor>(),
             SegmentTableModel::staleForeground());
}

// 复算 keeps a diameter that 初算 would choose smaller: the rerun before the book is the last run's
// kind. Cancel writes nothing.
void TestSegmentPanel::exportOfStaleResultsAsksAndRerunsTheLastRun()
{
    loadLine(Line(ThreeSegmentRows()));
    m_panel->CalcNetwork(false);
    const QString chosen = m_panel->table().cell(0, T::Diameter);
    // The diameter is raised to DN1000 and rechecked with CalcNetwork(true), which keeps it; that
    // recheck becomes the last run.
    m_panel->table().setCell(0, T::Diameter, u"DN1000"_s);
    QVERIFY(m_panel->CalcNetwork(true));
    InputPanel *inputs = m_window->inputPanel();
    PanelState state = inputs->state();
    state.inputs.EditStormTime = u"15"_s;
    inputs->apply(state);
    // A new t1 of 15 through the window's calculate() leaves the line's results stale.
    m_window->calculate();
    QVERIFY(caption().contains(u"已过期"_s));
    const QString oldTime = m_panel->table().cell(0, T::ConcentrationTime);

    int chosenBooks = 0;
    QString opened;
    m_panel->chooseBookFile = [&](const QString &) {
        ++chosenBooks;
        return m_files.filePath(u"book.xlsx"_s);
    };
    m_panel->openDocument = [&](const QString &path) { opened = path; };
    m_panel->recyclePath = [](const QString &path) { return QFile::remove(path); };
    const int boxes = MessageHelpers::shownCount();
    // Export first asks about the stale results; no chooses no book and reruns nothing.
    m_panel->ExportCalcBook(); // answered Cancel
    QCOMPARE(MessageHelpers::shownCount(), boxes + 1);
    QCOMPARE(chosenBooks, 0);
    QCOMPARE(m_panel->table().cell(0, T::ConcentrationTime), oldTime);

    MessageHelpers::setHeadlessAnswer(true);
    // With a yes the export reruns as a recheck before writing: row 0 starts at the new t1 of
    // 15.000 min and keeps DN1000.
    m_panel->ExportCalcBook();
    QCOMPARE(MessageHelpers::shownCount(), boxes + 2);
    QCOMPARE(chosenBooks, 1);
    QCOMPARE(opened, m_files.filePath(u"book.xlsx"_s));
    QCOMPARE(m_panel->table().cell(0, T::ConcentrationTime), u"15.000"_s);
    QCOMPARE(m_panel->table().cell(0, T::Diameter), u"DN1000"_s);
    // The first run chose another diameter, so a rerun as a first calculation would not have kept
    // DN1000.
    QVERIFY(chosen != u"DN1000"_s);
    QVERIFY(!caption().contains(u"已过期"_s));
    // Current results export without a question.
    m_panel->ExportCalcBook();
    QCOMPARE(MessageHelpers::shownCount(), boxes + 2);
    QCOMPARE(chosenBooks, 2);
}

// 北京（II区） takes its t≤5min formula below 5 minutes: the formula shown in mode 4 follows t1
// as it is typed.
void TestSegmentPanel::formulaFollowsT1BeforeAnyRun()
{
    auto *province = m_window->findChild<QComboBox *>(u"cbb_Province"_s);
    pick("cbb_Province", province->findText(u"北京"_s));
    auto *city = m_window->findChild<QComboBox *>(u"cbb_City"_s);
    pick("cbb_City", city->findText(u"北京（II区）"_s));
    auto *formula = m_window->findChild<QComboBox *>(u"ComboBoxFormulaInCity"_s);
    QLineEdit *t1 = m_window->inputPanel()->findChild<QLineEdit *>(u"EditStormTime"_s);
    QStringList shown;
    for (const QString &value : {u"3"_s, u"10"_s}) {
        // Select-all then typing replaces t1, which should change the formula shown at once.
        t1->setFocus();
        t1->selectAll();
        QTest::keyClicks(t1, value);
        shown << formula->currentText();
    }
    // At t1 = 3 the formula shown names t≤5min; at 10 it does not.
    QVERIFY2(shown.at(0).contains(u"t≤5min"_s) && !shown.at(1).contains(u"t≤5min"_s),
             qPrintable(shown.join(u" | "_s)));
}

// A file with settings brings them back and says so; a file without keeps the window's.
void TestSegmentPanel::dataFileRestoresItsSettings()
{
    auto *province = m_window->findChild<QComboBox *>(u"cbb_Province"_s);
    auto *city = m_window->findChild<QComboBox *>(u"cbb_City"_s);
    pick("cbb_Province", province->findText(u"广东"_s));
    // The second city in 广东's list; its name is read back below.
    pick("cbb_City", 1);
    const QString cityName = city->currentText();
    InputPanel *inputs = m_window->inputPanel();
    PanelState state = inputs->state();
    state.inputs.EditStormTime = u"12"_s;
    state.inputs.EditHengGuanPoDu = u"2.5"_s;
    state.inputs.chk_CalcByInner = false;
    inputs->apply(state);
    // These settings are applied through the window before the file is saved, so the saved results
    // belong to them.
    m_window->calculate();
    // ThreeSegmentRows writes no settings, so loading it keeps the window's city and t1.
    loadLine(Line(ThreeSegmentRows())); // a file without settings keeps them
    QCOMPARE(city->currentText(), cityName);
    QCOMPARE(inputs->state().inputs.EditStormTime, u"12"_s);
    m_panel->CalcNetwork(false);
    const QString path = m_files.filePath(u"settings.txt"_s);
    m_panel->chooseSaveFile = [&](const QString &) { return path; };
    QVERIFY(m_panel->SaveDetailData());

    // Different settings before the reload, including another province and calculate() in the
    // window.
    pick("cbb_Province", province->findText(u"上海"_s));
    inputs->selectMode(CalcMode::OutdoorEstimate);
    inputs->selectMode(CalcMode::OutdoorDetailed);
    state = inputs->state();
    state.inputs.EditStormTime = u"10"_s;
    state.inputs.EditHengGuanPoDu = u"3.0"_s;
    state.inputs.chk_CalcByInner = true;
    inputs->apply(state);
    m_window->calculate();
    MessageHelpers::setHeadlessAnswer(true);
    m_panel->chooseOpenFile = [&] { return path; };
    // The overwrite question is answered yes; province, city, t1, slope and the inner-diameter
    // switch all come back from the file.
    m_panel->LoadDetailData();
    QCOMPARE(province->currentText(), u"广东"_s);
    QCOMPARE(city->currentText(), cityName);
    QCOMPARE(inputs->state().inputs.EditStormTime, u"12"_s);
    QCOMPARE(inputs->state().inputs.EditHengGuanPoDu, u"2.5"_s);
    QVERIFY(!inputs->state().inputs.chk_CalcByInner);
    const QString status = m_window->statusBar()->currentMessage();
    // The status bar names the restored province and city.
    QVERIFY2(status.startsWith(u"已按数据文件恢复计算设置：广东-%1"_s.arg(cityName)), qPrintable(status));
    // The results were computed under the settings restored: they stay current.
    QVERIFY2(caption().startsWith(u"设计校核"_s), qPrintable(caption()));
    // The results match the restored settings, so they stay current and the line is unmodified.
    QVERIFY(!m_panel->isModified());
}

// 工程信息 fills the project's fields, which make the line modified and print in the book's row 2.
void TestSegmentPanel::projectInfoReachesTheBook()
{
    loadLine(Line(ThreeSegmentRows()));
    m_panel->CalcNetwork(false);
    whileModal([this] { m_panel->findChild<QPushButton *>(u"btn_ProjectInfo"_s)->click(); },
               [this] {
                   ProjectInfoDialog *dialog = m_panel->projectInfoDialog();
                   QVERIFY(dialog && dialog->isVisible());
                   QCOMPARE(dialog->windowTitle(), u"工程信息"_s);
                   dialog->findChild<QLineEdit *>(u"edt_ProjectName"_s)->setText(u"某厂区雨水工程"_s);
                   // The organisation is typed with spaces around it; the stored value is trimmed.
                   dialog->findChild<QLineEdit *>(u"edt_Organisation"_s)->setText(u" 某设计院 "_s);
                   dialog->findChild<QLineEdit *>(u"edt_Designer"_s)->setText(u"张三"_s);
                   dialog->findChild<QLineEdit *>(u"edt_Checker"_s)->setText(u"李四"_s);
                   dialog->accept();
               });
    QCOMPARE(m_panel->table().project.organisation, u"某设计院"_s);
    QVERIFY(m_panel->isModified());

    const QString path = m_files.filePath(u"project.xlsx"_s);
    m_panel->chooseBookFile = [&](const QString &) { return path; };
    m_panel->openDocument = [](const QString &) {};
    m_panel->recyclePath = [](const QString &file) { return QFile::remove(file); };
    m_panel->ExportCalcBook();
    // A Python script reads the book and prints its cells as JSON; the value of cell A2 is taken
    // from cells.A2.value.
    QProcess python;
    python.start(u"/usr/bin/python3"_s, {QStringLiteral(LANHENG_TEST_DATA "/calcbook_openpyxl.py"), path});
    QVERIFY2(python.waitForFinished(60000), "python3 did not finish");
    QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
    const QString row2 = QJsonDocument::fromJson(python.readAllStandardOutput())
                             .object()
                             .value(u"cells"_s)
                             .toObject()
                             .value(u"A2"_s)
                             .toObject()
                             .value(u"value"_s)
                             .toString();
    // Row 2 begins with the organisation and project name and holds the designer and checker typed
    // in the dialog.
    QVERIFY2(row2.startsWith(u"编制单位:某设计院    工程名称:某厂区雨水工程"_s), qPrintable(row2));
    QVERIFY2(row2.contains(u"计算人:张三     复核:李四"_s), qPrintable(row2));
}

void TestSegmentPanel::closeAsksToSaveAModifiedLine_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("saved");
    // The enum answer travels as an int in the test data.
    QTest::newRow("保存") << int(MessageHelpers::SaveAnswer::Save) << true << true;
    QTest::newRow("不保存") << int(MessageHelpers::SaveAnswer::Discard) << true << false;
    QTest::newRow("取消") << int(MessageHelpers::SaveAnswer::Cancel) << false << false;
}

void TestSegmentPanel::closeAsksToSaveAModifiedLine()
{
    QFETCH(int, answer);
    QFETCH(bool, closed);
    QFETCH(bool, saved);
    // A line as loaded closes without a question.
    loadLine(Line(ThreeSegmentRows()));
    const int boxes = MessageHelpers::shownCount();
    // A line as loaded is unmodified, so closing shows no box.
    QVERIFY(m_panel->confirmClose());
    QCOMPARE(MessageHelpers::shownCount(), boxes);

    m_panel->CalcNetwork(false);
    // The run modifies the line; the autosave copy is written later, within 5 s.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(SegmentPanel::autosavePath()), 5000);
    const QString path = m_files.filePath(u"closing.txt"_s);
    QFile::remove(path);
    m_panel->chooseSaveFile = [&](const QString &) { return path; };
    MessageHelpers::setHeadlessSaveAnswer(MessageHelpers::SaveAnswer(answer));
    // close() returns false on 取消 and the window stays visible; only 保存 writes the file.
    QCOMPARE(m_window->close(), closed);
    QCOMPARE(MessageHelpers::shownCount(), boxes + 1);
    QCOMPARE(m_window->isVisible(), !closed);
    QCOMPARE(QFile::exists(path), saved);
    // The copy goes with a save or 不保存, and stays while the line is still open.
    QCOMPARE(QFile::exists(SegmentPanel::autosavePath()), !closed);
}

// The real box: its question, its three buttons and 取消 as the default.
void TestSegmentPanel::closeBoxOffersSaveDiscardCancel()
{
    loadLine(Line(ThreeSegmentRows()));
    m_panel->setCurrentRow(0);
    // Moving a row modifies the line, so closing asks.
    m_panel->MoveSegmentRowDown();
    // A real QMessageBox is shown and handled by the watcher; headless mode returns right after
    // close() for the checks that follow.
    MessageHelpers::setHeadless(false);
    QStringList buttons;
    bool cancelIsDefault = false;
    ModalWatcher watcher([&](QWidget *window) {
        auto *box = qobject_cast<QMessageBox *>(window);
        QVERIFY(box);
        for (QAbstractButton *button : box->buttons())
            buttons << button->text();
        // Reads which button the box has made default before pressing 取消.
        cancelIsDefault = box->defaultButton() == box->button(QMessageBox::Cancel);
        ModalWatcher::press(window, QMessageBox::Cancel);
    });
    QVERIFY(!m_window->close());
    MessageHelpers::setHeadless(true);
    QCOMPARE(watcher.count(), 1);
    QCOMPARE(watcher.boxes().constFirst().text, u"室外详算数据已修改，是否保存？"_s);
    // Sorted, because QMessageBox orders its buttons by platform style.
    buttons.sort();
    QCOMPARE(buttons, (QStringList{u"不保存"_s, u"保存"_s, u"取消"_s}));
    QVERIFY(cancelIsDefault);
    QVERIFY(m_window->isVisible());
}

// A window that ends without saving (as a killed one) leaves the copy; the next start offers it.
void TestSegmentPanel::copyOfAnUnsavedLineIsOfferedAtTheNextStart_data()
{
    QTest::addColumn<bool>("restore");
    QTest::newRow("恢复") << true;
    QTest::newRow("不恢复") << false;
}

void TestSegmentPanel::copyOfAnUnsavedLineIsOfferedAtTheNextStart()
{
    QFETCH(bool, restore);
    loadLine(Line(ThreeSegmentRows()));
    m_panel->CalcNetwork(false);
    m_panel->setCurrentRow(2);
    // Moving a row after a run leaves the line modified with stale results.
    m_panel->MoveSegmentRowUp();
    const QList<QStringList> rows = m_panel->table().rows();
    const QString stale = caption();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(SegmentPanel::autosavePath()), 5000);
    // The autosave copy exists before the delete and is not removed by it.
    delete m_window; // no close event: as a program that was killed
    m_window = nullptr;
    QVERIFY(QFile::exists(SegmentPanel::autosavePath()));

    // The next start: into mode 1, as the settings of a killed run were never written.
    QFile::remove(m_config.path() + u"/tarmon/Pluvix/options.ini"_s);
    MessageHelpers::setHeadlessAnswer(restore);
    const int boxes = MessageHelpers::shownCount();
    // The window starts from the site file given to the test build and the program folder, with an
    // empty third argument.
    m_window = new MainWindow({QStringLiteral(LANHENG_SITE_INI), m_program.path(), QString()});
    m_window->show();
    QTRY_VERIFY(m_window->isStarted());
    m_panel = m_window->segmentPanel();
    // One box at start: the offer to restore.
    QCOMPARE(MessageHelpers::shownCount(), boxes + 1);
    QCOMPARE(m_window->inputPanel()->mode(),
             restore ? CalcMode::OutdoorDetailed : CalcMode::RoofSingleOutlet);
    // A restore puts the rows, the stale caption, the modified flag and the province back and
    // keeps the copy; a refusal starts empty and deletes it.
    QCOMPARE(QFile::exists(SegmentPanel::autosavePath()), restore);
    if (restore) {
        QCOMPARE(m_panel->table().rows(), rows);
        QCOMPARE(caption(), stale);
        QVERIFY(m_panel->isModified());
        QCOMPARE(m_window->findChild<QComboBox *>(u"cbb_Province"_s)->currentText(), u"上海"_s);
    } else {
        QVERIFY(m_panel->table().isEmpty());
    }
}

void TestSegmentPanel::swmmButtonExportsOnlyAComputedNetworkWithLevels()
{
    const QString path = m_files.filePath(u"net.inp"_s);
    QFile::remove(path);
    QString proposed;
    // Records the proposed name; a call to it is the sign that a file was asked for.
    m_panel->chooseSwmmFile = [&](const QString &name) {
        proposed = name;
        return path;
    };
    QPushButton *button = m_panel->findChild<QPushButton *>(u"btn_ExportSwmm"_s);
    QVERIFY(button);
    QCOMPARE(button->text(), u"导出SWMM模型"_s);

    // Not computed, then computed without levels: a box says what to do, no file is asked for.
    SegmentTable line = Line(ThreeSegmentRows());
    loadLine(line);
    int boxes = MessageHelpers::shownCount();
    // Uncomputed, the button shows one box; after a run without ground levels it shows another,
    // and still no file is asked for.
    button->click();
    QCOMPARE(MessageHelpers::shownCount(), boxes + 1);
    QVERIFY(m_panel->CalcNetwork(false));
    button->click();
    QCOMPARE(MessageHelpers::shownCount(), boxes + 2);
    QVERIFY(proposed.isEmpty());
    QVERIFY(!QFile::exists(path));

    // With ground levels and a complete run the model is written.
    const char16_t *levels[][2] = {{u"10.000", u"9.900"}, {u"9.900", u"9.800"}, {u"9.800", u"9.700"}};
    for (int r = 0; r < 3; ++r) {
        line.setCell(r, T::GroundStart, QString::fromUtf16(levels[r][0]));
        line.setCell(r, T::GroundEnd, QString::fromUtf16(levels[r][1]));
    }
    loadLine(line);
    QVERIFY(m_panel->CalcNetwork(false));
    boxes = MessageHelpers::shownCount();
    button->click();
    QCOMPARE(MessageHelpers::shownCount(), boxes);
    // The proposed name is the province-city pair plus the model's title, with .inp.
    QCOMPARE(proposed, u"上海-上海 管网.inp"_s);
    QFile model(path);
    QVERIFY(model.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(model.readAll());
    QVERIFY(text.startsWith(u"[TITLE]\n"_s));
    // Each link is written as name, start node, end node and its 50.00 m length.
    QVERIFY(text.contains(u"\n1-2 1 2 50.00 "_s));
    QVERIFY(text.contains(u"\n3-4 3 4 50.00 "_s));
    // Node 4, the end of the last segment, takes row 2's end invert and is written with FREE NO.
    QVERIFY(text.contains(u"\n4 "_s + m_panel->table().cell(2, T::InvertEnd) + u" FREE NO\n"_s));
}

QTEST_MAIN(TestSegmentPanel)
#include "tst_segmentpanel.moc"
