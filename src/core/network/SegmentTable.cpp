/*
 * Holds one drainage line as rows of text cells and keeps the bookkeeping around them: default
 * node names, segment numbers, totals and whether the computed results still hold. The editing
 * commands move columns 1 to 27 between rows and then rebuild column 0 through refreshNumber, so a
 * segment's names and levels travel with it. Each structural edit calls markStale, which acts only
 * while results are Current. markComputed, noteSettings and setResultState set that state from a
 * run, from the settings or from a loaded file. updateTotals sums lengths and carries areas down
 * the network that NetworkTopology builds from the table, or down the row chain when no network
 * forms.
 */
#include "network/SegmentTable.h"

#include "base/NumericHelpers.h"
#include "network/NetworkTopology.h"

#include <algorithm>

namespace {

// Every new, blanked or padding row is built from this, so each row keeps exactly kColumns cells,
// which cell(), setCell and the column loops below index without checking.
QStringList blankCells()
{
    return QStringList(SegmentTable::kColumns, QString());
}

} // namespace

const QStringList &SegmentTable::headers()
{
    // Built once on first use; the order follows the Column enum, so a text's index in the list is
    // its column number.
    static const QStringList texts = {QStringLiteral("管段编号"),
                                      QStringLiteral("管段长度m"),
                                      QStringLiteral("本段面积ha"),
                                      QStringLiteral("转输面积ha"),
                                      QStringLiteral("重现期Y"),
                                      QStringLiteral("汇流时间min"),
                                      QStringLiteral("管内时间min"),
                                      QStringLiteral("暴雨强度L/s.ha"),
                                      QStringLiteral("径流系数"),
                                      QStringLiteral("平均径流系数"),
                                      QStringLiteral("单位流量L/s.ha"),
                                      QStringLiteral("附加流量L/s"),
                                      QStringLiteral("设计流量L/s"),
                                      QStringLiteral("管(沟)材质"),
                                      QStringLiteral("管径|沟底宽(m)"),
                                      QStringLiteral("内径mm|沟W×H(m)"),
                                      QStringLiteral("坡度‰"),
                                      QStringLiteral("流速m/s"),
                                      QStringLiteral("排水能力L/s"),
                                      QStringLiteral("管道坡降m"),
                                      QStringLiteral("起点"),
                                      QStringLiteral("终点"),
                                      QStringLiteral("地面标高(起)m"),
                                      QStringLiteral("地面标高(终)m"),
                                      QStringLiteral("管内底标高(起)m"),
                                      QStringLiteral("管内底标高(终)m"),
                                      QStringLiteral("埋深(起)m"),
                                      QStringLiteral("埋深(终)m")};
    return texts;
}

int SegmentTable::columnOfHeader(const QString &header)
{
    // indexOf compares whole strings, so a header with surrounding spaces or a different unit text
    // gives -1.
    return int(headers().indexOf(header));
}

// The table never has zero rows: row 0 always exists for isEmpty, startNode and the editing
// commands.
SegmentTable::SegmentTable() : m_rows{blankCells()} {}

bool SegmentTable::isEmpty() const
{
    // Only the number cell decides, so a first row with a length but a blank number still counts
    // as empty.
    return m_rows.isEmpty() || m_rows.constFirst().at(Number).trimmed().isEmpty();
}

void SegmentTable::setRowCount(int n)
{
    // A request for 0 or a negative count keeps one row, the same floor the constructor and
    // setRows keep.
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
    // Also clears the names and levels, so the row falls back to its default names.
    m_rows[row] = blankCells();
}

void SegmentTable::renumber()
{
    for (int i = 0; i < rowCount(); ++i)
        m_rows[i][Number] = startNode(i) + QLatin1Char('-') + endNode(i);
}

QString SegmentTable::startNode(int row) const
{
    const QString name = m_rows.at(row).at(StartNode).trimmed();
    // Row 0 with a blank start reads "1"; together with endNode giving row + 2, a blank row i
    // meets the blank row i + 1 at node "i+2".
    return name.isEmpty() ? QString::number(row + 1) : name;
}

