// The calculation book: the written .xlsx read back part by part (libzip, QXmlStreamReader) and
// as a spreadsheet library reads it (openpyxl), hostile texts, and failed exports that must leave
// the user's files and the temporary folder as they were.

#include "TestSupport.h"

#include "LanhengError.h"
#include "base/NumericHelpers.h"
#include "catalogue/RegionSelection.h"
#include "network/CalcBook.h"
#include "network/SegmentTable.h"
#include "platform/ZipArchive.h"
#include "session/ModeTable.h"
#include "session/NetworkSession.h"
#include "session/Session.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Segments after a network calculation: a pipe, a trapezoidal and a rectangular ditch.
const QStringList kPipeRow = {
    QStringLiteral("1-2"),     QStringLiteral("50.00"),        QStringLiteral("0.5000"),
    QStringLiteral("0.0000"),  QStringLiteral("3.0"),          QStringLiteral("10.000"),
    QStringLiteral("0.958"),   QStringLiteral("350.21"),       QStringLiteral("0.650"),
    QStringLiteral("0.650"),   QStringLiteral("227.64"),       QStringLiteral("0.00"),
    QStringLiteral("113.82"),  QStringLiteral("钢筋混凝土管"), QStringLiteral("DN400"),
    QStringLiteral("400"),     QStringLiteral("3.0"),          QStringLiteral("0.87"),
    QStringLiteral("109.600"), QStringLiteral("0.150")};
// Same 20-column layout as kPipeRow. Column N holds a ditch material long enough to need a second
// line, O the width and P a width×depth text. P therefore has to be written as an inline string
// rather than a number.
const QStringList kTrapezoidRow = {QStringLiteral("2-3"),     QStringLiteral("60.00"),
                                   QStringLiteral("0.3000"),  QStringLiteral("0.5000"),
                                   QStringLiteral("3.0"),     QStringLiteral("10.958"),
                                   QStringLiteral("1.111"),   QStringLiteral("340.12"),
                                   QStringLiteral("0.900"),   QStringLiteral("0.744"),
                                   QStringLiteral("253.05"),  QStringLiteral("5.00"),
                                   QStringLiteral("207.44"),  QStringLiteral("梯形明沟 n=0.013 m=1.5"),
                                   QStringLiteral("0.6"),     QStringLiteral("0.6×0.45"),
                                   QStringLiteral("2.0"),     QStringLiteral("0.90"),
                                   QStringLiteral("210.123"), QStringLiteral("0.120")};
// Its material fits on one line, so row 16 keeps the default height while row 15 does not.
const QStringList kRectangleRow = {QStringLiteral("3-4"),     QStringLiteral("40.00"),
                                   QStringLiteral("0.2000"),  QStringLiteral("0.8000"),
                                   QStringLiteral("3.0"),     QStringLiteral("12.069"),
                                   QStringLiteral("0.741"),   QStringLiteral("325.40"),
                                   QStringLiteral("0.650"),   QStringLiteral("0.728"),
                                   QStringLiteral("236.89"),  QStringLiteral("0.00"),
                                   QStringLiteral("236.89"),  QStringLiteral("矩形明沟 n=0.013"),
                                   QStringLiteral("0.4"),     QStringLiteral("0.4×0.5"),
                                   QStringLiteral("3.0"),     QStringLiteral("0.90"),
                                   QStringLiteral("240.000"), QStringLiteral("0.120")};

// The five texts are province, city, default material, return period and formula. The empty last
// member is the project fields, which makes row 2 print blank lines to fill in.
CalcBookHeader guangzhou()
{
    return {QStringLiteral("广东省"),
            QStringLiteral("广州市"),
            QStringLiteral("钢筋混凝土管"),
            QStringLiteral("3"),
            QStringLiteral("q=3618.427(1+0.438lgP)/(t+11.259)^0.750"),
            {}};
}

// One c element of sheet1.xml as readSheet records it.
struct SheetCell
{
    QString type;  // the t attribute: "s", "inlineStr" or empty for a number
    QString style; // the s attribute
    QString value; // <v>, or the inline string
    // Tells a cell with no v or t child apart from one whose value is empty text; the empty-cell
    // rows of numericColumnsWriteOnlyNumbers rely on this.
    bool hasValue = false;
};

// The unpacked package. parts is a QMap, so its keys come back sorted by name, not in archive
// order.
struct Book
{
    QMap<QString, QByteArray> parts;
    QList<QStringList> stringRuns; // each shared string as the texts of its runs
    // Stay -1 when sharedStrings.xml is missing or has no sst element; a missing attribute on sst
    // gives 0 instead.
    int count = -1, uniqueCount = -1;
    // Keyed by cell reference such as "B14"; rows keeps the r of every row element in document
    // order.
    QMap<QString, SheetCell> cells;
    QList<int> rows;

    // An index past the list yields an empty string through QList::value, so a wrong index fails a
    // comparison instead of crashing.
    QString string(qsizetype index) const { return stringRuns.value(index).join(QString()); }
};

// Returns an empty string only when the bytes parse to the end without error and contain at least
// one element.
QString wellFormedError(const QByteArray &xml)
{
    QXmlStreamReader reader(xml);
    bool root = false;
    // readNext sits left of the ||, so it runs on every pass. With root first, the short-circuit
    // would skip the read once an element was seen, and atEnd would never become true.
    while (!reader.atEnd())
        root = reader.readNext() == QXmlStreamReader::StartElement || root;
    if (reader.hasError())
        return reader.errorString() + QStringLiteral(" at line %1").arg(reader.lineNumber());
    return root ? QString() : QStringLiteral("no root element");
}

// Each si opens a new entry and each t that follows appends a run to the latest entry. A rich-text
// string with several runs therefore keeps them apart, while a plain one has a single run.
void readSharedStrings(Book &book)
{
    QXmlStreamReader reader(book.parts.value(QStringLiteral("xl/sharedStrings.xml")));
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (reader.name() == QLatin1String("sst")) {
            book.count = reader.attributes().value(QLatin1String("count")).toInt();
            book.uniqueCount = reader.attributes().value(QLatin1String("uniqueCount")).toInt();
        } else if (reader.name() == QLatin1String("si")) {
            book.stringRuns.append(QStringList());
        } else if (reader.name() == QLatin1String("t")) {
            book.stringRuns.last().append(reader.readElementText());
        }
    }
}

// ref remembers the last c element, so the v, or the t of an inline string, that follows is stored
// in that cell. Type and style are taken afresh at each c.
void readSheet(Book &book)
{
    QXmlStreamReader reader(book.parts.value(QStringLiteral("xl/worksheets/sheet1.xml")));
    QString ref;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = reader.attributes();
        if (reader.name() == QLatin1String("row")) {
            book.rows << a.value(QLatin1String("r")).toInt();
        } else if (reader.name() == QLatin1String("c")) {
            ref = a.value(QLatin1String("r")).toString();
            // Only three initialisers, so hasValue starts false and becomes true only when a v or
            // t is read.
            book.cells[ref] = {
                a.value(QLatin1String("t")).toString(), a.value(QLatin1String("s")).toString(), {}};
        } else if (reader.name() == QLatin1String("v") || reader.name() == QLatin1String("t")) {
            book.cells[ref].value = reader.readElementText();
            book.cells[ref].hasValue = true;
        }
    }
}

// An unreadable file gives an empty Book: count -1, no parts. Callers then fail on their
// comparisons rather than here.
Book readBook(const QString &path)
{
    Book book;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return book;
    // The shared strings are parsed before the sheet, but the two passes are independent: a cell
    // keeps its raw index text, and callers resolve it through Book::string.
    for (const ZipFileEntry &entry : ZipReader(file.readAll(), path).readFiles(64 << 20))
        book.parts.insert(entry.name, entry.bytes);
    readSharedStrings(book);
    readSheet(book);
    return book;
}

// Hidden and System include dot files and pipes, so a leftover temporary with a leading dot is
// still listed.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Returns the LanhengError message, or an empty string when the export succeeds; any other
// exception propagates to the test.
QString exportError(const CalcBookData &data, const QString &target, const CalcBookOptions &options = {})
{
    try {
        ExportCalcBook(data, target, options);
    } catch (const LanhengError &e) {
        return e.message();
    }
    return QString();
}

} // namespace

// initTestCase points the temporary folder into m_root before any export. cleanup runs after every
// test function and data row: it checks that the temporary folder is empty, then empties the
// output folder.
class TestCalcBook : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void twoSegmentsGiveTheTabledIndexesAndRows();
    void everyPartIsWellFormedAndTheRowTemplatesAreGone();
    void headerBlockCarriesTheHeaderTexts();
    void ditchRowsCarryTheirMaterialWidthAndDepth();
    void numericColumnsWriteOnlyNumbers_data();
    void numericColumnsWriteOnlyNumbers();
    void hostileTextsStayWellFormed_data();
    void hostileTextsStayWellFormed();
    void emptyTableWritesNothing_data();
    void emptyTableWritesNothing();
    void unwritableTargetLeavesNothingBehind_data();
    void unwritableTargetLeavesNothingBehind();
    void existingTargetSurvivesAFailedExport();
    void bookNeedsNoTemporaryFolder();
    void existingTargetIsReplacedOnlyWhenTheBookIsComplete();
    void targetNames_data();
    void targetNames();
    void spreadsheetLibraryReadsTheBook();
    void basisSheetFollowsSheet1AndLeavesItAsItWas();
    void segmentsOfTwoFormulasNameEachInTheBook();
    void segmentsOutsideTheirFormulasConditionsAreNamed();
    void levelsSheetFollowsSheet1_data();
    void levelsSheetFollowsSheet1();
    void basisNamesTheLevelAndFlowRules();

