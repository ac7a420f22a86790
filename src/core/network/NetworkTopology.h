#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <span>

class SegmentTable;

// The shape of the segment table as a drainage network: each segment runs from its start node to
// its end node and hands its flow to the one segment that starts at its end node, if any. A node
// starts at most one segment (a split would need a flow-division rule), so the segments form
// trees, each draining to an outfall: an end node that starts no segment. Rows may stand in any
// order; order() gives the computing order, every segment after all of its incoming ones.
//
// Built without recursion, so a chain of any length costs no stack.
class NetworkTopology
{
public:
    // The network of the table's data rows under their effective names. None, with a Chinese
    // message naming the row and the node in *error, for a split (a node starting two segments),
    // a cycle, a row with one name given and the other blank, a row whose start is its end, and a
    // name holding a comma, a double quote, a blank or a tab.
    static std::optional<NetworkTopology> build(const SegmentTable &table, QString *error);

    int rowCount() const { return int(m_downstream.size()); }
    // The rows whose end node is this row's start node, in row order.
    std::span<const int> incoming(int row) const
    {
        const int first = m_incomingStart.at(row);
        return {m_incoming.constData() + first, std::size_t(m_incomingStart.at(row + 1) - first)};
    }
    // The row that starts at this row's end node; -1 at an outfall.
    int downstream(int row) const { return m_downstream.at(row); }
    // Every row once, each after all of its incoming rows; of the rows that could go next, the
    // last in the table.
    const QList<int> &order() const { return m_order; }
    // The rows whose end node starts no segment, in row order.
    const QList<int> &outfalls() const { return m_outfalls; }
    // The rows without incoming rows, in row order.
    const QList<int> &heads() const { return m_heads; }
    const QString &startName(int row) const { return m_start.at(row); }
    const QString &endName(int row) const { return m_end.at(row); }

    // The message's way of naming a row: "第3行管段“J1-J2”".
    QString rowText(int row) const;

    // A name a node may carry: not empty, no comma, double quote, blank or tab. The editor and
    // the file checks use the same rule.
    static bool isValidNodeName(const QString &name);

private:
    NetworkTopology() = default;

    QList<QString> m_start;
    QList<QString> m_end;
    // The incoming rows of every row in one array: those of row r from m_incomingStart[r] up to
    // m_incomingStart[r + 1]. A list per row would cost an allocation per segment.
    QList<int> m_incoming;
    QList<int> m_incomingStart;
    QList<int> m_downstream;
    QList<int> m_order;
    QList<int> m_outfalls;
    QList<int> m_heads;
};
