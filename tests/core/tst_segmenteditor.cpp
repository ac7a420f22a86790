// The row editor's node names and ground levels: the check of the fields, what a write would do
// to the network (split, loop, a node's ground level), the names it proposes, and how writes and
// the row commands keep each segment's names.

#include "TestSupport.h"

#include "network/NetworkTopology.h"
#include "network/SegmentEditor.h"
#include "network/SegmentTable.h"

#include <QTest>

using namespace Qt::StringLiterals;
using T = SegmentTable;

// Registers the mode with Qt's meta-type system so that the data functions can use it as a column.
Q_DECLARE_METATYPE(EditorMode)

namespace {

// Every numeric field gets a valid value, so only the names and ground levels under test can
// decide a check. Both ground levels default to empty.
EditorFields segment(const QString &start, const QString &end, const QString &groundStart = {},
                     const QString &groundEnd = {})
{
    EditorFields f;
    f.startNode = start;
    f.endNode = end;
    f.groundStart = groundStart;
    f.groundEnd = groundEnd;
    f.length = u"30"_s;
    f.area = u"1000"_s;
    f.repeatYear = u"3"_s;
    f.runoffCoefficient = u"0.65"_s;
    f.material = u"钢筋混凝土管"_s;
    f.roughness = u"0.013"_s;
    f.slope = u"3"_s;
    f.extraFlow = u"0"_s;
    return f;
}

// Each segment "start-end" or "start-end@gs/ge" added in turn; the test fails on a refused one.
SegmentTable network(const QStringList &segments)
{
    SegmentTable table;
    for (const QString &text : segments) {
        const QString names = text.section(u'@', 0, 0), levels = text.section(u'@', 1);
        EditorFields f = segment(names.section(u'-', 0, 0), names.section(u'-', 1),
                                 levels.section(u'/', 0, 0), levels.section(u'/', 1));
        // Each segment goes through the field check and then the write in Add mode at row -1. A
        // refusal stops the whole test run through qFatal rather than failing a single case.
        EditorCheck check = CheckEditorFields(f, EditorMode::Add);
        if (!check.ok || WriteEditorRow(table, f, EditorMode::Add, -1, true, &check) < 0)
            qFatal("refused: %s", qPrintable(check.balloonText));
    }
    return table;
}

// The Number column shows each row as start-end, using the effective names, so default-named rows
// appear as "1-2" even though their name cells are blank.
QStringList numbers(const SegmentTable &table)
{
    QStringList out;
    for (int r = 0; r < table.rowCount(); ++r)
        out << table.cell(r, T::Number);
    return out;
}

} // namespace

class TestSegmentEditor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fieldCheck_data();
    void fieldCheck();
    void networkCheckRefusesAndChangesNoCell_data();
    void networkCheckRefusesAndChangesNoCell();
    void endNodeOfAnotherSegmentMakesABranch();
    void proposedNodes_data();
    void proposedNodes();
    void defaultNamesFollowTheRowAndNamedRowsKeepTheirs();
};

