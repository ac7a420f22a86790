// lanheng-cli network: a data file computed on the built-in catalogue as mode 4 computes it — the
// printed table equals the core's run with the same inputs — the stops, the refusals, the data
// file and the book written after the run.

#include "TestSupport.h"

#include "base/NumericHelpers.h"
#include "catalogue/PipeMaterials.h"
#include "catalogue/RegionSelection.h"
#include "catalogue/StormFormula.h"
#include "network/DesignChecks.h"
#include "network/DetailDataFile.h"
#include "network/SegmentTable.h"
#include "network/SwmmModel.h"
#include "platform/GbkText.h"
#include "platform/ZipFolder.h"
#include "session/ModeTable.h"
#include "session/NetworkSession.h"
#include "session/SessionStorm.h"

#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using T = SegmentTable;

namespace {

// Used as both the province and the city on every command line and in the in-process session.
const QString kCity = u"上海"_s;

// Builds one input row of T::kColumns empty cells with fixed length 50, P 3.0, ψ 0.650 and no
// extra flow. `width` goes into the Diameter column. It is left empty for pipes the run must size
// and is the ditch width for ditches.
QStringList inputRow(const QString &area, const QString &material, const QString &width = QString())
{
    QStringList row(T::kColumns, QString());
    row[T::Length] = u"50.00"_s;
    row[T::Area] = area;
    row[T::ReturnPeriod] = u"3.0"_s;
    row[T::RunoffCoefficient] = u"0.650"_s;
    row[T::ExtraFlow] = u"0.00"_s;
    row[T::Material] = material;
    row[T::Diameter] = width;
    return row;
}

// A pipe, a trapezoidal and a rectangular ditch; the second slope blank.
SegmentTable threeSegments()
{
    SegmentTable table;
    table.setRows({inputRow(u"0.5000"_s, u"钢筋混凝土管"_s),
                   inputRow(u"0.3000"_s, u"梯形明沟 n=0.013 m=2"_s, u"0.4"_s),
                   inputRow(u"0.2000"_s, u"矩形明沟 n=0.013"_s, u"0.6"_s)});
    // Only rows 0 and 2 get a slope. Row 1 keeps a blank one, which the run fills from the panel's
    // default slope.
    table.setCell(0, T::Slope, u"3.0"_s);
    table.setCell(2, T::Slope, u"2.0"_s);
    table.renumber();
    return table;
}

// A Y network with ground levels, stored outfall first: Y1 > J1 and Y2 > J1 join, J1 > W1 is a
// ditch.
SegmentTable branched()
{
    SegmentTable table;
    // Stored order is J1-W1 (rectangular ditch 0.8 wide), Y1-J1, Y2-J1, so the outfall segment
    // comes first.
    table.setRows({inputRow(u"0.2000"_s, u"矩形明沟 n=0.013"_s, u"0.8"_s),
                   inputRow(u"0.5000"_s, u"钢筋混凝土管"_s), inputRow(u"0.3000"_s, u"钢筋混凝土管"_s)});
    const QStringList nodes[] = {{u"J1"_s, u"W1"_s, u"9.800"_s, u"9.600"_s},
                                 {u"Y1"_s, u"J1"_s, u"10.200"_s, u"9.800"_s},
                                 {u"Y2"_s, u"J1"_s, u"10.000"_s, u"9.800"_s}};
    for (int r = 0; r < 3; ++r) {
        table.setCell(r, T::StartNode, nodes[r][0]);
        table.setCell(r, T::EndNode, nodes[r][1]);
        table.setCell(r, T::GroundStart, nodes[r][2]);
        table.setCell(r, T::GroundEnd, nodes[r][3]);
        table.setCell(r, T::Slope, u"3.0"_s);
    }
    // Y1-J1 is made 300 m long, unlike the other two 50 m segments.
    table.setCell(1, T::Length, u"300.00"_s);
    table.renumber();
    return table;
}

// Six segments, two branches into J1 and a trapezoidal ditch into J2, a rectangular ditch to the
// outfall W1; J1-J2 has no own area. Stored in no upstream order.
SegmentTable network()
{
    struct Row
    {
        // UTF-16 literals keep the table compact; each is turned into a QString with fromUtf16
        // below.
        const char16_t *from, *to, *groundFrom, *groundTo, *area, *material, *width, *length;
    };
    const Row rows[] = {
        {u"J2", u"W1", u"9.700", u"9.500", u"0.4000", u"矩形明沟 n=0.015", u"1.2", u"80.00"},
        {u"Y1", u"Y2", u"10.600", u"10.400", u"0.6000", u"钢筋混凝土管", u"", u"60.00"},
        {u"Y2", u"J1", u"10.400", u"10.100", u"0.5000", u"钢筋混凝土管", u"", u"70.00"},
        {u"Y3", u"J1", u"10.300", u"10.100", u"0.8000", u"钢筋混凝土管", u"", u"90.00"},
        {u"J1", u"J2", u"10.100", u"9.700", u"0.0000", u"钢筋混凝土管", u"", u"120.00"},
        {u"Y4", u"J2", u"9.900", u"9.700", u"0.3000", u"梯形明沟 n=0.025 m=1.5", u"0.5", u"50.00"},
    };
    SegmentTable table;
    QList<QStringList> cells;
    for (const Row &row : rows) {
        QStringList cellsOfRow = inputRow(QString::fromUtf16(row.area), QString::fromUtf16(row.material),
                                          QString::fromUtf16(row.width));
        cellsOfRow[T::StartNode] = QString::fromUtf16(row.from);
        cellsOfRow[T::EndNode] = QString::fromUtf16(row.to);
        cellsOfRow[T::GroundStart] = QString::fromUtf16(row.groundFrom);
        cellsOfRow[T::GroundEnd] = QString::fromUtf16(row.groundTo);
        cellsOfRow[T::Length] = QString::fromUtf16(row.length);
        // Every segment gets slope 2.0, so no cell is left for the run to fill.
        cellsOfRow[T::Slope] = u"2.0"_s;
        cells.append(cellsOfRow);
    }
    cells[1][T::ReturnPeriod] = u"5.0"_s; // the storm takes the largest P
    // ψ 0.9 and 0.1 fall outside the 0.15 to 0.90 band that the SWMM export maps to %Imperv. (0.9
    // − 0.15) ÷ 0.75 × 100 = 100, and 0.1 gives −6.67, which is clipped to 0.
    cells[3][T::RunoffCoefficient] = u"0.900"_s;
    cells[5][T::RunoffCoefficient] = u"0.100"_s;
    table.setRows(cells);
    table.renumber();
    return table;
}

// A SWMM input file by its sections: the data lines of each, split at blanks, comments left out.
QMap<QString, QList<QStringList>> swmmSections(const QString &text, QString *title)
{
    // Keyed by the bracketed header line as written, e.g. "[OPTIONS]". Lines before any header
    // fall under the empty key.
    QMap<QString, QList<QStringList>> sections;
    QString current;
    for (const QString &line : text.split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(u'[')) {
            current = trimmed;
            // Touching the key makes a section with no data lines still appear, with an empty
            // list.
            sections[current];
            continue;
        }
        // Blank lines and lines starting with ';' are SWMM comments and carry no data.
        if (trimmed.isEmpty() || trimmed.startsWith(u';'))
            continue;
        // Title lines are kept whole, one per line, because the title may hold spaces and
        // non-ASCII text that splitting would break.
        if (current == u"[TITLE]"_s)
            *title += trimmed + u'\n';
        else
            sections[current].append(trimmed.split(u' ', Qt::SkipEmptyParts));
    }
    return sections;
}

