// The data file of the detailed line: the bytes written (GBK, CR LF, the column lists), the list
// rules in both directions, round trips of awkward cells, the 1.00 layout, unknown, ragged and
// hostile files, byte-order marks and line ends.

#include "TestSupport.h"

#include "LanhengError.h"
#include "network/DetailDataFile.h"
#include "network/SegmentTable.h"
#include "platform/GbkText.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using T = SegmentTable;

namespace {

// Qt Test cases for DetailDataFile, which writes a SegmentTable as a header line plus one list
// line per column, and reads such bytes back into a table. The helpers build a two-row table and
// hand-made files, so each test can save, load or split them and compare the result with the
// expected rows, lines, messages or settings. A damaged file is refused with a LanhengError and
// leaves the caller's table as it was. A file without the header marker is reported as NotDataFile
// and also leaves the table alone. QTEST_APPLESS_MAIN runs the slots in declaration order; each
// _data slot feeds rows to the slot of the same name.
const QString kWeb = u"www.example.cn"_s;

// Two segments after a calculation: a pipe and a trapezoidal ditch.
SegmentTable twoSegments()
{
    SegmentTable table;
    table.setRows(
        {{u"1-2"_s,    u"50.00"_s, u"0.5000"_s, u"0.0000"_s, u"3.0"_s,     u"10.000"_s, u"0.918"_s,
          u"350.11"_s, u"0.650"_s, u"0.650"_s,  u"227.57"_s, u"0.00"_s,    u"113.79"_s, u"钢筋混凝土管"_s,
          u"DN400"_s,  u"400"_s,   u"3.0"_s,    u"0.91"_s,   u"114.067"_s, u"0.150"_s},
         {u"2-3"_s,     u"60.00"_s,
          u"0.3000"_s,  u"0.5000"_s,
          u"3.0"_s,     u"10.918"_s,
          u"1.056"_s,   u"338.24"_s,
          u"0.900"_s,   u"0.744"_s,
          u"251.65"_s,  u"0.00"_s,
          u"201.32"_s,  u"梯形明沟 n=0.013 m=2"_s,
          u"0.4"_s,     u"0.4×0.242"_s,
          u"2.0"_s,     u"0.95"_s,
          u"202.489"_s, u"0.120"_s}});
    return table;
}

// A file of our own making: the header line, then the lines given, GBK, CR LF.
QByteArray fileBytes(const QString &header, const QStringList &lines, const QString &end = u"\r\n"_s)
{
    // An end goes after every line, including the last, which is the shape bytes() writes, so
    // generated and hand-made files can be compared byte for byte.
    QString text = header + end;
    for (const QString &line : lines)
        text += line + end;
    return GbkText::encode(text);
}

// Builds the expected list line of each column: the header name, then each row's cell, joined by
// joinList. Line c of the result is column c, so a test can index or remove a line by a T:: column
// constant. The default gives the 20 columns of 1.10; passing kColumns gives every column.
QStringList columnLines(const SegmentTable &table, int columns = T::kLineColumns)
{
    QStringList lines;
    for (int c = 0; c < columns; ++c) {
        // The header name goes first because loading matches lines to columns by that name, not by
        // position.
        QStringList items{T::headers().at(c)};
        for (int r = 0; r < table.rowCount(); ++r)
            items << table.cell(r, c);
        lines << DetailDataFile::joinList(items);
    }
    return lines;
}

} // namespace

class TestDetailDataFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void twoSegmentsGiveTwentyOneLines();
    void targetPath_data();
    void targetPath();
    void joinList_data();
    void joinList();
    void splitList_data();
    void splitList();
    void awkwardCellsSurviveARoundTrip();
    void saveReplacesTheFileWholeAndRefusesAnEmptyTable();
    void textGbkCannotHoldIsSavedAsUtf8();
    void oldLayoutGetsZeroExtraFlows();
    void columnsAreMatchedByHeader();
    void encodingsAndLineEnds_data();
    void encodingsAndLineEnds();
    void notADataFileLeavesTheTable_data();
    void notADataFileLeavesTheTable();
    void emptyLists();
    void damagedFileIsRefused_data();
    void damagedFileIsRefused();
    void largeFileLoads();
    void unreadableFileNamesIt();
    void settingsProjectAndResultsRoundTrip_data();
    void settingsProjectAndResultsRoundTrip();
    void fileWithoutSettingsKeepsTheCallers();
    void versionFollowsNamesAndLevels_data();
    void versionFollowsNamesAndLevels();
    void networkFileRoundTrip();
    void lineFileSavedUnchanged();
};

