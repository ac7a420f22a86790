#include "network/CalcBook.h"

#include "LanhengError.h"
#include "base/NumericHelpers.h"
#include "platform/AtomicSave.h"
#include "platform/FileErrors.h"
#include "platform/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <iterator>

namespace {

const QString kTemplateName = QStringLiteral(":/CALCBOOK");

// The fixed strings of the template come before the three strings of each segment.
constexpr int kFixedStrings = 31;
// The column headers are sheet row 13; segment r is sheet row r + 13.
constexpr int kHeaderRow = 13;
constexpr int kTableColumns = 20;

// Text for XML character data: control characters, U+FFFE, U+FFFF and unpaired surrogates are
// dropped (XML cannot hold them), markup characters and quotes are escaped.
QString xmlText(const QString &text)
{
    QString out;
    out.reserve(text.size() + 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        if (c.isHighSurrogate()) {
            if (i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
                out.append(c);
                out.append(text.at(++i));
            }
            continue;
        }
        if (c.isLowSurrogate() || u == 0xFFFE || u == 0xFFFF || c.category() == QChar::Other_Control)
            continue;
        switch (u) {
        case u'&':
            out.append(QLatin1String("&amp;"));
            break;
        case u'<':
            out.append(QLatin1String("&lt;"));
            break;
        case u'>':
            out.append(QLatin1String("&gt;"));
            break;
        case u'"':
            out.append(QLatin1String("&quot;"));
            break;
        case u'\'':
            out.append(QLatin1String("&apos;"));
            break;
        default:
            out.append(c);
        }
    }
    return out;
}

// Digits with at most one point and an optional leading minus: written into the sheet as it stands.
bool isPlainDecimal(QStringView text)
{
    qsizetype i = text.startsWith(u'-') ? 1 : 0;
    bool digit = false, point = false;
    for (; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u >= u'0' && u <= u'9')
            digit = true;
        else if (u == u'.' && !point)
            point = true;
        else
            return false;
    }
    return digit;
}

// The value of a numeric sheet cell for a cell text; false when the text is not a number.
// A number written another way (exponent, plus sign) is written in its shortest form.
bool numericValue(const QString &text, QString *value)
{
    double number = 0;
    if (!ParseDecimal(text, &number))
        return false;
    const QStringView trimmed = QStringView(text).trimmed();
    *value = isPlainDecimal(trimmed) ? trimmed.toString()
                                     : QString::number(number, 'g', QLocale::FloatingPointShortest);
    return true;
}

QString cellText(const QStringList &row, int column)
{
    return column < row.size() ? row.at(column) : QString();
}

// The template's parts, filled in memory and packed into the book: nothing of the book lies on disk
// before the finished file.
class BookParts
{
public:
    explicit BookParts(const QByteArray &archive)
    {
        // The template is ours and small; the bound only keeps a damaged one from filling memory.
        constexpr qint64 kMaxPartBytes = 16 * 1024 * 1024;
        for (ZipFileEntry &entry : ZipReader(archive, kTemplateName).readFiles(kMaxPartBytes))
            m_parts.append({std::move(entry.name), std::move(entry.bytes)});
    }

    QString read(const QString &name) const { return QString::fromUtf8(m_parts.at(required(name)).bytes); }

    void write(const QString &name, const QString &text)
    {
        if (const qsizetype i = indexOf(name); i >= 0)
            m_parts[i].bytes = text.toUtf8();
        else
            m_parts.append({name, text.toUtf8()});
    }

    void remove(const QString &name) { m_parts.removeAt(required(name)); }

    // The workbook: the parts in the template's order, which puts "[Content_Types].xml" first as
    // Office packages have it, and the added sheets last.
    QByteArray pack() const
    {
        ZipWriter writer(kTemplateName);
        for (const ZipFileEntry &part : m_parts)
            writer.addBytes(part.name, part.bytes);
        return writer.finish();
    }

private:
    qsizetype indexOf(const QString &name) const
    {
        for (qsizetype i = 0; i < m_parts.size(); ++i) {
            if (m_parts.at(i).name == name)
                return i;
        }
        return -1;
    }
    qsizetype required(const QString &name) const
    {
        const qsizetype i = indexOf(name);
        if (i < 0)
            throw ZipEntryMissing(kTemplateName, name);
        return i;
    }