double cellOf(const SegmentTable &table, int row, int column)
{
    return table.cell(row, column).toDouble();
}

QString printed(const SegmentTable &table)
{
    // The exact stdout expected from the command: the column headers, each row tab-joined, then
    // the two total lines built from the table's own totalLength and totalArea text.
    QString out = T::headers().join(u'\t') + u'\n';
    for (const QStringList &row : table.rows())
        out += row.join(u'\t') + u'\n';
    return out + u"管(沟)总长度：%1 m\n区域总面积：%2 ha\n"_s.arg(table.totalLength, table.totalArea);
}

} // namespace

class TestCliNetwork : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void runsAsTheCore_data();
    void runsAsTheCore();
    void savesTheDataFileAndTheBook();
    void stops_data();
    void stops();
    void checkPrintsFindingsAndExitStatus();
    void recheckOfAnUnlistedDiameter();
    void branchedNetworkAsTheCore_data();
    void branchedNetworkAsTheCore();
    void networkRefusals_data();
    void networkRefusals();
    void runningOutOfMemoryIsReported();
    void swmmModelOfTheComputedNetwork();
    void swmmRefusals_data();
    void swmmRefusals();

private:
    // Writes `table` in the data-file format into m_dir and returns the path. If the file cannot
    // be opened, the path is returned with nothing written.
    QString write(const QString &name, const SegmentTable &table);
    // Holds every data file, output file and book the tests write.
    QTemporaryDir m_dir;
    // Directory handed to BuiltCatalogueOptions for the in-process session.
    QTemporaryDir m_program;
    // Opened once for the whole test case and used for the in-process runs the command's output is
    // compared with.
    std::unique_ptr<Session> m_session;
};

void TestCliNetwork::initTestCase()
{
    // The session is given the same region as the command line, so CalculateNetwork here uses the
    // same storm formula as the command.
    m_session = Session::open(BuiltCatalogueOptions(m_program.path()));
    RegionSelection &s = m_session->selection();
    s.fillProvinces();
    s.selectProvince(int(s.provinceItems().indexOf(kCity)));
    s.selectCity(int(s.cityItems().indexOf(kCity)));
}

QString TestCliNetwork::write(const QString &name, const SegmentTable &table)
{
    // m_dir outlives each test function, so the same name written twice is overwritten in place.
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(DetailDataFile::bytes(table, u"www.example.cn"_s));
    return path;
}

void TestCliNetwork::runsAsTheCore_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("t1");
    QTest::addColumn<QString>("slope");
    QTest::addColumn<bool>("byInner");
    // Inner diameters by default, as the window first starts.
    QTest::newRow("mode 4 defaults") << QStringList{} << u"10"_s << u"3.0"_s << true;
    QTest::newRow("t1, slope, inner diameters")
        << QStringList{u"--t1"_s, u"15"_s, u"--slope"_s, u"4.5"_s, u"--by-inner"_s} << u"15"_s << u"4.5"_s
        << true;
    QTest::newRow("nominal diameters") << QStringList{u"--by-nominal"_s} << u"10"_s << u"3.0"_s << false;
}

