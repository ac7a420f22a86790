// lanheng-cli cities, formulas and intensity over the built-in catalogue.

#include "TestSupport.h"

#include "catalogue/CustomFormulaFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The value of a line "q = … L/s.ha".
double valueOf(const QString &line)
{
    return line.section(u' ', 2, 2).toDouble();
}

} // namespace

// Reads cities, formulas and intensity, mostly from the built-in catalogue. A FixtureCatalogue
// city checks period lists and exit statuses, and the --formula checks pick a listed formula by
// its position.
class TestCliFormulas : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cities();
    void citiesOfCustomProvince();
    void unknownRegion_data();
    void unknownRegion();
    void formulasOfSingleFormulaCity();
    void formulasOfAutomaticCity();
    void intensity_data();
    void intensity();
    void invalidReturnPeriod();
    void exitStatusTellsScripts_data();
    void exitStatusTellsScripts();
    void missingDuration();
    void formulaKIsTheKthLineOfFormulas_data();
    void formulaKIsTheKthLineOfFormulas();
    void idfTakesTheChosenFormula();
};

void TestCliFormulas::cities()
{
    QString out;
    // With no --site or --catalogue, the built-in catalogue is used.
    QCOMPARE(RunCli({u"cities"_s, u"北京"_s}, &out), 0);
    QCOMPARE(out, u"北京（II区）\n北京（I区）\n"_s); // by initials: BJIIQ before BJIQ
}

void TestCliFormulas::citiesOfCustomProvince()
{
    QTemporaryDir dir;
    QFile file(dir.filePath(CustomFormulaFile::fileName()));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The custom file starts with leading bytes and a comment line before its one formula. 河北 is
    // listed from that formula alone.
    file.write("\xEF\xBB\xBF// mine\r\n50001|河北|石家庄|4369|1600|0.8||10|0.7\r\n");
    file.close();
    QString out;
    QCOMPARE(RunCli({u"--program-folder"_s, dir.path(), u"cities"_s, u"河北"_s}, &out), 0);
    QCOMPARE(out, u"石家庄\n"_s);
    QCOMPARE(RunCli({u"--program-folder"_s, dir.path(), u"formulas"_s, u"河北"_s, u"石家庄"_s}, &out), 0);
    QCOMPARE(
        out,
        u"[河北-石家庄] 共包括1个公式\n公式一 自定义\tq=1600(1+0.8lgP)/(t+10)^0.7 (L/s.ha)\t50001\t自定义\n"_s);
}

void TestCliFormulas::unknownRegion_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("province") << QStringList{u"cities"_s, u"河北"_s} << u"出错：没有找到省/直辖市“河北”\n"_s;
    // The city message is prefixed with the province name.
    QTest::newRow("city") << QStringList{u"intensity"_s, u"上海"_s, u"浦东"_s, u"-P"_s,
                                         u"5"_s,         u"-t"_s,   u"10"_s}
                          << u"出错：上海没有找到市/地“浦东”\n"_s;
}

void TestCliFormulas::unknownRegion()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    QString out, err;
    QCOMPARE(RunCli(args, &out, &err), 1);
    QCOMPARE(err, message);
    QVERIFY(out.isEmpty());
}

void TestCliFormulas::formulasOfSingleFormulaCity()
{
    QString out;
    QCOMPARE(RunCli({u"formulas"_s, u"上海"_s, u"上海"_s}, &out), 0);
    // One formula per line, tab-separated: label, formula text, id and source.
    QCOMPARE(out,
             u"[上海-上海] 共包括1个公式\n公式一 总公式\tq=1600(1+0.846lgP)/(t+7.0)^0.656 (L/s.ha)\t301\t"
             u"上海市地方标准《暴雨强度公式与设计雨型标准》DB31/T 1043-2017，2017年\n"_s);
}