void TestDetailDataFile::twoSegmentsGiveTwentyOneLines()
{
    // No settings are passed, so only the header and the column lines are written.
    const QByteArray bytes = DetailDataFile::bytes(twoSegments(), kWeb);
    QVERIFY(bytes.endsWith("\r\n"));
    // 21 lines are one header plus 20 column lines. Equal counts of CR LF and LF show that no bare
    // LF is written.
    QCOMPARE(bytes.count("\r\n"), 21);
    QCOMPARE(bytes.count('\n'), 21);
    const QStringList lines = GbkText::decode(bytes).split(u"\r\n"_s);
    QCOMPARE(lines.size(), 22); // the last CR LF ends the last line
    QCOMPARE(lines.at(0), u"室外详细计算文件，版本号1.10，www.example.cn"_s);
    for (int k = 1; k <= 20; ++k)
        QCOMPARE(DetailDataFile::splitList(lines.at(k)).size(), 3);
    QCOMPARE(lines.at(1), u"管段编号,1-2,2-3"_s);
    QCOMPARE(lines.at(14), u"管(沟)材质,钢筋混凝土管,\"梯形明沟 n=0.013 m=2\""_s);
    QCOMPARE(lines.at(15), u"管径|沟底宽(m),DN400,0.4"_s);
    // GBK, not UTF-8: 管 is B9 DC.
    QVERIFY(bytes.contains("\xB9\xDC"));
}

void TestDetailDataFile::targetPath_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("target");
    // The extension becomes lower-case ".txt" whether it was different, missing or upper-case.
    QTest::newRow("other extension") << u"/d/abc.dat"_s << u"/d/abc.txt"_s;
    QTest::newRow("none") << u"/d/abc"_s << u"/d/abc.txt"_s;
    // A point in a folder name is not an extension, and in "a.b.TXT" only the text after the last
    // point is replaced.
    QTest::newRow("point in a folder") << u"/d.x/abc"_s << u"/d.x/abc.txt"_s;
    QTest::newRow("two points") << u"C:\\data\\a.b.TXT"_s << u"C:\\data\\a.b.txt"_s;
}

void TestDetailDataFile::targetPath()
{
    QFETCH(QString, chosen);
    QTEST(DetailDataFile::targetPath(chosen), "target");
}

void TestDetailDataFile::joinList_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("line");
    QTest::newRow("bare") << QStringList{u"a"_s, u"1.5"_s} << u"a,1.5"_s;
    // Null and empty items are both written as nothing between commas, so splitList gives them
    // back as null strings.
    QTest::newRow("empty items stay bare") << QStringList{u"a"_s, QString(), u""_s} << u"a,,"_s;
    // A blank forces quotes because splitList ends a bare item at a blank.
    QTest::newRow("blank") << QStringList{u"a b"_s} << u"\"a b\""_s;
    QTest::newRow("comma") << QStringList{u"1,5"_s} << u"\"1,5\""_s;
    // Inside quotes a quote is doubled, so "say "hi"" turns into four quote pairs plus the outer
    // ones.
    QTest::newRow("quote doubled") << QStringList{u"say \"hi\""_s} << u"\"say \"\"hi\"\"\""_s;
    QTest::newRow("tab") << QStringList{u"a\tb"_s} << u"\"a\tb\""_s;
    // The full-width comma is not the ASCII separator, so it needs no quotes.
    QTest::newRow("full-width comma is no separator") << QStringList{u"甲，乙"_s} << u"甲，乙"_s;
}

void TestDetailDataFile::joinList()
{
    QFETCH(QStringList, items);
    QTEST(DetailDataFile::joinList(items), "line");
}

void TestDetailDataFile::splitList_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("plain") << u"a,b,c"_s << QStringList{u"a"_s, u"b"_s, u"c"_s};
    QTest::newRow("empty item") << u"a,,b"_s << QStringList{u"a"_s, QString(), u"b"_s};
    QTest::newRow("comma at the end") << u"a,"_s << QStringList{u"a"_s, QString()};
    // "a," yields a trailing empty item, but once a blank follows the comma the line ends with no
    // item.
    QTest::newRow("comma and blank at the end") << u"a, "_s << QStringList{u"a"_s};
    // Blanks and control characters before an item are skipped.
    QTest::newRow("leading blanks and controls") << u" \t a,b"_s << QStringList{u"a"_s, u"b"_s};
    QTest::newRow("blank splits a bare item") << u"a b,c"_s << QStringList{u"a"_s, u"b"_s, u"c"_s};
    QTest::newRow("blanks around a comma") << u"a , b"_s << QStringList{u"a"_s, u"b"_s};
    QTest::newRow("quoted") << u"\"a b\",\"1,5\""_s << QStringList{u"a b"_s, u"1,5"_s};
    QTest::newRow("doubled quote") << u"\"a\"\"b\""_s << QStringList{u"a\"b"_s};
    // A quote that is never closed takes the rest of the line, commas included.
    QTest::newRow("unclosed quote runs to the end") << u"x,\"a,b"_s << QStringList{u"x"_s, u"a,b"_s};
    // A quote after the start of a bare item is plain text.
    QTest::newRow("quote inside a bare item") << u"ab\"c,d"_s << QStringList{u"ab\"c"_s, u"d"_s};
    // Text right after a closing quote starts a new item.
    QTest::newRow("quoted then text") << u"\"a\"b,c"_s << QStringList{u"a"_s, u"b"_s, u"c"_s};
    // An empty line has no items, while a lone comma has two null ones.
    QTest::newRow("nothing") << u""_s << QStringList{};
    QTest::newRow("only a comma") << u","_s << QStringList{QString(), QString()};
    // splitList treats NUL as a separator; load nevertheless refuses a cell holding it, as
    // damagedFileIsRefused shows.
    QTest::newRow("NUL is a control character") << u"a\u0000b"_s << QStringList{u"a"_s, u"b"_s};
}

