// The design check of a computed line: one row (or two, for the size step) per rule on each side
// of its bound, the finding's level, segment, clause and the two numbers in its text.

#include "TestSupport.h"

#include "network/DesignChecks.h"
#include "network/SegmentTable.h"
#include "platform/IniProfile.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using T = SegmentTable;
using Rows = QList<QStringList>;

namespace {

const QString kConcrete = u"测试混凝土管"_s;     // pipe type 混凝土管, n = 0.013
const QString kPlastic = u"测试塑料管"_s;        // 塑料管, n = 0.009
const QString kRoughPlastic = u"测试旧塑料管"_s; // 塑料管, n = 0.011: plastic by its type, whatever its n
const QString kSteel = u"测试钢管"_s;            // 钢管
const QString kDitch = u"矩形明沟 n=0.015"_s;

// A computed row that meets every rule: DN400 concrete at 3‰, 1.20 m/s, 100 L/s of 150 L/s.
QStringList row(const QString &material = kConcrete, const QString &diameter = u"DN400"_s)
{
    // Every column starts empty, so only the cells set here and by with() carry values. A row
    // whose Velocity is empty counts as not yet computed, as onlyComputedRowsAreChecked shows.
    QStringList cells(T::kColumns, QString());
    cells[T::Length] = u"50.00"_s;
    cells[T::DesignFlow] = u"100.00"_s;
    cells[T::Material] = material;
    cells[T::Diameter] = diameter;
    // The inner diameter is the size with its two-letter prefix dropped: "DN400" gives "400", the
    // form used in the profile's InnerDiamter lists.
    cells[T::InnerDiameter] = diameter.mid(2);
    cells[T::Slope] = u"3.0"_s;
    cells[T::Velocity] = u"1.20"_s;
    cells[T::Capacity] = u"150.000"_s;
    return cells;
}

// A ditch row keeps row()'s passing flow, slope and velocity, so only the ditch rule under test
// can fire. The width in metres goes in Diameter and "width×0.3" in InnerDiameter, e.g.
// ditch("0.5") gives "0.5" and "0.5×0.3".
QStringList ditch(const QString &width)
{
    QStringList cells = row(kDitch, width);
    cells[T::InnerDiameter] = width + u"×0.3"_s;
    return cells;
}

// Takes the row by value so calls can nest. For example, with(with(row(), Slope, "1.0"),
// InnerDiameter, "298") changes two cells of one fresh row and leaves every other cell as row()
// made it.
QStringList with(QStringList cells, int column, const QString &text)
{
    cells[column] = text;
    return cells;
}

} // namespace

class TestDesignChecks : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    // Holds the path of the profile written in initTestCase. It must be set before any test calls
    // CheckNetworkDesign, which is given it with every table.
    PipeSource m_pipes;

private Q_SLOTS:
    void initTestCase();
    void rulesOnBothSidesOfTheirBounds_data();
    void rulesOnBothSidesOfTheirBounds();
    void onlyComputedRowsAreChecked();
    void summary();
};

// Writes one profile section per test material with the same size lists. 299 sits in the lists so
// that a DN299 row is a listed size just under the 300 minimum. kDitch gets no section.
void TestDesignChecks::initTestCase()
{
    IniProfile pipes;
    const auto add = [&](const QString &name, const QString &type, const QString &n) {
        pipes.writeString(name, u"PipeType"_s, type);
        pipes.writeString(name, u"Diamter"_s, u"200|299|300|400|500|600|700"_s);
        pipes.writeString(name, u"InnerDiamter"_s, u"200|299|300|400|500|600|700"_s);
        pipes.writeString(name, u"Prefix"_s, u"DN"_s);
        pipes.writeString(name, u"CrudeRadio"_s, n);
    };
    add(kConcrete, u"混凝土管"_s, u"0.013"_s);
    add(kPlastic, u"塑料管"_s, u"0.009"_s);
    add(kRoughPlastic, u"塑料管"_s, u"0.011"_s);
    add(kSteel, u"钢管"_s, u"0.012"_s);
    // m_folder lives as long as the test object, so the file stays for every test that follows.
    m_pipes.customPipeFile = m_folder.filePath(u"自定义管道.ini"_s);
    pipes.save(m_pipes.customPipeFile);
}

