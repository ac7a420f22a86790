#pragma once

#include "NetworkDrawing.h"

#include <QLineF>
#include <QList>
#include <QPolygonF>
#include <QRectF>
#include <QString>

class QPainter;

// The longitudinal profile (纵断面图) of one path from a head node to its outfall: chainage along,
// elevation up with the vertical exaggerated, the ground thin, crown and invert thick, a line at each
// manhole, and the customary rows of the table under it. Every level is printed as the table has
// it; where the invert leaving a manhole differs from the one arriving, both are printed.
struct ProfileLayout
{
    struct Text
    {
        QString text;
        QPointF centre;
        bool vertical = false; // turned a quarter to the left, read from below
        double points = 9.0;
        bool bold = false;
        QRectF box; // the space it takes, in the drawing's own (unturned) frame
    };
    struct Line
    {
        QPolygonF points;
        double width = 0.8;
        QColor colour = Qt::black;
    };
    QList<int> path; // segments, head first
    QString message; // why the profile cannot be drawn; empty when it is
    int horizontalScale = 0, verticalScale = 0;
    QList<Line> lines;
    QList<Text> texts;
    QRectF bounds;

    // Every text, in the order they are laid out.
    QStringList allTexts() const;
};

namespace LongitudinalProfile {

// The profile of the path from head (a segment without incoming ones, -1 for the default: the
// path of the longest flow time). Without levels, or before a complete run, it holds the title
// and the reason instead.
ProfileLayout layout(const NetworkDrawingData &data, int head = -1);
void paint(QPainter &painter, const ProfileLayout &layout);

// The names of the head nodes, "Y1 → O" each, in table order, with their segments.
QStringList pathTitles(const NetworkDrawingData &data, QList<int> *heads = nullptr);

} // namespace LongitudinalProfile
