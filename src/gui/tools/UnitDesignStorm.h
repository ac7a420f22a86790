#pragma once

#include "calc/DesignStorm.h"

#include <QDialog>

#include <memory>
#include <optional>

class BalloonHint;
class QChart;
class QChartView;
class Session;

namespace Ui {
class TFormDesignStorm;
}

// "设计暴雨雨型": the Chicago storm of the selected city's formula for P, D, Δt and r, drawn as the
// depth of each step with the cumulative depth on a second axis, listed in a table, and exported
// as a picture, a CSV table or the rain sections of a SWMM model. Created per use and shown
// modally; it leaves the session's selection as it found it.
class TFormDesignStorm : public QDialog
{
    Q_OBJECT

public:
    // P starts as the main window's return period.
    TFormDesignStorm(Session &session, const QString &repeatYear, QWidget *parent = nullptr);
    ~TFormDesignStorm() override;

    // Reads the inputs and makes the storm: false with the input's balloon for a value that does
    // not read or is out of range, false with the reason in the formula line when the city gives
    // no storm.
    bool calculate();
    const std::optional<DesignStorm> &storm() const { return m_storm; }
    QChart *chart() const;
    QString balloonText() const;

    // Writes the storm to the file, by its extension: .png or .svg (the chart as shown), .csv (the
    // table) or .inp (the SWMM rain sections), whole or not at all. Throws LanhengError.
    void exportTo(const QString &fileName);

private:
    void showBalloon(QWidget *input, const QString &text);
    void draw();
    void fillTable();
    void exportWithDialog(const QString &caption, const QString &filter, const QString &suffix);

    std::unique_ptr<Ui::TFormDesignStorm> ui;
    Session &m_session;
    BalloonHint *m_balloon = nullptr;
    QChartView *m_view = nullptr;
    std::optional<DesignStorm> m_storm;
};