// Names and levels come first in the editor, so their faults are named before any number's.
void TestSegmentEditor::fieldCheck_data()
{
    QTest::addColumn<QStringList>("typed"); // start, end, ground start, ground end
    QTest::addColumn<QString>("field");     // empty: accepted
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("shown"); // the fields as rewritten after the check

    // Adds one row of data. For refused cases the expected rewritten fields are left empty,
    // because they are not compared.
    const auto row = [](const char *name, QStringList typed, const char *field, const QString &message,
                        QStringList shown = {}) {
        QTest::newRow(name) << typed << QString::fromLatin1(field) << message << shown;
    };
    // The start name is trimmed of its blanks. The end's ideographic space is already trimmed in
    // the data. Levels come back in their shortest form: 12.500 becomes 12.5 and -3.0 becomes -3.
    row("names trimmed, levels shortest", {u" Y1 "_s, u"J2\u3000"_s.trimmed(), u"12.500"_s, u"-3.0"_s}, "",
        {}, {u"Y1"_s, u"J2"_s, u"12.5"_s, u"-3"_s});
    // Two blank names are accepted and left blank, so the row takes its default names.
    row("both names blank: the row's defaults", {{}, {}, {}, {}}, "", {}, {{}, {}, {}, {}});
    // The check is given row index 2, and its messages call that row 3.
    row("start blank", {{}, u"J2"_s, {}, {}}, "edt_StartNode",
        u"出错：第3行[起点]不能为空，请输入节点名称！"_s);
    row("end blank", {u"Y1"_s, u"  "_s, {}, {}}, "edt_EndNode",
        u"出错：第3行[终点]不能为空，请输入节点名称！"_s);
    // Covers an ASCII space, comma, double quote, tab and apostrophe, plus a full-width comma and
    // a full-width quote. Each one refuses the start name and is quoted back in the message.
    for (const char *bad : {"Y 1", "Y,1", "Y\"1", "Y\t1", "Y'1", "Y，1", "Y“1"}) {
        const QString name = QString::fromUtf8(bad);
        QTest::addRow("start %s", bad)
            << QStringList{name, u"J2"_s, {}, {}} << u"edt_StartNode"_s
            << u"出错：第3行[起点]“%1”不能含有逗号、引号、空格或制表符！"_s.arg(name) << QStringList();
    }
    row("end with a blank", {u"Y1"_s, u"J 2"_s, {}, {}}, "edt_EndNode",
        u"出错：第3行[终点]“J 2”不能含有逗号、引号、空格或制表符！"_s);
    // Equal names are reported on the end field, not the start.
    row("start equals end", {u"J2"_s, u"J2"_s, {}, {}}, "edt_EndNode",
        u"出错：第3行[终点]“J2”与[起点]相同，请检查！"_s);
    // "12.5m" is not a number. The check stops at the start level and never reaches the end level.
    row("ground not a number", {u"Y1"_s, u"J2"_s, u"12.5m"_s, u"12"_s}, "edt_GroundStart",
        u"出错：第3行[地面标高(起)]数值有误（应在±9000 m以内），请检查！"_s);
    // -9000.001 lies just past the bound, while exactly ±9000 is accepted in the next row.
    row("ground beyond 9000", {u"Y1"_s, u"J2"_s, u"12"_s, u"-9000.001"_s}, "edt_GroundEnd",
        u"出错：第3行[地面标高(终)]数值有误（应在±9000 m以内），请检查！"_s);
    row("ground at 9000", {u"Y1"_s, u"J2"_s, u"9000"_s, u"-9000"_s}, "", {},
        {u"Y1"_s, u"J2"_s, u"9000"_s, u"-9000"_s});
    // An end level without a start level names the empty start field.
    row("one ground level only", {u"Y1"_s, u"J2"_s, {}, u"12"_s}, "edt_GroundStart",
        u"出错：第3行[地面标高(起)]不能为空：两端地面标高应同时输入！"_s);
}

void TestSegmentEditor::fieldCheck()
{
    QFETCH(QStringList, typed);
    QFETCH(QString, field);
    QFETCH(QString, message);
    QFETCH(QStringList, shown);
    EditorFields f = segment(typed.at(0), typed.at(1), typed.at(2), typed.at(3));
    f.length = u"-1"_s; // a bad number after them is not reached
    const EditorCheck check = CheckEditorFields(f, EditorMode::Add, 2);
    // Accepted names and levels lead the check on to the length, set to -1 here, so edt_PipeLength
    // marks acceptance. The fields are then compared as rewritten.
    if (field.isEmpty()) {
        QCOMPARE(check.field, u"edt_PipeLength"_s);
        QCOMPARE((QStringList{f.startNode, f.endNode, f.groundStart, f.groundEnd}), shown);
        return;
    }
    QVERIFY(!check.ok);
    QCOMPARE(check.field, field);
    QCOMPARE(check.balloonText, message);
}