void TestCliFormulas::formulasOfAutomaticCity()
{
    const QString city = u"深圳（西部流域）"_s;
    QString out, err;
    QCOMPARE(RunCli({u"formulas"_s, u"广东"_s, city}, &out, &err), 0);
    QStringList lines = out.split(u'\n', Qt::SkipEmptyParts);
    // The caption and one line per formula; the spare item "临时" is no formula and has no line.
    QCOMPARE(lines.size(), 12);
    QCOMPARE(lines.first(), u"[广东-深圳（西部流域）] 共包括11个公式 [按P-t自动选择]"_s);
    const QString source =
        u"深圳市气象局、深圳市规划和自然资源局、深圳市水务局《深圳市分流域暴雨强度公式及查算图表（2024版）》，2024年12月"_s;
    QCOMPARE(lines.at(1), u"公式一 P=1年 t≤180min\tq=12140.566/(t+33.494)^1.016 (L/s.ha)\t1001\t"_s + source);
    QVERIFY(lines.last().startsWith(u"公式十一 10≤P≤100年 t≤180min\t"_s));
    for (const QString &line : lines.mid(1)) {
        // Every formula line has exactly four tab-separated fields.
        QCOMPARE(line.split(u'\t').size(), 4);
        QVERIFY2(line.endsWith(u'\t' + source), qPrintable(line));
    }
    QVERIFY(!out.contains(u"临时"_s));

    // The main-formula option drops the spare item and the interval formulas (P in n).
    QCOMPARE(RunCli({u"formulas"_s, u"广东"_s, city, u"--main-formula-only"_s}, &out, &err), 0);
    lines = out.split(u'\n', Qt::SkipEmptyParts);
    // Caption plus 9 formulas: two interval formulas and the spare item are dropped.
    QCOMPARE(lines.size(), 10);
    QVERIFY(!out.contains(u"临时"_s));
    QVERIFY(lines.last().startsWith(u"公式九 P=100年 t≤180min\t"_s));
    QVERIFY(err.isEmpty());
}

void TestCliFormulas::intensity_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("formula");
    QTest::addColumn<double>("q");

    // q = 1600(1 + 0.846 lg 5)/(10 + 7)^0.656.
    QTest::newRow("上海 P=5 t=10") << QStringList{u"上海"_s, u"上海"_s, u"-P"_s, u"5"_s, u"-t"_s, u"10"_s}
                                   << u"公式：q=1600(1+0.846lgP)/(t+7.0)^0.656 (L/s.ha)"_s
                                   << 1600 * (1 + 0.846 * std::log10(5.0)) / std::pow(17.0, 0.656);
    // P = 5 and t = 10 select the formula 8777.687/(t + 29.351)^0.821, giving
    // 8777.687/39.351^0.821.
    QTest::newRow("深圳 P=5 t=10 by its condition")
        << QStringList{u"广东"_s, u"深圳（西部流域）"_s, u"-P"_s, u"5"_s, u"-t"_s, u"10"_s}
        << u"公式：q=8777.687/(t+29.351)^0.821 (L/s.ha)"_s << 8777.687 / std::pow(39.351, 0.821);
}

void TestCliFormulas::intensity()
{
    QFETCH(QStringList, args);
    QFETCH(QString, formula);
    QFETCH(double, q);
    QString out, err;
    QCOMPARE(RunCli(QStringList{u"intensity"_s} + args, &out, &err), 0);
    const QStringList lines = out.split(u'\n', Qt::SkipEmptyParts);
    // Four lines: the formula, q, then two values checked as q × 0.006 and q × 0.36.
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines.at(0), formula);
    QVERIFY(lines.at(1).startsWith(u"q = "_s) && lines.at(1).endsWith(u" L/s.ha"_s));
    EXPECT_NEAR(valueOf(lines.at(1)), q, 1e-13, 1e-12);
    EXPECT_NEAR(valueOf(lines.at(2)), q * 0.006, 1e-13, 1e-12);
    EXPECT_NEAR(valueOf(lines.at(3)), q * 0.36, 1e-13, 1e-12);
}