void TestCliNetwork::runsAsTheCore()
{
    QFETCH(QStringList, options);
    QFETCH(QString, t1);
    QFETCH(QString, slope);
    QFETCH(bool, byInner);
    // A material whose inner diameters differ from the nominal ones, so the sizing basis shows.
    SegmentTable input = threeSegments();
    // Only row 0's material changes; rows 1 and 2 stay ditches.
    input.setCell(0, T::Material, u"HDPE双壁波纹管"_s);
    const QString file = write(u"三段.txt"_s, input);

    // The panel is prepared as the window's mode 4 would be: the design defaults, the session's
    // pipe materials, then the detailed outdoor mode. Only then are the row's t1, slope and basis
    // set.
    PanelState panel = ModeTable::designState();
    panel.materials = m_session->pipeMaterials();
    ModeTable::switchMode(panel, CalcMode::OutdoorDetailed);
    panel.inputs.EditStormTime = t1;
    panel.inputs.EditHengGuanPoDu = slope;
    panel.inputs.chk_CalcByInner = byInner;
    SegmentTable expected = input;
    // The fourth argument false asks for an initial run, which sizes the pipes; `expected` is
    // overwritten with the computed table.
    QCOMPARE(CalculateNetwork(*m_session, expected, panel.inputs, false).outcome.kind, NetworkOutcome::Done);
    // HDPE双壁波纹管 DN n has an inner diameter below n: the used diameter tells the basis.
    QCOMPARE(expected.cell(0, T::InnerDiameter) != expected.cell(0, T::Diameter).mid(2), byInner);

    QString out, err;
    QCOMPARE(RunCli(QStringList{u"network"_s, kCity, kCity, file} + options, &out, &err), 0);
    QCOMPARE(err, QString());
    QCOMPARE(out, printed(expected));
    // Row 1's blank slope is filled with the given slope at one decimal, e.g. "4.5" stays "4.5".
    QCOMPARE(expected.cell(1, T::Slope), FormatRounded(slope.toDouble(), 1));

    // A re-check of the computed table keeps its diameters and depths.
    const QString computed = write(u"已算.txt"_s, expected);
    // true asks for a re-check, which keeps the table's diameters and recomputes the rest.
    QCOMPARE(CalculateNetwork(*m_session, expected, panel.inputs, true).outcome.kind, NetworkOutcome::Done);
    QCOMPARE(RunCli(QStringList{u"network"_s, kCity, kCity, computed, u"--recheck"_s} + options, &out, &err),
             0);
    QCOMPARE(out, printed(expected));
}

void TestCliNetwork::savesTheDataFileAndTheBook()
{
    const QString file = write(u"输入.txt"_s, threeSegments());
    const QString saved = m_dir.filePath(u"结果.dat"_s);
    const QString book = m_dir.filePath(u"计算书.xlsx"_s);
    QString out, err;
    // --save and --book are both written only after a successful run.
    QCOMPARE(RunCli({u"network"_s, kCity, kCity, file, u"--save"_s, saved, u"--book"_s, book}, &out, &err),
             0);

    // The data file as given, of the computed table.
    SegmentTable loaded;
    QCOMPARE(DetailDataFile::loadFile(loaded, saved), DetailDataFile::LoadResult::Loaded);
    // A filled capacity cell in the last row shows that the saved table is the computed one, not
    // the input.
    QVERIFY(!loaded.cell(2, T::Capacity).isEmpty());
    QFile savedFile(saved);
    QVERIFY(savedFile.open(QIODevice::ReadOnly));
    // The first line of the saved file ends with the session site's own web address and CRLF, not
    // with the address in the input file.
    QVERIFY(savedFile.readLine().endsWith(m_session->site().webAddress.toUtf8() + "\r\n"));

    // The book: three segments, the region and the last segment's return period in the header.
    QFile bookFile(book);
    QVERIFY(bookFile.open(QIODevice::ReadOnly));
    QString strings, sheet, basis;
    for (const ZipFolderEntry &entry : ReadZipEntries(bookFile.readAll(), book)) {
        if (entry.name == u"xl/worksheets/sheet2.xml"_s)
            basis = QString::fromUtf8(entry.bytes);
        if (entry.name == u"xl/sharedStrings.xml"_s)
            strings = QString::fromUtf8(entry.bytes);
        if (entry.name == u"xl/worksheets/sheet1.xml"_s)
            sheet = QString::fromUtf8(entry.bytes);
    }
    // 40 shared strings, each used once, and sheet rows up to 16 but no row 17. Together they pin
    // the book's layout for three segments.
    QVERIFY(strings.contains(u"count=\"40\" uniqueCount=\"40\""_s));
    // The region heading is the province and city joined by '-' and followed by padding blanks.
    QVERIFY(strings.contains(u"上海-上海   "_s));
    QVERIFY(strings.contains(u"P=3年"_s));
    QVERIFY(strings.contains(u"钢筋混凝土管"_s));
    QVERIFY(strings.contains(u"q=1600(1+0.846lgP)/(t+7.0)^0.656"_s));
    QVERIFY(sheet.contains(u"<row r=\"16\""_s));
    QVERIFY(!sheet.contains(u"<row r=\"17\""_s));
    // The basis sheet names the region, the formula's source from the catalogue and the standard.
    QVERIFY(basis.contains(u">上海-上海<"_s));
    QVERIFY(basis.contains(u">公式出处<"_s));
    PanelState panel = ModeTable::designState();
    panel.materials = m_session->pipeMaterials();
    ModeTable::switchMode(panel, CalcMode::OutdoorDetailed);
    SegmentTable local = threeSegments();
    // The formula is read after an in-process run of the same table, so its source can be compared
    // with the basis sheet.
    QCOMPARE(CalculateNetwork(*m_session, local, panel.inputs, false).outcome.kind, NetworkOutcome::Done);
    const StormFormula *formula = m_session->calculation().currentFormula();
    QVERIFY(formula && !formula->A_source.isEmpty());
    QVERIFY(basis.contains(formula->A_source));
    // The run above had no --keep-upstream-flow, so the basis sheet states that the rule was not
    // used.
    QVERIFY(basis.contains(u"下游设计流量不小于上游：不采用"_s));

    // The book names the flow rule the run used, not the panel's default.
    bookFile.close();
    QCOMPARE(
        RunCli({u"network"_s, kCity, kCity, file, u"--keep-upstream-flow"_s, u"--book"_s, book}, &out, &err),
        0);
    QVERIFY(bookFile.open(QIODevice::ReadOnly));
    QString ruled;
    for (const ZipFolderEntry &entry : ReadZipEntries(bookFile.readAll(), book)) {
        if (entry.name == u"xl/worksheets/sheet2.xml"_s)
            ruled = QString::fromUtf8(entry.bytes);
    }
    QVERIFY(ruled.contains(u"下游设计流量不小于上游：采用"_s));
    QVERIFY(basis.contains(u"GB 50014-2021"_s));
}

