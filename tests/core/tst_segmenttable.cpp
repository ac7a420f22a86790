// The segment table's row operations and the row editor's check and write step: which row a write
// goes to, the numbering, the unit conversions and the text forms of the cells.

#include "TestSupport.h"

#include "network/SegmentEditor.h"
#include "network/SegmentTable.h"

#include <QTest>

using namespace Qt::StringLiterals;
using T = SegmentTable;
using Cells = QMap<int, QString>;

// Registers both types with the meta-type system so that QTest data columns and QFETCH can carry
// them inside a QVariant; without it the addColumn<EditorFields> and addColumn<LineSettings> calls
// below would not compile.
Q_DECLARE_METATYPE(EditorFields)
Q_DECLARE_METATYPE(LineSettings)

namespace {

// A table of n numbered rows whose column c of row r reads "r.c" (columns 1 to 19).
SegmentTable marked(int n)
{
    // Only the columns below kLineColumns receive a mark, so later columns stay blank; the number
    // cell is left for renumber to fill.
    SegmentTable table;
    table.setRowCount(n);
    for (int r = 0; r < n; ++r) {
        for (int c = 1; c < T::kLineColumns; ++c)
            table.setCell(r, c, u"%1.%2"_s.arg(r).arg(c));
    }
    // Renumbering writes each row's number from its position, which is why numbers() later expects
    // "1-2", "2-3", … for rows 0, 1, ….
    table.renumber();
    return table;
}

// Collects the number cell of every row in table order, so a test can compare the whole numbering
// against one list.
QStringList numbers(const SegmentTable &table)
{
    QStringList out;
    for (int r = 0; r < table.rowCount(); ++r)
        out << table.cell(r, T::Number);
    return out;
}

// The marks of columns 1 to 19 name the row they came from: "2.5" came from row 2.
QList<int> origins(const SegmentTable &table)
{
    QList<int> out;
    for (int r = 0; r < table.rowCount(); ++r) {
        // The length cell's mark stands for the whole row: the part before the dot is the row of
        // origin, e.g. "2.1" gives 2. An empty mark gives -1, which is a row written or opened by
        // the code under test rather than one made by marked().
        const QString mark = table.cell(r, T::Length);
        const int row = mark.isEmpty() ? -1 : mark.section(u'.', 0, 0).toInt();
        // Every other marked column must carry the same origin, and a row with no mark must be
        // blank in all of them. One mismatch turns the whole result into {-2}, which matches no
        // expected list, so a row whose cells were mixed with another's fails the compare.
        for (int c = 2; c < T::kLineColumns; ++c) {
            const QString expected = row < 0 ? QString() : u"%1.%2"_s.arg(row).arg(c);
            if (table.cell(r, c) != expected)
                return {-2};
        }
        out << row;
    }
    return out;
}

// The fields a new editor shows for a pipe, as the user leaves them.
EditorFields pipeFields()
{
    // These texts pass CheckEditorFields in Add mode for a pipe, which several tests verify before
    // writing; the ditch-only fields (depth, width, side slope, roughness) are filled so
    // ditchFields can reuse them.
    EditorFields f;
    f.length = u"30"_s;
    f.area = u"1000"_s;
    f.repeatYear = u"3"_s;
    f.runoffCoefficient = u"0.65"_s;
    f.material = u"钢筋混凝土管"_s;
    f.depth = u"0.50"_s;
    f.width = u"0.40"_s;
    f.sideSlope = u"2.00"_s;
    f.roughness = u"0.013"_s;
    f.slope = u"10"_s;
    f.extraFlow = u"0"_s;
    return f;
}

// The same fields with only the material replaced; the material decides which of the ditch fields
// the check and the row writer read.
EditorFields ditchFields(const QString &kind)
{
    EditorFields f = pipeFields();
    f.material = kind;
    return f;
}

} // namespace

// The slots fall into three groups: row operations on the table, the editor's check, cell and
// write functions, and the tracking of whether computed results are current, together with the
// totals.
class TestSegmentTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newTableIsEmptyWithOneBlankRow();
    void deleteRow_data();
    void deleteRow();
    void deletingTheOnlyRowLeavesTheEmptyTableForTheNextAdd();
    void moves_data();
    void moves();
    void namedRowsKeepTheirNames_data();
    void namedRowsKeepTheirNames();
    void clearResetsRowsAndTotals();

    void checkStopsAtTheFirstBadField_data();
    void checkStopsAtTheFirstBadField();
    void checkRewritesNumbersInShortestForm();
    void rowCells_data();
    void rowCells();
    void writeTargets_data();
    void writeTargets();
    void modifyWithoutCurrentRowWritesNothing();
    void fieldsOfRowForModify_data();
    void fieldsOfRowForModify();

    void everyEditMakesCurrentResultsStale_data();
    void everyEditMakesCurrentResultsStale();
    void settingsChangeMakesResultsStale_data();
    void settingsChangeMakesResultsStale();
    void resultCellsAreThoseARunWrites();
    void totalsOfTheCellsAsTheyStand_data();
    void totalsOfTheCellsAsTheyStand();
};

// A fresh table has exactly one row, all blank, and counts as empty; the header list is as long as
// a row.
void TestSegmentTable::newTableIsEmptyWithOneBlankRow()
{
    SegmentTable table;
    QCOMPARE(table.rowCount(), 1);
    QVERIFY(table.isEmpty());
    QCOMPARE(table.row(0), QStringList(T::kColumns, QString()));
    QCOMPARE(table.headers().size(), T::kColumns);
    // A header is looked up by its whole text: the full header finds the column, while a prefix of
    // it gives -1.
    QCOMPARE(T::columnOfHeader(u"附加流量L/s"_s), int(T::ExtraFlow));
    QCOMPARE(T::columnOfHeader(u"附加流量"_s), -1);
    // A blank number cell is emptiness, whatever else the row holds.
    table.setCell(0, T::Length, u"30.00"_s);
    // A number cell holding only spaces still makes the table empty, even with a length written in
    // the same row.
    table.setCell(0, T::Number, u"  "_s);
    QVERIFY(table.isEmpty());
    table.setCell(0, T::Number, u"1-2"_s);
    QVERIFY(!table.isEmpty());
}

