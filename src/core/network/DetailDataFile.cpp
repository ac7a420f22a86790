/*
 * Reads and writes the segment table's text data file. text() writes one line per column (the
 * header text, then every cell, joined by joinList), then keyed lines for the settings, the
 * project, the result state and the run kind. bytes() picks the encoding, and save() hands the
 * bytes to SaveFileAtomically. load() decodes and splits the lines, refusing the whole file on a
 * damaged line or on column lines of unequal length. Only then does it rebuild the rows column by
 * column and read the keyed lines back, so a refused file never touches the table; loadFile() only
 * supplies the bytes.
 */
#include "network/DetailDataFile.h"

#include "LanhengError.h"
#include "network/SegmentTable.h"
#include "platform/AtomicSave.h"
#include "platform/GbkText.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <algorithm>

namespace {

const QString kMarker = QStringLiteral("室外详细计算文件");
const QString kOldVersion = QStringLiteral("版本号1.00");
const QString kLineVersion = QStringLiteral("1.10");
const QString kNetworkVersion = QStringLiteral("1.20");
const QChar kComma = QLatin1Char(',');
const QChar kQuote = QLatin1Char('"');

// Space, tab, CR, LF and NUL all fall in this range, so joinList quotes them and splitList treats
// them as separators outside quotes.
bool isBlankOrControl(QChar c)
{
    return c.unicode() <= 0x20;
}

// Quoting is needed for exactly the characters splitList would otherwise take as a break or as
// syntax; an empty item stays bare, since ",," already reads back as an empty item.
bool needsQuotes(const QString &item)
{
    return std::any_of(item.cbegin(), item.cend(),
                       [](QChar c) { return isBlankOrControl(c) || c == kQuote || c == kComma; });
}

// Keys of the lines after the columns.
const QString kProvince = QStringLiteral("省/直辖市");
const QString kCity = QStringLiteral("市/地");
const QString kFormula = QStringLiteral("暴雨强度公式");
const QString kMainOnly = QStringLiteral("总公式优先");
const QString kT1 = QStringLiteral("地面集水时间t1(分钟)");
const QString kSlope = QStringLiteral("默认坡度(‰)");
const QString kByInner = QStringLiteral("按内径计算");
const QString kMinCover = QStringLiteral("最小覆土m");
const QString kKeepFlow = QStringLiteral("下游设计流量不小于上游");
// Taken from a default-built LineSettings, so text() compares against whatever default the struct
// declares rather than a copy of it.
const QString kDefaultCover = LineSettings().minCover;
const QString kProjectName = QStringLiteral("工程名称");
const QString kOrganisation = QStringLiteral("编制单位");
const QString kDesigner = QStringLiteral("设计");
const QString kChecker = QStringLiteral("校核");
const QString kResults = QStringLiteral("计算结果");
const QString kRunKind = QStringLiteral("计算方式");
const QString kNotComputed = QStringLiteral("未计算");
const QString kCurrent = QStringLiteral("有效");
const QString kStale = QStringLiteral("已过期");
const QString kRecheck = QStringLiteral("复算");
const QString kInitial = QStringLiteral("初算");

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// The lines of a text ended by CR, LF or CR LF; a last line without an end counts too.
QStringList splitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines << text.mid(start, i - start);
        // CR LF is one line end; without this skip "a\r\nb" would give "a", "", "b" instead of
        // "a", "b", while "a\n\nb" still keeps its empty middle line.
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    // A text ending in a line end adds no empty last line: "a\r\n" gives only "a".
    if (start < text.size())
        lines << text.mid(start);
    return lines;
}

QString damagedLineMessage(qsizetype lineNumber)
{
    // The number is 1-based, as load() passes k + 1.
    return QStringLiteral("数据文件第%1行已损坏：单元格中含有控制字符，或单元格被空白分开。文件未载入。")
        .arg(lineNumber);
}

QString unevenColumnsMessage(qsizetype line, const QString &header, qsizetype rows, qsizetype firstLine,
                             const QString &firstHeader, qsizetype firstRows)
{
    return QStringLiteral("数据文件第%1行（%2）有%3个管段，而第%4行（%5）有%6个管段：各列的管段数不一致，"
                          "文件可能已损坏。文件未载入。")
        .arg(line)
        .arg(header)
        .arg(rows)
        .arg(firstLine)
        .arg(firstHeader)
        .arg(firstRows);
}

} // namespace

