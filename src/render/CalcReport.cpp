/*
 * Builds the calculation report as a PDF held in memory. BuildCalcReport first collects a list of
 * Page records, each a section title and a paint function, and only then paints them one per PDF
 * page. Collecting first is needed because the "page i of n" footer needs the total, which is
 * known only at the end. Every page's content starts 30 units below the area's top, under the
 * section title band, and kFooter keeps room for the page number. Tables and drawings are split
 * across pages from measured row heights and from scale factors worked out before any painting.
 */
#include "CalcReport.h"

#include "LongitudinalProfile.h"
#include "NetworkSketch.h"
#include "platform/AtomicSave.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QHash>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cmath>
#include <functional>
#include <memory>

namespace {

// Point sizes of the segment table, body text and section titles. The table's size is then
// multiplied by TableGeometry::scale.
constexpr double kTablePoints = 7.0;
constexpr double kTextPoints = 10.0;
constexpr double kSectionPoints = 14.0;
constexpr double kFooter = 22.0; // room for the page number under the content
// Inner padding on each side of a table cell.
constexpr double kPad = 3.0;
// A drawing is shrunk to fit a page down to this share of its size; a larger one is cut into tiles.
constexpr double kSmallestScale = 0.55;

// Tints for rows and levels: the first for errors, the second for notices.
const QColor kErrorTint(0xfb, 0xdc, 0xdc);
const QColor kNoticeTint(0xfd, 0xef, 0xcf);

// One page still to be painted. An empty section means no title is drawn, as on the cover. paint
// receives the whole content area and leaves the top 30 units free for the title.
struct Page
{
    QString section;
    std::function<void(QPainter &, const QRectF &)> paint;
};

// Draws the title in a 24-unit band at the top of the area. Page content begins 30 units down.
void drawSection(QPainter &painter, const QRectF &area, const QString &text)
{
    painter.setFont(DrawingUnits::font(kSectionPoints, true));
    painter.setPen(Qt::black);
    painter.drawText(QRectF(area.left(), area.top(), area.width(), 24), Qt::AlignLeft | Qt::AlignVCenter,
                     text);
}

// The segment table: a column per header and one for the findings, widths from the texts.
struct TableGeometry
{
    // Column widths in unscaled table units; the last column holds the findings marks.
    QList<double> widths;
    // Factor applied when painting; it never exceeds 9/7.
    double scale = 1.0;
    double headerHeight = 0;
    double rowHeight = 0;
    // Always at least 1, so pagination by rows always advances.
    int rowsPerPage = 1;
};

// Measures the columns from the widest cell text, then widens each column for its header. It then
// picks a scale that fits the page width and counts how many rows fit on one page.
TableGeometry tableGeometry(const QStringList &headers, const QList<QStringList> &rows,
                            const QStringList &marks, const QRectF &area)
{
    TableGeometry g;
    const QFontMetricsF metrics(DrawingUnits::font(kTablePoints));
    // One column more than the headers, for the findings marks.
    const int columns = int(headers.size()) + 1;
    g.widths.fill(0.0, columns);
    for (const QStringList &row : rows) {
        // Cells past the last header are ignored. A short row leaves its missing columns to the
        // other rows and to the header.
        for (int c = 0; c < row.size() && c < headers.size(); ++c)
            g.widths[c] = qMax(g.widths.at(c), metrics.horizontalAdvance(row.at(c)));
    }
    for (const QString &mark : marks)
        g.widths[columns - 1] = qMax(g.widths.at(columns - 1), metrics.horizontalAdvance(mark));
    // Headers wrap to two lines where the page is wide enough, else to three.
    const QList<double> content = g.widths;
    // No header of four characters or fewer wraps.
    const double fourCharacters = metrics.horizontalAdvance(QStringLiteral("管段编号")) + 1;
    double total = 0;
    // Tries two-line headers first, then three. If even three lines overflow, the three-line
    // widths are kept and scale shrinks the table below 1.
    for (int lines : {2, 3}) {
        total = 0;
        for (int c = 0; c < columns; ++c) {
            const QString header = c < headers.size() ? headers.at(c) : QStringLiteral("校核");
            // Each header needs 1/lines of its width plus one average character, but never less
            // than its full width capped at four characters. With avg 4 and fourCharacters 29, a
            // 60-wide header gets max(34, 29) = 34, and a 20-wide one gets max(14, 20) = 20, so it
            // stays on one line.
            const double headerWidth =
                qMax(metrics.horizontalAdvance(header) / lines + metrics.averageCharWidth(),
                     qMin(metrics.horizontalAdvance(header), fourCharacters));
            g.widths[c] = qMax(content.at(c), headerWidth) + 2 * kPad;
            total += g.widths.at(c);
        }
        if (total <= area.width())
            break;
    }
    // A narrow table is drawn a little larger, up to 9 points.
    g.scale = qMin(9.0 / kTablePoints, area.width() / total);
    g.rowHeight = metrics.height() + 2;
    // The header keeps room for three lines whatever count was chosen.
    g.headerHeight = 3 * metrics.height() + 2 * kPad;
    // Room is in unscaled units: the area height minus the title offset and footer, divided by
    // scale, minus the header and one row kept for the totals line. With height 770, scale 1,
    // header 40 and row 11: 718 − 51 = 667, which gives 60 rows.
    const double room = (area.height() - 30 - kFooter) / g.scale - g.headerHeight - g.rowHeight;
    g.rowsPerPage = qMax(1, int(room / g.rowHeight));
    return g;
}

// Draws from x 0 at y in table units; the caller has already translated and scaled the painter.
// Columns past the headers get the findings column's title.
void drawTableHeader(QPainter &painter, const TableGeometry &g, const QStringList &headers, double y)
{
    double x = 0;
    painter.setPen(QPen(Qt::black, 0.5));
    for (int c = 0; c < g.widths.size(); ++c) {
        const QRectF cell(x, y, g.widths.at(c), g.headerHeight);
        painter.fillRect(cell, QColor(0xee, 0xee, 0xee));
        painter.drawRect(cell);
        const QString header = c < headers.size() ? headers.at(c) : QStringLiteral("校核");
        // TextWrapAnywhere lets a Chinese header break between any two characters to fit the width
        // chosen in tableGeometry.
        painter.drawText(cell.adjusted(1, 1, -1, -1), Qt::AlignCenter | Qt::TextWrapAnywhere, header);
        x += g.widths.at(c);
    }
}

// A drawing on as many pages as it needs at kSmallestScale or more, each tile a page.
void addDrawingPages(QList<Page> &pages, const QString &section, const QRectF &area, const QSizeF &size,
                     const std::function<void(QPainter &)> &paint)
{
    // The same room as the table: the area minus the title offset and footer.
    const QSizeF room(area.width(), area.height() - 30 - kFooter);
    // A small drawing is enlarged to fill the page a little more.
    const double fit = qMin(1.4, qMin(room.width() / size.width(), room.height() / size.height()));
    const double scale = qMax(fit, kSmallestScale);
    // The 1e-9 keeps an exact fit, such as 1100/1100, from rounding up to a second tile.
    const int across = qMax(1, int(std::ceil(size.width() * scale / room.width() - 1e-9)));
    const int down = qMax(1, int(std::ceil(size.height() * scale / room.height() - 1e-9)));
    const int tiles = across * down;
    for (int j = 0; j < down; ++j) {
        for (int i = 0; i < across; ++i) {
            // Tiles are numbered row by row from 1; a lone tile keeps the plain section title.
            const QString title = tiles == 1 ? section
                                             : QStringLiteral("%1（第 %2 幅 共 %3 幅）")
                                                   .arg(section)
                                                   .arg(j * across + i + 1)
                                                   .arg(tiles);
            // Captures by value so the tile outlives this call. The clip is set in page units
            // before scaling. The shift then moves the drawing by whole rooms in drawing units, so
            // the tiles abut without overlapping.
            pages.append({title, [=](QPainter &painter, const QRectF &) {
                              painter.save();
                              painter.translate(0, 30);
                              painter.setClipRect(QRectF(QPointF(0, 0), room));
                              painter.scale(scale, scale);
                              painter.translate(-i * room.width() / scale, -j * room.height() / scale);
                              paint(painter);
                              painter.restore();
                          }});
        }
    }
}

} // namespace

