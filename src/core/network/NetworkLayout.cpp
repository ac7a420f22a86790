#include "network/NetworkLayout.h"

#include "base/NumericHelpers.h"
#include "network/NetworkTopology.h"
#include "network/SegmentTable.h"

#include <algorithm>

namespace {

double number(const SegmentTable &table, int row, int column, double fallback)
{
    double value = 0;
    return ParseDecimal(table.cell(row, column).trimmed(), &value) && value > 0 ? value : fallback;
}

} // namespace

NetworkLayout LayOutNetwork(const SegmentTable &table, const NetworkTopology &net)
{
    using T = SegmentTable;
    NetworkLayout layout;
    const int n = net.rowCount();
    layout.vertices.resize(n);
    QList<double> length(n), drained(n);
    double total = 0;
    for (int r = 0; r < n; ++r) {
        length[r] = number(table, r, T::Length, 1);
        total += length[r];
        drained[r] = number(table, r, T::Area, 0) + number(table, r, T::CarriedArea, 0);
    }
    // Lanes one mean segment length apart read like the segments themselves.
    layout.laneSpacing_m = n > 0 ? std::max(10.0, total / n) : 10;

    // A stem is a run of segments in one lane, from its lowest row up along the largest drained
    // area. Lanes are given as stems are taken from the stack: a stem's side branches are pushed
    // lowest first, so the branch nearest the head runs first and takes the lowest lane, and its
    // own branches run before the next branch down (depth first). A branch that joins nearer the
    // outfall thus turns down past lanes whose segments all lie further upstream.
    auto mainOf = [&](std::span<const int> rows) {
        int main = -1;
        for (const int i : rows)
            if (main < 0 || drained[i] > drained[main])
                main = i;
        return main;
    };
    QList<double> endX(n, 0);
    QList<int> lane(n, 0);
    QStringList outfallNodes;
    QHash<QString, QList<int>> outfallRows;
    for (const int r : net.outfalls()) {
        if (!outfallRows.contains(net.endName(r)))
            outfallNodes.append(net.endName(r));
        outfallRows[net.endName(r)].append(r);
    }
    int nextLane = 0;
    for (const QString &node : outfallNodes) {
        const QList<int> &rows = outfallRows.value(node);
        const int main = mainOf(rows);
        QList<int> pending;
        for (const int r : rows)
            if (r != main)
                pending.append(r);
        pending.append(main);
        layout.nodes.insert(node, QPointF(0, nextLane * layout.laneSpacing_m));
        while (!pending.isEmpty()) {
            const int stemLane = nextLane++;
            QList<int> sides;
            for (int r = pending.takeLast(); r >= 0;) {
                lane[r] = stemLane;
                const std::span<const int> in = net.incoming(r);
                const int up = mainOf(in);
                for (const int i : in) {
                    endX[i] = endX[r] - length[r];
                    if (i != up)
                        sides.append(i);
                }
                r = up;
            }
            pending.append(sides);
        }
    }
    for (int r = 0; r < n; ++r) {
        const double y = lane[r] * layout.laneSpacing_m;
        layout.nodes.insert(net.startName(r), QPointF(endX[r] - length[r], y));
        const int down = net.downstream(r);
        const double endY =
            down >= 0 ? lane[down] * layout.laneSpacing_m : layout.nodes.value(net.endName(r)).y();
        if (endY != y)
            layout.vertices[r].append(QPointF(endX[r], y));
    }
    return layout;
}
