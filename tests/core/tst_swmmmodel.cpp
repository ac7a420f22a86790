// The SWMM model of a computed network in the core: the names SWMM can read, the refusals before
// a complete run with levels, and the drawing of the trees.

#include "LanhengError.h"
#include "network/NetworkLayout.h"
#include "network/NetworkTopology.h"
#include "network/SegmentTable.h"
#include "network/SwmmModel.h"

#include <QTest>

using namespace Qt::StringLiterals;
using T = SegmentTable;

namespace {

struct Seg
{
    QString from, to;
    double length;
    double area;
};

// A computed table of rectangular ditches (their n is in the material cell, so no pipe catalogue
// is needed), levels filled as a run writes them.
SegmentTable computed(const QList<Seg> &segs)
{
    // Each row's cells are filled from a Seg: the number is "from-to" (for example "Y1-J1"), and
    // the refusal messages below quote that number. Every row gets the same levels, with ground
    // 10.000 at both ends and inverts 9.000 and 8.900, so the depths are 10 − 9 = 1.000 and 10 −
    // 8.9 = 1.100.
    SegmentTable table;
    QList<QStringList> rows;
    for (const Seg &s : segs) {
        QStringList row(T::kColumns, QString());
        row[T::Number] = s.from + u'-' + s.to;
        row[T::StartNode] = s.from;
        row[T::EndNode] = s.to;
        row[T::Length] = QString::number(s.length, 'f', 2);
        row[T::Area] = QString::number(s.area, 'f', 4);
        row[T::ReturnPeriod] = u"3.0"_s;
        row[T::RunoffCoefficient] = u"0.650"_s;
        row[T::Material] = u"矩形明沟 n=0.013"_s;
        row[T::Diameter] = u"1"_s;
        row[T::InnerDiameter] = u"1×0.5"_s;
        row[T::GroundStart] = u"10.000"_s;
        row[T::GroundEnd] = u"10.000"_s;
        row[T::InvertStart] = u"9.000"_s;
        row[T::InvertEnd] = u"8.900"_s;
        row[T::DepthStart] = u"1.000"_s;
        row[T::DepthEnd] = u"1.100"_s;
        rows.append(row);
    }
    table.setRows(rows);
    // Without this step the table would be refused as never computed; the refusals test undoes it
    // on purpose for its "none" case.
    table.markComputed(false, LineSettings());
    return table;
}

// Y1 and Y2 join at J1, which drains to W1. Rows 0, 1 and 2 are Y1-J1, Y2-J1 and J1-W1, and
// refusals() damages rows by these indices.
const QList<Seg> kY = {{u"Y1"_s, u"J1"_s, 50, 0.5}, {u"Y2"_s, u"J1"_s, 40, 0.3}, {u"J1"_s, u"W1"_s, 60, 0.2}};

SwmmModelInput modelInput()
{
    SwmmModelInput input;
    input.region = u"上海-上海"_s;
    input.storm.parameters.P = 3;
    input.storm.parameters.duration_min = 120;
    input.storm.steps = {{0, 5, 1, 5, 5}};
    return input;
}

// Whether the open segments ab and cd cross (touching ends do not count).
bool cross(QPointF a, QPointF b, QPointF c, QPointF d)
{
    // The sign of the cross product tells which side of pq the point r lies on. The 1e-9 band
    // makes near-collinear points count as 0, so collinear pieces give a product of 0 and never
    // count as crossing.
    const auto side = [](QPointF p, QPointF q, QPointF r) {
        const double v = (q.x() - p.x()) * (r.y() - p.y()) - (q.y() - p.y()) * (r.x() - p.x());
        return v > 1e-9 ? 1 : v < -1e-9 ? -1 : 0;
    };
    // Consecutive pieces of one polyline, and segments meeting at a node, share an end, so such
    // touching is not a crossing.
    if (a == c || a == d || b == c || b == d)
        return false;
    // A proper crossing needs each segment's ends to lie strictly on opposite sides of the other
    // segment.
    return side(a, b, c) * side(a, b, d) < 0 && side(c, d, a) * side(c, d, b) < 0;
}

} // namespace

class TestSwmmModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void safeNames_data();
    void safeNames();
    void refusals_data();
    void refusals();
    void nodeNameSwmmCannotRead();
    void repeatedConduitNamesMadeUnique();
    void layoutDrawsTreesWithoutCrossings();
    void layoutOfALongChain();
};

