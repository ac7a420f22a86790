/*
 * Builds the drawing model of a pipe network from the segment table's text rows and design
 * findings, and supplies the font and scaling used to paint in points. Each row with a segment
 * number becomes a DrawnSegment holding its cells as trimmed text, a height in metres and the
 * worst severity among its findings. Segments are then linked by node name, from one segment's end
 * to another's start, into downstream and incoming lists. A node with two outgoing segments, or a
 * cycle, sets shapeError; heads() and pathFrom() then return empty lists, so longestHead() and
 * headNamed() give -1.
 */
#include "NetworkDrawing.h"

#include "network/SegmentTable.h"

#include <QFontDatabase>
#include <QHash>
#include <QPaintDevice>

namespace {

QString cellOf(const QStringList &row, int column)
{
    // A column past the row's end reads as an empty cell, and surrounding spaces are dropped.
    return column < row.size() ? row.at(column).trimmed() : QString();
}

double numberOr(const QString &text, double fallback)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? value : fallback;
}

} // namespace

bool NetworkDrawingData::hasLevels() const
{
    // An empty network has neither levels nor a run.
    if (segments.isEmpty())
        return false;
    for (const DrawnSegment &s : segments) {
        if (s.groundStart.isEmpty() || s.groundEnd.isEmpty() || s.invertStart.isEmpty() ||
            s.invertEnd.isEmpty() || s.height <= 0.0)
            return false;
    }
    return true;
}

bool NetworkDrawingData::isComputed() const
{
    if (segments.isEmpty())
        return false;
    for (const DrawnSegment &s : segments) {
        // A size, design flow and flow time in every segment are taken as the sign of a complete
        // run.
        if (s.size.isEmpty() || s.flow.isEmpty() || s.flowTime.isEmpty())
            return false;
    }
    return true;
}

QList<int> NetworkDrawingData::heads() const
{
    QList<int> result;
    if (!shapeError.isEmpty())
        return result;
    for (int i = 0; i < segments.size(); ++i) {
        // Heads are segments without an incoming segment, in table order.
        if (incoming.at(i).isEmpty())
            result.append(i);
    }
    return result;
}

QList<int> NetworkDrawingData::pathFrom(int head) const
{
    QList<int> path;
    if (!shapeError.isEmpty())
        return path;
    // The shape was checked free of cycles, so the walk ends; the bound is a guard all the same.
    for (int s = head; s >= 0 && path.size() <= segments.size(); s = downstream.at(s))
        path.append(s);
    return path;
}

int NetworkDrawingData::longestHead() const
{
    // With a complete run, paths are compared by summed flow time, otherwise by summed length;
    // unreadable values count as 0. Starting from -1 means the first head wins even at a sum of 0.
    // The strict comparison keeps the earlier head on a tie.
    bool timed = isComputed();
    int best = -1;
    double bestValue = -1.0;
    for (int head : heads()) {
        double sum = 0.0;
        for (int s : pathFrom(head)) {
            const DrawnSegment &segment = segments.at(s);
            sum += numberOr(timed ? segment.flowTime : segment.length, 0.0);
        }
        if (sum > bestValue) {
            bestValue = sum;
            best = head;
        }
    }
    return best;
}

int NetworkDrawingData::headNamed(const QString &node) const
{
    for (int head : heads()) {
        // A head is found by its first segment's start node; with no match, or a shape error, the
        // result is -1.
        if (segments.at(head).start == node)
            return head;
    }
    return -1;
}

