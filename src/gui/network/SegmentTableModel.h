#pragma once

#include <QAbstractTableModel>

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

private:
    SegmentTable &m_table;
    int m_rows; // the row count the view knows
};