void TestCliNetwork::stops_data()
{
    // Each row's extra arguments go after the file path; --save is appended after them in stops().
    QTest::addColumn<QStringList>("args"); // after "network 上海 上海 FILE"
    QTest::addColumn<QString>("content");  // "input", "big", "junk"
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("printsTable");
    QTest::addColumn<QString>("err");
    // Before an initial run the diameters are empty. The re-check refuses at the first segment,
    // but the table is still printed.
    QTest::newRow("re-check before the initial run") << QStringList{u"--recheck"_s} << u"input"_s << 1 << true
                                                     << u"在管段\"1-2\"发现错误管径数据，请检查或先初算\n"_s;
    QTest::newRow("pipe too small")
        << QStringList{} << u"big"_s << 1 << true
        << u"管段\"2-3\"流量超出了所选管材的管径上限，\n请增加坡度或者更换管材！\n"_s;
    QTest::newRow("not a data file") << QStringList{} << u"junk"_s << 1 << false
                                     << u"该文件不是室外详细计算数据文件！！\n"_s;
    QTest::newRow("t1 zero") << QStringList{u"--t1"_s, u"0"_s} << u"input"_s << 1 << false
                             << u"出错：[地面集水t1(分钟)]数值有误，请检查！\n"_s;
    // The expected stderr is only a prefix: the file path follows the quote mark.
    QTest::newRow("no segment") << QStringList{} << u"empty"_s << 1 << false << u"出错：数据文件“"_s;
    QTest::newRow("negative return period") << QStringList{} << u"negativeP"_s << 1 << true
                                            << u"出错：管段“1-2”的重现期Y“-3”应在0.01到10000之间\n"_s;
    QTest::newRow("column line one item short") << QStringList{} << u"short"_s << 1 << false
                                                << u"出错：数据文件第21行（管道坡降m）有2个管段，而第2行"_s;
    QTest::newRow("length out of bounds")
        << QStringList{} << u"hugeLength"_s << 1 << true
        << u"出错：管段“3-4”的管段长度m“1e308”应大于0且不大于1000000000\n"_s;
    QTest::newRow("missing file") << QStringList{} << u"none"_s << 1 << false << u"出错：无法读取文件“"_s;
    // An unknown option exits 2, like the other usage errors; every other stop here exits 1.
    QTest::newRow("unknown option") << QStringList{u"--depth"_s, u"1"_s} << u"input"_s << 2 << false
                                    << u"未知的选项：--depth\n"_s;
}

void TestCliNetwork::stops()
{
    QFETCH(QStringList, args);
    QFETCH(QString, content);
    QFETCH(bool, printsTable);
    QFETCH(QString, err);
    SegmentTable table = threeSegments();
    QString file;
    // "big": row 1 becomes a concrete pipe draining 900 ha, so its flow exceeds the material's
    // largest diameter.
    if (content == u"big"_s) {
        table.setCell(1, T::Material, u"钢筋混凝土管"_s);
        table.setCell(1, T::Area, u"900.0000"_s);
    }
    if (content == u"empty"_s)
        table = SegmentTable();
    if (content == u"negativeP"_s)
        table.setCell(0, T::ReturnPeriod, u"-3"_s);
    if (content == u"hugeLength"_s)
        table.setCell(2, T::Length, u"1e308"_s);
    if (content == u"junk"_s) {
        file = m_dir.filePath(u"junk.txt"_s);
        QFile junk(file);
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("\x00\x01\xFF\xFE garbage\r\n", 14);
    } else if (content == u"short"_s) {
        // The last column line loses its last (empty) item.
        file = write(content + u".txt"_s, table);
        QFile damaged(file);
        QVERIFY(damaged.open(QIODevice::ReadWrite));
        QByteArray bytes = damaged.readAll();
        // `lastLine` is the offset just past the CRLF that precedes the Fall column's header line,
        // i.e. where the file's last column line begins.
        const qsizetype lastLine = bytes.indexOf("\r\n" + GbkText::encode(T::headers().at(T::Fall))) + 2;
        QVERIFY(bytes.mid(lastLine).endsWith(",,,\r\n"));
        // The file ends ",,,\r\n". Removing the byte at size − 3 drops the last comma, leaving
        // ",,\r\n", one item fewer than there are segments.
        bytes.remove(bytes.size() - 3, 1);
        // resize(0) truncates before the shortened bytes are written back, so no old byte is left
        // at the end.
        QVERIFY(damaged.resize(0) && damaged.write(bytes) == bytes.size());
    } else if (content == u"none"_s) {
        file = m_dir.filePath(u"没有这个文件.txt"_s);
    } else {
        file = write(content + u".txt"_s, table);
    }
    const QString saved = m_dir.filePath(u"不应写出.txt"_s);
    QString out, error;
    QTEST(RunCli(QStringList{u"network"_s, kCity, kCity, file} + args + QStringList{u"--save"_s, saved}, &out,
                 &error),
          "exitCode");
    QVERIFY2(error.startsWith(err), qPrintable(error));
    // A stop that happens after loading still prints the table as it stands. A stop on the file or
    // the options prints nothing.
    QCOMPARE(out.startsWith(T::headers().join(u'\t') + u'\n'), printsTable);
    if (printsTable)
        QCOMPARE(out.count(u'\n'), 6);
    QVERIFY(!QFile::exists(saved)); // nothing is written after a stop
}