// Each row lists the table size, the row deleted, which original rows remain in order, and the
// numbering afterwards; the last two rows use an index past the end and -1 and expect the table
// unchanged.
void TestSegmentTable::deleteRow_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("deleted");
    QTest::addColumn<QList<int>>("origins");
    QTest::addColumn<QStringList>("numbers");
    QTest::newRow("second of three") << 3 << 1 << QList<int>{0, 2} << QStringList{u"1-2"_s, u"2-3"_s};
    QTest::newRow("first of three") << 3 << 0 << QList<int>{1, 2} << QStringList{u"1-2"_s, u"2-3"_s};
    QTest::newRow("last of three") << 3 << 2 << QList<int>{0, 1} << QStringList{u"1-2"_s, u"2-3"_s};
    QTest::newRow("outside") << 2 << 2 << QList<int>{0, 1} << QStringList{u"1-2"_s, u"2-3"_s};
    QTest::newRow("header") << 2 << -1 << QList<int>{0, 1} << QStringList{u"1-2"_s, u"2-3"_s};
}

// Checking origins and numbers together proves that rows move whole with their cells while the
// numbers are rewritten by position.
void TestSegmentTable::deleteRow()
{
    QFETCH(int, rows);
    QFETCH(int, deleted);
    SegmentTable table = marked(rows);
    table.deleteRow(deleted);
    QTEST(origins(table), "origins");
    QTEST(numbers(table), "numbers");
}

// Deleting the only row leaves one blank row rather than none, and an Add on that table writes
// into row 0 instead of appending, so the count stays 1 and the row is numbered "1-2".
void TestSegmentTable::deletingTheOnlyRowLeavesTheEmptyTableForTheNextAdd()
{
    SegmentTable table = marked(1);
    table.deleteRow(0);
    QCOMPARE(table.rowCount(), 1);
    QVERIFY(table.isEmpty());
    QCOMPARE(table.row(0), QStringList(T::kColumns, QString()));
    EditorFields f = pipeFields();
    QVERIFY(CheckEditorFields(f, EditorMode::Add).ok);
    QCOMPARE(WriteEditorRow(table, f, EditorMode::Add, 0, false), 0);
    QCOMPARE(table.rowCount(), 1);
    QCOMPARE(table.cell(0, T::Number), u"1-2"_s);
}

// A move at the edge of the table, or with -1 for the row, returns false and leaves the order as
// it was.
void TestSegmentTable::moves_data()
{
    QTest::addColumn<bool>("up");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("moved");
    QTest::addColumn<QList<int>>("origins");
    QTest::newRow("up from the second") << true << 1 << true << QList<int>{1, 0, 2};
    QTest::newRow("down from the second") << false << 1 << true << QList<int>{0, 2, 1};
    QTest::newRow("up from the first") << true << 0 << false << QList<int>{0, 1, 2};
    QTest::newRow("down from the last") << false << 2 << false << QList<int>{0, 1, 2};
    QTest::newRow("no current row") << true << -1 << false << QList<int>{0, 1, 2};
}

// Both directions share one data table: up selects moveRowUp, otherwise moveRowDown is called with
// the same row.
void TestSegmentTable::moves()
{
    QFETCH(bool, up);
    QFETCH(int, row);
    SegmentTable table = marked(3);
    const bool moved = up ? table.moveRowUp(row) : table.moveRowDown(row);
    QTEST(moved, "moved");
    QTEST(origins(table), "origins");
    // The numbers are positional.
    QCOMPARE(numbers(table), (QStringList{u"1-2"_s, u"2-3"_s, u"3-4"_s}));
}

// Rows 0 and 2 of three carry names, row 1 the defaults; each operation must move the names with
// their segment and renumber only the row that carries defaults.
void TestSegmentTable::namedRowsKeepTheirNames_data()
{
    // In each expected list row 1 reads "2-3" because it keeps the default names, while the named
    // rows show "start-end". After a delete or a move only that default row is numbered anew from
    // its new position: "1-2" at position 0, "3-4" at position 2.
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<QStringList>("starts");
    QTest::newRow("as typed") << u"none"_s << QStringList{u"Y1-Y2"_s, u"2-3"_s, u"J1-Y2"_s}
                              << QStringList{u"Y1"_s, u"2"_s, u"J1"_s};
    QTest::newRow("delete first") << u"delete0"_s << QStringList{u"1-2"_s, u"J1-Y2"_s}
                                  << QStringList{u"1"_s, u"J1"_s};
    QTest::newRow("move up") << u"up2"_s << QStringList{u"Y1-Y2"_s, u"J1-Y2"_s, u"3-4"_s}
                             << QStringList{u"Y1"_s, u"J1"_s, u"3"_s};
    QTest::newRow("move down") << u"down0"_s << QStringList{u"1-2"_s, u"Y1-Y2"_s, u"J1-Y2"_s}
                               << QStringList{u"1"_s, u"Y1"_s, u"J1"_s};
    // Opening a row before row 0 gives four rows; the opened row shows the same Y1-Y2 names as the
    // row it precedes, and the default row, now at position 2, becomes "3-4".
    QTest::newRow("open before first")
        << u"open0"_s << QStringList{u"Y1-Y2"_s, u"Y1-Y2"_s, u"3-4"_s, u"J1-Y2"_s}
        << QStringList{u"Y1"_s, u"Y1"_s, u"3"_s, u"J1"_s};
}

