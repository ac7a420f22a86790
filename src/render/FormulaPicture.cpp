/*
 * Draws a formula as a small raster picture from five caption strings and saves it as BMP, JPG or
 * PNG. One table of file types feeds both the dialog's filter list and the extension helpers;
 * these take a 0–2 index, while menu tags count 1–3. render() rejects long captions first, then
 * measures each piece with font metrics taken on a one-pixel probe image. It sizes the picture
 * from those widths and draws the left text, numerator, base with exponent, right text and the
 * bar. save() encodes into memory and writes the file only after encoding succeeded.
 */
#include "FormulaPicture.h"

#include "LanhengError.h"
#include "platform/AtomicSave.h"

#include <QBuffer>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QImageWriter>
#include <QPainter>

namespace {

struct FileType
{
    const char16_t *name;
    const char16_t *mask;
};

// The order is the index order used everywhere: 0 BMP, 1 JPG, 2 PNG.
const FileType kTypes[] = {
    {u"位图文件", u"*.bmp"},
    {u"JPG文件", u"*.jpg"},
    {u"PNG文件", u"*.png"},
};

QFont pictureFont(int points)
{
    QFont font;
    // The font takes the first family of this list that is installed, so the same layout works
    // where the first face is absent.
    font.setFamilies({QStringLiteral("微软雅黑"), QStringLiteral("Microsoft YaHei"),
                      QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC")});
    font.setPointSize(points);
    return font;
}

// One text with its extents in one font, as the drawing steps use them.
struct Piece
{
    QString text;
    int width;
    int height;
    int ascent;
};

Piece measure(const QString &text, const QFontMetrics &metrics)
{
    // Height and ascent come from the font alone; only the width depends on the text.
    return {text, metrics.horizontalAdvance(text), metrics.height(), metrics.ascent()};
}

// Draws a text with its cell's top left corner at x, y.
void drawAt(QPainter &painter, const QFont &font, int x, int y, const Piece &piece)
{
    painter.setFont(font);
    // drawText's y is the baseline, so adding the ascent makes y the top of the text's cell.
    painter.drawText(x, y + piece.ascent, piece.text);
}

} // namespace

namespace FormulaPicture {

QStringList fileTypes()
{
    QStringList types;
    for (const FileType &type : kTypes)
        types << QStringLiteral("%1 (%2)").arg(QString::fromUtf16(type.name), QString::fromUtf16(type.mask));
    return types;
}

QString extensionOfType(int typeIndex)
{
    // Dropping the leading '*' turns "*.jpg" into ".jpg"; the index must be 0–2.
    return QString::fromUtf16(kTypes[typeIndex].mask).mid(1);
}

QString defaultName(const QString &province, const QString &city, const QString &formulaText, int tag)
{
    return QStringLiteral("暴雨强度公式(%1-%2-%3)").arg(province, city, formulaText) +
           extensionOfType(tag - 1);
}

QString withExtensionOfType(const QString &chosenName, int typeIndex)
{
    // The extension is what follows the last dot of the file's own name, not of a folder's.
    const qsizetype slash =
        std::max(chosenName.lastIndexOf(QLatin1Char('/')), chosenName.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = chosenName.lastIndexOf(QLatin1Char('.'));
    // lastIndexOf gives -1 when absent, so a name with neither a dot nor a slash keeps the whole
    // name. "C:/a.b/pic" keeps the whole name because the dot lies before the last slash, giving
    // "C:/a.b/pic.png". "x/pic.jpg" with index 2 becomes "x/pic.png".
    const QString stem = dot > slash ? chosenName.left(dot) : chosenName;
    return stem + extensionOfType(typeIndex);
}

QImage render(const FormulaCaptions &captions)
{
    for (const QString *caption :
         {&captions.left, &captions.top, &captions.bottom1, &captions.bottom2, &captions.right}) {
        // The length check runs before any measuring, so an oversized caption costs nothing to
        // reject.
        if (caption->size() > kMaxCaptionLength)
            throw LanhengError(
                QStringLiteral("公式的文字超过%1个字符，太长，无法生成公式图片").arg(kMaxCaptionLength));
    }
    // Every position is in pixels; the divisions truncate as the layout was designed with them.
    const QFont big = pictureFont(20);
    const QFont small = pictureFont(16);
    // Measuring on an image of the same kind as the one drawn gives metrics at the image's own
    // resolution, so widths match what is painted.
    QImage probe(1, 1, QImage::Format_RGB888);
    const QFontMetrics bigMetrics(big, &probe);
    const QFontMetrics smallMetrics(small, &probe);

    // The added spaces separate the left and right texts from the fraction.
    const Piece left = measure(captions.left + QLatin1Char(' '), bigMetrics);
    const Piece top = measure(captions.top, bigMetrics);
    const Piece base = measure(captions.bottom1, bigMetrics);
    const Piece exponent = measure(captions.bottom2, smallMetrics);
    const Piece right = measure(QLatin1Char(' ') + captions.right, bigMetrics);

    // The denominator is base and exponent side by side, and the fraction is as wide as the wider
    // of it and the numerator. For example, left 60, top 80, base 50, exponent 40 and right 70
    // give a fraction of 90 and a width of 60 + 90 + 70 + 8 = 228, leaving a 4-pixel margin each
    // side.
    const int denominator = base.width + exponent.width;
    const int fraction = std::max(top.width, denominator);
    const int width = left.width + fraction + right.width + 8;
    const int height = top.height + base.height + 8;
    if (width > kMaxWidthPixels)
        throw LanhengError(
            QStringLiteral("公式图片宽%1像素，超过了%2像素的上限，无法生成").arg(width).arg(kMaxWidthPixels));

    QImage image(width, height, QImage::Format_RGB888);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    drawAt(painter, big, 4, (height - left.height) / 2, left);
    // The numerator is centred across the fraction and vertically in the upper half.
    drawAt(painter, big, left.width + (fraction - top.width) / 2 + 4, (height / 2 - top.height) / 2, top);
    const int x0 = left.width + (fraction - denominator) / 2 + 4;
    // With both text heights 28, the picture is 64 high, the bar covers rows 31 and 32, and the
    // denominator's cell starts at row (32 + 28) / 2 + 2 = 32.
    const int y0 = (height / 2 + base.height) / 2 + 2;
    drawAt(painter, big, x0, y0, base);
    // The exponent shares the base's cell top but has the smaller font's ascent, so its baseline
    // sits higher and it reads as raised.
    drawAt(painter, small, x0 + base.width, y0, exponent);
    drawAt(painter, big, left.width + fraction + 4, (height - right.height) / 2, right);
    // The bar: two pixel rows ending on the middle row, from the left text's end over the fraction.
    painter.fillRect(QRect(left.width + 4, height / 2 - 1, fraction, 2), Qt::black);
    // The painter is ended before the image is returned, so all drawing is in it.
    painter.end();
    return image;
}

void save(const FormulaCaptions &captions, const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toUpper();
    // The comparison is on the upper-cased suffix, so any case matches; JPG maps to Qt's writer
    // name "JPEG", and a ".jpeg" suffix is refused.
    const char *format = suffix == QLatin1String("BMP")   ? "BMP"
                         : suffix == QLatin1String("JPG") ? "JPEG"
                         : suffix == QLatin1String("PNG") ? "PNG"
                                                          : nullptr;
    if (!format)
        throw LanhengError(QStringLiteral("公式图片只能保存为 .bmp、.jpg 或 .png 文件：%1").arg(fileName));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // Encoding goes to memory first; a failed write throws before the file on disk is touched.
    if (!writer.write(render(captions)))
        throw LanhengError(QStringLiteral("无法生成公式图片：%1").arg(writer.errorString()));
    SaveFileAtomically(fileName, bytes);
}

} // namespace FormulaPicture