// DN450 is not in the concrete pipe's list: the re-check says so, and the check, having no
// computed segment, does not claim to have found nothing.
void TestCliNetwork::recheckOfAnUnlistedDiameter()
{
    SegmentTable table = threeSegments();
    table.setCell(0, T::Diameter, u"DN450"_s);
    const QString file = write(u"DN450.txt"_s, table);
    QString out, err;
    // --check with --recheck still exits 1, because the re-check itself stopped.
    QCOMPARE(RunCli({u"network"_s, kCity, kCity, file, u"--recheck"_s, u"--check"_s}, &out, &err), 1);
    QCOMPARE(err,
             u"管段\"1-2\"的管径DN450不在管材\"钢筋混凝土管\"的管径表中，请改用表中的管径或者先初算\n"_s);
    QVERIFY2(out.endsWith(u"设计校核：没有算出任何管段，未作校核\n"_s), qPrintable(out));
    QVERIFY(!out.contains(u"未发现"_s));
}

// --check: the core's findings after the totals, one tab-separated line each; 注意 alone exits 0, a
// re-check whose flow exceeds the kept pipe's capacity exits 3 and still writes its files.
void TestCliNetwork::checkPrintsFindingsAndExitStatus()
{
    SegmentTable table = threeSegments();
    table.setCell(0, T::Slope, u"1.0"_s); // flat: slow and below the minimum slope
    const QString file = write(u"校核.txt"_s, table);

    PanelState panel = ModeTable::designState();
    panel.materials = m_session->pipeMaterials();
    ModeTable::switchMode(panel, CalcMode::OutdoorDetailed);
    // The in-process run computes `table` in place, so the later printed(table) and the re-checked
    // file both hold computed values.
    const NetworkOutcome expected = CalculateNetwork(*m_session, table, panel.inputs, false).outcome;
    QCOMPARE(expected.kind, NetworkOutcome::Done);
    QVERIFY(!expected.findings.isEmpty());
    // Findings with no error are notes only. Each is then expected as a 注意 line, and the command
    // exits 0.
    QVERIFY(!HasDesignErrors(expected.findings));
    // The summary line comes first, then one tab-joined line per finding: severity, segment, text,
    // clause.
    QString lines = DesignCheckSummary(expected.findings) + u'\n';
    for (const DesignFinding &f : expected.findings)
        lines += QStringList{u"注意"_s, f.segment, f.text, f.clause}.join(u'\t') + u'\n';

    QString out, err;
    QCOMPARE(RunCli({u"network"_s, kCity, kCity, file, u"--check"_s}, &out, &err), 0);
    QCOMPARE(err, QString());
    QCOMPARE(out, printed(table) + lines);
    // Without --check nothing is added.
    QCOMPARE(RunCli({u"network"_s, kCity, kCity, file}, &out, &err), 0);
    QCOMPARE(out, printed(table));

    // Four times the area on the computed table, re-checked.
    table.setCell(0, T::Area, u"2.0000"_s);
    const QString computed = write(u"复算.txt"_s, table);
    const QString saved = m_dir.filePath(u"复算结果.txt"_s);
    QCOMPARE(RunCli({u"network"_s, kCity, kCity, computed, u"--recheck"_s, u"--check"_s, u"--save"_s, saved},
                    &out, &err),
             3);
    QVERIFY2(out.contains(u"\n错误\t1-2\t设计流量"_s), qPrintable(out));
    QVERIFY(out.contains(u"\tGB 50014-2021 第5.2.4条\n"_s));
    // Exit 3 still writes --save, unlike the stops above.
    QVERIFY(QFile::exists(saved));
    // The same re-check without --check keeps status 0.
    QCOMPARE(RunCli({u"network"_s, kCity, kCity, computed, u"--recheck"_s}, &out, &err), 0);
}

// /dev/zero as a data file is read until memory runs out: under a limit of 1.5 GB of address
// space the command says so and exits 1 instead of aborting.
void TestCliNetwork::branchedNetworkAsTheCore_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("cover");
    QTest::addColumn<bool>("keep");
    // Without options the minimum cover is expected to be 0.7 m and the upstream-flow rule off.
    QTest::newRow("defaults") << QStringList{} << u"0.7"_s << false;
    QTest::newRow("cover 0.6") << QStringList{u"--cover"_s, u"0.6"_s} << u"0.6"_s << false;
    QTest::newRow("keep the upstream flow") << QStringList{u"--keep-upstream-flow"_s} << u"0.7"_s << true;
}

void TestCliNetwork::branchedNetworkAsTheCore()
{
    QFETCH(QStringList, options);
    QFETCH(QString, cover);
    QFETCH(bool, keep);
    const QString file = write(u"分支.txt"_s, branched());
    PanelState panel = ModeTable::designState();
    panel.materials = m_session->pipeMaterials();
    ModeTable::switchMode(panel, CalcMode::OutdoorDetailed);
    SegmentTable expected = branched();
    // The extra arguments pass the cover as text and the upstream-flow rule, mirroring the
    // command's options.
    QCOMPARE(CalculateNetwork(*m_session, expected, panel.inputs, false, cover, keep).outcome.kind,
             NetworkOutcome::Done);
    // A filled end depth on the outfall segment shows that the ground levels were used to set
    // levels.
    QVERIFY(!expected.cell(0, T::DepthEnd).isEmpty());

    QString out, err;
    QCOMPARE(RunCli(QStringList{u"network"_s, kCity, kCity, file} + options, &out, &err), 0);
    QCOMPARE(err, QString());
    QCOMPARE(out, printed(expected));
    // The header line has exactly T::kColumns tab-separated fields.
    QCOMPARE(out.section(u'\n', 0, 0).split(u'\t').size(), T::kColumns);
    // The other settings give other levels: the options reach the run.
    SegmentTable other = branched();
    // The run is repeated with the other cover (0.6 for 0.7 and 0.7 otherwise). A different start
    // invert on Y1-J1 proves cover changes the output, so matching `expected` means --cover
    // reached the run.
    QCOMPARE(CalculateNetwork(*m_session, other, panel.inputs, false, cover == u"0.7"_s ? u"0.6"_s : u"0.7"_s)
                 .outcome.kind,
             NetworkOutcome::Done);
    QVERIFY(other.cell(1, T::InvertStart) != expected.cell(1, T::InvertStart));
}