void TestSegmentTable::namedRowsKeepTheirNames()
{
    QFETCH(QString, operation);
    SegmentTable table = marked(3);
    table.setCell(0, T::StartNode, u"Y1"_s);
    table.setCell(0, T::EndNode, u"Y2"_s);
    // The spaces are typed on purpose: startNode returns "J1", as the starts column expects.
    table.setCell(2, T::StartNode, u" J1 "_s);
    table.setCell(2, T::EndNode, u"Y2"_s);
    // A ground level on one row is enough for hasLevels to report true.
    table.setCell(2, T::GroundStart, u"5.100"_s);
    // Renumbering after naming is what turns the number cells of rows 0 and 2 into "Y1-Y2" and
    // "J1-Y2".
    table.renumber();
    // Two rows are named, so the table as a whole no longer has default names, while row 1 still
    // does.
    QVERIFY(!table.allDefaultNames());
    QVERIFY(table.hasDefaultNames(1));
    QVERIFY(table.hasLevels());
    // "none" matches no branch, so that row checks the table as typed.
    if (operation == u"delete0"_s)
        table.deleteRow(0);
    else if (operation == u"up2"_s)
        QVERIFY(table.moveRowUp(2));
    else if (operation == u"down0"_s)
        QVERIFY(table.moveRowDown(0));
    else if (operation == u"open0"_s)
        table.openRowBefore(0);
    QTEST(numbers(table), "numbers");
    QStringList starts;
    for (int r = 0; r < table.rowCount(); ++r)
        starts << table.startNode(r);
    QTEST(starts, "starts");
    // The ground level travels with J1-Y2.
    for (int r = 0; r < table.rowCount(); ++r)
        QCOMPARE(table.cell(r, T::GroundStart), table.startNode(r) == u"J1"_s ? u"5.100"_s : QString());
}

// Clearing gives one blank row and writes the totals back as zero in their fixed forms: two
// decimals for length, four for area.
void TestSegmentTable::clearResetsRowsAndTotals()
{
    SegmentTable table = marked(4);
    table.totalLength = u"150.00"_s;
    table.totalArea = u"1.0000"_s;
    table.clear();
    QCOMPARE(table.rowCount(), 1);
    QVERIFY(table.isEmpty());
    QCOMPARE(table.totalLength, u"0.00"_s);
    QCOMPARE(table.totalArea, u"0.0000"_s);
    // Moves on the empty table do nothing.
    QVERIFY(!table.moveRowDown(0));
}

// The control column is the field name the check reports; an empty control means the check must
// pass. Each row gives one field a bad text on top of otherwise valid fields, so the reported
// field shows which field was read and refused.
void TestSegmentTable::checkStopsAtTheFirstBadField_data()
{
    QTest::addColumn<QString>("material");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("field");   // the field given a bad text
    QTest::addColumn<QString>("control"); // the field reported
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("text"); // the bad text
    // The material string chooses the kind: the first is a pipe, the other two are the rectangular
    // and trapezoidal ditches whose extra fields are checked.
    const QString pipe = u"钢筋混凝土管"_s, rect = u"矩形明沟"_s, trap = u"梯形明沟"_s;
    const int add = int(EditorMode::Add), modify = int(EditorMode::Modify);
    // "1.2.3" is no number at all; later rows use numbers that parse but lie outside the accepted
    // range.
    QTest::newRow("length") << pipe << add << u"length"_s << u"edt_PipeLength"_s << u"[管段长度]"_s
                            << u"1.2.3"_s;
    QTest::newRow("area") << pipe << add << u"area"_s << u"edt_WaterArea"_s << u"[汇水面积]"_s << u"1.2.3"_s;
    QTest::newRow("return period") << pipe << add << u"repeatYear"_s << u"edt_RepeatYear"_s << u"[重现期]"_s
                                   << u"1.2.3"_s;
    QTest::newRow("runoff") << pipe << add << u"runoffCoefficient"_s << u"edt_JingLiuXiShu"_s
                            << u"[径流系数]"_s << u"1.2.3"_s;
    QTest::newRow("slope") << pipe << add << u"slope"_s << u"edt_HengGuanPoDu"_s << u"[管段坡度]"_s
                           << u"1.2.3"_s;
    QTest::newRow("extra flow") << pipe << add << u"extraFlow"_s << u"edt_ZhuanFlow"_s << u"[附加流量]"_s
                                << u"1.2.3"_s;
    QTest::newRow("ditch width") << rect << add << u"width"_s << u"EditGouKuan"_s << u"[明沟底宽]"_s
                                 << u"1.2.3"_s;
    QTest::newRow("roughness") << trap << add << u"roughness"_s << u"EditGouCuCaoXiShu"_s << u"[粗糙系数]"_s
                               << u"1.2.3"_s;
    QTest::newRow("side slope") << trap << add << u"sideSlope"_s << u"EditBianPoXiShu"_s << u"[边坡系数]"_s
                                << u"1.2.3"_s;
    // The depth is checked for a ditch only in Modify mode; the row "add ignores depth" shows that
    // the same text passes in Add mode.
    QTest::newRow("depth when modifying")
        << rect << modify << u"depth"_s << u"EditGouShen"_s << u"[有效水深]"_s << u"1.2.3"_s;
    // Fields a kind or mode does not use are not checked.
    QTest::newRow("pipe ignores width") << pipe << add << u"width"_s << QString() << QString() << u"1.2.3"_s;
    QTest::newRow("rectangle ignores side slope")
        << rect << add << u"sideSlope"_s << QString() << QString() << u"1.2.3"_s;
    QTest::newRow("add ignores depth") << trap << add << u"depth"_s << QString() << QString() << u"1.2.3"_s;
    // Numbers that make no segment are refused as well: zero, negative, beyond 1e9.
    QTest::newRow("length 0") << pipe << add << u"length"_s << u"edt_PipeLength"_s << u"[管段长度]"_s
                              << u"0"_s;
    QTest::newRow("area negative") << pipe << add << u"area"_s << u"edt_WaterArea"_s << u"[汇水面积]"_s
                                   << u"-1"_s;
    // 1e308 parses as a double but lies far beyond the 1e9 limit, so it is refused like an
    // unreadable text.
    QTest::newRow("return period 1e308")
        << pipe << add << u"repeatYear"_s << u"edt_RepeatYear"_s << u"[重现期]"_s << u"1e308"_s;
    QTest::newRow("slope 0") << pipe << add << u"slope"_s << u"edt_HengGuanPoDu"_s << u"[管段坡度]"_s
                             << u"0"_s;
    // ψ is a fraction of the rain.
    QTest::newRow("runoff 1.5") << pipe << add << u"runoffCoefficient"_s << u"edt_JingLiuXiShu"_s
                                << u"[径流系数]"_s << u"1.5"_s;
    QTest::newRow("runoff 0") << pipe << add << u"runoffCoefficient"_s << u"edt_JingLiuXiShu"_s
                              << u"[径流系数]"_s << u"0"_s;
    // 1 is accepted as an upper bound for the runoff coefficient, while 0 and 1.5 are refused.
    QTest::newRow("runoff 1 is full runoff")
        << pipe << add << u"runoffCoefficient"_s << QString() << QString() << u"1.000"_s;
    QTest::newRow("extra flow negative")
        << pipe << add << u"extraFlow"_s << u"edt_ZhuanFlow"_s << u"[附加流量]"_s << u"-0.5"_s;
    // Unlike the other fields, a zero extra flow passes; only a negative one is refused.
    QTest::newRow("extra flow 0 is none")
        << pipe << add << u"extraFlow"_s << QString() << QString() << u"0"_s;
    QTest::newRow("side slope 0") << trap << add << u"sideSlope"_s << u"EditBianPoXiShu"_s << u"[边坡系数]"_s
                                  << u"0"_s;
    QTest::newRow("depth 0 when modifying")
        << rect << modify << u"depth"_s << u"EditGouShen"_s << u"[有效水深]"_s << u"0"_s;
}

