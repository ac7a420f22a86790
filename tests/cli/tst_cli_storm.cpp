// lanheng-cli storm: one 上海 storm checked against values worked out by hand from the city's
// formula, the CSV and SWMM files it writes, and the refused inputs.

#include "TestSupport.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Base arguments for one 上海 storm: P = 5, D = 60 min, Δt = 10 min, r = 0.4. The other tests append
// options to it or replace a value in it, and refusals() finds an option by its name, so each
// option appears only once here.
const QStringList kShanghai{u"storm"_s, u"上海"_s,   u"上海"_s, u"-P"_s,     u"5"_s,  u"--duration"_s,
                            u"60"_s,    u"--step"_s, u"10"_s,   u"--peak"_s, u"0.4"_s};

// The storm table's data rows: the lines after the header row and before the total line. Lines
// before the header are skipped. If the header never appears, the result is empty, so a comparison
// against expected rows fails instead of passing by accident.
QStringList tableRows(const QString &out)
{
    QStringList rows;
    bool inTable = false;
    for (const QString &line : out.split(u'\n', Qt::SkipEmptyParts)) {
        // Stops before the total line, so the total is never taken as a row.
        if (line.startsWith(u"总降雨量"_s))
            break;
        if (inTable)
            rows << line;
        // Set only after the append, so the header line itself is left out. Once set, it stays
        // true for all later lines.
        inTable = inTable || line == u"时段\t开始min\t结束min\t雨强mm/min\t降雨量mm\t累计降雨量mm"_s;
    }
    return rows;
}

} // namespace

// Each slot runs lanheng-cli storm, using kShanghai or a variant of it, and checks stdout, stderr,
// the exit code and the files written.
class TestCliStorm : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void shanghaiByHand();
    void sampledAtTheStepsEnds();
    void csvAndSwmmFiles();
    void refusals_data();
    void refusals();
    void listedPeriodsOnly();

private:
    // One temporary folder for the CSV and SWMM files of every slot. refusals() also checks in it
    // that a refused run writes no CSV.
    QTemporaryDir m_dir;
};

void TestCliStorm::shanghaiByHand()
{
    // 上海, DB31/T 1043-2017 (catalogue id 301): q = 1600(1 + 0.846 lgP)/(t + 7)^0.656 L/(s·ha).
    // P = 5: lg 5 = 0.698970, 1 + 0.846 × 0.698970 = 1.591329, × 1600 = 2546.126 L/(s·ha)·minⁿ;
    // ÷ 167 → A = 15.246262 mm/min·minⁿ, so H(x) = 15.246262·x/(x + 7)^0.656 mm.
    //   H(60) = 15.246262 × 60 / 67^0.656    = 914.7757 / 15.772665 = 57.997539
    //   H(35) = 15.246262 × 35 / 42^0.656    = 533.6192 / 11.610516 = 45.959987
    //   H(10) = 15.246262 × 10 / 17^0.656    = 152.4626 / 6.414673  = 23.767795
    //   H(26⅔) = 15.246262 × 26.6667 / 33.6667^0.656 = 406.5670 / 10.042533 = 40.484506
    //   H(43⅓) = 15.246262 × 43.3333 / 50.3333^0.656 = 660.6714 / 13.074267 = 50.532193
    // D = 60, Δt = 10, r = 0.4: the peak at 24 min. Before it x = (24 − t)/0.4: t = 0, 10, 20 → 60, 35, 10;
    // after it x = (t − 24)/0.6: t = 30, 40, 50, 60 → 10, 26⅔, 43⅓, 60.
    //   1:  0.4 × (57.997539 − 45.959987) = 4.815021
    //   2:  0.4 × (45.959987 − 23.767795) = 8.876877
    //   3:  0.4 × 23.767795 + 0.6 × 23.767795 = 23.767795  (the step across the peak takes both parts)
    //   4:  0.6 × (40.484506 − 23.767795) = 10.030027
    //   5:  0.6 × (50.532193 − 40.484506) = 6.028612
    //   6:  0.6 × (57.997539 − 50.532193) = 4.479208
    // The steps sum to H(60) = 57.997539 mm; the intensity is the depth ÷ 10 min.
    QString out, err;
    // A good run exits 0 with nothing on stderr, so the warnings and the errors checked in
    // refusals() stay apart from the results.
    QCOMPARE(RunCli(kShanghai, &out, &err), 0);
    QVERIFY2(err.isEmpty(), qPrintable(err));
    QVERIFY(out.contains(u"公式：q=1600(1+0.846lgP)/(t+7.0)^0.656 (L/s.ha)"_s));
    QVERIFY(out.contains(u"DB31/T 1043-2017"_s));
    QVERIFY(out.contains(u"÷167"_s));
    QVERIFY(out.contains(u"重现期P=5年  降雨历时D=60min  时段Δt=10min  雨峰位置系数r=0.4"_s));
    QVERIFY(out.contains(u"方法：平均（average）"_s));
    // The columns are the step, its start and end, the intensity, the depth and the running total.
    // For example, step 3: 23.768 ÷ 10 gives 2.377 mm/min, and 13.692 + 23.768 gives 37.460.
    QCOMPARE(tableRows(out), (QStringList{
                                 u"1\t0\t10\t0.482\t4.815\t4.815"_s,
                                 u"2\t10\t20\t0.888\t8.877\t13.692"_s,
                                 u"3\t20\t30\t2.377\t23.768\t37.460"_s,
                                 u"4\t30\t40\t1.003\t10.030\t47.490"_s,
                                 u"5\t40\t50\t0.603\t6.029\t53.518"_s,
                                 u"6\t50\t60\t0.448\t4.479\t57.998"_s,
                             }));
    // endsWith also proves that the total is the last line printed.
    QVERIFY(out.endsWith(u"总降雨量：57.998 mm\n"_s));
}

