/*
 * Shows one network drawing, the sketch or a longitudinal profile, in a scroll area whose canvas
 * paints the current layout at the window's zoom. refresh() pulls fresh data from the source
 * callback and, for a profile, rebuilds the path chooser. relayout() then computes the layout kept
 * in the shared Layouts struct, and the canvas resizes to pictureSize() times zoom and paints
 * through paintPicture. Every zoom route (buttons, Ctrl + wheel, fitToWindow) ends in setZoom,
 * which clamps the value and resizes the canvas. Export reuses paintPicture at the picture's size
 * in points, so it does not depend on the zoom.
 */
#include "network/NetworkDrawingWindow.h"

#include "DrawingExport.h"
#include "LanhengError.h"
#include "LongitudinalProfile.h"
#include "NetworkSketch.h"
#include "widgets/MessageHelpers.h"
#include "widgets/SaveFileDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

// The picture at the window's zoom; a drag pans it, Ctrl + wheel zooms.
class DrawingCanvas : public QWidget
{
public:
    // The canvas is built without a parent; the scroll area's setWidget takes it over. The paint
    // callback draws the picture itself.
    DrawingCanvas(NetworkDrawingWindow *window, QScrollArea *scroll, std::function<void(QPainter &)> paint)
        : QWidget(nullptr), m_window(window), m_scroll(scroll), m_paint(std::move(paint))
    {
        setCursor(Qt::OpenHandCursor);
    }

    // Size = picture size in points × zoom × logical DPI / 72, rounded up and at least 1×1.
    // Example: 720 pt wide at zoom 1 on a 96-dpi screen gives 720 × 96 / 72 = 960 pixels. Call it
    // after every layout or zoom change so the scroll range matches the picture.
    void resizeToPicture()
    {
        const double scale = m_window->zoom() * logicalDpiX() / 72.0;
        resize(qMax(1, qCeil(m_window->pictureSize().width() * scale)),
               qMax(1, qCeil(m_window->pictureSize().height() * scale)));
        update();
    }

protected:
    // Scaling to points first and then by the zoom mirrors the factor that resizeToPicture uses,
    // so the picture fills the widget exactly.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        DrawingUnits::scaleToPoints(painter);
        painter.scale(m_window->zoom(), m_window->zoom());
        m_paint(painter);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        // A global position, because the canvas moves under the cursor while the scroll bars
        // change, which would shift local coordinates during a drag.
        m_last = event->globalPosition().toPoint();
        setCursor(Qt::ClosedHandCursor);
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!(event->buttons() & Qt::LeftButton))
            return;
        const QPoint now = event->globalPosition().toPoint();
        // Dragging 10 pixels right lowers the horizontal scroll value by 10, so the picture
        // follows the cursor; the scroll bars clamp values beyond their range.
        const QPoint delta = now - m_last;
        m_last = now;
        m_scroll->horizontalScrollBar()->setValue(m_scroll->horizontalScrollBar()->value() - delta.x());
        m_scroll->verticalScrollBar()->setValue(m_scroll->verticalScrollBar()->value() - delta.y());
    }
    void mouseReleaseEvent(QMouseEvent *) override { setCursor(Qt::OpenHandCursor); }
    void wheelEvent(QWheelEvent *event) override
    {
        // An ignored wheel event goes on to the scroll area, which scrolls as usual.
        if (!(event->modifiers() & Qt::ControlModifier)) {
            event->ignore();
            return;
        }
        // 1.25 and 0.8 are reciprocals, so one notch in and one notch out return to the same zoom;
        // setZoom clamps the result.
        m_window->setZoom(m_window->zoom() * (event->angleDelta().y() > 0 ? 1.25 : 0.8));
        event->accept();
    }

private:
    // Not owned: the window owns the scroll area, which owns this canvas.
    NetworkDrawingWindow *m_window;
    QScrollArea *m_scroll;
    std::function<void(QPainter &)> m_paint;
    QPoint m_last;
};

// Both layouts live here, but only the one matching m_kind is ever filled and painted.
struct NetworkDrawingWindow::Layouts
{
    SketchLayout sketch;
    ProfileLayout profile;
};