QString SegmentTable::endNode(int row) const
{
    const QString name = m_rows.at(row).at(EndNode).trimmed();
    return name.isEmpty() ? QString::number(row + 2) : name;
}

bool SegmentTable::hasDefaultNames(int row) const
{
    const QStringList &cells = m_rows.at(row);
    return cells.at(StartNode).trimmed().isEmpty() && cells.at(EndNode).trimmed().isEmpty();
}

bool SegmentTable::allDefaultNames() const
{
    for (int r = 0; r < rowCount(); ++r) {
        if (!hasDefaultNames(r))
            return false;
    }
    return true;
}

bool SegmentTable::hasLevels() const
{
    // Only ground levels count here; invert levels and depths are results and do not make a table
    // have levels.
    return std::any_of(m_rows.cbegin(), m_rows.cend(), [](const QStringList &cells) {
        return !cells.at(GroundStart).trimmed().isEmpty() || !cells.at(GroundEnd).trimmed().isEmpty();
    });
}

void SegmentTable::refreshNumber(int row)
{
    // A row with default names is renumbered only when its number cell already holds text, so a
    // blank row moved into place stays blank and isEmpty keeps treating it as no segment.
    if (!hasDefaultNames(row) || !m_rows.at(row).at(Number).trimmed().isEmpty())
        m_rows[row][Number] = startNode(row) + QLatin1Char('-') + endNode(row);
}

void SegmentTable::swapCells(int a, int b)
{
    // Column 0 is skipped because the number depends on the row's position when names are default;
    // refreshNumber rebuilds it after the swap.
    for (int c = Length; c < kColumns; ++c)
        std::swap(m_rows[a][c], m_rows[b][c]);
    refreshNumber(a);
    refreshNumber(b);
}

void SegmentTable::deleteRow(int row)
{
    if (!isDataRow(row))
        return;
    // With a single row there is nothing to shift up; blanking it gives the empty table and keeps
    // the one-row minimum.
    if (rowCount() == 1) {
        blankRow(0);
        return;
    }
    // Copies each lower row up by one, e.g. deleting row 1 of 4 copies row 2 into 1 and row 3 into
    // 2, then drops row 3.
    for (int r = row; r + 1 < rowCount(); ++r) {
        for (int c = Length; c < kColumns; ++c)
            m_rows[r][c] = m_rows[r + 1][c];
        refreshNumber(r);
    }
    m_rows.removeLast();
    markStale(QStringLiteral("已删除管段"));
}

bool SegmentTable::moveRowUp(int row)
{
    // isEmpty is tested first so that moving rows of an empty table does not mark nonexistent
    // results stale.
    if (isEmpty() || !isDataRow(row) || row < 1)
        return false;
    swapCells(row, row - 1);
    markStale(QStringLiteral("已移动管段"));
    return true;
}

bool SegmentTable::moveRowDown(int row)
{
    if (isEmpty() || !isDataRow(row) || row + 1 >= rowCount())
        return false;
    swapCells(row, row + 1);
    markStale(QStringLiteral("已移动管段"));
    return true;
}

void SegmentTable::openRowBefore(int row)
{
    appendRow();
    // Walks from the new last row back to row + 1 so each copy reads a row not yet overwritten;
    // row itself is left as it was.
    for (int r = rowCount() - 1; r > row; --r) {
        for (int c = Length; c < kColumns; ++c)
            m_rows[r][c] = m_rows[r - 1][c];
        refreshNumber(r);
    }
    markStale(QStringLiteral("已插入管段"));
}

void SegmentTable::clear()
{
    m_rows = {blankCells()};
    totalArea = QStringLiteral("0.0000");
    totalLength = QStringLiteral("0.00");
    m_results = Results::None;
    m_staleReason.clear();
    // m_lastRunRecheck is left as it was; results() reading None is what marks the table as never
    // computed.
    m_runSettings.reset();
}