void TestSegmentTable::checkStopsAtTheFirstBadField()
{
    QFETCH(QString, material);
    QFETCH(int, mode);
    QFETCH(QString, field);
    QFETCH(QString, control);
    QFETCH(QString, label);
    QFETCH(QString, text);
    EditorFields f = ditchFields(material);
    // A pointer to a member picks the field named in the data row; any name not listed falls
    // through to depth, which covers the "depth" rows.
    QString EditorFields::*member = field == u"length"_s              ? &EditorFields::length
                                    : field == u"area"_s              ? &EditorFields::area
                                    : field == u"repeatYear"_s        ? &EditorFields::repeatYear
                                    : field == u"runoffCoefficient"_s ? &EditorFields::runoffCoefficient
                                    : field == u"slope"_s             ? &EditorFields::slope
                                    : field == u"extraFlow"_s         ? &EditorFields::extraFlow
                                    : field == u"width"_s             ? &EditorFields::width
                                    : field == u"roughness"_s         ? &EditorFields::roughness
                                    : field == u"sideSlope"_s         ? &EditorFields::sideSlope
                                                                      : &EditorFields::depth;
    // Only this one member gets the bad text; every other field keeps its value from ditchFields.
    f.*member = text;
    const EditorCheck check = CheckEditorFields(f, EditorMode(mode));
    // ok and field must agree: a passing check reports no field, and a failing one reports the
    // expected control name.
    QCOMPARE(check.ok, control.isEmpty());
    QCOMPARE(check.field, control);
    // The balloon text wraps the bracketed label in a fixed error sentence, so each field's label
    // must match exactly.
    if (!control.isEmpty())
        QCOMPARE(check.balloonText, u"出错："_s + label + u"数值有误，请检查！"_s);
}

// The check rewrites each valid field in place in its checking order and stops at the first bad
// one, so after a failure some fields are already rewritten and others are not.
void TestSegmentTable::checkRewritesNumbersInShortestForm()
{
    EditorFields f = ditchFields(u"梯形明沟"_s);
    f.sideSlope = u"2.00"_s;
    f.width = u"0.40"_s;
    f.length = u" 30.50 "_s;
    f.slope = u"x"_s; // the check stops here; the fields before it are already rewritten
    f.width = u""_s;  // reported only once the slope reads
    const EditorCheck check = CheckEditorFields(f, EditorMode::Add);
    QVERIFY(!check.ok);
    QCOMPARE(check.field, u"edt_HengGuanPoDu"_s);
    // The length, checked before the slope, is trimmed and shortened: " 30.50 " becomes "30.5".
    QCOMPARE(f.length, u"30.5"_s);
    // The side slope is still "2.00" because the check stopped at the slope before reaching it.
    QCOMPARE(f.sideSlope, u"2.00"_s);
    f.slope = u"10.0"_s;
    // Once the slope reads, the check goes on and now reports the empty width.
    QCOMPARE(CheckEditorFields(f, EditorMode::Add).field, u"EditGouKuan"_s);
    f.width = u"0.40"_s;
    QVERIFY(CheckEditorFields(f, EditorMode::Add).ok);
    // With every field valid, each number is in its shortest form: "2.00" → "2", "0.40" → "0.4",
    // "10.0" → "10".
    QCOMPARE(f.sideSlope, u"2"_s);
    QCOMPARE(f.width, u"0.4"_s);
    QCOMPARE(f.slope, u"10"_s);
}

