#include "UnitStormCalc.h"

#include "ui_UnitStormCalc.h"

#include "InputPanel.h"
#include "LanhengError.h"
#include "calc/StormCalc.h"
#include "catalogue/RegionSelection.h"
#include "network/SegmentPanel.h"
#include "platform/AppPaths.h"
#include "platform/IniProfile.h"
#include "session/SettingsRestore.h"
#include "widgets/FormulaPanel.h"
#include "widgets/MessageHelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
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

TFormStormCalc::TFormStormCalc(const StartupOptions &options, QWidget *parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::TFormStormCalc>()),
      m_session(std::make_unique<Session>(options))
{
    ui->setupUi(this);
    QFont font;
    font.setFamilies({QStringLiteral("微软雅黑"), QStringLiteral("Microsoft YaHei"),
                      QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC")});
    font.setPixelSize(12);
    setFont(font);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    ui->centralwidget->setContentsMargins(4, 4, 4, 4);
    m_formulaPanel = new FormulaPanel(ui->PanelFormula);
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
    for (QAction *action : {ui->menu_EditPipe, ui->menu_SaveBmp, ui->menu_SaveJpg, ui->menu_SavePng,
                            ui->menu_Add, ui->menu_modify, ui->menu_Del, ui->menu_PipeCalc,
                            ui->menu_DitchCalc, ui->menu_HelpDoc, ui->menu_CheckUpdate, ui->menu_QQGroup,
                            ui->menu_About, ui->pm_SaveBmp, ui->pm_SaveJpg, ui->pm_SavePng, ui->pm_Del})
        action->setEnabled(false);
    connect(ui->Menu_Exit, &QAction::triggered, this, &QWidget::close);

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

void TFormStormCalc::FormCreate()
{
    IsLoading = true;
    setWindowTitle(QStringLiteral("澜衡(%1)").arg(m_session->site().webAddress));

    try {
        SettingsFile = AppPaths::settingsFolder() + QStringLiteral("options.ini");
    } catch (const LanhengError &e) {
        MessageHelpers::showError(this, e.message());
    }
    AppPaths::seedPicturesFolder(m_session->programFolder());
    try {
        m_session->writeCatalogue();
    } catch (const LanhengError &e) {
        MessageHelpers::showError(this, e.message());
    }

    RegionSelection &selection = m_session->selection();
    selection.setShowAreaDefine(ui->menu_ShowAreaDefine->isChecked());
    selection.hooks.calculate = [this] {
        mirrorSelection(true);
        MyCalcFuncMain();
    };
    selection.hooks.clearResult = [this] { inputPanel()->clearResult(); };
    const QFont windowFont = font();
    m_session->setReportMeasure(ReportMeasure::pixels(
        [windowFont](const QString &text) { return QFontMetrics(windowFont).horizontalAdvance(text); }));
}

void TFormStormCalc::connectSelectors()
{
    RegionSelection *selection = &m_session->selection();
    connect(ui->cbb_Province, &QComboBox::activated, this, [this, selection](int index) {
        runSelection([selection, index] { selection->selectProvince(index); });
    });
    connect(ui->cbb_City, &QComboBox::activated, this, [this, selection](int index) {
        runSelection([selection, index] { selection->selectCity(index); });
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
    connect(inputPanel(), &InputPanel::calculationRequested, this, &TFormStormCalc::MyCalcFuncMain);
}

void TFormStormCalc::setUpSegmentPanel()
{
    QFrame *frame = inputPanel()->segmentPanel();
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    m_segmentPanel = new SegmentPanel(*m_session, inputPanel(), frame);
    layout->addWidget(m_segmentPanel);
    // After a run the formula panel and the selectors show the last segment's calculation; its
    // error, if any, the run has already reported.
    connect(m_segmentPanel, &SegmentPanel::calculated, this, [this](const CalcOutcome &last) {
        CalcOutcome shown = last;
        if (shown.kind == CalcOutcome::Error)
            shown.kind = CalcOutcome::Idle;
        showOutcome(shown);
        mirrorSelection(false);
    });
}

template <typename Handler> void TFormStormCalc::runSelection(Handler handler)
{
    if (m_mirroring)
        return;
    try {
        handler();
    } catch (const LanhengError &e) {
        MessageHelpers::showError(this, e.message());
    }
    mirrorSelection(false);
    showSelectionMessages();
}

void TFormStormCalc::mirrorSelection(bool applyRepeatYear)
{
    m_mirroring = true;
    const RegionSelection &s = m_session->selection();
    setItems(ui->cbb_Province, s.provinceItems(), s.provinceIndex());
    setItems(ui->cbb_City, s.cityItems(), s.cityIndex());
    QStringList formulaTexts;
    for (const RegionSelection::FormulaItem &item : s.formulaItems())
        formulaTexts << item.text;
    setItems(ui->ComboBoxFormulaInCity, formulaTexts, s.formulaIndex());
    ui->ComboBoxFormulaInCity->setEnabled(s.formulaSelectorEnabled());
    ui->ComboBoxFormulaInCity->setToolTip(s.formulaSelectorHint());
    ui->Label_Notice->setText(s.noticeCaption());
    ui->PanelFormula->setVisible(s.formulaPanelVisible());
    ui->ButtonModify->setEnabled(s.modifyEnabled());
    ui->chk_ShowMainFOnly->setChecked(s.showMainFormulaOnly());
    ui->menu_ShowAreaDefine->setChecked(s.showAreaDefine());

    if (s.repeatYearSelectorVisible())
        inputPanel()->showRepeatYearList(s.repeatYearItems(), s.repeatYearIndex());
    else
        inputPanel()->hideRepeatYearList();
    if (applyRepeatYear && !s.editRepeatYearText().isEmpty())
        inputPanel()->setRepeatYearText(s.editRepeatYearText());
    m_mirroring = false;
}

void TFormStormCalc::showSelectionMessages()
{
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
    in.IsLoading = IsLoading;
    showOutcome(m_session->calculate(in));
    if (!m_mirroring)
        mirrorSelection(false);
}

void TFormStormCalc::showOutcome(const CalcOutcome &outcome)
{
    InputPanel *panel = inputPanel();
    panel->hideBalloon();
    panel->clearResult();
    m_formulaPanel->reset();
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
    if (m_deferredPending && !event->spontaneous()) {
        if (QScreen *screen = this->screen())
            move(screen->availableGeometry().center() - rect().center());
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
    if (!m_deferredPending)
        return;
    m_deferredPending = false;

    const bool written = !m_session->catalogueFile().isEmpty();
    if (written) {
        try {
            OpenCatalogue();
            if (!m_ending) {
                inputPanel()->setMaterials(m_session->pipeMaterials());
                inputPanel()->selectMode(CalcMode::RoofSingleOutlet);
                IsLoading = false;
                MyCalcFuncMain();
            }
        } catch (const LanhengError &e) {
            MessageHelpers::showError(this, e.message());
        }
    }
    if (m_ending)
        return;

    IsLoading = true;
    if (written) {
        ui->cbb_Province->setEnabled(true);
        ui->cbb_City->setEnabled(true);
        LoadSettings();
    }
    IsLoading = false;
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
    m_session->loadCustomFormulas();
    runSelection([this] { m_session->selection().fillProvinces(); });
}

void TFormStormCalc::LoadSettings()
{
    PanelState panel = inputPanel()->state();
    try {
        const StoredSettings stored = ReadSettings(IniProfile::load(SettingsFile));
        RestoreSettings(stored, panel, m_session->selection());
        m_restored = true;
    } catch (const LanhengError &e) {
        MessageHelpers::showError(this, e.message());
    }
    inputPanel()->apply(panel);
    mirrorSelection(false);
    showSelectionMessages();
}

void TFormStormCalc::SaveSettings()
{
    IniProfile ini = IniProfile::load(SettingsFile);
    WriteSettings(ini, CurrentSettings(inputPanel()->state(), m_session->selection()));
    ini.save(SettingsFile);
}

void TFormStormCalc::endProgram(int exitCode)
{
    m_ending = true;
    QTimer::singleShot(0, qApp, [exitCode] { QCoreApplication::exit(exitCode); });
}

void TFormStormCalc::FormDestroy()
{
    const bool catalogueWasOpen = m_session->isOpen();
    m_session->closeCatalogue();
    // Only a start-up that restored the user's inputs has them on screen: saving after any other
    // would overwrite the last inputs with defaults or empty ones.
    if (m_started && catalogueWasOpen && m_restored && !SettingsFile.isEmpty()) {
        try {
            SaveSettings();
        } catch (const LanhengError &e) {
            MessageHelpers::showError(nullptr, QStringLiteral("无法保存设置：") + e.message());
        }
    }
}
