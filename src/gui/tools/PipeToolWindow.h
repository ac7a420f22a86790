#pragma once

#include "catalogue/PipeMaterials.h"
#include "tools/PipeTool.h"

#include <QDialog>

#include <memory>

class BalloonHint;
class NumericKeyFilter;

namespace Ui {
class PipeToolWindow;
}

// "雨水管优化计算": the rain-pipe tool. The main window creates it per use, fills it with
// prepare() and shows it modally; it is destroyed when it closes and changes nothing outside.
class PipeToolWindow : public QDialog
{
    Q_OBJECT

public:
    explicit PipeToolWindow(const PipeSource &pipes, QWidget *parent = nullptr);
    ~PipeToolWindow() override;

    // Fills the window as it opens: material list and inputs, the question switch, then the
    // material change, which calculates (a bad input then fails silently, as the window is hidden).
    void prepare(const PipeToolStart &start);
    // What the controls hold, and showing inputs (the material by name).
    PipeToolInputs inputs() const;
    void apply(const PipeToolInputs &inputs);

    // Refills the diameter list with the chosen material's entries, nothing selected, then
    // calculates.
    void cbb_PipeChange();
    // The question switch: by slope enables the slope, by diameter the diameter list.
    void rb_ByPoDuClick();
    // One calculation of the chosen question; a second one while the first is running (its
    // message box open) does nothing.
    void btn_CalcClick();

    // The balloon's text while it is shown.
    QString balloonText() const;

private:
    void showBalloon(const QString &inputName, const QString &text);

    std::unique_ptr<Ui::PipeToolWindow> ui;
    PipeSource m_pipes;
    BalloonHint *m_balloon = nullptr;
    NumericKeyFilter *m_keyFilter = nullptr;
    bool IsCalcing = false;
};
