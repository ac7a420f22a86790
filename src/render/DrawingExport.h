#pragma once

#include <QByteArray>
#include <QSizeF>
#include <QString>

#include <functional>

class QPainter;

// One picture, painted in points, written as SVG, PNG or PDF: the window's export and lanheng-cli
// call the same painter function for every format.
namespace DrawingExport {

enum class Format { Unknown, Svg, Png, Pdf };

// The format the file name's extension names, in any case.
Format formatOf(const QString &fileName);
// "无法识别的图片格式“x.bmp”：请使用 .svg、.png 或 .pdf".
QString unknownFormatMessage(const QString &fileName);

// The painter gets a device scaled to points with (0, 0) at the picture's top left.
using PaintFunction = std::function<void(QPainter &)>;

// The file's bytes. A PNG is drawn at 144 dpi, less for a very large picture so that it stays
// within about 40 million pixels.
QByteArray render(Format format, const QSizeF &points, const PaintFunction &paint, const QString &title);
// Renders and replaces the file whole or not at all. Throws LanhengError with the system's file
// message, or unknownFormatMessage() for another extension.
void save(const QString &fileName, const QSizeF &points, const PaintFunction &paint, const QString &title);

} // namespace DrawingExport