void TestSwmmModel::safeNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("safe");
    // Each character SWMM cannot read becomes one underscore, so "雨1" turns into "_1". A bracket
    // is replaced only at the start, and an empty name becomes "_".
    QTest::newRow("plain") << u"J1-J2"_s << u"J1-J2"_s;
    QTest::newRow("Chinese") << u"雨1-雨2"_s << u"_1-_2"_s;
    QTest::newRow("semicolon anywhere") << u"A;1"_s << u"A_1"_s;
    QTest::newRow("quote") << u"A\"1"_s << u"A_1"_s;
    QTest::newRow("blank and tab") << u"A 1\t2"_s << u"A_1_2"_s;
    QTest::newRow("leading bracket") << u"[A]"_s << u"_A]"_s;
    QTest::newRow("inner bracket kept") << u"A[1]"_s << u"A[1]"_s;
    QTest::newRow("empty") << QString() << u"_"_s;
}

void TestSwmmModel::safeNames()
{
    QFETCH(QString, name);
    QFETCH(QString, safe);
    QCOMPARE(SwmmSafeName(name), safe);
    // A name counts as readable exactly when sanitising leaves it unchanged.
    QCOMPARE(IsSwmmName(name), name == safe);
}

void TestSwmmModel::refusals_data()
{
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QString>("message");
    // Each problem names one damage that refusals() applies to an otherwise complete table. An
    // empty message means the table must be accepted.
    QTest::newRow("never computed") << u"none"_s << u"管网尚未计算：请先初算整个管网，再导出SWMM模型"_s;
    QTest::newRow("stale") << u"stale"_s << u"计算结果已过期（已移动管段）：请重新计算，再导出SWMM模型"_s;
    QTest::newRow("no levels")
        << u"levels"_s
        << u"表中没有地面标高，节点和管底无从定高：请为每个管段填写起点和终点的地面标高并重新计算，再导出SWMM模型"_s;
    QTest::newRow("a row the run did not reach")
        << u"formula"_s
        << u"管段“Y2-J1”没有完整的计算结果，上次计算未算到它：请修正后重新计算整个管网，再导出SWMM模型"_s;
    QTest::newRow("an invert missing")
        << u"invert"_s
        << u"管段“J1-W1”没有完整的计算结果，上次计算未算到它：请修正后重新计算整个管网，再导出SWMM模型"_s;
    QTest::newRow("a ditch without depth")
        << u"depth"_s
        << u"管段“Y1-J1”没有完整的计算结果，上次计算未算到它：请修正后重新计算整个管网，再导出SWMM模型"_s;
    QTest::newRow("complete") << QString() << QString();
}

void TestSwmmModel::refusals()
{
    QFETCH(QString, problem);
    QFETCH(QString, message);
    SegmentTable table = computed(kY);
    // There is one formula per row, each with text, so only the chosen damage is missing.
    QList<FormulaUse> formulas(table.rowCount());
    for (FormulaUse &use : formulas)
        use.text = u"q=1"_s;
    // Moving row 0 down marks the results stale. Clearing formula 1 hits Y2-J1, clearing row 2's
    // end invert hits J1-W1, and "1×" leaves row 0's ditch with no height.
    if (problem == u"none"_s)
        table.setResultState(T::Results::None, QString(), false, std::nullopt);
    else if (problem == u"stale"_s)
        table.moveRowDown(0);
    else if (problem == u"levels"_s)
        for (int r = 0; r < table.rowCount(); ++r)
            table.setCell(r, T::GroundStart, QString()), table.setCell(r, T::GroundEnd, QString());
    else if (problem == u"formula"_s)
        formulas[1] = FormulaUse();
    else if (problem == u"invert"_s)
        table.setCell(2, T::InvertEnd, QString());
    else if (problem == u"depth"_s)
        table.setCell(0, T::InnerDiameter, u"1×"_s);
    // The refusal check and the export must agree: the export throws exactly the message the check
    // returns.
    QCOMPARE(SwmmModelRefusal(table, formulas), message);
    SwmmModelInput input = modelInput();
    input.formulas = formulas;
    if (message.isEmpty()) {
        // A complete table becomes model text that opens with the TITLE section.
        QVERIFY(SwmmModelText(table, input).startsWith(u"[TITLE]\n"_s));
        return;
    }
    try {
        SwmmModelText(table, input);
        QFAIL("a refused table became a model");
    } catch (const LanhengError &e) {
        QCOMPARE(e.message(), message);
    }
}

void TestSwmmModel::nodeNameSwmmCannotRead()
{
    // Only the node name is changed here; node names are refused instead of being rewritten like
    // conduit numbers.
    QList<Seg> segs = kY;
    segs[0].from = u"雨1"_s;
    try {
        SwmmModelText(computed(segs), modelInput());
        QFAIL("a Chinese node name went into the model");
    } catch (const LanhengError &e) {
        QVERIFY(e.message().startsWith(u"节点名“雨1”不能用于SWMM模型"_s));
    }
}

