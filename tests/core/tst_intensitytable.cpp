// The intensity table: cells as the evaluator gives them, a value that is not positive and finite
// marked unusable, the units and their decimals, the number lists of the options and the printed
// layout.

#include "TestSupport.h"

#include "calc/IntensityTable.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

// Checks BuildIntensityTable, which asks an evaluator for each cell, and the texts made from the
// result. IntensityTableLines prints the whole table, IntensityCellText and IntensityUnitCaption
// format one cell and its unit, and ParseIntensityUnit and ParseNumberList read the option texts.
class TestIntensityTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cellsFollowTheEvaluator();
    void cellTexts_data();
    void cellTexts();
    void numberLists_data();
    void numberLists();
};

void TestIntensityTable::cellsFollowTheEvaluator()
{
    QList<std::pair<double, double>> asked;
    // The evaluator reports NoFormula past 100 min and a NaN value for P=5 at 60 min.
    const IntensityTable table = BuildIntensityTable({1, 5}, {5, 60, 200}, [&](double P, double t) {
        asked.append({P, t});
        if (t > 100)
            return IntensityCell{IntensityCell::NoFormula, 0};
        if (P == 5 && t == 60)
            return IntensityCell{IntensityCell::Value, std::numeric_limits<double>::quiet_NaN()};
        return IntensityCell{IntensityCell::Value, 100 * P / t};
    });
    // The evaluator is called once per cell, 2 periods × 3 durations, with the period varying
    // fastest inside each duration.
    QCOMPARE(asked.size(), 6);
    QCOMPARE(asked.first(), (std::pair{1.0, 5.0}));
    QCOMPARE(asked.at(1), (std::pair{5.0, 5.0}));
    QCOMPARE(table.cells.size(), 3);
    QCOMPARE(table.cells.at(0).at(1).q_LSha, 100.0);
    // The table turns a Value cell holding NaN into Unusable.
    QCOMPARE(table.cells.at(1).at(1).kind, IntensityCell::Unusable);
    // The lines are the unit caption, a header of periods, then one tab-separated row per
    // duration. Values have two decimals (100·1/60 = 1.67), Unusable prints as × and NoFormula as
    // —.
    QCOMPARE(IntensityTableLines(table, IntensityUnit::LsHa),
             (QStringList{u"暴雨强度 q（L/(s·ha)）"_s, u"t（min）\\P（年）\t1\t5"_s, u"5\t20.00\t100.00"_s,
                          u"60\t1.67\t×"_s, u"200\t—\t—"_s}));
}

void TestIntensityTable::cellTexts_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<double>("q");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("caption");
    // 1 L/(s·ha) is 0.006 mm/min and 0.36 mm/h.
    QTest::newRow("q") << u"q"_s << 313.456 << u"313.46"_s << u"q（L/(s·ha)）"_s;
    // 313.456 × 0.006 = 1.880736, printed with three decimals.
    QTest::newRow("mm/min") << u"i-min"_s << 313.456 << u"1.881"_s << u"i（mm/min）"_s;
    // 313.456 × 0.36 = 112.84416, printed with two decimals.
    QTest::newRow("mm/h") << u"i-h"_s << 313.456 << u"112.84"_s << u"i（mm/h）"_s;
    QTest::newRow("zero is unusable") << u"q"_s << 0.0 << u"×"_s << u"q（L/(s·ha)）"_s;
    QTest::newRow("infinite is unusable")
        << u"i-h"_s << std::numeric_limits<double>::infinity() << u"×"_s << u"i（mm/h）"_s;
}

void TestIntensityTable::cellTexts()
{
    QFETCH(QString, unit);
    QFETCH(double, q);
    IntensityUnit parsed = IntensityUnit::LsHa;
    QVERIFY(ParseIntensityUnit(unit, &parsed));
    const IntensityTable table = BuildIntensityTable({2}, {10}, [&](double, double) {
        return IntensityCell{IntensityCell::Value, q};
    });
    QTEST(IntensityCellText(table.cells.at(0).at(0), parsed), "text");
    QTEST(IntensityUnitCaption(parsed), "caption");
    // Only the option names q, i-min and i-h are accepted, not the unit as it is printed.
    QVERIFY(!ParseIntensityUnit(u"mm/h"_s, &parsed));
}

void TestIntensityTable::numberLists_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<double>>("numbers"); // empty: refused
    QTest::newRow("periods") << u"1,2,3,5,10"_s << QList<double>{1, 2, 3, 5, 10};
    QTest::newRow("decimals and blanks") << u" 0.5, 1440"_s << QList<double>{0.5, 1440};
    QTest::newRow("empty") << QString() << QList<double>{};
    QTest::newRow("empty item") << u"1,,2"_s << QList<double>{};
    QTest::newRow("zero") << u"0,5"_s << QList<double>{};
    QTest::newRow("negative") << u"-1"_s << QList<double>{};
    QTest::newRow("word") << u"5,十"_s << QList<double>{};
}

void TestIntensityTable::numberLists()
{
    QFETCH(QString, text);
    QFETCH(QList<double>, numbers);
    QList<double> parsed;
    // Any empty item, zero, negative or word refuses the whole list; blanks around items are
    // allowed.
    QCOMPARE(ParseNumberList(text, &parsed), !numbers.isEmpty());
    if (!numbers.isEmpty())
        QCOMPARE(parsed, numbers);
}

QTEST_APPLESS_MAIN(TestIntensityTable)
#include "tst_intensitytable.moc"
