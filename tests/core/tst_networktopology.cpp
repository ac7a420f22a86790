/*
 * Checks how NetworkTopology::build reads a table of segments written "start>end": each row's
 * downstream row, its incoming rows, the order rows are processed in, the outfalls and the heads.
 * Refused tables give no network and a message naming 1-based rows, for a split, a cycle, a
 * segment starting where it ends, forbidden characters in a name and an empty end. Rows written
 * "-" keep blank nodes, so renumber() gives them default names. A 20000-row chain stored outfall
 * first checks that build copes with a chain that deep.
 */
#include "network/NetworkTopology.h"
#include "network/SegmentTable.h"

#include <QTest>

using namespace Qt::StringLiterals;
using T = SegmentTable;

namespace {

// A table of segments "start>end", blank names for "-".
SegmentTable named(const QStringList &segments)
{
    SegmentTable table;
    table.setRowCount(int(segments.size()));
    for (int r = 0; r < segments.size(); ++r) {
        if (segments.at(r) == u"-"_s)
            continue;
        // section() splits at the first '>' only, so "Y1>" leaves the end empty and "Y1>Y,2" keeps
        // the comma in the end node.
        table.setCell(r, T::StartNode, segments.at(r).section(u'>', 0, 0));
        table.setCell(r, T::EndNode, segments.at(r).section(u'>', 1));
    }
    // Fills blank nodes with default names: three blank rows become the chain 0 to 1 to 2, and a
    // blank second row starts at "2", which the "default name taken" case relies on.
    table.renumber();
    return table;
}

} // namespace

class TestNetworkTopology : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void shapes_data();
    void shapes();
    void refused_data();
    void refused();
    void longChainWithoutRecursion();
};

void TestNetworkTopology::shapes_data()
{
    // Downstream is -1 for an outfall and order lists rows upstream first. In "late branch" rows 1
    // and 2 are ready and the later, 2, goes first, making row 3 ready; of 1 and 3 the later, 3,
    // goes, then 1, and the junction row 0 last, giving {2, 3, 1, 0}.
    QTest::addColumn<QStringList>("segments");
    QTest::addColumn<QList<int>>("downstream");
    QTest::addColumn<QList<int>>("order");
    QTest::addColumn<QList<int>>("outfalls");
    QTest::addColumn<QList<int>>("heads");
    QTest::newRow("default chain") << QStringList{u"-"_s, u"-"_s, u"-"_s} << QList<int>{1, 2, -1}
                                   << QList<int>{0, 1, 2} << QList<int>{2} << QList<int>{0};
    // The outfall row stands first; both branches come before it.
    QTest::newRow("Y junction out of order")
        << QStringList{u"J1>W1"_s, u"Y1>J1"_s, u"Y2>J1"_s} << QList<int>{-1, 0, 0} << QList<int>{2, 1, 0}
        << QList<int>{0} << QList<int>{1, 2};
    // Of the rows ready, the last in the table goes first.
    QTest::newRow("two trees") << QStringList{u"A>B"_s, u"C>D"_s, u"B>E"_s} << QList<int>{2, -1, -1}
                               << QList<int>{1, 0, 2} << QList<int>{1, 2} << QList<int>{0, 1};
    // A longer branch joins late: the junction waits for it.
    QTest::newRow("late branch") << QStringList{u"J>K"_s, u"A>J"_s, u"B>C"_s, u"C>J"_s}
                                 << QList<int>{-1, 0, 3, 0} << QList<int>{2, 3, 1, 0} << QList<int>{0}
                                 << QList<int>{1, 2};
}

void TestNetworkTopology::shapes()
{
    QFETCH(QStringList, segments);
    QString error;
    const auto net = NetworkTopology::build(named(segments), &error);
    QVERIFY2(net, qPrintable(error));
    QList<int> downstream;
    for (int r = 0; r < net->rowCount(); ++r) {
        downstream << net->downstream(r);
        // Every incoming row must point back at this row as its downstream.
        for (int in : net->incoming(r))
            QCOMPARE(net->downstream(in), r);
    }
    QTEST(downstream, "downstream");
    QTEST(net->order(), "order");
    QTEST(net->outfalls(), "outfalls");
    QTEST(net->heads(), "heads");
}