void TestCliStorm::sampledAtTheStepsEnds()
{
    // The same storm by the end-point method: dH/dx = (A(1 − n)x + Ab)/(x + b)^(n + 1), with
    // A(1 − n) = 15.246262 × 0.344 = 5.244714 and Ab = 15.246262 × 7 = 106.723836.
    //   step 3 ends at 30 min, x = 10:  (52.447142 + 106.723836)/17^1.656    = 159.170978/109.049433
    //   = 1.459622 step 4 ends at 40 min, x = 26⅔: (139.859046 + 106.723836)/33.6667^1.656 =
    //   246.582882/338.098619 = 0.729322
    // Depths × 10 min: 14.596 and 7.293 mm.
    QString out;
    // Same storm and table shape. Only the method changes, so only the depths of the steps change.
    QCOMPARE(RunCli(kShanghai + QStringList{u"--method"_s, u"sample"_s}, &out), 0);
    QVERIFY(out.contains(u"方法：端点（sample）"_s));
    const QStringList rows = tableRows(out);
    QCOMPARE(rows.size(), 6);
    // Fields 3 and 4 (intensity and depth), joined by a tab. Row 2 is step 3, the step that
    // crosses the peak.
    QCOMPARE(rows.at(2).section(u'\t', 3, 4), u"1.460\t14.596"_s);
    QCOMPARE(rows.at(3).section(u'\t', 3, 4), u"0.729\t7.293"_s);
}