void TestDetailDataFile::splitList()
{
    QFETCH(QString, line);
    QTEST(DetailDataFile::splitList(line), "items");
}

void TestDetailDataFile::awkwardCellsSurviveARoundTrip()
{
    SegmentTable table = twoSegments();
    // Blanks, commas and quotes together, a null cell, a padded number, a lone comma and a lone
    // quote each must come back unchanged through joinList's quoting.
    table.setCell(0, T::Material, u"自定义 管, \"甲\""_s);
    table.setCell(1, T::Diameter, QString());
    table.setCell(1, T::ExtraFlow, u" 1.5 "_s);
    table.setCell(0, T::Slope, u","_s);
    table.setCell(1, T::Slope, u"\""_s);
    // 110.00 is the sum of the lengths 50.00 and 60.00.
    table.totalLength = u"110.00"_s;

    QTemporaryDir folder;
    const QString path = folder.filePath(u"数据.txt"_s);
    DetailDataFile::save(table, path, kWeb);
    SegmentTable loaded;
    // The 9.99 placed beforehand shows that loading recomputes totals rather than keeping the
    // table's.
    loaded.totalLength = u"9.99"_s;
    QCOMPARE(DetailDataFile::loadFile(loaded, path), DetailDataFile::LoadResult::Loaded);
    QCOMPARE(loaded.rows(), table.rows());
    // The totals are those of the loaded cells at once.
    QCOMPARE(loaded.totalLength, u"110.00"_s);
    // 0.8000 sums the third cells of the two rows, 0.5000 + 0.3000.
    QCOMPARE(loaded.totalArea, u"0.8000"_s);
}

void TestDetailDataFile::saveReplacesTheFileWholeAndRefusesAnEmptyTable()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"a.txt"_s);
    // A 100000-byte file far longer than the save output: if save only overwrote the start, the
    // comparison below would fail.
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(100000, 'x'));
    old.close();
    DetailDataFile::save(twoSegments(), path, kWeb);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), DetailDataFile::bytes(twoSegments(), kWeb));
    file.close();

    try {
        // An empty table must throw before the file is opened for writing.
        DetailDataFile::save(SegmentTable(), path, kWeb);
        QFAIL("an empty table was saved");
    } catch (const LanhengError &e) {
        QCOMPARE(e.message(), u"没有数据可以保存！"_s);
    }
    // The size of the earlier save remains, so a refused save leaves the file untouched.
    QCOMPARE(QFileInfo(path).size(), DetailDataFile::bytes(twoSegments(), kWeb).size());
    // A folder that does not exist: the system's reason, nothing written.
    QVERIFY_THROWS_EXCEPTION(LanhengError,
                             DetailDataFile::save(twoSegments(), folder.filePath(u"无/a.txt"_s), kWeb));
}

void TestDetailDataFile::textGbkCannotHoldIsSavedAsUtf8()
{
    SegmentTable table = twoSegments();
    // Neither the emoji nor the euro sign fits in GBK, so the whole text is saved as UTF-8.
    table.setCell(0, T::Number, u"雨水口🌧"_s);
    table.project.name = u"工程\u20ac"_s; // €: not in GBK either
    LineSettings settings;
    settings.city = u"上海"_s;

    QTemporaryDir folder;
    const QString path = folder.filePath(u"数据.txt"_s);
    DetailDataFile::save(table, path, kWeb, &settings);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The UTF-8 byte-order mark tells the reader which encoding to use.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    // No '?' shows that no character was replaced by a lossy encoding.
    QVERIFY(!bytes.contains('?'));

    SegmentTable loaded;
    std::optional<LineSettings> loadedSettings;
    QCOMPARE(DetailDataFile::loadFile(loaded, path, &loadedSettings), DetailDataFile::LoadResult::Loaded);
    QCOMPARE(loaded.rows(), table.rows());
    QCOMPARE(loaded.project.name, table.project.name);
    QVERIFY(loadedSettings.has_value());
    QCOMPARE(loadedSettings->city, settings.city);

    // A table GBK holds stays GBK, without a mark, as older readers expect.
    QCOMPARE(DetailDataFile::bytes(twoSegments(), kWeb),
             GbkText::encode(DetailDataFile::text(twoSegments(), kWeb)));
}

