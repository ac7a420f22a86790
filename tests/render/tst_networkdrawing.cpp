// The network sketch and the longitudinal profile, checked on their laid-out geometry and on the
// texts of the SVG they write.

#include "DrawingExport.h"
#include "LongitudinalProfile.h"
#include "NetworkSketch.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

struct Seg
{
    QString start = {}, end = {};
    QString length = u"50.00"_s;
    QString flowTime = u"1.000"_s;
    QString groundStart = {}, groundEnd = {}, invertStart = {}, invertEnd = {}, depthStart = {},
            depthEnd = {};
    QString inner = u"400"_s;
};

// A computed row as the table writes it: 28 cells, the names and levels in the last eight.
QStringList rowOf(const Seg &s)
{
    QStringList row(28);
    row[0] = s.start + u'-' + s.end;
    row[1] = s.length;
    row[6] = s.flowTime;
    row[12] = u"123.45"_s;
    row[13] = u"钢筋混凝土管"_s;
    row[14] = u"DN"_s + s.inner;
    row[15] = s.inner;
    row[16] = u"3.0"_s;
    row[17] = u"1.20"_s;
    row[18] = u"150.800"_s;
    row[19] = u"0.150"_s;
    row[20] = s.start;
    row[21] = s.end;
    row[22] = s.groundStart;
    row[23] = s.groundEnd;
    row[24] = s.invertStart;
    row[25] = s.invertEnd;
    row[26] = s.depthStart;
    row[27] = s.depthEnd;
    return row;
}

QList<QStringList> rowsOf(const QList<Seg> &segs)
{
    QList<QStringList> rows;
    for (const Seg &s : segs)
        rows.append(rowOf(s));
    return rows;
}

QList<Seg> chain(int n)
{
    QList<Seg> segs;
    for (int i = 0; i < n; ++i)
        segs.append({u"Y%1"_s.arg(i + 1), u"Y%1"_s.arg(i + 2)});
    return segs;
}

// Two branches of two segments join at J and go on to the outfall in two more.
QList<Seg> yShape()
{
    return {{u"A1"_s, u"A2"_s}, {u"A2"_s, u"J"_s}, {u"B1"_s, u"B2"_s},
            {u"B2"_s, u"J"_s},  {u"J"_s, u"K"_s},  {u"K"_s, u"O"_s}};
}

// A trunk of 30 segments with a tooth of one to three segments into every trunk node.
QList<Seg> comb()
{
    QList<Seg> segs;
    for (int i = 0; i < 30; ++i) {
        segs.append({u"T%1"_s.arg(i), u"T%1"_s.arg(i + 1)});
        const int teeth = 1 + i % 3;
        for (int k = teeth; k >= 1; --k)
            segs.append({u"C%1_%2"_s.arg(i + 1).arg(k),
                         k == 1 ? u"T%1"_s.arg(i + 1) : u"C%1_%2"_s.arg(i + 1).arg(k - 1)});
    }
    return segs;
}

// Each node k > 0 drains into a random earlier node; node 0 is the outfall. Rows are shuffled.
QList<Seg> randomTree(int n, quint32 seed)
{
    QRandomGenerator random(seed);
    QList<Seg> segs;
    for (int k = 1; k <= n; ++k) {
        Seg s{u"J%1"_s.arg(k), u"J%1"_s.arg(random.bounded(k))};
        s.length = QString::number(10 + random.bounded(90)) + u".00"_s;
        segs.append(s);
    }
    for (int i = int(segs.size()) - 1; i > 0; --i)
        segs.swapItemsAt(i, random.bounded(i + 1));
    return segs;
}

// Two pieces cross when they meet anywhere but at an end point they share, or overlap along a line.
bool piecesCross(const QLineF &a, const QLineF &b)
{
    const auto same = [](QPointF p, QPointF q) { return QLineF(p, q).length() < 1e-6; };
    const bool shareEnd =
        same(a.p1(), b.p1()) || same(a.p1(), b.p2()) || same(a.p2(), b.p1()) || same(a.p2(), b.p2());
    QPointF at;
    if (a.intersects(b, &at) == QLineF::BoundedIntersection) {
        const bool atSharedEnd =
            shareEnd && (same(at, a.p1()) || same(at, a.p2())) && (same(at, b.p1()) || same(at, b.p2()));
        return !atSharedEnd;
    }
    // Parallel: collinear pieces that overlap by more than a point.
    const QPointF d = a.p2() - a.p1();
    const auto cross = [&d](QPointF v) { return d.x() * v.y() - d.y() * v.x(); };
    if (std::abs(cross(b.p1() - a.p1())) > 1e-6 * a.length() ||
        std::abs(cross(b.p2() - a.p1())) > 1e-6 * a.length())
        return false;
    const double len2 = QPointF::dotProduct(d, d);
    const double t1 = QPointF::dotProduct(b.p1() - a.p1(), d) / len2;
    const double t2 = QPointF::dotProduct(b.p2() - a.p1(), d) / len2;
    return qMin(1.0, qMax(t1, t2)) - qMax(0.0, qMin(t1, t2)) > 1e-6;
}

