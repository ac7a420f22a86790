#pragma once

#include "network/CalcBook.h"
#include "platform/PluginLoader.h"
#include "services/FormulaShare.h"
#include "services/UpdateService.h"

#include <QObject>

#include <memory>

class QIODevice;
class QPaintDevice;
class QPainter;
class QRectF;
class QSizeF;

// What the window and lanheng-cli ask of the services plug-in (lanheng-services): everything that
// needs Qt Network, libzip, libsodium or Qt Svg. The program calls these instead of the services
// themselves, so that none of those libraries is loaded before the user asks for one of them.
// Errors arrive as LanhengError, as from the services.
class ServicesPlugin
{
public:
    virtual ~ServicesPlugin() = default;

    // ExportCalcBook.
    virtual void exportCalcBook(const CalcBookData &data, const QString &targetPath,
                                const CalcBookOptions &options) = 0;
    // FormulaShare::share over a new HttpClient.
    virtual QString shareFormula(const FormulaShare::Request &request, const QUrl &uploadUrl,
                                 const QString &temporaryFolder) = 0;

    // UpdateService::requireProgramFolder, check and install, each with a service of its own.
    virtual void requireUpdateFolder(const QString &programFolder) = 0;
    virtual UpdateService::Check checkForUpdate(const SiteSettings &site, const QString &programFolder) = 0;
    virtual UpdateReport installUpdate(const SiteSettings &site, const QString &programFolder,
                                       const QString &packageAddress) = 0;

    // A device that writes what is painted on it to output as SVG once the painter has ended: a
    // picture of points (72 dpi) with that view box, under the title.
    virtual std::unique_ptr<QPaintDevice> createSvgWriter(QIODevice *output, const QSizeF &points,
                                                          const QString &title) = 0;
    // Paints the SVG document into bounds; nothing for a document that cannot be read.
    virtual void paintSvg(const QByteArray &source, QPainter &painter, const QRectF &bounds) = 0;

    // The plug-in, loaded on first use. Throws LanhengError when it is missing.
    static ServicesPlugin &load();
};

#define LanhengServicesPlugin_iid "cn.tarmon.lanheng.ServicesPlugin/1"
Q_DECLARE_INTERFACE(ServicesPlugin, LanhengServicesPlugin_iid)

inline ServicesPlugin &ServicesPlugin::load()
{
    return PluginLoader::load<ServicesPlugin>(QStringLiteral("lanheng-services"),
                                              QStringLiteral("联网与文件导出服务"));
}