NetworkDrawingData NetworkDrawingDataOf(const QList<QStringList> &rows, const QList<DesignFinding> &findings)
{
    NetworkDrawingData data;
    QHash<int, int> severityOfRow;
    for (const DesignFinding &f : findings) {
        // Errors count 2 and every other finding 1, so a row keeps its worst finding; rows without
        // findings read 0.
        const int level = f.level == DesignFinding::Error ? 2 : 1;
        severityOfRow[f.row] = qMax(severityOfRow.value(f.row), level);
    }
    for (int i = 0; i < rows.size(); ++i) {
        const QStringList &row = rows.at(i);
        // Rows without a segment number are skipped, so a segment's index can differ from its
        // table row, which s.row keeps.
        if (cellOf(row, SegmentTable::Number).isEmpty())
            continue;
        DrawnSegment s;
        s.row = i;
        s.number = cellOf(row, SegmentTable::Number);
        s.start = cellOf(row, SegmentTable::StartNode);
        s.end = cellOf(row, SegmentTable::EndNode);
        // Blank names are the row's default numbers, as the table reads them.
        if (s.start.isEmpty())
            s.start = QString::number(i + 1);
        if (s.end.isEmpty())
            s.end = QString::number(i + 2);
        const QString used = cellOf(row, SegmentTable::InnerDiameter);
        // A segment is an open ditch when its material names one or its inner size holds a
        // multiplication sign.
        s.ditch = cellOf(row, SegmentTable::Material).contains(QStringLiteral("明沟")) ||
                  used.contains(QChar(0x00D7));
        if (s.ditch) {
            s.size = used;
            s.diameter = used;
            const QStringList parts = used.split(QChar(0x00D7));
            if (parts.size() == 2 && numberOr(parts.at(1), 0.0) > 0.0)
                s.height = numberOr(parts.at(1), 0.0) + 0.2; // freeboard of an open channel
        } else {
            s.size = cellOf(row, SegmentTable::Diameter);
            s.diameter = used;
            // A pipe's inner diameter is in millimetres, so 600 gives 0.6 m, and an unreadable
            // size gives 0.
            s.height = numberOr(used, 0.0) / 1000.0;
        }
        s.length = cellOf(row, SegmentTable::Length);
        s.slope = cellOf(row, SegmentTable::Slope);
        s.flow = cellOf(row, SegmentTable::DesignFlow);
        s.velocity = cellOf(row, SegmentTable::Velocity);
        s.flowTime = cellOf(row, SegmentTable::FlowTime);
        s.groundStart = cellOf(row, SegmentTable::GroundStart);
        s.groundEnd = cellOf(row, SegmentTable::GroundEnd);
        s.invertStart = cellOf(row, SegmentTable::InvertStart);
        s.invertEnd = cellOf(row, SegmentTable::InvertEnd);
        s.depthStart = cellOf(row, SegmentTable::DepthStart);
        s.depthEnd = cellOf(row, SegmentTable::DepthEnd);
        s.severity = severityOfRow.value(i);
        data.segments.append(s);
    }

    const int n = int(data.segments.size());
    data.downstream.fill(-1, n);
    data.incoming.resize(n);
    QHash<QString, int> startsAt;
    for (int i = 0; i < n; ++i) {
        const DrawnSegment &s = data.segments.at(i);
        // Returning here leaves every downstream link at -1 and every incoming list empty.
        if (startsAt.contains(s.start)) {
            data.shapeError = QStringLiteral("节点%1有两个出流管段（%2、%3），无法绘制管网")
                                  .arg(s.start, data.segments.at(startsAt.value(s.start)).number, s.number);
            return data;
        }
        startsAt.insert(s.start, i);
    }
    for (int i = 0; i < n; ++i) {
        // An end node that starts no segment makes this segment an outfall (-1).
        const int next = startsAt.value(data.segments.at(i).end, -1);
        data.downstream[i] = next;
        if (next >= 0)
            data.incoming[next].append(i);
    }
    // A cycle: some segment never reaches an outfall. Walks are marked so the check stays linear.
    QList<int> state(n, 0); // 0 unseen, 1 on the current walk, 2 reaches an outfall
    // Each walk stops at the first segment already seen. If that segment is on the current walk,
    // the path loops back on itself. Every walked segment is then marked done, so each is walked
    // once in all.
    for (int i = 0; i < n && data.shapeError.isEmpty(); ++i) {
        QList<int> walk;
        int s = i;
        while (s >= 0 && state.at(s) == 0) {
            state[s] = 1;
            walk.append(s);
            s = data.downstream.at(s);
        }
        if (s >= 0 && state.at(s) == 1)
            data.shapeError =
                QStringLiteral("管段%1所在的管线成环，无法绘制管网").arg(data.segments.at(s).number);
        for (int w : walk)
            state[w] = 2;
    }
    return data;
}

namespace DrawingUnits {

QFont font(double points, bool bold)
{
    // The first face present that holds both Chinese and Latin, so a label stays in one face (and one
    // text run in SVG and PDF) instead of falling back per script.
    static const QString family = [] {
        for (const QString &name :
             {QStringLiteral("微软雅黑"), QStringLiteral("Microsoft YaHei"),
              QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei")}) {
            if (QFontDatabase::hasFamily(name))
                return name;
        }
        return QStringLiteral("Sans Serif");
    }();
    QFont result(family);
    // Pixel sizes in a painter scaled to points: the same size in points on every device.
    result.setPixelSize(qMax(1, qRound(points)));
    result.setBold(bold);
    return result;
}

void scaleToPoints(QPainter &painter)
{
    const QPaintDevice *device = painter.device();
    // A device at a logical 96 dpi is scaled by 96 / 72 ≈ 1.33, so one unit then is one point.
    painter.scale(device->logicalDpiX() / 72.0, device->logicalDpiY() / 72.0);
}

} // namespace DrawingUnits