// The texts of an SVG, one per drawn text: the generator writes each into its own group, split
// into runs where the script changes.
QStringList svgTexts(const QByteArray &svg)
{
    QStringList texts;
    static const QRegularExpression run(u"<text[^>]*>([^<]*)</text>"_s);
    for (const QString &group : QString::fromUtf8(svg).split(u"<g "_s)) {
        QString text;
        for (const QRegularExpressionMatch &m : run.globalMatch(group))
            text += m.captured(1);
        if (!text.isEmpty())
            texts.append(text.trimmed());
    }
    return texts;
}

} // namespace

class TestNetworkDrawing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sketchReads_data();
    void sketchReads();
    void sketchMarksFindingsAndRefusesSplits();
    void defaultPathIsLongestByTime_data();
    void defaultPathIsLongestByTime();
    void profileWritesEveryNodeAndLevel();
    void withoutLevelsTheProfileSaysWhy_data();
    void withoutLevelsTheProfileSaysWhy();
};

void TestNetworkDrawing::sketchReads_data()
{
    QTest::addColumn<QList<Seg>>("segs");
    QTest::newRow("chain") << chain(6);
    QTest::newRow("Y") << yShape();
    QTest::newRow("comb of 30") << comb();
    QTest::newRow("random 200") << randomTree(200, 28);
    QTest::newRow("random 200, other seed") << randomTree(200, 4711);
    // Two outfalls, one of them fed by two segments ending at the same name.
    QTest::newRow("two outfalls") << QList<Seg>{
        {u"P1"_s, u"P2"_s}, {u"Q1"_s, u"O"_s}, {u"P2"_s, u"O"_s}, {u"R1"_s, u"R2"_s}};
}

void TestNetworkDrawing::sketchReads()
{
    QFETCH(QList<Seg>, segs);
    const NetworkDrawingData data = NetworkDrawingDataOf(rowsOf(segs), {});
    QVERIFY2(data.shapeError.isEmpty(), qPrintable(data.shapeError));
    const SketchLayout layout = NetworkSketch::layout(data);
    QCOMPARE(layout.segments.size(), segs.size());
    QVERIFY(layout.message.isEmpty());

    // Every segment joins its own start and end node; every node is drawn once.
    QHash<QString, QPointF> centres;
    for (const SketchLayout::Node &node : layout.nodes) {
        QVERIFY2(!centres.contains(node.name), qPrintable(node.name));
        centres.insert(node.name, node.centre);
    }
    for (const SketchLayout::Segment &s : layout.segments) {
        const DrawnSegment &seg = data.segments.at(s.index);
        QCOMPARE(s.line.first(), centres.value(seg.start));
        QCOMPARE(s.line.last(), centres.value(seg.end));
        // The outfall lies to the right: every segment runs rightwards.
        QVERIFY(s.line.last().x() > s.line.first().x());
        QVERIFY(s.above.contains(u"L="_s + seg.length + u'm'));
        QVERIFY(s.below.contains(u"Q=123.45L/s"_s));
    }

    QList<QLineF> pieces;
    QList<int> owner;
    for (const SketchLayout::Segment &s : layout.segments) {
        for (int k = 1; k < s.line.size(); ++k) {
            pieces.append(QLineF(s.line.at(k - 1), s.line.at(k)));
            owner.append(s.index);
        }
    }
    for (int i = 0; i < pieces.size(); ++i) {
        for (int j = i + 1; j < pieces.size(); ++j) {
            if (owner.at(i) == owner.at(j))
                continue;
            QVERIFY2(!piecesCross(pieces.at(i), pieces.at(j)),
                     qPrintable(u"%1 crosses %2"_s.arg(data.segments.at(owner.at(i)).number,
                                                       data.segments.at(owner.at(j)).number)));
        }
    }

    const QList<QRectF> labels = layout.labelRects();
    for (int i = 0; i < labels.size(); ++i) {
        QVERIFY(layout.bounds.contains(labels.at(i)));
        for (int j = i + 1; j < labels.size(); ++j) {
            const QRectF both = labels.at(i).intersected(labels.at(j));
            QVERIFY2(both.width() <= 0.01 || both.height() <= 0.01,
                     qPrintable(u"labels %1 and %2 overlap"_s.arg(i).arg(j)));
        }
    }
}

