/*
 * Implements the services plug-in interface by handing each call to the service code linked into
 * this plug-in. Only the two SVG methods do work of their own, using Qt Svg.
 */
#include "ServicesPluginObject.h"

#include "services/HttpClient.h"

#include <QPainter>
#include <QSvgGenerator>
#include <QSvgRenderer>

void ServicesPluginObject::exportCalcBook(const CalcBookData &data, const QString &targetPath,
                                          const CalcBookOptions &options)
{
    ExportCalcBook(data, targetPath, options);
}

QString ServicesPluginObject::shareFormula(const FormulaShare::Request &request, const QUrl &uploadUrl,
                                           const QString &temporaryFolder)
{
    // The HTTP client lives only for this single share call.
    HttpClient client;
    return FormulaShare::share(request, uploadUrl, client, temporaryFolder);
}

void ServicesPluginObject::requireUpdateFolder(const QString &programFolder)
{
    UpdateService::requireProgramFolder(programFolder);
}

UpdateService::Check ServicesPluginObject::checkForUpdate(const SiteSettings &site,
                                                          const QString &programFolder)
{
    // A fresh UpdateService is built for each call, so nothing carries over from a check to an
    // install.
    return UpdateService(site, programFolder).check();
}

UpdateReport ServicesPluginObject::installUpdate(const SiteSettings &site, const QString &programFolder,
                                                 const QString &packageAddress)
{
    return UpdateService(site, programFolder).install(packageAddress);
}

std::unique_ptr<QPaintDevice> ServicesPluginObject::createSvgWriter(QIODevice *output, const QSizeF &points,
                                                                    const QString &title)
{
    auto svg = std::make_unique<QSvgGenerator>();
    svg->setOutputDevice(output);
    // At 72 dots per inch one unit is one point, so the size in points serves as the pixel size
    // and matches the view box.
    svg->setResolution(72);
    // toSize rounds each side, so 595.3×841.9 points becomes 595×842. The view box keeps the exact
    // size.
    svg->setSize(points.toSize());
    svg->setViewBox(QRectF(QPointF(0, 0), points));
    svg->setTitle(title);
    return svg;
}

void ServicesPluginObject::paintSvg(const QByteArray &source, QPainter &painter, const QRectF &bounds)
{
    QSvgRenderer renderer(source);
    // Source that does not parse draws nothing and leaves the painter's area untouched.
    if (renderer.isValid())
        renderer.render(&painter, bounds);
}
