/*
 * A frameless tool-tip frame that shows an error icon and a text just below a target widget, then
 * hides itself when its single-shot timer fires or hideBalloon() is called; text() reports the
 * text only while the balloon is visible.
 */
#include "BalloonHint.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QTimer>

BalloonHint::BalloonHint(QWidget *owner)
    : QFrame(owner, Qt::ToolTip | Qt::FramelessWindowHint), m_icon(new QLabel(this)),
      m_text(new QLabel(this)), m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("BalloonHint"));
    setFrameShape(QFrame::Box);
    setStyleSheet(QStringLiteral("#BalloonHint { background: #ffffe1; border: 1px solid #767676; }"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 4, 8, 4);
    layout->setSpacing(6);
    m_icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(16, 16));
    layout->addWidget(m_icon);
    layout->addWidget(m_text);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &BalloonHint::hideBalloon);
}

void BalloonHint::showAt(QWidget *target, const QString &text, int timeoutMs)
{
    m_text->setText(text);
    // The frame is resized to the new text before it is shown. Its left edge sits 12 pixels left
    // of the target's centre and 2 pixels below its bottom: a target 100 wide and 20 high at
    // global (200, 300) puts the balloon at (238, 322).
    adjustSize();
    const QPoint below = target->mapToGlobal(QPoint(target->width() / 2, target->height()));
    move(below.x() - 12, below.y() + 2);
    show();
    raise();
    // Restarting the single-shot timer means a second showAt() starts the time-out again rather
    // than keeping the first one's.
    m_timer->start(timeoutMs);
}

void BalloonHint::hideBalloon()
{
    m_timer->stop();
    hide();
}

QString BalloonHint::text() const
{
    return isVisible() ? m_text->text() : QString();
}