void TestNetworkTopology::refused_data()
{
    QTest::addColumn<QStringList>("segments");
    QTest::addColumn<QString>("message");
    QTest::newRow("split")
        << QStringList{u"A>B"_s, u"B>C"_s, u"B>D"_s}
        << u"节点“B”是第2行管段“B-C”和第3行管段“B-D”的起点：一个节点只能有一个出流管段，不能分流"_s;
    // Row 1 feeds the loop but is not in it, so the message names only rows 2 to 4.
    QTest::newRow("cycle")
        << QStringList{u"X>A"_s, u"A>B"_s, u"B>C"_s, u"C>A"_s}
        << u"管段形成环路：第2行管段“A-B”、第3行管段“B-C”、第4行管段“C-A”。排水管网不能首尾相连"_s;
    // The leading blank row puts the faulty segment on the 2nd row of the message.
    QTest::newRow("start is end") << QStringList{u"-"_s, u"J2>J2"_s} << u"第2行管段“J2-J2”的起点与终点相同"_s;
    QTest::newRow("blank inside") << QStringList{u"Y 1>Y2"_s}
                                  << u"第1行管段“Y 1-Y2”的起点“Y 1”不能含有逗号、引号、空格或制表符"_s;
    QTest::newRow("comma") << QStringList{u"Y1>Y,2"_s}
                           << u"第1行管段“Y1-Y,2”的终点“Y,2”不能含有逗号、引号、空格或制表符"_s;
    QTest::newRow("quote") << QStringList{u"Y\"1>Y2"_s}
                           << u"第1行管段“Y\"1-Y2”的起点“Y\"1”不能含有逗号、引号、空格或制表符"_s;
    QTest::newRow("tab") << QStringList{u"Y1>Y\t2"_s}
                         << u"第1行管段“Y1-Y\t2”的终点“Y\t2”不能含有逗号、引号、空格或制表符"_s;
    QTest::newRow("end empty") << QStringList{u"Y1>"_s} << u"第1行管段“Y1-2”的终点为空，请填写节点名称"_s;
    // A named segment starting at a default name: row 1's default start "2" is taken by row 0.
    QTest::newRow("default name taken")
        << QStringList{u"2>X"_s, u"-"_s}
        << u"节点“2”是第1行管段“2-X”和第2行管段“2-3”的起点：一个节点只能有一个出流管段，不能分流"_s;
}

void TestNetworkTopology::refused()
{
    QFETCH(QStringList, segments);
    QString error;
    QVERIFY(!NetworkTopology::build(named(segments), &error));
    QTEST(error, "message");
}

void TestNetworkTopology::longChainWithoutRecursion()
{
    // Named from the outfall up and stored outfall first, the worst order for a naive walk.
    const int n = 20000;
    SegmentTable table;
    table.setRowCount(n);
    // Row r runs from N(r+1) to N(r), so only row 0 ends at N0 and is the outfall and only row n-1
    // is a head; the order must start at n-1 and end at 0.
    for (int r = 0; r < n; ++r) {
        table.setCell(r, T::StartNode, u"N%1"_s.arg(r + 1));
        table.setCell(r, T::EndNode, u"N%1"_s.arg(r));
    }
    QString error;
    const auto net = NetworkTopology::build(table, &error);
    QVERIFY2(net, qPrintable(error));
    QCOMPARE(net->order().size(), n);
    QCOMPARE(net->order().constFirst(), n - 1);
    QCOMPARE(net->order().constLast(), 0);
    QCOMPARE(net->outfalls(), QList<int>{0});
}

QTEST_APPLESS_MAIN(TestNetworkTopology)
#include "tst_networktopology.moc"