void TestSwmmModel::repeatedConduitNamesMadeUnique()
{
    // Two numbers that differ only where SWMM cannot read them become "_-J1" and "_-J1_2"; the
    // node names themselves are fine.
    SegmentTable table = computed(kY);
    // Both numbers sanitise to "_-J1", so the second one gets "_2" appended.
    table.setCell(0, T::Number, u"雨-J1"_s);
    table.setCell(1, T::Number, u"水-J1"_s);
    const QString text = SwmmModelText(table, modelInput());
    QVERIFY(text.contains(u"\n_-J1 Y1 J1 "_s));
    QVERIFY(text.contains(u"\n_-J1_2 Y2 J1 "_s));
    // The subcatchment of row 1 is named "S" plus its conduit name and drains through rain gauge
    // RG1 to node Y2.
    QVERIFY(text.contains(u"\nS_-J1_2 RG1 Y2 "_s));
}

void TestSwmmModel::layoutDrawsTreesWithoutCrossings()
{
    // Two outfalls; the first tree has branches at three junctions along its stem, one with a
    // branch of its own, and two segments reaching the outfall node itself.
    const QList<Seg> segs = {
        {u"A1"_s, u"A2"_s, 30, 1},  {u"A2"_s, u"A3"_s, 30, 1},  {u"A3"_s, u"A4"_s, 30, 1},
        {u"A4"_s, u"O1"_s, 30, 1},  {u"B1"_s, u"B2"_s, 100, 0}, {u"B2"_s, u"A2"_s, 100, 0},
        {u"C1"_s, u"A3"_s, 20, 0},  {u"D1"_s, u"B2"_s, 80, 0},  {u"E1"_s, u"O1"_s, 200, 0},
        {u"F1"_s, u"A4"_s, 150, 0}, {u"P1"_s, u"O2"_s, 40, 1},  {u"Q1"_s, u"P1"_s, 40, 0},
    };
    const SegmentTable table = computed(segs);
    QString error;
    const auto net = NetworkTopology::build(table, &error);
    QVERIFY2(net, qPrintable(error));
    const NetworkLayout layout = LayOutNetwork(table, *net);
    // There are 14 distinct names in the table: A1–A4, O1, B1, B2, C1, D1, E1, F1, P1, Q1 and O2.
    QCOMPARE(layout.nodes.size(), 14);
    QSet<QPair<double, double>> points;
    for (const QPointF &p : layout.nodes)
        points.insert({p.x(), p.y()});
    // Every node must have its own position.
    QCOMPARE(points.size(), 14);
    // Lengths to scale along the lanes; flow runs left to right.
    QCOMPARE(layout.nodes.value(u"O1"_s).x(), 0.0);
    // A1 reaches O1 through four 30 m segments, so it sits at −120. B1 goes 100 to B2, 100 to A2,
    // then 90 from A2 to O1, which gives −290.
    QCOMPARE(layout.nodes.value(u"A1"_s).x(), -120.0);
    QCOMPARE(layout.nodes.value(u"B1"_s).x(), -290.0);
    QVERIFY(layout.nodes.value(u"B1"_s).y() != layout.nodes.value(u"A1"_s).y());

    // Each row is drawn as a polyline from its start node through its vertices to its end node,
    // and every piece is checked against every other.
    QList<QPair<QPointF, QPointF>> pieces;
    for (int r = 0; r < table.rowCount(); ++r) {
        QPointF from = layout.nodes.value(net->startName(r));
        for (const QPointF &v : layout.vertices.at(r)) {
            pieces.append({from, v});
            from = v;
        }
        pieces.append({from, layout.nodes.value(net->endName(r))});
    }
    for (qsizetype i = 0; i < pieces.size(); ++i)
        for (qsizetype j = i + 1; j < pieces.size(); ++j)
            QVERIFY2(!cross(pieces[i].first, pieces[i].second, pieces[j].first, pieces[j].second),
                     qPrintable(u"pieces %1 and %2 cross"_s.arg(i).arg(j)));
}

void TestSwmmModel::layoutOfALongChain()
{
    QList<Seg> segs;
    // The chain runs N0 to N20000, with N20000 as the outfall.
    for (int i = 0; i < 20000; ++i)
        segs.append({u"N%1"_s.arg(i), u"N%1"_s.arg(i + 1), 10, 0.01});
    const SegmentTable table = computed(segs);
    QString error;
    const auto net = NetworkTopology::build(table, &error);
    QVERIFY(net);
    const NetworkLayout layout = LayOutNetwork(table, *net);
    // The chain has 20000 segments of 10 each, so N0 lies 200000 upstream of the outfall.
    QCOMPARE(layout.nodes.value(u"N0"_s).x(), -200000.0);
}

QTEST_APPLESS_MAIN(TestSwmmModel)
#include "tst_swmmmodel.moc"