// A write that would split the flow, close a loop or give a node two ground levels is refused
// with the row and the field named, and the table keeps every cell.
void TestSegmentEditor::networkCheckRefusesAndChangesNoCell_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<EditorMode>("mode");
    QTest::addColumn<int>("currentRow");
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("message"); // empty: accepted

    // Y1 already starts Y1-Y2, so a second segment leaving Y1 would split the flow.
    QTest::newRow("split")
        << QStringList{u"Y1-Y2"_s, u"Y2-Y3"_s} << EditorMode::Add << -1
        << QStringList{u"Y1"_s, u"W1"_s, {}, {}} << u"edt_StartNode"_s
        << u"出错：第3行[起点]“Y1”已是管段Y1-Y2的起点：一个节点只能接出一根管段，请检查！"_s;
    // Modifying row 1 to start at Y1 clashes with row 0. Messages count that row as 2.
    QTest::newRow("modify into a split")
        << QStringList{u"Y1-Y2"_s, u"Y3-Y2"_s} << EditorMode::Modify << 1
        << QStringList{u"Y1"_s, u"Y2"_s, {}, {}} << u"edt_StartNode"_s
        << u"出错：第2行[起点]“Y1”已是管段Y1-Y2的起点：一个节点只能接出一根管段，请检查！"_s;
    // Row 1 already starts at Y2, so keeping its own start is not counted as a split.
    QTest::newRow("modify keeps its own start")
        << QStringList{u"Y1-Y2"_s, u"Y2-Y3"_s} << EditorMode::Modify << 1
        << QStringList{u"Y2"_s, u"W9"_s, {}, {}} << QString() << QString();
    // Y1 flows through Y2 to Y3, so a segment from Y3 to Y1 closes the loop.
    QTest::newRow("loop") << QStringList{u"Y1-Y2"_s, u"Y2-Y3"_s} << EditorMode::Add << -1
                          << QStringList{u"Y3"_s, u"Y1"_s, {}, {}} << u"edt_EndNode"_s
                          << u"出错：第3行[终点]“Y1”经下游管段回到[起点]“Y3”，管网成环，请检查！"_s;
    // Inserting moves the default-named rows below: "2-3" and "3-4" become "3-4" and "4-5", so
    // 5 → 3 closes 3-4-5.
    QTest::newRow("loop through renumbered rows")
        << QStringList{u"1-2"_s, u"2-3"_s, u"3-4"_s} << EditorMode::Insert << 1
        << QStringList{u"5"_s, u"3"_s, {}, {}} << u"edt_EndNode"_s
        << u"出错：第2行[终点]“3”经下游管段回到[起点]“5”，管网成环，请检查！"_s;
    // Y2's ground level is 12.3, as the end of Y1-Y2. The new start 12.4 disagrees, and both
    // values are shown with three decimals.
    QTest::newRow("ground at the start disagrees")
        << QStringList{u"Y1-Y2@12.5/12.3"_s} << EditorMode::Add << -1
        << QStringList{u"Y2"_s, u"Y3"_s, u"12.4"_s, u"12"_s} << u"edt_GroundStart"_s
        << u"出错：第2行[地面标高(起)]12.400 m与管段Y1-Y2中节点“Y2”的地面标高12.300 m不一致，请检查！"_s;
    // 12.299 against 12.300 differs by 1 mm and is refused on the end field.
    QTest::newRow("ground at a shared end disagrees")
        << QStringList{u"Y1-J@12.5/12.3"_s} << EditorMode::Add << -1
        << QStringList{u"Y2"_s, u"J"_s, u"12.6"_s, u"12.299"_s} << u"edt_GroundEnd"_s
        << u"出错：第2行[地面标高(终)]12.299 m与管段Y1-J中节点“J”的地面标高12.300 m不一致，请检查！"_s;
    // 12.3004 differs by 0.4 mm, within the half-millimetre tolerance, so it is accepted.
    QTest::newRow("ground within half a millimetre")
        << QStringList{u"Y1-Y2@12.5/12.3"_s} << EditorMode::Add << -1
        << QStringList{u"Y2"_s, u"Y3"_s, u"12.3004"_s, u"12"_s} << QString() << QString();
}