void TestSegmentTable::rowCells_data()
{
    // cells maps a column to its expected text; rowCells compares all columns, so any column
    // missing from the map must be blank.
    QTest::addColumn<EditorFields>("fields");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("byInner");
    QTest::addColumn<Cells>("cells"); // every other cell is blank

    const int add = int(EditorMode::Add), modify = int(EditorMode::Modify);
    // The cells every pipe row below shares, each in its fixed form: length to 2 decimals, area to
    // 4 decimals in hectares (1000 m² → 0.1000), return period to 1 decimal, runoff coefficient to
    // 3, extra flow to 2, slope to 1.
    const Cells common{{T::Length, u"30.00"_s},     {T::Area, u"0.1000"_s},
                       {T::ReturnPeriod, u"3.0"_s}, {T::RunoffCoefficient, u"0.650"_s},
                       {T::ExtraFlow, u"0.00"_s},   {T::Slope, u"10.0"_s}};
    // QMap::insert of a whole map overwrites matching keys, so a row's own entries replace the
    // common ones, as the km row does for length and area.
    auto with = [&common](const Cells &more) {
        Cells cells = common;
        cells.insert(more);
        return cells;
    };

    EditorFields pipe = pipeFields();
    QTest::newRow("pipe, add") << pipe << add << false << with({{T::Material, u"钢筋混凝土管"_s}});
    // With lengthInKm the length is converted to metres, 0.5 km → 500.00; with areaInSquareMetres
    // false the area is taken as hectares and written unconverted as 0.2500.
    EditorFields km = pipe;
    km.length = u"0.5"_s;
    km.lengthInKm = true;
    km.area = u"0.25"_s;
    km.areaInSquareMetres = false;
    QTest::newRow("km and ha") << km << add << false
                               << with({{T::Length, u"500.00"_s},
                                        {T::Area, u"0.2500"_s},
                                        {T::Material, u"钢筋混凝土管"_s}});
    // Each value sits at or near a rounding boundary: 2.25 → 2.3 at one decimal, 0.6666 → 0.667,
    // 2.45 → 2.5.
    EditorFields rounding = pipe;
    rounding.repeatYear = u"2.25"_s;
    rounding.runoffCoefficient = u"0.6666"_s;
    rounding.extraFlow = u"1.005"_s; // 100.49999… in double: down
    rounding.slope = u"2.45"_s;
    QTest::newRow("rounding") << rounding << add << false
                              << with({{T::ReturnPeriod, u"2.3"_s},
                                       {T::RunoffCoefficient, u"0.667"_s},
                                       {T::ExtraFlow, u"1.00"_s},
                                       {T::Slope, u"2.5"_s},
                                       {T::Material, u"钢筋混凝土管"_s}});
    // For a trapezoidal ditch the material cell joins the kind, n=roughness and m=side slope, and
    // the diameter cell holds the bottom width; Add writes no inner size.
    EditorFields trap = ditchFields(u"梯形明沟"_s);
    trap.sideSlope = u"2"_s; // as the check leaves "2.00"
    trap.width = u"0.4"_s;
    QTest::newRow("trapezoidal ditch, add")
        << trap << add << false << with({{T::Material, u"梯形明沟 n=0.013 m=2"_s}, {T::Diameter, u"0.4"_s}});
    // A rectangular ditch carries no m, and in Modify mode the inner diameter cell holds
    // width×depth.
    EditorFields rect = ditchFields(u"矩形明沟"_s);
    rect.width = u"0.4"_s;
    rect.depth = u"0.5"_s;
    QTest::newRow("rectangular ditch, modify") << rect << modify << false
                                               << with({{T::Material, u"矩形明沟 n=0.013"_s},
                                                        {T::Diameter, u"0.4"_s},
                                                        {T::InnerDiameter, u"0.4×0.5"_s}});
    // A depth carried over from an older line: written to the millimetre like every level.
    EditorFields deep = rect;
    // 7.6870000000009 is written to three decimals as 7.687 inside the width×depth cell.
    deep.width = u"0.25"_s;
    deep.depth = u"7.6870000000009"_s;
    QTest::newRow("ditch depth to the millimetre, modify") << deep << modify << false
                                                           << with({{T::Material, u"矩形明沟 n=0.013"_s},
                                                                    {T::Diameter, u"0.25"_s},
                                                                    {T::InnerDiameter, u"0.25×7.687"_s}});
    // In Modify mode a pipe's diameter cell copies the diameter text, while the inner diameter
    // cell gets the nominal value 300, or the inner value 294 when byInner is true.
    EditorFields dn300 = pipe;
    dn300.diameter = u"DN300"_s;
    dn300.nominalDiameter = u"300"_s;
    dn300.innerDiameter = u"294"_s;
    QTest::newRow("pipe DN300, modify")
        << dn300 << modify << false
        << with({{T::Material, u"钢筋混凝土管"_s}, {T::Diameter, u"DN300"_s}, {T::InnerDiameter, u"300"_s}});
    QTest::newRow("pipe DN300 by inner, modify")
        << dn300 << modify << true
        << with({{T::Material, u"钢筋混凝土管"_s}, {T::Diameter, u"DN300"_s}, {T::InnerDiameter, u"294"_s}});
    // The same fields in Add mode write neither diameter cell.
    QTest::newRow("pipe DN300, add writes no diameter")
        << dn300 << add << false << with({{T::Material, u"钢筋混凝土管"_s}});
    // A decimal nominal size is kept as typed, 75.5, not rounded to a whole number.
    EditorFields decimal = pipe;
    decimal.diameter = u"De75.5"_s;
    decimal.nominalDiameter = u"75.5"_s;
    decimal.innerDiameter = u"70"_s;
    QTest::newRow("decimal nominal diameter, modify")
        << decimal << modify << false
        << with(
               {{T::Material, u"钢筋混凝土管"_s}, {T::Diameter, u"De75.5"_s}, {T::InnerDiameter, u"75.5"_s}});
    // Modify with no diameter fields leaves both diameter cells blank.
    QTest::newRow("pipe without diameter, modify")
        << pipe << modify << false << with({{T::Material, u"钢筋混凝土管"_s}});
}