void SegmentTable::updateTotals()
{
    // A cell that does not parse counts as 0, so text in a length or area cell never stops the
    // totals.
    const auto number = [this](int row, int column) {
        double value = 0;
        return ParseDecimal(m_rows.at(row).at(column), &value) ? value : 0.0;
    };
    double length = 0;
    for (int r = 0; r < rowCount(); ++r)
        length += number(r, Length);
    totalLength = FormatRounded(length, 2);
    // The area carried into each row, as the run rounds it, summed at the outfalls; a table that is
    // no network counts as the line its rows make. So does a table of default names, which is that
    // line: a file of many thousand rows loads without naming every node.
    QList<double> carried(rowCount(), 0.0);
    double area = 0;
    // Building the network is skipped when all names are default, since those rows already form
    // the chain the else branch walks; a failed build also lands in that branch.
    const auto net = allDefaultNames() ? std::nullopt : NetworkTopology::build(*this, nullptr);
    if (net) {
        // Reads carried.at(upper) for each incoming row, so it relies on order() listing a row
        // after every row flowing into it.
        for (const int r : net->order()) {
            double in = 0;
            for (const int upper : net->incoming(r))
                in += carried.at(upper) + number(upper, Area);
            // Rounded at each segment as a run writes the carried area cell, so the total matches
            // the table's column rather than the exact sum.
            carried[r] = RoundHalfUp(in, 4);
        }
        for (const int r : net->outfalls())
            area += carried.at(r) + number(r, Area);
    } else {
        for (int r = 1; r < rowCount(); ++r)
            carried[r] = RoundHalfUp(carried.at(r - 1) + number(r - 1, Area), 4);
        // Row r carries everything above it; the last row's carried area plus its own area is the
        // whole line.
        area = carried.constLast() + number(rowCount() - 1, Area);
    }
    totalArea = FormatRounded(area, 4);
}

bool SegmentTable::isResultColumn(int column)
{
    switch (column) {
    case CarriedArea:
    case ConcentrationTime:
    case FlowTime:
    case Intensity:
    case MeanRunoff:
    case UnitFlow:
    case DesignFlow:
    case InnerDiameter:
    case Velocity:
    case Capacity:
    case Fall:
    case InvertStart:
    case InvertEnd:
    case DepthStart:
    case DepthEnd:
        return true;
    default:
        return false;
    }
}

bool SegmentTable::isResultCell(int row, int column) const
{
    if (isResultColumn(column))
        return true;
    // Diameter is a result only on a data row; a row outside the table gives false here.
    if (column != Diameter || !isDataRow(row))
        return false;
    const QString &material = m_rows.at(row).at(Material);
    // A ditch's bottom width in this column is an input, so the column is a result only when the
    // material names neither ditch kind.
    return !material.contains(QStringLiteral("矩形明沟")) && !material.contains(QStringLiteral("梯形明沟"));
}

void SegmentTable::markComputed(bool recheck, const LineSettings &used)
{
    m_results = Results::Current;
    m_staleReason.clear();
    m_lastRunRecheck = recheck;
    m_runSettings = used;
}

void SegmentTable::markStale(const QString &reason)
{
    // None stays None and Stale keeps its first reason, so a later edit cannot replace the reason
    // shown.
    if (m_results != Results::Current)
        return;
    m_results = Results::Stale;
    m_staleReason = reason;
}

void SegmentTable::noteSettings(const LineSettings &now)
{
    // Without recorded settings there is nothing to compare, so results loaded without settings
    // stay Current.
    if (m_results != Results::Current || !m_runSettings)
        return;
    // An empty text from LineSettingsChange means no setting that matters differs.
    const QString reason = LineSettingsChange(*m_runSettings, now);
    if (!reason.isEmpty())
        markStale(reason);
}

void SegmentTable::setResultState(Results results, const QString &staleReason, bool recheck,
                                  const std::optional<LineSettings> &used)
{
    m_results = results;
    // A reason is kept only for Stale, so Current or None loaded with a leftover reason shows
    // none.
    m_staleReason = results == Results::Stale ? staleReason : QString();
    m_lastRunRecheck = recheck;
    m_runSettings = used;
}
