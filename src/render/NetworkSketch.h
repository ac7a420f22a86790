#pragma once

#include "NetworkDrawing.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

// The network sketch (管网示意图): the tree laid out from its shape, not to scale. Each outfall
// stands at the right and its branches fan out to the left, one column per segment upstream, one
// lane per head. A segment runs level from its start node and bends into its end node in the last
// part of its column, so lines never cross; its label sits above and below the level part. Labels
// keep their size in points and the drawing grows with the network.
struct SketchLayout
{
    struct Node
    {
        QString name;
        QPointF centre;
        QRectF nameRect;
    };
    struct Segment
    {
        int index = -1;      // into NetworkDrawingData::segments
        QList<QPointF> line; // from the start node to the end node
        QString above, below;
        QRectF aboveRect, belowRect;
    };
    QList<Node> nodes;
    QList<Segment> segments;
    QStringList titleLines;
    QRectF titleRect;
    QRectF legendRect;
    // Shown instead of the network when the names do not make a tree or the table is empty.
    QString message;
    QRectF messageRect;
    QRectF bounds; // everything, in points, from (0, 0)
    double radius = 4.0;

    // Every text box of the drawing: node names, segment labels, title, legend and message.
    QList<QRectF> labelRects() const;
};

namespace NetworkSketch {

SketchLayout layout(const NetworkDrawingData &data);
// Paints the laid-out sketch with (0, 0) of the layout at the painter's origin, in points.
void paint(QPainter &painter, const SketchLayout &layout, const NetworkDrawingData &data);

} // namespace NetworkSketch
