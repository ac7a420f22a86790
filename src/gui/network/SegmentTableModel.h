#pragma once

#include "calc/FormulaUse.h"
#include "network/DesignChecks.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>

class SegmentTable;

// The segment table as the view shows it: 28 text columns under the header texts, one row per
// data row. Nothing is edited in place. The table changes underneath (row editor, row commands,
// calculation, loading) and tableChanged() then tells the view once.
class SegmentTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    SegmentTableModel(SegmentTable &table, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // One update for any change of the table: rows added or taken away at the end, then every cell.
    void tableChanged();

    // Rows with a design-check finding are tinted: amber for 注意, red for 错误 (the row's worst).
    // The view sees the tints with the next tableChanged().
    void setFindings(const QList<DesignFinding> &findings);
    // The formula of each data row's intensity after a run, shown in the tooltip of the intensity
    // and unit-flow cells; an empty list (any change of the table) shows none.
    void setFormulaUses(const QList<FormulaUse> &formulas);
    const QList<FormulaUse> &formulaUses() const { return m_formulas; }
    // The tooltip of a row's intensity: the formula, its conditions and source, and the note when
    // the row's P or t lie outside them; empty without a formula.
    QString formulaToolTip(int row) const;

    // The tint of a data row; invalid when it has no finding.
    QColor rowTint(int row) const;
    // The tint of a level.
    static QColor tint(DesignFinding::Level level);
    // The text of a result cell while the results are stale.
    static QColor staleForeground();

private:
    QHash<int, DesignFinding::Level> m_levels;
    QList<FormulaUse> m_formulas;
    SegmentTable &m_table;
    int m_rows; // the row count the view knows
};
