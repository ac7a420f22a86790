#include "network/NetworkTopology.h"

#include "network/SegmentTable.h"

#include <QHash>

#include <algorithm>
#include <vector>

namespace {

using T = SegmentTable;

QString rowLabel(int row, const QString &start, const QString &end)
{
    return QStringLiteral("第%1行管段“%2-%3”").arg(row + 1).arg(start, end);
}

} // namespace

bool NetworkTopology::isValidNodeName(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char(',') || c == QLatin1Char('"') || c == QLatin1Char('\t') || c.isSpace() ||
            c.unicode() < 0x20)
            return false;
    }
    return true;
}

QString NetworkTopology::rowText(int row) const
{
    return rowLabel(row, m_start.at(row), m_end.at(row));
}

std::optional<NetworkTopology> NetworkTopology::build(const SegmentTable &table, QString *error)
{
    const auto fail = [error](const QString &message) {
        if (error)
            *error = message;
        return std::nullopt;
    };
    const int n = table.rowCount();
    NetworkTopology net;
    net.m_start.reserve(n);
    net.m_end.reserve(n);
    for (int r = 0; r < n; ++r) {
        const QString startCell = table.cell(r, T::StartNode).trimmed();
        const QString endCell = table.cell(r, T::EndNode).trimmed();
        // The row's effective names (SegmentTable::startNode, endNode) from the cells trimmed once.
        const QString start = startCell.isEmpty() ? QString::number(r + 1) : startCell;
        const QString end = endCell.isEmpty() ? QString::number(r + 2) : endCell;
        // A name typed on one side only would join a typed name to a row number by accident.
        if (startCell.isEmpty() != endCell.isEmpty())
            return fail(QStringLiteral("%1的%2为空，请填写节点名称")
                            .arg(rowLabel(r, start, end),
                                 T::headers().at(startCell.isEmpty() ? T::StartNode : T::EndNode)));
        for (const auto &[name, column] : {std::pair{start, T::StartNode}, std::pair{end, T::EndNode}}) {
            if (!isValidNodeName(name))
                return fail(QStringLiteral("%1的%2“%3”不能含有逗号、引号、空格或制表符")
                                .arg(rowLabel(r, start, end), T::headers().at(column), name));
        }
        if (start == end)
            return fail(QStringLiteral("%1的起点与终点相同").arg(rowLabel(r, start, end)));
        net.m_start << start;
        net.m_end << end;
    }

    QHash<QString, int> startsAt; // node name → the row it starts
    startsAt.reserve(n);
    for (int r = 0; r < n; ++r) {
        const auto it = startsAt.constFind(net.m_start.at(r));
        if (it != startsAt.cend())
            return fail(QStringLiteral("节点“%1”是%2和%3的起点：一个节点只能有一个出流管段，不能分流")
                            .arg(net.m_start.at(r), net.rowText(*it), net.rowText(r)));
        startsAt.insert(net.m_start.at(r), r);
    }

    net.m_downstream.fill(-1, n);
    QList<int> waiting(n, 0); // incoming rows per row, and later those not yet taken
    for (int r = 0; r < n; ++r) {
        const int next = startsAt.value(net.m_end.at(r), -1);
        net.m_downstream[r] = next;
        if (next >= 0)
            ++waiting[next];
        else
            net.m_outfalls << r;
    }
    net.m_incomingStart.resize(n + 1);
    net.m_incomingStart[0] = 0;
    for (int r = 0; r < n; ++r)
        net.m_incomingStart[r + 1] = net.m_incomingStart.at(r) + waiting.at(r);
    net.m_incoming.resize(n);
    QList<int> filled = net.m_incomingStart; // the next free place of each row's incoming rows
    for (int r = 0; r < n; ++r) {
        if (const int next = net.m_downstream.at(r); next >= 0)
            net.m_incoming[filled[next]++] = r;
    }

    // Upstream first: a row is taken once all its incoming rows are. Each row has one downstream
    // row, so what is never taken lies on a cycle.
    for (int r = 0; r < n; ++r) {
        if (waiting.at(r) == 0)
            net.m_heads << r;
    }
    // Of the rows ready, the last in the table goes first. A table typed branch by branch, or
    // outfall first, is then taken in long runs of neighbouring rows, which a table of many
    // thousand rows reads from memory faster than rows in scattered order.
    std::vector<int> ready(net.m_heads.cbegin(), net.m_heads.cend());
    std::make_heap(ready.begin(), ready.end());
    net.m_order.reserve(n);
    while (!ready.empty()) {
        std::pop_heap(ready.begin(), ready.end());
        const int r = ready.back();
        ready.pop_back();
        net.m_order << r;
        if (const int next = net.m_downstream.at(r); next >= 0 && --waiting[next] == 0) {
            ready.push_back(next);
            std::push_heap(ready.begin(), ready.end());
        }
    }
    if (net.m_order.size() < n) {
        int first = 0;
        while (waiting.at(first) == 0)
            ++first;
        QStringList ring;
        int r = first;
        do {
            ring << net.rowText(r);
            r = net.m_downstream.at(r);
        } while (r != first && ring.size() < 6);
        if (r != first)
            ring << QStringLiteral("…");
        return fail(
            QStringLiteral("管段形成环路：%1。排水管网不能首尾相连").arg(ring.join(QStringLiteral("、"))));
    }
    return net;
}