void TestNetworkDrawing::sketchMarksFindingsAndRefusesSplits()
{
    QList<Seg> segs = yShape();
    DesignFinding notice, error;
    notice.row = 1;
    error.row = 4;
    error.level = DesignFinding::Error;
    DesignFinding secondNotice = notice;
    secondNotice.row = 4;
    const NetworkDrawingData data = NetworkDrawingDataOf(rowsOf(segs), {notice, error, secondNotice});
    QCOMPARE(data.segments.at(1).severity, 1);
    QCOMPARE(data.segments.at(4).severity, 2); // the worse finding wins
    QCOMPARE(data.segments.at(0).severity, 0);

    // A node with two outgoing segments is no tree: the sketch says so and draws nothing else.
    segs.append({u"A2"_s, u"X"_s});
    const NetworkDrawingData split = NetworkDrawingDataOf(rowsOf(segs), {});
    QVERIFY(split.shapeError.contains(u"A2"_s));
    const SketchLayout layout = NetworkSketch::layout(split);
    QVERIFY(layout.segments.isEmpty());
    QCOMPARE(layout.message, split.shapeError);
    // So is a cycle.
    const NetworkDrawingData cycle =
        NetworkDrawingDataOf(rowsOf({{u"A"_s, u"B"_s}, {u"B"_s, u"C"_s}, {u"C"_s, u"A"_s}}), {});
    QVERIFY(cycle.shapeError.contains(u"成环"_s));
    QVERIFY(LongitudinalProfile::layout(cycle).path.isEmpty());
}

void TestNetworkDrawing::defaultPathIsLongestByTime_data()
{
    QTest::addColumn<QString>("timeA");
    QTest::addColumn<QString>("timeB");
    QTest::addColumn<QString>("expectedHead");
    // Branch A is longer (2 × 300 m against 2 × 80 m); the flow times decide.
    QTest::newRow("B slower") << u"2.000"_s << u"3.500"_s << u"B1"_s;
    QTest::newRow("A slower") << u"3.500"_s << u"2.000"_s << u"A1"_s;
    QTest::newRow("equal, first in table") << u"2.000"_s << u"2.000"_s << u"A1"_s;
    // Before a run there are no times: the longer path.
    QTest::newRow("no times") << QString() << QString() << u"A1"_s;
}

void TestNetworkDrawing::defaultPathIsLongestByTime()
{
    QFETCH(QString, timeA);
    QFETCH(QString, timeB);
    QFETCH(QString, expectedHead);
    QList<Seg> segs = yShape();
    segs[0].length = segs[1].length = u"300.00"_s;
    segs[2].length = segs[3].length = u"80.00"_s;
    segs[0].flowTime = segs[1].flowTime = timeA;
    segs[2].flowTime = segs[3].flowTime = timeB;
    const NetworkDrawingData data = NetworkDrawingDataOf(rowsOf(segs), {});
    QCOMPARE(data.segments.at(data.longestHead()).start, expectedHead);
    const ProfileLayout profile = LongitudinalProfile::layout(data);
    QVERIFY(!profile.path.isEmpty());
    QCOMPARE(data.segments.at(profile.path.first()).start, expectedHead);
    QCOMPARE(data.segments.at(profile.path.last()).end, u"O"_s);
}