void TestSegmentEditor::networkCheckRefusesAndChangesNoCell()
{
    QFETCH(QStringList, before);
    QFETCH(EditorMode, mode);
    QFETCH(int, currentRow);
    QFETCH(QStringList, typed);
    QFETCH(QString, field);
    QFETCH(QString, message);
    SegmentTable table = network(before);
    // A snapshot of every cell, used to show that neither the check nor a refused write changes
    // the table.
    const QList<QStringList> rows = table.rows();
    EditorFields f = segment(typed.at(0), typed.at(1), typed.at(2), typed.at(3));
    // The fields pass their own check first, so any refusal that follows comes from the network
    // check.
    QVERIFY(CheckEditorFields(f, mode, EditorRowOf(table, mode, currentRow)).ok);
    const EditorCheck check = CheckEditorNetwork(table, f, mode, currentRow);
    QCOMPARE(check.field, field);
    QCOMPARE(check.balloonText, message);
    QCOMPARE(table.rows(), rows);

    EditorCheck refused;
    // The write applies the same network check. On refusal it fills refused and returns -1 with
    // the table unchanged; an accepted write must leave a table from which NetworkTopology can be
    // built.
    const int row = WriteEditorRow(table, f, mode, currentRow, true, &refused);
    QCOMPARE(refused.ok, message.isEmpty());
    if (!message.isEmpty()) {
        QCOMPARE(row, -1);
        QCOMPARE(refused.balloonText, message);
        QCOMPARE(table.rows(), rows);
    } else {
        QVERIFY(row >= 0);
        QString error;
        QVERIFY2(NetworkTopology::build(table, &error), qPrintable(error));
    }
}

// Two segments ending at J and one leaving it: the table is a tree with J's segment below both.
void TestSegmentEditor::endNodeOfAnotherSegmentMakesABranch()
{
    // Y1-J and Y2-J both end at J at 12.5, and J-W starts there at the same level, so none of the
    // writes is refused.
    const SegmentTable table = network({u"Y1-J@12.8/12.5"_s, u"Y2-J@12.9/12.5"_s, u"J-W@12.5/12.2"_s});
    QCOMPARE(numbers(table), (QStringList{u"Y1-J"_s, u"Y2-J"_s, u"J-W"_s}));
    // Levels are stored with three decimals, so 12.5 reads back as 12.500.
    QCOMPARE(table.cell(1, T::GroundEnd), u"12.500"_s);
    QString error;
    const std::optional<NetworkTopology> topology = NetworkTopology::build(table, &error);
    QVERIFY2(topology, qPrintable(error));
    // incoming(2) lists the rows flowing into J-W in row order. Row 2 is the only outfall.
    const std::span<const int> joined = topology->incoming(2);
    QCOMPARE(QList<int>(joined.begin(), joined.end()), (QList<int>{0, 1}));
    QCOMPARE(topology->outfalls(), QList<int>{2});
}

void TestSegmentEditor::proposedNodes_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<EditorMode>("mode");
    QTest::addColumn<int>("currentRow");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");

    // An empty table proposes the first default names, 1 and 2.
    QTest::newRow("empty table") << QStringList() << EditorMode::Add << -1 << u"1"_s << u"2"_s;
    // Even with row 0 current, Add proposes names after the chain's last end, giving 4-5.
    QTest::newRow("after a default chain")
        << QStringList{u"1-2"_s, u"2-3"_s, u"3-4"_s} << EditorMode::Add << 0 << u"4"_s << u"5"_s;
    // Inserting at row 1 proposes that position's own default names, 2-3.
    QTest::newRow("insert in a default chain")
        << QStringList{u"1-2"_s, u"2-3"_s, u"3-4"_s} << EditorMode::Insert << 1 << u"2"_s << u"3"_s;
    // Inserting before a named row proposes 1-2 for the new first row.
    QTest::newRow("insert before the first row")
        << QStringList{u"Y1-Y2"_s} << EditorMode::Insert << 0 << u"1"_s << u"2"_s;
    // The start continues from the last row's end, Y3, and the end is proposed as 4.
    QTest::newRow("after named nodes")
        << QStringList{u"Y1-Y2"_s, u"Y2-Y3"_s} << EditorMode::Add << -1 << u"Y3"_s << u"4"_s;
    // The end is one above the highest numeric name, 17 to 18, not the next row position.
    QTest::newRow("above the highest number")
        << QStringList{u"1-2"_s, u"2-17"_s} << EditorMode::Add << -1 << u"17"_s << u"18"_s;
}

