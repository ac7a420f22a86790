/*
 * Turns the drawing data into a laid-out, not-to-scale tree (`layout`), then paints that layout
 * (`paint`); both work in points with the same fonts, so every measured box fits its drawn text.
 * `layout` makes one tree node per segment, holding its start node and sharing its index, plus one
 * node per outfall end name. It sets depths breadth-first from the outfalls and heights back up,
 * sorting each node's children so the longest branch comes first. A depth-first pass then gives
 * each head a new lane and each other node its first child's lane. Columns run from the deepest
 * depth at the left to the outfalls at the right. `paint` reads each segment's severity from the
 * data only to pick its colour.
 */
#include "NetworkSketch.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

// Font sizes in points; `layout` measures and `paint` draws with these same values, so changing
// one side alone misplaces the labels.
constexpr double kLabelPoints = 9.0;
constexpr double kNamePoints = 9.0;
constexpr double kTitlePoints = 16.0;
constexpr double kMargin = 24.0;
constexpr double kPad = 4.0;
constexpr double kBendRun = 18.0; // horizontal run of the bend into the end node

const QColor kErrorColour(0xd0, 0x10, 0x10);
const QColor kNoticeColour(0xe0, 0x90, 0x00);

// Severity 2 or higher draws red, 1 orange and anything else black, so an unexpected 3 still shows
// as an error.
QColor colourOf(int severity)
{
    if (severity >= 2)
        return kErrorColour;
    if (severity == 1)
        return kNoticeColour;
    return Qt::black;
}

// Joins the non-empty parts with two spaces, e.g. size "DN400" and length "35" give "DN400
// L=35m"; it is empty when both are blank, as before a run.
QString aboveText(const DrawnSegment &s)
{
    QStringList parts;
    if (!s.size.isEmpty())
        parts << s.size;
    if (!s.length.isEmpty())
        parts << QStringLiteral("L=%1m").arg(s.length);
    return parts.join(QStringLiteral("  "));
}

// The same pattern for the line under the segment, e.g. slope "3" and flow "24.9" give "i=3‰
// Q=24.9L/s".
QString belowText(const DrawnSegment &s)
{
    QStringList parts;
    if (!s.slope.isEmpty())
        parts << QStringLiteral("i=%1‰").arg(s.slope);
    if (!s.flow.isEmpty())
        parts << QStringLiteral("Q=%1L/s").arg(s.flow);
    return parts.join(QStringLiteral("  "));
}

// A node of the drawn tree: a segment's start node, or an outfall (the end node of outfall segments).
struct TreeNode
{
    QString name;
    QList<int> children; // tree nodes upstream, main branch first
    // For nodes 0..n-1 this equals the node's own index, so `nodes[downstream.at(i)]` is the start
    // node of the downstream segment.
    int segment = -1;    // the segment leaving this node; -1 at an outfall
    int depth = 0;
    // 0 at a head; a node with children of heights 0 and 2 gets 3.
    int height = 0; // longest run of segments upstream
    // Offset of the node's lane from the top of the lane area, not an absolute position.
    double y = 0.0;
};

} // namespace

// Node names are always included; segment labels, title, legend and message only when they hold
// text or have a non-empty box, so an empty label adds no zero-size rectangle.
QList<QRectF> SketchLayout::labelRects() const
{
    QList<QRectF> rects;
    for (const Node &n : nodes)
        rects.append(n.nameRect);
    for (const Segment &s : segments) {
        if (!s.above.isEmpty())
            rects.append(s.aboveRect);
        if (!s.below.isEmpty())
            rects.append(s.belowRect);
    }
    if (!titleRect.isEmpty())
        rects.append(titleRect);
    if (!legendRect.isEmpty())
        rects.append(legendRect);
    if (!messageRect.isEmpty())
        rects.append(messageRect);
    return rects;
}