void TestDetailDataFile::oldLayoutGetsZeroExtraFlows()
{
    QStringList lines = columnLines(twoSegments());
    // Removing the extra-flow line gives the column set of layout 1.00.
    lines.removeAt(T::ExtraFlow);
    SegmentTable table;
    // Five prefilled rows and a 7.00 extra flow show that the load sets the row count from the
    // file and writes "0" into each extra flow instead of keeping old values.
    table.setRowCount(5);
    table.setCell(4, T::ExtraFlow, u"7.00"_s);
    QCOMPARE(DetailDataFile::load(table, fileBytes(u"室外详细计算文件，版本号1.00，www.old.cn"_s, lines)),
             DetailDataFile::LoadResult::Loaded);
    QCOMPARE(table.rowCount(), 2);
    QCOMPARE(table.cell(0, T::ExtraFlow), u"0"_s);
    QCOMPARE(table.cell(1, T::ExtraFlow), u"0"_s);
    QCOMPARE(table.cell(1, T::Material), u"梯形明沟 n=0.013 m=2"_s);
}

void TestDetailDataFile::columnsAreMatchedByHeader()
{
    // Lines in another order, one of a column the table does not know, one column missing.
    QStringList lines = columnLines(twoSegments());
    // The last line, the fall, is moved to the front; a header the table does not know is
    // inserted; the velocity line is dropped.
    const QString fall = lines.takeLast();
    lines.prepend(fall);
    lines.insert(3, u"检查井编号,J1,J2"_s);
    lines.removeAt(lines.indexOf(lines.filter(u"流速m/s"_s).constFirst()));
    SegmentTable table = twoSegments();
    // Velocity has no line in the file, so these cells must survive the load, while the length
    // line replaces "replaced".
    table.setCell(0, T::Velocity, u"kept"_s);
    table.setCell(1, T::Velocity, u"kept too"_s);
    table.setCell(0, T::Length, u"replaced"_s);
    // A header with nothing after the version's comma is still accepted.
    QCOMPARE(DetailDataFile::load(table, fileBytes(u"室外详细计算文件，版本号1.20，"_s, lines)),
             DetailDataFile::LoadResult::Loaded);
    QCOMPARE(table.cell(0, T::Fall), u"0.150"_s);
    QCOMPARE(table.cell(0, T::Length), u"50.00"_s);
    QCOMPARE(table.cell(0, T::Velocity), u"kept"_s);
    QCOMPARE(table.cell(1, T::Velocity), u"kept too"_s);
}

void TestDetailDataFile::encodingsAndLineEnds_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QString text = DetailDataFile::text(twoSegments(), kWeb);
    QString lf = text;
    lf.replace(u"\r\n"_s, u"\n"_s);
    QString cr = text;
    cr.replace(u"\r\n"_s, u"\r"_s);
    QString mixed = lf;
    // Removes only the final "\n", so the last line has no end.
    mixed.chop(1); // no end after the last line
    QTest::newRow("GBK, CR LF") << GbkText::encode(text);
    QTest::newRow("GBK, LF") << GbkText::encode(lf);
    QTest::newRow("GBK, CR") << GbkText::encode(cr);
    QTest::newRow("UTF-8 BOM, no last end") << QByteArray("\xEF\xBB\xBF") + mixed.toUtf8();
    QByteArray utf16("\xFF\xFE");
    // The mark FF FE, then the QString's UTF-16 code units copied as they are in memory.
    utf16.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    QTest::newRow("UTF-16LE BOM") << utf16;
}

void TestDetailDataFile::encodingsAndLineEnds()
{
    QFETCH(QByteArray, bytes);
    SegmentTable table;
    QCOMPARE(DetailDataFile::load(table, bytes), DetailDataFile::LoadResult::Loaded);
    QCOMPARE(table.rows(), twoSegments().rows());
}

void TestDetailDataFile::notADataFileLeavesTheTable_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("other text") << GbkText::encode(u"管段编号,1-2\r\n"_s);
    // The marker counts only on the first line, so an empty first line makes this not a data file.
    QTest::newRow("marker not in line 1") << GbkText::encode(u"\r\n室外详细计算文件，版本号1.10，\r\n"_s);
    QByteArray junk;
    for (int k = 0; k < 4096; ++k)
        junk += char((k * 7919) % 256);
    QTest::newRow("binary junk") << junk;
    // UTF-16 without a byte-order mark reads as GBK and shows no marker.
    const QString text = DetailDataFile::text(twoSegments(), kWeb);
    QTest::newRow("UTF-16 without mark")
        << QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

