/*
 * Blocks the user's input to the whole application for an object's lifetime. The constructor
 * installs an application-wide event filter and the wait cursor; the destructor undoes both in
 * reverse order. The filter swallows mouse, wheel, key, shortcut, context-menu, touch and
 * input-method events and refuses close requests, while paint and all other events pass.
 */
#include "InputBlock.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>

InputBlock::InputBlock()
{
    qApp->installEventFilter(this);
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

InputBlock::~InputBlock()
{
    QApplication::restoreOverrideCursor();
    qApp->removeEventFilter(this);
}

bool InputBlock::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::InputMethod:
        return true;
    case QEvent::Close:
        event->ignore(); // the window stays open; the user may close it once the transfer is over
        return true;
    default:
        return QObject::eventFilter(watched, event);
    }
}
