/*
 * A top-level window with minimise and maximise buttons; takePanel() moves a given panel into its
 * layout so that it fills the window.
 */
#include "network/UnitDetailCalc.h"

#include "ui_UnitDetailCalc.h"

TFormDetailCalc::TFormDetailCalc(QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFormDetailCalc>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
}

TFormDetailCalc::~TFormDetailCalc() = default;

void TFormDetailCalc::takePanel(QWidget *panel)
{
    // The layout reparents the panel, which hides it, so show() is needed afterwards.
    ui->layout->addWidget(panel);
    panel->show();
}
