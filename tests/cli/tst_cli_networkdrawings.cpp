// lanheng-cli network --sketch / --profile / --pdf: the drawings and the report written after the
// run, in the format the extension names; a wrong head, type or folder writes nothing.

#include "SegmentRows.h"
#include "TestSupport.h"

#include "network/DetailDataFile.h"
#include "network/SegmentTable.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using T = SegmentTable;

namespace {

// Passed as both the city and the sub-area argument; the SVG check below expects the two joined as
// "上海-上海".
const QString kCity = u"上海"_s;

// Three computed-to-be pipes 1-2, 2-3, 3-4 without levels.
SegmentTable chain()
{
    // One input row per area, in order, so the row order sets the chain order; the areas are given
    // as four-decimal strings.
    QList<QStringList> rows;
    for (const QString &area : {u"0.5000"_s, u"0.3000"_s, u"0.2000"_s})
        rows.append(InputRow(area, u"钢筋混凝土管"_s, QString(), u"3.0"_s));
    return Line(rows);
}

// A1 → A2 → J and B1 → J, then J → O, with ground levels.
SegmentTable branched()
{
    // Starts from the three chain rows and appends a fourth, so there are exactly four rows to
    // overwrite below.
    SegmentTable table = chain();
    table.appendRow();
    QList<QStringList> rows = table.rows();
    const char *names[][2] = {{"A1", "A2"}, {"A2", "J"}, {"B1", "J"}, {"J", "O"}};
    const double ground[][2] = {{12.4, 12.3}, {12.3, 12.15}, {12.25, 12.15}, {12.15, 12.0}};
    for (int i = 0; i < 4; ++i) {
        // Each row starts as a copy of row 0, so all branches share the same inputs and differ
        // only in node names and ground levels.
        rows[i] = rows.at(0);
        rows[i][T::StartNode] = QString::fromLatin1(names[i][0]);
        rows[i][T::EndNode] = QString::fromLatin1(names[i][1]);
        // Levels are written with three decimals, e.g. 12.15 becomes "12.150", and fall along
        // every branch: A1 12.4 down to O 12.0.
        rows[i][T::GroundStart] = QString::number(ground[i][0], 'f', 3);
        rows[i][T::GroundEnd] = QString::number(ground[i][1], 'f', 3);
    }
    // renumber is called after setRows, so it works on the final rows.
    table.setRows(rows);
    table.renumber();
    return table;
}

// An unopenable or missing file gives an empty array, so a non-empty magic check fails cleanly.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestCliNetworkDrawings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void writesDrawingsAndReport_data();
    void writesDrawingsAndReport();
    void profileOfAChosenBranch();
    void refusals_data();
    void refusals();

private:
    // The temporary folder lives for the whole test case; the shared input and every target are
    // created inside it.
    QTemporaryDir m_dir;
    QString m_input;
};

void TestCliNetworkDrawings::initTestCase()
{
    // Written once here and reused by the drawing and refusal tests.
    m_input = m_dir.filePath(u"输入.txt"_s);
    QFile file(m_input);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The chain has no ground levels, which the profile row of writesDrawingsAndReport depends on.
    file.write(DetailDataFile::bytes(chain(), u"www.example.cn"_s));
}

void TestCliNetworkDrawings::writesDrawingsAndReport_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("magic");
    QTest::newRow("sketch svg") << u"--sketch"_s << u"管网.svg"_s << QByteArray("<?xml");
    // The upper-case ".PNG" checks that the extension picks the format regardless of case.
    QTest::newRow("sketch png") << u"--sketch"_s << u"管网.PNG"_s << QByteArray("\x89PNG");
    QTest::newRow("profile pdf") << u"--profile"_s << u"纵断面.pdf"_s << QByteArray("%PDF");
    QTest::newRow("report") << u"--pdf"_s << u"计算书.pdf"_s << QByteArray("%PDF");
}

void TestCliNetworkDrawings::writesDrawingsAndReport()
{
    QFETCH(QString, option);
    QFETCH(QString, name);
    QFETCH(QByteArray, magic);
    const QString target = m_dir.filePath(name);
    QString out, err;
    // "--path 1" names head node 1 of the chain; it is passed to every row, not only to the
    // profile.
    QCOMPARE(RunCli({u"network"_s, kCity, kCity, m_input, option, target, u"--path"_s, u"1"_s}, &out, &err),
             0);
    const QByteArray bytes = readAll(target);
    // stderr is printed on failure to show why nothing or the wrong format was written.
    QVERIFY2(bytes.startsWith(magic), qPrintable(err));
    if (name.endsWith(u".svg"_s)) {
        const QString svg = QString::fromUtf8(bytes);
        QVERIFY(svg.contains(u"管网示意图"_s));
        QVERIFY(svg.contains(u"上海-上海"_s));
        QVERIFY(svg.contains(u"DN"_s));
    }
    // Without ground levels the profile says why.
    if (option == u"--profile"_s)
        QVERIFY2(err.contains(u"没有地面标高"_s), qPrintable(err));
    // Runs the external pdftotext tool on the report, waiting up to 30 s, and looks for the title,
    // each segment name and the formula source.
    if (option == u"--pdf"_s) {
        QProcess pdftotext;
        pdftotext.start(u"pdftotext"_s, {target, u"-"_s});
        QVERIFY(pdftotext.waitForFinished(30000));
        const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
        QVERIFY(text.contains(u"雨水管渠水力计算书"_s));
        for (const QString &segment : {u"1-2"_s, u"2-3"_s, u"3-4"_s})
            QVERIFY(text.contains(segment));
        QVERIFY(text.contains(u"公式出处"_s));
        QVERIFY(text.contains(u"GB 50014-2021"_s));
    }
    // Removed so that each data row starts without the previous row's file.
    QFile::remove(target);
}