void TestCliStorm::csvAndSwmmFiles()
{
    const QString csv = m_dir.filePath(u"雨型.csv"_s);
    const QString inp = m_dir.filePath(u"storm.inp"_s);
    QString out;
    // Both files are asked for in one run, so a single computation feeds both.
    QCOMPARE(RunCli(kShanghai + QStringList{u"--csv"_s, csv, u"--swmm"_s, inp}, &out), 0);

    QFile csvFile(csv);
    QVERIFY(csvFile.open(QIODevice::ReadOnly));
    const QByteArray csvBytes = csvFile.readAll();
    // The CSV begins with the UTF-8 byte order mark. mid(3) drops those three bytes before
    // decoding.
    QVERIFY(csvBytes.startsWith("\xEF\xBB\xBF"));
    // Rows end in CRLF. SkipEmptyParts drops the empty piece after the final CRLF.
    const QStringList csvLines = QString::fromUtf8(csvBytes.mid(3)).split(u"\r\n"_s, Qt::SkipEmptyParts);
    // One header line plus six steps.
    QCOMPARE(csvLines.size(), 7);
    QCOMPARE(csvLines.first(), u"时段,开始min,结束min,雨强mm/min,降雨量mm,累计降雨量mm"_s);
    // Index 3 is step 3, because index 0 is the header.
    QCOMPARE(csvLines.at(3), u"3,20,30,2.377,23.768,37.460"_s);

    // The fragment read as SWMM reads it: sections in brackets, ';' comments, fields split on blanks.
    QFile inpFile(inp);
    QVERIFY(inpFile.open(QIODevice::ReadOnly));
    const QByteArray inpBytes = inpFile.readAll();
    // Every byte must be below 0x80. That is why fromLatin1 below can decode the file without
    // loss.
    for (const char ch : inpBytes)
        QVERIFY2(static_cast<unsigned char>(ch) < 0x80, "the fragment is plain ASCII");
    QHash<QString, QList<QStringList>> sections;
    QString section;
    for (const QString &raw : QString::fromLatin1(inpBytes).split(u'\n')) {
        // Everything after ';' is a comment. A line holding only a comment becomes empty and is
        // skipped.
        const QString line = raw.section(u';', 0, 0).trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith(u'[')) {
            section = line;
            continue;
        }
        // A data line before any section header fails the test and shows that line.
        QVERIFY2(!section.isEmpty(), qPrintable(line));
        sections[section] << line.split(QRegularExpression(u"\\s+"_s));
    }
    // Exactly two sections, [RAINGAGES] and [TIMESERIES], are expected.
    QCOMPARE(sections.keys().size(), 2);
    const QList<QStringList> gauges = sections.value(u"[RAINGAGES]"_s);
    QCOMPARE(gauges.size(), 1);
    const QStringList gauge = gauges.first();
    // Six fields. Field 1 is the rain format, field 2 the interval, field 4 the source kind and
    // field 5 the series name. Fields 0 and 3 are not checked.
    QCOMPARE(gauge.size(), 6);
    QCOMPARE(gauge.at(1), u"INTENSITY"_s);
    QCOMPARE(gauge.at(2), u"0:10"_s);
    QCOMPARE(gauge.at(4), u"TIMESERIES"_s);
    const QList<QStringList> series = sections.value(u"[TIMESERIES]"_s);
    QCOMPARE(series.size(), 6);
    // mm/min × 60 at each step's start: step 3 holds 23.767795 mm in 10 min = 142.607 mm/h.
    const QStringList times{u"0:00"_s, u"0:10"_s, u"0:20"_s, u"0:30"_s, u"0:40"_s, u"0:50"_s};
    for (int k = 0; k < 6; ++k) {
        QCOMPARE(series.at(k).size(), 3);
        // Each series line names the series the gauge points to.
        QCOMPARE(series.at(k).at(0), gauge.at(5));
        QCOMPARE(series.at(k).at(1), times.at(k));
    }
    // 23.767795 mm over 10 min gives 2.3767795 mm/min, and × 60 gives 142.607 mm/h.
    QCOMPARE(series.at(2).at(2), u"142.607"_s);
    QCOMPARE(series.at(0).at(2), u"28.890"_s); // 4.815021 × 6
}

void TestCliStorm::refusals_data()
{
    // The option is looked up by its name. If it is absent from kShanghai, both entries are
    // appended. A null value removes the option and its value.
    QTest::addColumn<QStringList>("replace"); // option, value; an empty value drops the option
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::newRow("r 0") << QStringList{u"--peak"_s, u"0"_s} << 1 << u"雨峰位置系数r应大于0且小于1"_s;
    QTest::newRow("r 1") << QStringList{u"--peak"_s, u"1"_s} << 1 << u"雨峰位置系数r应大于0且小于1"_s;
    QTest::newRow("r text") << QStringList{u"--peak"_s, u"abc"_s} << 1
                            << u"雨峰位置系数r（--peak）数值有误：abc"_s;
    QTest::newRow("step 7") << QStringList{u"--step"_s, u"7"_s} << 1
                            << u"时段Δt=7min不能整除降雨历时D=60min"_s;
    QTest::newRow("step 0") << QStringList{u"--step"_s, u"0"_s} << 1 << u"时段Δt必须大于0"_s;
    QTest::newRow("D negative") << QStringList{u"--duration"_s, u"-60"_s} << 1 << u"降雨历时D必须大于0"_s;
    QTest::newRow("D above a day") << QStringList{u"--duration"_s, u"1500"_s} << 1
                                   << u"降雨历时D不能超过1440min"_s;
    // P = 0 passes the parsing of the number but is refused later, with the bracketed message.
    QTest::newRow("P 0") << QStringList{u"-P"_s, u"0"_s} << 1 << u"[重现期P]数值有误"_s;
    QTest::newRow("P text") << QStringList{u"-P"_s, u"五"_s} << 1 << u"重现期P（-P）数值有误：五"_s;
    // Without --peak, the command line is incomplete: exit 2 and the usage text, not exit 1.
    QTest::newRow("no peak") << QStringList{u"--peak"_s, QString()} << 2 << u"用法：lanheng-cli storm"_s;
    QTest::newRow("method") << QStringList{u"--method"_s, u"mean"_s} << 2 << u"方法应为 average 或 sample"_s;
}