    QList<ZipFileEntry> m_parts;
};

QString placeholder(const QString &name)
{
    return QLatin1String("<!--") + name + QLatin1String("-->");
}

// xl/sharedStrings.xml: the header texts and, after the fixed strings, three per segment.
void fillSharedStrings(BookParts &book, const CalcBookData &data)
{
    const QString partName = QStringLiteral("xl/sharedStrings.xml");
    const QString rowName = QStringLiteral("xl/Row_sharedStrings.xml");
    QString part = book.read(partName);
    const QString rowTemplate = book.read(rowName);
    const CalcBookHeader &h = data.header;
    const qsizetype n = data.rows.size();

    part.replace(placeholder(QStringLiteral("字符串数量31+3")), QString::number(kFixedStrings + 3 * n));
    part.replace(placeholder(QStringLiteral("重现期")), xmlText(h.returnPeriod));
    part.replace(placeholder(QStringLiteral("暴雨强度公式")), xmlText(h.formulaText));
    part.replace(placeholder(QStringLiteral("地区")),
                 xmlText(QStringLiteral("%1-%2   ").arg(h.province, h.city)));
    part.replace(placeholder(QStringLiteral("默认管材")), xmlText(h.defaultMaterial));
    const auto field = [](const QString &text, int blankWidth) {
        const QString trimmed = text.trimmed();
        return trimmed.isEmpty() ? QString(blankWidth, QLatin1Char('_')) : xmlText(trimmed);
    };
    part.replace(placeholder(QStringLiteral("编制单位")), field(h.project.organisation, 20));
    part.replace(placeholder(QStringLiteral("工程名称")), field(h.project.name, 20));
    part.replace(placeholder(QStringLiteral("设计")), field(h.project.designer, 18));
    part.replace(placeholder(QStringLiteral("校核")), field(h.project.checker, 22));

    const QString number = placeholder(QStringLiteral("编号"));
    const QString material = placeholder(QStringLiteral("管材"));
    const QString diameter = placeholder(QStringLiteral("管径"));
    QString rows;
    rows.reserve(n * (rowTemplate.size() + 48));
    for (const QStringList &row : data.rows) {
        QString item = rowTemplate;
        item.replace(number, xmlText(cellText(row, 0)));
        item.replace(material, xmlText(cellText(row, 13)));
        item.replace(diameter, xmlText(cellText(row, 14)));
        rows += item;
    }
    part.replace(placeholder(QStringLiteral("Row_sharedStrings")), rows);
    book.write(partName, part);
    book.remove(rowName);
}

// The widths of the sheet's columns A to T as its <cols> sets them, in characters of the default
// font's digit.
QList<double> columnWidths(const QString &sheet)
{
    QList<double> widths(kTableColumns, 0);
    static const QRegularExpression col(
        QStringLiteral("<col min=\"(\\d+)\" max=\"(\\d+)\" width=\"([0-9.]+)\""));
    for (const QRegularExpressionMatch &m : col.globalMatch(sheet)) {
        for (int c = m.captured(1).toInt(); c <= m.captured(2).toInt() && c <= kTableColumns; ++c)
            if (c >= 1)
                widths[c - 1] = m.captured(3).toDouble();
    }
    return widths;
}

