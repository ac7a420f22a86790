#pragma once

#include "tools/DitchTool.h"

#include <QDialog>

#include <memory>

class BalloonHint;
class NumericKeyFilter;

namespace Ui {
class DitchToolWindow;
}

// "矩形(梯形)明沟计算": the ditch tool. Created per use with its design values, which it calculates
// once; shown modally and destroyed when it closes. It takes nothing from the main window.
class DitchToolWindow : public QDialog
{
    Q_OBJECT

public:
    explicit DitchToolWindow(QWidget *parent = nullptr);
    ~DitchToolWindow() override;

    DitchToolInputs inputs() const;
    void apply(const DitchToolInputs &inputs);

    // The shape change: the side slope is shown for the trapezoid only. No calculation.
    void cbb_MingGouStyleChange();
    // The question switch: by depth enables the depth, by flow the flow and its unit. No calculation.
    void rb_ByShuiShenClick();
    // One calculation of the chosen question; nothing while one is running.
    void btn_CalcClick();

    QString balloonText() const;

private:
    std::unique_ptr<Ui::DitchToolWindow> ui;
    BalloonHint *m_balloon = nullptr;
    NumericKeyFilter *m_keyFilter = nullptr;
    bool IsCalcing = false;
};
