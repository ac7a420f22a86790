#pragma once

#include "calc/IntensityTable.h"

#include <QDialog>

#include <memory>

class QChart;
class QChartView;
class QLineSeries;
class Session;

namespace Ui {
class IntensityCurvesWindow;
}

// "暴雨强度曲线": q (or i) against t for each return period of the selected city, drawn from the
// intensity the calculation itself determines, so that the curves follow the city's rules for
// choosing, interpolating or looking up, jumps between two formulas' ranges included. Created per
// use and shown modally; it leaves the session's selection as it found it.
class IntensityCurvesWindow : public QDialog
{
    Q_OBJECT

public:
    explicit IntensityCurvesWindow(Session &session, QWidget *parent = nullptr);
    ~IntensityCurvesWindow() override;

    // The curves as drawn: periods across, durations down.
    const IntensityTable &curves() const { return m_curves; }
    QChart *chart() const;
    // The series drawn for a return period: one per run of durations with a value.
    QList<QLineSeries *> seriesOf(double period) const;

    void setUnit(IntensityUnit unit);
    // 180 or 1440 min; 1440 only where the city's formulas reach it.
    void setLongestDuration(double minutes);
    void setLogAxes(bool logarithmic);
    // A point of a curve under the mouse: its P, t and intensity in the point line and a tip.
    void showPoint(QLineSeries *series, const QPointF &point);
    QString pointText() const;

    // Writes the chart as it is shown to a .png or .svg file (by the name's extension), replacing
    // the file whole or not at all. Throws LanhengError.
    void exportPicture(const QString &fileName);
    void btn_ExportClick();

private:
    struct Run
    {
        double period = 0;
        QList<QPointF> samples; // t and q in L/(s·ha)
    };

    void calculate(double longest);
    void draw();

    std::unique_ptr<Ui::IntensityCurvesWindow> ui;
    Session &m_session;
    QChartView *m_view = nullptr;
    IntensityTable m_curves;
    QList<std::pair<QLineSeries *, Run>> m_runs;
    IntensityUnit m_unit = IntensityUnit::LsHa;
    double m_longest = 180;
    bool m_log = false;
};