void TestCliNetwork::networkRefusals_data()
{
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("err");
    QTest::newRow("split") << u"split"_s << QStringList{}
                           << u"出错：节点“J1”是第1行管段“J1-W1”和第2行管段“J1-J2”的起点"_s;
    QTest::newRow("cycle")
        << u"cycle"_s << QStringList{}
        << u"出错：管段形成环路：第1行管段“J1-Y1”、第2行管段“Y1-J1”。排水管网不能首尾相连\n"_s;
    QTest::newRow("a node's two ground levels")
        << u"ground"_s << QStringList{}
        << u"出错：节点“J1”的地面标高不一致：管段“J1-W1”的地面标高(起)m为9.800，管段“Y1-J1”的地面标高(终)m为9.900\n"_s;
    QTest::newRow("levels on some segments only")
        << u"some"_s << QStringList{}
        << u"出错：管段“Y2-J1”的地面标高(终)m为空：表中已有地面标高，每个管段两端都应填写\n"_s;
    QTest::newRow("cover beyond 10 m")
        << QString() << QStringList{u"--cover"_s, u"12"_s} << u"出错：最小覆土m“12”应在0到10之间\n"_s;
}

void TestCliNetwork::networkRefusals()
{
    QFETCH(QString, problem);
    QFETCH(QStringList, args);
    QFETCH(QString, err);
    SegmentTable table = branched();
    // The comma operator sets both nodes in one statement. Row 1 becomes J1-J2, so J1 starts both
    // row 1 and row 2 in the 1-based numbering of the message.
    if (problem == u"split"_s)
        table.setCell(1, T::StartNode, u"J1"_s), table.setCell(1, T::EndNode, u"J2"_s);
    else if (problem == u"cycle"_s)
        table.setCell(0, T::EndNode, u"Y1"_s);
    else if (problem == u"ground"_s)
        table.setCell(1, T::GroundEnd, u"9.900"_s);
    else if (problem == u"some"_s)
        table.setCell(2, T::GroundEnd, QString());
    table.renumber();
    const QString file = write(u"拒绝.txt"_s, table);
    const QString saved = m_dir.filePath(u"不应写出.txt"_s);
    QString out, error;
    QCOMPARE(RunCli(QStringList{u"network"_s, kCity, kCity, file, u"--save"_s, saved} + args, &out, &error),
             1);
    QVERIFY2(error.startsWith(err), qPrintable(error));
    // Nothing computed: the table as the file holds it.
    SegmentTable loaded;
    QCOMPARE(DetailDataFile::loadFile(loaded, file), DetailDataFile::LoadResult::Loaded);
    // `section(0, 3)` keeps the header and the three rows as loaded, without the totals, so the
    // printed table must be the uncomputed one.
    QVERIFY(out.startsWith(printed(loaded).section(u'\n', 0, 3)));
    QVERIFY(!QFile::exists(saved));
}

void TestCliNetwork::runningOutOfMemoryIsReported()
{
    QProcess process;
    // `ulimit -v` counts kilobytes, so 1500000 is about 1.5 GB of address space. exec "$0" "$@"
    // replaces the shell with the program, so the exit status seen is the program's own.
    process.start(u"/bin/sh"_s, {u"-c"_s, u"ulimit -v 1500000 && exec \"$0\" \"$@\""_s,
                                 QStringLiteral(LANHENG_CLI), u"network"_s, kCity, kCity, u"/dev/zero"_s});
    // The 60 s limit keeps the test from hanging if the read never ends.
    QVERIFY(process.waitForFinished(60000));
    // NormalExit means the process returned a status and was not killed by a signal.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    const QString error = QString::fromUtf8(process.readAllStandardError());
    QVERIFY2(error.startsWith(u"出错："_s), qPrintable(error));
}