void TestCliFormulas::invalidReturnPeriod()
{
    QString out, err;
    // A negative return period is refused with status 1 and nothing on stdout.
    QCOMPARE(RunCli({u"intensity"_s, u"上海"_s, u"上海"_s, u"-P"_s, u"-1"_s, u"-t"_s, u"10"_s}, &out, &err),
             1);
    QCOMPARE(err, u"出错：[重现期P]数值有误，请检查！\n"_s);
    QVERIFY(out.isEmpty());
}

void TestCliFormulas::exitStatusTellsScripts_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out"); // a piece of stdout; empty: nothing on stdout
    QTest::addColumn<QString>("err"); // a piece of stderr; empty: nothing on stderr
    // 四型市 exists only in the fixture built in exitStatusTellsScripts, with periods 2, 5 and 10.
    const QStringList listCity = {u"测试省"_s, u"四型市"_s};
    // No formula holds for the inputs: nothing was computed.
    QTest::newRow("intensity without formula")
        << QStringList{u"intensity"_s, u"广东"_s, u"深圳（西部流域）"_s, u"-P"_s, u"5"_s, u"-t"_s, u"200"_s}
        << 1 << QString() << u"没有对应的公式"_s;
    QTest::newRow("calc without formula")
        << QStringList{u"calc"_s, u"--mode"_s, u"3"_s, u"广东"_s, u"深圳（西部流域）"_s, u"-t"_s, u"200"_s}
        << 1 << QString() << u"没有对应的公式"_s;
    // A city whose periods come from its formulas: without -P its first one, as the window takes it.
    QTest::newRow("intensity takes the first period")
        << QStringList{u"intensity"_s} + listCity + QStringList{u"-t"_s, u"10"_s} << 0 << u"q=1200"_s
        << QString();
    QTest::newRow("calc takes the first period")
        << QStringList{u"calc"_s, u"--mode"_s, u"3"_s} + listCity << 0 << u"重现期 P = 2年"_s << QString();
    QTest::newRow("a listed period") << QStringList{u"intensity"_s} + listCity +
                                            QStringList{u"-P"_s, u"10.0"_s, u"-t"_s, u"10"_s}
                                     << 0 << u"q=2000"_s << QString();
    QTest::newRow("a period not listed")
        << QStringList{u"intensity"_s} + listCity + QStringList{u"-P"_s, u"3"_s, u"-t"_s, u"10"_s} << 1
        << QString() << u"出错：四型市的公式只有以下重现期：2、5、10（年），没有P=3"_s;
    // 普通市 has a single plain row with no period list, so leaving out -P is a usage error there.
    QTest::newRow("-P still needed elsewhere")
        << QStringList{u"intensity"_s, u"测试省"_s, u"普通市"_s, u"-t"_s, u"10"_s} << 2 << QString()
        << u"用法"_s;
}

void TestCliFormulas::exitStatusTellsScripts()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    FixtureCatalogue fixture;
    QList<QStringList> rows;
    // One row per period with a1 = 1000 + 100P: 1200, 1500 and 2000. That is why P = 2 shows
    // q=1200 and P = 10 shows q=2000.
    for (const QString &P : {u"2"_s, u"5"_s, u"10"_s}) {
        QStringList row =
            StormRow(P, u"测试省"_s, u"四型市"_s, u"P="_s + P + u"年"_s, u"P="_s + P, QString(), P);
        // Overwrites the third column with that a1; the fourth column is set to 0.
        row[2] = QString::number(1000 + P.toInt() * 100);
        row[3] = u"0"_s;
        rows << row;
    }
    rows << StormRow(u"20"_s, u"测试省"_s, u"普通市"_s);
    fixture.storm(rows).autocity({{u"1"_s, u"四型市"_s, u"测试省"_s, u"4"_s}});
    fixture.pipe({{u"测试管"_s, u"塑料管"_s, u"100|200"_s, u"100|200"_s, u"DN"_s, u"0.013"_s}});
    const SessionOptions options = fixture.sessionOptions();
    // The real catalogue for its own cities, the fixture for the list city.
    const bool ownCity = args.contains(u"测试省"_s);
    const QStringList common = ownCity ? QStringList{u"--site"_s,           options.siteFile,
                                                     u"--catalogue"_s,      options.catalogueSource,
                                                     u"--program-folder"_s, options.programFolder}
                                       : QStringList();
    QString stdoutText, stderrText;
    QCOMPARE(RunCli(common + args, &stdoutText, &stderrText), exitCode);
    // An empty expected piece requires an empty stream; otherwise the stream only has to contain
    // it.
    if (out.isEmpty())
        QVERIFY2(stdoutText.isEmpty(), qPrintable(stdoutText));
    else
        QVERIFY2(stdoutText.contains(out), qPrintable(stdoutText));
    if (err.isEmpty())
        QVERIFY2(stderrText.isEmpty(), qPrintable(stderrText));
    else
        QVERIFY2(stderrText.contains(err), qPrintable(stderrText));
}