void TestDesignChecks::rulesOnBothSidesOfTheirBounds_data()
{
    QTest::addColumn<QList<QStringList>>("rows");
    // "level segment clause" of each finding; the two numbers the finding's text must quote.
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("numbers");

    const auto none = QStringList();
    // Builds the one expected "level segment clause" string of a notice. The segment defaults to
    // "1-2", which renumber() gives the first row; the second row becomes "2-3".
    const auto notice = [](const char *clause, const QString &segment = u"1-2"_s) {
        return QStringList{u"注意 "_s + segment + u" GB 50014-2021 第"_s + QLatin1String(clause) + u"条"_s};
    };
    // Each velocity bound is tried 0.01 past and exactly at its value. 0.74 is under the pipe
    // minimum quoted as 0.75, and 0.39 is under the ditch minimum quoted as 0.4.
    QTest::newRow("pipe 0.74 m/s") << Rows{with(row(), T::Velocity, u"0.74"_s)} << notice("5.2.7")
                                   << QStringList{u"0.74"_s, u"0.75"_s};
    QTest::newRow("pipe 0.75 m/s") << Rows{with(row(), T::Velocity, u"0.75"_s)} << none << none;
    QTest::newRow("ditch 0.39 m/s") << Rows{with(ditch(u"0.5"_s), T::Velocity, u"0.39"_s)} << notice("5.2.7")
                                    << QStringList{u"0.39"_s, u"0.4"_s};
    QTest::newRow("ditch 0.40 m/s") << Rows{with(ditch(u"0.5"_s), T::Velocity, u"0.40"_s)} << none << none;
    // The upper bound follows the pipe type: 10 m/s for steel, 5 m/s for plastic and for concrete,
    // all under clause 5.2.5.
    QTest::newRow("steel 10.10 m/s") << Rows{with(row(kSteel), T::Velocity, u"10.10"_s)} << notice("5.2.5")
                                     << QStringList{u"10.10"_s, u"10"_s};
    QTest::newRow("steel 9.90 m/s") << Rows{with(row(kSteel), T::Velocity, u"9.90"_s)} << none << none;
    QTest::newRow("plastic 5.10 m/s") << Rows{with(row(kPlastic), T::Velocity, u"5.10"_s)} << notice("5.2.5")
                                      << QStringList{u"5.10"_s, u"5"_s};
    QTest::newRow("plastic 4.90 m/s") << Rows{with(row(kPlastic), T::Velocity, u"4.90"_s)} << none << none;
    QTest::newRow("concrete 5.10 m/s")
        << Rows{with(row(), T::Velocity, u"5.10"_s)} << notice("5.2.5") << QStringList{u"5.10"_s, u"5"_s};
    // DN299 is under the minimum size of 300 and must be quoted against it; DN300 passes.
    QTest::newRow("DN299") << Rows{row(kConcrete, u"DN299"_s)} << notice("5.2.10")
                           << QStringList{u"DN299"_s, u"300"_s};
    QTest::newRow("DN300") << Rows{row(kConcrete, u"DN300"_s)} << none << none;
    // At DN300 the minimum slope is 3‰ for concrete and 2‰ for plastic. Each is tried 0.1‰ under
    // and exactly at its value.
    QTest::newRow("concrete DN300 at 2.9‰") << Rows{with(row(kConcrete, u"DN300"_s), T::Slope, u"2.9"_s)}
                                            << notice("5.2.10") << QStringList{u"2.9‰"_s, u"3‰"_s};
    QTest::newRow("concrete DN300 at 3.0‰")
        << Rows{with(row(kConcrete, u"DN300"_s), T::Slope, u"3.0"_s)} << none << none;
    QTest::newRow("plastic DN300 at 1.9‰") << Rows{with(row(kPlastic, u"DN300"_s), T::Slope, u"1.9"_s)}
                                           << notice("5.2.10") << QStringList{u"1.9‰"_s, u"2‰"_s};
    QTest::newRow("plastic DN300 at 2.0‰")
        << Rows{with(row(kPlastic, u"DN300"_s), T::Slope, u"2.0"_s)} << none << none;
    // Between the two minimums the pipe type decides, not Manning's n.
    QTest::newRow("concrete DN300 at 2.5‰")
        << Rows{with(row(kConcrete, u"DN300"_s), T::Slope, u"2.5"_s)} << notice("5.2.10")
        << QStringList{u"2.5‰"_s, u"非塑料管"_s, u"3‰"_s};
    // 2.5‰ lies between the two minimums, so plastic passes where concrete fails.
    QTest::newRow("plastic DN300 at 2.5‰")
        << Rows{with(row(kPlastic, u"DN300"_s), T::Slope, u"2.5"_s)} << none << none;
    // kRoughPlastic's n of 0.011 lies between the other two n values. Its outcome matches
    // kPlastic's at both 2.5‰ and 1.9‰, since its type is 塑料管.
    QTest::newRow("plastic of n 0.011, DN300 at 2.5‰")
        << Rows{with(row(kRoughPlastic, u"DN300"_s), T::Slope, u"2.5"_s)} << none << none;
    QTest::newRow("plastic of n 0.011, DN300 at 1.9‰")
        << Rows{with(row(kRoughPlastic, u"DN300"_s), T::Slope, u"1.9"_s)} << notice("5.2.10")
        << QStringList{u"1.9‰"_s, u"塑料管"_s, u"2‰"_s};
    // Above the minimum diameter the minimum slope does not apply, unless the pipe is computed on
    // an inner diameter of 300 mm or less.
    QTest::newRow("concrete DN400 at 1.0‰") << Rows{with(row(), T::Slope, u"1.0"_s)} << none << none;
    // A nominal DN400 computed on an inner 298 mm is held to the concrete minimum of 3‰ and fails
    // at 1.0‰.
    QTest::newRow("DN400 on 298 at 1.0‰")
        << Rows{with(with(row(), T::Slope, u"1.0"_s), T::InnerDiameter, u"298"_s)} << notice("5.2.10")
        << QStringList{u"1.0‰"_s, u"3‰"_s};
    // The ditch width is checked against 0.3 m: 0.29 fails and 0.3 passes.
    QTest::newRow("ditch 0.29 m wide")
        << Rows{ditch(u"0.29"_s)} << notice("5.13.2") << QStringList{u"0.29"_s, u"0.3"_s};
    QTest::newRow("ditch 0.3 m wide") << Rows{ditch(u"0.3"_s)} << none << none;
    // In the listed sizes, DN600 to DN300 is three steps down (600, 500, 400, 300). The finding
    // lands on the downstream segment "2-3" and quotes both sizes. DN500 to DN300 is two steps and
    // passes.
    QTest::newRow("three sizes smaller downstream")
        << Rows{row(kConcrete, u"DN600"_s), row(kConcrete, u"DN300"_s)} << notice("5.2.11", u"2-3"_s)
        << QStringList{u"DN300"_s, u"DN600"_s};
    QTest::newRow("two sizes smaller downstream")
        << Rows{row(kConcrete, u"DN500"_s), row(kConcrete, u"DN300"_s)} << none << none;
    QTest::newRow("larger downstream")
        << Rows{row(kConcrete, u"DN300"_s), row(kConcrete, u"DN700"_s)} << none << none;
    // Flow above capacity is the only rule here with the error level. 150.01 against 150.000
    // fails; an equal flow passes.
    QTest::newRow("flow above capacity")
        << Rows{with(row(), T::DesignFlow, u"150.01"_s)} << QStringList{u"错误 1-2 GB 50014-2021 第5.2.4条"_s}
        << QStringList{u"150.01"_s, u"150.000"_s};
    QTest::newRow("flow at capacity") << Rows{with(row(), T::DesignFlow, u"150.00"_s)} << none << none;
    QTest::newRow("ditch flow above capacity")
        << Rows{with(ditch(u"0.5"_s), T::DesignFlow, u"150.01"_s)}
        << QStringList{u"错误 1-2 GB 50014-2021 第5.2.4条"_s} << QStringList{u"150.01"_s, u"150.000"_s};
    // With a material absent from the profile, DN200 and 0.10 m/s would break other rules. Only
    // the flow finding is expected, since that rule needs only the row's own cells.
    QTest::newRow("unknown material: only the flow")
        << Rows{with(with(row(u"没有的管材"_s, u"DN200"_s), T::Velocity, u"0.10"_s), T::DesignFlow,
                     u"151.00"_s)}
        << QStringList{u"错误 1-2 GB 50014-2021 第5.2.4条"_s} << QStringList{u"151.00"_s, u"150.000"_s};
}