private:
    // Only builds the path; nothing is created.
    QString target(const QString &name) const { return m_out.filePath(name); }

    // Holds both tmp and out, and is removed with everything in it when the test object is
    // destroyed.
    QTemporaryDir m_root;
    QString m_temp; // the system's temporary folder as the export sees it
    QDir m_out;
};

// TMPDIR is set before any export runs, so QDir::tempPath, and every temporary file the export
// might make, resolves into m_root.
void TestCalcBook::initTestCase()
{
    QVERIFY(m_root.isValid());
    // A private temporary folder shows whatever an export would leave there.
    m_temp = m_root.filePath(QStringLiteral("tmp"));
    QVERIFY(QDir().mkpath(m_temp));
    qputenv("TMPDIR", QFile::encodeName(m_temp));
    // Compared against the canonical path, so a symlinked system temporary root still matches;
    // this confirms the variable took effect before any test relies on it.
    QCOMPARE(QDir::tempPath(), QDir(m_temp).canonicalPath());
    QVERIFY(QDir().mkpath(m_root.filePath(QStringLiteral("out"))));
    m_out.setPath(m_root.filePath(QStringLiteral("out")));
}

void TestCalcBook::cleanup()
{
    // After every export, successful or not, nothing may remain in the temporary folder.
    QCOMPARE(entriesOf(m_temp), QStringList());
    // Only files are removed. QFile::remove fails on a folder, so a test that leaves a folder in
    // out removes it itself, as unwritableTargetLeavesNothingBehind does.
    for (const QString &name : entriesOf(m_out.path()))
        QVERIFY(QFile::remove(m_out.filePath(name)));
}

// The book has 31 fixed strings plus 3 per segment, so two segments give 37. There are 13 header
// rows plus 2 data rows, so rows 1 to 15.
void TestCalcBook::twoSegmentsGiveTheTabledIndexesAndRows()
{
    const QString path = target(QStringLiteral("two.xlsx"));
    ExportCalcBook({guangzhou(), {kPipeRow, kTrapezoidRow}}, path);
    const Book book = readBook(path);

    QCOMPARE(book.count, 37);
    QCOMPARE(book.uniqueCount, 37);
    QCOMPARE(book.stringRuns.size(), 37);
    QCOMPARE(book.rows, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
    // Each segment's material, diameter and number follow the 31 fixed strings.
    QCOMPARE(book.cells.value(QStringLiteral("A15")).type, QStringLiteral("s"));
    QCOMPARE(book.cells.value(QStringLiteral("A15")).value, QStringLiteral("36"));
    QCOMPARE(book.string(36), QStringLiteral("2-3"));
    QCOMPARE(book.cells.value(QStringLiteral("N14")).value, QStringLiteral("31"));
    QCOMPARE(book.string(31), QStringLiteral("钢筋混凝土管"));
    QCOMPARE(book.cells.value(QStringLiteral("O14")).value, QStringLiteral("32"));
    QCOMPARE(book.string(32), QStringLiteral("DN400"));
    QCOMPARE(book.string(33), QStringLiteral("1-2"));
    // Numbers are the table's texts as they stand.
    QCOMPARE(book.cells.value(QStringLiteral("B14")).value, QStringLiteral("50.00"));
    QCOMPARE(book.cells.value(QStringLiteral("T15")).value, QStringLiteral("0.120"));
    QCOMPARE(book.cells.value(QStringLiteral("P14")).value, QStringLiteral("400"));
    QVERIFY(book.cells.value(QStringLiteral("P14")).type.isEmpty());
}

// Three segments, one of each kind, so every row template has been used or dropped.
void TestCalcBook::everyPartIsWellFormedAndTheRowTemplatesAreGone()
{
    const QString path = target(QStringLiteral("parts.xlsx"));
    ExportCalcBook({guangzhou(), {kPipeRow, kTrapezoidRow, kRectangleRow}}, path);
    const Book book = readBook(path);
    QCOMPARE(book.parts.keys(),
             (QStringList{QStringLiteral("[Content_Types].xml"), QStringLiteral("_rels/.rels"),
                          QStringLiteral("docProps/app.xml"), QStringLiteral("docProps/core.xml"),
                          QStringLiteral("docProps/custom.xml"), QStringLiteral("xl/_rels/workbook.xml.rels"),
                          QStringLiteral("xl/sharedStrings.xml"), QStringLiteral("xl/styles.xml"),
                          QStringLiteral("xl/theme/theme1.xml"), QStringLiteral("xl/workbook.xml"),
                          QStringLiteral("xl/worksheets/sheet1.xml")}));
    for (auto it = book.parts.cbegin(); it != book.parts.cend(); ++it) {
        QVERIFY2(wellFormedError(it.value()).isEmpty(),
                 qPrintable(it.key() + QLatin1String(": ") + wellFormedError(it.value())));
        // The three bytes are the UTF-8 byte-order mark; no part may start with it.
        QVERIFY2(!it.value().startsWith("\xEF\xBB\xBF"), qPrintable(it.key()));
        // None of the three template comment markers may survive in any part.
        QVERIFY2(!it.value().contains("<!--Row_") && !it.value().contains("<!--id13") &&
                     !it.value().contains("<!--字符串"),
                 qPrintable(it.key()));
    }
    // The packages's first entry is the content-type list, as Office packages have it.
    QFile file(path);
    // Archive order is read straight from readFiles, because Book::parts is a QMap and sorts the
    // names.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(ZipReader(file.readAll(), path).readFiles(64 << 20).constFirst().name,
             QStringLiteral("[Content_Types].xml"));
}

// One segment gives 31 fixed strings plus 3, so 34.
void TestCalcBook::headerBlockCarriesTheHeaderTexts()
{
    const QString path = target(QStringLiteral("header.xlsx"));
    ExportCalcBook({guangzhou(), {kPipeRow}}, path);
    const Book book = readBook(path);
    QCOMPARE(book.count, 34);
    QCOMPARE(book.string(0), QStringLiteral("排水管道计算表"));
    // The region keeps its three trailing blanks inside its run.
    QCOMPARE(book.stringRuns.value(6),
             (QStringList{QStringLiteral("  地区: 广东省-广州市   "), QStringLiteral("  "),
                          QStringLiteral(" 默认管材: 钢筋混凝土管")}));
    QCOMPARE(book.string(4), QStringLiteral("  默认重现期P(年): P=3年  "));
    QCOMPARE(book.string(7), QStringLiteral("  暴雨强度公式: q=3618.427(1+0.438lgP)/(t+11.259)^0.750 "));
    // Row 2 without project fields: lines to fill in by hand.
    QCOMPARE(book.stringRuns.value(1),
             (QStringList{u"编制单位:"_s, QString(20, u'_'), u"    工程名称:"_s, QString(20, u'_'),
                          u"    编制日期"_s, u":    年  月"_s, u"     计算人:"_s, QString(18, u'_'),
                          u"     复核:"_s, QString(22, u'_'), u"  "_s, QString(94, QLatin1Char(' '))}));
    // Header captions carry a newline so that each prints on two lines in its cell.
    QCOMPARE(book.string(11), QStringLiteral("设计管段\n编号"));
    QCOMPARE(book.string(30), QStringLiteral("管道坡降I*L\n（m）"));
    // T13 is the last caption and index 30, the last of the 31 fixed strings 0–30.
    QCOMPARE(book.cells.value(QStringLiteral("T13")).value, QStringLiteral("30"));
    QVERIFY(book.parts.value(QStringLiteral("docProps/core.xml"))
                .contains("<dc:title>雨水水力计算表</dc:title>"));
}

void TestCalcBook::ditchRowsCarryTheirMaterialWidthAndDepth()
{
    const QString path = target(QStringLiteral("ditch.xlsx"));
    ExportCalcBook({guangzhou(), {kPipeRow, kTrapezoidRow, kRectangleRow}}, path);
    const Book book = readBook(path);
    // Rows 15 and 16 are the trapezoidal and rectangular ditches of this three-segment book.
    for (const auto &[row, material, width, widthDepth] :
         {std::tuple{15, QStringLiteral("梯形明沟 n=0.013 m=1.5"), QStringLiteral("0.6"),
                     QStringLiteral("0.6×0.45")},
          std::tuple{16, QStringLiteral("矩形明沟 n=0.013"), QStringLiteral("0.4"),
                     QStringLiteral("0.4×0.5")}}) {
        const SheetCell n = book.cells.value(QStringLiteral("N%1").arg(row));
        QCOMPARE(n.type, QStringLiteral("s"));
        QCOMPARE(book.string(n.value.toInt()), material);
        const SheetCell o = book.cells.value(QStringLiteral("O%1").arg(row));
        QCOMPARE(o.type, QStringLiteral("s"));
        QCOMPARE(book.string(o.value.toInt()), width);
        const SheetCell p = book.cells.value(QStringLiteral("P%1").arg(row));
        QCOMPARE(p.type, QStringLiteral("inlineStr"));
        QCOMPARE(p.value, widthDepth);
        // The text in P takes the same style as the numeric P14, so the column looks alike
        // whatever the cell holds.
        QCOMPARE(p.style, book.cells.value(QStringLiteral("P14")).style);
    }
    // The trapezoidal ditch's material takes two lines in column N, and its row the height of two.
    const QByteArray sheet = book.parts.value(QStringLiteral("xl/worksheets/sheet1.xml"));
    // Exact attribute strings: only row 15 carries an ht attribute.
    QVERIFY(sheet.contains("<row r=\"14\">"));
    QVERIFY(sheet.contains("<row r=\"15\" ht=\"26.25\">"));
    QVERIFY(sheet.contains("<row r=\"16\">"));
}