namespace DetailDataFile {

QString proposedName()
{
    return QStringLiteral("室外详算数据.txt");
}

QString targetPath(const QString &chosen)
{
    // The extension is searched only after the last '/' or '\\', so a point in a folder name is
    // ignored: "d.v1/data" gives "d.v1/data.txt" and "d/b.dat" gives "d/b.txt".
    const qsizetype nameStart =
        std::max(chosen.lastIndexOf(QLatin1Char('/')), chosen.lastIndexOf(QLatin1Char('\\'))) + 1;
    const qsizetype point = chosen.lastIndexOf(QLatin1Char('.'));
    return (point >= nameStart ? chosen.left(point) : chosen) + QStringLiteral(".txt");
}

QString emptyTableMessage()
{
    return QStringLiteral("没有数据可以保存！");
}

QString notDataFileMessage()
{
    return QStringLiteral("该文件不是室外详细计算数据文件！！");
}

// For the items L, 1 2, x"y and an empty one, the line is: L,"1 2","x""y", and it ends in a comma,
// which splitList reads back as the fourth, empty item.
QString joinList(const QStringList &items)
{
    QString line;
    for (qsizetype k = 0; k < items.size(); ++k) {
        if (k > 0)
            line += kComma;
        const QString &item = items.at(k);
        if (needsQuotes(item))
            line += kQuote + QString(item).replace(kQuote, QStringLiteral("\"\"")) + kQuote;
        else
            line += item;
    }
    return line;
}

QStringList splitList(const QString &line)
{
    return splitListChecked(line, nullptr);
}

// After a closing quote, reading goes on to the next comma or blank: `"ab"cd` yields "ab" and "cd"
// as two items and reports them as not separated.
QStringList splitListChecked(const QString &line, bool *separated)
{
    if (separated)
        *separated = true;
    QStringList items;
    const qsizetype n = line.size();
    qsizetype p = 0;
    auto skipBlanks = [&] {
        while (p < n && isBlankOrControl(line.at(p)))
            ++p;
    };
    skipBlanks();
    // A line that is empty or holds only blanks yields no items at all, which load() then skips.
    while (p < n) {
        QString item;
        if (line.at(p) == kQuote) {
            ++p;
            while (p < n) {
                if (line.at(p) == kQuote) {
                    if (p + 1 < n && line.at(p + 1) == kQuote) {
                        item += kQuote;
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                // An unclosed quote takes the rest of the line, blanks and commas included, as one
                // item.
                item += line.at(p++);
            }
        } else {
            const qsizetype start = p;
            while (p < n && !isBlankOrControl(line.at(p)) && line.at(p) != kComma)
                ++p;
            item = line.mid(start, p - start);
        }
        items << item;
        skipBlanks();
        // Two items with no comma between them: a blank or control character split one cell.
        if (separated && p < n && line.at(p) != kComma)
            *separated = false;
        // Without the extra item a trailing comma would be lost, because the loop stops once p
        // reaches n: "a," gives "a" and "".
        if (p < n && line.at(p) == kComma) {
            if (p + 1 == n)
                items << QString();
            ++p;
            skipBlanks();
        }
    }
    return items;
}

QString text(const SegmentTable &table, const QString &webAddress, const LineSettings *settings)
{
    const QString crlf = QStringLiteral("\r\n");
    // A single line without names or levels keeps the layout every reader of 1.10 knows.
    const bool network = !table.allDefaultNames() || table.hasLevels();
    QString out =
        QStringLiteral("室外详细计算文件，版本号%1，").arg(network ? kNetworkVersion : kLineVersion) +
        webAddress + crlf;
    const QStringList &headers = SegmentTable::headers();
    const int columns = network ? SegmentTable::kColumns : SegmentTable::kLineColumns;
    for (int c = 0; c < columns; ++c) {
        QStringList items{headers.at(c)};
        // Reserving the header plus one cell per row avoids regrowing the list for large tables.
        items.reserve(table.rowCount() + 1);
        for (int r = 0; r < table.rowCount(); ++r)
            items << table.cell(r, c);
        out += joinList(items) + crlf;
    }
    // Without settings the file holds only the header line and the column lines, with no project
    // or result lines.
    if (!settings)
        return out;
    const LineSettings &s = *settings;
    const ProjectInfo &p = table.project;
    QList<QStringList> extras = {
        {kProvince, s.province},
        {kCity, s.city},
        {kFormula, s.formula},
        {kMainOnly, flag(s.mainFormulaOnly)},
        {kT1, s.t1},
        {kSlope, s.defaultSlope},
        {kByInner, flag(s.byInner)},
    };
    // The network's settings; a line whose settings are the defaults keeps the file it always had.
    if (network || s.minCover != kDefaultCover || s.keepUpstreamFlow)
        extras << QStringList{kMinCover, s.minCover} << QStringList{kKeepFlow, flag(s.keepUpstreamFlow)};
    // The four project lines are written whenever there are settings, even with empty fields, so
    // load() then replaces the table's project.
    extras << QStringList{kProjectName, p.name} << QStringList{kOrganisation, p.organisation}
           << QStringList{kDesigner, p.designer} << QStringList{kChecker, p.checker};
    for (const QStringList &items : extras)
        out += joinList(items) + crlf;
    switch (table.results()) {
    case SegmentTable::Results::None:
        out += joinList({kResults, kNotComputed}) + crlf;
        break;
    case SegmentTable::Results::Current:
        out += joinList({kResults, kCurrent}) + crlf;
        break;
    case SegmentTable::Results::Stale:
        // The reason is the third item; load() reads it back as the second value under the 计算结果
        // key.
        out += joinList({kResults, kStale, table.staleReason()}) + crlf;
        break;
    }
    out += joinList({kRunKind, table.lastRunRecheck() ? kRecheck : kInitial}) + crlf;
    return out;
}

QByteArray bytes(const SegmentTable &table, const QString &webAddress, const LineSettings *settings)
{
    const QString content = text(table, webAddress, settings);
    // canEncode is checked on the whole text, so one cell GBK cannot hold switches the entire file
    // to UTF-8.
    if (GbkText::canEncode(content))
        return GbkText::encode(content);
    // GBK would turn what it cannot hold into "?"; UTF-8 behind its mark keeps every cell, and
    // every reader of the file honours the mark.
    const GbkText::FileEncoding utf8 = GbkText::FileEncoding::Utf8Bom;
    return GbkText::byteOrderMark(utf8) + GbkText::encodeAs(content, utf8);
}

void save(const SegmentTable &table, const QString &path, const QString &webAddress,
          const LineSettings *settings)
{
    // Checked before encoding, so an empty table writes nothing and leaves any existing file in
    // place.
    if (table.isEmpty())
        throw LanhengError(emptyTableMessage());
    SaveFileAtomically(path, bytes(table, webAddress, settings));
}

LoadResult load(SegmentTable &table, const QByteArray &fileBytes, std::optional<LineSettings> *settings)
{
    QStringList lines = splitLines(GbkText::decodeWithBom(fileBytes));
    // Returning here leaves the table untouched; a file without even the marker is no data file
    // rather than a damaged one.
    if (lines.isEmpty() || !lines.constFirst().contains(kMarker))
        return LoadResult::NotDataFile;

    const bool oldLayout = lines.constFirst().contains(kOldVersion);
    // Every line is matched by its first item, the header line too (it never names a column).
    // A damaged file is refused whole: a control character or a split cell would shift the later
    // cells into other segments.
    QList<QStringList> lists;
    lists.reserve(lines.size() + 1);
    // Every line is checked before anything is stored in the table, so a throw here leaves it as
    // it was.
    for (qsizetype k = 0; k < lines.size(); ++k) {
        const QString &line = lines.at(k);
        // A tab is let through because splitList already treats it as a blank; DEL (0x7f) is
        // refused although isBlankOrControl does not cover it.
        const bool control = std::any_of(line.cbegin(), line.cend(), [](QChar c) {
            return (c.unicode() < 0x20 && c != QLatin1Char('\t')) || c.unicode() == 0x7f;
        });
        bool separated = true;
        lists << splitListChecked(line, &separated);
        if (control || !separated)
            throw LanhengError(damagedLineMessage(k + 1));
    }
    const qsizetype fileLineCount = lines.size();
    // After this point only the line count is needed, to number the line in the uneven-columns
    // message.
    lines.clear();
    // Layout 1.00 has no extra-flow column: it loads as "0" for every segment, as many as the list
    // of the length column (line 3) has items below its header.
    if (oldLayout) {
        const qsizetype items = lists.size() > 2 ? lists.at(2).size() : 0;
        QStringList extra{SegmentTable::headers().at(SegmentTable::ExtraFlow)};
        for (qsizetype k = 1; k < items; ++k)
            extra << QStringLiteral("0");
        lists << extra;
    }

    // Every column line holds the same number of items; a shorter or longer one is refused rather
    // than cut or padded.
    qsizetype firstColumnLine = -1;
    for (qsizetype k = 0; k < lists.size(); ++k) {
        const QStringList &items = lists.at(k);
        if (items.isEmpty() || SegmentTable::columnOfHeader(items.constFirst()) < 0)
            continue;
        if (firstColumnLine < 0) {
            firstColumnLine = k;
            continue;
        }
        const qsizetype expected = lists.at(firstColumnLine).size();
        if (items.size() != expected) {
            // The appended extra-flow list of layout 1.00 takes its count from line 3.
            const qsizetype lineNumber = k < fileLineCount ? k + 1 : 3;
            throw LanhengError(unevenColumnsMessage(lineNumber, items.constFirst(), items.size() - 1,
                                                    firstColumnLine + 1,
                                                    lists.at(firstColumnLine).constFirst(), expected - 1));
        }
    }

    // The rows start as the table's current ones, so a column the file has no line for keeps its
    // cells, cut or padded with empty ones.
    QList<QStringList> rows = table.rows();
    // The lines after the columns, by their key; the last of a key counts.
    QHash<QString, QStringList> extras;
    for (const QStringList &items : lists) {
        if (items.isEmpty())
            continue;
        const int column = SegmentTable::columnOfHeader(items.constFirst());
        if (column < 0) {
            extras.insert(items.constFirst(), items.mid(1));
            continue;
        }
        // Every column line has the same count by now, so each one resizes the rows to the same
        // length; when a header appears twice, the later line's cells win.
        const qsizetype count = items.size() - 1;
        if (rows.size() > count)
            rows.resize(count);
        while (rows.size() < count)
            rows.append(QStringList(SegmentTable::kColumns, QString()));
        for (qsizetype r = 0; r < count; ++r)
            rows[r][column] = items.at(r + 1);
    }
    // No data row at all leaves the empty table.
    table.setRows(std::move(rows));
    // The totals are recomputed from the loaded cells, not taken from the file.
    table.updateTotals();

    // A missing key, or a key line with no value, gives an empty string.
    const auto value = [&extras](const QString &key) { return extras.value(key).value(0); };
    std::optional<LineSettings> stored;
    // Settings count as stored only when a province or city line exists; otherwise *settings is
    // set to none.
    if (extras.contains(kProvince) || extras.contains(kCity)) {
        LineSettings s;
        s.province = value(kProvince);
        s.city = value(kCity);
        s.formula = value(kFormula);
        // The flags default differently when absent: mainFormulaOnly and keepUpstreamFlow are true
        // only on "1", while byInner stays true unless the file says "0".
        s.mainFormulaOnly = value(kMainOnly) == QLatin1String("1");
        s.t1 = value(kT1);
        s.defaultSlope = value(kSlope);
        s.byInner = value(kByInner) != QLatin1String("0");
        // A 1.10 line file whose settings were the defaults has no cover line, so the struct's
        // default minimum cover is kept.
        if (extras.contains(kMinCover))
            s.minCover = value(kMinCover);
        s.keepUpstreamFlow = value(kKeepFlow) == QLatin1String("1");
        stored = s;
    }
    // The project is replaced only when at least one of its keys is present; missing fields among
    // them become empty.
    if (extras.contains(kProjectName) || extras.contains(kOrganisation) || extras.contains(kDesigner) ||
        extras.contains(kChecker))
        table.project = {value(kProjectName), value(kOrganisation), value(kDesigner), value(kChecker)};

    const bool recheck = value(kRunKind) == kRecheck;
    const QString state = value(kResults);
    if (state == kStale) {
        table.setResultState(SegmentTable::Results::Stale, extras.value(kResults).value(1), recheck, stored);
    } else if (state == kNotComputed) {
        table.setResultState(SegmentTable::Results::None, QString(), recheck, stored);
    } else {
        bool computed = state == kCurrent;
        for (int r = 0; r < table.rowCount() && !computed && !table.isEmpty(); ++r)
            computed = !table.cell(r, SegmentTable::Capacity).trimmed().isEmpty();
        table.setResultState(computed ? SegmentTable::Results::Current : SegmentTable::Results::None,
                             QString(), recheck, stored);
    }
    if (settings)
        *settings = stored;
    return LoadResult::Loaded;
}

LoadResult loadFile(SegmentTable &table, const QString &path, std::optional<LineSettings> *settings)
{
    QFile file(path);
    // Open and read failures both throw before load() runs, so the table is never touched.
    if (!file.open(QIODevice::ReadOnly))
        throw LanhengError(
            QStringLiteral("无法读取文件“%1”：%2").arg(QDir::toNativeSeparators(path), file.errorString()));
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw LanhengError(
            QStringLiteral("无法读取文件“%1”：%2").arg(QDir::toNativeSeparators(path), file.errorString()));
    return load(table, content, settings);
}

} // namespace DetailDataFile