void TestNetworkDrawing::profileWritesEveryNodeAndLevel()
{
    // Y1 → Y4, a drop of 1.250 m at Y3 where a larger pipe leaves, and a second branch into Y3.
    QList<Seg> segs = {
        {u"Y1"_s, u"Y2"_s, u"40.00"_s, u"1.000"_s, u"12.500"_s, u"12.300"_s, u"11.100"_s, u"10.980"_s,
         u"1.400"_s, u"1.320"_s},
        {u"Y2"_s, u"Y3"_s, u"60.00"_s, u"1.000"_s, u"12.300"_s, u"12.100"_s, u"10.980"_s, u"10.800"_s,
         u"1.320"_s, u"1.300"_s},
        {u"Y3"_s, u"Y4"_s, u"55.50"_s, u"1.000"_s, u"12.100"_s, u"11.900"_s, u"9.550"_s, u"9.384"_s,
         u"2.550"_s, u"2.516"_s},
        {u"Z1"_s, u"Y3"_s, u"20.00"_s, u"0.300"_s, u"12.200"_s, u"12.100"_s, u"11.000"_s, u"10.900"_s,
         u"1.200"_s, u"1.200"_s},
    };
    segs[2].inner = u"800"_s;
    const NetworkDrawingData data = NetworkDrawingDataOf(rowsOf(segs), {});
    const ProfileLayout profile = LongitudinalProfile::layout(data);
    QVERIFY2(profile.message.isEmpty(), qPrintable(profile.message));
    QCOMPARE(profile.path, (QList<int>{0, 1, 2}));
    QVERIFY(profile.horizontalScale > profile.verticalScale);
    QVERIFY(profile.verticalScale > 0);

    const QByteArray svg = DrawingExport::render(
        DrawingExport::Format::Svg, profile.bounds.size(),
        [&](QPainter &p) { LongitudinalProfile::paint(p, profile); }, u"纵断面图"_s);
    const QStringList texts = svgTexts(svg);
    QVERIFY2(texts.size() > 20, svg.left(400).constData());
    const QStringList expected = {u"Y1"_s,      u"Y2"_s,           u"Y3"_s,
                                  u"Y4"_s,      u"Y1-Y2"_s,        u"Y3-Y4"_s,
                                  u"12.500"_s,  u"12.300"_s,       u"12.100"_s,
                                  u"11.900"_s,  u"11.100"_s,       u"10.980"_s,
                                  u"10.800"_s,  u"9.550"_s,        u"9.384"_s,
                                  u"1.400"_s,   u"1.320"_s,        u"1.300"_s,
                                  u"2.550"_s,   u"2.516"_s,        u"400"_s,
                                  u"800"_s,     u"55.50"_s,        u"123.45"_s,
                                  u"1.20"_s,    u"3.0"_s,          u"管内底标高(m)"_s,
                                  u"埋深(m)"_s, u"设计流量(L/s)"_s};
    for (const QString &t : expected)
        QVERIFY2(texts.contains(t), qPrintable(t));
    // The branch off the path is not on it.
    QVERIFY(!texts.contains(u"Z1"_s));
    QVERIFY(texts.contains(
        u"比例：水平 1:%1，竖向 1:%2"_s.arg(profile.horizontalScale).arg(profile.verticalScale)));

    // At the drop both inverts stand beside the station, the arriving one to the left.
    const auto boxOf = [&profile](const QString &text) {
        for (const ProfileLayout::Text &t : profile.texts) {
            if (t.text == text)
                return t.box;
        }
        return QRectF();
    };
    QVERIFY(boxOf(u"10.800"_s).right() <= boxOf(u"9.550"_s).left());
    QVERIFY(!boxOf(u"10.800"_s).intersects(boxOf(u"9.550"_s)));
}

void TestNetworkDrawing::withoutLevelsTheProfileSaysWhy_data()
{
    QTest::addColumn<bool>("ground");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no ground levels") << false << u"没有地面标高"_s;
    QTest::newRow("levels not computed") << true << u"请先完成计算"_s;
}

void TestNetworkDrawing::withoutLevelsTheProfileSaysWhy()
{
    QFETCH(bool, ground);
    QFETCH(QString, reason);
    QList<Seg> segs = chain(3);
    if (ground) {
        for (Seg &s : segs)
            s.groundStart = s.groundEnd = u"10.000"_s;
    }
    QList<QStringList> rows = rowsOf(segs);
    if (ground) {
        for (QStringList &row : rows)
            row[12].clear(); // a run that never reached these rows
    }
    const NetworkDrawingData data = NetworkDrawingDataOf(rows, {});
    QVERIFY(!data.hasLevels());
    const ProfileLayout profile = LongitudinalProfile::layout(data);
    QVERIFY2(profile.message.contains(reason), qPrintable(profile.message));
    QVERIFY(profile.allTexts().contains(profile.message));
    // The sketch still draws sizes and lengths.
    const SketchLayout sketch = NetworkSketch::layout(data);
    QCOMPARE(sketch.segments.size(), 3);
    QVERIFY(sketch.segments.first().above.contains(u"DN400"_s));
    const QByteArray png =
        DrawingExport::render(DrawingExport::Format::Png, profile.bounds.size(),
                              [&](QPainter &p) { LongitudinalProfile::paint(p, profile); }, {});
    QVERIFY(png.startsWith("\x89PNG"));
}

QTEST_MAIN(TestNetworkDrawing)
#include "tst_networkdrawing.moc"
