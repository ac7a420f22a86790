#include "network/SegmentPanel.h"

#include "ui_SegmentPanel.h"

#include "CalcReport.h"
#include "LanhengError.h"
#include "app/InputPanel.h"
#include "catalogue/RegionSelection.h"
#include "network/CalcBook.h"
#include "network/CalcNetwork.h"
#include "network/DetailDataFile.h"
#include "network/NetworkDrawingWindow.h"
#include "network/ProjectInfoDialog.h"
#include "network/SegmentEditorDialog.h"
#include "network/SegmentTableModel.h"
#include "network/SegmentTableWindow.h"
#include "network/SwmmModel.h"
#include "platform/AppPaths.h"
#include "platform/Trash.h"
#include "session/NetworkSession.h"
#include "session/Session.h"
#include "session/SessionStorm.h"
#include "widgets/BalloonHint.h"
#include "widgets/MessageHelpers.h"

#include <QDate>
#include <QDateTime>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace {

// Every row of the view has this height; the vertical header is set to Fixed so rows cannot be
// dragged to another size.
constexpr int kRowHeight = 22;
constexpr int kMaterialColumnWidth = 120;
// Sample text measured to size the material column, which gets the larger of its width plus 16
// pixels and kMaterialColumnWidth.
const QString kWidestMaterial = QStringLiteral("梯形明沟 n=0.025 m=1.5");
// Starting height of the enlarged table window, cut down to the screen's available height when the
// screen is smaller.
constexpr int kEnlargedHeight = 518;
// The copy of a modified line follows the last change after this pause.
constexpr int kAutosaveDelayMs = 2000;