// Lines that a wrapped 9-point text takes in a column of the given width. Excel fits a row written
// without a height to its wrapped texts when it opens the book, but LibreOffice keeps the default
// height and cuts such a text (a trapezoidal ditch's material) in half, so a row that needs more
// than one line gets its height from this estimate.
// At 96 dpi a width unit of the 11-point default font is 7 pixels, 3 of which go to padding and grid;
// 9-point 宋体 draws ASCII 6 pixels wide and everything else (CJK, ×, °) 12. Lines break after a
// blank or around a wide character; a word longer than the line is cut.
int wrappedLines(const QString &text, double width)
{
    const int capacity = std::max(1, int((width * 7 - 3) / 6));
    int lines = 1, used = 0, word = 0;
    const auto place = [&](int units) {
        if (used > 0 && used + units > capacity) {
            ++lines;
            used = 0;
        }
        lines += (units - 1) / capacity;
        used += (units - 1) % capacity + 1;
    };
    for (const QChar c : text) {
        const bool wide = c.unicode() >= 0x80;
        if (!wide && c != QLatin1Char(' ')) {
            ++word;
            continue;
        }
        if (word > 0)
            place(word);
        word = 0;
        if (wide)
            place(2);
        else if (used > 0 && used < capacity) // a blank at the end of a line takes no room
            ++used;
    }
    if (word > 0)
        place(word);
    return lines;
}

// xl/worksheets/sheet1.xml: one sheet row per segment after the column headers.
void fillSheet(BookParts &book, const CalcBookData &data)
{
    const QString partName = QStringLiteral("xl/worksheets/sheet1.xml");
    const QString rowName = QStringLiteral("xl/worksheets/Row_sheet1.xml");
    QString part = book.read(partName);
    const QString rowTemplate = book.read(rowName);

    const QString rowNumber = placeholder(QStringLiteral("id13+1"));
    const QString materialIndex = placeholder(QStringLiteral("字符串编号30+1"));
    const QString diameterIndex = placeholder(QStringLiteral("字符串编号30+2"));
    const QString numberIndex = placeholder(QStringLiteral("字符串编号30+3"));
    // Placeholder k holds table column k − 1; the template writes a numeric cell as
    // <c r=… s=…><v><!--k--></v></c>, so its value element ends the cell.
    QList<QString> values, valueElements;
    for (int k = 0; k <= kTableColumns; ++k) {
        values << placeholder(QString::number(k));
        valueElements << QLatin1String("><v>") + values.constLast() + QLatin1String("</v></c>");
    }

    const QList<double> widths = columnWidths(part);
    const QString rowStart = QLatin1String("<row r=\"") + rowNumber + QLatin1Char('"');

    QString rows;
    rows.reserve(data.rows.size() * (rowTemplate.size() + 64));
    int r = 0;
    for (const QStringList &row : data.rows) {
        ++r;
        QString item = rowTemplate;
        int lines = 1;
        for (int c : {0, 13, 14})
            lines = std::max(lines, wrappedLines(cellText(row, c), widths.at(c)));
        // A cell text that is not a number never becomes a numeric cell: a blank text leaves the
        // cell empty, any other text (a ditch's width × depth) becomes an inline string.
        QString numbers[kTableColumns + 1];
        for (int k = 2; k <= kTableColumns; ++k) {
            const QString text = cellText(row, k - 1);
            if (numericValue(text, &numbers[k]))
                continue;
            if (text.trimmed().isEmpty()) {
                item.replace(valueElements[k], QLatin1String("/>"));
            } else {
                item.replace(valueElements[k],
                             QLatin1String(" t=\"inlineStr\"><is><t xml:space=\"preserve\">") +
                                 xmlText(text) + QLatin1String("</t></is></c>"));
                lines = std::max(lines, wrappedLines(text, widths.at(k - 1)));
            }
        }
        // 9-point lines are 12 points apart; one line keeps the default height.
        if (lines > 1)
            item.replace(rowStart, rowStart + QStringLiteral(" ht=\"%1\"").arg(12 * lines + 2.25));
        item.replace(rowNumber, QString::number(r + kHeaderRow));
        item.replace(materialIndex, QString::number(3 * r + 28));
        item.replace(diameterIndex, QString::number(3 * r + 29));
        item.replace(numberIndex, QString::number(3 * r + 30));
        for (int k = 2; k <= kTableColumns; ++k)
            item.replace(values[k], numbers[k]);
        rows += item;
    }
    part.replace(placeholder(QStringLiteral("Row_sheet1")), rows);
    book.write(partName, part);
    book.remove(rowName);
}