void TestDetailDataFile::notADataFileLeavesTheTable()
{
    QFETCH(QByteArray, bytes);
    SegmentTable table = twoSegments();
    // Not a data file is a result, not an exception, and the table keeps its rows.
    QCOMPARE(DetailDataFile::load(table, bytes), DetailDataFile::LoadResult::NotDataFile);
    QCOMPARE(table.rows(), twoSegments().rows());
    QCOMPARE(DetailDataFile::notDataFileMessage(), u"该文件不是室外详细计算数据文件！！"_s);
}

void TestDetailDataFile::emptyLists()
{
    const QString header = u"室外详细计算文件，版本号1.10，"_s;
    // Lists without a data row leave the empty table, whatever the table held.
    SegmentTable table = twoSegments();
    // Header names with no items, even a repeated one, give a file with zero segments.
    QCOMPARE(DetailDataFile::load(table, fileBytes(header, {u"管段编号"_s, u"管段长度m"_s, u"管段长度m"_s})),
             DetailDataFile::LoadResult::Loaded);
    QCOMPARE(table.rowCount(), 1);
    QVERIFY(table.isEmpty());
    // Zero segments leave one row of kColumns null cells, not an empty row list.
    QCOMPARE(table.row(0), QStringList(T::kColumns, QString()));

    // A header line alone changes nothing.
    table = twoSegments();
    // With no column lines at all, the table keeps its two rows.
    QCOMPARE(DetailDataFile::load(table, fileBytes(header, {})), DetailDataFile::LoadResult::Loaded);
    QCOMPARE(table.rows(), twoSegments().rows());

    // Blanks, tabs and commas between cells are not damage.
    table = SegmentTable();
    // Blanks and tabs beside commas are trimmed, so "\t60\t" loads as "60".
    QCOMPARE(DetailDataFile::load(table,
                                  fileBytes(header, {u"管段编号 ,\t1-2, 2-3"_s, u"管段长度m,50 ,\t60\t"_s})),
             DetailDataFile::LoadResult::Loaded);
    QCOMPARE(table.rowCount(), 2);
    QCOMPARE(table.cell(1, T::Length), u"60"_s);
}

void TestDetailDataFile::damagedFileIsRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    const QStringList good = columnLines(twoSegments());
    const QString header = u"室外详细计算文件，版本号1.10，www.example.cn"_s;
    // Line numbers count the header line: column c is on line c + 2.
    QStringList lines = good;
    lines[T::Number] = u"管段编号,1-2\u0000x,2-3"_s;
    QTest::newRow("NUL inside a cell") << fileBytes(header, lines) << u"第2行已损坏"_s;
    lines = good;
    lines[T::Length] = u"管段长度m,50.00,60.0\u0001"_s;
    QTest::newRow("control at a cell's end") << fileBytes(header, lines) << u"第3行已损坏"_s;
    lines = good;
    lines[T::Material] = u"管(沟)材质,钢筋混凝土管,\"梯形明沟\u0007 n=0.013 m=2\""_s;
    QTest::newRow("control inside a quoted cell") << fileBytes(header, lines) << u"第15行已损坏"_s;
    lines = good;
    // A blank inside a bare cell also counts as damage on load.
    lines[T::Number] = u"管段编号,1-2 x,2-3"_s;
    QTest::newRow("blank splits a bare cell") << fileBytes(header, lines) << u"第2行已损坏"_s;
    lines = good;
    lines[T::Fall] = u"管道坡降m,0.150"_s;
    QTest::newRow("last column one item short")
        << fileBytes(header, lines) << u"第21行（管道坡降m）有1个管段，而第2行（管段编号）有2个管段"_s;
    lines = good;
    lines[T::Length] += u",70"_s;
    QTest::newRow("one column one item long")
        << fileBytes(header, lines) << u"第3行（管段长度m）有3个管段，而第2行（管段编号）有2个管段"_s;
    // In layout 1.00 the added extra flows follow line 3, which disagrees with line 2.
    lines = good;
    lines.removeAt(T::ExtraFlow);
    lines[T::Number] += u",3-4"_s;
    QTest::newRow("1.00 with a long first column")
        << fileBytes(u"室外详细计算文件，版本号1.00，www.old.cn"_s, lines)
        << u"第3行（管段长度m）有2个管段"_s;
    // Bounds counted before a line is split or the lines are listed.
    lines = good;
    // kMaxSegments + 1 items, one more than the limit named in the message.
    lines[T::Length] = u"管段长度m"_s + u",1"_s.repeated(DetailDataFile::kMaxSegments + 1);
    QTest::newRow("more items than segments allowed")
        << fileBytes(header, lines) << u"第3行的项数超过了200000个管段的上限"_s;
    lines = good;
    lines[T::Length] = u"管段长度m"_s + u",1"_s.repeated(DetailDataFile::kMaxSegments);
    lines[T::Number] = u"管段编号"_s + u",x"_s.repeated(DetailDataFile::kMaxSegments - 1);
    QTest::newRow("the last segment allowed passes the count")
        << fileBytes(header, lines)
        << u"第3行（管段长度m）有200000个管段，而第2行（管段编号）有199999个管段"_s;
    // kMaxLines empty lines on top of the good ones go over the line limit named in the message.
    QTest::newRow("more lines than a data file has")
        << fileBytes(header, good + QStringList(DetailDataFile::kMaxLines, QString()))
        << u"数据文件的行数超过了1000行的上限"_s;
}

