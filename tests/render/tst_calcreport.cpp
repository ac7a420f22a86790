// The PDF calculation report read back with poppler's tools: every segment, the formula's source
// and the clauses can be found as text, the pages are numbered, and every font travels with it.

#include "ProgramOutput.h"

#include "CalcReport.h"
#include "LanhengError.h"
#include "network/SegmentTable.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A trunk of `trunk` segments Y1 → Y(trunk+1) with a branch B1 → B2 → Y3; levels when asked.
QList<QStringList> network(int trunk, bool levels)
{
    // Each row starts as kColumns empty strings. Without levels, the six level columns stay empty.
    QList<QStringList> rows;
    const auto add = [&rows, levels](const QString &start, const QString &end, double ground, double invert) {
        QStringList row(SegmentTable::kColumns);
        row[SegmentTable::Number] = start + u'-' + end;
        row[SegmentTable::Length] = u"40.00"_s;
        row[SegmentTable::FlowTime] = u"0.800"_s;
        row[SegmentTable::DesignFlow] = u"210.50"_s;
        row[SegmentTable::Material] = u"钢筋混凝土管"_s;
        row[SegmentTable::Diameter] = u"DN500"_s;
        row[SegmentTable::InnerDiameter] = u"500"_s;
        row[SegmentTable::Slope] = u"2.0"_s;
        row[SegmentTable::Velocity] = u"0.95"_s;
        row[SegmentTable::Fall] = u"0.080"_s;
        row[SegmentTable::StartNode] = start;
        row[SegmentTable::EndNode] = end;
        if (levels) {
            row[SegmentTable::GroundStart] = QString::number(ground, 'f', 3);
            row[SegmentTable::GroundEnd] = QString::number(ground - 0.05, 'f', 3);
            row[SegmentTable::InvertStart] = QString::number(invert, 'f', 3);
            row[SegmentTable::InvertEnd] = QString::number(invert - 0.08, 'f', 3);
            // Depths follow from the levels: B1 starts at 20.200 − 18.900 = 1.300 and ends at
            // 20.150 − 18.820 = 1.330.
            row[SegmentTable::DepthStart] = QString::number(ground - invert, 'f', 3);
            row[SegmentTable::DepthEnd] = QString::number(ground - 0.05 - invert + 0.08, 'f', 3);
        }
        rows.append(row);
    };
    // The branch rows come first, so trunk rows start at index 2. For trunk 8, B1→B2→Y3→…→Y9 is 2
    // + 6 = 8 segments, as long as Y1→Y9.
    add(u"B1"_s, u"B2"_s, 20.2, 18.9);
    add(u"B2"_s, u"Y3"_s, 20.15, 18.82);
    for (int i = 1; i <= trunk; ++i)
        add(u"Y%1"_s.arg(i), u"Y%1"_s.arg(i + 1), 20.0 - 0.05 * (i - 1), 18.7 - 0.08 * (i - 1));
    return rows;
}

CalcReportData reportOf(const QList<QStringList> &rows)
{
    CalcReportData data;
    data.date = u"2026-12-16"_s;
    data.project.name = u"某路雨水工程"_s;
    data.headers = SegmentTable::headers();
    data.rows = rows;
    data.totalLength = u"1000.00"_s;
    data.totalArea = u"12.3456"_s;
    CalcBookBasis &b = data.basis;
    b.region = u"广东省-广州市"_s;
    b.formulaText = u"q=3618.427(1+0.438lgP)/(t+11.259)^0.750"_s;
    b.formulaSource = u"广州市暴雨强度公式编制技术报告2022"_s;
    b.formulaCondition = u"P=2~100年"_s;
    b.t1 = u"10 min"_s;
    b.defaultSlope = u"3.0‰"_s;
    b.diameterBasis = u"按内径计算"_s;
    b.catalogue = u"Ver9.9，最后更新：2026-01-01"_s;
    b.program = u"澜衡 2.13"_s;
    b.standards = {u"GB 50014-2021 室外排水设计标准"_s};
    DesignFinding low;
    // Rows 3 and 5 are the trunk segments Y2-Y3 and Y4-Y5, so trunk must be at least 4. The
    // segment name is read from column 0 of that row.
    low.row = 3;
    low.segment = rows.at(3).at(0);
    low.text = u"流速0.70 m/s，低于满流最小流速0.75 m/s"_s;
    low.clause = u"GB 50014-2021 第5.2.7条"_s;
    DesignFinding over;
    // Only this finding is marked Error. The other keeps the default level, and the report labels
    // them 注意1 and 错误2.
    over.level = DesignFinding::Error;
    over.row = 5;
    over.segment = rows.at(5).at(0);
    over.text = u"设计流量超过管道输水能力"_s;
    over.clause = u"GB 50014-2021 第5.2.4条"_s;
    b.findings = {low, over};
    data.settings = CalcReportSettingsOf(LineSettings());
    // The drawing is built from the same rows and findings as the table.
    data.drawing = NetworkDrawingDataOf(rows, b.findings);
    return data;
}

} // namespace

class TestCalcReport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void textAndFonts_data();
    void textAndFonts();
    void failedWriteLeavesNoFile();
};

