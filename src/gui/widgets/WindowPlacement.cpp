/*
 * Moves a window so that its frame is centred on its owner's frame.
 */
#include "WindowPlacement.h"

#include <QWidget>

void CentreOver(QWidget *window, const QWidget *owner)
{
    if (!owner)
        return;
    const QRect main = owner->frameGeometry();
    QSize frame = window->frameGeometry().size();
    // A window not yet created, or one whose frame equals its client size, gets the owner's border
    // sizes added.
    if (!window->testAttribute(Qt::WA_WState_Created) || frame == window->size())
        frame = window->size() + (main.size() - owner->size());
    window->move(main.left() + (main.width() - frame.width()) / 2,
                 main.top() + (main.height() - frame.height()) / 2);
}