void TestCliFormulas::missingDuration()
{
    // Without -t, intensity is a usage error with status 2.
    QCOMPARE(RunCli({u"intensity"_s, u"上海"_s, u"上海"_s, u"-P"_s, u"5"_s}), 2);
}

void TestCliFormulas::formulaKIsTheKthLineOfFormulas_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("formula"); // how the printed formula starts
    QTest::addColumn<double>("q");
    QTest::addColumn<QString>("err");
    const QStringList beijing{u"北京"_s, u"北京（II区）"_s, u"-P"_s, u"10"_s, u"-t"_s, u"10"_s};
    // 北京（II区）, DB11/T 969-2016, lg 10 = 1. Line 1: q = 591(1 + 0.893 lgP)/(t + 1.859)^0.436, stated
    // for t ≤ 5 min; line 2: q = 1602(1 + 1.037 lgP)/(t + 11.593)^0.681 for 5 < t ≤ 1440 min.
    QTest::newRow("automatic choice without --formula")
        << beijing << u"q=1602"_s << 1602 * (1 + 1.037) / std::pow(10 + 11.593, 0.681) << QString();
    // --formula 1 is used even outside its conditions. The run still ends with 0 and adds the note
    // on stderr.
    QTest::newRow("--formula 1 is taken, with the note")
        << beijing + QStringList{u"--formula"_s, u"1"_s} << u"q=591"_s
        << 591 * (1 + 0.893) / std::pow(10 + 1.859, 0.436)
        << u"注意：P=10年、t=10min 超出该公式的适用条件（t≤5min）\n"_s;
    QTest::newRow("--formula 2 within its conditions")
        << beijing + QStringList{u"--formula"_s, u"2"_s} << u"q=1602"_s
        << 1602 * (1 + 1.037) / std::pow(10 + 11.593, 0.681) << QString();
    // 深圳（西部流域） line 11, 10 ≤ P ≤ 100 a: its parameters depend on P and are evaluated first,
    // each written to 5 decimals: 167A = 167(42.130 − 4.684 ln(P − 6.737)), b = 30.239 −
    // 3.067 ln(P − 4.527), n = 0.848 − 0.068 ln(P − 3.422); q = 167A/(t + b)^n. The evaluator's ln
    // is the logarithm to the base 2.71828.
    const double P = 500, t = 10;
    // Rounds to 5 decimals, as each parameter is written before q is computed.
    auto five = [](double x) { return std::round(x * 1e5) / 1e5; };
    auto ln = [](double x) { return std::log(x) / std::log(2.71828); };
    const double A = five(167 * (42.130 - 4.684 * ln(P - 6.737)));
    const double b = five(30.239 - 3.067 * ln(P - 4.527));
    const double n = five(0.848 - 0.068 * ln(P - 3.422));
    QTest::newRow("P beyond the chosen formula's range")
        << QStringList{u"广东"_s, u"深圳（西部流域）"_s, u"-P"_s, u"500"_s, u"-t"_s,
                       u"10"_s,   u"--formula"_s,        u"11"_s}
        << u"q="_s << A / std::pow(t + b, n)
        << u"注意：P=500年、t=10min 超出该公式的适用条件（10≤P≤100年 t≤180min）\n"_s;
}