void TestSegmentTable::rowCells()
{
    QFETCH(EditorFields, fields);
    QFETCH(int, mode);
    QFETCH(bool, byInner);
    QFETCH(Cells, cells);
    // The returned list must be exactly one full row; cells.value(c) yields an empty string for
    // unlisted columns, which is how blanks are asserted.
    const QStringList written = EditorRowCells(fields, EditorMode(mode), byInner);
    QCOMPARE(written.size(), T::kColumns);
    for (int c = 0; c < T::kColumns; ++c)
        QCOMPARE(written.at(c), cells.value(c));
}

void TestSegmentTable::writeTargets_data()
{
    // rows 0 stands for the fresh table with its one blank row; in origins, -1 marks the row the
    // write produced, any other value the marked row now at that position.
    QTest::addColumn<int>("rows"); // 0: the empty table
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("target");
    QTest::addColumn<QList<int>>("origins"); // -1: the written row
    const int add = int(EditorMode::Add), insert = int(EditorMode::Insert), modify = int(EditorMode::Modify);
    // Add on the empty table fills the blank row 0 instead of appending after it.
    QTest::newRow("add to the empty table") << 0 << add << 0 << 0 << QList<int>{-1};
    QTest::newRow("add appends") << 2 << add << 0 << 2 << QList<int>{0, 1, -1};
    QTest::newRow("insert before the second of three") << 3 << insert << 1 << 1 << QList<int>{0, -1, 1, 2};
    QTest::newRow("insert before the first") << 2 << insert << 0 << 0 << QList<int>{-1, 0, 1};
    // Insert with no current row falls back to appending, and Insert on the empty table behaves
    // like Add there.
    QTest::newRow("insert without current row adds") << 2 << insert << -1 << 2 << QList<int>{0, 1, -1};
    QTest::newRow("insert into the empty table adds") << 0 << insert << 0 << 0 << QList<int>{-1};
    // Modify overwrites row 1 in place: the row count stays 3 and the old row 1 is gone.
    QTest::newRow("modify the second") << 3 << modify << 1 << 1 << QList<int>{0, -1, 2};
}

void TestSegmentTable::writeTargets()
{
    QFETCH(int, rows);
    QFETCH(int, mode);
    QFETCH(int, current);
    QFETCH(QList<int>, origins);
    // The zero case uses a default table, so the blank row comes from the constructor rather than
    // from marked().
    SegmentTable table = rows == 0 ? SegmentTable() : marked(rows);
    EditorFields f = pipeFields();
    // The fields pass through the check first, as they would in the editor, so the write receives
    // them in their rewritten form.
    QVERIFY(CheckEditorFields(f, EditorMode(mode)).ok);
    const int target = WriteEditorRow(table, f, EditorMode(mode), current, false);
    QTEST(target, "target");
    QCOMPARE(table.rowCount(), int(origins.size()));
    for (int r = 0; r < table.rowCount(); ++r) {
        // After any write every row is renumbered by position.
        QCOMPARE(table.cell(r, T::Number), u"%1-%2"_s.arg(r + 1).arg(r + 2));
        if (origins.at(r) < 0) {
            QCOMPARE(table.cell(r, T::Length), u"30.00"_s);
            QCOMPARE(table.cell(r, T::CarriedArea), QString()); // blanked before the write
        } else {
            QCOMPARE(table.cell(r, T::Length), u"%1.1"_s.arg(origins.at(r)));
            // Comparing the first and the last marked column of each untouched row shows it moved
            // as a whole.
            QCOMPARE(table.cell(r, T::Fall), u"%1.19"_s.arg(origins.at(r)));
        }
    }
}

// Modify returns -1 and changes nothing when the current row is -1 or past the last row (3 of 3).
void TestSegmentTable::modifyWithoutCurrentRowWritesNothing()
{
    for (int current : {-1, 3}) {
        SegmentTable table = marked(3);
        EditorFields f = pipeFields();
        QCOMPARE(WriteEditorRow(table, f, EditorMode::Modify, current, false), -1);
        QCOMPARE(origins(table), (QList<int>{0, 1, 2}));
    }
    // The blank row of an empty table is no segment to modify, so even row 0 gives -1 and the
    // table stays empty.
    SegmentTable empty;
    EditorFields f = pipeFields();
    QCOMPARE(WriteEditorRow(empty, f, EditorMode::Modify, 0, false), -1);
    QVERIFY(empty.isEmpty());
}