// refresh() runs last, so the first picture is laid out before the window is shown. For a sketch,
// m_paths and m_tick stay null, and the other methods test m_paths before using them.
NetworkDrawingWindow::NetworkDrawingWindow(Kind kind, std::function<NetworkDrawingData()> source,
                                           std::function<QString()> status, QWidget *parent)
    : QWidget(parent, Qt::Window), m_kind(kind), m_source(std::move(source)), m_statusText(std::move(status)),
      m_layouts(std::make_shared<Layouts>()), m_status(new QLabel(this)), m_scroll(new QScrollArea(this))
{
    setObjectName(kind == Sketch ? QStringLiteral("NetworkSketchWindow") : QStringLiteral("ProfileWindow"));
    setWindowTitle(kind == Sketch ? QStringLiteral("管网示意图") : QStringLiteral("纵断面图"));
    resize(1000, 680);
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    if (kind == Profile) {
        bar->addWidget(new QLabel(QStringLiteral("管线（起点 → 出口）："), this));
        m_paths = new QComboBox(this);
        m_paths->setObjectName(QStringLiteral("cmb_ProfilePath"));
        m_paths->setMinimumContentsLength(16);
        m_paths->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        bar->addWidget(m_paths);
        m_tick = new QCheckBox(QStringLiteral("列入计算书"), this);
        m_tick->setObjectName(QStringLiteral("chk_ProfileInReport"));
        m_tick->setToolTip(QStringLiteral("计算书总是包含主干管的纵断面；勾选后也包含这条管线"));
        bar->addWidget(m_tick);
        // The blocker stops this setChecked from running the toggled handler, which would
        // otherwise rewrite m_ticked for the new head.
        connect(m_paths, &QComboBox::currentIndexChanged, this, [this] {
            relayout();
            const QString head = m_paths->currentData().toString();
            const QSignalBlocker block(m_tick);
            m_tick->setChecked(m_ticked.contains(head));
        });
        connect(m_tick, &QCheckBox::toggled, this, [this](bool on) {
            const QString head = m_paths->currentData().toString();
            // Removing first keeps each head in the list at most once; an empty head (nothing
            // chosen) is never stored.
            m_ticked.removeAll(head);
            if (on && !head.isEmpty())
                m_ticked.append(head);
        });
    }
    // The slot is any callable, connected with this window as the context.
    const auto button = [this, bar](const QString &name, const QString &text, auto slot) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        bar->addWidget(b);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    button(QStringLiteral("btn_ZoomIn"), QStringLiteral("放大"), [this] { setZoom(m_zoom * 1.25); });
    button(QStringLiteral("btn_ZoomOut"), QStringLiteral("缩小"), [this] { setZoom(m_zoom * 0.8); });
    button(QStringLiteral("btn_ZoomFit"), QStringLiteral("适合窗口"), [this] { fitToWindow(); });
    button(QStringLiteral("btn_ZoomActual"), QStringLiteral("原大"), [this] { setZoom(1.0); });
    bar->addStretch(1);
    button(QStringLiteral("btn_ExportPicture"), QStringLiteral("导出图片…"), [this] { exportPicture(); });
    layout->addLayout(bar);
    m_status->setObjectName(QStringLiteral("lbl_DrawingStatus"));
    m_status->setStyleSheet(QStringLiteral("color: #b00000;"));
    m_status->setWordWrap(true);
    layout->addWidget(m_status);
    m_canvas = new DrawingCanvas(this, m_scroll, [this](QPainter &painter) { paintPicture(painter); });
    m_scroll->setWidget(m_canvas);
    m_scroll->setBackgroundRole(QPalette::Dark);
    layout->addWidget(m_scroll, 1);

    // Tests can replace chooseExportFile; this default opens the save dialog with PNG, SVG and PDF
    // filters.
    chooseExportFile = [this](const QString &proposed) {
        return SaveFileDialog::getSaveFileName(this, QStringLiteral("导出图片"), proposed,
                                               {QStringLiteral("PNG 图片 (*.png)"),
                                                QStringLiteral("SVG 矢量图 (*.svg)"),
                                                QStringLiteral("PDF 文件 (*.pdf)")});
    };
    refresh();
}

