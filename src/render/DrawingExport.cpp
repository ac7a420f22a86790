/*
 * Turns one paint function into the bytes of an SVG, PNG or PDF picture and writes them to a file.
 * The file name's extension picks the format. save() asks formatOf() for the format and refuses an
 * unknown one before anything is drawn. It then hands render()'s complete buffer to
 * SaveFileAtomically, so a failure while painting leaves any old file untouched. Every format
 * paints into an in-memory QBuffer. SVG and PDF scale the painter from the device's logical
 * resolution to points; PNG scales by its own chosen dpi.
 */
#include "DrawingExport.h"

#include "LanhengError.h"
#include "NetworkDrawing.h"
#include "platform/AtomicSave.h"
#include "services/ServicesPlugin.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cmath>

namespace DrawingExport {

Format formatOf(const QString &fileName)
{
    // QFileInfo's suffix is the text after the last dot of the file's own name, lowered here, so
    // "plan.PNG" gives "png". A name without a dot gives an empty suffix and so Unknown.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QStringLiteral("svg"))
        return Format::Svg;
    if (suffix == QStringLiteral("png"))
        return Format::Png;
    if (suffix == QStringLiteral("pdf"))
        return Format::Pdf;
    return Format::Unknown;
}

QString unknownFormatMessage(const QString &fileName)
{
    return QStringLiteral("无法识别的图片格式“%1”：请使用 .svg、.png 或 .pdf")
        .arg(QDir::toNativeSeparators(fileName));
}

QByteArray render(Format format, const QSizeF &points, const PaintFunction &paint, const QString &title)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Unknown paints nothing and returns an empty array; save() never reaches this case because it
    // throws first.
    switch (format) {
    case Format::Svg: {
        // Qt Svg is loaded with the services plug-in, on the first SVG written.
        const std::unique_ptr<QPaintDevice> svg =
            ServicesPlugin::load().createSvgWriter(&buffer, points, title);
        // The painter is declared after the unique_ptr, so it is destroyed first and finishes its
        // drawing before the SVG device is released.
        QPainter painter(svg.get());
        DrawingUnits::scaleToPoints(painter);
        paint(painter);
        break;
    }
    case Format::Png: {
        double dpi = 144.0;
        // At 144 dpi each point is two pixels, so the count is width × height × 4. For example,
        // 5000 × 4000 points gives 80e6 pixels, so dpi becomes 144 × √0.5 ≈ 101.8 and the image is
        // 7071 × 5657, about 40e6.
        const double pixels = points.width() * points.height() * (dpi / 72) * (dpi / 72);
        if (pixels > 40e6)
            dpi *= std::sqrt(40e6 / pixels);
        // qCeil rounds each side up. qMax keeps a zero-sized picture at one pixel, so the QImage
        // is never empty.
        QImage image(qMax(1, qCeil(points.width() * dpi / 72)), qMax(1, qCeil(points.height() * dpi / 72)),
                     QImage::Format_RGB32);
        // The stored resolution is dpi over metres, e.g. 144 / 0.0254 ≈ 5669 dots per metre.
        image.setDotsPerMeterX(qRound(dpi / 0.0254));
        image.setDotsPerMeterY(qRound(dpi / 0.0254));
        // The image's pixels start undefined, so the white background is painted before any
        // drawing.
        image.fill(Qt::white);
        {
            // The inner block ends the painter before image.save(), so the saved picture holds
            // every stroke.
            QPainter painter(&image);
            painter.scale(dpi / 72, dpi / 72);
            paint(painter);
        }
        image.save(&buffer, "PNG");
        break;
    }
    case Format::Pdf: {
        QPdfWriter pdf(&buffer);
        pdf.setTitle(title);
        pdf.setCreator(QStringLiteral("澜衡"));
        // At a 72 dpi resolution one device unit is one point, and with zero margins the page is
        // exactly `points` big with (0, 0) at its top left.
        pdf.setResolution(72);
        pdf.setPageLayout(
            QPageLayout(QPageSize(points, QPageSize::Point), QPageLayout::Portrait, QMarginsF()));
        QPainter painter(&pdf);
        DrawingUnits::scaleToPoints(painter);
        paint(painter);
        break;
    }
    case Format::Unknown:
        break;
    }
    return bytes;
}

void save(const QString &fileName, const QSizeF &points, const PaintFunction &paint, const QString &title)
{
    const Format format = formatOf(fileName);
    // Checking first means no painting happens for a name that cannot be written.
    if (format == Format::Unknown)
        throw LanhengError(unknownFormatMessage(fileName));
    SaveFileAtomically(fileName, render(format, points, paint, title));
}

} // namespace DrawingExport
