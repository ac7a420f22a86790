/*
 * The main calculation window: it builds its controls, wires the province, city and formula
 * selectors and the menus to the session's region selection, runs calculations and shows what they
 * return. The constructor sets up the menus, installs the selection hooks in FormCreate and
 * connects the selectors. The first show schedules DeferredStart, which opens the catalogue, loads
 * the user's formulas, restores the stored settings, calculates and emits startupFinished. Each
 * selector event passes through runSelection, which runs the handler, copies the model back into
 * the controls with m_mirroring set so their own signals are ignored, and then shows queued
 * messages. On destruction the catalogue is closed and the settings are saved only when start-up
 * restored the user's inputs.
 */
#include "UnitStormCalc.h"

#include "ui_UnitStormCalc.h"

#include "InputPanel.h"
#include "LanhengError.h"
#include "UnitAddModifyFormula.h"
#include "calc/StormCalc.h"
#include "catalogue/CustomFormulaFile.h"
#include "catalogue/FormulaText.h"
#include "catalogue/RegionSelection.h"
#include "network/SegmentPanel.h"
#include "platform/AppPaths.h"
#include "platform/IniProfile.h"
#include "services/FormulaShare.h"
#include "services/HttpClient.h"
#include "services/ServerAddress.h"
#include "services/UnitUpdate.h"
#include "session/SettingsRestore.h"
#include "tools/UnitPipeCalc.h"
#include "tools/UnitPipeInfo.h"
#include "tools/UnitRectDitchCalc.h"
#include "widgets/FormulaPanel.h"
#include "widgets/InputBlock.h"
#include "widgets/MessageHelpers.h"
#include "widgets/TypeAheadComboBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const int kClientWidth = 459;
const int kClientHeight = 623;

// Refills a selector only when its items changed, so that an open list is not disturbed.
void setItems(QComboBox *box, const QStringList &items, int index)
{
    // The current texts are collected so the list is rebuilt only when they differ; the index is
    // set either way, e.g. unchanged items with a new index of 2 only move the selection.
    QStringList current;
    for (int i = 0; i < box->count(); ++i)
        current << box->itemText(i);
    if (current != items) {
        box->clear();
        box->addItems(items);
    }
    box->setCurrentIndex(index);
}
} // namespace

