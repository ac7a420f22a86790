/*
 * The main window ties the region and formula selectors, the input panel, the formula panel and
 * the segment table to one Session, and ends user changes in a calculation. The constructor builds
 * menus, installs the RegionSelection hooks, connects the selectors and embeds the segment panel;
 * the first non-spontaneous show then queues DeferredStart, which opens the catalogue, restores
 * the saved settings and runs the first calculation. Selector changes pass through runSelection,
 * which calls into RegionSelection, reports a LanhengError and then has mirrorSelection copy the
 * selection's lists and flags back onto the widgets, with m_mirroring shutting out events those
 * widgets raise meanwhile. calculate turns the panel state into a CalcOutcome, and showOutcome
 * spreads it over the formula panel, the result area and the balloon. FormDestroy closes the
 * catalogue and saves the settings only after a start-up that restored them.
 */
#include "MainWindow.h"

#include "ui_MainWindow.h"

#include "FormulaDialog.h"
#include "FormulaPicture.h"
#include "InputPanel.h"
#include "LanhengError.h"
#include "calc/StormCalc.h"
#include "catalogue/CustomFormulaFile.h"
#include "catalogue/FormulaText.h"
#include "catalogue/RegionSelection.h"
#include "network/LineSettings.h"
#include "network/SegmentPanel.h"
#include "platform/AppPaths.h"
#include "platform/IniProfile.h"
#include "services/AboutDialog.h"
#include "services/AreaPictureWindow.h"
#include "services/FormulaShare.h"
#include "services/HintPopup.h"
#include "services/HttpClient.h"
#include "services/ServerAddress.h"
#include "services/UpdateDialog.h"
#include "session/NetworkSession.h"
#include "session/SettingsRestore.h"
#include "tools/DesignStormWindow.h"
#include "tools/DitchToolWindow.h"
#include "tools/IntensityCurvesWindow.h"
#include "tools/PipeEditorWindow.h"
#include "tools/PipeToolWindow.h"
#include "widgets/FormulaPanel.h"
#include "widgets/InputBlock.h"
#include "widgets/MessageHelpers.h"
#include "widgets/TypeAheadComboBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// The size of the client area; the constructor adds the menu bar's and status bar's hint heights
// to the height, so the central widget itself gets 623 pixels.
const int kClientWidth = 459;
const int kClientHeight = 623;
// A word in the status line stays until the user has had time to read it, then makes room.
const int kStatusMessageMs = 20000;

// Refills a selector only when its items changed, so that an open list is not disturbed.
void setItems(QComboBox *box, const QStringList &items, int index)
{
    // Lists compare by content and order. Example: the same three texts with a new index skip the
    // clear and only move the current entry.
    QStringList current;
    for (int i = 0; i < box->count(); ++i)
        current << box->itemText(i);
    if (current != items) {
        box->clear();
        box->addItems(items);
    }
    // The index is set even when the items stayed, so a selection that only moved its index is
    // still shown.
    box->setCurrentIndex(index);
}
} // namespace