// --formula K counts the lines `formulas` prints; for a city that chooses by P and t it takes that
// formula for the run, and says so on stderr when P or t lie outside its conditions (exit 0).
void TestCliFormulas::formulaKIsTheKthLineOfFormulas()
{
    QFETCH(QStringList, args);
    QFETCH(QString, formula);
    QFETCH(double, q);
    QFETCH(QString, err);
    QString out, error;
    QCOMPARE(RunCli(QStringList{u"intensity"_s} + args, &out, &error), 0);
    QCOMPARE(error, err);
    const QStringList lines = out.split(u'\n', Qt::SkipEmptyParts);
    QVERIFY2(lines.value(0).startsWith(u"公式："_s + formula), qPrintable(out));
    EXPECT_NEAR(valueOf(lines.value(1)), q, 1e-13, 1e-12);

    // calc takes the same formula, and its text carries the note that stderr repeats.
    const qsizetype formulaAt = args.indexOf(u"--formula"_s);
    if (formulaAt < 0)
        return;
    QStringList calc{u"calc"_s, u"--mode"_s, u"3"_s};
    calc << args;
    QCOMPARE(RunCli(calc, &out, &error), 0);
    QCOMPARE(error, err);
    // calc prints the formula under its heading, indented by six spaces.
    QVERIFY2(out.contains(u"暴雨强度公式：\n      "_s + formula), qPrintable(out));
    if (!err.isEmpty())
        QVERIFY2(out.contains(err), qPrintable(out));

    // The K-th line of formulas names the formula taken.
    QString listed;
    QCOMPARE(RunCli({u"formulas"_s, args.at(0), args.at(1)}, &listed), 0);
    const int k = args.at(formulaAt + 1).toInt();
    QVERIFY(listed.split(u'\n').value(k).section(u'\t', 1, 1).startsWith(formula));
}

void TestCliFormulas::idfTakesTheChosenFormula()
{
    // Period 1 and durations 5 and 10 give a table with two value rows.
    const QStringList beijing{u"idf"_s, u"北京"_s,        u"北京（II区）"_s, u"--periods"_s,
                              u"1"_s,   u"--durations"_s, u"5,10"_s};
    // P = 1, lg 1 = 0: line 1 gives 591/(t + 1.859)^0.436, line 2 1602/(t + 11.593)^0.681.
    auto cells = [](const QString &out) {
        // The third and fourth output lines are the t = 5 and t = 10 rows. The second tab field
        // holds the value, rounded to 2 decimals.
        const QStringList lines = out.split(u'\n', Qt::SkipEmptyParts);
        return QList<double>{lines.value(2).section(u'\t', 1, 1).toDouble(),
                             lines.value(3).section(u'\t', 1, 1).toDouble()};
    };
    QString out, err;
    QCOMPARE(RunCli(beijing, &out, &err), 0);
    QCOMPARE(err, QString());
    QCOMPARE(cells(out), (QList<double>{std::round(591 / std::pow(5 + 1.859, 0.436) * 100) / 100,
                                        std::round(1602 / std::pow(10 + 11.593, 0.681) * 100) / 100}));
    QCOMPARE(RunCli(beijing + QStringList{u"--formula"_s, u"1"_s}, &out, &err), 0);
    QCOMPARE(err, u"注意：表中1格的P、t超出该公式的适用条件（t≤5min）\n"_s);
    QCOMPARE(cells(out), (QList<double>{std::round(591 / std::pow(5 + 1.859, 0.436) * 100) / 100,
                                        std::round(591 / std::pow(10 + 1.859, 0.436) * 100) / 100}));
}

QTEST_APPLESS_MAIN(TestCliFormulas)
#include "tst_cli_formulas.moc"
