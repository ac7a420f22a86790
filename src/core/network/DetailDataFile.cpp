#include "network/DetailDataFile.h"

#include "LanhengError.h"
#include "network/SegmentTable.h"
#include "platform/AtomicSave.h"
#include "platform/GbkText.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace {

const QString kMarker = QStringLiteral("室外详细计算文件");
const QString kOldVersion = QStringLiteral("版本号1.00");
const QChar kComma = QLatin1Char(',');
const QChar kQuote = QLatin1Char('"');

bool isBlankOrControl(QChar c)
{
    return c.unicode() <= 0x20;
}

bool needsQuotes(const QString &item)
{
    return std::any_of(item.cbegin(), item.cend(),
                       [](QChar c) { return isBlankOrControl(c) || c == kQuote || c == kComma; });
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
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines << text.mid(start);
    return lines;
}

} // namespace

namespace DetailDataFile {

QString proposedName()
{
    return QStringLiteral("室外详算数据.txt");
}

QString targetPath(const QString &chosen)
{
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
    QStringList items;
    const qsizetype n = line.size();
    qsizetype p = 0;
    auto skipBlanks = [&] {
        while (p < n && isBlankOrControl(line.at(p)))
            ++p;
    };
    skipBlanks();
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
        if (p < n && line.at(p) == kComma) {
            if (p + 1 == n)
                items << QString();
            ++p;
            skipBlanks();
        }
    }
    return items;
}

QString text(const SegmentTable &table, const QString &webAddress)
{
    const QString crlf = QStringLiteral("\r\n");
    QString out = QStringLiteral("室外详细计算文件，版本号1.10，") + webAddress + crlf;
    const QStringList &headers = SegmentTable::headers();
    for (int c = 0; c < SegmentTable::kColumns; ++c) {
        QStringList items{headers.at(c)};
        items.reserve(table.rowCount() + 1);
        for (int r = 0; r < table.rowCount(); ++r)
            items << table.cell(r, c);
        out += joinList(items) + crlf;
    }
    return out;
}

QByteArray bytes(const SegmentTable &table, const QString &webAddress)
{
    return GbkText::encode(text(table, webAddress));
}

void save(const SegmentTable &table, const QString &path, const QString &webAddress)
{
    if (table.isEmpty())
        throw LanhengError(emptyTableMessage());
    SaveFileAtomically(path, bytes(table, webAddress));
}

LoadResult load(SegmentTable &table, const QByteArray &fileBytes)
{
    QStringList lines = splitLines(GbkText::decodeWithBom(fileBytes));
    if (lines.isEmpty() || !lines.constFirst().contains(kMarker))
        return LoadResult::NotDataFile;

    const bool oldLayout = lines.constFirst().contains(kOldVersion);
    // Every line is matched by its first item, the header line too (it never names a column).
    QList<QStringList> lists;
    lists.reserve(lines.size() + 1);
    for (const QString &line : std::as_const(lines))
        lists << splitList(line);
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

    QList<QStringList> rows = table.rows();
    for (const QStringList &items : lists) {
        if (items.isEmpty())
            continue;
        const int column = SegmentTable::columnOfHeader(items.constFirst());
        if (column < 0)
            continue;
        const qsizetype count = items.size() - 1;
        if (rows.size() > count)
            rows.resize(count);
        while (rows.size() < count)
            rows.append(QStringList(SegmentTable::kColumns, QString()));
        for (qsizetype r = 0; r < count; ++r)
            rows[r][column] = items.at(r + 1);
    }
    // No data row at all leaves the empty table; the totals stay as they were.
    table.setRows(std::move(rows));
    return LoadResult::Loaded;
}

LoadResult loadFile(SegmentTable &table, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw LanhengError(
            QStringLiteral("无法读取文件“%1”：%2").arg(QDir::toNativeSeparators(path), file.errorString()));
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw LanhengError(
            QStringLiteral("无法读取文件“%1”：%2").arg(QDir::toNativeSeparators(path), file.errorString()));
    return load(table, content);
}

} // namespace DetailDataFile