// The basis sheet: labels in column A, their texts merged over B to D; then the findings as a table
// of level, segment, finding and clause. Every text is an inline string, so the shared strings of
// Sheet1 stay as they are.
constexpr double kBasisWidths[] = {16, 10, 62, 26};
// Styles of the template: 1 the bold title, 3 a bold heading, 6 a bordered centred text cell,
// 7 a bordered left-aligned text cell.
constexpr int kTitleStyle = 1, kHeadingStyle = 3, kHeaderStyle = 6, kTextStyle = 7;

class BasisSheet
{
public:
    void cell(int column, const QString &text, int style)
    {
        const QString ref = QString(QChar(u'A' + column)) + QString::number(m_row);
        m_cells += QStringLiteral("<c r=\"%1\" s=\"%2\" t=\"inlineStr\"><is><t xml:space=\"preserve\">")
                       .arg(ref)
                       .arg(style) +
                   xmlText(text) + QLatin1String("</t></is></c>");
    }
    // An empty bordered cell, so that a merged range shows its border.
    void blank(int column, int style)
    {
        m_cells += QStringLiteral("<c r=\"%1%2\" s=\"%3\"/>").arg(QChar(u'A' + column)).arg(m_row).arg(style);
    }
    void merge(int first, int last)
    {
        m_merges << QStringLiteral("%1%3:%2%3").arg(QChar(u'A' + first), QChar(u'A' + last)).arg(m_row);
    }
    // Ends the row; lines > 1 gives it the height of that many 9-point lines.
    void endRow(int lines = 1, double height = 0)
    {
        QString attributes = QStringLiteral(" r=\"%1\"").arg(m_row);
        if (height > 0)
            attributes += QStringLiteral(" ht=\"%1\" customHeight=\"1\"").arg(height);
        else if (lines > 1)
            attributes += QStringLiteral(" ht=\"%1\" customHeight=\"1\"").arg(12 * lines + 2.25);
        m_rows += QLatin1String("<row") + attributes + QLatin1Char('>') + m_cells + QLatin1String("</row>");
        m_cells.clear();
        ++m_row;
    }
    void skipRow() { ++m_row; }

    void labelled(const QString &label, const QString &text)
    {
        cell(0, label, kTextStyle);
        cell(1, text, kTextStyle);
        blank(2, kTextStyle);
        blank(3, kTextStyle);
        merge(1, 3);
        endRow(wrappedLines(text, kBasisWidths[1] + kBasisWidths[2] + kBasisWidths[3]));
    }

    QString xml() const
    {
        QString cols;
        for (int c = 0; c < 4; ++c)
            cols += QStringLiteral("<col min=\"%1\" max=\"%1\" width=\"%2\" customWidth=\"1\"/>")
                        .arg(c + 1)
                        .arg(kBasisWidths[c]);
        QString merges;
        for (const QString &range : m_merges)
            merges += QStringLiteral("<mergeCell ref=\"%1\"/>").arg(range);
        return QLatin1String(
                   "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                   "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                   "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                   "<sheetPr><pageSetUpPr fitToPage=\"1\"/></sheetPr>"
                   "<sheetFormatPr defaultRowHeight=\"14.25\"/><cols>") +
               cols + QLatin1String("</cols><sheetData>") + m_rows + QLatin1String("</sheetData>") +
               QStringLiteral("<mergeCells count=\"%1\">").arg(m_merges.size()) + merges +
               QLatin1String("</mergeCells>"
                             "<pageMargins left=\"0.5\" right=\"0.5\" top=\"0.75\" bottom=\"0.75\" "
                             "header=\"0.3\" footer=\"0.3\"/>"
                             "<pageSetup paperSize=\"9\" orientation=\"portrait\" fitToWidth=\"1\" "
                             "fitToHeight=\"0\"/></worksheet>");
    }

private:
    int m_row = 1;
    QString m_cells, m_rows;
    QStringList m_merges;
};