namespace NetworkSketch {

SketchLayout layout(const NetworkDrawingData &data)
{
    SketchLayout result;
    // The same fonts `paint` uses, so widths measured here match the drawn text.
    const QFontMetricsF labelMetrics(DrawingUnits::font(kLabelPoints));
    const QFontMetricsF nameMetrics(DrawingUnits::font(kNamePoints, true));
    const QFontMetricsF titleMetrics(DrawingUnits::font(kTitlePoints, true));
    const double lineHeight = labelMetrics.height();

    // Title block at the top left.
    result.titleLines << data.title;
    QStringList facts;
    if (!data.region.isEmpty())
        facts << QStringLiteral("地区：%1").arg(data.region);
    if (!data.formula.isEmpty())
        facts << QStringLiteral("公式：%1").arg(data.formula);
    if (!data.date.isEmpty())
        facts << QStringLiteral("日期：%1").arg(data.date);
    if (!facts.isEmpty())
        result.titleLines << facts.join(QStringLiteral("    "));
    // The first title line is measured in the title font and the rest in the label font; the
    // height is one title line plus one label line per extra line.
    double titleWidth = titleMetrics.horizontalAdvance(result.titleLines.first());
    for (int i = 1; i < result.titleLines.size(); ++i)
        titleWidth = qMax(titleWidth, labelMetrics.horizontalAdvance(result.titleLines.at(i)));
    result.titleRect = QRectF(kMargin, kMargin, titleWidth,
                              titleMetrics.height() + (result.titleLines.size() - 1) * lineHeight);
    // The network or message starts two label lines below the title block.
    const double top = result.titleRect.bottom() + 2 * lineHeight;

    // An empty table takes precedence over a shape error. Only the title and the message are laid
    // out, and `bounds` covers just those two boxes.
    if (!data.shapeError.isEmpty() || data.segments.isEmpty()) {
        result.message =
            data.segments.isEmpty() ? QStringLiteral("表中没有管段，无法绘制管网") : data.shapeError;
        result.messageRect = QRectF(kMargin, top, labelMetrics.horizontalAdvance(result.message), lineHeight);
        result.bounds = QRectF(0, 0, qMax(result.titleRect.right(), result.messageRect.right()) + kMargin,
                               result.messageRect.bottom() + kMargin);
        return result;
    }

    // The tree of nodes: one per segment (its start node), one per outfall name.
    const int n = int(data.segments.size());
    // Outfall nodes are appended after index n-1, so any index at or above n is an outfall.
    QList<TreeNode> nodes(n);
    QHash<QString, int> outfallNode;
    QList<int> roots;
    for (int i = 0; i < n; ++i) {
        nodes[i].name = data.segments.at(i).start;
        nodes[i].segment = i;
    }
    for (int i = 0; i < n; ++i) {
        // A segment with a downstream segment hangs under that segment's start node. A segment
        // without one hangs under the outfall named by its end node.
        const int next = data.downstream.at(i);
        if (next >= 0) {
            nodes[next].children.append(i);
            continue;
        }
        const QString &end = data.segments.at(i).end;
        // Outfall segments ending at the same name share one root. For example, segments 2 and 5
        // both ending at "Y1" give one root with children 2 and 5. Roots keep the table order of
        // their first segment.
        int root = outfallNode.value(end, -1);
        if (root < 0) {
            root = int(nodes.size());
            TreeNode outfall;
            outfall.name = end;
            nodes.append(outfall);
            outfallNode.insert(end, root);
            roots.append(root);
        }
        nodes[root].children.append(i);
    }

    // Depths from the outfalls down, in an order where each node follows its parent; then heights
    // back up, so the longest branch can run straight along the top of its lane block.
    QList<int> order;
    // `order` grows while it is scanned, so it works as a breadth-first queue: each root's subtree
    // is appended after it, and every child gets its parent's depth plus one. The scan ends only
    // because the names form a tree, which the `shapeError` check above ensures.
    order.reserve(nodes.size());
    for (int root : roots) {
        order.append(root);
        for (qsizetype k = order.size() - 1; k < order.size(); ++k) {
            const int node = order.at(k);
            for (int child : nodes.at(node).children) {
                nodes[child].depth = nodes.at(node).depth + 1;
                order.append(child);
            }
        }
    }
    // Walking the order backwards finishes every child before its parent, so the heights read here
    // are final. The stable sort puts the tallest child first and keeps table order among equal
    // heights.
    for (qsizetype k = order.size() - 1; k >= 0; --k) {
        TreeNode &node = nodes[order.at(k)];
        for (int child : node.children)
            node.height = qMax(node.height, nodes.at(child).height + 1);
        std::stable_sort(node.children.begin(), node.children.end(),
                         [&nodes](int a, int b) { return nodes.at(a).height > nodes.at(b).height; });
    }

    // Lanes: heads take new lanes in depth-first order, every other node the lane of its first child.
    const double laneHeight = 2 * lineHeight + 3 * kPad;
    int lane = 0;
    QList<int> postorder;
    {
        // An iterative depth-first walk that emits nodes in postorder; `next` counts the children
        // already pushed. The reference from `last()` is not used after the append, because the
        // loop continues straight away.
        QList<std::pair<int, int>> stack; // node, next child index
        for (int root : roots) {
            stack.append({root, 0});
            while (!stack.isEmpty()) {
                auto &[node, next] = stack.last();
                if (next < nodes.at(node).children.size()) {
                    const int child = nodes.at(node).children.at(next++);
                    stack.append({child, 0});
                    continue;
                }
                // A leaf takes the next lane, and a parent takes its first (tallest) child's lane,
                // so the longest branch runs level into its parent. Example: root R has child A,
                // which has leaf C, and leaf B; C gets lane 0, A and R take y 0, and B gets lane
                // 1. Lanes keep counting across roots, so each outfall's block sits below the
                // previous one.
                if (nodes.at(node).children.isEmpty())
                    nodes[node].y = lane++ * laneHeight;
                else
                    nodes[node].y = nodes.at(nodes.at(node).children.first()).y;
                postorder.append(node);
                stack.removeLast();
            }
        }
    }

    // Column widths: each gap holds the widest label of its segments and clears the names at both ends.
    int maxDepth = 0;
    for (const TreeNode &node : nodes)
        maxDepth = qMax(maxDepth, node.depth);
    const double radius = result.radius;
    // Half the widest bold name at each depth, never less than the circle radius.
    QList<double> halfName(maxDepth + 1, radius);
    for (const TreeNode &node : nodes)
        halfName[node.depth] = qMax(halfName.at(node.depth), nameMetrics.horizontalAdvance(node.name) / 2);
    // Indexed by the depth of node i, which is segment i's start node.
    QList<double> labelWidth(maxDepth + 1, 0.0); // by the depth of the segment's start node
    QList<QString> above(n), below(n);
    for (int i = 0; i < n; ++i) {
        above[i] = aboveText(data.segments.at(i));
        below[i] = belowText(data.segments.at(i));
        const double width =
            qMax(labelMetrics.horizontalAdvance(above.at(i)), labelMetrics.horizontalAdvance(below.at(i)));
        labelWidth[nodes.at(i).depth] = qMax(labelWidth.at(nodes.at(i).depth), width);
    }
    QList<double> columnX(maxDepth + 1, 0.0);
    // The deepest column sits at the left margin and x grows toward depth 0, where the outfalls
    // stand at the right.
    double x = kMargin + halfName.at(maxDepth);
    for (int d = maxDepth; d >= 0; --d) {
        columnX[d] = x;
        if (d > 0)
            x += halfName.at(d) + kPad + qMax(labelWidth.at(d), 40.0) + kPad + halfName.at(d - 1) + kBendRun;
    }

    const double nameHeight = nameMetrics.height();
    // Leaves room above the first lane for a name over its circle.
    const double laneTop = top + nameHeight + radius;
    // Nodes are emitted in postorder, so `result.nodes` does not follow segment order; painting
    // does not depend on that order.
    for (int node : postorder) {
        const TreeNode &t = nodes.at(node);
        SketchLayout::Node drawn;
        drawn.name = t.name;
        drawn.centre = QPointF(columnX.at(t.depth), laneTop + t.y);
        const double w = nameMetrics.horizontalAdvance(t.name);
        // The name sits centred just above the circle, with a 1 pt gap.
        drawn.nameRect =
            QRectF(drawn.centre.x() - w / 2, drawn.centre.y() - radius - 1 - nameHeight, w, nameHeight);
        result.nodes.append(drawn);
    }
    for (int i = 0; i < n; ++i) {
        const TreeNode &from = nodes.at(i);
        const int next = data.downstream.at(i);
        // The end node is either the downstream segment's start node or the outfall node looked up
        // by end name, which the tree-building step above always inserts.
        const TreeNode &to = nodes.at(next >= 0 ? next : outfallNode.value(data.segments.at(i).end));
        SketchLayout::Segment s;
        s.index = i;
        const QPointF start(columnX.at(from.depth), laneTop + from.y);
        const QPointF end(columnX.at(to.depth), laneTop + to.y);
        // The level part runs to `kBendRun` short of the end name's half-width, inside the space
        // the column gap reserved, so it clears the labels and the end name. When both nodes share
        // a lane, the line has just two points.
        const double bendX = end.x() - halfName.at(to.depth) - kBendRun;
        s.line << start;
        if (!qFuzzyCompare(start.y(), end.y()))
            s.line << QPointF(bendX, start.y());
        s.line << end;
        s.above = above.at(i);
        s.below = below.at(i);
        // Labels start a pad past the start name, over the level part.
        const double left = start.x() + halfName.at(from.depth) + kPad;
        s.aboveRect =
            QRectF(left, start.y() - 2 - lineHeight, labelMetrics.horizontalAdvance(s.above), lineHeight);
        s.belowRect = QRectF(left, start.y() + 2, labelMetrics.horizontalAdvance(s.below), lineHeight);
        result.segments.append(s);
    }

    // The legend under the network.
    const double networkBottom = laneTop + (lane - 1) * laneHeight + laneHeight;
    // The 380 pt matches the fixed advances `paint` uses for the legend items: 40 + 70 + 3×90.
    const double legendWidth = labelMetrics.horizontalAdvance(QStringLiteral("图例")) + 380;
    // Three lines: one for the symbols and two for the explanations of the label lines.
    result.legendRect = QRectF(kMargin, networkBottom + lineHeight, legendWidth, 3 * lineHeight + 2 * kPad);
    // The right edge is the widest of the outfall column with its name, the title, the legend and
    // every segment label, plus a margin.
    double right = qMax(columnX.first() + halfName.first() + kMargin, result.titleRect.right() + kMargin);
    right = qMax(right, result.legendRect.right() + kMargin);
    for (const SketchLayout::Segment &s : result.segments)
        right = qMax(right, qMax(s.aboveRect.right(), s.belowRect.right()) + kMargin);
    result.bounds = QRectF(0, 0, right, result.legendRect.bottom() + kMargin);
    return result;
}

void paint(QPainter &painter, const SketchLayout &layout, const NetworkDrawingData &data)
{
    // Paired with `restore` on both return paths, so the caller's pen, brush and font come back
    // unchanged.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(layout.bounds, Qt::white);
    const QFont labelFont = DrawingUnits::font(kLabelPoints);
    const QFont nameFont = DrawingUnits::font(kNamePoints, true);
    const QFont titleFont = DrawingUnits::font(kTitlePoints, true);
    const double lineHeight = QFontMetricsF(labelFont).height();

    painter.setPen(Qt::black);
    painter.setFont(titleFont);
    const double titleLine = QFontMetricsF(titleFont).height();
    // The box is one point wider than the measured text, so text measured to its exact width still
    // fits.
    painter.drawText(QRectF(layout.titleRect.topLeft(), QSizeF(layout.titleRect.width() + 1, titleLine)),
                     Qt::AlignLeft | Qt::AlignVCenter, layout.titleLines.first());
    painter.setFont(labelFont);
    for (int i = 1; i < layout.titleLines.size(); ++i)
        painter.drawText(QRectF(layout.titleRect.left(),
                                layout.titleRect.top() + titleLine + (i - 1) * lineHeight,
                                layout.titleRect.width() + 1, lineHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, layout.titleLines.at(i));
    // When there is a message, only the title and the message are drawn and the network is
    // skipped.
    if (!layout.message.isEmpty()) {
        painter.setPen(kErrorColour);
        painter.drawText(layout.messageRect.adjusted(0, 0, 1, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         layout.message);
        painter.restore();
        return;
    }

    // Segments are drawn before the nodes, so the white-filled circles cover the line ends.
    for (const SketchLayout::Segment &s : layout.segments) {
        const QColor colour = colourOf(data.segments.at(s.index).severity);
        painter.setPen(QPen(colour, 1.4));
        painter.drawPolyline(s.line.constData(), int(s.line.size()));
        painter.setFont(labelFont);
        painter.drawText(s.aboveRect.adjusted(0, 0, 1, 0), Qt::AlignLeft | Qt::AlignVCenter, s.above);
        painter.drawText(s.belowRect.adjusted(0, 0, 1, 0), Qt::AlignLeft | Qt::AlignVCenter, s.below);
        // The flow direction: a small arrowhead halfway along the level part.
        const QPointF a = s.line.at(0), b = s.line.at(1);
        // Points a and b are the start and either the bend or the end node. The arrowhead sits 3
        // pt past the middle of that level part and points right, toward the outfall. It is drawn
        // only when the level part is over 30 pt long.
        if (b.x() - a.x() > 30) {
            const QPointF tip((a.x() + b.x()) / 2 + 3, a.y());
            painter.setBrush(colour);
            painter.setPen(Qt::NoPen);
            painter.drawPolygon(QPolygonF({tip, tip + QPointF(-6, -2.5), tip + QPointF(-6, 2.5)}));
            painter.setBrush(Qt::NoBrush);
        }
    }
    painter.setFont(nameFont);
    for (const SketchLayout::Node &node : layout.nodes) {
        painter.setPen(QPen(Qt::black, 1.0));
        painter.setBrush(Qt::white);
        painter.drawEllipse(node.centre, layout.radius, layout.radius);
        painter.setBrush(Qt::NoBrush);
        // Widened by one point on each side, so a name measured to its exact width is not cut.
        painter.drawText(node.nameRect.adjusted(-1, 0, 1, 0), Qt::AlignCenter, node.name);
    }

    // Legend: node, line colours and what the two label lines say.
    const QRectF &legend = layout.legendRect;
    painter.setFont(labelFont);
    painter.setPen(QPen(Qt::gray, 0.6));
    painter.drawRect(legend);
    double x = legend.left() + kPad;
    // The vertical centre of the legend's first line, where the symbols sit.
    const double y1 = legend.top() + kPad + lineHeight / 2;
    painter.setPen(Qt::black);
    painter.drawText(QRectF(x, y1 - lineHeight / 2, 40, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("图例"));
    // The fixed steps 40, 70 and 90 add up to the 380 pt that `layout` reserves.
    x += 40;
    painter.drawEllipse(QPointF(x + 4, y1), layout.radius, layout.radius);
    painter.drawText(QRectF(x + 12, y1 - lineHeight / 2, 60, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("检查井"));
    x += 70;
    const struct
    {
        QColor colour;
        QString text;
    } lines[] = {{Qt::black, QStringLiteral("管段")},
                 {kNoticeColour, QStringLiteral("有“注意”")},
                 {kErrorColour, QStringLiteral("有“错误”")}};
    for (const auto &line : lines) {
        painter.setPen(QPen(line.colour, 1.4));
        painter.drawLine(QPointF(x, y1), QPointF(x + 24, y1));
        painter.setPen(Qt::black);
        painter.drawText(QRectF(x + 28, y1 - lineHeight / 2, 60, lineHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, line.text);
        x += 90;
    }
    // The two explanation lines start at 44 pt, aligned after the "图例" caption.
    painter.drawText(
        QRectF(legend.left() + 44, y1 + lineHeight / 2 + kPad / 2, legend.width() - 48, lineHeight),
        Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("线上：管径或沟宽×水深  L=管长"));
    painter.drawText(
        QRectF(legend.left() + 44, y1 + lineHeight * 1.5 + kPad / 2, legend.width() - 48, lineHeight),
        Qt::AlignLeft | Qt::AlignVCenter,
        QStringLiteral("线下：i=坡度(‰)  Q=设计流量(L/s)；示意图，不按比例"));
    painter.restore();
}

} // namespace NetworkSketch