// Each finding is reduced to "level segment clause" and the list must equal expected in order.
// HasDesignErrors must be true exactly when an expected entry carries the 错误 level.
void TestDesignChecks::rulesOnBothSidesOfTheirBounds()
{
    QFETCH(QList<QStringList>, rows);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, numbers);
    SegmentTable table;
    table.setRows(rows);
    table.renumber();
    const QList<DesignFinding> findings = CheckNetworkDesign(table, m_pipes);
    QStringList found;
    for (const DesignFinding &f : findings)
        found << f.levelText() + u' ' + f.segment + u' ' + f.clause;
    QVERIFY2(found == expected, qPrintable(found.join(u" / "_s)));
    QCOMPARE(HasDesignErrors(findings), expected.join(u' ').contains(u"错误"_s));
    // Only the first finding's text is searched. Every row that lists numbers expects a single
    // finding.
    for (const QString &number : numbers)
        QVERIFY2(findings.first().text.contains(number), qPrintable(findings.first().text));
    // The segment of every finding must be the Number cell of the row it points at, so row and
    // segment agree after renumber().
    for (const DesignFinding &f : findings)
        QCOMPARE(f.segment, table.cell(f.row, T::Number));
}

// The first two rows break the velocity minimum with 0.50 m/s. The third would break the capacity
// with 900 L/s, but it has no velocity.
void TestDesignChecks::onlyComputedRowsAreChecked()
{
    SegmentTable table;
    table.setRows({with(row(), T::Velocity, u"0.50"_s), with(row(), T::Velocity, u"0.50"_s),
                   with(with(row(), T::Velocity, QString()), T::DesignFlow, u"900.00"_s)});
    table.renumber();
    QCOMPARE(CheckNetworkDesign(table, m_pipes).size(), 2); // the third has no velocity yet
    // Called with a third argument of 1, the check returns one finding, the one from row 0.
    const QList<DesignFinding> first = CheckNetworkDesign(table, m_pipes, 1);
    QCOMPARE(first.size(), 1);
    QCOMPARE(first.first().row, 0);
}

void TestDesignChecks::summary()
{
    // An empty list gives the no-findings sentence. A default DesignFinding counts as a notice, so
    // this list gives two notices and one error.
    QCOMPARE(DesignCheckSummary({}), u"设计校核：未发现不符合GB 50014-2021条文的管段"_s);
    DesignFinding notice, error;
    error.level = DesignFinding::Error;
    QCOMPARE(DesignCheckSummary({notice, notice, error}),
             u"设计校核（GB 50014-2021）：注意 2 项，错误 1 项"_s);
}

QTEST_APPLESS_MAIN(TestDesignChecks)
#include "tst_designchecks.moc"