// EditorFieldsOfRow reads a written row back into editor fields, in the units chosen by the two
// flags.
void TestSegmentTable::fieldsOfRowForModify_data()
{
    QTest::addColumn<QStringList>("row");
    QTest::addColumn<bool>("km");
    QTest::addColumn<bool>("m2");
    QTest::addColumn<EditorFields>("expected");

    QStringList pipe(T::kColumns, QString());
    pipe[T::Length] = u"50.00"_s;
    pipe[T::Area] = u"0.1234"_s;
    pipe[T::ReturnPeriod] = u"3.0"_s;
    pipe[T::RunoffCoefficient] = u"0.650"_s;
    pipe[T::ExtraFlow] = u"1.50"_s;
    pipe[T::Material] = u"钢筋混凝土管"_s;
    // The spaces around the diameter are trimmed on the way back: " DN400 " gives "DN400".
    pipe[T::Diameter] = u" DN400 "_s;
    pipe[T::InnerDiameter] = u"400"_s;
    pipe[T::Slope] = u"3.0"_s;
    EditorFields f;
    f.length = u"50.00"_s;
    // With square metres chosen, the stored hectares are converted back: 0.1234 ha → 1234 m².
    f.area = u"1234"_s;
    f.repeatYear = u"3.0"_s;
    f.runoffCoefficient = u"0.650"_s;
    f.extraFlow = u"1.50"_s;
    f.material = u"钢筋混凝土管"_s;
    f.diameter = u"DN400"_s;
    f.slope = u"3.0"_s;
    QTest::newRow("pipe in m and m2") << pipe << false << true << f;
    EditorFields kmHa = f;
    // With kilometres chosen, 50.00 m becomes 0.05 km, and the area is returned in hectares as
    // stored.
    kmHa.length = u"0.05"_s;
    kmHa.lengthInKm = true;
    kmHa.area = u"0.1234"_s;
    kmHa.areaInSquareMetres = false;
    QTest::newRow("pipe in km and ha") << pipe << true << false << kmHa;

    // The ditch row is parsed from its material cell: the kind, n as roughness and m as side
    // slope. The diameter cell gives the width, the depth is taken from the part after × in the
    // inner cell, and the pipe diameter field is left empty.
    QStringList trap = pipe;
    trap[T::Material] = u"梯形明沟 n=0.013 m=2"_s;
    trap[T::Diameter] = u"0.4"_s;
    trap[T::InnerDiameter] = u"0.4×0.5"_s;
    EditorFields t = f;
    t.material = u"梯形明沟"_s;
    t.diameter.clear();
    t.roughness = u"0.013"_s;
    t.sideSlope = u"2"_s;
    t.width = u"0.4"_s;
    t.depth = u"0.5"_s;
    QTest::newRow("trapezoidal ditch") << trap << false << true << t;

    QStringList rect = trap;
    rect[T::Material] = u"矩形明沟 n=0.015"_s;
    rect[T::InnerDiameter].clear(); // never computed
    EditorFields r = t;
    r.material = u"矩形明沟"_s;
    r.roughness = u"0.015"_s;
    // A rectangular material has no m, and with a blank inner cell there is no depth to read back.
    r.sideSlope.clear();
    r.depth.clear();
    QTest::newRow("rectangular ditch without depth") << rect << false << true << r;
}

void TestSegmentTable::fieldsOfRowForModify()
{
    QFETCH(QStringList, row);
    QFETCH(bool, km);
    QFETCH(bool, m2);
    QFETCH(EditorFields, expected);
    // The unit flags must come back exactly as passed, and each text field is compared on its own.
    const EditorFields f = EditorFieldsOfRow(row, km, m2);
    QCOMPARE(f.length, expected.length);
    QCOMPARE(f.lengthInKm, km);
    QCOMPARE(f.area, expected.area);
    QCOMPARE(f.areaInSquareMetres, m2);
    QCOMPARE(f.repeatYear, expected.repeatYear);
    QCOMPARE(f.runoffCoefficient, expected.runoffCoefficient);
    QCOMPARE(f.material, expected.material);
    QCOMPARE(f.diameter, expected.diameter);
    QCOMPARE(f.roughness, expected.roughness);
    QCOMPARE(f.sideSlope, expected.sideSlope);
    QCOMPARE(f.width, expected.width);
    QCOMPARE(f.depth, expected.depth);
    QCOMPARE(f.slope, expected.slope);
    QCOMPARE(f.extraFlow, expected.extraFlow);
}

namespace {

// The baseline settings for the staleness tests; each settings test below changes one or two
// members from this value.
LineSettings guangzhou()
{
    return {u"广东"_s, u"广州"_s, automaticFormula(), false, u"10"_s, u"3.0"_s, true};
}

} // namespace

// A computed line, then one edit: the results are stale with the edit's reason, and a second edit
// keeps the first reason. Without results nothing becomes stale.
void TestSegmentTable::everyEditMakesCurrentResultsStale_data()
{
    QTest::addColumn<int>("edit");
    QTest::addColumn<QString>("reason");
    QTest::newRow("delete") << 0 << u"已删除管段"_s;
    QTest::newRow("move up") << 1 << u"已移动管段"_s;
    QTest::newRow("move down") << 2 << u"已移动管段"_s;
    QTest::newRow("insert") << 3 << u"已插入管段"_s;
    QTest::newRow("add") << 4 << u"已添加管段"_s;
    QTest::newRow("modify") << 5 << u"已修改管段"_s;
}

void TestSegmentTable::everyEditMakesCurrentResultsStale()
{
    QFETCH(int, edit);
    QFETCH(QString, reason);
    // Each edit is applied to a three-row table; the expected targets show that Insert before row
    // 1 writes row 1, Add appends as row 3, and Modify of row 1 writes row 1.
    const auto apply = [edit](SegmentTable &table) {
        EditorFields f = pipeFields();
        QVERIFY(CheckEditorFields(f, EditorMode::Add).ok);
        switch (edit) {
        case 0:
            table.deleteRow(1);
            break;
        case 1:
            QVERIFY(table.moveRowUp(1));
            break;
        case 2:
            QVERIFY(table.moveRowDown(1));
            break;
        case 3:
            QCOMPARE(WriteEditorRow(table, f, EditorMode::Insert, 1, true), 1);
            break;
        case 4:
            QCOMPARE(WriteEditorRow(table, f, EditorMode::Add, 0, true), 3);
            break;
        case 5:
            QCOMPARE(WriteEditorRow(table, f, EditorMode::Modify, 1, true), 1);
            break;
        }
    };
    // A table that was never computed has no results, so no edit can make them stale.
    SegmentTable never = marked(3);
    apply(never);
    QCOMPARE(never.results(), T::Results::None);

    SegmentTable table = marked(3);
    // The first argument is what lastRunRecheck reports until the next run records a new one.
    table.markComputed(true, guangzhou());
    QCOMPARE(table.results(), T::Results::Current);
    apply(table);
    QCOMPARE(table.results(), T::Results::Stale);
    QCOMPARE(table.staleReason(), reason);
    QVERIFY(table.lastRunRecheck());
    // A second edit keeps the reason of the first one instead of replacing it.
    table.deleteRow(0);
    QCOMPARE(table.staleReason(), reason);
    // A new run makes them current; clearing leaves no results at all.
    table.markComputed(false, guangzhou());
    QCOMPARE(table.results(), T::Results::Current);
    QVERIFY(table.staleReason().isEmpty());
    QVERIFY(!table.lastRunRecheck());
    table.clear();
    QCOMPARE(table.results(), T::Results::None);
}

