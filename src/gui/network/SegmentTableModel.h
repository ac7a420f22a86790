#pragma once

#include "network/DesignChecks.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>

class SegmentTable;

// The segment table as the view shows it: 20 text columns under the header texts, one row per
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
    // The tint of a data row; invalid when it has no finding.
    QColor rowTint(int row) const;
    // The tint of a level.
    static QColor tint(DesignFinding::Level level);
    // The text of a result cell while the results are stale.
    static QColor staleForeground();

private:
    QHash<int, DesignFinding::Level> m_levels;
    SegmentTable &m_table;
    int m_rows; // the row count the view knows
};