void TestCliNetworkDrawings::profileOfAChosenBranch()
{
    const QString input = m_dir.filePath(u"管网.txt"_s);
    {
        QFile file(input);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(DetailDataFile::bytes(branched(), u"www.example.cn"_s));
    }
    const QString target = m_dir.filePath(u"B1.svg"_s);
    QString out, err;
    QCOMPARE(
        RunCli({u"network"_s, kCity, kCity, input, u"--profile"_s, target, u"--path"_s, u"B1"_s}, &out, &err),
        0);
    // The levels of B1-J and J-O as the printed table has them, and nothing of the other branch.
    const QString svg = QString::fromUtf8(readAll(target));
    // The three nodes and two segments of the B1 branch; the table values are appended below.
    QStringList expected = {u"B1"_s, u"J"_s, u"O"_s, u"B1-J"_s, u"J-O"_s};
    for (const QString &line : out.split(u'\n')) {
        const QStringList cells = line.split(u'\t');
        // Only lines with exactly kColumns tab-separated cells are table rows; their first cell is
        // the segment name.
        if (cells.size() == T::kColumns && (cells.at(0) == u"B1-J"_s || cells.at(0) == u"J-O"_s)) {
            // The GroundStart..DepthEnd range is inclusive; the count check below expects six
            // columns per segment, giving 5 + 2 × 6 = 17 texts.
            for (int c = T::GroundStart; c <= T::DepthEnd; ++c) {
                QVERIFY2(!cells.at(c).isEmpty(), qPrintable(line));
                expected << cells.at(c);
            }
        }
    }
    QCOMPARE(expected.size(), 5 + 2 * 6);
    for (const QString &text : expected)
        QVERIFY2(svg.contains(u'>' + text + u'<'), qPrintable(text));
    // A2 lies only on the other branch.
    QVERIFY(!svg.contains(u">A2<"_s));

    // An unknown head names both heads.
    QCOMPARE(
        RunCli({u"network"_s, kCity, kCity, input, u"--profile"_s, target, u"--path"_s, u"J"_s}, &out, &err),
        1);
    // J is a middle node, so the call exits with 1 and the message lists the heads A1 and B1.
    QVERIFY2(err.contains(u"可选的起点：A1、B1"_s), qPrintable(err));
}

void TestCliNetworkDrawings::refusals_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown head") << QStringList{u"--profile"_s, u"p.svg"_s, u"--path"_s, u"Y9"_s}
                                  << u"没有以“Y9”为起点的管线，可选的起点：1"_s;
    QTest::newRow("a middle node is no head")
        << QStringList{u"--profile"_s, u"p.svg"_s, u"--path"_s, u"2"_s} << u"可选的起点：1"_s;
    QTest::newRow("picture type") << QStringList{u"--sketch"_s, u"s.bmp"_s} << u"无法识别的图片格式"_s;
    QTest::newRow("report type") << QStringList{u"--pdf"_s, u"r.svg"_s} << u"计算书只能存为 .pdf 文件"_s;
    // Only the file name is checked, because the full path is rewritten into a fresh temporary
    // folder.
    QTest::newRow("missing folder") << QStringList{u"--pdf"_s, u"missing/r.pdf"_s} << u"r.pdf"_s;
}

void TestCliNetworkDrawings::refusals()
{
    QFETCH(QStringList, options);
    QFETCH(QString, message);
    QTemporaryDir dir;
    // Every value that follows an option other than --path is a file name and is moved into the
    // fresh folder; e.g. {"--pdf", "missing/r.pdf"} becomes dir/missing/r.pdf, whose folder does
    // not exist. The argument of --path, and --path itself, stay as given.
    for (int i = 0; i < options.size(); ++i) {
        if (options.at(i) != u"--path"_s && i > 0 && options.at(i - 1).startsWith(u"--"_s) &&
            options.at(i - 1) != u"--path"_s)
            options[i] = dir.filePath(options.at(i));
    }
    QString out, err;
    // Each refusal exits with 1.
    QCOMPARE(RunCli(QStringList{u"network"_s, kCity, kCity, m_input} + options, &out, &err), 1);
    QVERIFY2(err.contains(message), qPrintable(err));
    // Nothing written, no intermediate file left.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
}

// No QApplication is created here; the tool runs through RunCli.
QTEST_APPLESS_MAIN(TestCliNetworkDrawings)
#include "tst_cli_networkdrawings.moc"
