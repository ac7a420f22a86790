#pragma once

#include "NetworkDrawing.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class DrawingCanvas;

// The window of one network drawing, the sketch (管网示意图) or the profile (纵断面图): the
// picture with zoom and pan, for the profile a chooser of the path, and export to PNG, SVG or PDF.
// It draws whatever the panel's table holds and follows it: the panel calls refresh() after every
// run and every change, and before a run the window says what to do.
class NetworkDrawingWindow : public QWidget
{
    Q_OBJECT

public:
    enum Kind { Sketch, Profile };
    // source: the drawing data of the table as it stands; status: what the window should say above
    // the picture ("请先初算或复算" …), empty when the results are current.
    NetworkDrawingWindow(Kind kind, std::function<NetworkDrawingData()> source,
                         std::function<QString()> status, QWidget *parent = nullptr);

    Kind kind() const { return m_kind; }
    void refresh();

    double zoom() const { return m_zoom; }
    void setZoom(double zoom);
    void fitToWindow();
    // The size of the picture in points.
    QSizeF pictureSize() const;
    QComboBox *pathChooser() const { return m_paths; }
    QCheckBox *reportTick() const { return m_tick; }
    QLabel *statusLabel() const { return m_status; }
    // The head nodes the user ticked for the report (profile window).
    QStringList tickedHeads() const { return m_ticked; }
    // The texts the picture shows, for the tests (profile: every text of the layout).
    QStringList pictureTexts() const;

    // Asks for the file (proposed name in, chosen name out; empty when cancelled); the dialog asks
    // before replacing a file. The system's save dialog by default.
    std::function<QString(const QString &proposed)> chooseExportFile;
    // Writes the picture to the file, atomically; a message box on failure.
    bool exportTo(const QString &fileName);
    void exportPicture();

private:
    void paintPicture(QPainter &painter) const;
    void relayout();

    Kind m_kind;
    std::function<NetworkDrawingData()> m_source;
    std::function<QString()> m_statusText;
    NetworkDrawingData m_data;
    struct Layouts;
    std::shared_ptr<Layouts> m_layouts;
    QStringList m_ticked;
    double m_zoom = 1.0;
    QComboBox *m_paths = nullptr;
    QCheckBox *m_tick = nullptr;
    QLabel *m_status;
    QScrollArea *m_scroll;
    DrawingCanvas *m_canvas;
};
