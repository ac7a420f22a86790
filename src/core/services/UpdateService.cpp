/*
 * Carries out the update check and the installation. install checks the program folder and the
 * key, empties the "update" folder and passes it to fetchVerified, which downloads the package and
 * checks its signature; installVerified then unpacks it, plans from the package's file list and
 * hands the plan to UpdateInstaller::execute. One ProgressBar runs through these steps: the
 * download byte by byte, then fixed steps for unpacking, installing and tidying. cancel() sets
 * m_cancelled, which is tested after each transfer and after unpacking; a cancelled run returns a
 * report with cancelled set instead of throwing.
 */
#include "UpdateService.h"

#include "LanhengError.h"
#include "Minisign.h"
#include "ServerAddress.h"
#include "UpdateInstaller.h"
#include "platform/FileReplace.h"
#include "platform/Leftovers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The three steps after the download add up to kStepsAfterDownload (450,000 + 450,000 + 100,000 =
// 1,000,000). So a finished run whose server reported the package size ends with position equal to
// maximum.
constexpr qint64 kUnpackStep = 450000;
constexpr qint64 kInstallStep = 450000;
constexpr qint64 kTidyStep = 100000;
constexpr qint64 kMaxSignatureBytes = 16 * 1024;
constexpr qint64 kMaxListBytes = 1024 * 1024;
const QString kPackageName = QStringLiteral("update.zip");

// Removes the folder with everything in it; a link in its place is removed, not followed.
void removeFolder(const QString &folder)
{
    // The link test comes first because it does not follow the link. Removing only the link keeps
    // removeRecursively from deleting whatever the link points to.
    const QFileInfo info(folder);
    if (info.isSymLink())
        QFile::remove(info.filePath());
    else if (info.exists())
        QDir(folder).removeRecursively();
}

} // namespace

UpdateService::UpdateService(SiteSettings site, QString programFolder, Options options)
    : m_site(std::move(site)), m_programFolder(std::move(programFolder)), m_options(std::move(options)),
      m_http(m_options.http)
{
    // The folder is later joined to names by plain concatenation, as in m_programFolder +
    // "update/", so it must end in a slash.
    if (!m_programFolder.endsWith(QLatin1Char('/')))
        m_programFolder += QLatin1Char('/');
    if (m_options.runningExecutable.isEmpty())
        m_options.runningExecutable = QCoreApplication::applicationFilePath();
}

UpdateService::UpdateService(SiteSettings site, QString programFolder)
    : UpdateService(std::move(site), std::move(programFolder), Options{})
{
}

UpdateService::Check UpdateService::check()
{
    const QUrl url = ServerAddress::url(m_site.serverAddress, ServerAddress::kUpdateCheckPath);
    Check result;
    result.description = UpdateDescription::parse(m_http.get(url, UpdateDescription::kMaxAnswerBytes));
    result.newer = IsNewerVersion(result.description.version, m_options.ownVersion);
    return result;
}

void UpdateService::cancel()
{
    // The flag is set before the abort. The catch blocks around the transfers can then read
    // m_cancelled and treat the aborted transfer as a cancellation, not as a failure.
    m_cancelled = true;
    m_http.abort();
}

bool UpdateService::canInstallInto(const QString &programFolder)
{
    return FileReplace::canWriteIn(programFolder);
}

void UpdateService::requireProgramFolder(const QString &programFolder)
{
    const QFileInfo info(programFolder);
    if (!info.exists())
        throw LanhengError(QStringLiteral("程序文件夹“%1”不存在")
                               .arg(QDir::toNativeSeparators(QDir::cleanPath(programFolder))));
    if (!info.isDir())
        throw LanhengError(
            QStringLiteral("“%1”不是文件夹").arg(QDir::toNativeSeparators(QDir::cleanPath(programFolder))));
}

UpdateReport UpdateService::install(const QString &packageAddress, const Progress &progress)
{
    // The flag is reset so that a service reused after a cancelled run does not stop at once.
    m_cancelled = false;
    UpdateReport report;
    // Everything that needs no download is checked first: a package that cannot be verified is
    // not fetched at all.
    requireProgramFolder(m_programFolder);
    Leftovers::removeStale(Leftovers::Kind::InstallCopy, m_programFolder);
    if (!canInstallInto(m_programFolder))
        throw LanhengError(kPackageManagerMessage);
    Minisign::parsePublicKey(m_site.updatePublicKey);
    if (packageAddress.trimmed().isEmpty())
        throw LanhengError(QStringLiteral("更新信息中没有升级包的地址"));
    const QUrl packageUrl = ServerAddress::fromText(packageAddress);
    // The signature address is the trimmed package address with ".minisig" appended, e.g. "a.zip"
    // gives "a.zip.minisig".
    const QUrl signatureUrl = ServerAddress::fromText(packageAddress.trimmed() + QStringLiteral(".minisig"));

    // A fresh folder: nothing left from an earlier attempt can be taken for part of this package.
    const QString updateFolder = m_programFolder + QStringLiteral("update/");
    removeFolder(updateFolder);
    if (!QDir().mkpath(updateFolder))
        throw LanhengError(QStringLiteral("无法创建文件夹“%1”").arg(QDir::toNativeSeparators(updateFolder)));

    ProgressBar bar{progress};
    // m_cancelled is tested as well as the return value, so a cancel that comes after
    // fetchVerified's own last check still stops the run before anything is unpacked.
    if (!fetchVerified(packageUrl, signatureUrl, updateFolder, bar, report) || m_cancelled) {
        report.cancelled = true;
        return report;
    }
    try {
        installVerified(updateFolder, bar, report);
    } catch (const LanhengError &) {
        removeFolder(updateFolder);
        throw;
    }
    removeFolder(updateFolder);
    // The tidy step is skipped when installVerified stopped early on cancel, so a cancelled run
    // leaves the bar short of its maximum.
    if (!report.cancelled)
        bar.advance(kTidyStep);
    return report;
}

