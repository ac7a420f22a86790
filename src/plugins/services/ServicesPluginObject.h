/*
 * Declares the object that Qt's plug-in loader creates for the services plug-in. Q_PLUGIN_METADATA
 * ties it to the interface id, and Q_INTERFACES lets qobject_cast find ServicesPlugin on the
 * loaded instance. Each override forwards to the service code in the matching source file.
 */
#pragma once

#include "services/ServicesPlugin.h"

// The root object of lanheng-services: the services themselves, linked into the plug-in only.
class ServicesPluginObject : public QObject, public ServicesPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID LanhengServicesPlugin_iid)
    Q_INTERFACES(ServicesPlugin)

public:
    void exportCalcBook(const CalcBookData &data, const QString &targetPath,
                        const CalcBookOptions &options) override;
    QString shareFormula(const FormulaShare::Request &request, const QUrl &uploadUrl,
                         const QString &temporaryFolder) override;
    void requireUpdateFolder(const QString &programFolder) override;
    UpdateService::Check checkForUpdate(const SiteSettings &site, const QString &programFolder) override;
    UpdateReport installUpdate(const SiteSettings &site, const QString &programFolder,
                               const QString &packageAddress) override;
    // Returns an SVG generator measured in points that writes to output. The caller owns the
    // generator.
    std::unique_ptr<QPaintDevice> createSvgWriter(QIODevice *output, const QSizeF &points,
                                                  const QString &title) override;
    void paintSvg(const QByteArray &source, QPainter &painter, const QRectF &bounds) override;
};