void TestSegmentTable::settingsChangeMakesResultsStale_data()
{
    // An empty reason means the new settings leave the results current.
    QTest::addColumn<LineSettings>("now");
    QTest::addColumn<QString>("reason"); // empty: still current
    const LineSettings base = guangzhou();
    LineSettings s = base;
    QTest::newRow("unchanged") << s << QString();
    // "10.00" and "3" differ from "10" and "3.0" only in form, so the values are compared as
    // numbers and nothing becomes stale.
    s.t1 = u"10.00"_s;
    s.defaultSlope = u"3"_s;
    QTest::newRow("same numbers written otherwise") << s << QString();
    s = base;
    s.province = u"北京"_s;
    s.city = u"北京（II区）"_s;
    QTest::newRow("province") << s << u"已选择其他省/直辖市"_s;
    s = base;
    s.city = u"深圳（西部流域）"_s;
    QTest::newRow("city") << s << u"已选择其他城市"_s;
    s = base;
    s.formula = u"公式一 P=1年 t≤180min"_s;
    QTest::newRow("formula") << s << u"暴雨强度公式已更改"_s;
    // The formula is still changed here; turning main-formula-first on as well reports that change
    // rather than the formula's.
    s.mainFormulaOnly = true;
    QTest::newRow("main formula first") << s << u"总公式优先已更改"_s;
    s = base;
    s.t1 = u"12"_s;
    QTest::newRow("t1") << s << u"地面集水时间t1已更改"_s;
    s = base;
    // A default slope that is no number differs from 3.0 and counts as a change.
    s.defaultSlope = u"abc"_s;
    QTest::newRow("default slope") << s << u"默认坡度已更改"_s;
    s = base;
    s.byInner = false;
    QTest::newRow("by inner") << s << u"按内径计算已更改"_s;
}

void TestSegmentTable::settingsChangeMakesResultsStale()
{
    QFETCH(LineSettings, now);
    QFETCH(QString, reason);
    SegmentTable table = marked(2);
    // Before any run, noting settings leaves the table without results.
    table.noteSettings(now); // no results yet: nothing to make stale
    QCOMPARE(table.results(), T::Results::None);
    table.markComputed(false, guangzhou());
    table.noteSettings(now);
    QCOMPARE(table.results(), reason.isEmpty() ? T::Results::Current : T::Results::Stale);
    QCOMPARE(table.staleReason(), reason);
    // Going back does not make stale results current again: only a run does.
    table.noteSettings(guangzhou());
    QCOMPARE(table.staleReason(), reason);
}

void TestSegmentTable::resultCellsAreThoseARunWrites()
{
    // Only the material cells are filled; the pipe or ditch kind is read from them.
    SegmentTable table;
    table.setRowCount(2);
    table.setCell(0, T::Material, u"钢筋混凝土管"_s);
    table.setCell(1, T::Material, u"梯形明沟 n=0.013 m=2"_s);
    QList<int> pipe, ditch;
    for (int c = 0; c < T::kColumns; ++c) {
        if (table.isResultCell(0, c))
            pipe << c;
        if (table.isResultCell(1, c))
            ditch << c;
    }
    // For a pipe, these are the columns that hold computed values.
    QCOMPARE(pipe, (QList<int>{3, 5, 6, 7, 9, 10, 12, 14, 15, 17, 18, 19, 24, 25, 26, 27}));
    // A ditch's bottom width is the user's.
    QCOMPARE(ditch, (QList<int>{3, 5, 6, 7, 9, 10, 12, 15, 17, 18, 19, 24, 25, 26, 27}));
}

// Totals are read from the length and area cells as they stand, not from the editor.
void TestSegmentTable::totalsOfTheCellsAsTheyStand_data()
{
    QTest::addColumn<QStringList>("lengths");
    QTest::addColumn<QStringList>("areas");
    QTest::addColumn<QString>("totalLength");
    QTest::addColumn<QString>("totalArea");
    QTest::newRow("one segment") << QStringList{u"50.00"_s} << QStringList{u"0.5000"_s} << u"50.00"_s
                                 << u"0.5000"_s;
    // The sums keep their fixed forms: 50+30.25+19.75 = 100.00 and 0.5+0.3+0.2001 = 1.0001.
    QTest::newRow("three segments") << QStringList{u"50.00"_s, u"30.25"_s, u"19.75"_s}
                                    << QStringList{u"0.5000"_s, u"0.3000"_s, u"0.2001"_s} << u"100.00"_s
                                    << u"1.0001"_s;
    // A text that is no number and an empty cell each count as 0 in the sums.
    QTest::newRow("a cell that is no number counts 0")
        << QStringList{u"50.00"_s, u"x"_s} << QStringList{u""_s, u"0.3000"_s} << u"50.00"_s << u"0.3000"_s;
}

void TestSegmentTable::totalsOfTheCellsAsTheyStand()
{
    QFETCH(QStringList, lengths);
    QFETCH(QStringList, areas);
    SegmentTable table;
    table.setRowCount(int(lengths.size()));
    for (int r = 0; r < table.rowCount(); ++r) {
        table.setCell(r, T::Length, lengths.at(r));
        table.setCell(r, T::Area, areas.at(r));
    }
    // The totals change only when updateTotals runs; setting cells alone leaves them as they were.
    table.updateTotals();
    QTEST(table.totalLength, "totalLength");
    QTEST(table.totalArea, "totalArea");
}

// The tests need no QApplication; the moc output is included here because the Q_OBJECT class is
// declared in this file.
QTEST_APPLESS_MAIN(TestSegmentTable)
#include "tst_segmenttable.moc"
