#pragma once

#include "platform/SiteSettings.h"
#include "services/UpdateService.h"

#include <QDialog>

#include <memory>

namespace Ui {
class UpdateDialog;
}

// The update window "自动升级". It is made for one check and destroyed after it: creating it asks
// the server (the user's input waits meanwhile) and says "已经是最新版本了" or "出错：…" itself; the
// owner shows it only when isToBeShown(). "升级" downloads, verifies and installs the package with
// the progress bar running over the download and the three steps after it, starts the new program
// and closes with isInstalled() set, after which the owner ends the program. "取消" aborts a running
// transfer and closes the window. When the program folder cannot be written (an installation made
// by the system's package manager) the window says so in place of "升级".
class UpdateDialog : public QDialog
{
    Q_OBJECT

public:
    UpdateDialog(const SiteSettings &site, const QString &programFolder, QWidget *owner,
                 const UpdateService::Options &options = {});
    ~UpdateDialog() override;

    // The show flag: set unless the check found no newer version.
    bool isToBeShown() const { return m_show; }
    // An installation succeeded and the new program has been started: the program is to end.
    bool isInstalled() const { return m_installed; }

    // "升级": download, verify, install, start the new program.
    void Button_OKClick();
    // "取消" (also Esc and the close box): aborts a running transfer and closes.
    void reject() override;

private:
    // The check, run while the window is created.
    void FormCreate();
    void setProgress(qint64 position, qint64 maximum);
    void finishInstallation(const UpdateReport &report);

    std::unique_ptr<Ui::UpdateDialog> ui;
    QString m_programFolder;
    std::unique_ptr<UpdateService> m_service;
    QString ini_DownZipURL;
    bool Bool_UserAbort = false;
    bool m_show = true;
    bool m_installed = false;
};