void TestDetailDataFile::damagedFileIsRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    SegmentTable table = twoSegments();
    // A changed first row makes any partial load visible in the comparison below.
    table.setCell(0, T::Number, u"旧"_s);
    const QList<QStringList> before = table.rows();
    try {
        DetailDataFile::load(table, bytes);
        QFAIL("a damaged file was loaded");
    } catch (const LanhengError &error) {
        QVERIFY2(error.message().contains(message), qPrintable(error.message()));
        // Every refusal message also says that the file was not loaded.
        QVERIFY(error.message().contains(u"文件未载入"_s));
    }
    QCOMPARE(table.rows(), before);
}

void TestDetailDataFile::largeFileLoads()
{
    // Every cell filled with a long text, as a computed ditch line has them.
    SegmentTable big;
    // 100000 rows stay below the 200000-segment limit; each filled cell is a long text so the file
    // grows toward the byte limit.
    big.setRowCount(100000);
    for (int r = 0; r < big.rowCount(); ++r) {
        for (int c = T::Length; c < T::kColumns; ++c) {
            // The node names stay empty, so renumber gives numeric numbers, and row 99999 becomes
            // "100000-100001".
            if (c != T::StartNode && c != T::EndNode)
                big.setCell(r, c, u"1234.5678"_s);
        }
        big.setCell(r, T::Material, u"梯形明沟 n=0.013 m=2"_s);
    }
    big.renumber();
    const QByteArray bytes = DetailDataFile::bytes(big, kWeb);
    // The bound leaves room for twice as many segments.
    QVERIFY2(2 * bytes.size() < DetailDataFile::kMaxFileBytes, QByteArray::number(bytes.size()));
    QTemporaryDir folder;
    const QString path = folder.filePath(u"大.txt"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();
    SegmentTable table;
    QCOMPARE(DetailDataFile::loadFile(table, path), DetailDataFile::LoadResult::Loaded);
    QCOMPARE(table.rowCount(), 100000);
    QCOMPARE(table.cell(99999, T::Number), u"100000-100001"_s);
    QCOMPARE(table.cell(99999, T::Material), u"梯形明沟 n=0.013 m=2"_s);
}

void TestDetailDataFile::unreadableFileNamesIt()
{
    QTemporaryDir folder;
    SegmentTable table = twoSegments();
    try {
        // The message must name the missing file.
        DetailDataFile::loadFile(table, folder.filePath(u"没有.txt"_s));
        QFAIL("a missing file was read");
    } catch (const LanhengError &e) {
        QVERIFY2(e.message().contains(u"没有.txt"_s), qPrintable(e.message()));
    }
    // A folder cannot be read as a file.
    QVERIFY_THROWS_EXCEPTION(LanhengError, DetailDataFile::loadFile(table, folder.path()));
    // Neither failed read changed the table.
    QCOMPARE(table.rows(), twoSegments().rows());
}

void TestDetailDataFile::settingsProjectAndResultsRoundTrip_data()
{
    QTest::addColumn<int>("state"); // 0 never computed, 1 current, 2 stale
    QTest::addColumn<bool>("recheck");
    QTest::newRow("never computed") << 0 << false;
    QTest::newRow("current after 复算") << 1 << true;
    QTest::newRow("stale after 初算") << 2 << false;
}

// The file names the region, the formula entry, the inputs and switches, the project's fields and
// the state of the results in lines that name no column; they come back as they were written.
void TestDetailDataFile::settingsProjectAndResultsRoundTrip()
{
    QFETCH(int, state);
    QFETCH(bool, recheck);
    // Among these values the t1 of "3" and the false switch show up below as "地面集水时间t1(分钟),3" and
    // "按内径计算,0".
    const LineSettings settings{u"北京"_s, u"北京（II区）"_s, u"公式二 t>5min"_s, true, u"3"_s, u"2.5"_s,
                                false};
    SegmentTable table = twoSegments();
    // A name with a comma, quotes and blanks, and a null last field, must survive quoting.
    table.project = {u"某厂区, \"一期\" 雨水"_s, u"某设计院"_s, u"张三"_s, QString()};
    if (state > 0)
        table.markComputed(recheck, settings);
    if (state > 1)
        table.markStale(u"已选择其他城市"_s);

    QTemporaryDir folder;
    const QString path = folder.filePath(u"带设置.txt"_s);
    DetailDataFile::save(table, path, kWeb, &settings);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // SkipEmptyParts drops the empty piece after the final CR LF.
    const QStringList lines = GbkText::decodeWithBom(file.readAll()).split(u"\r\n"_s, Qt::SkipEmptyParts);
    // One header, 20 column lines, 11 lines of settings and project fields, and 2 lines on the
    // results.
    QCOMPARE(lines.size(), 1 + 20 + 11 + 2);
    // Older readers skip every line whose first item names no column.
    for (qsizetype i = 21; i < lines.size(); ++i)
        QCOMPARE(T::columnOfHeader(DetailDataFile::splitList(lines.at(i)).value(0)), -1);
    QVERIFY(lines.contains(u"地面集水时间t1(分钟),3"_s));
    QVERIFY(lines.contains(u"按内径计算,0"_s));

    SegmentTable loaded;
    std::optional<LineSettings> read;
    QCOMPARE(DetailDataFile::loadFile(loaded, path, &read), DetailDataFile::LoadResult::Loaded);
    QCOMPARE(loaded.rows(), table.rows());
    QVERIFY(read.has_value());
    QVERIFY(*read == settings);
    QVERIFY(loaded.project == table.project);
    // The results state, stale reason and recheck flag are read back from the two result lines,
    // not derived from the cells.
    QCOMPARE(int(loaded.results()), int(table.results()));
    QCOMPARE(loaded.staleReason(), table.staleReason());
    QCOMPARE(loaded.lastRunRecheck(), table.lastRunRecheck());
    // The results of the file were computed under the settings it names.
    QVERIFY(loaded.runSettings() == read);
}

// A file of an older version: no settings for the caller, the project's fields and the results as
// the cells say (a capacity means computed).
void TestDetailDataFile::fileWithoutSettingsKeepsTheCallers()
{
    // Runs once with capacities and once without, since a capacity is what marks the results as
    // computed.
    for (const bool computed : {true, false}) {
        SegmentTable old = twoSegments();
        if (!computed) {
            for (int r = 0; r < old.rowCount(); ++r)
                old.setCell(r, T::Capacity, QString());
        }
        SegmentTable table;
        table.project.name = u"当前工程"_s;
        // The optional starts filled, so the check below shows that load clears it for a file
        // without settings.
        std::optional<LineSettings> read = LineSettings{};
        QCOMPARE(DetailDataFile::load(table, DetailDataFile::bytes(old, kWeb), &read),
                 DetailDataFile::LoadResult::Loaded);
        QVERIFY(!read.has_value());
        // The file has no project lines, so the caller's project name stays.
        QCOMPARE(table.project.name, u"当前工程"_s);
        QCOMPARE(int(table.results()), int(computed ? T::Results::Current : T::Results::None));
        QVERIFY(!table.runSettings());
    }
}

void TestDetailDataFile::versionFollowsNamesAndLevels_data()
{
    QTest::addColumn<int>("column"); // the cell filled in row 1; -1 none
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("version");
    QTest::newRow("default names, no levels") << -1 << QString() << u"1.10"_s;
    // Names made only of blanks count as default, so the layout stays 1.10.
    QTest::newRow("blank names") << int(T::StartNode) << u"  "_s << u"1.10"_s;
    QTest::newRow("a name") << int(T::EndNode) << u"W1"_s << u"1.20"_s;
    QTest::newRow("a ground level") << int(T::GroundStart) << u"12.300"_s << u"1.20"_s;
}

void TestDetailDataFile::versionFollowsNamesAndLevels()
{
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(QString, version);
    SegmentTable table = twoSegments();
    if (column >= 0)
        table.setCell(1, column, text);
    const QStringList lines =
        GbkText::decode(DetailDataFile::bytes(table, kWeb)).split(u"\r\n"_s, Qt::SkipEmptyParts);
    QCOMPARE(lines.first(), u"室外详细计算文件，版本号%1，www.example.cn"_s.arg(version));
    // 1.10 writes the 20 line columns; 1.20 writes every column.
    const int columns = version == u"1.10"_s ? T::kLineColumns : T::kColumns;
    QCOMPARE(lines.mid(1), columnLines(table, columns));
}

// A branched network with names, levels and its settings comes back as it was written; a reader
// of 1.10 finds its 20 columns where they always were.
void TestDetailDataFile::networkFileRoundTrip()
{
    SegmentTable table = twoSegments();
    // Three rows, the third a copy of the first, form two branches into J1.
    table.setRowCount(3);
    table.setRows({table.row(0), table.row(1), table.row(0)});
    const QStringList names[] = {{u"Y1"_s, u"J1"_s}, {u"J1"_s, u"W1"_s}, {u"Y2"_s, u"J1"_s}};
    for (int r = 0; r < 3; ++r) {
        table.setCell(r, T::StartNode, names[r][0]);
        table.setCell(r, T::EndNode, names[r][1]);
        // "%1" takes r and "00" follows, giving 10.000, 10.100 and 10.200; the depths below become
        // 1.200, 1.300 and 1.400.
        table.setCell(r, T::GroundStart, u"10.%100"_s.arg(r));
        table.setCell(r, T::GroundEnd, u"9.950"_s);
        table.setCell(r, T::InvertStart, u"8.800"_s);
        table.setCell(r, T::InvertEnd, u"8.650"_s);
        table.setCell(r, T::DepthStart, u"1.%100"_s.arg(r + 2));
        table.setCell(r, T::DepthEnd, u"1.300"_s);
    }
    // renumber builds each number from the start and end names, which gives "Y1-J1" and the
    // others.
    table.renumber();
    LineSettings settings;
    settings.province = u"北京"_s;
    settings.minCover = u"0.6"_s;
    settings.keepUpstreamFlow = true;
    table.markComputed(false, settings);
    const QByteArray bytes = DetailDataFile::bytes(table, kWeb, &settings);
    const QStringList lines = GbkText::decode(bytes).split(u"\r\n"_s, Qt::SkipEmptyParts);
    QCOMPARE(lines.first(), u"室外详细计算文件，版本号1.20，www.example.cn"_s);
    QCOMPARE(lines.mid(1, 28), columnLines(table, T::kColumns));
    QCOMPARE(lines.at(1), u"管段编号,Y1-J1,J1-W1,Y2-J1"_s);
    QCOMPARE(lines.at(21), u"起点,Y1,J1,Y2"_s);
    QVERIFY(lines.contains(u"最小覆土m,0.6"_s));
    QVERIFY(lines.contains(u"下游设计流量不小于上游,1"_s));

    SegmentTable loaded;
    std::optional<LineSettings> read;
    QCOMPARE(DetailDataFile::load(loaded, bytes, &read), DetailDataFile::LoadResult::Loaded);
    QCOMPARE(loaded.rows(), table.rows());
    QVERIFY(read && *read == settings);
    QCOMPARE(int(loaded.results()), int(T::Results::Current));
    // Sums of the own areas, not of the last row's.
    QCOMPARE(loaded.totalArea, u"1.3000"_s);
}

// A file of 1.10 with its settings is written back byte for byte, and loads its levels blank.
void TestDetailDataFile::lineFileSavedUnchanged()
{
    // The 13 lines a 1.10 file carries: seven settings, four project fields and two result lines,
    // with no minimum cover or upstream-flow switch.
    const QStringList settingLines = {u"省/直辖市,北京"_s,
                                      u"市/地,北京"_s,
                                      u"暴雨强度公式,按P-t自动选择"_s,
                                      u"总公式优先,0"_s,
                                      u"地面集水时间t1(分钟),10"_s,
                                      u"默认坡度(‰),2.0"_s,
                                      u"按内径计算,1"_s,
                                      u"工程名称,"_s,
                                      u"编制单位,"_s,
                                      u"设计,"_s,
                                      u"校核,"_s,
                                      u"计算结果,有效"_s,
                                      u"计算方式,初算"_s};
    const QByteArray original = fileBytes(u"室外详细计算文件，版本号1.10，www.example.cn"_s,
                                          columnLines(twoSegments()) + settingLines);
    SegmentTable table;
    std::optional<LineSettings> read;
    QCOMPARE(DetailDataFile::load(table, original, &read), DetailDataFile::LoadResult::Loaded);
    QVERIFY(read.has_value());
    // Settings the file does not name take defaults: a cover of 0.7 and the switch off.
    QCOMPARE(read->minCover, u"0.7"_s);
    QVERIFY(!read->keepUpstreamFlow);
    QVERIFY(table.allDefaultNames() && !table.hasLevels());
    // Writing the read settings back gives the original bytes, so these defaults add no lines to a
    // 1.10 file.
    QCOMPARE(DetailDataFile::bytes(table, kWeb, &*read), original);
}

// Runs the tests without creating a QApplication.
QTEST_APPLESS_MAIN(TestDetailDataFile)
#include "tst_detaildatafile.moc"