void TestCliStorm::refusals()
{
    QFETCH(QStringList, replace);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QStringList args = kShanghai;
    // --method is not in kShanghai, so the "method" row appends it.
    const qsizetype at = args.indexOf(replace.at(0));
    if (at < 0)
        args << replace;
    else if (replace.at(1).isNull())
        args.remove(at, 2);
    else
        args[at + 1] = replace.at(1);
    const QString csv = m_dir.filePath(u"refused.csv"_s);
    // A CSV is asked for on every refused run, so the check below shows that a refusal writes no
    // file.
    args << u"--csv"_s << csv;
    QString out, err;
    QCOMPARE(RunCli(args, &out, &err), exitCode);
    QVERIFY2(err.contains(message), qPrintable(err));
    // A refusal prints nothing on stdout, not even part of a table.
    QVERIFY(out.isEmpty());
    QVERIFY(!QFile::exists(csv));
}

// Cities built in a fixture catalogue, so the storm command's choice among several formulas, and
// its duration limit, can be tested.
void TestCliStorm::listedPeriodsOnly()
{
    // A city whose P is chosen from its formulas' periods (2, 5 and 10 years), and a city whose
    // single formula holds only up to 120 min.
    FixtureCatalogue fixture;
    QList<QStringList> rows;
    // One row for each of 四型市's periods, so that city's valid P values are exactly 2, 5 and 10.
    for (const QString &P : {u"2"_s, u"5"_s, u"10"_s})
        rows << StormRow(P, u"测试省"_s, u"四型市"_s, u"P="_s + P + u"年"_s, u"P="_s + P, QString(), P);
    rows << StormRow(u"20"_s, u"测试省"_s, u"短历时市"_s, u"t≤120min"_s, u"T≤120"_s);
    fixture.storm(rows).autocity(
        {{u"1"_s, u"四型市"_s, u"测试省"_s, u"4"_s}, {u"2"_s, u"短历时市"_s, u"测试省"_s, u"2"_s}});
    const SessionOptions options = fixture.sessionOptions();
    const QStringList common{u"--site"_s,           options.siteFile,
                             u"--catalogue"_s,      options.catalogueSource,
                             u"--program-folder"_s, options.programFolder};
    // D = 120 min and Δt = 5 min. D is exactly 短历时市's limit, but that city is run with 180 min
    // below.
    const QStringList storm{u"--duration"_s, u"120"_s, u"--step"_s, u"5"_s, u"--peak"_s, u"0.4"_s};
    QString out, err;
    // P = 3 lies between the listed periods. It is refused, not interpolated, and the message
    // lists the periods that exist.
    QCOMPARE(RunCli(common + QStringList{u"storm"_s, u"测试省"_s, u"四型市"_s, u"-P"_s, u"3"_s} + storm, &out,
                    &err),
             1);
    QVERIFY2(err.contains(u"出错：四型市的公式只有以下重现期：2、5、10（年），没有P=3"_s), qPrintable(err));
    // P = 5 is listed, so the same city and options succeed.
    QCOMPARE(
        RunCli(common + QStringList{u"storm"_s, u"测试省"_s, u"四型市"_s, u"-P"_s, u"5"_s} + storm, &out), 0);
    QVERIFY(out.contains(u"重现期P=5年"_s));

    // D = 180 min is beyond the city's only formula (t ≤ 120 min), so no formula applies and the
    // run exits 1.
    QCOMPARE(
        RunCli(common + QStringList{u"storm"_s, u"测试省"_s, u"短历时市"_s, u"-P"_s, u"5"_s, u"--duration"_s,
                                    u"180"_s, u"--step"_s, u"5"_s, u"--peak"_s, u"0.4"_s},
               &out, &err),
        1);
    QVERIFY2(err.contains(u"出错：短历时市没有适用于重现期P=5年、降雨历时t=180min的公式"_s), qPrintable(err));
}

QTEST_APPLESS_MAIN(TestCliStorm)
#include "tst_cli_storm.moc"
