#pragma once

#include "HttpClient.h"
#include "PackageArchive.h"
#include "UpdateDescription.h"
#include "UpdateFileList.h"
#include "platform/SiteSettings.h"

#include <QString>
#include <QStringList>

#include <functional>

// The update check and installation, for the update window and for `lanheng-cli update`.
//
//     UpdateService service(site, AppPaths::programFolder());
//     const UpdateService::Check check = service.check();          // throws LanhengError
//     if (!check.newer) → "已经是最新版本了"
//     if (!UpdateService::canInstallInto(folder)) → kPackageManagerMessage instead of "升级"
//     const UpdateReport report = service.install(check.description.packageAddress,
//                                                 [&](qint64 position, qint64 maximum) { … });
//     if (report.cancelled) → stop without a message
//     the window: UpdateHandOver::removeAfterExit(folder, report.removeAfterExit), start
//     report.programToStart, end; the CLI starts nothing.
//
// "取消" calls cancel(), which also aborts a running transfer. Transfers run an event loop inside,
// so the window stays live; nothing is written outside the folder "update" of the program folder
// before the package's signature has been verified.
struct UpdateReport
{
    bool cancelled = false;
    QStringList installed;       // relative paths of the files put in place
    QStringList removed;         // relative paths of the old release's files removed
    QStringList skipped;         // "“name”：reason" of package entries and list lines not installed
    QString programToStart;      // absolute path; empty when the package has no program
    QStringList removeAfterExit; // old files that go once the program has ended (Windows)
    QString trustedComment;      // of the package's signature
};

class UpdateService
{
public:
    struct Options
    {
        HttpClient::Options http;
        PackageArchive::Limits unpack;
        qint64 maxPackageBytes = qint64(512) * 1024 * 1024;
        QStringList releaseFiles = UpdateFileList::builtIn(); // the running release's file list
        QString runningExecutable;                            // empty: this program's own file
        QString ownVersion = kProgramVersion;
    };

    struct Check
    {
        bool newer = false;
        UpdateDescription description;
    };

    // The progress bar's position and maximum: the download byte by byte, with 1,000,000 more for
    // the steps after it (450,000 unpacking, 450,000 installing, 100,000 tidying up).
    using Progress = std::function<void(qint64 position, qint64 maximum)>;

    static inline const QString kUpToDateMessage = QStringLiteral("已经是最新版本了");
    static inline const QString kPackageManagerMessage =
        QStringLiteral("这份安装由系统的软件包管理器更新，请用软件包管理器升级到新版本");
    // Shown by the update window before the download begins.
    static inline const QString kProtectionNotice =
        QStringLiteral("防护软件可能影响自动升级\n如不能正常升级，请关闭防护软件或直接到网站下载");
    static constexpr qint64 kStepsAfterDownload = 1000000;

    UpdateService(SiteSettings site, QString programFolder, Options options);
    UpdateService(SiteSettings site, QString programFolder);

    // Asks the server for the latest version. Throws LanhengError on any failure.
    Check check();

    // Downloads, verifies, unpacks and installs the package. Returns with cancelled set when
    // cancel() was called; throws LanhengError on any failure.
    UpdateReport install(const QString &packageAddress, const Progress &progress = {});

    void cancel();
    bool isCancelled() const { return m_cancelled; }

    // False when this program's files cannot be replaced (an installation under /usr, a
    // write-protected folder): then kPackageManagerMessage is shown instead of "升级".
    static bool canInstallInto(const QString &programFolder);
    // Throws LanhengError "程序文件夹“…”不存在" when the folder is missing or is no folder: a
    // mistyped folder is not a package-managed installation.
    static void requireProgramFolder(const QString &programFolder);

private:
    // The position and maximum reported to the progress callback.
    struct ProgressBar
    {
        const Progress &callback;
        qint64 position = 0;
        qint64 maximum = kStepsAfterDownload;
        void set(qint64 value)
        {
            position = value;
            if (callback)
                callback(position, maximum);
        }
        void advance(qint64 step) { set(position + step); }
    };
    // Downloads the package into updateFolder and checks its signature; false when cancelled.
    // A package that fails is deleted with the folder.
    bool fetchVerified(const QUrl &packageUrl, const QUrl &signatureUrl, const QString &updateFolder,
                       ProgressBar &bar, UpdateReport &report);
    // Unpacks the verified package and installs it.
    void installVerified(const QString &updateFolder, ProgressBar &bar, UpdateReport &report);

    SiteSettings m_site;
    QString m_programFolder;
    Options m_options;
    HttpClient m_http;
    bool m_cancelled = false;
};