QString CalcReportDefaultTitle()
{
    return QStringLiteral("雨水管渠水力计算书");
}

QStringList CalcReportSettingsOf(const LineSettings &settings)
{
    return {QStringLiteral("管道连接：管顶平接（下游管内底不高于上游）"),
            QStringLiteral("最小覆土：%1 m（管道；明沟不计）").arg(settings.minCover),
            QStringLiteral("流量规则：%1")
                .arg(settings.keepUpstreamFlow ? QStringLiteral("下游设计流量不小于上游")
                                               : QStringLiteral("按各管段计算流量"))};
}

// Every page is collected into pages before the painter opens. Several lambdas capture locals of
// this function by reference, so all of them must be painted before it returns.
QByteArray BuildCalcReport(const CalcReportData &data, int *pageCount)
{
    QByteArray bytes;
    // The writer writes into bytes through the buffer. painter.end() below flushes everything
    // before bytes is returned.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    const QString title = data.title.trimmed().isEmpty() ? CalcReportDefaultTitle() : data.title.trimmed();
    writer.setTitle(title);
    writer.setCreator(data.basis.program);
    // At 72 dots per inch a device unit is a point, which matches paintRectPoints used for area.
    writer.setResolution(72);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A3), QPageLayout::Landscape,
                                     QMarginsF(15, 15, 15, 12), QPageLayout::Millimeter));
    // The area's origin is 0,0 because painting is relative to the paint rectangle, not the paper.
    const QRectF area(QPointF(0, 0), writer.pageLayout().paintRectPoints().size());
    const QFontMetricsF textMetrics(DrawingUnits::font(kTextPoints));
    const double textLine = textMetrics.height() + 3;

    QList<Page> pages;
    // Cover.
    pages.append({QString(), [&](QPainter &painter, const QRectF &a) {
                      painter.setPen(Qt::black);
                      painter.setFont(DrawingUnits::font(32, true));
                      painter.drawText(QRectF(a.left(), a.top() + a.height() * 0.22, a.width(), 60),
                                       Qt::AlignCenter, title);
                      QStringList lines;
                      if (!data.project.name.isEmpty())
                          lines << QStringLiteral("工程名称：%1").arg(data.project.name);
                      lines << QStringLiteral("地区：%1").arg(data.basis.region);
                      if (!data.project.organisation.isEmpty())
                          lines << QStringLiteral("编制单位：%1").arg(data.project.organisation);
                      lines << QStringLiteral("设计：%1").arg(data.project.designer)
                            << QStringLiteral("校核：%1").arg(data.project.checker)
                            << QStringLiteral("日期：%1").arg(data.date)
                            << QStringLiteral("程序版本：%1").arg(data.basis.program)
                            << QStringLiteral("公式库版本：%1").arg(data.basis.catalogue);
                      painter.setFont(DrawingUnits::font(14));
                      double y = a.top() + a.height() * 0.42;
                      for (const QString &line : lines) {
                          painter.drawText(QRectF(a.left() + a.width() * 0.35, y, a.width() * 0.5, 24),
                                           Qt::AlignLeft | Qt::AlignVCenter, line);
                          y += 28;
                      }
                  }});

    // Basis, paginated by lines.
    QStringList basis;
    const CalcBookBasis &b = data.basis;
    basis << QStringLiteral("地区：%1").arg(b.region) << QStringLiteral("暴雨强度公式：%1").arg(b.formulaText)
          << QStringLiteral("公式类型：%1").arg(b.formulaType)
          << QStringLiteral("公式出处：%1").arg(b.formulaSource)
          << QStringLiteral("适用地区：%1").arg(b.formulaArea)
          << QStringLiteral("适用条件：%1").arg(b.formulaCondition)
          << QStringLiteral("地面集水时间t1：%1").arg(b.t1)
          << QStringLiteral("默认坡度：%1").arg(b.defaultSlope)
          << QStringLiteral("管径计算：%1").arg(b.diameterBasis);
    // The settings rows follow the formula lines.
    basis << data.settings;
    // When the drawing has no levels, one line gives the reason. No segments, or a first segment
    // without a ground start, reads as no ground levels at all; anything else reads as levels not
    // yet all computed.
    if (!data.drawing.hasLevels())
        basis << QStringLiteral("标高：%1")
                     .arg(data.drawing.segments.isEmpty() ||
                                  data.drawing.segments.first().groundStart.isEmpty()
                              ? QStringLiteral("表中没有地面标高，未计算管内底标高与埋深，纵断面图从略")
                              : QStringLiteral("管内底标高尚未全部算出，纵断面图从略"));
    for (const CalcBookFormula &f : b.formulas) {
        basis << QStringLiteral("所用公式（%1）：%2").arg(f.title, f.text)
              << QStringLiteral("    出处：%1；管段：%2").arg(f.source, f.segments);
        if (!f.segmentsOutside.isEmpty())
            basis << QStringLiteral("    超出适用条件的管段：%1").arg(f.segmentsOutside);
    }
    basis << QStringLiteral("公式库版本：%1").arg(b.catalogue)
          << QStringLiteral("程序版本：%1").arg(b.program);
    basis << QStringLiteral("依据标准：");
    for (const QString &standard : b.standards)
        basis << QStringLiteral("    %1").arg(standard);
    // Lines per basis page, at least one. With height 770 and textLine 16, 718 / 16 gives 44
    // lines.
    const int basisLines = qMax(1, int((area.height() - 30 - kFooter) / textLine));
    for (qsizetype first = 0; first < basis.size(); first += basisLines) {
        const QStringList chunk = basis.mid(first, basisLines);
        // Each page owns a copy of its chunk of lines.
        pages.append({QStringLiteral("一、计算依据"), [chunk, textLine](QPainter &painter, const QRectF &a) {
                          painter.setFont(DrawingUnits::font(kTextPoints));
                          painter.setPen(Qt::black);
                          double y = a.top() + 30;
                          for (const QString &line : chunk) {
                              painter.drawText(QRectF(a.left(), y, a.width(), textLine),
                                               Qt::AlignLeft | Qt::AlignVCenter, line);
                              y += textLine;
                          }
                      }});
    }

    // The findings, numbered; each segment row names its numbers.
    const QList<DesignFinding> &findings = b.findings;
    // Groups findings by the table row they name. Each mark joins the level text and the 1-based
    // number of the finding.
    QHash<int, QStringList> marksOfRow;
    QHash<int, int> worstOfRow;
    for (int i = 0; i < findings.size(); ++i) {
        const DesignFinding &f = findings.at(i);
        marksOfRow[f.row].append(QStringLiteral("%1%2").arg(f.levelText()).arg(i + 1));
        // worst holds 2 once any error names the row, else 1. value() gives 0 for a row not seen
        // yet.
        worstOfRow[f.row] = qMax(worstOfRow.value(f.row), f.level == DesignFinding::Error ? 2 : 1);
    }
    // One mark string per table row. A finding whose row is outside the table appears only in the
    // findings table.
    QStringList marks(data.rows.size());
    for (int r = 0; r < data.rows.size(); ++r)
        marks[r] = marksOfRow.value(r).join(QLatin1Char(' '));

    // Segment table.
    const auto table = std::make_shared<TableGeometry>(tableGeometry(data.headers, data.rows, marks, area));
    // With 130 rows at 60 per page this gives 3 pages. An empty table still gets one page, with
    // its header and totals line.
    const int tablePages = qMax(1, int(std::ceil(double(data.rows.size()) / table->rowsPerPage)));
    for (int p = 0; p < tablePages; ++p) {
        const int first = p * table->rowsPerPage;
        pages.append({QStringLiteral("二、管段计算表"),
                      [&, table, first, p, tablePages](QPainter &painter, const QRectF &a) {
                          painter.save();
                          painter.translate(a.left(), a.top() + 30);
                          painter.scale(table->scale, table->scale);
                          painter.setFont(DrawingUnits::font(kTablePoints));
                          drawTableHeader(painter, *table, data.headers, 0);
                          double y = table->headerHeight;
                          const int last = qMin(int(data.rows.size()), first + table->rowsPerPage);
                          painter.setPen(QPen(Qt::black, 0.4));
                          for (int r = first; r < last; ++r) {
                              const QStringList &row = data.rows.at(r);
                              double x = 0;
                              const int worst = worstOfRow.value(r);
                              for (int c = 0; c < table->widths.size(); ++c) {
                                  const QRectF cell(x, y, table->widths.at(c), table->rowHeight);
                                  if (worst > 0)
                                      painter.fillRect(cell, worst == 2 ? kErrorTint : kNoticeTint);
                                  painter.drawRect(cell);
                                  // Cells past the headers show the marks. row.value() gives an
                                  // empty string for a short row.
                                  const QString text = c < data.headers.size() ? row.value(c) : marks.at(r);
                                  painter.drawText(cell.adjusted(1, 0, -1, 0), Qt::AlignCenter, text);
                                  x += table->widths.at(c);
                              }
                              y += table->rowHeight;
                          }
                          // The totals go only under the last page's rows, in the row that
                          // tableGeometry held back.
                          if (p == tablePages - 1) {
                              painter.drawText(QRectF(0, y + 2, 600, table->rowHeight),
                                               Qt::AlignLeft | Qt::AlignVCenter,
                                               QStringLiteral("管(沟)总长度：%1 m    区域总面积：%2 ha    "
                                                              "校核列：“注意/错误”后为校核结果的序号")
                                                   .arg(data.totalLength, data.totalArea));
                          }
                          painter.restore();
                      }});
    }

    // Findings table: 序号, 级别, 管段, 内容, 条款; rows wrap in the content column.
    {
        // Four fixed columns, with the rest of the width going to the content column: an area 1100
        // wide gives it 736.
        const double widths[] = {40, 44, 80, area.width() - 40 - 44 - 80 - 200, 200};
        const QStringList heads = {QStringLiteral("序号"), QStringLiteral("级别"), QStringLiteral("管段"),
                                   QStringLiteral("内容"), QStringLiteral("条款")};
        QList<double> heights;
        for (const DesignFinding &f : findings) {
            // Each finding's height comes from its text wrapped in the content column, and is at
            // least one line.
            const QRectF need =
                textMetrics.boundingRect(QRectF(0, 0, widths[3] - 2 * kPad, 1000), Qt::TextWordWrap, f.text);
            heights.append(qMax(textLine, need.height() + 2 * kPad));
        }
        // The three lines reserved cover the summary line with its half-line gap and the header
        // row.
        const double room = area.height() - 30 - kFooter - 2 * textLine - textLine;
        int first = 0;
        // A do-while, so that with no findings there is still one page carrying the summary.
        do {
            int last = first;
            double used = 0;
            // The first finding on a page is always taken, even one taller than room, so first
            // always advances.
            while (last < findings.size() && (last == first || used + heights.at(last) <= room)) {
                used += heights.at(last);
                ++last;
            }
            pages.append(
                {QStringLiteral("三、设计校核"),
                 [&, first, last, widths, heads, heights](QPainter &painter, const QRectF &a) {
                     painter.setFont(DrawingUnits::font(kTextPoints));
                     painter.setPen(Qt::black);
                     double y = a.top() + 30;
                     painter.drawText(QRectF(a.left(), y, a.width(), textLine),
                                      Qt::AlignLeft | Qt::AlignVCenter, DesignCheckSummary(findings));
                     y += textLine * 1.5;
                     // With no findings only the summary line is drawn.
                     if (findings.isEmpty())
                         return;
                     painter.setPen(QPen(Qt::black, 0.5));
                     double x = a.left();
                     for (int c = 0; c < 5; ++c) {
                         const QRectF cell(x, y, widths[c], textLine);
                         painter.fillRect(cell, QColor(0xee, 0xee, 0xee));
                         painter.drawRect(cell);
                         painter.drawText(cell, Qt::AlignCenter, heads.at(c));
                         x += widths[c];
                     }
                     y += textLine;
                     for (int i = first; i < last; ++i) {
                         const DesignFinding &f = findings.at(i);
                         const QString cells[] = {QString::number(i + 1), f.levelText(), f.segment, f.text,
                                                  f.clause};
                         x = a.left();
                         for (int c = 0; c < 5; ++c) {
                             const QRectF cell(x, y, widths[c], heights.at(i));
                             if (c == 1)
                                 painter.fillRect(cell,
                                                  f.level == DesignFinding::Error ? kErrorTint : kNoticeTint);
                             painter.drawRect(cell);
                             painter.drawText(cell.adjusted(kPad, kPad, -kPad, -kPad),
                                              (c == 3 ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter |
                                                  Qt::TextWordWrap,
                                              cells[c]);
                             x += widths[c];
                         }
                         y += heights.at(i);
                     }
                 }});
            first = last;
        } while (first < findings.size());
    }

    // The sketch.
    NetworkDrawingData drawing = data.drawing;
    drawing.title = QStringLiteral("管网示意图");
    drawing.region = b.region;
    drawing.formula = b.formulaText;
    drawing.date = data.date;
    // The shared pointers keep the layout and drawing alive for the tile lambdas after these
    // locals go.
    const auto sketch = std::make_shared<SketchLayout>(NetworkSketch::layout(drawing));
    const auto drawingData = std::make_shared<NetworkDrawingData>(drawing);
    addDrawingPages(
        pages, QStringLiteral("四、管网示意图"), area, sketch->bounds.size(),
        [sketch, drawingData](QPainter &painter) { NetworkSketch::paint(painter, *sketch, *drawingData); });

    // Profiles: the main path, then the chosen ones.
    QList<int> heads = {-1};
    const int main = drawing.longestHead();
    for (int head : data.extraHeads) {
        if (head != main && !heads.contains(head))
            heads.append(head);
    }
    for (int head : heads) {
        const auto profile = std::make_shared<ProfileLayout>(LongitudinalProfile::layout(drawing, head));
        const QString section =
            head < 0 ? QStringLiteral("五、纵断面图（主干管）") : QStringLiteral("五、纵断面图");
        addDrawingPages(pages, section, area, profile->bounds.size(),
                        [profile](QPainter &painter) { LongitudinalProfile::paint(painter, *profile); });
    }

    // Paint: section title, content, the running head and the page number.
    QPainter painter(&writer);
    DrawingUnits::scaleToPoints(painter);
    const int total = int(pages.size());
    for (int i = 0; i < total; ++i) {
        // The writer starts on its first page, so newPage comes before every later page only.
        if (i > 0)
            writer.newPage();
        const Page &page = pages.at(i);
        if (!page.section.isEmpty())
            drawSection(painter, area, page.section);
        page.paint(painter, area);
        painter.setFont(DrawingUnits::font(9));
        painter.setPen(Qt::black);
        // The running head appears on every page but the cover.
        if (i > 0)
            painter.drawText(QRectF(area.left(), area.top(), area.width(), 24),
                             Qt::AlignRight | Qt::AlignVCenter,
                             QStringLiteral("%1  %2").arg(title, b.region));
        painter.drawText(QRectF(area.left(), area.bottom() - 16, area.width(), 16), Qt::AlignCenter,
                         QStringLiteral("第 %1 页 共 %2 页").arg(i + 1).arg(total));
    }
    // Finishes the PDF into bytes before they are returned.
    painter.end();
    if (pageCount)
        *pageCount = total;
    return bytes;
}

// The report is built fully in memory first, so a build that throws leaves the file untouched.
void ExportCalcReport(const CalcReportData &data, const QString &fileName)
{
    SaveFileAtomically(fileName, BuildCalcReport(data));
}
