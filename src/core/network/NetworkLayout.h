#pragma once

#include <QHash>
#include <QList>
#include <QPointF>
#include <QString>

class NetworkTopology;
class SegmentTable;

// A plain drawing of the network as trees, in metres: flow runs left to right and every outfall
// stands at x = 0; each node lies its segment's length upstream (left) of the node below it. The
// main stem of each tree (at every junction the incoming segment with the largest drained area)
// keeps its lane; every side branch takes a lane of its own above. Lanes are given upstream
// junctions first, so a branch's turn down to its junction crosses no other segment. Built
// without recursion.
struct NetworkLayout
{
    QHash<QString, QPointF> nodes;
    // Per data row: the bend of a side branch's last segment, (junction x, branch lane), or
    // none when the segment runs straight.
    QList<QList<QPointF>> vertices;
    double laneSpacing_m = 0;
};

// The layout of a table whose shape is the given topology. Lengths and areas that do not read
// count as 1 m and 0 ha.
NetworkLayout LayOutNetwork(const SegmentTable &table, const NetworkTopology &net);