QString basisSheetXml(const CalcBookBasis &b)
{
    BasisSheet sheet;
    sheet.cell(0, CalcBookBasisSheetName(), kTitleStyle);
    sheet.merge(0, 3);
    sheet.endRow(1, 20.25);
    sheet.skipRow();

    sheet.cell(0, QStringLiteral("计算依据"), kHeadingStyle);
    sheet.endRow();
    sheet.labelled(QStringLiteral("地区"), b.region);
    sheet.labelled(QStringLiteral("暴雨强度公式"), b.formulaText);
    sheet.labelled(QStringLiteral("公式类型"), b.formulaType);
    sheet.labelled(QStringLiteral("公式出处"), b.formulaSource);
    sheet.labelled(QStringLiteral("适用地区"), b.formulaArea);
    sheet.labelled(QStringLiteral("适用条件"), b.formulaCondition);
    sheet.labelled(QStringLiteral("地面集水时间t1"), b.t1);
    sheet.labelled(QStringLiteral("默认坡度"), b.defaultSlope);
    sheet.labelled(QStringLiteral("管径计算"), b.diameterBasis);
    for (const auto &[label, text] : {std::pair{QStringLiteral("管道连接"), &b.connection},
                                      std::pair{QStringLiteral("最小覆土"), &b.minCover},
                                      std::pair{QStringLiteral("流量规则"), &b.flowRule}}) {
        if (!text->isEmpty())
            sheet.labelled(label, *text);
    }
    sheet.labelled(QStringLiteral("公式目录"), b.catalogue);
    sheet.labelled(QStringLiteral("程序版本"), b.program);
    // One row per standard; the label stands on the first.
    for (qsizetype i = 0; i < b.standards.size(); ++i)
        sheet.labelled(i == 0 ? QStringLiteral("采用标准") : QString(), b.standards.at(i));
    sheet.skipRow();

    if (!b.formulas.isEmpty()) {
        sheet.cell(0, QStringLiteral("各管段所用暴雨强度公式"), kHeadingStyle);
        sheet.endRow();
        const QStringList formulaHeaders = {QStringLiteral("适用条件"), QStringLiteral("管段"),
                                            QStringLiteral("公式及出处"),
                                            QStringLiteral("超出适用条件的管段")};
        for (int c = 0; c < 4; ++c)
            sheet.cell(c, formulaHeaders.at(c), kHeaderStyle);
        sheet.endRow();
        for (const CalcBookFormula &f : b.formulas) {
            const QString text =
                f.source.isEmpty() ? f.text : f.text + QStringLiteral("；公式出处：") + f.source;
            const QString outside = f.segmentsOutside.isEmpty() ? QStringLiteral("—") : f.segmentsOutside;
            sheet.cell(0, f.title.isEmpty() ? QStringLiteral("—") : f.title, kHeaderStyle);
            sheet.cell(1, f.segments, kHeaderStyle);
            sheet.cell(2, text, kTextStyle);
            sheet.cell(3, outside, kTextStyle);
            sheet.endRow(
                std::max({wrappedLines(f.segments, kBasisWidths[1]), wrappedLines(text, kBasisWidths[2]),
                          wrappedLines(outside, kBasisWidths[3])}));
        }
        sheet.skipRow();
    }

    sheet.cell(0, DesignCheckSummary(b.findings), kHeadingStyle);
    sheet.endRow();
    if (b.findings.isEmpty())
        return sheet.xml();
    const QStringList headers = {QStringLiteral("级别"), QStringLiteral("管段"), QStringLiteral("校核结果"),
                                 QStringLiteral("条文")};
    for (int c = 0; c < 4; ++c)
        sheet.cell(c, headers.at(c), kHeaderStyle);
    sheet.endRow();
    for (const DesignFinding &f : b.findings) {
        sheet.cell(0, f.levelText(), kHeaderStyle);
        sheet.cell(1, f.segment, kHeaderStyle);
        sheet.cell(2, f.text, kTextStyle);
        sheet.cell(3, f.clause, kTextStyle);
        sheet.endRow(
            std::max(wrappedLines(f.text, kBasisWidths[2]), wrappedLines(f.clause, kBasisWidths[3])));
    }
    return sheet.xml();
}

// Inserts text before the first occurrence of marker in a template part; the template is ours, so
// a missing marker is a fault of the program's resources.
void insertBefore(BookParts &book, const QString &partName, const QString &marker, const QString &text)
{
    QString part = book.read(partName);
    const qsizetype at = part.indexOf(marker);
    if (at < 0)
        throw LanhengError(QStringLiteral("计算书模板的“%1”缺少“%2”").arg(partName, marker));
    part.insert(at, text);
    book.write(partName, part);
}