// Text that reads as a finite number is trimmed and normalised: 1e3 becomes 1000 and +5 becomes 5.
// Blank text becomes an empty cell. Anything else, inf and 1.2.3 included, stays text in an inline
// string with its blanks kept.
void TestCalcBook::numericColumnsWriteOnlyNumbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("type"); // "" a number, "inlineStr", or "empty"
    QTest::addColumn<QString>("value");

    QTest::newRow("plain") << QStringLiteral("109.600") << QString() << QStringLiteral("109.600");
    QTest::newRow("blanks around") << QStringLiteral(" 0.50 ") << QString() << QStringLiteral("0.50");
    QTest::newRow("negative") << QStringLiteral("-1.2") << QString() << QStringLiteral("-1.2");
    QTest::newRow("exponent") << QStringLiteral("1e3") << QString() << QStringLiteral("1000");
    QTest::newRow("plus sign") << QStringLiteral("+5") << QString() << QStringLiteral("5");
    QTest::newRow("blank") << QString() << QStringLiteral("empty") << QString();
    QTest::newRow("only blanks") << QStringLiteral("   ") << QStringLiteral("empty") << QString();
    QTest::newRow("width x depth") << QStringLiteral("0.4×0.5") << QStringLiteral("inlineStr")
                                   << QStringLiteral("0.4×0.5");
    QTest::newRow("text keeps blanks")
        << QStringLiteral(" 无 ") << QStringLiteral("inlineStr") << QStringLiteral(" 无 ");
    QTest::newRow("two points") << QStringLiteral("1.2.3") << QStringLiteral("inlineStr")
                                << QStringLiteral("1.2.3");
    QTest::newRow("infinity") << QStringLiteral("inf") << QStringLiteral("inlineStr")
                              << QStringLiteral("inf");
    QTest::newRow("markup") << QStringLiteral("<v>1</v>") << QStringLiteral("inlineStr")
                            << QStringLiteral("<v>1</v>");
}

void TestCalcBook::numericColumnsWriteOnlyNumbers()
{
    QFETCH(QString, text);
    QFETCH(QString, type);
    QFETCH(QString, value);
    // The same text in a numeric column before and after the three text columns.
    QStringList row = kPipeRow;
    // Column B is index 1 and column P is index 15.
    row[1] = text;
    row[15] = text;
    const QString path = target(QStringLiteral("cells.xlsx"));
    ExportCalcBook({guangzhou(), {row}}, path);
    const Book book = readBook(path);
    QVERIFY(wellFormedError(book.parts.value(QStringLiteral("xl/worksheets/sheet1.xml"))).isEmpty());
    for (const QString &ref : {QStringLiteral("B14"), QStringLiteral("P14")}) {
        QVERIFY2(book.cells.contains(ref), qPrintable(ref));
        const SheetCell cell = book.cells.value(ref);
        // An empty cell still has its c element with a style, so the border prints, but it has
        // neither a type nor a value.
        if (type == QLatin1String("empty")) {
            QVERIFY2(!cell.hasValue && cell.type.isEmpty(), qPrintable(ref));
            QVERIFY(!cell.style.isEmpty());
        } else {
            QCOMPARE(cell.type, type);
            QCOMPARE(cell.value, value);
        }
    }
    // C14 shows that the neighbouring number is not disturbed by the replaced cells.
    QCOMPARE(book.cells.value(QStringLiteral("C14")).value, QStringLiteral("0.5000"));
}

// Each row pairs an input with what a reader gets back after export.
void TestCalcBook::hostileTextsStayWellFormed_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected"); // as a reader gets it back

    QTest::newRow("markup") << QStringLiteral("A&B <c> \"d\" 'e'") << QStringLiteral("A&B <c> \"d\" 'e'");
    QTest::newRow("entity") << QStringLiteral("&amp;&lt;") << QStringLiteral("&amp;&lt;");
    QTest::newRow("end of comment and cdata")
        << QStringLiteral("--> ]]> <!--地区-->") << QStringLiteral("--> ]]> <!--地区-->");
    // Tab, CR and LF are dropped along with the other C0 controls, DEL and U+0085, so only the
    // letters remain.
    QTest::newRow("control characters") << QStringLiteral("a") + QChar(0x01) + QStringLiteral("b\tc\r\nd") +
                                               QChar(0x1F) + QChar(0x7F) + QChar(0x85) + QStringLiteral("e")
                                        << QStringLiteral("abcde");
    // U+FFFE and U+FFFF are noncharacters and 0xD800 here is an unpaired surrogate; all three
    // vanish.
    QTest::newRow("not characters") << QStringLiteral("x") + QChar(0xFFFE) + QChar(0xFFFF) + QChar(0xD800) +
                                           QStringLiteral("y")
                                    << QStringLiteral("xy");
    // A character outside the basic plane is a surrogate pair in QString and must come back whole.
    QTest::newRow("beyond the basic plane") << QStringLiteral("𠀀管") << QStringLiteral("𠀀管");
}

void TestCalcBook::hostileTextsStayWellFormed()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // The same text goes into every header field and all four project fields.
    CalcBookHeader header{text, text, text, text, text, {text, text, text, text}};
    QStringList row = kTrapezoidRow;
    // Cells 0, 13, 14 and 15 are the segment number, material, width and width×depth; the rest of
    // the row stays numeric.
    row[0] = text;
    row[13] = text;
    row[14] = text;
    row[15] = text;
    const QString path = target(QStringLiteral("hostile.xlsx"));
    ExportCalcBook({header, {row}}, path);
    const Book book = readBook(path);
    for (auto it = book.parts.cbegin(); it != book.parts.cend(); ++it)
        QVERIFY2(wellFormedError(it.value()).isEmpty(), qPrintable(it.key()));
    QCOMPARE(book.stringRuns.value(6).value(0), QStringLiteral("  地区: %1-%1   ").arg(expected));
    QCOMPARE(book.stringRuns.value(6).value(2), QStringLiteral(" 默认管材: ") + expected);
    QCOMPARE(book.string(4), QStringLiteral("  默认重现期P(年): P=%1年  ").arg(expected));
    QCOMPARE(book.string(7), QStringLiteral("  暴雨强度公式: %1 ").arg(expected));
    // The three equal texts still take three entries, 31 to 33, so the count stays 34: the table
    // does not merge repeated strings.
    QCOMPARE(book.string(31), expected);
    QCOMPARE(book.string(32), expected);
    QCOMPARE(book.string(33), expected);
    QCOMPARE(book.cells.value(QStringLiteral("P14")).value, expected);
    QCOMPARE(book.count, 34);
}

void TestCalcBook::emptyTableWritesNothing_data()
{
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::newRow("no row") << QList<QStringList>();
    // Twenty empty strings, one for each column of a line.
    QStringList blank(20);
    QTest::newRow("one blank row") << QList<QStringList>{blank};
    blank[0] = QStringLiteral("  ");
    // Even with kPipeRow after it, a first row whose number cell holds only blanks makes the table
    // count as empty.
    QTest::newRow("number cell of blanks") << QList<QStringList>{blank, kPipeRow};
    // A row with no cells at all.
    QTest::newRow("row without cells") << QList<QStringList>{QStringList()};
}

void TestCalcBook::emptyTableWritesNothing()
{
    QFETCH(QList<QStringList>, rows);
    QVERIFY(IsCalcBookEmpty(rows));
    QCOMPARE(exportError({guangzhou(), rows}, target(QStringLiteral("empty.xlsx"))),
             QStringLiteral("没有计算结果可以输出！"));
    QCOMPARE(entriesOf(m_out.path()), QStringList());
}

void TestCalcBook::unwritableTargetLeavesNothingBehind_data()
{
    // Tests run as root, so a folder is made unwritable by not being a folder.
    QTest::addColumn<QString>("relativeTarget");
    QTest::addColumn<QStringList>("left"); // what the output folder holds before and after
    QTest::newRow("missing folder") << QStringLiteral("missing/book.xlsx") << QStringList();
    QTest::newRow("folder is a file")
        << QStringLiteral("file.txt/book.xlsx") << QStringList{QStringLiteral("file.txt")};
    QTest::newRow("target is a folder")
        << QStringLiteral("folder.xlsx") << QStringList{QStringLiteral("folder.xlsx")};
}