void TestCalcReport::textAndFonts_data()
{
    QTest::addColumn<int>("trunk");
    QTest::addColumn<bool>("levels");
    QTest::addColumn<QList<int>>("extraHeads");
    // Enough segments for the table to run over three pages.
    QTest::newRow("levels, two profiles") << 150 << true << QList<int>{2};
    // Eight segments still hold both findings' rows; they test the report without levels and
    // without extra heads.
    QTest::newRow("no levels") << 8 << false << QList<int>{};
}

void TestCalcReport::textAndFonts()
{
    QFETCH(int, trunk);
    QFETCH(bool, levels);
    QFETCH(QList<int>, extraHeads);
    CalcReportData data = reportOf(network(trunk, levels));
    data.extraHeads = extraHeads;
    QTemporaryDir dir;
    const QString file = dir.filePath(u"report.pdf"_s);
    int pages = 0;
    {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(BuildCalcReport(data, &pages));
    }

    const QString text = ProgramOutput(u"pdftotext"_s, {file, u"-"_s});
    QVERIFY(!text.isEmpty());
    // pdftotext keeps or drops the blanks between runs as their spacing suggests.
    const QString flat = QString(text).remove(u' ');

    QVERIFY(text.contains(CalcReportDefaultTitle()));
    QVERIFY(text.contains(u"某路雨水工程"_s));
    QVERIFY(text.contains(data.basis.formulaSource));
    QVERIFY(text.contains(u"管顶平接"_s));
    QVERIFY(text.contains(u"Ver9.9"_s));
    for (const DesignFinding &f : data.basis.findings) {
        QVERIFY2(text.contains(f.clause), qPrintable(f.clause));
        QVERIFY2(text.contains(f.text), qPrintable(f.text));
    }
    QVERIFY(text.contains(u"注意1"_s));
    QVERIFY(text.contains(u"错误2"_s));
    for (const QStringList &row : data.rows)
        QVERIFY2(text.contains(row.at(0)), qPrintable(row.at(0)));
    // The table's header on every page of the table: pdftotext ends each page with a form feed.
    int tablePages = 0;
    // Only pages that carry the table's heading count, and each of them must repeat the column
    // headers.
    for (const QString &page : text.split(u'\f')) {
        if (!page.contains(u"二、管段计算表"_s))
            continue;
        ++tablePages;
        QVERIFY(page.contains(u"管段编号"_s));
        QVERIFY(page.contains(u"设计流"_s));
    }
    // 150 trunk segments must fill at least three table pages. The short network needs only one.
    QVERIFY(tablePages >= (trunk > 100 ? 3 : 1));
    // With 4 pages, "第1页共4页" through "第4页共4页" must appear. They are matched in the blank-free text
    // because the spacing varies.
    for (int p = 1; p <= pages; ++p)
        QVERIFY2(flat.contains(u"第%1页共%2页"_s.arg(p).arg(pages)), qPrintable(QString::number(p)));
    // No footer may claim one page more than the builder reported.
    QVERIFY(!flat.contains(u"共%1页"_s.arg(pages + 1)));
    const QString pdfinfo = ProgramOutput(u"pdfinfo"_s, {file});
    // The page count from pdfinfo must match the count the builder returned.
    QVERIFY(pdfinfo.contains(QRegularExpression(u"Pages:\\s+%1\\n"_s.arg(pages))));
    QVERIFY2(pdfinfo.contains(u"1191 x 842 pts (A3)"_s), qPrintable(pdfinfo)); // landscape

    if (levels) {
        // The main path (the first of two equally long) and the chosen one.
        QVERIFY(flat.contains(u"纵断面图B1→Y%1"_s.arg(trunk + 1)));
        QVERIFY(flat.contains(u"纵断面图Y1→Y%1"_s.arg(trunk + 1)));
        // 18.900 is B1's start invert, written with three decimals.
        QVERIFY(text.contains(u"18.900"_s));
    } else {
        QVERIFY(text.contains(u"纵断面图从略"_s));
        QVERIFY(text.contains(u"没有地面标高"_s));
    }

    const QString fonts = ProgramOutput(u"pdffonts"_s, {file});
    // The pdffonts output has a header line and a rule line, then one line per font. The "emb"
    // column is located from its offset in the header.
    const QStringList lines = fonts.split(u'\n', Qt::SkipEmptyParts);
    QVERIFY(lines.size() > 2);
    const qsizetype emb = lines.first().indexOf(u"emb"_s);
    QVERIFY(emb > 0);
    for (const QString &line : lines.mid(2))
        QVERIFY2(line.mid(emb, 3) == u"yes"_s, qPrintable(line));
}

void TestCalcReport::failedWriteLeavesNoFile()
{
    QTemporaryDir dir;
    const QString old = dir.filePath(u"old.pdf"_s);
    {
        QFile f(old);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    const CalcReportData data = reportOf(network(6, true));
    // A target inside a folder that does not exist must raise LanhengError.
    QVERIFY_THROWS_EXCEPTION(LanhengError, ExportCalcReport(data, dir.filePath(u"missing/report.pdf"_s)));
    ExportCalcReport(data, old);
    QFile f(old);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().startsWith("%PDF"));
    // Neither the failed export nor the overwrite leaves any other file in the folder.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"old.pdf"_s});
}

QTEST_MAIN(TestCalcReport)
#include "tst_calcreport.moc"