void TestSegmentEditor::proposedNodes()
{
    QFETCH(QStringList, before);
    QFETCH(EditorMode, mode);
    QFETCH(int, currentRow);
    QFETCH(QString, start);
    QFETCH(QString, end);
    SegmentTable table = network(before);
    EditorFields f = segment({}, {});
    ProposeEditorNodes(table, mode, currentRow, f);
    QCOMPARE(f.startNode, start);
    QCOMPARE(f.endNode, end);
    // The proposal is always a write the network takes.
    QVERIFY(CheckEditorFields(f, mode, EditorRowOf(table, mode, currentRow)).ok);
    QVERIFY(WriteEditorRow(table, f, mode, currentRow, true) >= 0);
}

// A row written with its own default names stores them blank and is renumbered by position; a
// named row keeps its names through insert, delete and move.
void TestSegmentEditor::defaultNamesFollowTheRowAndNamedRowsKeepTheirs()
{
    // Rows written with their default names store blank name cells. The named row Y7-Y8 keeps its
    // names.
    SegmentTable table = network({u"1-2"_s, u"Y7-Y8"_s, u"3-4"_s});
    QVERIFY(table.hasDefaultNames(0) && !table.hasDefaultNames(1) && table.hasDefaultNames(2));
    QCOMPARE(table.cell(0, T::StartNode), QString());

    EditorFields f = segment({}, {});
    // The insert at row 0 proposes 1-2, that position's defaults, so it is stored blank. The
    // default rows below move down: 1-2 becomes 2-3 and 3-4 becomes 4-5.
    ProposeEditorNodes(table, EditorMode::Insert, 0, f);
    QVERIFY(CheckEditorFields(f, EditorMode::Insert, 0).ok);
    QCOMPARE(WriteEditorRow(table, f, EditorMode::Insert, 0, true), 0);
    QCOMPARE(numbers(table), (QStringList{u"1-2"_s, u"2-3"_s, u"Y7-Y8"_s, u"4-5"_s}));

    // Deleting 2-3 and renumbering makes the last default row, now at index 2, become 3-4.
    table.deleteRow(1);
    table.renumber();
    QCOMPARE(numbers(table), (QStringList{u"1-2"_s, u"Y7-Y8"_s, u"3-4"_s}));
    // Moving Y7-Y8 down to index 2 brings the default row to index 1, where renumbering makes it
    // 2-3.
    QVERIFY(table.moveRowDown(1));
    table.renumber();
    QCOMPARE(numbers(table), (QStringList{u"1-2"_s, u"2-3"_s, u"Y7-Y8"_s}));

    // Modify with the row's effective names leaves a named row named, a default row default.
    for (int r : {1, 2}) {
        // The fields hold the effective names. Row 1's 2-3 matches its defaults, so writing it
        // back keeps the names blank and default.
        EditorFields g = EditorFieldsOfTableRow(table, r, false, false);
        g.material = u"钢筋混凝土管"_s;
        QVERIFY(CheckEditorFields(g, EditorMode::Modify, r).ok);
        // A modify writes in place and returns the same row index.
        QCOMPARE(WriteEditorRow(table, g, EditorMode::Modify, r, true), r);
    }
    QVERIFY(table.hasDefaultNames(1) && !table.hasDefaultNames(2));
    QCOMPARE(numbers(table), (QStringList{u"1-2"_s, u"2-3"_s, u"Y7-Y8"_s}));
}

QTEST_APPLESS_MAIN(TestSegmentEditor)
#include "tst_segmenteditor.moc"