void TestCliNetwork::swmmModelOfTheComputedNetwork()
{
    const QString file = write(u"六段.txt"_s, network());
    PanelState panel = ModeTable::designState();
    panel.materials = m_session->pipeMaterials();
    ModeTable::switchMode(panel, CalcMode::OutdoorDetailed);
    SegmentTable t = network();
    QCOMPARE(CalculateNetwork(*m_session, t, panel.inputs, false).outcome.kind, NetworkOutcome::Done);

    const QString inp = m_dir.filePath(u"model.inp"_s);
    QString out, err;
    QCOMPARE(RunCli({u"network"_s, kCity, kCity, file, u"--swmm"_s, inp}, &out, &err), 0);
    QCOMPARE(out, printed(t));
    QFile model(inp);
    QVERIFY(model.open(QIODevice::ReadOnly));
    const QByteArray bytes = model.readAll();
    // The file must not start with a UTF-8 byte-order mark.
    QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
    const QString text = QString::fromUtf8(bytes);
    // Plain ASCII after the title.
    const qsizetype options = bytes.indexOf("[OPTIONS]");
    QVERIFY(options > 0);
    // Every byte from [OPTIONS] on is below 0x80. Only the title before it may hold Chinese text.
    for (qsizetype i = options; i < bytes.size(); ++i)
        QVERIFY2(uchar(bytes.at(i)) < 0x80, qPrintable(u"non-ASCII at byte %1"_s.arg(i)));
    QString title;
    const auto sections = swmmSections(text, &title);
    QVERIFY(title.contains(u"上海"_s));
    QVERIFY(title.contains(u"1600"_s)); // the formula

    // Returns the second token of the first [OPTIONS] line whose first token is `key`, or an empty
    // string when none matches.
    const auto option = [&](const QString &key) {
        for (const QStringList &line : sections.value(u"[OPTIONS]"_s))
            if (line.first() == key)
                return line.value(1);
        return QString();
    };
    QCOMPARE(option(u"FLOW_UNITS"_s), u"LPS"_s);
    QCOMPARE(option(u"INFILTRATION"_s), u"HORTON"_s);
    QCOMPARE(option(u"FLOW_ROUTING"_s), u"DYNWAVE"_s);
    QCOMPARE(option(u"LINK_OFFSETS"_s), u"DEPTH"_s);
    QCOMPARE(option(u"REPORT_STEP"_s), u"00:05:00"_s);
    // 120 min of storm and 2 h after it.
    QCOMPARE(option(u"START_DATE"_s), option(u"END_DATE"_s));
    QCOMPARE(option(u"START_TIME"_s), u"00:00:00"_s);
    // Same date, from 00:00 to 04:00: four hours, the 120 min storm plus two hours.
    QCOMPARE(option(u"END_TIME"_s), u"04:00:00"_s);

    // The storm: P = 5 (the largest of the table), 120 min in 5-min steps, r = 0.4, its depth kept.
    StormParameters p;
    p.P = 5;
    p.duration_min = 120;
    p.step_min = 5;
    p.peakRatio = 0.4;
    // The reference storm is built in-process with the parameters the export is expected to use.
    const DesignStorm storm = SessionDesignStorm(*m_session, p);
    QCOMPARE(sections.value(u"[RAINGAGES]"_s),
             (QList<QStringList>{
                 {u"RG1"_s, u"INTENSITY"_s, u"0:05"_s, u"1.0"_s, u"TIMESERIES"_s, u"DesignStorm"_s}}));
    const QList<QStringList> series = sections.value(u"[TIMESERIES]"_s);
    // 120 min in 5 min steps gives 24 series lines.
    QCOMPARE(series.size(), 24);
    double depth = 0;
    for (const QStringList &line : series)
        depth += line.at(2).toDouble() * 5 / 60;
    QVERIFY(std::abs(depth - storm.total_mm) < 0.01);

    // Every node: junctions at the start invert of the segment they start, outfall W1 at its end
    // invert.
    QMap<QString, double> elevation;
    QMap<QString, QStringList> junctions;
    for (const QStringList &line : sections.value(u"[JUNCTIONS]"_s))
        junctions.insert(line.at(0), line);
    // Each of the six segments starts at a different node, so there is one junction per row. W1,
    // which starts none, is the outfall.
    QCOMPARE(junctions.size(), t.rowCount());
    for (int r = 0; r < t.rowCount(); ++r) {
        const QStringList j = junctions.value(t.startNode(r));
        QCOMPARE(j.value(1), t.cell(r, T::InvertStart));
        // Maximum depth is ground minus invert at the start, rounded to 3 decimals, e.g. 10.600 −
        // 8.900 gives "1.700".
        QCOMPARE(j.value(2), FormatRounded(cellOf(t, r, T::GroundStart) - cellOf(t, r, T::InvertStart), 3));
        elevation.insert(t.startNode(r), cellOf(t, r, T::InvertStart));
    }
    QCOMPARE(sections.value(u"[OUTFALLS]"_s),
             (QList<QStringList>{{u"W1"_s, t.cell(0, T::InvertEnd), u"FREE"_s, u"NO"_s}}));
    elevation.insert(u"W1"_s, cellOf(t, 0, T::InvertEnd));

    // Every conduit and its section against the table.
    const QList<QStringList> conduits = sections.value(u"[CONDUITS]"_s);
    const QList<QStringList> xsections = sections.value(u"[XSECTIONS]"_s);
    QCOMPARE(conduits.size(), t.rowCount());
    QCOMPARE(xsections.size(), t.rowCount());
    const double concreteN = ReadPipeMaterial(m_session->pipes(), u"钢筋混凝土管"_s).roughness;
    QVERIFY(concreteN > 0);
    bool offsetSeen = false;
    for (int r = 0; r < t.rowCount(); ++r) {
        const QStringList &c = conduits.at(r);
        QCOMPARE(c.at(0), t.cell(r, T::Number));
        QCOMPARE(c.at(1), t.startNode(r));
        QCOMPARE(c.at(2), t.endNode(r));
        QCOMPARE(c.at(3), t.cell(r, T::Length));
        // Rows 0 and 5 are the ditches with their own n (0.015 and 0.025). The four pipes take the
        // concrete material's roughness.
        const double n = r == 0 ? 0.015 : r == 5 ? 0.025 : concreteN;
        QCOMPARE(c.at(4).toDouble(), n);
        QCOMPARE(c.at(5).toDouble(), 0.0);
        // A node's elevation is the start invert of the segment leaving it, or row 0's end invert
        // at W1. The outlet offset is how far this segment's end invert sits above that.
        const double outOffset = cellOf(t, r, T::InvertEnd) - elevation.value(t.endNode(r));
        QVERIFY(outOffset > -1e-9); // crowns matched: no conduit ends below its node
        offsetSeen = offsetSeen || outOffset > 0.0005;
        QCOMPARE(c.at(6), FormatRounded(outOffset, 3));

        const QStringList &x = xsections.at(r);
        QCOMPARE(x.at(0), c.at(0));
        QCOMPARE(x.last(), u"1"_s);
        const QString section = t.cell(r, T::InnerDiameter);
        if (r == 0 || r == 5) {
            // A ditch's used section is written as two values joined by '×'; the second is the
            // water depth. The exported height is that depth plus 0.2, and the width comes from
            // the Diameter column.
            const double water = section.section(u"×"_s, 1).toDouble();
            QCOMPARE(x.at(1), r == 0 ? u"RECT_OPEN"_s : u"TRAPEZOIDAL"_s);
            QCOMPARE(x.at(2), FormatRounded(water + 0.2, 3));
            QCOMPARE(x.at(3).toDouble(), t.cell(r, T::Diameter).toDouble());
            // Both side slopes of the trapezoid equal the m = 1.5 in its material name.
            if (r == 5)
                QCOMPARE(x.mid(4, 2), (QStringList{u"1.5"_s, u"1.5"_s}));
        } else {
            QCOMPARE(x.at(1), u"CIRCULAR"_s);
            // The pipe's inner diameter is in mm and the export in m, e.g. 300 becomes 0.3.
            QCOMPARE(x.at(2).toDouble(), section.toDouble() / 1000);
        }
    }
    QVERIFY(offsetSeen); // the pipes of different sizes at J1 and J2 give real offsets

    // Subcatchments of the segments with own area, %Imperv by psi from 0.15 to 0.90 clipped.
    const QList<QStringList> catchments = sections.value(u"[SUBCATCHMENTS]"_s);
    // Row 4 (J1-J2, area 0) has no subcatchment, so there is one fewer than there are rows.
    QCOMPARE(catchments.size(), t.rowCount() - 1);
    for (const QStringList &sc : catchments) {
        int r = 0;
        // Finds the row whose number, prefixed with 'S', names this subcatchment. The QVERIFY
        // stops the loop if no row matches.
        while (u"S"_s + t.cell(r, T::Number) != sc.at(0))
            QVERIFY(++r < t.rowCount());
        QVERIFY(r != 4);
        QCOMPARE(sc.at(1), u"RG1"_s);
        QCOMPARE(sc.at(2), t.startNode(r));
        QCOMPARE(sc.at(3), t.cell(r, T::Area));
        const double psi = cellOf(t, r, T::RunoffCoefficient);
        QCOMPARE(sc.at(4), FormatRounded(std::clamp((psi - 0.15) / 0.75 * 100, 0.0, 100.0), 2));
        // Width is the square root of the area in m², e.g. 0.6 ha = 6000 m² gives 77.46.
        QCOMPARE(sc.at(5), FormatRounded(std::sqrt(cellOf(t, r, T::Area) * 10000), 2));
        QCOMPARE(sc.at(6), u"0.5"_s);
    }
    QCOMPARE(sections.value(u"[SUBAREAS]"_s).size(), catchments.size());
    QCOMPARE(sections.value(u"[INFILTRATION]"_s).first().mid(1, 3),
             (QStringList{u"76.2"_s, u"3.3"_s, u"4.14"_s}));

    // Drawn: every node placed once at a distinct point; the branches bend once each.
    QSet<QString> placed, points;
    for (const QStringList &line : sections.value(u"[COORDINATES]"_s)) {
        placed.insert(line.at(0));
        points.insert(line.at(1) + u' ' + line.at(2));
    }
    // Seven nodes: Y1 to Y4, J1, J2 and W1. Seven distinct points means no two share a place.
    QCOMPARE(placed.size(), 7);
    QCOMPARE(points.size(), 7);
    QCOMPARE(sections.value(u"[VERTICES]"_s).size(), 2);

    // Names SWMM reads: no blanks, no leading ';' or '['.
    for (const QString &key : {u"[JUNCTIONS]"_s, u"[OUTFALLS]"_s, u"[CONDUITS]"_s, u"[SUBCATCHMENTS]"_s})
        for (const QStringList &line : sections.value(key))
            QVERIFY(IsSwmmName(line.at(0)));
}