// A sheet written as part xl/worksheets/sheet<id>.xml and entered last in the workbook, its
// relations, the content types and the document properties; the parts of the sheets before it are
// not touched.
void addSheet(BookParts &book, int id, const QString &sheetName, const QString &xml)
{
    const QString part = QStringLiteral("worksheets/sheet%1.xml").arg(id);
    const QString rid = QStringLiteral("rIdSheet%1").arg(id);
    book.write(QStringLiteral("xl/") + part, xml);
    const QString name = xmlText(sheetName);
    insertBefore(
        book, QStringLiteral("xl/workbook.xml"), QStringLiteral("</sheets>"),
        QStringLiteral("<sheet name=\"%1\" sheetId=\"%2\" r:id=\"%3\"/>").arg(name).arg(id).arg(rid));
    insertBefore(book, QStringLiteral("xl/_rels/workbook.xml.rels"), QStringLiteral("</Relationships>"),
                 QStringLiteral("<Relationship Id=\"%1\" "
                                "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                                "worksheet\" Target=\"%2\"/>")
                     .arg(rid, part));
    insertBefore(book, QStringLiteral("[Content_Types].xml"), QStringLiteral("</Types>"),
                 QStringLiteral("<Override PartName=\"/xl/%1\" "
                                "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml."
                                "worksheet+xml\"/>")
                     .arg(part));
    // The count of worksheets and the list of their titles grow by one.
    const QString appName = QStringLiteral("docProps/app.xml");
    QString app = book.read(appName);
    static const QRegularExpression count(QStringLiteral("<vt:i4>(\\d+)</vt:i4>"));
    static const QRegularExpression titles(QStringLiteral("<vt:vector size=\"(\\d+)\" baseType=\"lpstr\">"));
    for (const QRegularExpression *re : {&count, &titles}) {
        const QRegularExpressionMatch m = re->match(app);
        if (m.hasMatch())
            app.replace(m.capturedStart(1), m.capturedLength(1), QString::number(m.captured(1).toInt() + 1));
    }
    const qsizetype end = app.indexOf(QLatin1String("</TitlesOfParts>"));
    const qsizetype vectorEnd = end < 0 ? -1 : app.lastIndexOf(QLatin1String("</vt:vector>"), end);
    if (vectorEnd >= 0)
        app.insert(vectorEnd, QLatin1String("<vt:lpstr>") + name + QLatin1String("</vt:lpstr>"));
    book.write(appName, app);
}

// ----- the levels sheet -----
// Styles of the template: 1 the title, 2 the line below it, 5 the column headers, 6 a centred
// text, 8 to 11 numbers 0.00, 0.0000, 0.000 and 0.0: the formats of Sheet1's columns.
constexpr int kLevelTitleStyle = 1, kLevelLineStyle = 2, kLevelHeaderStyle = 5, kLevelTextStyle = 6;
constexpr int kLevelHeaderRow = 3;

struct LevelColumn
{
    int tableColumn; // -1: the section, chosen by the segment's kind
    const char16_t *header;
    int style;
    double width;
};
const LevelColumn kLevelColumns[] = {
    {0, u"管段编号", kLevelTextStyle, 9},
    {20, u"起点", kLevelTextStyle, 8},
    {21, u"终点", kLevelTextStyle, 8},
    {1, u"管段长度m", 8, 9},
    {-1, u"管径|沟W×H(m)", kLevelTextStyle, 11},
    {16, u"坡度‰", 11, 7},
    {19, u"管道坡降m", 10, 9},
    {22, u"地面标高(起)m", 10, 10},
    {23, u"地面标高(终)m", 10, 10},
    {24, u"管内底标高(起)m", 10, 10},
    {25, u"管内底标高(终)m", 10, 10},
    {26, u"埋深(起)m", 10, 9},
    {27, u"埋深(终)m", 10, 9},
};
constexpr int kLevelColumnCount = int(std::size(kLevelColumns));
constexpr int kFirstLevelCell = 22, kLastLevelCell = 27;

