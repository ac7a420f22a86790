#include "UnitStormCalc.h"

#include "ui_UnitStormCalc.h"

#include "FormulaPanel.h"
#include "InputPanel.h"
#include "LanhengError.h"
#include "MessageHelpers.h"
#include "app/SettingsFile.h"
#include "calc/FlowReport.h"
#include "calc/StormCalc.h"
#include "catalogue/BuiltInCatalogue.h"
#include "catalogue/CatalogueOpen.h"
#include "catalogue/CustomFormulaFile.h"
#include "catalogue/RegionSelection.h"
#include "platform/AppPaths.h"
#include "platform/IniProfile.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>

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
    : QMainWindow(parent), ui(std::make_unique<Ui::TFormStormCalc>())
{
    ui->setupUi(this);
    QFont font;
    font.setFamilies({QStringLiteral("微软雅黑"), QStringLiteral("Microsoft YaHei"),
                      QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC")});
    font.setPixelSize(12);
    setFont(font);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    ui->centralwidget->setContentsMargins(4, 4, 4, 4);
    m_panel = new InputPanel(ui->GroupBox2);
    m_formulaPanel = new FormulaPanel(ui->PanelFormula);
    resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
    setUpMenus();
    FormCreate(options);
    connectSelectors();
}

TFormStormCalc::~TFormStormCalc()
{
    FormDestroy();
}

void TFormStormCalc::setUpMenus()
{
    // Entries whose windows are not built yet stay visible but disabled.
    for (QAction *action : {ui->menu_EditPipe, ui->menu_SaveBmp, ui->menu_SaveJpg, ui->menu_SavePng, ui->menu_Add,
                            ui->menu_modify, ui->menu_Del, ui->menu_PipeCalc, ui->menu_DitchCalc, ui->menu_HelpDoc,
                            ui->menu_CheckUpdate, ui->menu_QQGroup, ui->menu_About, ui->pm_SaveBmp, ui->pm_SaveJpg,
                            ui->pm_SavePng, ui->pm_Del})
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

void TFormStormCalc::FormCreate(const StartupOptions &options)
{
    IsLoading = true;
    m_site = SiteSettings::load(options.siteFile.isEmpty() ? SiteSettings::defaultPath() : options.siteFile);
    setWindowTitle(QStringLiteral("澜衡(%1)").arg(m_site.webAddress));

    try {
        SettingsFile = AppPaths::settingsFolder() + QStringLiteral("options.ini");
    } catch (const LanhengError &e) {
        MessageHelpers::showError(this, e.message());
    }
    ProgramFolder = options.programFolder.isEmpty() ? AppPaths::programFolder() : options.programFolder;
    if (!ProgramFolder.endsWith(QLatin1Char('/')))
        ProgramFolder += QLatin1Char('/');
    CustomFormulaFile = ProgramFolder + CustomFormulaFile::fileName();
    AppPaths::seedPicturesFolder(ProgramFolder);

    try {
        QByteArray catalogue = BuiltInCatalogueBytes();
        if (!options.catalogueSource.isEmpty()) {
            QFile source(options.catalogueSource);
            catalogue = source.open(QIODevice::ReadOnly) ? source.readAll() : QByteArray();
        }
        CatalogueFile = AppPaths::writeTemporaryFile(catalogue);
    } catch (const LanhengError &e) {
        MessageHelpers::showError(this, e.message());
    }

    m_pipes = PipeSource{&m_catalogue, ProgramFolder + CustomPipeFileName()};
    m_selection = std::make_unique<RegionSelection>(m_catalogue);
    m_selection->setShowAreaDefine(ui->menu_ShowAreaDefine->isChecked());
    m_selection->hooks.calculate = [this] {
        mirrorSelection(true);
        MyCalcFuncMain();
    };
    m_selection->hooks.clearResult = [this] { m_panel->Memo_Result->clear(); };

    m_calc = std::make_unique<StormCalc>(*m_selection);
    const QFont windowFont = font();
    m_calc->measure = ReportMeasure::pixels(
        [windowFont](const QString &text) { return QFontMetrics(windowFont).horizontalAdvance(text); });
    m_calc->flowReport = [this](TAllData &data, QString &calcText, int mode) {
        WriteFlowReport(data, calcText, mode, m_pipes, m_calc->measure);
    };
}

void TFormStormCalc::connectSelectors()
{
    connect(ui->cbb_Province, &QComboBox::activated, this,
            [this](int index) { runSelection([this, index] { m_selection->selectProvince(index); }); });
    connect(ui->cbb_City, &QComboBox::activated, this,
            [this](int index) { runSelection([this, index] { m_selection->selectCity(index); }); });
    connect(ui->ComboBoxFormulaInCity, &QComboBox::activated, this,
            [this](int index) { runSelection([this, index] { m_selection->selectFormula(index); }); });
    connect(ui->chk_ShowMainFOnly, &QCheckBox::clicked, this, [this](bool checked) {
        runSelection([this, checked] { m_selection->setShowMainFormulaOnly(checked); });
    });
    connect(ui->menu_ShowAreaDefine, &QAction::toggled, this,
            [this](bool checked) { m_selection->setShowAreaDefine(checked); });
    connect(m_panel->ComboBoxRepeatYear, &QComboBox::activated, this,
            [this](int index) { runSelection([this, index] { m_selection->selectRepeatYear(index); }); });
    connect(m_panel, &InputPanel::calculationRequested, this, &TFormStormCalc::MyCalcFuncMain);
}

template <typename Handler>
void TFormStormCalc::runSelection(Handler handler)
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
    const RegionSelection &s = *m_selection;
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

    QComboBox *years = m_panel->ComboBoxRepeatYear;
    if (s.repeatYearSelectorVisible()) {
        setItems(years, s.repeatYearItems(), s.repeatYearIndex());
        years->setGeometry(m_panel->EditRepeatYear->x(), m_panel->EditRepeatYear->y(),
                           m_panel->EditRepeatYear->width(), m_panel->EditRepeatYear->height());
        years->show();
        m_panel->EditRepeatYear->hide();
    } else {
        years->hide();
        m_panel->EditRepeatYear->setVisible(m_panel->mode() != 0);
    }
    if (applyRepeatYear && !s.editRepeatYearText().isEmpty())
        m_panel->EditRepeatYear->setText(s.editRepeatYearText());
    m_mirroring = false;
}

void TFormStormCalc::showSelectionMessages()
{
    for (const RegionSelection::Message &message : m_selection->takeMessages()) {
        if (message.kind == RegionSelection::Message::Warning)
            MessageHelpers::showWarning(this, message.text, message.title);
        else
            MessageHelpers::showInformation(this, message.text);
    }
}

void TFormStormCalc::MyCalcFuncMain()
{
    if (!m_calc)
        return;
    CalcInputs in;
    in.mode = m_panel->mode();
    in.EditRepeatYear = m_panel->EditRepeatYear->text();
    in.EditStormTime = m_panel->EditStormTime->text();
    in.EditFlowArea = m_panel->EditFlowArea->text();
    in.EditRunoffCoefficient = m_panel->EditRunoffCoefficient->text();
    in.EditHengGuanPoDu = m_panel->EditHengGuanPoDu->text();
    in.EditPipeNum = m_panel->EditPipeNum->text();
    in.EditFlowK = m_panel->EditFlowK->text();
    in.EditXuanDiaoGuanPoDu = m_panel->EditXuanDiaoGuanPoDu->text();
    in.EditGouKuan = m_panel->EditGouKuan->text();
    in.EditGouCuCaoXiShu = m_panel->EditGouCuCaoXiShu->text();
    in.EditBianPoXiShu = m_panel->EditBianPoXiShu->text();
    in.pipeMaterial = m_panel->cbb_Pipe->currentText();
    in.chk_CalcByInner = m_panel->chk_CalcByInner->isChecked();
    in.btn_StormTime = m_panel->btn_StormTime->text();
    in.btn_HengGuanPoDu = m_panel->btn_HengGuanPoDu->text();
    in.IsLoading = IsLoading;
    showOutcome(m_calc->MyCalcFuncMain(in));
    if (!m_mirroring)
        mirrorSelection(false);
}

void TFormStormCalc::showOutcome(const CalcOutcome &outcome)
{
    m_panel->hideBalloon();
    m_panel->Memo_Result->clear();
    m_formulaPanel->reset();
    if (outcome.captionsBuilt)
        m_formulaPanel->showFormula(outcome.captions);
    QString text = outcome.resultText;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    switch (outcome.kind) {
    case CalcOutcome::Idle:
        break;
    case CalcOutcome::Done:
        if (m_panel->mode() != 4)
            m_panel->Memo_Result->setPlainText(text);
        break;
    case CalcOutcome::InvalidInput:
        for (QLineEdit *edit : m_panel->edits()) {
            if (edit->objectName() == outcome.input)
                m_panel->showBalloon(edit, outcome.balloonText);
        }
        break;
    case CalcOutcome::NoFormula:
        m_formulaPanel->showText(outcome.panelText);
        break;
    case CalcOutcome::TableLookup:
        m_formulaPanel->showText(outcome.panelText);
        if (m_panel->mode() != 4)
            m_panel->Memo_Result->setPlainText(text);
        break;
    case CalcOutcome::Error:
        if (m_panel->mode() != 4)
            m_panel->Memo_Result->setPlainText(text);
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
    m_panel->fitResultArea();
}

void TFormStormCalc::DeferredStart()
{
    if (!m_deferredPending)
        return;
    m_deferredPending = false;

    if (!CatalogueFile.isEmpty()) {
        try {
            OpenCatalogue();
            if (!m_ending) {
                m_panel->setMaterials(LoadPipeMaterials(m_pipes));
                m_panel->RadioButton1Click(m_panel->RadioButton1);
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
    if (!CatalogueFile.isEmpty()) {
        ui->cbb_Province->setEnabled(true);
        ui->cbb_City->setEnabled(true);
        try {
            LoadSettings();
        } catch (const LanhengError &e) {
            MessageHelpers::showError(this, e.message());
        }
    }
    IsLoading = false;
    MyCalcFuncMain();
    m_started = true;
    Q_EMIT startupFinished();
}

void TFormStormCalc::OpenCatalogue()
{
    CatalogueOpenResult opened;
    try {
        opened = OpenCatalogueFile(m_catalogue, CatalogueFile, m_site.cataloguePassword);
    } catch (const LanhengError &e) {
        MessageHelpers::showError(this, e.message());
        endProgram(1);
        return;
    }
    if (opened.status == CatalogueOpenStatus::FileMissing) {
        MessageHelpers::showErrorWithTitle(this, kCatalogueMissingMessage, kCatalogueMissingTitle);
        endProgram(1);
        return;
    }
    if (opened.status == CatalogueOpenStatus::WrongVersion) {
        endProgram(1);
        return;
    }
    FormulaCount = opened.formulaCount;
    LastUpdateText = opened.lastUpdateText;

    if (QFile::exists(CustomFormulaFile))
        m_selection->setCustomFormulaLines(CustomFormulaFile::readLines(CustomFormulaFile));
    runSelection([this] { m_selection->fillProvinces(); });
}

void TFormStormCalc::LoadSettings()
{
    const StoredSettings s = ReadSettings(IniProfile::load(SettingsFile));
    ui->menu_ShowAreaDefine->setChecked(s.showAreaDefine);
    m_panel->selectMode(s.calcType);
    if (s.mainFormulaOnly != ui->chk_ShowMainFOnly->isChecked())
        runSelection([this, &s] { m_selection->setShowMainFormulaOnly(s.mainFormulaOnly); });
    if (s.calcByInner != m_panel->chk_CalcByInner->isChecked()) {
        m_panel->chk_CalcByInner->setChecked(s.calcByInner);
        m_panel->cbb_PipeChange();
    }
    if (!s.repeatYear.trimmed().isEmpty()) {
        m_panel->EditRepeatYear->setText(s.repeatYear);
        const int year = m_selection->repeatYearItems().indexOf(s.repeatYear);
        if (year >= 0)
            runSelection([this, year] { m_selection->selectRepeatYear(year); });
    }
    const std::pair<QLineEdit *, const QString *> texts[] = {
        {m_panel->EditStormTime, &s.stormTime},         {m_panel->EditFlowK, &s.flowK},
        {m_panel->EditFlowArea, &s.flowArea},           {m_panel->EditRunoffCoefficient, &s.runoffCoefficient},
        {m_panel->EditHengGuanPoDu, &s.outletSlope},    {m_panel->EditXuanDiaoGuanPoDu, &s.suspendedSlope},
        {m_panel->EditPipeNum, &s.pipeCount}};
    for (const auto &[edit, text] : texts) {
        if (!text->trimmed().isEmpty())
            edit->setText(*text);
    }
    m_panel->EditGouKuan->setText(s.ditchWidth);
    m_panel->EditGouCuCaoXiShu->setText(s.ditchRoughness);
    if (s.pipeIndex != -1) {
        m_panel->cbb_Pipe->setCurrentIndex(s.pipeIndex < m_panel->cbb_Pipe->count() ? s.pipeIndex : -1);
        m_panel->cbb_PipeChange();
    }

    restoreRegion(s);

    // A city whose return periods come from a list puts its first period into EditRepeatYear when
    // it is chosen; the stored period, when the list holds it, is the user's and wins.
    const int year = int(m_selection->repeatYearItems().indexOf(s.repeatYear));
    if (m_selection->repeatYearSelectorVisible() && year >= 0)
        runSelection([this, year] { m_selection->selectRepeatYear(year); });
}

void TFormStormCalc::restoreRegion(const StoredSettings &s)
{
    int province = -1;
    if (!s.province.trimmed().isEmpty()) {
        const QStringList &items = m_selection->provinceItems();
        for (int i = 0; i < items.size() && province < 0; ++i) {
            if (items.at(i).compare(s.province, Qt::CaseInsensitive) == 0)
                province = i;
        }
    }
    if (province < 0) {
        runSelection([this] { m_selection->selectProvince(0); });
        return;
    }
    runSelection([this, province] { m_selection->selectProvince(province); });
    const int city = s.city.trimmed().isEmpty() ? -1 : int(m_selection->cityItems().indexOf(s.city));
    runSelection([this, city] { m_selection->selectCity(city < 0 ? 0 : city); });
    if (city >= 0)
        m_selection->setFormulaIndex(s.formulaIndex < m_selection->formulaItems().size() ? s.formulaIndex : -1);
    mirrorSelection(false);
}

void TFormStormCalc::SaveSettings()
{
    StoredSettings s;
    s.showAreaDefine = ui->menu_ShowAreaDefine->isChecked();
    s.calcType = m_panel->mode();
    s.mainFormulaOnly = ui->chk_ShowMainFOnly->isChecked();
    s.calcByInner = m_panel->chk_CalcByInner->isChecked();
    s.repeatYear = m_panel->EditRepeatYear->text();
    s.stormTime = m_panel->EditStormTime->text();
    s.flowK = m_panel->EditFlowK->text();
    s.flowArea = m_panel->EditFlowArea->text();
    s.runoffCoefficient = m_panel->EditRunoffCoefficient->text();
    s.outletSlope = m_panel->EditHengGuanPoDu->text();
    s.suspendedSlope = m_panel->EditXuanDiaoGuanPoDu->text();
    s.pipeCount = m_panel->EditPipeNum->text();
    s.pipeIndex = m_panel->cbb_Pipe->currentIndex();
    s.ditchWidth = m_panel->EditGouKuan->text();
    s.ditchRoughness = m_panel->EditGouCuCaoXiShu->text();
    s.province = ui->cbb_Province->currentIndex() >= 0 ? ui->cbb_Province->currentText() : QString();
    s.city = ui->cbb_City->currentIndex() >= 0 ? ui->cbb_City->currentText() : QString();
    s.formulaIndex = ui->ComboBoxFormulaInCity->currentIndex();
    IniProfile ini = IniProfile::load(SettingsFile);
    WriteSettings(ini, s);
    ini.save(SettingsFile);
}

void TFormStormCalc::endProgram(int exitCode)
{
    m_ending = true;
    QTimer::singleShot(0, qApp, [exitCode] { QCoreApplication::exit(exitCode); });
}

void TFormStormCalc::FormDestroy()
{
    const bool catalogueWasOpen = m_catalogue.isOpen();
    m_catalogue.close();
    // A start-up that never got the catalogue open has nothing of the user's on screen: saving
    // then would overwrite the last inputs with empty ones.
    if (m_started && catalogueWasOpen && !SettingsFile.isEmpty()) {
        try {
            SaveSettings();
        } catch (const LanhengError &) {
            // Nothing is shown while the window is going away; the previous file stays whole.
        }
    }
    if (!CatalogueFile.isEmpty())
        QFile::remove(CatalogueFile);
}