// A regular file at file.txt stands in the way of the folder the target needs.
void TestCalcBook::unwritableTargetLeavesNothingBehind()
{
    QFETCH(QString, relativeTarget);
    QFETCH(QStringList, left);
    if (relativeTarget.startsWith(QLatin1String("file.txt"))) {
        QFile file(target(QStringLiteral("file.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("user's text");
    }
    if (relativeTarget == QLatin1String("folder.xlsx"))
        QVERIFY(m_out.mkdir(relativeTarget));
    const QString path = target(relativeTarget);
    const QString message = exportError({guangzhou(), {kPipeRow}}, path);
    QVERIFY2(message.startsWith(QStringLiteral("无法写入文件“%1”：").arg(QDir::toNativeSeparators(path))),
             qPrintable(message));
    // The part after the full-width colon must not be empty, so the message states a reason.
    QVERIFY2(message.size() > message.indexOf(QStringLiteral("：")) + 1, qPrintable(message)); // the reason
    QCOMPARE(entriesOf(m_out.path()), left);
    // A folder target must be left alone and empty; it is removed here because cleanup removes
    // only files.
    if (relativeTarget == QLatin1String("folder.xlsx")) {
        QCOMPARE(entriesOf(path), QStringList());
        QVERIFY(m_out.rmdir(relativeTarget));
    }
}

// Four refused exports in turn; after each one, old.xlsx must be the only entry and unchanged byte
// for byte.
void TestCalcBook::existingTargetSurvivesAFailedExport()
{
    const QString path = target(QStringLiteral("old.xlsx"));
    const QByteArray old = "the user's earlier book";
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(old);
    }
    // If the folder listing already differs, the file is never opened.
    const auto unchanged = [&] {
        QFile file(path);
        return entriesOf(m_out.path()) == QStringList{QStringLiteral("old.xlsx")} &&
               file.open(QIODevice::ReadOnly) && file.readAll() == old;
    };

    // The old file cannot be taken away (held open by another program).
    CalcBookOptions busy;
    // A hook that returns false stands for an old file that cannot be taken away; the message
    // differs from a write failure.
    busy.removeOldTarget = [](const QString &) { return false; };
    QCOMPARE(exportError({guangzhou(), {kPipeRow}}, path, busy),
             QStringLiteral("创建文件不成功，请确定文件是否被占用！"));
    QVERIFY(unchanged());

    // The template cannot be unpacked.
    CalcBookOptions broken;
    // The bytes open with the zip local-header signature but are no archive. The message still
    // names the built-in resource path.
    broken.templateArchive = "PK\x03\x04 not really an archive";
    const QString message = exportError({guangzhou(), {kPipeRow}}, path, broken);
    QVERIFY2(message.startsWith(QStringLiteral("无法打开压缩文件“:/CALCBOOK”：")), qPrintable(message));
    QVERIFY(unchanged());

    // An empty table.
    QCOMPARE(exportError({guangzhou(), {}}, path), CalcBookEmptyMessage());
    QVERIFY(unchanged());

    // More segments than a sheet has rows below its 13 header rows: refused before any work.
    const QList<QStringList> tooMany(1048576 - 13 + 1, kPipeRow);
    QCOMPARE(exportError({guangzhou(), tooMany}, path),
             QStringLiteral(
                 "计算书最多能容纳1048563个管段（表格最多1048576行），现有1048564个管段，未写出计算书"));
    QVERIFY(unchanged());
}

void TestCalcBook::bookNeedsNoTemporaryFolder()
{
    // The book is filled in memory: a temporary folder that does not exist is never asked for, and
    // the target is the only file the export makes.
    const QString path = target(QStringLiteral("book.xlsx"));
    // TMPDIR is restored before any check, so a failing QCOMPARE cannot leave it pointing at the
    // missing folder for later tests and for cleanup.
    qputenv("TMPDIR", "/nonexistent/lanheng-temp");
    const QString message = exportError({guangzhou(), {kPipeRow}}, path);
    qputenv("TMPDIR", QFile::encodeName(m_temp));
    QCOMPARE(message, QString());
    QCOMPARE(readBook(path).count, 34);
    QCOMPARE(entriesOf(m_out.path()), QStringList{QStringLiteral("book.xlsx")});
}

void TestCalcBook::existingTargetIsReplacedOnlyWhenTheBookIsComplete()
{
    const QString path = target(QStringLiteral("book.xlsx"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("old");
    }
    // Without a hook the new book replaces the old file.
    ExportCalcBook({guangzhou(), {kPipeRow}}, path);
    QCOMPARE(readBook(path).count, 34);

    // With one (the window's recycle bin), the hook sees the old file and takes it away.
    QStringList seen;
    CalcBookOptions options;
    // The hook can still read the old book complete (count 34) when it is called. The new book
    // with two segments (37) takes its place only after the hook removes it.
    options.removeOldTarget = [&](const QString &old) {
        QFile file(old);
        seen << old;
        return file.open(QIODevice::ReadOnly) && readBook(old).count == 34 && file.remove();
    };
    ExportCalcBook({guangzhou(), {kPipeRow, kTrapezoidRow}}, path, options);
    // The hook is called once, with the target path itself.
    QCOMPARE(seen, QStringList{path});
    QCOMPARE(readBook(path).count, 37);
    QCOMPARE(entriesOf(m_out.path()), QStringList{QStringLiteral("book.xlsx")});

    // No old file, no call.
    QVERIFY(QFile::remove(path));
    ExportCalcBook({guangzhou(), {kPipeRow}}, path, options);
    QCOMPARE(seen.size(), 1);
    QCOMPARE(readBook(path).count, 34);
}

// Only the last suffix of the file name is replaced. A point inside a folder name, with either
// separator, does not count as one.
void TestCalcBook::targetNames_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("target");
    // The proposed name joins province and city with a hyphen and adds a fixed suffix.
    QTest::newRow("proposed name") << ProposedCalcBookName(QStringLiteral("广东省"), QStringLiteral("广州市"))
                                   << QStringLiteral("广东省-广州市 室外详算结果.xlsx");
    QTest::newRow("other extension") << QStringLiteral("/home/u/计算书.dat")
                                     << QStringLiteral("/home/u/计算书.xlsx");
    QTest::newRow("no extension") << QStringLiteral("/home/u/计算书")
                                  << QStringLiteral("/home/u/计算书.xlsx");
    QTest::newRow("point in a folder")
        << QStringLiteral("/home/u/v1.2/书") << QStringLiteral("/home/u/v1.2/书.xlsx");
    QTest::newRow("two points") << QStringLiteral("a.b.txt") << QStringLiteral("a.b.xlsx");
    QTest::newRow("windows folder") << QStringLiteral("C:\\a.b\\c") << QStringLiteral("C:\\a.b\\c.xlsx");
}

void TestCalcBook::targetNames()
{
    QFETCH(QString, chosen);
    QFETCH(QString, target);
    QCOMPARE(CalcBookTargetPath(chosen), target);
}

void TestCalcBook::spreadsheetLibraryReadsTheBook()
{
    // Some columns are kept (length, area, slope, return period and others) and the computed ones
    // are cleared.
    QStringList uncomputed = kPipeRow; // a row added after the last calculation
    uncomputed[0] = QStringLiteral("4-5");
    for (int c : {3, 5, 6, 7, 9, 10, 12, 14, 15, 17, 18, 19})
        uncomputed[c].clear();
    const QString path = target(QStringLiteral("广东省-广州市 室外详算结果.xlsx"));
    CalcBookHeader header = guangzhou();
    // The fields are project name, unit, calculator and a blank fourth, which prints as
    // underscores after 复核.
    header.project = {u"某厂区 <一期> 雨水"_s, u"某设计院"_s, u"张三"_s, QString()};
    ExportCalcBook({header, {kPipeRow, kTrapezoidRow, kRectangleRow, uncomputed}}, path);

    QProcess python;
    // The script prints the book as JSON on standard output; a non-zero exit shows its standard
    // error in the failure.
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(LANHENG_TEST_DATA "/calcbook_openpyxl.py"), path});
    QVERIFY2(python.waitForFinished(60000), "python3 did not finish");
    QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
    const QJsonObject book = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    const QJsonObject cells = book.value(QLatin1String("cells")).toObject();
    const auto cell = [&](const char *ref) { return cells.value(QLatin1String(ref)).toObject(); };

    QCOMPARE(book.value(QLatin1String("sheets")).toArray(), QJsonArray{QStringLiteral("Sheet1")});
    QCOMPARE(book.value(QLatin1String("title")).toString(), QStringLiteral("雨水水力计算表"));
    QCOMPARE(book.value(QLatin1String("subject")).toString(), QStringLiteral("雨水水力计算表"));
    // 13 header rows plus four segments give 17.
    QCOMPARE(book.value(QLatin1String("maxRow")).toInt(), 17);

    // Title and header block.
    QCOMPARE(cell("A1").value(QLatin1String("value")).toString(), QStringLiteral("排水管道计算表"));
    QCOMPARE(cell("A1").value(QLatin1String("font")).toArray(),
             (QJsonArray{QStringLiteral("华文仿宋"), 14, true}));
    QCOMPARE(cell("A1").value(QLatin1String("horizontal")).toString(), QStringLiteral("center"));
    // The project's fields in row 2; the blank 校核 a line to sign on.
    const QString row2 = cell("A2").value(QLatin1String("value")).toString();
    QVERIFY2(row2.startsWith(u"编制单位:某设计院    工程名称:某厂区 <一期> 雨水    编制日期"_s),
             qPrintable(row2));
    QVERIFY2(row2.contains(u"计算人:张三     复核:______________________"_s), qPrintable(row2));
    QVERIFY(!row2.contains(u"股份有限公司"_s));
    QCOMPARE(cell("A3").value(QLatin1String("font")).toArray(),
             (QJsonArray{QStringLiteral("宋体"), 10, true}));
    QCOMPARE(cell("A7").value(QLatin1String("value")).toString(),
             QStringLiteral("  地区: 广东省-广州市      默认管材: 钢筋混凝土管"));
    QCOMPARE(cell("A5").value(QLatin1String("font")).toArray(),
             (QJsonArray{QStringLiteral("宋体"), 9, false}));
    QCOMPARE(cell("A5").value(QLatin1String("border")).toString(), QStringLiteral("thin"));
    QCOMPARE(cell("A13").value(QLatin1String("value")).toString(), QStringLiteral("设计管段\n编号"));
    QCOMPARE(cell("S13").value(QLatin1String("value")).toString(), QStringLiteral("排水能力Q'\n（升/秒）"));

    // Data cells: values and number formats column by column.
    const QString f2 = QStringLiteral("0.00_);[Red]\\(0.00\\)"),
                  f4 = QStringLiteral("0.0000_);[Red]\\(0.0000\\)"),
                  f3 = QStringLiteral("0.000_);[Red]\\(0.000\\)"),
                  f1 = QStringLiteral("0.0_);[Red]\\(0.0\\)");
    // One format per column A to T; the empty entries are the text columns A, N and O.
    const QStringList formats = {QString(), f2, f4, f3,        f1,        f3, f3, f2, f3, f3,
                                 f2,        f2, f2, QString(), QString(), f1, f1, f2, f3, f3};
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRST");
    // Row 14 is kPipeRow. Columns 0, 13 and 14 must read back as shared strings with their texts;
    // every other column must be a right-aligned number in its column's format.
    for (int c = 0; c < 20; ++c) {
        const QJsonObject data = cells.value(letters.at(c) + QStringLiteral("14")).toObject();
        const QString name = letters.at(c) + QStringLiteral("14");
        if (c == 0 || c == 13 || c == 14) {
            QCOMPARE(data.value(QLatin1String("type")).toString(), QStringLiteral("s"));
            QCOMPARE(data.value(QLatin1String("value")).toString(), kPipeRow.at(c));
        } else {
            QVERIFY2(data.value(QLatin1String("type")).toString() == QLatin1String("n"), qPrintable(name));
            QCOMPARE(data.value(QLatin1String("value")).toDouble(), kPipeRow.at(c).toDouble());
            QCOMPARE(data.value(QLatin1String("format")).toString(), formats.at(c));
            QCOMPARE(data.value(QLatin1String("horizontal")).toString(), QStringLiteral("right"));
        }
        QCOMPARE(data.value(QLatin1String("font")).toArray(), (QJsonArray{QStringLiteral("宋体"), 9, false}));
        QCOMPARE(data.value(QLatin1String("border")).toString(), QStringLiteral("thin"));
    }
    QCOMPARE(cell("N15").value(QLatin1String("value")).toString(), QStringLiteral("梯形明沟 n=0.013 m=1.5"));
    QCOMPARE(cell("N15").value(QLatin1String("horizontal")).toString(), QStringLiteral("left"));
    QCOMPARE(cell("O15").value(QLatin1String("value")).toString(), QStringLiteral("0.6"));
    QCOMPARE(cell("P15").value(QLatin1String("value")).toString(), QStringLiteral("0.6×0.45"));
    QCOMPARE(cell("P15").value(QLatin1String("type")).toString(), QStringLiteral("s"));
    QCOMPARE(cell("P16").value(QLatin1String("value")).toString(), QStringLiteral("0.4×0.5"));
    QCOMPARE(cell("A17").value(QLatin1String("value")).toString(), QStringLiteral("4-5"));
    // In the uncomputed row, cleared cells give no value, while a kept cell such as B17 is still
    // the number 50.
    QVERIFY(cell("P17").value(QLatin1String("value")).isNull());
    QVERIFY(!cells.contains(QLatin1String("D17")));
    QCOMPARE(cell("B17").value(QLatin1String("value")).toDouble(), 50.0);

    // Merged header rows, column widths, row heights and the page.
    QJsonArray merged;
    // Rows 1 to 12 are each merged across A:T; the caption row 13 is not.
    for (int r = 1; r <= 12; ++r)
        merged << QStringLiteral("A%1:T%1").arg(r);
    QCOMPARE(book.value(QLatin1String("merged")).toArray(), merged);
    const QList<double> widths = {9, 9.5, 9, 9,     5.625, 6.625, 9,     9.25, 7.75, 9,
                                  9, 9,   9, 14.75, 9,     9,     8.125, 9,    9,    9};
    const QJsonObject widthOf = book.value(QLatin1String("widths")).toObject();
    for (int c = 0; c < 20; ++c)
        QCOMPARE(widthOf.value(letters.at(c)).toDouble(), widths.at(c));
    QCOMPARE(book.value(QLatin1String("heights")).toObject().value(QLatin1String("1")).toDouble(), 20.25);
    QCOMPARE(book.value(QLatin1String("heights")).toObject().value(QLatin1String("13")).toDouble(), 45.0);
    // Data rows keep the default height unless a text needs a second line (the trapezoidal ditch).
    for (const char *r : {"14", "16", "17"})
        QVERIFY2(book.value(QLatin1String("heights")).toObject().value(QLatin1String(r)).isNull(), r);
    QCOMPARE(book.value(QLatin1String("heights")).toObject().value(QLatin1String("15")).toDouble(), 26.25);
    const QJsonObject page = book.value(QLatin1String("page")).toObject();
    QCOMPARE(page.value(QLatin1String("orientation")).toString(), QStringLiteral("landscape"));
    QCOMPARE(page.value(QLatin1String("paperSize")).toInt(), 9); // A4
    QVERIFY(page.value(QLatin1String("fitToPage")).toBool());
    QCOMPARE(page.value(QLatin1String("fitToWidth")).toInt(), 1);
    QCOMPARE(page.value(QLatin1String("margins")).toArray(), (QJsonArray{0, 0, 0, 0}));
    // Row 13, the captions, repeats on every printed page.
    QCOMPARE(page.value(QLatin1String("printTitleRows")).toString(), QStringLiteral("$13:$13"));
}