bool UpdateService::fetchVerified(const QUrl &packageUrl, const QUrl &signatureUrl,
                                  const QString &updateFolder, ProgressBar &bar, UpdateReport &report)
{
    const QString zipPath = updateFolder + kPackageName;
    try {
        m_http.download(packageUrl, zipPath, m_options.maxPackageBytes, [&](qint64 received, qint64 total) {
            // The maximum is recomputed on each callback. For example, a total of 20,000,000 bytes
            // gives 21,000,000. An unknown total (zero or negative) leaves only the 1,000,000
            // steps.
            bar.maximum = qMax<qint64>(total, 0) + kStepsAfterDownload;
            bar.set(received);
        });
    } catch (const LanhengError &) {
        if (m_cancelled) // the partial package stays, as after any cancelled download
            return false;
        removeFolder(updateFolder); // an incomplete package could never pass its check
        throw;
    }
    if (m_cancelled)
        return false;

    // A package that fails its check is deleted before anything is unpacked.
    try {
        QByteArray signature;
        try {
            // A fetch that failed because of cancel() is rethrown unchanged. The outer catch then
            // sees m_cancelled and returns false; any other failure gets a message saying that the
            // signature could not be fetched.
            signature = m_http.get(signatureUrl, kMaxSignatureBytes);
        } catch (const LanhengError &error) {
            if (m_cancelled)
                throw;
            throw LanhengError(QStringLiteral("无法取得升级包的签名：%1").arg(error.message()));
        }
        report.trustedComment = Minisign::verifyFile(zipPath, signature, m_site.updatePublicKey);
    } catch (const LanhengError &) {
        // The folder goes even when the run was cancelled, so a package whose check did not pass
        // never stays on disk.
        removeFolder(updateFolder);
        if (m_cancelled)
            return false;
        throw;
    }
    return true;
}

namespace {

void refuseUnsafe(const QList<PackageArchive::SkippedEntry> &entries)
{
    // An empty list passes. Otherwise every entry is named in one error, joined by "；".
    if (entries.isEmpty())
        return;
    throw LanhengError(QStringLiteral("升级包不完整或含有不安全的条目，未作任何改动：") +
                       PackageArchive::describe(entries).join(QStringLiteral("；")));
}

} // namespace

void UpdateService::installVerified(const QString &updateFolder, ProgressBar &bar, UpdateReport &report)
{
    const QString zipPath = updateFolder + kPackageName;
    const PackageArchive::UnpackResult unpacked =
        PackageArchive::unpack(zipPath, updateFolder, m_options.unpack, {kPackageName});
    // The archive is deleted as soon as it is unpacked, before any of the checks below, so only
    // its unpacked files remain in the folder.
    QFile::remove(zipPath);
    // A signed package with an entry that would have to be skipped is not the release its maker
    // meant: it is refused whole, before anything of the program folder changes.
    refuseUnsafe(unpacked.skipped);
    bar.advance(kUnpackStep);
    if (m_cancelled) {
        report.cancelled = true;
        return;
    }

    // read caps the list at kMaxListBytes; a longer list is cut at 1 MiB before it is parsed.
    QFile list(updateFolder + UpdateFileList::kPackageListName);
    if (!list.open(QIODevice::ReadOnly))
        throw LanhengError(QStringLiteral("升级包中没有文件清单 %1").arg(UpdateFileList::kPackageListName));
    const UpdateInstaller::Plan plan = UpdateInstaller::makePlan(
        UpdateFileList::parse(list.read(kMaxListBytes)), m_options.releaseFiles, updateFolder);
    refuseUnsafe(plan.skipped);
    if (plan.install.isEmpty())
        throw LanhengError(QStringLiteral("升级包的文件清单是空的"));
    QList<PackageArchive::SkippedEntry> missing;
    // Each planned file must be a regular file in the unpacked folder, not a link. All such faults
    // are collected and reported together, before execute touches the program folder.
    for (const QString &relative : plan.install) {
        const QFileInfo file(updateFolder + relative);
        if (!file.isFile() || file.isSymLink())
            missing.append({relative, QStringLiteral("升级包中没有这个文件")});
    }
    refuseUnsafe(missing);

    const UpdateInstaller::Result installed =
        UpdateInstaller::execute(plan, m_programFolder, updateFolder, m_options.runningExecutable);
    report.installed = installed.installed;
    report.removed = installed.removed;
    // Lines that execute skipped are added as descriptive text; they do not make the run fail.
    report.skipped << PackageArchive::describe(installed.skipped);
    report.programToStart = installed.programToStart;
    report.removeAfterExit = installed.removeAfterExit;
    bar.advance(kInstallStep);
}
