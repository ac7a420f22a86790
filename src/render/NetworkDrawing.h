#pragma once

#include "network/DesignChecks.h"

#include <QList>
#include <QPainter>
#include <QString>
#include <QStringList>

// What the network drawings take from the segment table: the cells as written (every number as
// its text), the node names, the tree the names make and the worst finding of each segment.
// Nothing here computes a hydraulic value; the drawings only place the table's texts.
struct DrawnSegment
{
    int row = -1;
    QString number; // 管段编号
    QString start;  // effective start node name
    QString end;    // effective end node name
    QString size;   // "DN400", or "1.2×0.8" for a ditch; empty before a run
    bool ditch = false;
    QString diameter; // 管径(mm) row of the profile: the diameter used, or the ditch's W×H
    QString length, slope, flow, velocity, flowTime;
    QString groundStart, groundEnd, invertStart, invertEnd, depthStart, depthEnd;
    // The height of the section in m for the profile: a pipe's diameter used, a ditch's water depth
    // plus 0.2 m freeboard; 0 when unknown.
    double height = 0.0;
    int severity = 0; // 0 none, 1 注意, 2 错误
};

struct NetworkDrawingData
{
    QList<DrawnSegment> segments;
    // The tree: for each segment its downstream segment (-1 at an outfall) and its incoming ones.
    QList<int> downstream;
    QList<QList<int>> incoming;
    // Why the names do not make a tree (a split or a cycle); the sketch says so instead of drawing.
    QString shapeError;
    // Title block of the sketch.
    QString title = QStringLiteral("管网示意图");
    QString region, formula, date;

    bool hasLevels() const;
    // Every segment carries the computed texts the drawings print (size, flow, time).
    bool isComputed() const;
    // The segments without incoming ones, in table order.
    QList<int> heads() const;
    // The segments from the head segment down to its outfall.
    QList<int> pathFrom(int head) const;
    // The head whose path to its outfall takes the longest flow time (the sum of the flow times;
    // by length while times are missing); the first in table order at a tie; -1 when empty.
    int longestHead() const;
    // The head segment whose start node is named so; -1 when none.
    int headNamed(const QString &node) const;
};

// The drawing data of a table's data rows (each a list of cell texts in table column order; a
// missing cell counts as blank) and the findings of its design check.
NetworkDrawingData NetworkDrawingDataOf(const QList<QStringList> &rows, const QList<DesignFinding> &findings);

// The drawings work in points (1/72 inch). Fonts are sized in the same units, so a label keeps its
// size in points on every device: the painter is scaled from points to the device's pixels.
namespace DrawingUnits {
QFont font(double points, bool bold = false);
// Scales the painter from points to the pixels of its device.
void scaleToPoints(QPainter &painter);
} // namespace DrawingUnits