// One file dialog of the panel. Qt takes a filter's patterns from the parentheses at its end; the
// names shown are the system's own.
QString runFileDialog(QWidget *parent, QFileDialog::AcceptMode accept, const QStringList &filters,
                      const QString &proposed, const QString &suffix)
{
    // Returns an empty string when the dialog is cancelled or nothing is selected, and callers
    // treat that as a stop.
    QFileDialog dialog(parent);
    dialog.setAcceptMode(accept);
    // Saving accepts a name that does not exist yet; opening accepts only an existing file.
    dialog.setFileMode(accept == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilters(filters);
    // A typed name without an extension gets this suffix; the open dialog passes an empty suffix,
    // so nothing is added there.
    dialog.setDefaultSuffix(suffix);
    // With no proposal the dialog keeps its own starting name.
    if (!proposed.isEmpty())
        dialog.selectFile(proposed);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

} // namespace

SegmentPanel::SegmentPanel(Session &session, InputPanel *inputs, QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::SegmentPanel>()), m_session(session), m_inputs(inputs),
      m_model(new SegmentTableModel(m_table, this)), m_autosave(new QTimer(this))
{
    ui->setupUi(this);
    // Because every changed() restarts this single-shot timer, a burst of edits produces one copy,
    // written kAutosaveDelayMs after the last edit.
    m_autosave->setSingleShot(true);
    m_autosave->setInterval(kAutosaveDelayMs);
    connect(m_autosave, &QTimer::timeout, this, &SegmentPanel::writeAutosave);
    connect(ui->btn_ProjectInfo, &QPushButton::clicked, this, &SegmentPanel::editProjectInfo);
    // Typing hides a balloon left by a failed check, and the new cover goes through noteSettings,
    // where the table decides whether its results still hold.
    connect(ui->edt_MinCover, &QLineEdit::textEdited, this, [this] {
        if (m_balloon)
            m_balloon->hideBalloon();
        noteSettings();
    });
    // editingFinished fires on Enter or when focus leaves, so a bad cover is reported as soon as
    // the user moves on.
    connect(ui->edt_MinCover, &QLineEdit::editingFinished, this, [this] { checkMinCover(); });
    connect(ui->chk_KeepUpstreamFlow, &QCheckBox::toggled, this, [this] { noteSettings(); });
    connect(ui->btn_NetworkSketch, &QPushButton::clicked, this, &SegmentPanel::openSketchWindow);
    connect(ui->btn_Profile, &QPushButton::clicked, this, &SegmentPanel::openProfileWindow);
    connect(ui->btn_ExportReportPdf, &QPushButton::clicked, this, &SegmentPanel::ExportReportPdf);
    connect(ui->btn_ExportSwmm, &QPushButton::clicked, this, &SegmentPanel::exportSwmmModel);
    setUpTable();
    setUpMenu();
    // All six buttons share one handler and pass their "Tag" property; a button without that
    // property gives 0, which btn_XiangSuan1Click ignores. The order here is the order
    // layOutButtons places them in.
    for (QPushButton *button : {ui->btn_XiangSuan1, ui->btn_XiangSuan2, ui->btn_XiangSuan3,
                                ui->btn_XiangSuan4, ui->btn_XiangSuan6, ui->btn_XiangSuan5}) {
        connect(button, &QPushButton::clicked, this,
                [this, button] { btn_XiangSuan1Click(button->property("Tag").toInt()); });
    }

    // Every chooser returns an empty path on cancel, and each caller stops on it; the filters
    // carry their patterns in the final parentheses.
    chooseSaveFile = [this](const QString &proposed) {
        return runFileDialog(
            window(), QFileDialog::AcceptSave,
            {QStringLiteral("文本文件（*.txt） (*.txt)"), QStringLiteral("文本文件（*.*） (*)")}, proposed,
            QStringLiteral("txt"));
    };
    chooseOpenFile = [this] {
        return runFileDialog(
            window(), QFileDialog::AcceptOpen,
            {QStringLiteral("文本文件（*.txt） (*.txt)"), QStringLiteral("  所有文件（*.*） (*)")}, QString(),
            QString());
    };
    chooseBookFile = [this](const QString &proposed) {
        return runFileDialog(
            window(), QFileDialog::AcceptSave,
            {QStringLiteral("EXCEL表格文件（*.xlsx） (*.xlsx)"), QStringLiteral("所有文件（*.*） (*)")},
            proposed, QStringLiteral("xlsx"));
    };
    chooseReportFile = [this](const QString &proposed) {
        return runFileDialog(window(), QFileDialog::AcceptSave, {QStringLiteral("PDF 文件（*.pdf） (*.pdf)")},
                             proposed, QStringLiteral("pdf"));
    };
    chooseSwmmFile = [this](const QString &proposed) {
        return runFileDialog(
            window(), QFileDialog::AcceptSave,
            {QStringLiteral("SWMM模型文件（*.inp） (*.inp)"), QStringLiteral("所有文件（*.*） (*)")},
            proposed, QStringLiteral("inp"));
    };
    // Opens the file in the application the system associates with its type.
    openDocument = [](const QString &path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    // Passed to the calc book export as the way to remove an older book at the target path.
    recyclePath = &RecyclePath;
    // Makes the list, the caption and the level columns match the table as it starts.
    refresh();
}

SegmentPanel::~SegmentPanel()
{
    // The editor is parented to the window rather than the panel, so the panel deletes it itself.
    delete m_editor;
}

SegmentEditorDialog *SegmentPanel::editor() const
{
    return m_editor;
}

SegmentTableWindow *SegmentPanel::enlargedWindow() const
{
    return m_enlarged;
}

QTableView *SegmentPanel::view() const
{
    return ui->SG_DetailCalc;
}

void SegmentPanel::setUpTable()
{
    QTableView *view = ui->SG_DetailCalc;
    view->setModel(m_model);
    view->verticalHeader()->hide();
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(kRowHeight);
    QHeaderView *header = view->horizontalHeader();
    // Interactive lets the user drag column widths; the widths set below are only the starting
    // ones.
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setHighlightSections(false);
    // Each column as wide as its header text and 10 pixels; the material column wider.
    const QFontMetrics metrics(view->font());
    // A header that measures 60 pixels, for instance, gives a column 70 pixels wide.
    for (int c = 0; c < SegmentTable::kColumns; ++c)
        header->resizeSection(c, metrics.horizontalAdvance(SegmentTable::headers().at(c)) + 10);
    // The material column holds a ditch with its roughness and side slope in full.
    header->resizeSection(SegmentTable::Material,
                          std::max(kMaterialColumnWidth, metrics.horizontalAdvance(kWidestMaterial) + 16));
    // Opens the modify editor for the current row, which the double-click has just made current.
    connect(view, &QTableView::doubleClicked, this, [this] { ModifySegmentRow(); });

    // A finding selects its segment.
    const auto select = [this](QListWidgetItem *item) { setCurrentRow(item->data(Qt::UserRole).toInt()); };
    // refreshWith stores each finding's row under Qt::UserRole, and both a click and activation
    // use it to select that segment.
    connect(ui->lst_DesignCheck, &QListWidget::itemClicked, this, select);
    connect(ui->lst_DesignCheck, &QListWidget::itemActivated, this, select);
}

void SegmentPanel::setUpMenu()
{
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("PopupMenu_StringGrid"));
    m_menu->addAction(ui->mni_Add);
    m_menu->addAction(ui->mni_Modify);
    m_menu->addAction(ui->mni_InsertRow);
    m_menu->addAction(ui->mni_DeleteRow);
    m_menu->addSeparator();
    m_menu->addAction(ui->mni_moveUp);
    m_menu->addAction(ui->mni_MoveDown);
    m_menu->addSeparator();
    m_menu->addAction(ui->mni_ClearAllData);
    m_menu->addSeparator();
    m_menu->addAction(ui->mni_MaxXiangSuanArea);
    // The shortcuts work wherever the panel is, in the main window or the enlarged one, and only
    // there: Ctrl+Insert still copies in the main window's edit boxes.
    for (QAction *action : m_menu->actions()) {
        // WidgetWithChildrenShortcut together with addAction on the panel keeps each shortcut live
        // only while focus is inside the panel.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
    }
    // The position comes in viewport coordinates and popup needs global ones, hence the mapping.
    connect(ui->SG_DetailCalc, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { m_menu->popup(ui->SG_DetailCalc->viewport()->mapToGlobal(pos)); });
    connect(ui->mni_Add, &QAction::triggered, this, &SegmentPanel::AddSegmentRow);
    connect(ui->mni_Modify, &QAction::triggered, this, &SegmentPanel::ModifySegmentRow);
    // With no current data row or an empty table there is nothing to insert before, so the add
    // editor opens instead.
    connect(ui->mni_InsertRow, &QAction::triggered, this, [this] {
        if (currentRow() < 0 || m_table.isEmpty())
            AddSegmentRow();
        else
            InsertSegmentRow();
    });
    connect(ui->mni_DeleteRow, &QAction::triggered, this, &SegmentPanel::DeleteSegmentRow);
    connect(ui->mni_moveUp, &QAction::triggered, this, &SegmentPanel::MoveSegmentRowUp);
    connect(ui->mni_MoveDown, &QAction::triggered, this, &SegmentPanel::MoveSegmentRowDown);
    connect(ui->mni_ClearAllData, &QAction::triggered, this, &SegmentPanel::ClearAllData);
    connect(ui->mni_MaxXiangSuanArea, &QAction::triggered, this, &SegmentPanel::mni_MaxXiangSuanAreaClick);
}

int SegmentPanel::currentRow() const
{
    const QModelIndex index = ui->SG_DetailCalc->currentIndex();
    // Gives -1 when there is no current index or its row is one the table does not count as data;
    // callers use -1 to mean "no segment".
    return index.isValid() && m_table.isDataRow(index.row()) ? index.row() : -1;
}

void SegmentPanel::setCurrentRow(int row)
{
    // Rows the table rejects are ignored; deleting the only row, for example, passes min(0, -1) =
    // -1 and simply leaves nothing selected.
    if (!m_table.isDataRow(row))
        return;
    const QModelIndex index = m_model->index(row, 0);
    ui->SG_DetailCalc->setCurrentIndex(index);
    ui->SG_DetailCalc->scrollTo(index);
}

void SegmentPanel::refresh()
{
    // Any change of the table ends what the last run said about its formulas.
    m_model->setFormulaUses({});
    // Stale results are not checked: the findings would be those of the old numbers.
    refreshWith(m_table.results() == SegmentTable::Results::Stale
                    ? QList<DesignFinding>()
                    : CheckNetworkDesign(m_table, m_session.pipes()));
}

// The findings come by value so that stale results can clear them here, whatever the caller
// passed.
void SegmentPanel::refreshWith(QList<DesignFinding> findings)
{
    const bool stale = m_table.results() == SegmentTable::Results::Stale;
    if (stale)
        findings.clear();
    m_model->setFindings(findings);
    m_findings = findings;
    // The findings are set before tableChanged so that the redraw already uses the new tints.
    m_model->tableChanged();
    // The six level columns only for a table with levels: typed, loaded or computed.
    const bool levels = m_table.hasLevels();
    // The columns from GroundStart to DepthEnd show or hide together.
    for (int c = SegmentTable::GroundStart; c <= SegmentTable::DepthEnd; ++c)
        ui->SG_DetailCalc->setColumnHidden(c, !levels);
    ui->edt_TotalPipeLength->setText(m_table.totalLength);
    ui->edt_TotalAreaNum->setText(m_table.totalArea);

    QListWidget *list = ui->lst_DesignCheck;
    list->clear();
    for (const DesignFinding &f : findings) {
        // Each line reads "level  segment  text（clause）", and its background uses the tint of its
        // level.
        auto *item = new QListWidgetItem(
            QStringLiteral("%1  %2  %3（%4）").arg(f.levelText(), f.segment, f.text, f.clause), list);
        item->setData(Qt::UserRole, f.row);
        item->setBackground(SegmentTableModel::tint(f.level));
    }
    list->setVisible(!findings.isEmpty());
    // The list height is fitted after its lines change, since the fit counts them.
    fitCheckList();
    bool computed = false;
    // The table counts as computed as soon as any row has a non-blank capacity cell; the loop
    // stops at the first one.
    for (int r = 0; r < m_table.rowCount() && !computed; ++r)
        computed = !m_table.cell(r, SegmentTable::Capacity).trimmed().isEmpty();
    // Stale results get a red caption with the reason and no summary; the drawings are still
    // refreshed before returning.
    if (stale) {
        ui->lbl_DesignCheck->setText(
            QStringLiteral("计算结果已过期（%1），请重新计算").arg(m_table.staleReason()));
        ui->lbl_DesignCheck->setStyleSheet(QStringLiteral("color: #b00000;"));
        refreshDrawings();
        return;
    }
    ui->lbl_DesignCheck->setStyleSheet(QString());
    // With no capacity cell filled and no findings, the caption says there are no results yet
    // instead of summarising an empty check.
    ui->lbl_DesignCheck->setText(computed || !findings.isEmpty() ? DesignCheckSummary(findings)
                                                                 : QStringLiteral("设计校核：尚无计算结果"));
    refreshDrawings();
}

QLabel *SegmentPanel::checkCaption() const
{
    return ui->lbl_DesignCheck;
}

QListWidget *SegmentPanel::checkList() const
{
    return ui->lst_DesignCheck;
}

void SegmentPanel::btn_XiangSuan1Click(int tag)
{
    // Tag 4 runs a first calculation and tag 6 a recheck; tags not listed do nothing.
    switch (tag) {
    case 1:
        AddSegmentRow();
        break;
    case 2:
        SaveDetailData();
        break;
    case 3:
        LoadDetailData();
        break;
    case 4:
        CalcNetwork(false);
        break;
    case 6:
        CalcNetwork(true);
        break;
    case 5:
        ExportCalcBook();
        break;
    default:
        break;
    }
}

SegmentEditorDialog *SegmentPanel::createEditor(EditorMode mode)
{
    // Only one editor exists at a time: a new one replaces any open one.
    delete m_editor;
    auto *editor = new SegmentEditorDialog(window());
    m_editor = editor;
    // These callbacks read currentRow when they are called, so they follow the row that is current
    // when the user writes, not the row current when the editor opened.
    editor->diameterSource = [this](const QString &material) {
        return LoadDiameterList(m_session.pipes(), material);
    };
    editor->targetRow = [this](EditorMode mode) { return EditorRowOf(m_table, mode, currentRow()); };
    editor->networkCheck = [this](const EditorFields &checked, EditorMode mode) {
        return CheckEditorNetwork(m_table, checked, mode, currentRow());
    };
    connect(editor, &SegmentEditorDialog::rowSubmitted, this, &SegmentPanel::writeRow);
    const PanelState state = m_inputs->state();
    // The materials and the selected index come from the input panel before the mode is set.
    editor->setMaterials(state.materials, state.materialIndex);
    editor->setMode(mode);
    return editor;
}

void SegmentPanel::AddSegmentRow()
{
    SegmentEditorDialog *editor = createEditor(EditorMode::Add);
    // The slope, return period and ditch values the main window shows become the new row's.
    const CalcInputs in = m_inputs->state().inputs;
    editor->setDefaults(in.EditHengGuanPoDu, in.EditRepeatYear, in.EditGouKuan, in.EditGouCuCaoXiShu);
    proposeNodes(editor);
    // Runs after the defaults and nodes are in place, so the arrangement and the diameter list
    // follow the selected material.
    editor->cbb_PipeChange();
    // The modal editor can write several rows while open: each rowSubmitted reaches writeRow,
    // which proposes the next nodes to the same editor.
    editor->exec();
    delete m_editor;
}

void SegmentPanel::InsertSegmentRow()
{
    // An open editor is reused, keeping what the user has typed, and only switched into insert
    // mode.
    SegmentEditorDialog *editor = m_editor;
    if (!editor) {
        // A new insert editor offers the main window's materials and values, as the add editor
        // does: the form's own list names no catalogue material.
        editor = createEditor(EditorMode::Insert);
        const CalcInputs in = m_inputs->state().inputs;
        editor->setDefaults(in.EditHengGuanPoDu, in.EditRepeatYear, in.EditGouKuan, in.EditGouCuCaoXiShu);
    }
    // A reused editor may have been opened in another mode, so the mode is set again here.
    editor->setMode(EditorMode::Insert);
    proposeNodes(editor);
    editor->cbb_PipeChange();
    // Centred on the window, its bottom edge (its frame's, once shown) at the top of the table.
    editor->show();
    // Placed after show() so that frameGeometry includes the frame; a window centred at x 800 and
    // a frame 400 wide by 250 tall with the table top at y 300 put the editor at (600, 50).
    const QWidget *owner = window();
    const QPoint tableTop = ui->SG_DetailCalc->mapToGlobal(QPoint(0, 0));
    const QRect frame = editor->frameGeometry();
    editor->move(owner->frameGeometry().center().x() - frame.width() / 2, tableTop.y() - frame.height());
    editor->raise();
    editor->activateWindow();
}

void SegmentPanel::ModifySegmentRow()
{
    const int row = currentRow();
    // Does nothing without a current data row.
    if (row < 0 || m_table.isEmpty())
        return;
    SegmentEditorDialog *editor = createEditor(EditorMode::Modify);
    // The fresh editor's lengthInKm and areaInSquareMetres flags are passed so the row is read to
    // match the form.
    const EditorFields f = EditorFieldsOfTableRow(m_table, row, editor->fields().lengthInKm,
                                                  editor->fields().areaInSquareMetres);
    const QStringList materials = editor->materials();
    // If the row's material is not in the list, the input panel's selected material is used; with
    // an empty list the index stays -1 and nothing is selected.
    int index = int(materials.indexOf(f.material));
    if (index < 0 && !materials.isEmpty())
        index = m_inputs->state().materialIndex;
    editor->selectMaterial(index);
    editor->cbb_PipeChange();
    EditorFields shown = f;
    // The material the combo actually shows replaces the row's, so setFields never writes one the
    // list lacks.
    shown.material = editor->fields().material;
    editor->setFields(shown);
    const QWidget *owner = window();
    // The editor is centred on the owner before it is shown, so its own rect, without a frame, is
    // used.
    editor->move(owner->frameGeometry().center() - editor->rect().center());
    editor->show();
    editor->raise();
    editor->activateWindow();
}

void SegmentPanel::proposeNodes(SegmentEditorDialog *editor)
{
    // ProposeEditorNodes fills in the fields from the table for the mode and current row; only the
    // two node texts are written back to the editor.
    EditorFields f = editor->fields();
    ProposeEditorNodes(m_table, editor->mode(), currentRow(), f);
    editor->setNodes(f.startNode, f.endNode);
}

void SegmentPanel::writeRow(const EditorFields &checked, EditorMode mode)
{
    EditorCheck refused;
    // The write can still be refused by the network check, for example a split or a loop; the
    // refusal text appears in an error box, and neither a refresh nor a change mark follows.
    const int row = WriteEditorRow(m_table, checked, mode, currentRow(),
                                   m_inputs->state().inputs.chk_CalcByInner, &refused);
    if (!refused.ok) {
        MessageHelpers::showError(window(), refused.balloonText);
        return;
    }
    // Only a written row, reported by a non-negative index, counts as a change, but the view is
    // refreshed either way.
    if (row >= 0)
        changed();
    refresh();
    if (mode == EditorMode::Add)
        setCurrentRow(row);
    // An editor that stays open offers the nodes of the next segment.
    if (m_editor && mode != EditorMode::Modify)
        proposeNodes(m_editor);
}

void SegmentPanel::DeleteSegmentRow()
{
    const int row = currentRow();
    if (row < 0 || m_table.isEmpty())
        return;
    // The confirmation names the segment by its trimmed number cell.
    const QString text =
        QStringLiteral("确定要删除管段“%1”吗？").arg(m_table.cell(row, SegmentTable::Number).trimmed());
    if (!MessageHelpers::askOkCancel(window(), text, QStringLiteral("删除"), true))
        return;
    m_table.deleteRow(row);
    changed();
    refresh();
    // The selection stays at the same index or moves to the new last row; deleting index 4 of five
    // rows leaves four and selects min(4, 3) = 3.
    setCurrentRow(std::min(row, m_table.rowCount() - 1));
}

void SegmentPanel::MoveSegmentRowUp()
{
    const int row = currentRow();
    // When the table reports no move, nothing is marked or refreshed; otherwise the selection
    // follows the moved row.
    if (m_table.moveRowUp(row)) {
        changed();
        refresh();
        setCurrentRow(row - 1);
    }
}

void SegmentPanel::MoveSegmentRowDown()
{
    const int row = currentRow();
    if (m_table.moveRowDown(row)) {
        changed();
        refresh();
        setCurrentRow(row + 1);
    }
}

void SegmentPanel::ClearAllData()
{
    if (!MessageHelpers::askOkCancel(window(), QStringLiteral("确定要清空所有的数据吗？"),
                                     QStringLiteral("确认"), true))
        return;
    m_table.clear();
    changed();
    refresh();
}

void SegmentPanel::mni_MaxXiangSuanAreaClick(bool checked)
{
    // The action is checkable; unchecking it closes the enlarged window, which ends the exec() of
    // the earlier call below.
    if (!checked) {
        if (m_enlarged)
            m_enlarged->close();
        return;
    }
    QTableView *view = ui->SG_DetailCalc;
    // The width is 10 plus each visible column's width plus 4; three visible columns of 70 pixels
    // give 10 + 3 × 74 = 232.
    int width = 10;
    for (int c = 0; c < SegmentTable::kColumns; ++c) {
        if (!view->isColumnHidden(c))
            width += view->columnWidth(c) + 4;
    }
    // The home widget is remembered before takePanel moves the panel into the enlarged window.
    QWidget *home = parentWidget();

    auto *enlarged = new SegmentTableWindow();
    m_enlarged = enlarged;
    if (const QScreen *screen = window()->screen()) {
        const QRect desktop = screen->availableGeometry();
        enlarged->resize(std::min(width, desktop.width()), std::min(kEnlargedHeight, desktop.height()));
        enlarged->move(desktop.center() - enlarged->rect().center());
    } else {
        enlarged->resize(width, kEnlargedHeight);
    }
    enlarged->takePanel(this);
    QFont enlargedFont;
    enlargedFont.setFamilies({QStringLiteral("微软雅黑"), QStringLiteral("Microsoft YaHei"),
                              QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC")});
    enlargedFont.setPointSize(9);
    view->setFont(enlargedFont);
    view->setFocus();
    // Modal: the rest runs only once the enlarged window has ended, however it ended.
    enlarged->exec();

    // Back home, whatever ended the window; the table keeps its new font.
    if (home) {
        if (QLayout *layout = home->layout())
            layout->addWidget(this);
        else
            setParent(home);
        show();
    }
    // setChecked emits toggled, not triggered, so unchecking here does not run this handler again.
    ui->mni_MaxXiangSuanArea->setChecked(false);
    // Deleted only after the panel has left it, so the panel is not deleted along with it.
    delete enlarged;
}

bool SegmentPanel::SaveDetailData()
{
    // Returns false on an empty table, a cancelled dialog or a failed save; confirmClose relies on
    // that result.
    if (m_table.isEmpty()) {
        MessageHelpers::showInformation(window(), DetailDataFile::emptyTableMessage());
        return false;
    }
    const QString chosen = chooseSaveFile(DetailDataFile::proposedName());
    if (chosen.trimmed().isEmpty())
        return false;
    const LineSettings settings = currentSettings();
    try {
        DetailDataFile::save(m_table, DetailDataFile::targetPath(chosen), m_session.site().webAddress,
                             &settings);
    } catch (const LanhengError &e) {
        MessageHelpers::showError(window(), e.message());
        return false;
    }
    // A successful save makes the autosaved copy redundant, so it is removed.
    m_modified = false;
    removeAutosave();
    return true;
}

void SegmentPanel::LoadDetailData()
{
    // The loss of data is asked about only when there are rows to lose.
    if (!m_table.isEmpty() &&
        !MessageHelpers::askOkCancel(window(), QStringLiteral("载入数据会使现有的数据丢失，继续吗？"),
                                     QStringLiteral("询问"), false))
        return;
    const QString chosen = chooseOpenFile();
    if (chosen.trimmed().isEmpty() || !QFileInfo::exists(chosen))
        return;
    std::optional<LineSettings> stored;
    try {
        // A file that is not a data file is reported with its own message and leaves the panel as
        // it is.
        if (DetailDataFile::loadFile(m_table, chosen, &stored) == DetailDataFile::LoadResult::NotDataFile) {
            MessageHelpers::showErrorWithTitle(window(), DetailDataFile::notDataFileMessage(),
                                               QStringLiteral("错误"));
            return;
        }
    } catch (const LanhengError &e) {
        MessageHelpers::showError(window(), e.message());
        return;
    }
    finishLoad(stored);
    m_modified = false;
    removeAutosave();
}

void SegmentPanel::finishLoad(const std::optional<LineSettings> &stored)
{
    // m_applying keeps the widget changes made by applySettings from reaching noteSettings as user
    // edits.
    if (stored && applySettings) {
        m_applying = true;
        applySettings(*stored);
        m_applying = false;
    }
    // The snapshot is taken after applying, so it reflects what the widgets now show.
    m_settings = currentSettings();
    // Results of a file that does not name its settings count as computed under the window's.
    if (!m_table.runSettings())
        m_table.setResultState(m_table.results(), m_table.staleReason(), m_table.lastRunRecheck(),
                               m_settings);
    // A region of the file that is not listed here leaves another one selected.
    m_table.noteSettings(m_settings);
    refresh();
}

bool SegmentPanel::checkMinCover()
{
    QString text = ui->edt_MinCover->text();
    const EditorCheck check = CheckMinCover(text);
    if (check.ok)
        return true;
    // The balloon is created on first use and parented to the window.
    if (!m_balloon)
        m_balloon = new BalloonHint(window());
    ui->edt_MinCover->setFocus();
    m_balloon->showAt(ui->edt_MinCover, check.balloonText);
    return false;
}

QString SegmentPanel::balloonText() const
{
    return m_balloon ? m_balloon->text() : QString();
}

void SegmentPanel::setLineRules(const QString &minCover, bool keepUpstreamFlow)
{
    // setText does not emit textEdited, but setChecked emits toggled when the state changes, which
    // goes through noteSettings.
    ui->edt_MinCover->setText(minCover);
    ui->chk_KeepUpstreamFlow->setChecked(keepUpstreamFlow);
}

QString SegmentPanel::minCoverText() const
{
    return ui->edt_MinCover->text();
}

bool SegmentPanel::keepUpstreamFlow() const
{
    return ui->chk_KeepUpstreamFlow->isChecked();
}

bool SegmentPanel::CalcNetwork(bool recheck)
{
    // A bad minimum cover stops the run before anything is calculated.
    if (!checkMinCover())
        return false;
    const NetworkRunResult result =
        CalculateNetwork(m_session, m_table, m_inputs->state().inputs, recheck, ui->edt_MinCover->text(),
                         ui->chk_KeepUpstreamFlow->isChecked());
    // A refused run points a balloon at the offending input on the input panel and leaves the
    // table's result state unchanged.
    if (result.refused) {
        m_inputs->showBalloon(result.input, result.balloonText);
        return false;
    }
    // A run that found nothing to calculate changes nothing.
    if (result.outcome.kind == NetworkOutcome::Empty)
        return false;
    m_settings = currentSettings();
    // The results are marked as computed under the current settings, which noteSettings and the
    // report later compare against.
    m_table.markComputed(recheck, m_settings);
    changed();
    // A stopped run checks only the segments above the stop.
    m_model->setFormulaUses(result.outcome.formulas);
    // refreshWith is used rather than refresh, since refresh would wipe the formula uses just set.
    refreshWith(result.outcome.findings);
    Q_EMIT calculated(result.lastCalculation);
    // A stopped run keeps its partial results, selects the row where it stopped and returns false.
    if (result.outcome.kind == NetworkOutcome::Stopped) {
        setCurrentRow(result.outcome.stopRow);
        MessageHelpers::showErrorWithTitle(window(), result.outcome.message, QStringLiteral("错误"));
        return false;
    }
    return true;
}

void SegmentPanel::ExportCalcBook()
{
    if (m_table.isEmpty()) {
        MessageHelpers::showInformation(window(), CalcBookEmptyMessage());
        return;
    }
    if (m_table.results() == SegmentTable::Results::Stale) {
        if (!MessageHelpers::askOkCancel(window(), QStringLiteral("计算结果已过期，重新计算后输出？"),
                                         QStringLiteral("询问")))
            return;
        // A stale table is recalculated in the same mode as its last run, and the export goes
        // ahead only if that run succeeds.
        if (!CalcNetwork(m_table.lastRunRecheck()))
            return;
    }
    CalcBookHeader header =
        CalcBookHeaderOf(m_session, m_inputs->state().inputs.pipeMaterial, m_model->formulaUses());
    // The project info comes from the table, replacing whatever the header builder put there.
    header.project = m_table.project;
    const QString chosen = chooseBookFile(ProposedCalcBookName(header.province, header.city));
    if (chosen.isEmpty())
        return;
    const QString target = CalcBookTargetPath(chosen);
    CalcBookOptions options;
    // The old book goes to the recycle bin, and only once the new one is complete.
    options.removeOldTarget = recyclePath;
    try {
        CalcBookData data = CalcBookDataOf(m_table, header);
        data.basis = CalcBookBasisOf(m_session, m_table, m_inputs->state().inputs.chk_CalcByInner,
                                     m_model->formulaUses(), currentSettings());
        ::ExportCalcBook(data, target, options);
    } catch (const LanhengError &e) {
        // A busy target file gets an error box with the title "错误"; other errors use the plain
        // error box.
        if (e.message() == CalcBookTargetBusyMessage())
            MessageHelpers::showErrorWithTitle(window(), e.message(), QStringLiteral("错误"));
        else
            MessageHelpers::showError(window(), e.message());
        return;
    }
    openDocument(target);
}

void SegmentPanel::exportSwmmModel()
{
    // An empty refusal means the table can be exported.
    if (const QString refusal = SwmmModelRefusal(m_table, m_model->formulaUses()); !refusal.isEmpty()) {
        MessageHelpers::showInformation(window(), refusal);
        return;
    }
    const RegionSelection &selection = m_session.selection();
    SwmmModelInput input;
    input.region = selection.selectedProvinceText() + QLatin1Char('-') + selection.selectedCityText();
    input.pipes = m_session.pipes();
    input.formulas = m_model->formulaUses();
    StormParameters storm;
    // The return period comes from the table, and the duration, step and peak ratio from the fixed
    // SWMM defaults.
    storm.P = SwmmDefaultReturnPeriod(m_table);
    storm.duration_min = SwmmDefaults::kStormDuration_min;
    storm.step_min = SwmmDefaults::kStormStep_min;
    storm.peakRatio = SwmmDefaults::kPeakRatio;
    try {
        // A period problem is thrown so that it shares the single error path below.
        if (const QString problem = StormPeriodProblem(m_session, storm.P); !problem.isEmpty())
            throw LanhengError(problem);
        input.storm = SessionDesignStorm(m_session, storm);
        const QString chosen = chooseSwmmFile(input.region + QStringLiteral(" 管网.inp"));
        if (chosen.isEmpty())
            return;
        ::ExportSwmmModel(m_table, input, chosen);
    } catch (const LanhengError &e) {
        MessageHelpers::showError(window(), e.message());
    }
}

LineSettings SegmentPanel::currentSettings() const
{
    const CalcInputs in = m_inputs->state().inputs;
    const RegionSelection &selection = m_session.selection();
    LineSettings s;
    s.province = selection.selectedProvinceText();
    s.city = selection.selectedCityText();
    s.mainFormulaOnly = selection.showMainFormulaOnly();
    // A city that chooses by P and t moves its selector itself, segment by segment.
    const int index = selection.formulaIndex();
    if (!selection.formulaSelectorEnabled())
        s.formula = automaticFormula();
    else if (index >= 0 && index < selection.formulaItems().size())
        s.formula = selection.formulaItems().at(index).text;
    s.t1 = in.EditStormTime;
    s.defaultSlope = in.EditHengGuanPoDu;
    s.byInner = in.chk_CalcByInner;
    s.minCover = ui->edt_MinCover->text();
    s.keepUpstreamFlow = ui->chk_KeepUpstreamFlow->isChecked();
    return s;
}

void SegmentPanel::noteSettings()
{
    // Ignored while a loaded file's settings are being applied.
    if (m_applying)
        return;
    const LineSettings now = currentSettings();
    // Only a real difference from the snapshot counts, so repeated signals with the same values do
    // nothing.
    if (now == m_settings)
        return;
    m_settings = now;
    const SegmentTable::Results before = m_table.results();
    m_table.noteSettings(now);
    // An empty table has nothing worth saving, so only a table with rows is marked modified.
    if (!m_table.isEmpty())
        changed();
    // The view is refreshed only when noting the settings changed the result state, for example to
    // stale.
    if (m_table.results() != before)
        refresh();
}

void SegmentPanel::noteFormulaEdited()
{
    // Only current results go stale; tables without results, or already stale ones, are left
    // alone.
    if (m_table.results() != SegmentTable::Results::Current)
        return;
    m_table.markStale(QStringLiteral("暴雨强度公式已修改"));
    changed();
    refresh();
}

void SegmentPanel::changed()
{
    m_modified = true;
    // Restarting the timer pushes the copy back to kAutosaveDelayMs after this change.
    m_autosave->start();
}

// Returns true when the panel may close; a cancelled save dialog returns false through
// SaveDetailData.
bool SegmentPanel::confirmClose()
{
    if (!m_modified)
        return true;
    // An emptied table is not worth asking about; its copy is removed and the close goes ahead.
    if (m_table.isEmpty()) {
        removeAutosave();
        return true;
    }
    switch (MessageHelpers::askSaveDiscardCancel(window(), QStringLiteral("室外详算数据已修改，是否保存？"),
                                                 QStringLiteral("询问"))) {
    case MessageHelpers::SaveAnswer::Save:
        return SaveDetailData();
    case MessageHelpers::SaveAnswer::Discard:
        m_modified = false;
        removeAutosave();
        return true;
    case MessageHelpers::SaveAnswer::Cancel:
        break;
    }
    return false;
}

QString SegmentPanel::autosavePath()
{
    // Gives an empty path when the settings folder cannot be found; every caller then skips the
    // copy.
    try {
        return AppPaths::settingsFolder() + QStringLiteral("室外详算自动保存.txt");
    } catch (const LanhengError &) {
        return QString();
    }
}

void SegmentPanel::writeAutosave()
{
    // Stopped here as well, so a direct call does not leave a pending second write.
    m_autosave->stop();
    if (!m_modified)
        return;
    // An emptied table leaves no copy behind rather than an empty one.
    if (m_table.isEmpty()) {
        removeAutosave();
        return;
    }
    const QString path = autosavePath();
    if (path.isEmpty())
        return;
    // A copy that cannot be written is no reason to interrupt the user; the next change tries again.
    try {
        // The copy is written with m_settings, the snapshot the table was last noted under.
        DetailDataFile::save(m_table, path, m_session.site().webAddress, &m_settings);
    } catch (const LanhengError &) {
    }
}

void SegmentPanel::removeAutosave()
{
    m_autosave->stop();
    const QString path = autosavePath();
    if (!path.isEmpty())
        QFile::remove(path);
}

bool SegmentPanel::offerRecovery()
{
    const QString path = autosavePath();
    // Without a copy there is nothing to offer.
    if (path.isEmpty() || !QFileInfo::exists(path))
        return false;
    const QString time = QFileInfo(path).lastModified().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
    if (!MessageHelpers::askOkCancel(
            window(), QStringLiteral("发现上次未保存的室外详算数据（%1），是否恢复？").arg(time),
            QStringLiteral("询问"))) {
        removeAutosave();
        return false;
    }
    // The owner gets the chance to bring the line's page into view before loading.
    if (showLine)
        showLine();
    std::optional<LineSettings> stored;
    try {
        // A copy that is not a data file is deleted; one that fails with an error is kept and
        // reported.
        if (DetailDataFile::loadFile(m_table, path, &stored) == DetailDataFile::LoadResult::NotDataFile) {
            removeAutosave();
            return false;
        }
    } catch (const LanhengError &e) {
        MessageHelpers::showError(window(), e.message());
        return false;
    }
    finishLoad(stored);
    // Still not saved anywhere but in the copy.
    m_modified = true;
    return true;
}

ProjectInfoDialog *SegmentPanel::projectInfoDialog() const
{
    return m_projectDialog;
}

void SegmentPanel::editProjectInfo()
{
    // The dialog is created once and reused, filled each time from the table.
    if (!m_projectDialog)
        m_projectDialog = new ProjectInfoDialog(window());
    m_projectDialog->setInfo(m_table.project);
    if (m_projectDialog->exec() != QDialog::Accepted)
        return;
    const ProjectInfo info = m_projectDialog->info();
    // Cancelling, or accepting unchanged info, does not mark the data modified.
    if (info == m_table.project)
        return;
    m_table.project = info;
    changed();
}

void SegmentPanel::resizeEvent(QResizeEvent *event)
{
    // The buttons and the list height both depend on the panel's size.
    QWidget::resizeEvent(event);
    layOutButtons();
    fitCheckList();
}

void SegmentPanel::fitCheckList()
{
    // As tall as its lines, and the check pane, caption included, at most a third of the panel.
    QListWidget *list = ui->lst_DesignCheck;
    // With a frame of 1 and three rows of 18 the list needs 56 pixels; a 600-pixel panel with a
    // 20-pixel caption allows 200 − 20 − 2 = 178, so 56 is used.
    int lines = 2 * list->frameWidth();
    for (int i = 0; i < list->count(); ++i)
        lines += list->sizeHintForRow(i);
    // Room for the horizontal scroll bar is added when it shows or the widest line exceeds the
    // viewport.
    if (list->horizontalScrollBar()->isVisible() || list->sizeHintForColumn(0) > list->viewport()->width())
        lines += list->horizontalScrollBar()->sizeHint().height();
    const int third = height() / 3 - ui->lbl_DesignCheck->sizeHint().height() - 2;
    list->setMaximumHeight(std::max(0, std::min(lines, third)));
}

void SegmentPanel::layOutButtons()
{
    // Five buttons share the width; "复  算" keeps its own.
    const int width = (ui->Panel_CalcDetailTop->width() - 20) / 6;
    int x = 2;
    for (QPushButton *button : {ui->btn_XiangSuan1, ui->btn_XiangSuan2, ui->btn_XiangSuan3,
                                ui->btn_XiangSuan4, ui->btn_XiangSuan6, ui->btn_XiangSuan5}) {
        if (button != ui->btn_XiangSuan6)
            button->resize(width, button->height());
        button->move(x, button->y());
        // x advances by each button's actual width, so the button that keeps its own width still
        // shifts the ones after it correctly.
        x += button->width() + 2;
    }
}

void SegmentPanel::refreshDrawings()
{
    // Only windows that are open are redrawn.
    for (NetworkDrawingWindow *w : {m_sketchWindow.data(), m_profileWindow.data()}) {
        if (w)
            w->refresh();
    }
}

NetworkDrawingData SegmentPanel::drawingData() const
{
    NetworkDrawingData data = NetworkDrawingDataOf(m_table.rows(), m_findings);
    // The settings of the last run are used when the table has them, otherwise the current
    // snapshot.
    const LineSettings used = m_table.runSettings().value_or(m_settings);
    data.region = used.province + QLatin1Char('-') + used.city;
    // The printed formula, as the book's header shows it; the selector's entry before a run.
    data.formula = CalcBookHeaderOf(m_session, m_inputs->state().inputs.pipeMaterial, m_model->formulaUses())
                       .formulaText;
    // Before any run the header has no formula text, so the selector's entry is shown.
    if (data.formula.isEmpty())
        data.formula = used.formula;
    data.date = QDate::currentDate().toString(Qt::ISODate);
    return data;
}

QString SegmentPanel::drawingStatus() const
{
    if (m_table.isEmpty())
        return QStringLiteral("表中没有管段：请点击“输入数据”添加管段，再点击“初算”");
    // Current results give an empty status.
    switch (m_table.results()) {
    case SegmentTable::Results::None:
        return QStringLiteral("尚未计算：图中只有已输入的数据，请点击“初算”或“复算”");
    case SegmentTable::Results::Stale:
        return QStringLiteral("计算结果已过期（%1）：请重新计算").arg(m_table.staleReason());
    case SegmentTable::Results::Current:
        break;
    }
    return QString();
}

NetworkDrawingWindow *SegmentPanel::openSketchWindow()
{
    if (!m_sketchWindow) {
        m_sketchWindow = new NetworkDrawingWindow(
            NetworkDrawingWindow::Sketch, [this] { return drawingData(); },
            [this] { return drawingStatus(); }, window());
        // Deleted when closed, so the next opening builds a fresh sketch window.
        m_sketchWindow->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_sketchWindow->show();
    m_sketchWindow->raise();
    m_sketchWindow->activateWindow();
    return m_sketchWindow;
}

NetworkDrawingWindow *SegmentPanel::openProfileWindow()
{
    if (!m_profileWindow) {
        m_profileWindow = new NetworkDrawingWindow(
            NetworkDrawingWindow::Profile, [this] { return drawingData(); },
            [this] { return drawingStatus(); }, window());
        // Closed, it keeps the ticked paths for the report.
        m_profileWindow->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    m_profileWindow->show();
    m_profileWindow->raise();
    m_profileWindow->activateWindow();
    return m_profileWindow;
}

void SegmentPanel::ExportReportPdf()
{
    if (m_table.isEmpty()) {
        MessageHelpers::showErrorWithTitle(window(), CalcBookEmptyMessage(), QStringLiteral("错误"));
        return;
    }
    // The report needs current results; otherwise the drawing status explains what is missing.
    if (m_table.results() != SegmentTable::Results::Current) {
        MessageHelpers::showErrorWithTitle(window(), drawingStatus(), QStringLiteral("提示"));
        return;
    }
    const LineSettings used = m_table.runSettings().value_or(m_settings);
    const QString chosen =
        chooseReportFile(QStringLiteral("%1-%2 雨水管渠水力计算书.pdf").arg(used.province, used.city));
    if (chosen.trimmed().isEmpty())
        return;
    CalcReportData report;
    report.date = QDate::currentDate().toString(Qt::ISODate);
    report.project = m_table.project;
    report.basis = CalcBookBasisOf(m_session, m_table, m_inputs->state().inputs.chk_CalcByInner,
                                   m_model->formulaUses(), used);
    report.settings = CalcReportSettingsOf(used);
    report.headers = SegmentTable::headers();
    report.rows = m_table.rows();
    report.totalLength = m_table.totalLength;
    report.totalArea = m_table.totalArea;
    report.drawing = drawingData();
    if (m_profileWindow) {
        // Only ticked heads that the drawing can name become extra rows; names it does not find
        // give -1 and are skipped.
        for (const QString &head : m_profileWindow->tickedHeads()) {
            const int row = report.drawing.headNamed(head);
            if (row >= 0)
                report.extraHeads.append(row);
        }
    }
    try {
        ExportCalcReport(report, chosen);
    } catch (const LanhengError &e) {
        MessageHelpers::showError(window(), e.message());
        return;
    }
    // Opened only after the export has succeeded.
    openDocument(chosen);
}