namespace {

// A spreadsheet library's reading of a book: the JSON a script in tests/data prints.
QJsonObject readWithOpenpyxl(const char *script, const QString &path)
{
    // On a timeout or a failed exit, it warns with the script's standard error but still parses
    // its output. Empty or invalid output gives an empty object, so the caller's checks fail on
    // the values.
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(LANHENG_TEST_DATA "/") + QLatin1String(script), path});
    if (!python.waitForFinished(60000) || python.exitCode() != 0)
        qWarning("%s", python.readAllStandardError().constData());
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

} // namespace

void TestCalcBook::basisSheetFollowsSheet1AndLeavesItAsItWas()
{
    // The same data is exported twice: once plain, once with a basis.
    CalcBookData data{guangzhou(), {kPipeRow, kTrapezoidRow, kRectangleRow}};
    const QString plainPath = target(QStringLiteral("plain.xlsx"));
    ExportCalcBook(data, plainPath);

    CalcBookBasis basis;
    basis.region = QStringLiteral("广东省-广州市");
    basis.formulaText = guangzhou().formulaText;
    basis.formulaType = QStringLiteral("q=A(1+C·lgP)/(t+b)^n，单位L/(s·ha)");
    basis.formulaSource = QStringLiteral("广州市水务局《广州市暴雨强度公式》<2021>");
    basis.formulaArea = QStringLiteral("中心城区");
    basis.formulaCondition = QStringLiteral("P=1~100年");
    basis.t1 = QStringLiteral("10 min");
    basis.defaultSlope = QStringLiteral("3.0‰");
    basis.diameterBasis = QStringLiteral("按公称直径计算");
    basis.catalogue = QStringLiteral("Ver2.13，最后更新：2025-01-01");
    basis.program = QStringLiteral("澜衡 2.13");
    // The second standard carries & and < to show that basis texts are escaped.
    basis.standards = {QStringLiteral("GB 50014-2021 室外排水设计标准"), QStringLiteral("第二行 & <条文>")};
    // The second values, 0 and 2, match the positions of 1-2 and 3-4 in the line.
    DesignFinding slow{DesignFinding::Notice, 0, QStringLiteral("1-2"),
                       QStringLiteral("满流流速0.62 m/s，低于最小设计流速0.75 m/s"),
                       QStringLiteral("GB 50014-2021 第5.2.7条")};
    DesignFinding full{DesignFinding::Error, 2, QStringLiteral("3-4"),
                       QStringLiteral("设计流量236.89 L/s大于排水能力230.000 L/s"),
                       QStringLiteral("GB 50014-2021 第5.2.4条")};
    basis.findings = {slow, full};
    data.basis = basis;
    const QString path = target(QStringLiteral("basis.xlsx"));
    ExportCalcBook(data, path);

    // Sheet1's parts are the bytes of the book without the basis sheet; every part is well formed.
    const Book plain = readBook(plainPath), book = readBook(path);
    // These three parts are byte-identical, so the basis sheet adds nothing to the shared strings
    // or styles, and Sheet1's cells keep every index.
    for (const char *part : {"xl/worksheets/sheet1.xml", "xl/sharedStrings.xml", "xl/styles.xml"})
        QVERIFY2(book.parts.value(QLatin1String(part)) == plain.parts.value(QLatin1String(part)), part);
    for (auto it = book.parts.cbegin(); it != book.parts.cend(); ++it)
        QVERIFY2(wellFormedError(it.value()).isEmpty(), qPrintable(it.key()));
    QVERIFY(book.parts.contains(QStringLiteral("xl/worksheets/sheet2.xml")));

    // A spreadsheet library sees Sheet1 as before, then the basis sheet.
    QJsonObject plainSheet1 = readWithOpenpyxl("calcbook_openpyxl.py", plainPath);
    QJsonObject sheet1 = readWithOpenpyxl("calcbook_openpyxl.py", path);
    QCOMPARE(sheet1.value(QLatin1String("sheets")).toArray(),
             (QJsonArray{QStringLiteral("Sheet1"), QStringLiteral("计算依据与校核")}));
    // The sheet lists differ by design, so they are dropped before the rest is compared whole.
    plainSheet1.remove(QLatin1String("sheets"));
    sheet1.remove(QLatin1String("sheets"));
    // Guards against two empty objects comparing equal.
    QVERIFY(!sheet1.value(QLatin1String("cells")).toObject().isEmpty());
    QCOMPARE(sheet1, plainSheet1);

    const QJsonObject second = readWithOpenpyxl("calcbook_basis_openpyxl.py", path);
    QCOMPARE(second.value(QLatin1String("active")).toString(), QStringLiteral("Sheet1"));
    QMap<QString, QString> labelled;
    QList<QStringList> table;
    // labelled maps a row's first cell to its second wherever the second is not empty; a repeated
    // label keeps the last row's value. table keeps every row in order.
    for (const QJsonValue &row : second.value(QLatin1String("rows")).toArray()) {
        const QJsonArray cells = row.toArray();
        QStringList texts;
        for (const QJsonValue &cell : cells)
            texts << cell.toString();
        if (!texts.value(1).isEmpty())
            labelled.insert(texts.value(0), texts.value(1));
        table << texts;
    }
    QCOMPARE(table.value(0).value(0), QStringLiteral("计算依据与校核"));
    QCOMPARE(labelled.value(QStringLiteral("地区")), basis.region);
    QCOMPARE(labelled.value(QStringLiteral("暴雨强度公式")), basis.formulaText);
    QCOMPARE(labelled.value(QStringLiteral("公式类型")), basis.formulaType);
    QCOMPARE(labelled.value(QStringLiteral("公式出处")), basis.formulaSource); // "<" and ">" survive
    QCOMPARE(labelled.value(QStringLiteral("适用地区")), basis.formulaArea);
    QCOMPARE(labelled.value(QStringLiteral("适用条件")), basis.formulaCondition);
    QCOMPARE(labelled.value(QStringLiteral("地面集水时间t1")), basis.t1);
    QCOMPARE(labelled.value(QStringLiteral("默认坡度")), basis.defaultSlope);
    QCOMPARE(labelled.value(QStringLiteral("管径计算")), basis.diameterBasis);
    QCOMPARE(labelled.value(QStringLiteral("公式目录")), basis.catalogue);
    QCOMPARE(labelled.value(QStringLiteral("程序版本")), basis.program);
    QCOMPARE(labelled.value(QStringLiteral("采用标准")), basis.standards.first());
    // The second standard's row has an empty first cell, so it is stored under the empty key.
    QCOMPARE(labelled.value(QString()), basis.standards.at(1)); // the second standard, its own row
    // The findings as a table after their summary.
    const qsizetype summary = std::find_if(table.cbegin(), table.cend(),
                                           [](const QStringList &row) {
                                               return row.value(0).startsWith(QStringLiteral("设计校核"));
                                           }) -
                              table.cbegin();
    // Needs three rows after the summary: the column headers and the two findings.
    QVERIFY(summary < table.size() - 3);
    // One Notice and one Error give 注意 1 项 and 错误 1 项.
    QCOMPARE(table.at(summary).value(0), QStringLiteral("设计校核（GB 50014-2021）：注意 1 项，错误 1 项"));
    QCOMPARE(table.at(summary + 1), (QStringList{QStringLiteral("级别"), QStringLiteral("管段"),
                                                 QStringLiteral("校核结果"), QStringLiteral("条文")}));
    QCOMPARE(table.at(summary + 2), (QStringList{slow.levelText(), slow.segment, slow.text, slow.clause}));
    QCOMPARE(table.at(summary + 3), (QStringList{full.levelText(), full.segment, full.text, full.clause}));
    const QJsonArray merged = second.value(QLatin1String("merged")).toArray();
    // The title spans A1:D1, and B4:D4 is one of the merged value cells.
    QVERIFY(merged.contains(QStringLiteral("A1:D1")) && merged.contains(QStringLiteral("B4:D4")));
}

