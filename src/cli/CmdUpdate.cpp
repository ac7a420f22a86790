// update --check | update --install [--program-folder DIR]: the update window's check and
// installation without a window. An installation starts nothing afterwards.

#include "CliCommands.h"
#include "CliContext.h"

#include "LanhengError.h"
#include "platform/AppPaths.h"
#include "platform/SiteSettings.h"
#include "platform/UpdateHandOver.h"
#include "services/ServicesPlugin.h"

#include <QDir>

namespace {

const QString kUsage = QStringLiteral("update --check | update --install [--program-folder DIR]");

UsageError usage()
{
    return UsageError{QStringLiteral("用法：lanheng-cli ") + kUsage};
}

} // namespace

int RunUpdate(CliContext &context, const QStringList &words)
{
    const CliArgs args(words, {QStringLiteral("--program-folder")},
                       {QStringLiteral("--check"), QStringLiteral("--install")});
    args.expectPositional(0, kUsage);
    const bool install = args.has(QStringLiteral("--install"));
    if (install == args.has(QStringLiteral("--check")))
        throw usage();
    if (!install && args.has(QStringLiteral("--program-folder")))
        throw usage();

    // The site settings and the program folder only: the catalogue is not opened.
    const SessionOptions &options = context.options();
    const SiteSettings site =
        SiteSettings::load(options.siteFile.isEmpty() ? SiteSettings::defaultPath() : options.siteFile);
    QString folder = args.value(QStringLiteral("--program-folder"), options.programFolder);
    if (folder.isEmpty())
        folder = AppPaths::programFolder();
    // Said before the server is asked: nothing can be installed there.
    // The online services are a plug-in of their own: the other commands never load them.
    ServicesPlugin &services = ServicesPlugin::load();
    if (install)
        services.requireUpdateFolder(folder);

    const UpdateService::Check check = services.checkForUpdate(site, folder);
    if (!check.newer) {
        PrintLine(UpdateService::kUpToDateMessage);
        return 0;
    }
    const UpdateDescription &description = check.description;
    if (!install) {
        PrintLine(QStringLiteral("新版本：") + description.version);
        for (const QString &line : description.whatIsNew)
            PrintLine(line);
        return 0;
    }

    const UpdateReport report = services.installUpdate(site, folder, description.packageAddress);
    if (report.cancelled) // a signal ended the transfer
        throw LanhengError(HttpClient::kCancelledMessage);
    for (const QString &file : report.installed)
        PrintLine(QStringLiteral("已安装：") + file);
    for (const QString &file : report.removed)
        PrintLine(QStringLiteral("已删除：") + file);
    for (const QString &entry : report.skipped)
        PrintError(QStringLiteral("未安装：") + entry);
    // The old executable that could not go while it ran (Windows) goes once this tool has ended.
    if (!report.removeAfterExit.isEmpty() && !UpdateHandOver::removeAfterExit(folder, report.removeAfterExit))
        PrintError(QStringLiteral("无法删除旧版本的文件：") +
                   report.removeAfterExit.join(QStringLiteral("、")));
    // A file that could not be put in place keeps the old release's files: not an upgrade.
    if (!report.skipped.isEmpty()) {
        PrintError(QStringLiteral("出错：升级没有完成，旧版本的文件已保留"));
        return 1;
    }
    PrintLine(QStringLiteral("已升级到版本 %1").arg(description.version));
    return 0;
}
