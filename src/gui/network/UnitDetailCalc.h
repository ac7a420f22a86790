#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TFormDetailCalc;
}

// The enlarged window of the detailed line: the segment panel moves in while it is open and back
// to the main window when it closes.
class TFormDetailCalc : public QDialog
{
    Q_OBJECT

public:
    explicit TFormDetailCalc(QWidget *parent = nullptr);
    ~TFormDetailCalc() override;

    // Puts the panel in, filling the window.
    void takePanel(QWidget *panel);

private:
    std::unique_ptr<Ui::TFormDetailCalc> ui;
};