namespace {

// Three segments of 北京（II区） with t1 = 3 min: a short first segment keeps the second one's head
// below 5 min, the long second one carries the third beyond it.
SegmentTable beijingLine(const QString &material)
{
    QList<QStringList> rows;
    for (const char *length : {"30.00", "400.00", "50.00"}) {
        // Every column starts empty; only the inputs below are filled before calculation.
        QStringList row(SegmentTable::kColumns, QString());
        row[SegmentTable::Length] = QLatin1String(length);
        row[SegmentTable::Area] = QStringLiteral("0.5000");
        row[SegmentTable::ReturnPeriod] = QStringLiteral("3.0");
        row[SegmentTable::RunoffCoefficient] = QStringLiteral("0.650");
        row[SegmentTable::ExtraFlow] = QStringLiteral("0.00");
        row[SegmentTable::Material] = material;
        rows << row;
    }
    SegmentTable table;
    table.setRows(rows);
    // renumber sets the Number column, where the tests later find 1-2, 2-3 and 3-4.
    table.renumber();
    return table;
}

PanelState beijingPanel(Session &session)
{
    // The inputs are set after switchMode, so they replace whatever the mode switch put there.
    PanelState panel = ModeTable::designState();
    panel.materials = session.pipeMaterials();
    ModeTable::switchMode(panel, CalcMode::OutdoorDetailed);
    panel.inputs.EditStormTime = QStringLiteral("3");
    panel.inputs.chk_CalcByInner = true;
    return panel;
}

// The rows of the basis sheet as texts.
QList<QStringList> basisRows(const QJsonObject &second)
{
    QList<QStringList> sheet;
    for (const QJsonValue &row : second.value(QLatin1String("rows")).toArray()) {
        QStringList texts;
        for (const QJsonValue &cell : row.toArray())
            texts << cell.toString();
        sheet << texts;
    }
    return sheet;
}

// The source text the catalogue gives for both 北京（II区） formulas.
QString beijingSource()
{
    return QStringLiteral("北京市地方标准《城镇雨水系统规划设计暴雨径流计算标准》DB11/T 969-2016，2016年");
}

} // namespace