void TestCliNetwork::swmmRefusals_data()
{
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("err");
    QTest::newRow("no levels")
        << u"levels"_s << QStringList{}
        << u"表中没有地面标高，节点和管底无从定高：请为每个管段填写起点和终点的地面标高并重新计"
           u"算，再导出SWMM模型\n"_s;
    QTest::newRow("stopped run, not computed")
        << u"stop"_s << QStringList{} << u"管段\"J2-W1\"有效水深大于1000m，\n请增加沟宽或者更换管材！\n"_s;
    // Rows with an empty expected message only need stderr to start with 出错：.
    QTest::newRow("peak ratio 1") << QString() << QStringList{u"--peak"_s, u"1"_s} << QString();
    // A 7 min step does not divide the 120 min storm.
    QTest::newRow("step not dividing D") << QString() << QStringList{u"--storm-step"_s, u"7"_s} << QString();
    QTest::newRow("P not a number") << QString() << QStringList{u"--storm-P"_s, u"五"_s}
                                    << u"出错：重现期P（--storm-P）数值有误：五\n"_s;
    QTest::newRow("method") << QString() << QStringList{u"--storm-method"_s, u"peak"_s}
                            << u"出错：雨型方法（--storm-method）应为 average 或 sample：peak\n"_s;
}

void TestCliNetwork::swmmRefusals()
{
    QFETCH(QString, problem);
    QFETCH(QStringList, options);
    QFETCH(QString, err);
    SegmentTable table = network();
    // Clearing every ground level leaves nodes and inverts with no height, which the export
    // refuses.
    if (problem == u"levels"_s) {
        for (int r = 0; r < table.rowCount(); ++r)
            table.setCell(r, T::GroundStart, QString()), table.setCell(r, T::GroundEnd, QString());
    } else if (problem == u"stop"_s) {
        // A huge area on the outfall ditch makes its water depth exceed 1000 m, so the run stops
        // before any export.
        table.setCell(0, T::Area, u"900000.0000"_s);
    }
    const QString file = write(u"拒绝.txt"_s, table);
    const QString inp = m_dir.filePath(u"refused.inp"_s);
    QString out, err2;
    // Every refusal exits 1 and leaves no .inp file behind.
    QCOMPARE(RunCli(QStringList{u"network"_s, kCity, kCity, file, u"--swmm"_s, inp} + options, &out, &err2),
             1);
    if (err.isEmpty())
        QVERIFY(err2.startsWith(u"出错："_s));
    else
        QCOMPARE(err2, err);
    // Storm options are refused before anything runs.
    QCOMPARE(out.isEmpty(), problem.isEmpty());
    QVERIFY(!QFile::exists(inp));
}

QTEST_APPLESS_MAIN(TestCliNetwork)
#include "tst_cli_network.moc"
