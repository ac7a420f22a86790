#include "UnitStormCalc.h"

#include "ui_UnitStormCalc.h"

#include "InputPanel.h"
#include "LanhengError.h"
#include "MessageHelpers.h"
#include "catalogue/BuiltInCatalogue.h"
#include "catalogue/CatalogueOpen.h"
#include "catalogue/CustomFormulaFile.h"
#include "platform/AppPaths.h"

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

namespace {
const int kClientWidth = 459;
const int kClientHeight = 623;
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
    resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
    setUpMenus();
    FormCreate(options);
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
        CatalogueFile = AppPaths::writeTemporaryFile(BuiltInCatalogueBytes());
    } catch (const LanhengError &e) {
        MessageHelpers::showError(this, e.message());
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
            IsLoading = false;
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
    }
    IsLoading = false;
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
        CustomFormulaLines = CustomFormulaFile::readLines(CustomFormulaFile);
    ProvinceList = BuildProvinceList(m_catalogue, CustomFormulaLines);

    ui->cbb_Province->clear();
    ui->cbb_Province->addItems(ProvinceList.values());
    if (ui->cbb_Province->count() > 0 && ui->cbb_Province->currentIndex() < 0)
        ui->cbb_Province->setCurrentIndex(0);
}

void TFormStormCalc::endProgram(int exitCode)
{
    m_ending = true;
    QTimer::singleShot(0, qApp, [exitCode] { QCoreApplication::exit(exitCode); });
}

void TFormStormCalc::FormDestroy()
{
    m_catalogue.close();
    if (!CatalogueFile.isEmpty())
        QFile::remove(CatalogueFile);
}