// 北京（II区） chooses by t: 公式一 for t ≤ 5 min, 公式二 for 5 < t ≤ 1440 min. With t1 = 3 min the
// upstream segments run under the first, the rest under the second; each row knows its formula, and
// the book says both.
void TestCalcBook::segmentsOfTwoFormulasNameEachInTheBook()
{
    // Each session opens the built catalogue inside its own temporary program folder.
    QTemporaryDir program;
    const auto session =
        OpenBuiltCatalogueCity(program.path(), QStringLiteral("北京"), QStringLiteral("北京（II区）"));
    QVERIFY(session);
    const PanelState panel = beijingPanel(*session);
    SegmentTable table = beijingLine(panel.inputs.pipeMaterial);
    const NetworkRunResult result = CalculateNetwork(*session, table, panel.inputs, false);
    QCOMPARE(result.outcome.kind, NetworkOutcome::Done);
    // One formula use per segment, so three.
    QCOMPARE(result.outcome.formulas.size(), 3);

    // Each row's formula and intensity from the formula's constants (DB11/T 969-2016, II区), P = 3:
    // t ≤ 5: q = 591(1 + 0.893 lg P)/(t + 1.859)^0.436; t > 5: q = 1602(1 + 1.037 lg P)/(t + 11.593)^0.681.
    QStringList first, second;
    for (int r = 0; r < 3; ++r) {
        // The concentration time is read back from the calculated table, and the test picks the
        // formula with the same t ≤ 5 rule.
        const double t = table.cell(r, SegmentTable::ConcentrationTime).toDouble();
        const FormulaUse &use = result.outcome.formulas.at(r);
        const bool shortRain = t <= 5;
        // For instance t = 3 gives 591·1.426 / 4.859^0.436 ≈ 842.8 / 1.992 ≈ 423.1. The table
        // holds such values rounded to two decimals.
        const double q = shortRain ? 591 * (1 + 0.893 * std::log10(3.0)) / std::pow(t + 1.859, 0.436)
                                   : 1602 * (1 + 1.037 * std::log10(3.0)) / std::pow(t + 11.593, 0.681);
        QCOMPARE(use.title, shortRain ? QStringLiteral("t≤5min") : QStringLiteral("5<t≤1440min"));
        QVERIFY(use.withinConditions);
        QCOMPARE(use.source, beijingSource());
        QCOMPARE(table.cell(r, SegmentTable::Intensity), FormatRounded(q, 2));
        (shortRain ? first : second) << table.cell(r, SegmentTable::Number);
    }
    QCOMPARE(first, (QStringList{QStringLiteral("1-2"), QStringLiteral("2-3")}));
    QCOMPARE(second, QStringList{QStringLiteral("3-4")});
    // Every row used a formula whose conditions it met, so there are no notes.
    QVERIFY(result.conditionNotes.isEmpty());

    CalcBookData data =
        CalcBookDataOf(table, CalcBookHeaderOf(*session, panel.inputs.pipeMaterial, result.outcome.formulas));
    // With two formulas in use, Sheet1's header names neither of them.
    QCOMPARE(data.header.formulaText, CalcBookSeveralFormulasText());
    data.basis = CalcBookBasisOf(*session, table, true, result.outcome.formulas);
    // Two entries, one per formula used rather than one per segment.
    QCOMPARE(data.basis->formulas.size(), 2);
    // The line's rules: the flow rule always, the connection and cover only for a table with levels.
    QCOMPARE(data.basis->flowRule, u"下游设计流量不小于上游：不采用"_s);
    QVERIFY(data.basis->connection.isEmpty() && data.basis->minCover.isEmpty());
    {
        LineSettings rules;
        rules.minCover = u"1.20"_s;
        rules.keepUpstreamFlow = true;
        // A single ground level in row 0 is enough for the table to count as having levels. The
        // connection and cover rows then appear, and 1.20 prints as 1.2 m.
        SegmentTable levelled = table;
        levelled.setCell(0, SegmentTable::GroundStart, u"12.500"_s);
        const CalcBookBasis withLevels =
            CalcBookBasisOf(*session, levelled, true, result.outcome.formulas, rules);
        QCOMPARE(withLevels.flowRule, u"下游设计流量不小于上游：采用"_s);
        QVERIFY(withLevels.connection.startsWith(u"管顶平接"_s));
        QVERIFY2(withLevels.minCover.startsWith(u"1.2 m（管道，GB 50014-2021 第5.3.7条"_s),
                 qPrintable(withLevels.minCover));
    }
    const QString path = target(QStringLiteral("北京二区.xlsx"));
    ExportCalcBook(data, path);

    const QJsonObject sheet1 = readWithOpenpyxl("calcbook_openpyxl.py", path);
    QCOMPARE(sheet1.value(QLatin1String("cells"))
                 .toObject()
                 .value(QLatin1String("A8"))
                 .toObject()
                 .value(QLatin1String("value"))
                 .toString(),
             QStringLiteral("  暴雨强度公式: 按P-t自动选择（见计算依据） "));
    const QJsonObject second2 = readWithOpenpyxl("calcbook_basis_openpyxl.py", path);
    const QList<QStringList> sheet = basisRows(second2);
    const auto heading = std::find_if(sheet.cbegin(), sheet.cend(), [](const QStringList &row) {
        return row.value(0) == QStringLiteral("各管段所用暴雨强度公式");
    });
    // heading + 1 is the column-header row, so both formula rows must follow it.
    QVERIFY(heading != sheet.cend() && heading + 3 < sheet.cend());
    const QStringList formulaOne = *(heading + 2), formulaTwo = *(heading + 3);
    QCOMPARE(formulaOne.value(0), QStringLiteral("t≤5min"));
    QCOMPARE(formulaOne.value(1), QStringLiteral("1-2、2-3"));
    QVERIFY2(formulaOne.value(2).startsWith(QStringLiteral("q=591")) &&
                 formulaOne.value(2).endsWith(QStringLiteral("公式出处：") + beijingSource()),
             qPrintable(formulaOne.value(2)));
    // The dash in the fourth column means no segment lies outside this formula's conditions.
    QCOMPARE(formulaOne.value(3), QStringLiteral("—"));
    QCOMPARE(formulaTwo.value(0), QStringLiteral("5<t≤1440min"));
    QCOMPARE(formulaTwo.value(1), QStringLiteral("3-4"));
    QVERIFY(formulaTwo.value(2).startsWith(QStringLiteral("q=1602")));
    const auto labelled = std::find_if(sheet.cbegin(), sheet.cend(), [](const QStringList &row) {
        return row.value(0) == QStringLiteral("暴雨强度公式");
    });
    QVERIFY(labelled != sheet.cend());
    QCOMPARE(labelled->value(1), QStringLiteral("按P-t自动选择，各管段所用公式见下表"));
}

// 总公式优先 takes 公式一 (t ≤ 5 min) for every segment as asked: the segment beyond 5 min gets a
// note on the run and is named in the basis sheet; Sheet1 names the one formula.
void TestCalcBook::segmentsOutsideTheirFormulasConditionsAreNamed()
{
    QTemporaryDir program;
    const auto session =
        OpenBuiltCatalogueCity(program.path(), QStringLiteral("北京"), QStringLiteral("北京（II区）"));
    QVERIFY(session);
    session->selection().setShowMainFormulaOnly(true);
    session->selection().takeMessages();
    const PanelState panel = beijingPanel(*session);
    SegmentTable table = beijingLine(panel.inputs.pipeMaterial);
    const NetworkRunResult result = CalculateNetwork(*session, table, panel.inputs, false);
    QCOMPARE(result.outcome.kind, NetworkOutcome::Done);
    const double t = table.cell(2, SegmentTable::ConcentrationTime).toDouble();
    // The 400 m second segment carries the third beyond 5 min, past what 公式一 allows.
    QVERIFY(t > 5);
    // Every row by 公式一, the third at its t beyond the formula's 5 min.
    QCOMPARE(table.cell(2, SegmentTable::Intensity),
             FormatRounded(591 * (1 + 0.893 * std::log10(3.0)) / std::pow(t + 1.859, 0.436), 2));
    QCOMPARE(
        result.conditionNotes,
        QStringList{
            QStringLiteral("管段3-4：注意：P=3年、t=%1min 超出该公式的适用条件（t≤5min）").arg(FormatG(t))});
    // The run keeps one summary note besides the per-segment list.
    QCOMPARE(result.lastCalculation.conditionNote,
             QStringLiteral("注意：管段3-4的P、t超出所用公式的适用条件"));

    CalcBookData data =
        CalcBookDataOf(table, CalcBookHeaderOf(*session, panel.inputs.pipeMaterial, result.outcome.formulas));
    // Sheet1 names the single formula used.
    QVERIFY(data.header.formulaText.startsWith(QStringLiteral("q=591")));
    data.basis = CalcBookBasisOf(*session, table, true, result.outcome.formulas);
    const QString path = target(QStringLiteral("总公式优先.xlsx"));
    ExportCalcBook(data, path);
    const QList<QStringList> sheet = basisRows(readWithOpenpyxl("calcbook_basis_openpyxl.py", path));
    const auto heading = std::find_if(sheet.cbegin(), sheet.cend(), [](const QStringList &row) {
        return row.value(0) == QStringLiteral("各管段所用暴雨强度公式");
    });
    QVERIFY(heading != sheet.cend() && heading + 2 < sheet.cend());
    QCOMPARE((heading + 2)->value(0), QStringLiteral("t≤5min"));
    QCOMPARE((heading + 2)->value(1), QStringLiteral("1-2、2-3、3-4"));
    // The fourth column names 3-4 as the segment outside the conditions.
    QCOMPARE((heading + 2)->value(3), QStringLiteral("3-4"));
    // Either nothing follows or it is not 公式二, which no segment used.
    QVERIFY((heading + 3 == sheet.cend()) || (heading + 3)->value(0) != QStringLiteral("5<t≤1440min"));
}

namespace {

// A row of the table with its eight node and level cells after the 20 of a line.
QStringList withLevels(QStringList row, const QStringList &levels)
{
    // The row is taken by value, so the caller's list is unchanged.
    row += levels;
    return row;
}

} // namespace

// The levels sheet stands between Sheet1 and the basis sheet when any row has levels, and Sheet1
// stays byte for byte as in a book without it. Blank node names print the row's default names.
void TestCalcBook::levelsSheetFollowsSheet1_data()
{
    QTest::addColumn<bool>("levels");
    QTest::addColumn<bool>("basis");
    QTest::newRow("levels and basis") << true << true;
    QTest::newRow("levels alone") << true << false;
    QTest::newRow("no levels") << false << true;
}

