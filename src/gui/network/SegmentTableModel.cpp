/*
 * Lets a Qt view show the segment table without copying it: each cell is read from the table when
 * the view asks. The colours come from the finding levels and per-row formulas kept here, and from
 * the table's own stale flag. The row count the view knows is held apart from the table's and only
 * tableChanged() moves it, so rows are announced in the begin/end pairs the view needs.
 */
#include "network/SegmentTableModel.h"

#include "network/SegmentTable.h"

#include <QApplication>
#include <QPalette>

#include <algorithm>

SegmentTableModel::SegmentTableModel(SegmentTable &table, QObject *parent)
    : QAbstractTableModel(parent), m_table(table), m_rows(table.rowCount())
{
}

int SegmentTableModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: only the root has children. Its count is the one last announced to the view,
    // not the table's live count.
    return parent.isValid() ? 0 : m_rows;
}

int SegmentTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : SegmentTable::kColumns;
}

QVariant SegmentTableModel::data(const QModelIndex &index, int role) const
{
    // This checks against the live count because, between a change of the table and
    // tableChanged(), the view may still ask for a row that is gone. It then gets nothing.
    if (!index.isValid() || index.row() >= m_table.rowCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return m_table.cell(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    case Qt::ToolTipRole:
        // Only the intensity and unit-flow cells carry the formula tooltip. Every other column,
        // and any row without a valid formula, gets none.
        if (index.column() == SegmentTable::Intensity || index.column() == SegmentTable::UnitFlow) {
            if (const QString tip = formulaToolTip(index.row()); !tip.isEmpty())
                return tip;
        }
        return {};
    case Qt::ForegroundRole:
        // Results that no longer hold are greyed until the next run.
        if (m_table.results() == SegmentTable::Results::Stale &&
            m_table.isResultCell(index.row(), index.column()))
            return staleForeground();
        return {};
    case Qt::BackgroundRole:
        // The number column stands fixed beside the data, drawn like the header.
        if (index.column() == SegmentTable::Number)
            return QApplication::palette().button();
        // Columns other than the number take the row's finding tint. A row with no finding keeps
        // the view's own background.
        if (const QColor tint = rowTint(index.row()); tint.isValid())
            return tint;
        return {};
    default:
        return {};
    }
}

QVariant SegmentTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < SegmentTable::kColumns)
        return SegmentTable::headers().at(section);
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return section + 1;
    return {};
}

void SegmentTableModel::tableChanged()
{
    const int rows = m_table.rowCount();
    // Growth is announced as rows added at the end. If the view knows 5 rows and the table now has
    // 7, rows 5 to 6 are inserted. A shrink from 7 to 5 removes rows 5 to 6 the same way.
    if (rows > m_rows) {
        beginInsertRows({}, m_rows, rows - 1);
        m_rows = rows;
        endInsertRows();
    } else if (rows < m_rows) {
        beginRemoveRows({}, rows, m_rows - 1);
        m_rows = rows;
        endRemoveRows();
    }
    // Every cell is reported changed. A row inserted or deleted in the middle shows up above only
    // as a change in size, so this repaint is what moves the contents into place.
    Q_EMIT dataChanged(index(0, 0), index(rows - 1, SegmentTable::kColumns - 1));
}

void SegmentTableModel::setFindings(const QList<DesignFinding> &findings)
{
    m_levels.clear();
    for (const DesignFinding &f : findings)
        m_levels[f.row] = std::max(m_levels.value(f.row, DesignFinding::Notice), f.level);
}

void SegmentTableModel::setFormulaUses(const QList<FormulaUse> &formulas)
{
    m_formulas = formulas;
}

QString SegmentTableModel::formulaToolTip(int row) const
{
    if (row < 0 || row >= m_formulas.size() || !m_formulas.at(row).isValid())
        return {};
    const FormulaUse &use = m_formulas.at(row);
    QStringList lines{QStringLiteral("暴雨强度公式：") + use.text};
    // The title is added only when it exists and differs from the formula text, so the same line
    // is never shown twice.
    if (!use.title.isEmpty() && use.title != use.text)
        lines << QStringLiteral("适用条件：") + use.title;
    if (!use.source.isEmpty())
        lines << QStringLiteral("公式出处：") + use.source;
    if (const QString note = OutOfConditionNote(use); !note.isEmpty())
        lines << note;
    // Each part goes on its own line of the tooltip.
    return lines.join(QLatin1Char('\n'));
}

QColor SegmentTableModel::rowTint(int row) const
{
    const auto it = m_levels.constFind(row);
    if (it == m_levels.cend())
        return {};
    return tint(*it);
}

QColor SegmentTableModel::staleForeground()
{
    // A fixed light grey, the same whatever the palette.
    return QColor(160, 160, 160);
}

QColor SegmentTableModel::tint(DesignFinding::Level level)
{
    // Error gives a light red. Any other level gives amber.
    return level == DesignFinding::Error ? QColor(255, 214, 214) : QColor(255, 240, 196);
}