// The order matters: setupUi must run before anything touches ui, FormCreate installs the
// selection hooks that later selector events rely on, and setUpSegmentPanel needs the input
// panel's frame.
TFormStormCalc::TFormStormCalc(const StartupOptions &options, QWidget *parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::TFormStormCalc>()),
      m_session(std::make_unique<Session>(options))
{
    ui->setupUi(this);
    QFont font;
    // Several family names are tried in turn, so a CJK font is found on Windows and on common
    // Linux setups.
    font.setFamilies({QStringLiteral("微软雅黑"), QStringLiteral("Microsoft YaHei"),
                      QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC")});
    font.setPixelSize(12);
    setFont(font);
    // No maximize hint is given, so the window offers only minimize and close.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    ui->centralwidget->setContentsMargins(4, 4, 4, 4);
    m_formulaPanel = new FormulaPanel(ui->PanelFormula);
    // The menu bar's preferred height is added so the client area itself is 459 by 623; with a
    // 22-pixel menu bar the window becomes 459 by 645.
    resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
    setUpMenus();
    FormCreate();
    connectSelectors();
    setUpSegmentPanel();
}

TFormStormCalc::~TFormStormCalc()
{
    FormDestroy();
}

InputPanel *TFormStormCalc::inputPanel() const
{
    return ui->GroupBox2;
}

void TFormStormCalc::setUpMenus()
{
    // Entries whose windows are not built yet stay visible but disabled.
    for (QAction *action : {ui->menu_SaveBmp, ui->menu_SaveJpg, ui->menu_SavePng, ui->menu_HelpDoc,
                            ui->menu_QQGroup, ui->menu_About, ui->pm_SaveBmp, ui->pm_SaveJpg, ui->pm_SavePng})
        action->setEnabled(false);
    connect(ui->menu_CheckUpdate, &QAction::triggered, this, &TFormStormCalc::menu_CheckUpdateClick);
    connect(ui->Menu_Exit, &QAction::triggered, this, &QWidget::close);
    connect(ui->menu_PipeInfo, &QAction::triggered, this, &TFormStormCalc::menu_PipeInfoClick);
    // Both tool entries go to menu_PipeCalcClick with their own action, whose "Tag" property picks
    // the tool.
    for (QAction *action : {ui->menu_PipeCalc, ui->menu_DitchCalc})
        connect(action, &QAction::triggered, this, [this, action] { menu_PipeCalcClick(action); });

    // Formula editing: add (tag 1), modify (tag 2), delete.
    ui->ButtonAdd->setEnabled(true);
    ui->LinkNewFormula->setEnabled(true);
    ui->LinkNewFormula->setCursor(Qt::PointingHandCursor);
    ui->LinkNewFormula->setStyleSheet(QStringLiteral("color: #0000ff; text-decoration: underline;"));
    // A label has no click signal, so a left-button release on it is caught in eventFilter and
    // treated as "add".
    ui->LinkNewFormula->installEventFilter(this);
    connect(ui->ButtonAdd, &QPushButton::clicked, this, [this] { buttonAddClick(1); });
    connect(ui->menu_Add, &QAction::triggered, this, [this] { buttonAddClick(1); });
    connect(ui->ButtonModify, &QPushButton::clicked, this, [this] { buttonAddClick(2); });
    connect(ui->menu_modify, &QAction::triggered, this, [this] { buttonAddClick(2); });
    connect(ui->menu_Del, &QAction::triggered, this, &TFormStormCalc::Menu_DelCurrentFormulaClick);
    connect(ui->pm_Del, &QAction::triggered, this, &TFormStormCalc::Menu_DelCurrentFormulaClick);

    // The popup is owned by the window; customContextMenuRequested is emitted only when the
    // panel's context menu policy is Qt::CustomContextMenu.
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

void TFormStormCalc::menu_PipeCalcClick(QAction *sender)
{
    // The tools are created per use and destroyed when they close.
    try {
        // Any tag other than 1, including a missing property read as 0, opens the ditch tool.
        if (sender->property("Tag").toInt() == 1) {
            // The tool lives on the stack and is destroyed when exec returns; it starts from the
            // panel's current inputs and the last calculation's data.
            TFormPipeCalc form(m_session->pipes(), this);
            form.prepare(PipeToolOpening(inputPanel()->state(), m_session->calculation().AllData));
            form.exec();
        } else {
            TFormRectDitchCalc form(this);
            form.exec();
        }
    } catch (const LanhengError &e) {
        MessageHelpers::showError(this, e.message());
    }
}

void TFormStormCalc::menu_PipeInfoClick()
{
    // The editor is created on first use and kept; its material list is not refreshed.
    if (!m_pipeInfo) {
        // The editor is parented to this window; its materials are set from the panel only here,
        // at creation.
        m_pipeInfo = new TFormPipeInfo(m_session->pipes(), m_session->customPipeFile(), this);
        const PanelState panel = inputPanel()->state();
        m_pipeInfo->setMaterials(PipeMaterialChoice(panel.materials, panel.materialIndex));
    }
    m_pipeInfo->exec();
}

void TFormStormCalc::FormCreate()
{
    IsLoading = true;
    setWindowTitle(QStringLiteral("澜衡(%1)").arg(m_session->site().webAddress));

    try {
        // When the settings folder cannot be determined, SettingsFile stays empty, and FormDestroy
        // then skips saving.
        SettingsFile = AppPaths::settingsFolder() + QStringLiteral("options.ini");
    } catch (const LanhengError &e) {
        MessageHelpers::showError(this, e.message());
    }
    AppPaths::seedPicturesFolder(m_session->programFolder());
    try {
        // A failure is only shown; DeferredStart later opens the catalogue only when
        // catalogueFile() is non-empty.
        m_session->writeCatalogue();
    } catch (const LanhengError &e) {
        MessageHelpers::showError(this, e.message());
    }

    RegionSelection &selection = m_session->selection();
    selection.setShowAreaDefine(ui->menu_ShowAreaDefine->isChecked());
    // Mirroring with applyRepeatYear copies the return period chosen by the selection into
    // EditRepeatYear before the calculation reads the inputs.
    selection.hooks.calculate = [this] {
        mirrorSelection(true);
        MyCalcFuncMain();
    };
    selection.hooks.clearResult = [this] { inputPanel()->clearResult(); };
    // The hooks capture the selection by reference; it belongs to m_session, which lives as long
    // as this window.
    selection.hooks.provinceTypeAhead = [this, &selection] {
        ui->cbb_Province->showTypedItems(selection.provinceItems(), selection.provinceTypedText());
    };
    selection.hooks.cityTypeAhead = [this, &selection] {
        ui->cbb_City->showTypedItems(selection.cityItems(), selection.cityTypedText());
    };
    // The font is captured by value, so the measure keeps measuring with the font the window had
    // at this point.
    const QFont windowFont = font();
    m_session->setReportMeasure(ReportMeasure::pixels(
        [windowFont](const QString &text) { return QFontMetrics(windowFont).horizontalAdvance(text); }));
}

void TFormStormCalc::connectSelectors()
{
    // A plain pointer is captured: the selection lives in the session owned by this window, and
    // every connection uses this as its context, so none outlives it.
    RegionSelection *selection = &m_session->selection();
    connect(ui->cbb_Province, &QComboBox::activated, this, [this, selection](int index) {
        runSelection([selection, index] { selection->selectProvince(index); });
    });
    connect(ui->cbb_City, &QComboBox::activated, this, [this, selection](int index) {
        runSelection([selection, index] { selection->selectCity(index); });
    });
    // Type-ahead: typing narrows the list; opening a list while a name is selected makes it whole.
    connect(ui->cbb_Province, &TypeAheadComboBox::typed, this, [this, selection](const QString &text) {
        // The text is captured by reference; this is valid only because runSelection calls the
        // handler before the slot returns.
        runSelection([selection, &text] { selection->typeProvince(text); });
    });
    connect(ui->cbb_City, &TypeAheadComboBox::typed, this, [this, selection](const QString &text) {
        runSelection([selection, &text] { selection->typeCity(text); });
    });
    // Opening a list does not go through runSelection, so it still runs while m_mirroring is set
    // and shows no queued messages.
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
    connect(ui->menu_ShowAreaDefine, &QAction::toggled, this,
            [selection](bool checked) { selection->setShowAreaDefine(checked); });
    connect(inputPanel(), &InputPanel::repeatYearPicked, this, [this, selection](int index) {
        runSelection([selection, index] { selection->selectRepeatYear(index); });
    });
    // A calculation requested by the panel skips runSelection and calls MyCalcFuncMain directly.
    connect(inputPanel(), &InputPanel::calculationRequested, this, &TFormStormCalc::MyCalcFuncMain);
}

bool TFormStormCalc::eventFilter(QObject *watched, QEvent *event)
{
    // Only a left-button release on the enabled label counts; returning true consumes the event so
    // the label sees nothing else of it.
    if (watched == ui->LinkNewFormula && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && ui->LinkNewFormula->isEnabled()) {
        buttonAddClick(1);
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TFormStormCalc::buttonAddClick(int tag)
{
    RegionSelection &selection = m_session->selection();
    // Tag 2 modifies; any other value adds.
    const bool modify = tag == 2;
    const TFormulaObject *current = selection.selectedFormula();
    // Modify with no selected formula, or for a city whose formulas cannot be modified, does
    // nothing and shows nothing.
    if (modify && (!current || !selection.modifyEnabled()))
        return;
    // The dialog is created once and reused; on reuse CheckBoxShareClick is called here, since the
    // constructor only calls it once.
    if (!m_formulaDialog) {
        m_formulaDialog = new TFormAddModifyFormula(this); // runs CheckBoxShareClick
        m_formulaDialog->setSharingOffered(ServerAddress::isConfigured(m_session->site().serverAddress));
    } else {
        m_formulaDialog->CheckBoxShareClick();
    }
    // The id is taken before the dialog runs; an empty id tells storeFormula to add a new formula.
    const QString modifiedId = modify ? current->id : QString();
    if (modify) {
        const TAllData &d = m_session->calculation().AllData;
        m_formulaDialog->prepareModify(d.Province, d.City, *current);
    } else {
        m_formulaDialog->prepareAdd();
    }
    if (m_formulaDialog->exec() != QDialog::Accepted)
        return;
    // The draft is copied out of the dialog before the store, which may reselect and recalculate.
    const FormulaDraft draft = m_formulaDialog->draft();
    // The stored formula is selected and calculated; a failure leaves the file and the lists as
    // they were.
    bool stored = false;
    // stored becomes true only when storeFormula returns without throwing; a LanhengError is
    // caught and shown by runSelection.
    runSelection([this, &draft, &modifiedId, &stored] {
        m_session->storeFormula(draft, modifiedId);
        stored = true;
    });
    // Sharing is offered only after a successful store, so the upload always includes the new
    // formula's line.
    if (stored && m_formulaDialog->shareChecked())
        ShareFormula();
}

void TFormStormCalc::ShareFormula()
{
    try {
        FormulaShare::Request request = m_formulaDialog->shareRequest();
        // The request carries every line currently in the user's formula file, read after the
        // store.
        request.customFormulaLines = CustomFormulaFile::readLines(m_session->customFormulaFile());
        const QUrl address = ServerAddress::url(m_session->site().serverAddress, ServerAddress::kUploadPath);
        QString answer;
        {
            InputBlock block; // the window waits for the server's answer
            HttpClient client;
            answer = FormulaShare::share(request, address, client, QDir::tempPath());
        }
        MessageHelpers::showInformationWithTitle(this, answer, FormulaShare::kAnswerTitle);
    } catch (const LanhengError &e) {
        MessageHelpers::showError(this, e.message());
    }
}

void TFormStormCalc::menu_CheckUpdateClick()
{
    const SiteSettings &site = m_session->site();
    // Without a configured server address only a message is shown and no update window is created.
    if (!ServerAddress::isConfigured(site.serverAddress)) {
        MessageHelpers::showInformation(this, ServerAddress::kNoServerMessage);
        return;
    }
    // Created for this check (which runs as it is created) and destroyed after it.
    TFormUpdate form(site, m_session->programFolder(), this);
    if (form.isToBeShown())
        form.exec();
    // The new program has been started: this one ends the normal way, its settings saved.
    if (form.isInstalled())
        close();
}

void TFormStormCalc::Menu_DelCurrentFormulaClick()
{
    RegionSelection &selection = m_session->selection();
    const TFormulaObject *current = selection.selectedFormula();
    if (!current || !selection.modifyEnabled())
        return;
    // A copy is built so BuildFormulaText fills A_显示公式 without touching the stored formula.
    TFormulaObject shown = *current;
    BuildFormulaText(shown);
    const QString question =
        FormulaDeleteQuestion(selection.selectedProvinceText(), selection.selectedCityText(),
                              selection.formulaItems().at(selection.formulaIndex()).text, shown.A_显示公式);
    // Line breaks are converted from "\r\n" to "\n" before the question is shown; 取消 leaves
    // everything as it was.
    if (!MessageHelpers::askOkCancel(this,
                                     QString(question).replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
                                     QStringLiteral("确认")))
        return;
    // The id is copied first because current points into the catalogue that the deletion changes.
    const QString id = shown.id;
    runSelection([this, &id] { m_session->deleteFormula(id); });
}

void TFormStormCalc::setUpSegmentPanel()
{
    // The input panel's frame gets a zero-margin layout, so the segment panel fills it exactly.
    QFrame *frame = inputPanel()->segmentPanel();
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    m_segmentPanel = new SegmentPanel(*m_session, inputPanel(), frame);
    layout->addWidget(m_segmentPanel);
    // After a run the formula panel and the selectors show the last segment's calculation; its
    // error, if any, the run has already reported.
    connect(m_segmentPanel, &SegmentPanel::calculated, this, [this](const CalcOutcome &last) {
        // An error is turned into Idle so showOutcome neither shows the error box a second time
        // nor writes the error text.
        CalcOutcome shown = last;
        if (shown.kind == CalcOutcome::Error)
            shown.kind = CalcOutcome::Idle;
        showOutcome(shown);
        mirrorSelection(false);
    });
}

template <typename Handler> void TFormStormCalc::runSelection(Handler handler)
{
    // While mirrorSelection pushes the model into the controls, the signals they emit are dropped
    // so they do not feed back into the model.
    if (m_mirroring)
        return;
    try {
        handler();
    } catch (const LanhengError &e) {
        MessageHelpers::showError(this, e.message());
    }
    // Mirroring and messages follow even after an error, so the controls always show whatever
    // state the handler left.
    mirrorSelection(false);
    showSelectionMessages();
}

void TFormStormCalc::mirrorSelection(bool applyRepeatYear)
{
    // The flag stays set for the whole copy, because each setter below may emit selector signals.
    m_mirroring = true;
    const RegionSelection &s = m_session->selection();
    ui->cbb_Province->showItems(s.provinceItems(), s.provinceIndex(), s.provinceTypedText());
    ui->cbb_City->showItems(s.cityItems(), s.cityIndex(), s.cityTypedText());
    QStringList formulaTexts;
    for (const RegionSelection::FormulaItem &item : s.formulaItems())
        formulaTexts << item.text;
    // setItems leaves an open formula list alone when its texts are unchanged.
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
    // An empty return-period text leaves the panel's EditRepeatYear as it is.
    if (applyRepeatYear && !s.editRepeatYearText().isEmpty())
        inputPanel()->setRepeatYearText(s.editRepeatYearText());
    m_mirroring = false;
}

void TFormStormCalc::showSelectionMessages()
{
    // takeMessages empties the queue, so each message is shown once.
    for (const RegionSelection::Message &message : m_session->selection().takeMessages()) {
        if (message.kind == RegionSelection::Message::Warning)
            MessageHelpers::showWarning(this, message.text, message.title);
        else
            MessageHelpers::showInformation(this, message.text);
    }
}

void TFormStormCalc::MyCalcFuncMain()
{
    CalcInputs in = inputPanel()->state().inputs;
    // The core is told whether start-up or settings loading is still running.
    in.IsLoading = IsLoading;
    showOutcome(m_session->calculate(in));
    // When a calculation is triggered during mirroring, mirroring again here would clear
    // m_mirroring before the outer call finishes, so it is skipped.
    if (!m_mirroring)
        mirrorSelection(false);
}

void TFormStormCalc::showOutcome(const CalcOutcome &outcome)
{
    // Each outcome starts from a cleared balloon, result and formula panel, so nothing of the
    // previous run remains.
    InputPanel *panel = inputPanel();
    panel->hideBalloon();
    panel->clearResult();
    m_formulaPanel->reset();
    // Captions are drawn whenever they were built, whatever the outcome's kind.
    if (outcome.captionsBuilt)
        m_formulaPanel->showFormula(outcome.captions);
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
    // The error text still goes into the result before the error box names the problem.
    case CalcOutcome::Error:
        if (showsText)
            panel->showResult(text);
        MessageHelpers::showError(this, outcome.errorMessage);
        break;
    }
}

void TFormStormCalc::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Only a show requested by the program, not one from the window system, schedules start-up;
    // should several shows queue timers, DeferredStart runs just once.
    if (m_deferredPending && !event->spontaneous()) {
        if (QScreen *screen = this->screen())
            move(screen->availableGeometry().center() - rect().center());
        // A zero timer lets the window appear before the slow start-up work.
        QTimer::singleShot(0, this, &TFormStormCalc::DeferredStart);
    }
}

void TFormStormCalc::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // The upper group keeps its height; the lower one fills the rest of the client area.
    const QSize client = ui->centralwidget->size();
    const int margin = 4;
    ui->GroupBox1->resize(client.width() - 2 * margin, ui->GroupBox1->height());
    const int top = ui->GroupBox1->y() + ui->GroupBox1->height() + margin;
    ui->GroupBox2->setGeometry(margin, top, client.width() - 2 * margin, client.height() - top - margin);
}

void TFormStormCalc::DeferredStart()
{
    // The guard lets tests call this directly and makes any later scheduled call a no-op.
    if (!m_deferredPending)
        return;
    m_deferredPending = false;

    const bool written = !m_session->catalogueFile().isEmpty();
    if (written) {
        try {
            OpenCatalogue();
            // OpenCatalogue may have called endProgram, which sets m_ending; then nothing else
            // runs.
            if (!m_ending) {
                inputPanel()->setMaterials(m_session->pipeMaterials());
                // The first calculation runs in the roof single-outlet mode with IsLoading false.
                inputPanel()->selectMode(CalcMode::RoofSingleOutlet);
                IsLoading = false;
                MyCalcFuncMain();
            }
        } catch (const LanhengError &e) {
            m_startDegraded = true;
            MessageHelpers::showError(this, e.message());
        }
    }
    // When ending, m_started stays false and startupFinished is never emitted.
    if (m_ending)
        return;

    // Calculations triggered while settings are restored are told loading is still running.
    IsLoading = true;
    if (written) {
        ui->cbb_Province->setEnabled(true);
        ui->cbb_City->setEnabled(true);
        // The selectors are enabled and settings restored only when a catalogue file was written.
        LoadSettings();
    }
    IsLoading = false;
    // The final calculation runs with the restored inputs, and also when no catalogue was written.
    MyCalcFuncMain();
    m_started = true;
    Q_EMIT startupFinished();
}

void TFormStormCalc::OpenCatalogue()
{
    CatalogueOpenStatus status = CatalogueOpenStatus::Opened;
    try {
        status = m_session->openCatalogue();
    } catch (const LanhengError &e) {
        MessageHelpers::showError(this, e.message());
        // endProgram only posts the exit, so this returns and the caller checks m_ending.
        endProgram(1);
        return;
    }
    if (status == CatalogueOpenStatus::FileMissing) {
        MessageHelpers::showErrorWithTitle(this, kCatalogueMissingMessage, kCatalogueMissingTitle);
        endProgram(1);
        return;
    }
    // A wrong version ends with exit code 1 without a message from this method.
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
    // fillProvinces goes through runSelection so the filled lists are mirrored and its messages
    // shown.
    runSelection([this] { m_session->selection().fillProvinces(); });
}

void TFormStormCalc::LoadSettings()
{
    // The panel state is read first; when reading the file fails it is applied back unchanged.
    PanelState panel = inputPanel()->state();
    try {
        const StoredSettings stored = ReadSettings(IniProfile::load(SettingsFile));
        const bool regionFound = RestoreSettings(stored, panel, m_session->selection());
        // A stored region that is missing after a start-up that lost some of the user's formulas
        // may be one of them: the stored settings are then kept as they are.
        m_restored = regionFound || !m_startDegraded;
    } catch (const LanhengError &e) {
        MessageHelpers::showError(this, e.message());
    }
    // The panel is applied whether or not restoring threw.
    inputPanel()->apply(panel);
    mirrorSelection(false);
    showSelectionMessages();
}

void TFormStormCalc::SaveSettings()
{
    // The file is loaded first, so the write starts from its current contents.
    IniProfile ini = IniProfile::load(SettingsFile);
    WriteSettings(ini, CurrentSettings(inputPanel()->state(), m_session->selection()));
    ini.save(SettingsFile);
}

void TFormStormCalc::endProgram(int exitCode)
{
    // m_ending is set at once so DeferredStart stops; the exit is posted on qApp so it still fires
    // after this window is gone.
    m_ending = true;
    QTimer::singleShot(0, qApp, [exitCode] { QCoreApplication::exit(exitCode); });
}

void TFormStormCalc::FormDestroy()
{
    // Whether the catalogue was open is read before closing it.
    const bool catalogueWasOpen = m_session->isOpen();
    m_session->closeCatalogue();
    // Only a start-up that restored the user's inputs has them on screen: saving after any other
    // would overwrite the last inputs with defaults or empty ones.
    if (m_started && catalogueWasOpen && m_restored && !SettingsFile.isEmpty()) {
        try {
            SaveSettings();
        } catch (const LanhengError &e) {
            // No parent is given because the window is being destroyed.
            MessageHelpers::showError(nullptr, QStringLiteral("无法保存设置：") + e.message());
        }
    }
}
