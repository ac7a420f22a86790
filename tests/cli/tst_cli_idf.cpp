// lanheng-cli idf: the intensity table of a city on the built-in catalogue, checked against the
// hand-computed values of Shanghai's single formula q = 1600(1 + 0.846 lg P) ÷ (t + 7)^0.656, a
// city whose formulas stop at 180 min, and the refused options.

#include "TestSupport.h"

#include "base/NumericHelpers.h"

#include <QTest>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Reference intensity computed apart from the program. For P = 1, lg P = 0, so t = 5 gives 1600 ÷
// 12^0.656, about 313.5 L/(s·ha).
double shanghai(double P, double t)
{
    return 1600 * (1 + 0.846 * std::log10(P)) / std::pow(t + 7, 0.656);
}

} // namespace

class TestCliIdf : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tableOfOneFormula_data();
    void tableOfOneFormula();
    void cellsWithoutFormula();
    void refusedOptions_data();
    void refusedOptions();
};

void TestCliIdf::tableOfOneFormula_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<double>("factor"); // from L/(s·ha)
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QList<double>>("periods");
    QTest::addColumn<QList<double>>("durations");
    // These are the period and duration lists the command prints when neither --periods nor
    // --durations is given.
    const QList<double> periods{1, 2, 3, 5, 10, 20, 30, 50, 100};
    const QList<double> durations{5, 10, 15, 20, 30, 45, 60, 90, 120, 150, 180};
    QTest::newRow("defaults") << QStringList{} << u"暴雨强度 q（L/(s·ha)）"_s << 1.0 << 2 << periods
                              << durations;
    // 1 L/(s·ha) is 1e-3 m³/s over 1e4 m², which is 1e-4 mm/s. That makes 0.006 mm/min and 0.36
    // mm/h, the factors applied to each reference cell.
    QTest::newRow("mm/min") << QStringList{u"--unit"_s, u"i-min"_s} << u"暴雨强度 i（mm/min）"_s << 0.006 << 3
                            << periods << durations;
    // The chosen lists replace the defaults in the order given. 1440 min still gets a value,
    // because Shanghai's single formula has no duration limit in this table.
    QTest::newRow("mm/h, chosen P and t")
        << QStringList{u"--unit"_s, u"i-h"_s, u"--periods"_s, u"2,100"_s, u"--durations"_s, u"5,1440"_s}
        << u"暴雨强度 i（mm/h）"_s << 0.36 << 2 << QList<double>{2, 100} << QList<double>{5, 1440};
}

void TestCliIdf::tableOfOneFormula()
{
    QFETCH(QStringList, options);
    QFETCH(QString, heading);
    QFETCH(double, factor);
    QFETCH(int, decimals);
    QFETCH(QList<double>, periods);
    QFETCH(QList<double>, durations);
    QString out, err;
    // The first two arguments are the province and the city, both 上海. The row's options follow
    // them.
    QCOMPARE(RunCli(QStringList{u"idf"_s, u"上海"_s, u"上海"_s} + options, &out, &err), 0);
    QCOMPARE(err, QString());
    const QStringList lines = out.split(u'\n', Qt::SkipEmptyParts);
    // One heading line and one header line, then one row per duration. The defaults give 11 + 2 =
    // 13 lines.
    QCOMPARE(lines.size(), durations.size() + 2);
    QCOMPARE(lines.at(0), heading);
    // The header's first cell labels the rows by t and the columns by P. Each period is then
    // printed with FormatG, so 1 stays "1" and not "1.0".
    QStringList header{u"t（min）\\P（年）"_s};
    for (double P : periods)
        header << FormatG(P);
    QCOMPARE(lines.at(1), header.join(u'\t'));
    for (qsizetype d = 0; d < durations.size(); ++d) {
        QStringList row{FormatG(durations.at(d))};
        for (double P : periods)
            row << FormatRounded(shanghai(P, durations.at(d)) * factor, decimals);
        QCOMPARE(lines.at(d + 2), row.join(u'\t'));
    }
}

// Shenzhen's western basin has one formula per period, each for t ≤ 180 min.
void TestCliIdf::cellsWithoutFormula()
{
    QString out, err;
    QCOMPARE(RunCli({u"idf"_s, u"广东"_s, u"深圳（西部流域）"_s, u"--periods"_s, u"1,2"_s, u"--durations"_s,
                     u"180,240"_s},
                    &out, &err),
             0);
    const QStringList lines = out.split(u'\n', Qt::SkipEmptyParts);
    // The four lines are the heading, the header, the 180 row and the 240 row.
    QCOMPARE(lines.size(), 4);
    const QStringList at180 = lines.at(2).split(u'\t');
    // The duration cell plus one cell for each of the two periods.
    QCOMPARE(at180.size(), 3);
    double q = 0;
    QVERIFY2(ParseDecimal(at180.at(1), &q) && q > 0, qPrintable(lines.at(2)));
    // P = 1, t = 180: 12140.566 ÷ (180 + 33.494)^1.016.
    EXPECT_NEAR(q, 12140.566 / std::pow(180 + 33.494, 1.016), 0, 0.005);
    // 240 min lies past every formula's 180 min limit, so both cells print a dash. The run above
    // still exits 0, because the 180 row has values.
    QCOMPARE(lines.at(3), u"240\t—\t—"_s);

    // Nothing at all: exit 1.
    QCOMPARE(RunCli({u"idf"_s, u"广东"_s, u"深圳（西部流域）"_s, u"--durations"_s, u"240"_s}, &out, &err), 1);
    // With the default periods and only 240 min, no cell has a formula at all. The command then
    // exits 1 with this message.
    QCOMPARE(err, u"没有对应的公式\n"_s);
}

void TestCliIdf::refusedOptions_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("err");
    // A malformed value exits with status 2. A well-formed formula index that is out of range
    // exits with 1.
    QTest::newRow("unit") << QStringList{u"--unit"_s, u"L/s"_s} << 2 << u"单位应为 q、i-min 或 i-h：L/s\n"_s;
    QTest::newRow("periods") << QStringList{u"--periods"_s, u"1,x"_s} << 2
                             << u"--periods应为以逗号分隔的正数：1,x\n"_s;
    QTest::newRow("zero duration") << QStringList{u"--durations"_s, u"0,5"_s} << 2
                                   << u"--durations应为以逗号分隔的正数：0,5\n"_s;
    QTest::newRow("formula item") << QStringList{u"--formula"_s, u"9"_s} << 1 << u"出错：公式序号9超出范围"_s;
}

void TestCliIdf::refusedOptions()
{
    QFETCH(QStringList, args);
    QFETCH(QString, err);
    QString out, error;
    QTEST(RunCli(QStringList{u"idf"_s, u"上海"_s, u"上海"_s} + args, &out, &error), "exitCode");
    // The check is a prefix match: the formula-item message is given without its trailing newline,
    // so the rest of stderr is not pinned.
    QVERIFY2(error.startsWith(err), qPrintable(error));
}

QTEST_APPLESS_MAIN(TestCliIdf)
#include "tst_cli_idf.moc"