void NetworkDrawingWindow::refresh()
{
    // The layouts are derived from m_data, so they are rebuilt at the end of this method.
    m_data = m_source();
    const QString status = m_statusText ? m_statusText() : QString();
    m_status->setText(status);
    m_status->setVisible(!status.isEmpty());
    if (m_paths) {
        // The chooser keeps the chosen head while it still starts a path.
        const QString chosen = m_paths->currentData().toString();
        // Without the blocker, clear and every addItem would emit currentIndexChanged and relayout
        // once per item.
        const QSignalBlocker block(m_paths);
        m_paths->clear();
        QList<int> heads;
        // heads receives one segment index per title, in the same order; each item stores that
        // segment's start node name as its data.
        const QStringList titles = LongitudinalProfile::pathTitles(m_data, &heads);
        const int longest = m_data.longestHead();
        for (int i = 0; i < heads.size(); ++i) {
            const QString head = m_data.segments.at(heads.at(i)).start;
            m_paths->addItem(
                heads.at(i) == longest ? titles.at(i) + QStringLiteral("（主干管）") : titles.at(i), head);
        }
        // Choice order: the previous head if it still starts a path, then the head of the longest
        // path, otherwise index -1, which leaves nothing chosen when there are no paths.
        int index = m_paths->findData(chosen);
        if (index < 0 && longest >= 0)
            index = m_paths->findData(m_data.segments.at(longest).start);
        m_paths->setCurrentIndex(index);
        m_paths->setEnabled(m_paths->count() > 0);
        m_tick->setEnabled(m_paths->count() > 0);
        // A ticked head that has disappeared stays in m_ticked and is ticked again if it comes
        // back.
        const QSignalBlocker blockTick(m_tick);
        m_tick->setChecked(m_ticked.contains(m_paths->currentData().toString()));
    }
    relayout();
}

void NetworkDrawingWindow::relayout()
{
    if (m_kind == Sketch) {
        m_layouts->sketch = NetworkSketch::layout(m_data);
    } else {
        // Without a chooser the head index is -1.
        const int head = m_paths ? m_data.headNamed(m_paths->currentData().toString()) : -1;
        m_layouts->profile = LongitudinalProfile::layout(m_data, head);
    }
    m_canvas->resizeToPicture();
}

QSizeF NetworkDrawingWindow::pictureSize() const
{
    // The bounds of the active layout, in points.
    return m_kind == Sketch ? m_layouts->sketch.bounds.size() : m_layouts->profile.bounds.size();
}

QStringList NetworkDrawingWindow::pictureTexts() const
{
    if (m_kind == Profile)
        return m_layouts->profile.allTexts();
    // A sketch adds its title lines, node names, the texts above and below each segment, and the
    // message when it is not empty.
    QStringList texts = m_layouts->sketch.titleLines;
    for (const SketchLayout::Node &n : m_layouts->sketch.nodes)
        texts << n.name;
    for (const SketchLayout::Segment &s : m_layouts->sketch.segments)
        texts << s.above << s.below;
    if (!m_layouts->sketch.message.isEmpty())
        texts << m_layouts->sketch.message;
    return texts;
}

void NetworkDrawingWindow::paintPicture(QPainter &painter) const
{
    if (m_kind == Sketch)
        NetworkSketch::paint(painter, m_layouts->sketch, m_data);
    else
        LongitudinalProfile::paint(painter, m_layouts->profile);
}

void NetworkDrawingWindow::setZoom(double zoom)
{
    // The result is clamped to 0.05–8.0, so zooming in at 8 stays at 8.
    m_zoom = qBound(0.05, zoom, 8.0);
    m_canvas->resizeToPicture();
}

void NetworkDrawingWindow::fitToWindow()
{
    // Picture size in pixels at zoom 1.
    const QSizeF size = pictureSize() * (logicalDpiX() / 72.0);
    const QSize room = m_scroll->viewport()->size();
    if (size.isEmpty())
        return;
    // The smaller ratio fits both directions. Example: a 960×480 picture in a 480×480 viewport
    // gives ratios 0.5 and 1, so the zoom becomes 0.5.
    setZoom(qMin(room.width() / size.width(), room.height() / size.height()));
}

bool NetworkDrawingWindow::exportTo(const QString &fileName)
{
    try {
        // Only LanhengError is caught and shown; any other exception reaches the caller.
        DrawingExport::save(
            fileName, pictureSize(), [this](QPainter &painter) { paintPicture(painter); }, windowTitle());
    } catch (const LanhengError &e) {
        MessageHelpers::showError(this, e.message());
        return false;
    }
    return true;
}

void NetworkDrawingWindow::exportPicture()
{
    // The proposed name is the window title, plus the chosen head for a profile, plus ".png".
    QString proposed = windowTitle();
    if (m_paths && m_paths->currentIndex() >= 0)
        proposed += QStringLiteral(" ") + m_paths->currentData().toString();
    const QString chosen = chooseExportFile(proposed + QStringLiteral(".png"));
    // A blank or whitespace-only answer counts as a cancel.
    if (chosen.trimmed().isEmpty())
        return;
    // A name typed without an extension is a PNG.
    exportTo(QFileInfo(chosen).suffix().isEmpty() ? chosen + QStringLiteral(".png") : chosen);
}
