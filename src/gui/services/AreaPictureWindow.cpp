/*
 * Shows the region picture of a storm-intensity formula in a small frameless tool window. The
 * image widget inside fits the picture to its area while keeping its shape, and acts as the title
 * bar: dragging it moves the whole window. A double-click on it switches the window between its
 * default size and the picture's own size. findPicture() locates the file and loadPicture() reads
 * it.
 */
#include "AreaPictureWindow.h"

#include <QFileInfo>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>

namespace {
const int kDefaultWidth = 300;
const int kDefaultHeight = 350;
const int kMargin = 2;
} // namespace

AreaPicture::AreaPicture(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Image_AreaDefine"));
    setToolTip(QStringLiteral("双击放大"));
}

void AreaPicture::setImage(const QImage &image)
{
    m_image = image;
    update();
}

void AreaPicture::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QSize fitted = m_image.size();
    fitted.scale(size(), Qt::KeepAspectRatio);
    // The fitted picture is centred in the widget. A 600×400 image in a 296×346 area scales to
    // 296×197 and starts (346−197)/2 = 74 px from the top.
    const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    painter.drawImage(target, m_image);
}

void AreaPicture::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The double-click resizes the window, so dragging is stopped here. Otherwise a move while the
    // button is still down would drag the resized window.
    m_dragging = false;
    Q_EMIT doubleClicked();
    event->accept();
}

void AreaPicture::mousePressEvent(QMouseEvent *event)
{
    // The picture stands in for a title bar: the window follows the mouse while the button is down.
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        // This keeps the cursor's offset from the window's outer corner, so the window moves with
        // the mouse instead of jumping its corner to the cursor.
        m_grab = event->globalPosition().toPoint() - window()->frameGeometry().topLeft();
    }
    event->accept();
}

void AreaPicture::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging && (event->buttons() & Qt::LeftButton))
        window()->move(event->globalPosition().toPoint() - m_grab);
    event->accept();
}

AreaPictureWindow::AreaPictureWindow(QWidget *owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint), Image_AreaDefine(new AreaPicture(this))
{
    setObjectName(QStringLiteral("AreaPictureWindow"));
    setWindowTitle(QStringLiteral("暴雨强度公式适用范围"));
    // Showing the window does not take focus from its owner.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    connect(Image_AreaDefine, &AreaPicture::doubleClicked, this, &AreaPictureWindow::enlargeOrRestore);
    resetSize();
}

QString AreaPictureWindow::findPicture(const QString &folder, const QString &province, const QString &city)
{
    // Extensions form the outer loop and names the inner one. For each extension the province
    // picture is tried before the province-city one, and the first existing file wins. So a
    // province .jpg is taken ahead of a city .png. The folder is joined without a separator, so it
    // must end with one. The result is empty when no file is found.
    for (const char *extension : {".jpg", ".png", ".gif", ".bmp"}) {
        for (const QString &name : {province, province + QLatin1Char('-') + city}) {
            const QString path = folder + name + QLatin1String(extension);
            if (QFileInfo(path).isFile())
                return path;
        }
    }
    return QString();
}

bool AreaPictureWindow::loadPicture(const QString &path)
{
    QImageReader reader(path);
    // The format is read from the content, not the extension. If the read fails, the previous
    // picture stays and the result is false.
    reader.setDecideFormatFromContent(true);
    const QImage image = reader.read();
    if (image.isNull())
        return false;
    Image_AreaDefine->setImage(image);
    return true;
}

void AreaPictureWindow::resetSize()
{
    setFixedSize(scaled(kDefaultWidth), scaled(kDefaultHeight));
    // The picture is inset by kMargin on each side, and paintEvent draws the grey frame in that
    // border.
    Image_AreaDefine->setGeometry(rect().adjusted(kMargin, kMargin, -kMargin, -kMargin));
}

void AreaPictureWindow::enlargeOrRestore()
{
    const QSize picture = Image_AreaDefine->image().size();
    // If the window is already at the picture's scaled width, it returns to the default size.
    // Otherwise it takes the picture's size. For an 800×600 picture the first double-click gives
    // scaled(800)×scaled(600), and the second one restores scaled(300)×scaled(350).
    if (width() == scaled(picture.width())) {
        resetSize();
        return;
    }
    setFixedSize(scaled(picture.width()), scaled(picture.height()));
    Image_AreaDefine->setGeometry(rect().adjusted(kMargin, kMargin, -kMargin, -kMargin));
}

void AreaPictureWindow::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QColor(0x80, 0x80, 0x80));
    // The rectangle is shrunk by one pixel on the right and bottom so the one-pixel frame stays
    // inside the window.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
