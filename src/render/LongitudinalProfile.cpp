/*
 * Lays out and paints the longitudinal profile of one pipe path. layout() computes every line and
 * text in points into a ProfileLayout, and paint() only draws what that holds, so the texts can
 * also be read back through allTexts(). layout() picks the path and checks that ground levels and
 * a complete run exist; otherwise the layout holds just the title and a reason. When drawable, it
 * sums chainage from segment lengths and picks horizontal and vertical scales from a list of
 * customary denominators. It then adds the elevation axis, ground, invert and crown lines,
 * manholes and the table beneath. Each text's box is measured as it is added, so the bounds can
 * enclose every one.
 */
#include "LongitudinalProfile.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

// The margin surrounds the whole drawing, the pad is the inner spacing of cells and labels, and
// table and label text is 9 points.
constexpr double kMargin = 24.0;
constexpr double kPad = 4.0;
constexpr double kTextPoints = 9.0;
// One metre on paper at scale 1:1 in points.
constexpr double kPointsPerMetre = 72.0 / 0.0254;

double number(const QString &text)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    // A text that is not a number gives NaN instead of a false zero.
    return ok ? v : std::nan("");
}

// The largest of the customary scale denominators whose drawing is at least `pointsPerMetre`.
int scaleFor(double pointsPerMetre)
{
    // The list runs from the coarsest scale down, and the first one drawing at least the wanted
    // density wins. For a wanted 1.0 point per metre, 1:5000 gives 0.57 and 1:2000 gives 1.42, so
    // 1:2000 is chosen. If even 1:5 is too coarse, 1:1 is returned.
    static const int denominators[] = {100000, 50000, 20000, 10000, 5000, 2000, 1000,
                                       500,    200,   100,   50,    20,   10,   5};
    for (int d : denominators) {
        if (kPointsPerMetre / d >= pointsPerMetre)
            return d;
    }
    return 1;
}

} // namespace

QStringList ProfileLayout::allTexts() const
{
    QStringList result;
    for (const Text &t : texts)
        result.append(t.text);
    return result;
}

