/*
 * Builds the hint pictures and the modal dialog that shows one of them at a time. Each HintPicture
 * reads an SVG resource when one exists for its tag, or else an HTML resource laid out in a
 * QTextDocument. It fixes its size to a 96-dpi base size scaled by the screen's logical dpi, and
 * paints its source through a painter scaled by the same ratio. HintPopup creates pictures for
 * tags 1 to 9, all hidden, when it is built. showHint hides them, sizes and centres the dialog on
 * the chosen one and runs it modally until a click on that picture accepts it.
 */
#include "HintPopup.h"

#include "widgets/WindowFont.h"
#include "widgets/WindowPlacement.h"

#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTextDocument>

#include <cmath>

namespace {

// The designed size of each picture at 96 dpi, by tag.
const QSize kSizes[] = {{426, 309}, {385, 231}, {409, 55},  {370, 141}, {395, 272},
                        {362, 39},  {446, 517}, {409, 192}, {384, 275}};
const int kPadding = 8; // white space around a text

QString readSource(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

} // namespace

HintPicture::HintPicture(int tag, QWidget *parent) : QWidget(parent), m_tag(tag)
{
    setObjectName(QStringLiteral("ImageHint%1").arg(tag));
    setProperty("Tag", tag);
    setCursor(Qt::PointingHandCursor);
    // The tag indexes kSizes from one, so it must lie between 1 and 9.
    m_baseSize = kSizes[tag - 1];
    const QString svgPath = QStringLiteral(":/hints/hint%1.svg").arg(tag);
    if (QFile::exists(svgPath)) {
        m_source = readSource(svgPath);
        // The renderer is parented to the widget, so Qt deletes it along with it. m_source is kept
        // so that plainText can strip it later.
        m_svg = new QSvgRenderer(m_source.toUtf8(), this);
    } else {
        m_source = readSource(QStringLiteral(":/hints/hint%1.html").arg(tag));
        m_document = std::make_unique<QTextDocument>();
        m_document->setDefaultFont(WindowFont());
        m_document->setDocumentMargin(kPadding);
        m_document->setHtml(m_source);
        // The layout width is given in 96-dpi units, so the text wraps the same way at every
        // screen scale; the painter's scaling in paintEvent enlarges it.
        m_document->setTextWidth(m_baseSize.width());
        // A text longer than the designed picture makes it taller, never cut off.
        m_baseSize.setHeight(std::max(m_baseSize.height(), int(std::ceil(m_document->size().height()))));
    }
    setFixedSize(scaledSize());
}

HintPicture::~HintPicture() = default;

QSize HintPicture::scaledSize() const
{
    const int dpi = logicalDpiX();
    // Each side is multiplied first and then divided as an integer. At 144 dpi, 426 × 309 becomes
    // 639 × 463 (463.5 is truncated). At 96 dpi the base size is unchanged.
    return {m_baseSize.width() * dpi / 96, m_baseSize.height() * dpi / 96};
}

QString HintPicture::plainText() const
{
    if (m_document)
        return m_document->toPlainText();
    QString text = m_source;
    // For an SVG source, everything between angle brackets is dropped and runs of whitespace
    // collapse to single spaces. For example, "<text>降雨 历时</text>" gives "降雨 历时".
    return text.remove(QRegularExpression(QStringLiteral("<[^>]*>"))).simplified();
}

void HintPicture::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), Qt::white);
    // Drawn as vectors at the screen's scale: sharp at any dpi.
    const double scale = double(width()) / m_baseSize.width();
    painter.scale(scale, scale);
    if (m_svg)
        m_svg->render(&painter, QRectF(QPointF(0, 0), m_baseSize));
    else if (m_document)
        m_document->drawContents(&painter);
}

void HintPicture::mousePressEvent(QMouseEvent *event)
{
    // The press is accepted here so it is not passed on to the dialog.
    event->accept();
    Q_EMIT clicked();
}

HintPopup::HintPopup(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("HintPopup"));
    for (int tag = 1; tag <= 9; ++tag) {
        auto *picture = new HintPicture(tag, this);
        picture->hide();
        // A click on any picture accepts the dialog, which ends the exec in showHint.
        connect(picture, &HintPicture::clicked, this, &QDialog::accept);
        m_pictures.append(picture);
    }
}

void HintPopup::showHint(int tag, const QString &title)
{
    setWindowTitle(title);
    HintPicture *chosen = nullptr;
    for (HintPicture *picture : std::as_const(m_pictures)) {
        picture->hide();
        if (picture->tag() == tag)
            chosen = picture;
    }
    // For an unknown tag, the title has already changed and every picture is hidden, but the
    // dialog is not opened.
    if (!chosen)
        return;
    // The size is fixed before centring, so the centring uses the final size.
    setFixedSize(chosen->size());
    CentreOver(this, parentWidget());
    chosen->move(0, 0);
    chosen->show();
    chosen->raise();
    exec();
}

HintPicture *HintPopup::shownPicture() const
{
    for (HintPicture *picture : m_pictures) {
        // isVisibleTo is used rather than isVisible, so the picture left shown is still found
        // after exec has returned and the dialog is hidden.
        if (picture->isVisibleTo(this))
            return picture;
    }
    return nullptr;
}
