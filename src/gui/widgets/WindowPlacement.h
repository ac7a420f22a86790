#pragma once

class QWidget;

// Centres a top-level window over its owner, frame to frame, with integer divisions:
// left = owner left + (owner width − window width) ÷ 2, the same for the top. A window not shown yet
// has no frame: it is taken to get the owner's.
void CentreOver(QWidget *window, const QWidget *owner);