namespace LongitudinalProfile {

QStringList pathTitles(const NetworkDrawingData &data, QList<int> *heads)
{
    QStringList titles;
    const QList<int> all = data.heads();
    for (int head : all) {
        // A head always walks at least one segment, so path.last() names the outfall segment; with
        // a shape error heads() is empty and no title is made.
        const QList<int> path = data.pathFrom(head);
        titles.append(
            QStringLiteral("%1 → %2").arg(data.segments.at(head).start, data.segments.at(path.last()).end));
    }
    if (heads)
        *heads = all;
    return titles;
}

ProfileLayout layout(const NetworkDrawingData &data, int head)
{
    ProfileLayout result;
    const QFontMetricsF metrics(DrawingUnits::font(kTextPoints));
    const QFontMetricsF titleMetrics(DrawingUnits::font(16, true));
    const double lineHeight = metrics.height();
    auto addText = [&](const QString &text, QPointF centre, bool vertical = false,
                       double points = kTextPoints, bool bold = false) {
        ProfileLayout::Text t;
        t.text = text;
        t.centre = centre;
        t.vertical = vertical;
        t.points = points;
        t.bold = bold;
        const QFontMetricsF m(DrawingUnits::font(points, bold));
        const QSizeF size(m.horizontalAdvance(text), m.height());
        t.box = vertical ? QRectF(centre.x() - size.height() / 2, centre.y() - size.width() / 2,
                                  size.height(), size.width())
                         : QRectF(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(),
                                  size.height());
        result.texts.append(t);
        return t.box;
    };

    // -1 asks for the longest path, but longestHead() can itself give -1 when there is no head.
    if (head < 0)
        head = data.longestHead();
    if (!data.shapeError.isEmpty())
        result.message = data.shapeError;
    else if (head < 0 || head >= data.segments.size() || !data.incoming.at(head).isEmpty())
        result.message = QStringLiteral("没有可绘制的管线");
    else
        result.path = data.pathFrom(head);

    QString title = QStringLiteral("纵断面图");
    // When a message is set the path stays empty, so the title has no node names.
    if (!result.path.isEmpty())
        title +=
            QStringLiteral("  %1 → %2")
                .arg(data.segments.at(result.path.first()).start, data.segments.at(result.path.last()).end);
    const double titleWidth = titleMetrics.horizontalAdvance(title);
    // The title is left-aligned at the margin: its centre lies half its width to the right.
    addText(title, QPointF(kMargin + titleWidth / 2, kMargin + titleMetrics.height() / 2), false, 16, true);
    double y = kMargin + titleMetrics.height() + kPad;

    if (result.message.isEmpty()) {
        // Levels are computed by a complete run from the ground levels typed in.
        bool levels = true, computed = true;
        // levels needs every ground level on the path; computed needs both inverts, a positive
        // height and a length for every segment.
        for (int s : result.path) {
            const DrawnSegment &seg = data.segments.at(s);
            if (seg.groundStart.isEmpty() || seg.groundEnd.isEmpty())
                levels = false;
            if (seg.invertStart.isEmpty() || seg.invertEnd.isEmpty() || seg.height <= 0.0 ||
                seg.length.isEmpty())
                computed = false;
        }
        if (!levels)
            result.message = QStringLiteral(
                "管段没有地面标高，无法绘制纵断面：请在管段中填写起点和终点的地面标高，再计算");
        else if (!computed)
            result.message = QStringLiteral("管内底标高尚未算出，无法绘制纵断面：请先完成计算");
    }
    if (!result.message.isEmpty()) {
        // The message is the last text added, because the function returns right after; paint()
        // relies on this to find it with texts.last().
        const QRectF box = addText(
            result.message, QPointF(kMargin + metrics.horizontalAdvance(result.message) / 2, y + lineHeight));
        // The width covers the longer of the title and the message.
        result.bounds =
            QRectF(0, 0, qMax(box.right(), kMargin + titleWidth) + kMargin, box.bottom() + kMargin);
        return result;
    }

    // Stations: the nodes along the path, with their chainage.
    const QList<int> &path = result.path;
    // There is one more station than segments; chainage[i] is the distance from the head to
    // station i. Lengths of 40 and 60 give 0, 40 and 100. qMax(0.0, NaN) yields 0, so an
    // unreadable length adds nothing.
    const int stations = int(path.size()) + 1;
    QList<double> chainage(stations, 0.0);
    for (int i = 0; i < path.size(); ++i)
        chainage[i + 1] = chainage.at(i) + qMax(0.0, number(data.segments.at(path.at(i)).length));
    const double total = chainage.last();

    // The rows under the drawing. Segment rows are written along each span, station rows turned at
    // each manhole.
    const QStringList rowTitles = {
        QStringLiteral("管段编号"), QStringLiteral("管径(mm)"),      QStringLiteral("坡度(‰)"),
        QStringLiteral("管长(m)"),  QStringLiteral("地面标高(m)"),   QStringLiteral("管内底标高(m)"),
        QStringLiteral("埋深(m)"),  QStringLiteral("设计流量(L/s)"), QStringLiteral("流速(m/s)")};
    // Rows 4–6 are station rows filled from the levels later, so they give empty text here.
    auto segmentCell = [&](int rowIndex, const DrawnSegment &s) -> QString {
        switch (rowIndex) {
        case 0:
            return s.number;
        case 1:
            return s.diameter;
        case 2:
            return s.slope;
        case 3:
            return s.length;
        case 7:
            return s.flow;
        case 8:
            return s.velocity;
        default:
            return QString();
        }
    };
    double titleColumn = 0.0;
    for (const QString &t : rowTitles)
        titleColumn = qMax(titleColumn, metrics.horizontalAdvance(t));
    // The title column is the widest row title plus padding on both sides.
    titleColumn += 2 * kPad;
    double spanText = 0.0, levelText = 0.0;
    for (int s : path) {
        const DrawnSegment &seg = data.segments.at(s);
        for (int r : {0, 1, 2, 3, 7, 8})
            spanText = qMax(spanText, metrics.horizontalAdvance(segmentCell(r, seg)));
        for (const QString &t :
             {seg.groundStart, seg.groundEnd, seg.invertStart, seg.invertEnd, seg.depthStart, seg.depthEnd})
            levelText = qMax(levelText, metrics.horizontalAdvance(t));
    }
    // A span holds its widest text, and the two turned levels of a drop on each side of a station.
    const double minSpan = qMax(spanText + 2 * kPad, 4 * lineHeight + 2 * kPad);
    // The drawing aims for at least 500 points over the whole path, and for each span to be at
    // least minSpan wide. For a 100 m path with wide spans, the wanted 5 points per metre gives
    // 1:500 (5.67 points per metre) and a path about 567 points long.
    double wanted = 500.0 / qMax(total, 1.0);
    for (int i = 0; i < path.size(); ++i) {
        const double length = chainage.at(i + 1) - chainage.at(i);
        if (length > 0)
            wanted = qMax(wanted, minSpan / length);
    }
    result.horizontalScale = scaleFor(wanted);
    const double sx = kPointsPerMetre / result.horizontalScale;

    // high covers ground and crown (invert plus the pipe's height); low covers the lowest invert.
    double low = INFINITY, high = -INFINITY;
    for (int s : path) {
        const DrawnSegment &seg = data.segments.at(s);
        for (const QString &t : {seg.groundStart, seg.groundEnd})
            high = qMax(high, number(t));
        for (const QString &t : {seg.invertStart, seg.invertEnd}) {
            low = qMin(low, number(t));
            high = qMax(high, number(t) + seg.height);
        }
    }
    // Half a metre is added and then rounded outward: levels from 12.3 to 18.2 give a range from
    // 11 to 19.
    low = std::floor(low - 0.5);
    high = std::ceil(high + 0.5);
    // The vertical scale aims for about 220 points of height. For an 8 m range that wants 27.5
    // points per metre, giving 1:100. Taking the smaller denominator means the vertical scale is
    // never coarser than the horizontal one.
    result.verticalScale = qMin(scaleFor(220.0 / (high - low)), result.horizontalScale);
    const double sy = kPointsPerMetre / result.verticalScale;

    const double scaleLineY = y + lineHeight / 2;
    const QString ratio =
        QStringLiteral("比例：水平 1:%1，竖向 1:%2").arg(result.horizontalScale).arg(result.verticalScale);
    addText(ratio, QPointF(kMargin + metrics.horizontalAdvance(ratio) / 2, scaleLineY));
    const QString legend = QStringLiteral("细线：地面线；粗线：管顶（沟顶）与管内底（沟底）；竖线：检查井");
    const double legendX = kMargin + metrics.horizontalAdvance(ratio) + 24;
    addText(legend, QPointF(legendX + metrics.horizontalAdvance(legend) / 2, scaleLineY));
    // This moves past the scale line and leaves two blank lines above the plot.
    y += lineHeight + 2 * lineHeight;

    // x0 leaves room for the table's title column and the tick labels left of the axis.
    const double x0 = kMargin + titleColumn + 2 * lineHeight;
    auto xOf = [&](double c) { return x0 + c * sx; };
    const double plotTop = y;
    // Elevation high sits at plotTop, and y grows downward as levels fall.
    auto yOf = [&](double z) { return plotTop + (high - z) * sy; };
    const double plotBottom = yOf(low);

    // Elevation ticks every whole metre (or more when they would crowd), on the left.
    int step = 1;
    // The tick step doubles until ticks are at least 1.5 line heights apart. With 5.67 points per
    // metre and a line height of 12, the step goes 1, 2, 4.
    while (step * sy < 1.5 * lineHeight)
        step *= 2;
    ProfileLayout::Line axis;
    axis.points << QPointF(x0 - kPad, plotTop) << QPointF(x0 - kPad, plotBottom);
    axis.width = 0.6;
    result.lines.append(axis);
    // low is already a whole number, so ticks start at it and appear only at multiples of step.
    for (int z = int(std::ceil(low)); z <= int(high); ++z) {
        if (z % step != 0)
            continue;
        ProfileLayout::Line tick;
        tick.points << QPointF(x0 - kPad - 4, yOf(z)) << QPointF(x0 - kPad, yOf(z));
        tick.width = 0.6;
        result.lines.append(tick);
        const QString label = QString::number(z);
        addText(label, QPointF(x0 - kPad - 6 - metrics.horizontalAdvance(label) / 2, yOf(z)));
    }

    // Ground: thin, through every station.
    ProfileLayout::Line ground;
    ground.width = 0.8;
    ground.colour = QColor(0x60, 0x40, 0x20);
    for (int j = 0; j < stations; ++j) {
        // Station j takes the ground at the start of segment j; the last station takes the end
        // ground of the last segment.
        const DrawnSegment &seg = data.segments.at(path.at(qMin(j, int(path.size()) - 1)));
        ground.points << QPointF(xOf(chainage.at(j)),
                                 yOf(number(j < path.size() ? seg.groundStart : seg.groundEnd)));
    }
    result.lines.append(ground);
    // Crown and invert of each segment: thick.
    for (int i = 0; i < path.size(); ++i) {
        const DrawnSegment &seg = data.segments.at(path.at(i));
        const double a = number(seg.invertStart), b = number(seg.invertEnd);
        ProfileLayout::Line invert, crown;
        invert.width = crown.width = 2.0;
        // The invert keeps the default black, while the crown is drawn blue; both are straight
        // between the span's two stations.
        invert.points << QPointF(xOf(chainage.at(i)), yOf(a)) << QPointF(xOf(chainage.at(i + 1)), yOf(b));
        crown.points << QPointF(xOf(chainage.at(i)), yOf(a + seg.height))
                     << QPointF(xOf(chainage.at(i + 1)), yOf(b + seg.height));
        crown.colour = QColor(0x10, 0x40, 0xa0);
        result.lines.append(invert);
        result.lines.append(crown);
    }

    // Manholes: a line from the lowest invert at the station up to the ground, and the node's name.
    for (int j = 0; j < stations; ++j) {
        const double x = xOf(chainage.at(j));
        double bottom = INFINITY;
        // The manhole reaches down to the lower of the arriving invert and the leaving invert, so
        // a drop at the station is covered.
        if (j > 0)
            bottom = qMin(bottom, number(data.segments.at(path.at(j - 1)).invertEnd));
        if (j < path.size())
            bottom = qMin(bottom, number(data.segments.at(path.at(j)).invertStart));
        const DrawnSegment &seg = data.segments.at(path.at(qMin(j, int(path.size()) - 1)));
        const double groundLevel = number(j < path.size() ? seg.groundStart : seg.groundEnd);
        ProfileLayout::Line manhole;
        manhole.width = 0.8;
        manhole.colour = Qt::darkGray;
        // Smaller y is higher, so the manhole line rises 6 points above the ground line, and its
        // bold name sits 8 points above that ground point plus half a line.
        manhole.points << QPointF(x, yOf(bottom)) << QPointF(x, yOf(groundLevel) - 6);
        result.lines.append(manhole);
        const QString name = j < path.size() ? seg.start : seg.end;
        addText(name, QPointF(x, yOf(groundLevel) - 8 - lineHeight / 2), false, kTextPoints, true);
    }

    // The table.
    double rowTop = plotBottom + 2 * lineHeight;
    const double tableLeft = kMargin;
    const double tableRight = xOf(total) + 2 * lineHeight;
    const double tableTop = rowTop;
    QList<double> rowBottoms;
    for (int r = 0; r < rowTitles.size(); ++r) {
        const bool stationRow = r >= 4 && r <= 6;
        // Station rows hold turned text, so their height is the widest level text; segment rows
        // are one line high.
        const double height = stationRow ? levelText + 2 * kPad : lineHeight + 2 * kPad;
        const double middle = rowTop + height / 2;
        addText(rowTitles.at(r), QPointF(tableLeft + titleColumn / 2, middle));
        if (!stationRow) {
            for (int i = 0; i < path.size(); ++i) {
                const QString text = segmentCell(r, data.segments.at(path.at(i)));
                addText(text, QPointF((xOf(chainage.at(i)) + xOf(chainage.at(i + 1))) / 2, middle));
            }
        } else {
            for (int j = 0; j < stations; ++j) {
                const double x = xOf(chainage.at(j));
                const DrawnSegment *in = j > 0 ? &data.segments.at(path.at(j - 1)) : nullptr;
                const DrawnSegment *out = j < path.size() ? &data.segments.at(path.at(j)) : nullptr;
                QString arriving, leaving;
                if (r == 4) {
                    // The ground row always shows one value: the leaving segment's start, or at
                    // the outfall the arriving segment's end.
                    leaving = out ? out->groundStart : in->groundEnd;
                } else if (r == 5) {
                    arriving = in ? in->invertEnd : QString();
                    leaving = out ? out->invertStart : QString();
                } else {
                    arriving = in ? in->depthEnd : QString();
                    leaving = out ? out->depthStart : QString();
                }
                // Beside the station line, clear of it: at a drop the arriving value left of it and
                // the leaving one right of it; one value right of it, at the outfall left.
                const double beside = lineHeight / 2 + 1;
                // A single value is used when only one side exists or both sides are equal;
                // otherwise both are drawn, one either side of the station line.
                if (arriving.isEmpty() || leaving.isEmpty() || arriving == leaving) {
                    addText(leaving.isEmpty() ? arriving : leaving,
                            QPointF(j == stations - 1 ? x - beside : x + beside, middle), true);
                } else {
                    addText(arriving, QPointF(x - beside, middle), true);
                    addText(leaving, QPointF(x + beside, middle), true);
                }
            }
        }
        rowTop += height;
        rowBottoms.append(rowTop);
    }
    // Table rules: the frame, a line under each row, the title column and a line at each station.
    ProfileLayout::Line frame;
    frame.width = 0.8;
    // Five points close the frame back on its first corner.
    frame.points << QPointF(tableLeft, tableTop) << QPointF(tableRight, tableTop)
                 << QPointF(tableRight, rowTop) << QPointF(tableLeft, rowTop) << QPointF(tableLeft, tableTop);
    result.lines.append(frame);
    for (double bottom : rowBottoms) {
        ProfileLayout::Line rule;
        rule.width = 0.5;
        rule.points << QPointF(tableLeft, bottom) << QPointF(tableRight, bottom);
        result.lines.append(rule);
    }
    ProfileLayout::Line titleRule;
    titleRule.width = 0.5;
    titleRule.points << QPointF(tableLeft + titleColumn, tableTop)
                     << QPointF(tableLeft + titleColumn, rowTop);
    result.lines.append(titleRule);
    for (int j = 0; j < stations; ++j) {
        ProfileLayout::Line rule;
        rule.width = 0.4;
        rule.colour = Qt::gray;
        rule.points << QPointF(xOf(chainage.at(j)), tableTop) << QPointF(xOf(chainage.at(j)), rowTop);
        result.lines.append(rule);
    }

    double right = tableRight;
    // The right edge grows to the rightmost text, such as a long legend that passes the table.
    for (const ProfileLayout::Text &t : result.texts)
        right = qMax(right, t.box.right());
    result.bounds = QRectF(0, 0, right + kMargin, rowTop + kMargin);
    return result;
}

void paint(QPainter &painter, const ProfileLayout &layout)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The background is filled white, so SVG and PDF output is not transparent.
    painter.fillRect(layout.bounds, Qt::white);
    for (const ProfileLayout::Line &line : layout.lines) {
        // Flat caps and miter joins make lines end exactly at their points, without caps reaching
        // past the stations.
        painter.setPen(QPen(line.colour, line.width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        painter.drawPolyline(line.points);
    }
    painter.setPen(Qt::black);
    for (const ProfileLayout::Text &t : layout.texts) {
        painter.setFont(DrawingUnits::font(t.points, t.bold));
        if (!t.vertical) {
            // Widening the box by one point on both sides keeps its centre where it was measured.
            painter.drawText(t.box.adjusted(-1, 0, 1, 0), Qt::AlignCenter, t.text);
            continue;
        }
        painter.save();
        painter.translate(t.centre);
        // Turning by -90° makes the text read from below. The unturned box's height and width swap
        // around the centre, which is now the origin.
        painter.rotate(-90);
        const QRectF turned(-t.box.height() / 2 - 1, -t.box.width() / 2, t.box.height() + 2, t.box.width());
        painter.drawText(turned, Qt::AlignCenter, t.text);
        painter.restore();
    }
    if (!layout.message.isEmpty()) {
        // The reason stands out in red.
        const ProfileLayout::Text &t = layout.texts.last();
        painter.setPen(QColor(0xd0, 0x10, 0x10));
        painter.setFont(DrawingUnits::font(t.points, t.bold));
        painter.fillRect(t.box, Qt::white);
        painter.drawText(t.box.adjusted(-1, 0, 1, 0), Qt::AlignCenter, t.text);
    }
    painter.restore();
}

} // namespace LongitudinalProfile
