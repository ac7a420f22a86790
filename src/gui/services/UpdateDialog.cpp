#include "UpdateDialog.h"

#include "ui_UpdateDialog.h"

#include "LanhengError.h"
#include "platform/UpdateHandOver.h"
#include "widgets/InputBlock.h"
#include "widgets/MessageHelpers.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <limits>

namespace {
// The full progress bar stays in sight this long before the program ends.
const int kEndPauseMs = 600;
} // namespace

UpdateDialog::UpdateDialog(const SiteSettings &site, const QString &programFolder, QWidget *owner,
                           const UpdateService::Options &options)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint),
      ui(std::make_unique<Ui::UpdateDialog>()), m_programFolder(programFolder),
      m_service(std::make_unique<UpdateService>(site, programFolder, options))
{
    ui->setupUi(this);
    if (owner)
        setFont(owner->font());
    setFixedSize(size());
    // The what-is-new text on the colour of tool tips.
    QPalette memo = ui->Memo_WhatNew->palette();
    memo.setColor(QPalette::Base, memo.color(QPalette::ToolTipBase));
    memo.setColor(QPalette::Text, memo.color(QPalette::ToolTipText));
    ui->Memo_WhatNew->setPalette(memo);

    // An installation the program cannot replace is updated by the system's package manager.
    const bool installable = UpdateService::canInstallInto(programFolder);
    ui->Button_OK->setVisible(installable);
    ui->Label_PackageManager->setVisible(!installable);
    if (!installable)
        ui->Label_PackageManager->setText(UpdateService::kPackageManagerMessage);
    connect(ui->Button_OK, &QPushButton::clicked, this, &UpdateDialog::Button_OKClick);
    connect(ui->Button_Cancle, &QPushButton::clicked, this, &UpdateDialog::reject);

    FormCreate();
}

UpdateDialog::~UpdateDialog() = default;

void UpdateDialog::FormCreate()
{
    m_show = true;
    Bool_UserAbort = false;
    try {
        UpdateService::Check check;
        {
            InputBlock block;
            check = m_service->check();
        }
        ui->ProgressBar1->setValue(0);
        ini_DownZipURL = check.description.packageAddress;
        if (check.newer) {
            ui->Memo_WhatNew->setPlainText(check.description.whatIsNew.join(QLatin1Char('\n')));
        } else {
            m_show = false;
            MessageHelpers::showInformation(parentWidget(), UpdateService::kUpToDateMessage);
        }
    } catch (const LanhengError &e) {
        // The window still opens, with its design text and no package address.
        MessageHelpers::showError(parentWidget(), e.message());
    }
}

void UpdateDialog::setProgress(qint64 position, qint64 maximum)
{
    // The bar counts in int: a package beyond its range is shown in coarser steps.
    const qint64 scale = maximum / std::numeric_limits<int>::max() + 1;
    ui->ProgressBar1->setRange(0, int(maximum / scale));
    ui->ProgressBar1->setValue(int(qBound<qint64>(0, position, maximum) / scale));
}

void UpdateDialog::Button_OKClick()
{
    MessageHelpers::showInformation(this, UpdateService::kProtectionNotice);
    ui->Button_OK->setEnabled(false); // for the rest of the window's life
    UpdateReport report;
    try {
        report = m_service->install(
            ini_DownZipURL, [this](qint64 position, qint64 maximum) { setProgress(position, maximum); });
    } catch (const LanhengError &e) {
        if (!Bool_UserAbort) // "取消" ends the installation without a message
            MessageHelpers::showError(this, e.message());
        return;
    }
    if (report.cancelled || Bool_UserAbort)
        return;
    finishInstallation(report);
}

void UpdateDialog::finishInstallation(const UpdateReport &report)
{
    if (!report.skipped.isEmpty())
        MessageHelpers::showInformation(this, QStringLiteral("升级包中以下内容没有安装：\n") +
                                                  report.skipped.join(QLatin1Char('\n')));
    // Files that cannot go while this program runs (its executable on Windows) go after it ends;
    // one that cannot be removed stays, as any old file the installation could not delete.
    UpdateHandOver::removeAfterExit(m_programFolder, report.removeAfterExit);
    if (report.programToStart.isEmpty()) {
        MessageHelpers::showInformation(this, QStringLiteral("升级已完成，请重新启动程序"));
    } else if (!QProcess::startDetached(report.programToStart, {}, QFileInfo(report.programToStart).path())) {
        MessageHelpers::showError(this, QStringLiteral("无法启动新版本的程序“%1”，请手动启动")
                                            .arg(QDir::toNativeSeparators(report.programToStart)));
    }
    m_installed = true;
    QEventLoop pause;
    QTimer::singleShot(kEndPauseMs, &pause, &QEventLoop::quit);
    pause.exec();
    accept();
}

void UpdateDialog::reject()
{
    Bool_UserAbort = true;
    m_service->cancel(); // drops the connection when a transfer runs
    QDialog::reject();
}
