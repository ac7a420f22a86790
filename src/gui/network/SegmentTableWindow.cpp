/*
 * A top-level window with minimise and maximise buttons, into which the segment panel can be moved
 * so that it fills the window.
 */
#include "network/SegmentTableWindow.h"

#include "ui_SegmentTableWindow.h"

SegmentTableWindow::SegmentTableWindow(QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::SegmentTableWindow>())
{
    ui->setupUi(this);
    // These flags make the dialog a resizable top-level window with minimise, maximise and close
    // buttons, rather than a plain dialog frame.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
}

SegmentTableWindow::~SegmentTableWindow() = default;

void SegmentTableWindow::takePanel(QWidget *panel)
{
    ui->layout->addWidget(panel);
    // Adding the panel to the layout reparents it, and a reparented widget is hidden, so it must
    // be shown again.
    panel->show();
}