// The order matters: setupUi must come first, FormCreate installs the selection hooks before
// connectSelectors routes events into them, and setUpSegmentPanel needs the input panel's frame.
// The catalogue is not opened here but in DeferredStart, after the window is shown.
MainWindow::MainWindow(const StartupOptions &options, QWidget *parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::MainWindow>()),
      m_session(std::make_unique<Session>(options))
{
    ui->setupUi(this);
    // menu_HelpDocClick opens its manual through this callable and treats a false return as "no
    // program to open the file".
    openDocument = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    QFont font;
    // Qt takes the first of these families that is installed; the font is also captured in
    // FormCreate for measuring report text.
    font.setFamilies({QStringLiteral("微软雅黑"), QStringLiteral("Microsoft YaHei"),
                      QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC")});
    font.setPixelSize(12);
    setFont(font);
    // No maximize hint is among these flags, so the title bar offers only minimize and close.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    ui->centralwidget->setContentsMargins(4, 4, 4, 4);
    m_formulaPanel = new FormulaPanel(ui->PanelFormula);
    // The status line says what loading a data file restored; the client area keeps its size.
    statusBar()->setSizeGripEnabled(false);
    // Example: with a menu bar hint of 21 and a status bar hint of 20 pixels, the window is
    // resized to 459 × 664.
    resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height() + statusBar()->sizeHint().height());
    setUpMenus();
    FormCreate();
    connectSelectors();
    setUpSegmentPanel();
}

MainWindow::~MainWindow()
{
    FormDestroy();
}

// GroupBox2 is the form's InputPanel; every access to the inputs, modes and results goes through
// this.
InputPanel *MainWindow::inputPanel() const
{
    return ui->GroupBox2;
}

void MainWindow::setUpMenus()
{
    // The six picture actions share one handler; each carries its file type as the "Tag" property,
    // which menu_SavePictureClick accepts only from 1 to 3.
    for (QAction *action : {ui->menu_SaveBmp, ui->menu_SaveJpg, ui->menu_SavePng, ui->pm_SaveBmp,
                            ui->pm_SaveJpg, ui->pm_SavePng}) {
        connect(action, &QAction::triggered, this,
                [this, action] { menu_SavePictureClick(action->property("Tag").toInt()); });
    }
    connect(ui->menu_About, &QAction::triggered, this, &MainWindow::menu_AboutClick);
    connect(ui->menu_HelpDoc, &QAction::triggered, this, &MainWindow::menu_HelpDocClick);
    connect(ui->menu_QQGroup, &QAction::triggered, this, &MainWindow::menu_QQGroupClick);
    // Without a group address the entry has nothing to open.
    ui->menu_QQGroup->setVisible(!m_session->site().groupAddress.trimmed().isEmpty());
    connect(ui->menu_CheckUpdate, &QAction::triggered, this, &MainWindow::menu_CheckUpdateClick);
    connect(ui->Menu_Exit, &QAction::triggered, this, &QWidget::close);
    connect(ui->menu_PipeInfo, &QAction::triggered, this, &MainWindow::menu_PipeInfoClick);
    // The "Tag" property decides in menu_PipeCalcClick: 1 opens the pipe tool, anything else the
    // ditch tool.
    for (QAction *action : {ui->menu_PipeCalc, ui->menu_DitchCalc})
        connect(action, &QAction::triggered, this, [this, action] { menu_PipeCalcClick(action); });
    connect(ui->menu_IntensityCurves, &QAction::triggered, this, &MainWindow::menu_IntensityCurvesClick);
    connect(ui->menu_DesignStorm, &QAction::triggered, this, &MainWindow::menu_DesignStormClick);

    // Formula editing: add (tag 1), modify (tag 2), delete.
    ui->ButtonAdd->setEnabled(true);
    // The label behaves as a link: eventFilter turns its left-button release into an add, the same
    // as ButtonAdd.
    ui->LinkNewFormula->setEnabled(true);
    ui->LinkNewFormula->setCursor(Qt::PointingHandCursor);
    ui->LinkNewFormula->setStyleSheet(QStringLiteral("color: #0000ff; text-decoration: underline;"));
    ui->LinkNewFormula->installEventFilter(this);
    connect(ui->ButtonAdd, &QPushButton::clicked, this, [this] { buttonAddClick(1); });
    connect(ui->menu_Add, &QAction::triggered, this, [this] { buttonAddClick(1); });
    connect(ui->ButtonModify, &QPushButton::clicked, this, [this] { buttonAddClick(2); });
    connect(ui->menu_modify, &QAction::triggered, this, [this] { buttonAddClick(2); });
    connect(ui->menu_Del, &QAction::triggered, this, &MainWindow::Menu_DelCurrentFormulaClick);
    connect(ui->pm_Del, &QAction::triggered, this, &MainWindow::Menu_DelCurrentFormulaClick);

    // The context menu belongs to the window and is built once; customContextMenuRequested is only
    // emitted when the panel's context-menu policy is Qt::CustomContextMenu.
    auto *popup = new QMenu(this);
    popup->setObjectName(QStringLiteral("PopupMenuFormula"));
    popup->addAction(ui->pm_SaveBmp);
    popup->addAction(ui->pm_SaveJpg);
    popup->addAction(ui->pm_SavePng);
    popup->addSeparator();
    popup->addAction(ui->pm_EditFormula);
    popup->addAction(ui->pm_Del);
    connect(ui->PanelFormula, &QWidget::customContextMenuRequested, this,
            [this, popup](const QPoint &pos) { popup->popup(ui->PanelFormula->mapToGlobal(pos)); });
}

void MainWindow::menu_PipeCalcClick(QAction *sender)
{
    // The tools are created per use and destroyed when they close.
    try {
        // The pipe tool starts from the panel's current state and the session's last calculation
        // data; both tools are modal and live on the stack only for exec.
        if (sender->property("Tag").toInt() == 1) {
            PipeToolWindow form(m_session->pipes(), this);
            form.prepare(PipeToolOpening(inputPanel()->state(), m_session->calculation().AllData));
            form.exec();
        } else {
            DitchToolWindow form(this);
            form.exec();
        }
    } catch (const LanhengError &e) {
        MessageHelpers::showError(this, e.message());
    }
}

void MainWindow::menu_IntensityCurvesClick()
{
    try {
        // The dialog gets the whole session; calculate below runs whether or not it threw.
        IntensityCurvesWindow form(*m_session, this);
        form.exec();
    } catch (const LanhengError &e) {
        MessageHelpers::showError(this, e.message());
    }
    // The curves ran the calculation for every period and duration: the result shown is the
    // user's own again.
    calculate();
}

void MainWindow::menu_DesignStormClick()
{
    try {
        // The panel's return-period text is passed as the storm's starting period.
        DesignStormWindow form(*m_session, inputPanel()->state().inputs.EditRepeatYear, this);
        form.exec();
    } catch (const LanhengError &e) {
        MessageHelpers::showError(this, e.message());
    }
    // The storm ran the calculation at its own P and t = D: the result shown is the user's own again.
    calculate();
}

void MainWindow::menu_PipeInfoClick()
{
    // The editor is created on first use and kept; its material list is not refreshed.
    if (!m_pipeInfo) {
        // The editor is parented to the window, so Qt destroys it with the window; its materials
        // are the panel's list and index at this first opening.
        m_pipeInfo = new PipeEditorWindow(m_session->pipes(), m_session->customPipeFile(), this);
        const PanelState panel = inputPanel()->state();
        m_pipeInfo->setMaterials(PipeMaterialChoice(panel.materials, panel.materialIndex));
    }
    m_pipeInfo->exec();
}

// IsLoading stays true from here until DeferredStart clears it; calculate copies it into every
// CalcInputs in between.
void MainWindow::FormCreate()
{
    IsLoading = true;
    setWindowTitle(QStringLiteral("澜衡(%1)").arg(m_session->site().webAddress));

    try {
        // A failure leaves SettingsFile empty, and FormDestroy then does not save.
        SettingsFile = AppPaths::settingsFolder() + QStringLiteral("options.ini");
    } catch (const LanhengError &e) {
        MessageHelpers::showError(this, e.message());
    }
    AppPaths::seedPicturesFolder(m_session->programFolder());
    try {
        // Only a load that succeeded lets DeferredStart open the catalogue, through
        // catalogueLoaded.
        m_session->loadCatalogue();
    } catch (const LanhengError &e) {
        MessageHelpers::showError(this, e.message());
    }

    RegionSelection &selection = m_session->selection();
    selection.setShowAreaDefine(ui->menu_ShowAreaDefine->isChecked());
    // Mirroring with applyRepeatYear true writes the selection's return-period text into the panel
    // before the calculation reads it.
    selection.hooks.calculate = [this] {
        mirrorSelection(true);
        calculate();
    };
    selection.hooks.clearResult = [this] { inputPanel()->clearResult(); };
    selection.hooks.showAreaPicture = [this](const QString &province, const QString &city) {
        showAreaPicture(province, city);
    };
    // The reference to selection stays valid for the window's life, since the selection lives in
    // m_session, which the window owns.
    selection.hooks.provinceTypeAhead = [this, &selection] {
        ui->cbb_Province->showTypedItems(selection.provinceItems(), selection.provinceTypedText());
    };
    selection.hooks.cityTypeAhead = [this, &selection] {
        ui->cbb_City->showTypedItems(selection.cityItems(), selection.cityTypedText());
    };
    // The font is copied now, so report widths are measured in pixels with this font whatever the
    // window's font becomes later.
    const QFont windowFont = font();
    m_session->setReportMeasure(ReportMeasure::pixels(
        [windowFont](const QString &text) { return QFontMetrics(windowFont).horizontalAdvance(text); }));
}

// QComboBox::activated is emitted only for the user's choice, so mirrorSelection's own
// setCurrentIndex calls do not come back here as selections.
void MainWindow::connectSelectors()
{
    RegionSelection *selection = &m_session->selection();
    connect(ui->cbb_Province, &QComboBox::activated, this, [this, selection](int index) {
        runSelection([selection, index] { selection->selectProvince(index); });
    });
    connect(ui->cbb_City, &QComboBox::activated, this, [this, selection](int index) {
        runSelection([selection, index] { selection->selectCity(index); });
    });
    // Type-ahead: typing narrows the list; opening a list while a name is selected makes it whole.
    connect(ui->cbb_Province, &TypeAheadComboBox::typed, this, [this, selection](const QString &text) {
        // Capturing text by reference holds because runSelection calls the handler before
        // returning.
        runSelection([selection, &text] { selection->typeProvince(text); });
    });
    connect(ui->cbb_City, &TypeAheadComboBox::typed, this, [this, selection](const QString &text) {
        runSelection([selection, &text] { selection->typeCity(text); });
    });
    // Leaving a box with typed text settles it on an entry: the one named, the single match, or
    // the one chosen before.
    connect(ui->cbb_Province, &TypeAheadComboBox::leftWhileTyping, this,
            [this, selection] { runSelection([selection] { selection->leaveProvince(); }); });
    connect(ui->cbb_City, &TypeAheadComboBox::leftWhileTyping, this,
            [this, selection] { runSelection([selection] { selection->leaveCity(); }); });
    // The drop-down bypasses runSelection: it raises no messages, but the widened list must be
    // mirrored before the list opens.
    connect(ui->cbb_Province, &TypeAheadComboBox::aboutToDropDown, this, [this, selection] {
        selection->provinceDropDown();
        mirrorSelection(false);
    });
    connect(ui->cbb_City, &TypeAheadComboBox::aboutToDropDown, this, [this, selection] {
        selection->cityDropDown();
        mirrorSelection(false);
    });
    connect(ui->ComboBoxFormulaInCity, &QComboBox::activated, this, [this, selection](int index) {
        runSelection([selection, index] { selection->selectFormula(index); });
    });
    connect(ui->chk_ShowMainFOnly, &QCheckBox::clicked, this, [this, selection](bool checked) {
        runSelection([selection, checked] { selection->setShowMainFormulaOnly(checked); });
    });
    // toggled also fires when mirrorSelection sets the check, which keeps the selection's flag in
    // step with the menu.
    connect(ui->menu_ShowAreaDefine, &QAction::toggled, this,
            [selection](bool checked) { selection->setShowAreaDefine(checked); });
    // Only the user's click creates or destroys the window; restoring the ticked state does not.
    connect(ui->menu_ShowAreaDefine, &QAction::triggered, this, &MainWindow::menu_ShowAreaDefineClick);
    connect(inputPanel(), &InputPanel::hintRequested, this, &MainWindow::showHint);
    connect(inputPanel(), &InputPanel::repeatYearPicked, this, [this, selection](int index) {
        runSelection([selection, index] { selection->selectRepeatYear(index); });
    });
    // Panel edits, mode and material changes reach the calculation directly, without passing
    // through runSelection.
    connect(inputPanel(), &InputPanel::calculationRequested, this, &MainWindow::calculate);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Only a left-button release on the enabled link is taken and consumed; everything else goes
    // on to the base filter.
    if (watched == ui->LinkNewFormula && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && ui->LinkNewFormula->isEnabled()) {
        buttonAddClick(1);
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// Tag 2 modifies the selected formula and needs one that modifyEnabled allows; any other tag adds
// a new one. The dialog is created once and kept, and an existing one reruns CheckBoxShareClick to
// set its share controls again.
void MainWindow::buttonAddClick(int tag)
{
    RegionSelection &selection = m_session->selection();
    const bool modify = tag == 2;
    const StormFormula *current = selection.selectedFormula();
    if (modify && (!current || !selection.modifyEnabled()))
        return;
    if (!m_formulaDialog) {
        m_formulaDialog = new FormulaDialog(this); // runs CheckBoxShareClick
        m_formulaDialog->setSharingOffered(ServerAddress::isConfigured(m_session->site().serverAddress));
    } else {
        m_formulaDialog->CheckBoxShareClick();
    }
    // An empty id asks storeFormula for a new formula instead of replacing one.
    const QString modifiedId = modify ? current->id : QString();
    if (modify) {
        const CalcState &d = m_session->calculation().AllData;
        m_formulaDialog->prepareModify(d.Province, d.City, *current);
    } else {
        m_formulaDialog->prepareAdd();
    }
    if (m_formulaDialog->exec() != QDialog::Accepted)
        return;
    const FormulaDraft draft = m_formulaDialog->draft();
    // The stored formula is selected and calculated; a failure leaves the file and the lists as
    // they were.
    bool stored = false;
    // stored stays false when storeFormula throws; runSelection then reports the error and mirrors
    // the lists, and nothing is shared or noted.
    runSelection([this, &draft, &modifiedId, &stored] {
        m_session->storeFormula(draft, modifiedId);
        stored = true;
    });
    // A formula changed in place may keep its entry's text: the line's results cannot tell.
    if (stored && modify)
        m_segmentPanel->noteFormulaEdited();
    // Sharing happens only after the formula was stored, with the dialog's share choice.
    if (stored && m_formulaDialog->shareChecked())
        ShareFormula();
}

void MainWindow::ShareFormula()
{
    try {
        // The request adds the user's custom formula lines to what the dialog collected.
        FormulaShare::Request request = m_formulaDialog->shareRequest();
        request.customFormulaLines = m_session->selection().CustomFormulaLines();
        const QUrl address = ServerAddress::url(m_session->site().serverAddress, ServerAddress::kUploadPath);
        QString answer;
        {
            // The block is scoped to the server call alone, so it has ended before the answer's
            // message box opens.
            InputBlock block; // the window waits for the server's answer
            HttpClient client;
            answer = FormulaShare::share(request, address, client, QDir::tempPath());
        }
        MessageHelpers::showInformationWithTitle(this, answer, FormulaShare::kAnswerTitle);
    } catch (const LanhengError &e) {
        MessageHelpers::showError(this, e.message());
    }
}

void MainWindow::menu_CheckUpdateClick()
{
    const SiteSettings &site = m_session->site();
    // Without a configured server address the user only gets the message; no dialog is created.
    if (!ServerAddress::isConfigured(site.serverAddress)) {
        MessageHelpers::showInformation(this, ServerAddress::kNoServerMessage);
        return;
    }
    // Created for this check (which runs as it is created) and destroyed after it.
    UpdateDialog form(site, m_session->programFolder(), this);
    if (form.isToBeShown())
        form.exec();
    // The new program has been started: this one ends the normal way, its settings saved.
    if (form.isInstalled())
        close();
}

void MainWindow::menu_SavePictureClick(int tag)
{
    // Tags outside 1 to 3 would index past the three file types, so they are ignored.
    if (tag < 1 || tag > 3)
        return;
    const CalcState &d = m_session->calculation().AllData;
    const QStringList types = FormulaPicture::fileTypes();
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("FileSaveDialog1"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(types);
    // Example: tag 2 preselects the second file type and its default name.
    dialog.selectNameFilter(types.at(tag - 1));
    dialog.selectFile(
        FormulaPicture::defaultName(d.Province, d.City, ui->ComboBoxFormulaInCity->currentText(), tag));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString chosen = dialog.selectedFiles().constFirst();
    // A choice whose file name part is blank saves nothing.
    if (QFileInfo(chosen).fileName().trimmed().isEmpty())
        return;
    // The filter chosen at the end decides the extension; one not found in the list falls back to
    // the tag's type.
    const qsizetype type = types.indexOf(dialog.selectedNameFilter());
    const QString fileName = FormulaPicture::withExtensionOfType(chosen, type >= 0 ? int(type) : tag - 1);
    // The dialog asked about the name typed; a changed extension may name another existing file.
    if (fileName != chosen && QFileInfo::exists(fileName) &&
        !MessageHelpers::askOkCancel(
            this, QStringLiteral("文件“%1”已存在，要替换它吗？").arg(QDir::toNativeSeparators(fileName)),
            QStringLiteral("确认")))
        return;
    try {
        // The picture is drawn from the formula panel's captions; after a failure nothing is
        // opened.
        FormulaPicture::save(m_formulaPanel->captions(), fileName);
    } catch (const LanhengError &e) {
        MessageHelpers::showError(this, e.message());
        return;
    }
    // The saved picture is opened with the system's default program; a failure to open is not
    // reported.
    QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
}

void MainWindow::menu_AboutClick()
{
    // The dialog is created once and refilled at each opening, so the formula count and update
    // text are current.
    if (!m_about)
        m_about = new AboutDialog(this);
    m_about->fill(m_session->formulaCount(), m_session->lastUpdateText(), m_session->site().webAddress);
    m_about->centreOnOwner();
    m_about->exec();
}

void MainWindow::menu_HelpDocClick()
{
    // The listing's order, as the folder gives it, decides between several manuals.
    const QStringList manuals =
        QDir(m_session->programFolder())
            .entryList({QStringLiteral("软件说明书*.pdf")}, QDir::Files | QDir::Readable, QDir::Name);
    // Without a matching manual in the program folder the menu does nothing.
    if (manuals.isEmpty())
        return;
    const QString path = QDir(m_session->programFolder()).filePath(manuals.first());
    // Example: of two matching manuals, the first in name order is opened.
    if (!openDocument(QUrl::fromLocalFile(path)))
        MessageHelpers::showInformation(
            this, QStringLiteral("本机没有可以打开PDF文件的程序，无法显示帮助文档。\n帮助文档在：%1")
                      .arg(QDir::toNativeSeparators(path)));
}

void MainWindow::menu_QQGroupClick()
{
    const QString address = m_session->site().groupAddress.trimmed();
    if (!address.isEmpty())
        QDesktopServices::openUrl(QUrl(address));
}

void MainWindow::showHint(int tag, const QString &title)
{
    // The popup is created on first use and reused for later hints.
    if (!m_hint)
        m_hint = new HintPopup(this);
    m_hint->showHint(tag, title);
}

bool MainWindow::showAreaPicture(const QString &province, const QString &city)
{
    // Before the window is shown, hooks from the selection return here without creating the area
    // window.
    if (!isVisible())
        return false;
    if (!m_areaDefine)
        m_areaDefine = new AreaPictureWindow(this);
    const QString found =
        AreaPictureWindow::findPicture(m_session->programFolder() + QStringLiteral("res/"), province, city);
    // A picture that cannot be read is the user's file to replace: named, and the city change goes on.
    if (found.isEmpty() || !m_areaDefine->loadPicture(found)) {
        // With no picture found the window just hides; an unreadable one is also named to the
        // user. Either way the caller gets false.
        m_areaDefine->hide();
        if (!found.isEmpty())
            MessageHelpers::showError(this, QStringLiteral("适用范围图片“%1”无法读取，可能已损坏或不是图片。")
                                                .arg(QDir::toNativeSeparators(found)));
        return false;
    }
    // The area window is docked at the main window's right edge before it appears.
    dockAreaWindow();
    m_areaDefine->show();
    return true;
}

void MainWindow::menu_ShowAreaDefineClick(bool checked)
{
    // While the window is hidden, the menu's check changes only the selection's flag through
    // toggled.
    if (!isVisible())
        return;
    if (checked) {
        const RegionSelection &s = m_session->selection();
        showAreaPicture(s.CurrentProvince(), s.CurrentCity());
    } else {
        // Unticking destroys the window; showAreaPicture creates a new one when it is ticked
        // again.
        delete m_areaDefine;
        m_areaDefine = nullptr;
    }
}

void MainWindow::dockAreaWindow()
{
    // Example: a frame at x 100 that is 475 wide puts the area window's left edge at x 575, level
    // with the main window's top.
    if (m_areaDefine)
        m_areaDefine->move(frameGeometry().left() + frameGeometry().width(), frameGeometry().top());
}

void MainWindow::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    // A hidden area window is not moved; it is docked when it is shown again.
    if (m_areaDefine && m_areaDefine->isVisible())
        dockAreaWindow();
}

// Like modifying, deleting needs a selected formula that modifyEnabled allows.
void MainWindow::Menu_DelCurrentFormulaClick()
{
    RegionSelection &selection = m_session->selection();
    const StormFormula *current = selection.selectedFormula();
    if (!current || !selection.modifyEnabled())
        return;
    // BuildFormulaText works on a copy, so the stored formula is left as it was while its display
    // text is built for the question.
    StormFormula shown = *current;
    BuildFormulaText(shown);
    // The question names the province, city, entry text and displayed formula; CRLF becomes LF for
    // the message box.
    const QString question =
        FormulaDeleteQuestion(selection.selectedProvinceText(), selection.selectedCityText(),
                              selection.formulaItems().at(selection.formulaIndex()).text, shown.A_显示公式);
    if (!MessageHelpers::askOkCancel(this,
                                     QString(question).replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
                                     QStringLiteral("确认")))
        return;
    // The id is copied before runSelection, since the deletion changes the selection that current
    // points into.
    const QString id = shown.id;
    runSelection([this, &id] { m_session->deleteFormula(id); });
}

void MainWindow::setUpSegmentPanel()
{
    QFrame *frame = inputPanel()->segmentPanel();
    // The segment panel fills the frame with no margins, through a layout owned by the frame.
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    m_segmentPanel = new SegmentPanel(*m_session, inputPanel(), frame);
    layout->addWidget(m_segmentPanel);
    // After a run the formula panel and the selectors show the last segment's calculation; its
    // error, if any, the run has already reported.
    connect(m_segmentPanel, &SegmentPanel::calculated, this, [this](const CalcOutcome &last) {
        CalcOutcome shown = last;
        // Turning Error into Idle keeps showOutcome from raising a second error box.
        if (shown.kind == CalcOutcome::Error)
            shown.kind = CalcOutcome::Idle;
        showOutcome(shown);
        mirrorSelection(false);
    });
    m_segmentPanel->applySettings = [this](const LineSettings &settings) { applyLineSettings(settings); };
    // A loaded line is shown in mode 4; selectMode is called only when another mode is active.
    m_segmentPanel->showLine = [this] {
        if (inputPanel()->mode() != CalcMode::OutdoorDetailed)
            inputPanel()->selectMode(CalcMode::OutdoorDetailed);
    };
}

void MainWindow::applyLineSettings(const LineSettings &s)
{
    // The region is restored inside one runSelection, so an error is reported once and the
    // selectors are mirrored once.
    RegionSelection &selection = m_session->selection();
    bool regionFound = false;
    runSelection([&] {
        // Each step selects only where the value differs, so an entry already selected is not
        // selected again.
        if (selection.showMainFormulaOnly() != s.mainFormulaOnly)
            selection.setShowMainFormulaOnly(s.mainFormulaOnly);
        const int province = int(selection.provinceItems().indexOf(s.province));
        // A province or city that is not listed ends the region part here, with regionFound still
        // false; the inputs below are restored anyway.
        if (province < 0)
            return;
        if (province != selection.provinceIndex())
            selection.selectProvince(province);
        const int city = int(selection.cityItems().indexOf(s.city));
        if (city < 0)
            return;
        if (city != selection.cityIndex())
            selection.selectCity(city);
        regionFound = true;
        // A city that chooses by P and t keeps its own choice.
        if (s.formula != automaticFormula() && selection.formulaSelectorEnabled()) {
            for (int i = 0; i < selection.formulaItems().size(); ++i) {
                if (selection.formulaItems().at(i).text == s.formula) {
                    if (i != selection.formulaIndex())
                        selection.selectFormula(i);
                    break;
                }
            }
        }
    });
    PanelState panel = inputPanel()->state();
    // Blank t1 and slope keep the panel's values; the inner-diameter flag is always taken from the
    // file.
    if (!s.t1.trimmed().isEmpty())
        panel.inputs.EditStormTime = s.t1;
    if (!s.defaultSlope.trimmed().isEmpty())
        panel.inputs.EditHengGuanPoDu = s.defaultSlope;
    panel.inputs.chk_CalcByInner = s.byInner;
    inputPanel()->apply(panel);
    // The line's rules are set before calculate, so the head calculation and the segment panel use
    // them.
    m_segmentPanel->setLineRules(s.minCover, s.keepUpstreamFlow);
    calculate();
    const QString region = QStringLiteral("%1-%2").arg(s.province, s.city);
    const QString inputs =
        QStringLiteral("t1=%1分钟，默认坡度%2‰，%3%4")
            .arg(s.t1, s.defaultSlope,
                 s.byInner ? QStringLiteral("按内径计算") : QStringLiteral("按公称直径计算"),
                 s.mainFormulaOnly ? QStringLiteral("，总公式优先") : QString());
    // The status message shows what was restored for 20 seconds; the second form says the region
    // stayed unchanged.
    statusBar()->showMessage(
        regionFound
            ? QStringLiteral("已按数据文件恢复计算设置：%1，%2，%3").arg(region, s.formula, inputs)
            : QStringLiteral("数据文件的地区“%1”不在列表中，地区保持不变；已恢复%2").arg(region, inputs),
        kStatusMessageMs);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // The segment panel may refuse the close, and ignoring the event keeps the window open.
    if (m_segmentPanel && !m_segmentPanel->confirmClose()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

template <typename Handler> void MainWindow::runSelection(Handler handler)
{
    // While mirrorSelection is writing to the widgets, events they raise are dropped rather than
    // passed back to the selection.
    if (m_mirroring)
        return;
    try {
        handler();
    } catch (const LanhengError &e) {
        MessageHelpers::showError(this, e.message());
    }
    // Mirroring and messages follow every handler, including one that threw, so the widgets show
    // whatever state the selection reached.
    mirrorSelection(false);
    showSelectionMessages();
}

void MainWindow::mirrorSelection(bool applyRepeatYear)
{
    // m_mirroring is set for the whole update; runSelection and calculate check it to avoid
    // re-entering.
    m_mirroring = true;
    const RegionSelection &s = m_session->selection();
    ui->cbb_Province->showItems(s.provinceItems(), s.provinceIndex(), s.provinceTypedText());
    ui->cbb_City->showItems(s.cityItems(), s.cityIndex(), s.cityTypedText());
    QStringList formulaTexts;
    for (const RegionSelection::FormulaItem &item : s.formulaItems())
        formulaTexts << item.text;
    setItems(ui->ComboBoxFormulaInCity, formulaTexts, s.formulaIndex());
    ui->ComboBoxFormulaInCity->setEnabled(s.formulaSelectorEnabled());
    ui->ComboBoxFormulaInCity->setToolTip(s.formulaSelectorHint());
    ui->Label_Notice->setText(s.noticeCaption());
    ui->PanelFormula->setVisible(s.formulaPanelVisible());
    // Formulas of a city that chooses them by P and t are neither modified nor deleted.
    ui->ButtonModify->setEnabled(s.modifyEnabled());
    ui->menu_modify->setEnabled(s.modifyEnabled());
    ui->menu_Del->setEnabled(s.modifyEnabled());
    ui->pm_Del->setEnabled(s.modifyEnabled());
    ui->chk_ShowMainFOnly->setChecked(s.showMainFormulaOnly());
    ui->menu_ShowAreaDefine->setChecked(s.showAreaDefine());

    if (s.repeatYearSelectorVisible())
        inputPanel()->showRepeatYearList(s.repeatYearItems(), s.repeatYearIndex());
    else
        inputPanel()->hideRepeatYearList();
    // The return-period text is written only when asked and non-empty, so an empty selection text
    // leaves the user's value.
    if (applyRepeatYear && !s.editRepeatYearText().isEmpty())
        inputPanel()->setRepeatYearText(s.editRepeatYearText());
    m_mirroring = false;
}

void MainWindow::showSelectionMessages()
{
    // takeMessages drains the queue, so each message is shown once; warnings carry their title,
    // all other kinds show as information.
    for (const RegionSelection::Message &message : m_session->selection().takeMessages()) {
        if (message.kind == RegionSelection::Message::Warning)
            MessageHelpers::showWarning(this, message.text, message.title);
        else
            MessageHelpers::showInformation(this, message.text);
    }
}

void MainWindow::calculate()
{
    // Mode 4 calculates the line's head instead of the panel's single inputs; IsLoading goes along
    // so the calculation knows it runs during start-up.
    CalcInputs in = inputPanel()->state().inputs;
    in.IsLoading = IsLoading;
    // Mode 4 between runs shows the formula of the line's head, at t = t1.
    const bool line = in.mode == CalcMode::OutdoorDetailed;
    showOutcome(line ? CalculateLineHead(*m_session, in) : m_session->calculate(in));
    // A calculation started during mirroring does not start another mirror of its own.
    if (!m_mirroring)
        mirrorSelection(false);
    // Only a user-driven calculation in mode 4 tells the segment panel that the settings changed.
    if (line && !IsLoading && m_segmentPanel)
        m_segmentPanel->noteSettings();
}

void MainWindow::showOutcome(const CalcOutcome &outcome)
{
    // Balloon, result and formula panel are reset first, so nothing of the previous outcome stays
    // whatever kind comes next.
    InputPanel *panel = inputPanel();
    panel->hideBalloon();
    panel->clearResult();
    m_formulaPanel->reset();
    if (outcome.captionsBuilt)
        m_formulaPanel->showFormula(outcome.captions);
    m_formulaPanel->showNote(outcome.conditionNote);
    QString text = outcome.resultText;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Mode 4 shows its results in the segment table, not as text.
    const bool showsText = panel->mode() != CalcMode::OutdoorDetailed;
    switch (outcome.kind) {
    case CalcOutcome::Idle:
        break;
    case CalcOutcome::Done:
        if (showsText)
            panel->showResult(text);
        break;
    case CalcOutcome::InvalidInput:
        panel->showBalloon(outcome.input, outcome.balloonText);
        break;
    case CalcOutcome::NoFormula:
        m_formulaPanel->showText(outcome.panelText);
        break;
    case CalcOutcome::TableLookup:
        m_formulaPanel->showText(outcome.panelText);
        if (showsText)
            panel->showResult(text);
        break;
    case CalcOutcome::Error:
        if (showsText)
            panel->showResult(text);
        MessageHelpers::showError(this, outcome.errorMessage);
        break;
    }
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Only the program's own show while start-up is pending centres the window and queues
    // DeferredStart; a zero timer lets the window appear before the catalogue is opened.
    if (m_deferredPending && !event->spontaneous()) {
        if (QScreen *screen = this->screen())
            move(screen->availableGeometry().center() - rect().center());
        QTimer::singleShot(0, this, &MainWindow::DeferredStart);
    }
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // The upper group keeps its height; the lower one fills the rest of the client area.
    const QSize client = ui->centralwidget->size();
    // The margin of 4 matches the central widget's contents margins set in the constructor.
    const int margin = 4;
    // Example: a client 459 wide with GroupBox1 at y 4 and 200 high gives GroupBox1 a width of
    // 451, and GroupBox2 starts at y 208 with a height of the client height minus 212.
    ui->GroupBox1->resize(client.width() - 2 * margin, ui->GroupBox1->height());
    const int top = ui->GroupBox1->y() + ui->GroupBox1->height() + margin;
    ui->GroupBox2->setGeometry(margin, top, client.width() - 2 * margin, client.height() - top - margin);
}

void MainWindow::DeferredStart()
{
    // The flag makes the start-up run once, however many shows queue it.
    if (!m_deferredPending)
        return;
    m_deferredPending = false;

    // Only a catalogue that FormCreate loaded is opened; otherwise the window starts without
    // materials or stored settings.
    const bool written = m_session->catalogueLoaded();
    if (written) {
        try {
            OpenCatalogue();
            // OpenCatalogue may have asked the program to end; m_ending then skips everything
            // else.
            if (!m_ending) {
                inputPanel()->setMaterials(m_session->pipeMaterials());
                // Mode 1 is selected with the catalogue's materials before any settings are
                // restored, so the restored state starts from its defaults.
                inputPanel()->selectMode(CalcMode::RoofSingleOutlet);
                IsLoading = false;
                calculate();
            }
        } catch (const LanhengError &e) {
            // A failure here marks the start-up as degraded, which decides in LoadSettings whether
            // the settings file may be overwritten at close.
            m_startDegraded = true;
            MessageHelpers::showError(this, e.message());
        }
    }
    if (m_ending)
        return;

    // The settings are restored with IsLoading set, then cleared before the final calculation with
    // the restored inputs.
    IsLoading = true;
    if (written) {
        ui->cbb_Province->setEnabled(true);
        ui->cbb_City->setEnabled(true);
        LoadSettings();
    }
    IsLoading = false;
    calculate();
    // m_started lets FormDestroy save; a start-up that ended early never sets it.
    m_started = true;
    // A line that a run ended without saving is offered back.
    if (written && m_session->isOpen())
        m_segmentPanel->offerRecovery();
    // The signal is emitted even when no catalogue was loaded.
    Q_EMIT startupFinished();
}

void MainWindow::OpenCatalogue()
{
    CatalogueOpenStatus status = CatalogueOpenStatus::Opened;
    try {
        // A thrown error, a missing file and a wrong version all end the program with code 1; only
        // the first two show a message here.
        status = m_session->openCatalogue();
    } catch (const LanhengError &e) {
        MessageHelpers::showError(this, e.message());
        // endProgram only queues the exit, so this returns and the rest of DeferredStart sees
        // m_ending.
        endProgram(1);
        return;
    }
    if (status == CatalogueOpenStatus::FileMissing) {
        MessageHelpers::showErrorWithTitle(this, kCatalogueMissingMessage, kCatalogueMissingTitle);
        endProgram(1);
        return;
    }
    if (status == CatalogueOpenStatus::WrongVersion) {
        endProgram(1);
        return;
    }
    // The user's formulas: lines that cannot be used are named once and skipped, and a file that
    // cannot be read at all leaves the catalogue's formulas; neither stops the start-up.
    try {
        const QString skipped = m_session->loadCustomFormulas();
        if (!skipped.isEmpty()) {
            m_startDegraded = true;
            MessageHelpers::showWarning(this, skipped, QStringLiteral("注意"));
        }
    } catch (const LanhengError &e) {
        m_startDegraded = true;
        MessageHelpers::showError(this, e.message());
    }
    // A user file in a read-only folder is still read: say once, and where changes go instead.
    if (!m_session->readOnlyNotice().isEmpty())
        statusBar()->showMessage(m_session->readOnlyNotice());
    // Filling the provinces through runSelection mirrors the new lists and shows any messages at
    // once.
    runSelection([this] { m_session->selection().fillProvinces(); });
}

void MainWindow::LoadSettings()
{
    // The panel starts from what is on screen, so values the file lacks keep the defaults of mode
    // 1.
    PanelState panel = inputPanel()->state();
    try {
        const StoredSettings stored = ReadSettings(IniProfile::load(SettingsFile));
        const bool regionFound = RestoreSettings(stored, panel, m_session->selection());
        m_segmentPanel->setLineRules(stored.minCover, stored.keepUpstreamFlow);
        // A stored region that is missing after a start-up that lost some of the user's formulas
        // may be one of them: the stored settings are then kept as they are.
        m_restored = regionFound || !m_startDegraded;
    } catch (const LanhengError &e) {
        MessageHelpers::showError(this, e.message());
    }
    // The panel and selectors are updated even after a failed read, with the state as it stands.
    inputPanel()->apply(panel);
    mirrorSelection(false);
    showSelectionMessages();
}

void MainWindow::SaveSettings()
{
    // The profile is read from the file first rather than started empty, and the segment panel's
    // rules are added before writing.
    IniProfile ini = IniProfile::load(SettingsFile);
    StoredSettings settings = CurrentSettings(inputPanel()->state(), m_session->selection());
    settings.minCover = m_segmentPanel->minCoverText();
    settings.keepUpstreamFlow = m_segmentPanel->keepUpstreamFlow();
    WriteSettings(ini, settings);
    ini.save(SettingsFile);
}

void MainWindow::endProgram(int exitCode)
{
    m_ending = true;
    // The exit is queued on the application with a zero timer, so it runs after the current
    // handler returns to the event loop.
    QTimer::singleShot(0, qApp, [exitCode] { QCoreApplication::exit(exitCode); });
}

void MainWindow::FormDestroy()
{
    // The open state is read before closing, since closeCatalogue changes it.
    const bool catalogueWasOpen = m_session->isOpen();
    m_session->closeCatalogue();
    // Only a start-up that restored the user's inputs has them on screen: saving after any other
    // would overwrite the last inputs with defaults or empty ones.
    if (m_started && catalogueWasOpen && m_restored && !SettingsFile.isEmpty()) {
        try {
            SaveSettings();
        } catch (const LanhengError &e) {
            // The window is being destroyed, so the error box gets no parent.
            MessageHelpers::showError(nullptr, QStringLiteral("无法保存设置：") + e.message());
        }
    }
}