void TestCalcBook::levelsSheetFollowsSheet1()
{
    QFETCH(bool, levels);
    QFETCH(bool, basis);
    const QList<QStringList> line = {kPipeRow, kTrapezoidRow, kRectangleRow};
    QList<QStringList> rows = line;
    // The second row's blank names print as 2 and 3, matching the ends of its number 2-3.
    if (levels) {
        rows[0] = withLevels(kPipeRow, {u"Y1"_s, u"J2"_s, u"12.500"_s, u"12.300"_s, u"11.500"_s, u"11.350"_s,
                                        u"1.000"_s, u"0.950"_s});
        rows[1] = withLevels(kTrapezoidRow, {QString(), QString(), u"12.300"_s, u"12.100"_s, u"11.350"_s,
                                             u"11.230"_s, u"0.950"_s, u"0.870"_s});
        // A row computed before the levels were typed: its level cells stay empty.
        rows[2] = withLevels(kRectangleRow, {u"3"_s, u"W-4"_s, u"-0.500"_s, QString(), QString(), QString(),
                                             QString(), QString()});
    } else {
        // Still 28 cells per row, but all eight extras are empty, so CalcBookHasLevels is false.
        for (QStringList &row : rows)
            row += QStringList(8, QString());
    }
    CalcBookData data{guangzhou(), rows};
    if (basis) {
        CalcBookBasis b;
        b.region = QStringLiteral("广东省-广州市");
        data.basis = b;
    }
    const QString path = target(QStringLiteral("levels.xlsx"));
    ExportCalcBook(data, path);
    const QString plainPath = target(QStringLiteral("plain.xlsx"));
    // The plain book uses the 20-cell rows with no extra cells.
    ExportCalcBook({guangzhou(), line}, plainPath);

    const Book book = readBook(path), plain = readBook(plainPath);
    for (const char *part : {"xl/worksheets/sheet1.xml", "xl/sharedStrings.xml", "xl/styles.xml"})
        QVERIFY2(book.parts.value(QLatin1String(part)) == plain.parts.value(QLatin1String(part)), part);
    for (auto it = book.parts.cbegin(); it != book.parts.cend(); ++it)
        QVERIFY2(wellFormedError(it.value()).isEmpty(), qPrintable(it.key()));
    // The levels sheet's part is sheet3.xml whether or not a basis exists, even though it stands
    // second among the tabs.
    QCOMPARE(book.parts.contains(QStringLiteral("xl/worksheets/sheet3.xml")), levels);
    QCOMPARE(CalcBookHasLevels(rows), levels);

    QStringList names{QStringLiteral("Sheet1")};
    if (levels)
        names << CalcBookLevelsSheetName();
    if (basis)
        names << CalcBookBasisSheetName();
    // The document properties count and name the sheets as the workbook lists them.
    const QString app = QString::fromUtf8(book.parts.value(QStringLiteral("docProps/app.xml")));
    // app.xml must give the number of sheets and their names in tab order. The names are compared
    // after removing all whitespace from the part.
    QVERIFY2(app.contains(QStringLiteral("<vt:i4>%1</vt:i4>").arg(names.size())), qPrintable(app));
    QString titles;
    for (const QString &name : names)
        titles += QStringLiteral("<vt:lpstr>%1</vt:lpstr>").arg(name);
    QVERIFY2(app.contains(QStringLiteral("<vt:vector size=\"%1\" baseType=\"lpstr\">").arg(names.size())),
             qPrintable(app));
    QVERIFY2(QString(app).remove(QRegularExpression(QStringLiteral("\\s"))).contains(titles),
             qPrintable(app));
    // Only books with levels are read further.
    if (!levels)
        return;

    const QJsonObject sheet = readWithOpenpyxl("calcbook_levels_openpyxl.py", path);
    QJsonArray sheetNames;
    for (const QString &name : names)
        sheetNames << name;
    QCOMPARE(sheet.value(QLatin1String("sheets")).toArray(), sheetNames);
    const QJsonObject cells = sheet.value(QLatin1String("cells")).toObject();
    const auto value = [&](const QString &ref) {
        return cells.value(ref).toObject().value(QLatin1String("value")).toVariant();
    };
    QCOMPARE(value(u"A1"_s).toString(), QStringLiteral("管道高程表"));
    const QStringList headers = {
        u"管段编号"_s,        u"起点"_s,      u"终点"_s,          u"管段长度m"_s,     u"管径|沟W×H(m)"_s,
        u"坡度‰"_s,           u"管道坡降m"_s, u"地面标高(起)m"_s, u"地面标高(终)m"_s, u"管内底标高(起)m"_s,
        u"管内底标高(终)m"_s, u"埋深(起)m"_s, u"埋深(终)m"_s};
    const QString letters = QStringLiteral("ABCDEFGHIJKLM");
    for (int c = 0; c < headers.size(); ++c)
        QCOMPARE(value(letters.at(c) + u"3"_s).toString(), headers.at(c));

    // Texts stay texts; numbers are numeric cells in the formats of Sheet1's columns.
    const QString f2 = QStringLiteral("0.00_);[Red]\\(0.00\\)"),
                  f3 = QStringLiteral("0.000_);[Red]\\(0.000\\)"),
                  f1 = QStringLiteral("0.0_);[Red]\\(0.0\\)");
    struct Expected
    {
        const char *ref;
        QVariant value;
        QString format; // empty: a text cell
    };
    // Length, slope and fall take Sheet1's formats f2, f1 and f3; levels and depths use f3.
    const Expected expected[] = {
        {"A4", u"1-2"_s, {}},   {"B4", u"Y1"_s, {}},  {"C4", u"J2"_s, {}},      {"D4", 50.0, f2},
        {"E4", u"DN400"_s, {}}, {"F4", 3.0, f1},      {"G4", 0.15, f3},         {"H4", 12.5, f3},
        {"I4", 12.3, f3},       {"J4", 11.5, f3},     {"K4", 11.35, f3},        {"L4", 1.0, f3},
        {"M4", 0.95, f3},       {"B5", u"2"_s, {}},   {"C5", u"3"_s, {}},       {"E5", u"0.6×0.45"_s, {}},
        {"M5", 0.87, f3},       {"C6", u"W-4"_s, {}}, {"E6", u"0.4×0.5"_s, {}}, {"H6", -0.5, f3},
    };
    for (const Expected &e : expected) {
        const QJsonObject cell = cells.value(QLatin1String(e.ref)).toObject();
        QVERIFY2(!cell.isEmpty(), e.ref);
        QCOMPARE(cell.value(QLatin1String("type")).toString(), e.format.isEmpty() ? u"s"_s : u"n"_s);
        if (e.format.isEmpty()) {
            QCOMPARE(cell.value(QLatin1String("value")).toString(), e.value.toString());
        } else {
            QCOMPARE(cell.value(QLatin1String("value")).toDouble(), e.value.toDouble());
            QCOMPARE(cell.value(QLatin1String("format")).toString(), e.format);
        }
        QCOMPARE(cell.value(QLatin1String("font")).toArray(), (QJsonArray{QStringLiteral("宋体"), 9, false}));
        QCOMPARE(cell.value(QLatin1String("border")).toString(), QStringLiteral("thin"));
    }
    // An empty level cell writes no cell at all.
    QVERIFY(!cells.contains(QLatin1String("I6")));
    // A title row, a second merged row and the caption row, then three segments, give 6.
    QCOMPARE(sheet.value(QLatin1String("maxRow")).toInt(), 6);
    QCOMPARE(sheet.value(QLatin1String("merged")).toArray(),
             (QJsonArray{QStringLiteral("A1:M1"), QStringLiteral("A2:M2")}));
    const QJsonObject page = sheet.value(QLatin1String("page")).toObject();
    QCOMPARE(page.value(QLatin1String("orientation")).toString(), QStringLiteral("landscape"));
    QCOMPARE(page.value(QLatin1String("paperSize")).toInt(), 9);
    QVERIFY(page.value(QLatin1String("fitToPage")).toBool());
    QCOMPARE(page.value(QLatin1String("fitToWidth")).toInt(), 1);
    QCOMPARE(page.value(QLatin1String("margins")).toArray(), (QJsonArray{0, 0, 0, 0}));
    // Row 3, the captions, repeats on every printed page.
    QCOMPARE(page.value(QLatin1String("printTitleRows")).toString(), QStringLiteral("$3:$3"));
}

// The basis sheet names the connection rule, the minimum cover and the flow rule; blank ones print
// no row, so a basis without them reads as before.
void TestCalcBook::basisNamesTheLevelAndFlowRules()
{
    CalcBookBasis basis;
    basis.region = QStringLiteral("广东省-广州市");
    basis.diameterBasis = QStringLiteral("按内径计算");
    basis.connection = QStringLiteral("管顶平接");
    basis.minCover = QStringLiteral("0.7 m");
    basis.flowRule = QStringLiteral("下游设计流量不小于上游：采用");
    const QString path = target(QStringLiteral("rules.xlsx"));
    // The third member is the basis.
    ExportCalcBook({guangzhou(), {kPipeRow}, basis}, path);
    QMap<QString, QString> labelled;
    for (const QStringList &row : basisRows(readWithOpenpyxl("calcbook_basis_openpyxl.py", path)))
        labelled.insert(row.value(0), row.value(1));
    QCOMPARE(labelled.value(QStringLiteral("管道连接")), basis.connection);
    QCOMPARE(labelled.value(QStringLiteral("最小覆土")), basis.minCover);
    QCOMPARE(labelled.value(QStringLiteral("流量规则")), basis.flowRule);

    basis.connection.clear();
    basis.minCover.clear();
    basis.flowRule.clear();
    // The second export writes over the same path.
    ExportCalcBook({guangzhou(), {kPipeRow}, basis}, path);
    labelled.clear();
    for (const QStringList &row : basisRows(readWithOpenpyxl("calcbook_basis_openpyxl.py", path)))
        labelled.insert(row.value(0), row.value(1));
    QVERIFY(!labelled.contains(QStringLiteral("管道连接")));
    QVERIFY(!labelled.contains(QStringLiteral("流量规则")));
}

// Runs without creating a QCoreApplication.
QTEST_APPLESS_MAIN(TestCalcBook)
#include "tst_calcbook.moc"
