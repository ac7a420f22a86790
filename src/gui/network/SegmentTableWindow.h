#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class SegmentTableWindow;
}

// The enlarged window of the detailed line: the segment panel moves in while it is open and back
// to the main window when it closes.
class SegmentTableWindow : public QDialog
{
    Q_OBJECT

public:
    explicit SegmentTableWindow(QWidget *parent = nullptr);
    ~SegmentTableWindow() override;

    // Puts the panel in, filling the window.
    void takePanel(QWidget *panel);

private:
    std::unique_ptr<Ui::SegmentTableWindow> ui;
};