QString levelRef(int column, int row)
{
    return QString(QChar(u'A' + column)) + QString::number(row);
}

QString inlineCell(const QString &ref, int style, const QString &text)
{
    return QStringLiteral("<c r=\"%1\" s=\"%2\" t=\"inlineStr\"><is><t xml:space=\"preserve\">")
               .arg(ref)
               .arg(style) +
           xmlText(text) + QLatin1String("</t></is></c>");
}

// The text of a levels cell: the effective node names, the pipe's diameter or the ditch's W×H.
QString levelCellText(const QStringList &row, int index, const LevelColumn &column)
{
    if (column.tableColumn < 0) {
        const QString material = cellText(row, 13);
        const bool ditch = material.contains(QStringLiteral("明沟"));
        return cellText(row, ditch ? 15 : 14);
    }
    const QString text = cellText(row, column.tableColumn);
    if ((column.tableColumn == 20 || column.tableColumn == 21) && text.trimmed().isEmpty())
        return QString::number(index + (column.tableColumn == 20 ? 1 : 2));
    return text;
}

QString levelsSheetXml(const CalcBookData &data)
{
    const QString last = QString(QChar(u'A' + kLevelColumnCount - 1));
    QString rows;
    rows += QStringLiteral("<row r=\"1\" ht=\"20.25\" customHeight=\"1\">") +
            inlineCell(QStringLiteral("A1"), kLevelTitleStyle, QStringLiteral("管道高程表")) +
            QLatin1String("</row>");
    const CalcBookHeader &h = data.header;
    const QString project =
        h.project.name.trimmed().isEmpty() ? QString(20, QLatin1Char('_')) : h.project.name.trimmed();
    rows +=
        QStringLiteral("<row r=\"2\">") +
        inlineCell(
            QStringLiteral("A2"), kLevelLineStyle,
            QStringLiteral("地区: %1-%2    工程名称: %3    标高单位: m").arg(h.province, h.city, project)) +
        QLatin1String("</row>");
    rows += QStringLiteral("<row r=\"%1\" ht=\"45\" customHeight=\"1\">").arg(kLevelHeaderRow);
    for (int c = 0; c < kLevelColumnCount; ++c)
        rows += inlineCell(levelRef(c, kLevelHeaderRow), kLevelHeaderStyle,
                           QString::fromUtf16(kLevelColumns[c].header));
    rows += QLatin1String("</row>");

    int sheetRow = kLevelHeaderRow;
    for (int i = 0; i < data.rows.size(); ++i) {
        const QStringList &row = data.rows.at(i);
        ++sheetRow;
        rows += QStringLiteral("<row r=\"%1\">").arg(sheetRow);
        for (int c = 0; c < kLevelColumnCount; ++c) {
            const LevelColumn &column = kLevelColumns[c];
            const QString text = levelCellText(row, i, column);
            const QString ref = levelRef(c, sheetRow);
            QString value;
            // As on Sheet1, only a number becomes a numeric cell and a blank text leaves the cell empty.
            if (column.style != kLevelTextStyle && numericValue(text, &value))
                rows += QStringLiteral("<c r=\"%1\" s=\"%2\"><v>%3</v></c>")
                            .arg(ref)
                            .arg(column.style)
                            .arg(value);
            else if (text.trimmed().isEmpty())
                rows += QStringLiteral("<c r=\"%1\" s=\"%2\"/>").arg(ref).arg(column.style);
            else
                rows += inlineCell(ref, column.style, text);
        }
        rows += QLatin1String("</row>");
    }

    QString cols;
    for (int c = 0; c < kLevelColumnCount; ++c)
        cols += QStringLiteral("<col min=\"%1\" max=\"%1\" width=\"%2\" customWidth=\"1\"/>")
                    .arg(c + 1)
                    .arg(kLevelColumns[c].width);
    // The page set-up of Sheet1: A4 landscape, one page wide, no margins, centred.
    return QLatin1String("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                         "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                         "<sheetPr><pageSetUpPr fitToPage=\"1\"/></sheetPr>"
                         "<sheetFormatPr defaultRowHeight=\"14.25\"/><cols>") +
           cols + QLatin1String("</cols><sheetData>") + rows + QLatin1String("</sheetData>") +
           QStringLiteral(
               "<mergeCells count=\"2\"><mergeCell ref=\"A1:%1\"/><mergeCell ref=\"A2:%2\"/></mergeCells>")
               .arg(last + QLatin1Char('1'), last + QLatin1Char('2')) +
           QLatin1String(
               "<printOptions horizontalCentered=\"1\"/>"
               "<pageMargins left=\"0\" right=\"0\" top=\"0\" bottom=\"0\" header=\"0\" footer=\"0\"/>"
               "<pageSetup paperSize=\"9\" orientation=\"landscape\" fitToWidth=\"1\" "
               "fitToHeight=\"0\"/></worksheet>");
}

