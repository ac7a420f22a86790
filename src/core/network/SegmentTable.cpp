#include "network/SegmentTable.h"

#include <algorithm>

namespace {

QStringList blankCells()
{
    return QStringList(SegmentTable::kColumns, QString());
}

} // namespace

const QStringList &SegmentTable::headers()
{
    static const QStringList texts = {
        QStringLiteral("管段编号"),        QStringLiteral("管段长度m"),      QStringLiteral("本段面积ha"),
        QStringLiteral("转输面积ha"),      QStringLiteral("重现期Y"),        QStringLiteral("汇流时间min"),
        QStringLiteral("管内时间min"),     QStringLiteral("暴雨强度L/s.ha"), QStringLiteral("径流系数"),
        QStringLiteral("平均径流系数"),    QStringLiteral("单位流量L/s.ha"), QStringLiteral("附加流量L/s"),
        QStringLiteral("设计流量L/s"),     QStringLiteral("管(沟)材质"),     QStringLiteral("管径|沟底宽(m)"),
        QStringLiteral("内径mm|沟W×H(m)"), QStringLiteral("坡度‰"),          QStringLiteral("流速m/s"),
        QStringLiteral("排水能力L/s"),     QStringLiteral("管道坡降m")};
    return texts;
}

int SegmentTable::columnOfHeader(const QString &header)
{
    return int(headers().indexOf(header));
}

SegmentTable::SegmentTable() : m_rows{blankCells()} {}

bool SegmentTable::isEmpty() const
{
    return m_rows.isEmpty() || m_rows.constFirst().at(Number).trimmed().isEmpty();
}

void SegmentTable::setRowCount(int n)
{
    n = std::max(n, 1);
    if (n < rowCount()) {
        m_rows.resize(n);
        return;
    }
    m_rows.reserve(n);
    while (rowCount() < n)
        m_rows.append(blankCells());
}

void SegmentTable::setRows(QList<QStringList> rows)
{
    for (QStringList &row : rows)
        row.resize(kColumns);
    if (rows.isEmpty())
        rows.append(blankCells());
    m_rows = std::move(rows);
}

void SegmentTable::appendRow()
{
    m_rows.append(blankCells());
}

void SegmentTable::blankRow(int row)
{
    m_rows[row] = blankCells();
}

void SegmentTable::renumber()
{
    for (int i = 0; i < rowCount(); ++i)
        m_rows[i][Number] = QStringLiteral("%1-%2").arg(i + 1).arg(i + 2);
}

void SegmentTable::swapCells(int a, int b)
{
    for (int c = Length; c < kColumns; ++c)
        std::swap(m_rows[a][c], m_rows[b][c]);
}

void SegmentTable::deleteRow(int row)
{
    if (!isDataRow(row))
        return;
    if (rowCount() == 1) {
        blankRow(0);
        return;
    }
    for (int r = row; r + 1 < rowCount(); ++r) {
        for (int c = Length; c < kColumns; ++c)
            m_rows[r][c] = m_rows[r + 1][c];
    }
    m_rows.removeLast();
}

bool SegmentTable::moveRowUp(int row)
{
    if (isEmpty() || !isDataRow(row) || row < 1)
        return false;
    swapCells(row, row - 1);
    return true;
}

bool SegmentTable::moveRowDown(int row)
{
    if (isEmpty() || !isDataRow(row) || row + 1 >= rowCount())
        return false;
    swapCells(row, row + 1);
    return true;
}

void SegmentTable::openRowBefore(int row)
{
    appendRow();
    for (int r = rowCount() - 1; r > row; --r) {
        for (int c = Length; c < kColumns; ++c)
            m_rows[r][c] = m_rows[r - 1][c];
    }
}

void SegmentTable::clear()
{
    m_rows = {blankCells()};
    totalArea = QStringLiteral("0.0000");
    totalLength = QStringLiteral("0.00");
}