// The levels sheet as the workbook's second, its header row repeated on every printed page.
void addLevelsSheet(BookParts &book, const CalcBookData &data)
{
    addSheet(book, 3, CalcBookLevelsSheetName(), levelsSheetXml(data));
    insertBefore(book, QStringLiteral("xl/workbook.xml"), QStringLiteral("</definedNames>"),
                 QStringLiteral("<definedName name=\"_xlnm.Print_Titles\" localSheetId=\"1\">'%1'!$%2:$%2"
                                "</definedName>")
                     .arg(xmlText(CalcBookLevelsSheetName()))
                     .arg(kLevelHeaderRow));
}

} // namespace

QString CalcBookBasisSheetName()
{
    return QStringLiteral("计算依据与校核");
}

QString CalcBookLevelsSheetName()
{
    return QStringLiteral("管道高程");
}

bool CalcBookHasLevels(const QList<QStringList> &rows)
{
    for (const QStringList &row : rows) {
        for (int c = kFirstLevelCell; c <= kLastLevelCell; ++c) {
            if (!cellText(row, c).trimmed().isEmpty())
                return true;
        }
    }
    return false;
}

bool IsCalcBookEmpty(const QList<QStringList> &rows)
{
    return rows.isEmpty() || cellText(rows.constFirst(), 0).trimmed().isEmpty();
}

QByteArray BuiltInCalcBookTemplate()
{
    QFile resource(kTemplateName);
    if (!resource.open(QIODevice::ReadOnly))
        throw FileReadError(kTemplateName, resource);
    return resource.readAll();
}

QByteArray BuildCalcBook(const CalcBookData &data, const QByteArray &templateArchive)
{
    if (IsCalcBookEmpty(data.rows))
        throw LanhengError(CalcBookEmptyMessage());
    // A spreadsheet holds 1 048 576 rows; the segments start below the header rows.
    constexpr qsizetype kMaxSheetRows = 1048576;
    constexpr qsizetype kMaxSegments = kMaxSheetRows - kHeaderRow;
    if (data.rows.size() > kMaxSegments)
        throw LanhengError(
            QStringLiteral("计算书最多能容纳%1个管段（表格最多%2行），现有%3个管段，未写出计算书")
                .arg(kMaxSegments)
                .arg(kMaxSheetRows)
                .arg(data.rows.size()));
    const QByteArray archive = templateArchive.isEmpty() ? BuiltInCalcBookTemplate() : templateArchive;

    BookParts book(archive);
    fillSharedStrings(book, data);
    fillSheet(book, data);
    if (CalcBookHasLevels(data.rows))
        addLevelsSheet(book, data);
    if (data.basis)
        addSheet(book, 2, CalcBookBasisSheetName(), basisSheetXml(*data.basis));
    return book.pack();
}

void ExportCalcBook(const CalcBookData &data, const QString &targetPath, const CalcBookOptions &options)
{
    const QByteArray book = BuildCalcBook(data, options.templateArchive);
    SaveFileAtomically(targetPath, book, [&] {
        if (options.removeOldTarget && QFileInfo::exists(targetPath) && !options.removeOldTarget(targetPath))
            throw LanhengError(CalcBookTargetBusyMessage());
    });
}
