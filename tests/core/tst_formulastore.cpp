// The user's formulas: the custom formula file read and written in its own encoding, the id rules of
// adding, changing and deleting, the type number and the dialog's skeleton, the checks before a
// formula is stored, the session operations the dialog and the command line share, and the CSV
// import.

#include "TestSupport.h"

#include "LanhengError.h"
#include "calc/FormulaCheck.h"
#include "calc/StormCalc.h"
#include "catalogue/CustomFormulaFile.h"
#include "catalogue/FormulaStore.h"
#include "catalogue/RegionSelection.h"
#include "platform/FileReplace.h"
#include "platform/GbkText.h"
#include "session/FormulaImport.h"
#include "session/ModeTable.h"
#include "session/Session.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTest>

using namespace Qt::StringLiterals;
using CustomFormulaFile::Document;

namespace {

FormulaDraft draftOf(const QString &province, const QString &city, int unit = FormulaDraft::UnitQ,
                     int style = FormulaDraft::StyleOne, int log = FormulaDraft::LogLg)
{
    FormulaDraft d;
    d.province = province;
    d.city = city;
    d.unit = unit;
    d.style = style;
    d.log = log;
    d.a1 = u"2011"_s;
    d.setSecondParameter(style == FormulaDraft::StyleTwo ? u"163"_s : u"0.811"_s);
    d.b = u"8"_s;
    d.n = u"0.711"_s;
    return d;
}

Document documentOf(const QStringList &lines)
{
    // The lines are joined with CR LF, the last one ended too, encoded in GBK and read back as a
    // file would be, so the document reports GBK.
    return Document::fromBytes(GbkText::encode(lines.join(u"\r\n"_s) + u"\r\n"_s));
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file reads as an empty array instead of failing, so callers compare
    // against expected bytes directly.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QStringList itemTexts(const RegionSelection &selection)
{
    QStringList texts;
    for (const auto &item : selection.formulaItems())
        texts << item.text;
    return texts;
}

// 北京 has the city 北京 with the catalogue formulas 12 and 13; 天津 has 20.
FixtureCatalogue &standardCatalogue(FixtureCatalogue &fixture)
{
    // The fixture is returned so that sessionOptions() can be chained on it. Formulas 12 and 13
    // share one city, so that city lists two items.
    return fixture.storm({StormRow(u"12"_s, u"北京"_s, u"北京"_s, u"总公式"_s, {}, {}, u"1"_s),
                          StormRow(u"13"_s, u"北京"_s, u"北京"_s, u"东区"_s, {}, {}, u"2"_s),
                          StormRow(u"20"_s, u"天津"_s, u"天津"_s)});
}

} // namespace

class TestFormulaStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void nextFreeId_data();
    void nextFreeId();
    void edits_data();
    void edits();
    void encodingIsKept_data();
    void encodingIsKept();
    void junkThatLooksLikeAMarkStaysJunk_data();
    void junkThatLooksLikeAMarkStaysJunk();
    void charactersTheFileCannotHoldAreRefused();
    void namesWithBarsAndQuotesReadBackEqual();
    void hostileFilesLoadAndKeepTheirLines_data();
    void hostileFilesLoadAndKeepTheirLines();
    void unusableLinesAreNamedOnce();
    void typeNumberAndSelectors_data();
    void typeNumberAndSelectors();
    void skeleton_data();
    void skeleton();
    void check_data();
    void check();
    void implausibleIntensity_data();
    void implausibleIntensity();

    void storedFormulaIsSelectedAndCalculated();
    void modifiedCatalogueFormulaMovesToTheEnd();
    void deleteHidesCatalogueFormulas();
    void writeFailureLeavesFileAndLines();
    void readOnlyProgramFolderKeepsItsFiles();
    void formulaWithoutUnitSaysSo();
    void csvImport_data();
    void csvImport();
};

void TestFormulaStore::nextFreeId_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("id");
    // rest is everything after the id, so each row varies only the id field.
    const QString rest = u"|江苏|无锡|4369|2011|0.811||8|0.711"_s;
    // Ids of the user's formulas start at 50001; an empty file gives that one.
    QTest::newRow("empty file") << QStringList{} << 50001;
    // The lowest free id is taken, not one past the highest: 50001 and 50003 leave 50002.
    QTest::newRow("gap") << QStringList{u"50001"_s + rest, u"50003"_s + rest} << 50002;
    QTest::newRow("catalogue ids and deleted line do not count")
        << QStringList{u"12"_s + rest, u"0|50001"_s} << 50001;
    // The padded " 50001 " counts once trimmed, while the comment, the text id and 50002.5 do not,
    // so 50001 is taken and 50002 is free.
    QTest::newRow("comments and hand-written lines are skipped")
        << QStringList{u"// 50001"_s + rest, u"abc|x"_s, u" 50001 "_s + rest, u"50002.5"_s + rest} << 50002;
}

void TestFormulaStore::nextFreeId()
{
    QFETCH(QStringList, lines);
    QFETCH(int, id);
    QCOMPARE(FormulaStore::NextFreeId(lines), id);
}

void TestFormulaStore::edits_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("action"); // add, modify ID, delete ID
    QTest::addColumn<QStringList>("after");
    const QString wuxi = u"江苏|无锡|4369|2011|0.811||8|0.711"_s;
    const QString beijing = u"北京|北京|4369|2011|0.811||8|0.711"_s;
    const QString hand = u"手写的一行"_s;
    // Hand-written lines that are not formulas stay in place; the new formula goes at the end with
    // the next free id, 50002.
    QTest::newRow("add keeps hand-written lines")
        << QStringList{hand, u"50001|"_s + wuxi} << u"add"_s
        << QStringList{hand, u"50001|"_s + wuxi, u"50002|"_s + wuxi};
    // Modifying a catalogue id that has no line yet appends one under that id.
    QTest::newRow("modify a catalogue formula")
        << QStringList{u"// 我的公式"_s} << u"modify 12"_s << QStringList{u"// 我的公式"_s, u"12|"_s + wuxi};
    // Every line with id 12, the padded " 12 " included, is removed and one new line is appended
    // after the remaining ones, so the changed formula moves to the end.
    QTest::newRow("modify twice leaves one line")
        << QStringList{u"12|"_s + beijing, u"50001|"_s + beijing, u" 12 |"_s + beijing} << u"modify 12"_s
        << QStringList{u"50001|"_s + beijing, u"12|"_s + wuxi};
    // Deleting a user id only drops its line; no id is added to a deleted-formulas line.
    QTest::newRow("delete a user formula") << QStringList{u"50001|"_s + beijing, u"50002|"_s + beijing}
                                           << u"delete 50001"_s << QStringList{u"50002|"_s + beijing};
    // No catalogue is involved here, yet 12 is recorded as deleted: its changed line goes, and 0|7
    // becomes 0|7|12.
    QTest::newRow("delete a changed catalogue formula")
        << QStringList{u"0|7"_s, u"12|"_s + beijing} << u"delete 12"_s << QStringList{u"0|7|12"_s};
    // With no deleted-formulas line yet, 0|12 is appended at the end.
    QTest::newRow("first delete appends 0|id") << QStringList{u"50001|"_s + beijing} << u"delete 12"_s
                                               << QStringList{u"50001|"_s + beijing, u"0|12"_s};
    QTest::newRow("an id already deleted is not listed twice")
        << QStringList{u"0|12"_s, u"0|13"_s} << u"delete 12"_s << QStringList{u"0|12"_s, u"0|13"_s};
    // The bare 0 counts as the first deleted-formulas line even though it lists nothing, so it
    // becomes 0|12 and the later 0|13 is left as it is.
    QTest::newRow("only the first deleted-formulas line grows")
        << QStringList{u"// x"_s, u"0"_s, u"0|13"_s} << u"delete 12"_s
        << QStringList{u"// x"_s, u"0|12"_s, u"0|13"_s};
}

void TestFormulaStore::edits()
{
    QFETCH(QStringList, before);
    QFETCH(QString, action);
    QFETCH(QStringList, after);
    Document document = documentOf(before);
    const FormulaDraft wuxi = draftOf(u"江苏"_s, u"无锡"_s);
    // The first word picks the store call; modify and delete read their id from the second word.
    const QStringList words = action.split(u' ');
    if (words.first() == u"add"_s)
        FormulaStore::AddFormula(document, wuxi);
    else if (words.first() == u"modify"_s)
        FormulaStore::ModifyFormula(document, words.at(1).toInt(), wuxi);
    else
        FormulaStore::DeleteFormula(document, words.at(1).toInt());
    QCOMPARE(document.lines(), after);
}

void TestFormulaStore::encodingIsKept_data()
{
    QTest::addColumn<QByteArray>("mark");
    QTest::addColumn<int>("encoding");
    // GBK and UTF-8 without a mark both have empty mark bytes, so they are told apart by content
    // alone.
    QTest::newRow("GBK") << QByteArray() << int(GbkText::FileEncoding::Gbk);
    QTest::newRow("UTF-8 with a mark") << QByteArray("\xEF\xBB\xBF") << int(GbkText::FileEncoding::Utf8Bom);
    QTest::newRow("UTF-8 without a mark") << QByteArray() << int(GbkText::FileEncoding::Utf8);
    QTest::newRow("UTF-16LE") << QByteArray("\xFF\xFE") << int(GbkText::FileEncoding::Utf16LeBom);
}

void TestFormulaStore::encodingIsKept()
{
    QFETCH(QByteArray, mark);
    QFETCH(int, encoding);
    const auto e = static_cast<GbkText::FileEncoding>(encoding);
    // The first line ends in a lone LF and the second in CR LF, so both are read as line ends.
    const QString before = u"// 自定义公式\n50001|浙江|衢州|4369|2011|0.811||8|0.711\r\n"_s;
    const QByteArray bytes = mark + GbkText::encodeAs(before, e);
    Document document = Document::fromBytes(bytes);
    QCOMPARE(document.encoding(), e);
    QCOMPARE(document.lines().at(1), u"50001|浙江|衢州|4369|2011|0.811||8|0.711"_s);
    // The mm/h unit gives type 4402 = 50 + 256 + 4096, and the new id is 50002, next after 50001.
    FormulaStore::AddFormula(document, draftOf(u"江苏"_s, u"无锡"_s, FormulaDraft::UnitIMmH));
    // Every line in the file's encoding, CR LF at every end; the line nobody touched keeps its bytes
    // (here its lone LF ending is the only change).
    QCOMPARE(document.toBytes(),
             mark + GbkText::encodeAs(u"// 自定义公式\r\n50001|浙江|衢州|4369|2011|0.811||8|0.711\r\n"
                                      u"50002|江苏|无锡|4402|2011|0.811||8|0.711\r\n"_s,
                                      e));

    QTemporaryDir dir;
    const QString path = dir.filePath(CustomFormulaFile::fileName());
    // Saving to a real file and reading it back keeps both the lines and the detected encoding.
    document.save(path);
    QCOMPARE(Document::read(path).lines(), document.lines());
    QCOMPARE(Document::read(path).encoding(), e);
}

// A GBK file whose second line is junk beginning with the bytes of a byte-order mark: once the
// first line is deleted, the file must not read back as UTF-16 or UTF-8 with a mark.
void TestFormulaStore::junkThatLooksLikeAMarkStaysJunk_data()
{
    QTest::addColumn<QByteArray>("junk");
    QTest::newRow("UTF-16LE") << QByteArrayLiteral("\xFF\xFE junk");
    QTest::newRow("UTF-16BE") << QByteArrayLiteral("\xFE\xFF junk");
    QTest::newRow("UTF-8") << QByteArrayLiteral("\xEF\xBB\xBF junk \xFF");
}

void TestFormulaStore::junkThatLooksLikeAMarkStaysJunk()
{
    QFETCH(QByteArray, junk);
    const QByteArray formula = GbkText::encode(u"50002|浙江|衢州|4369|2011|0.811||8|0.711"_s);
    // Only the first line is formula text in GBK, and the document is detected as GBK; deleting
    // that line puts the junk bytes at the start.
    Document document = Document::fromBytes(GbkText::encode(u"50001|江苏|无锡|4369|1|2||3|4\r\n"_s) + junk +
                                            "\r\n" + formula);
    QCOMPARE(document.encoding(), GbkText::FileEncoding::Gbk);
    FormulaStore::DeleteFormula(document, 50001);
    const Document reread = Document::fromBytes(document.toBytes());
    QCOMPARE(reread.encoding(), GbkText::FileEncoding::Gbk);
    QCOMPARE(reread.lines().constLast(), u"50002|浙江|衢州|4369|2011|0.811||8|0.711"_s);
    // The junk line is no formula, so exactly one formula survives the round trip.
    QCOMPARE(CustomFormulaFile::parse(reread.lines()).formulas.size(), 1);
}

void TestFormulaStore::charactersTheFileCannotHoldAreRefused()
{
    Document gbk = documentOf({u"50001|北京|北京|4369|2011|0.811||8|0.711"_s});
    // The test expects these Hangul names to be refused by a GBK document: the add throws and the
    // document keeps its one line.
    QVERIFY_THROWS_EXCEPTION(LanhengError, FormulaStore::AddFormula(gbk, draftOf(u"한국"_s, u"서울"_s)));
    QCOMPARE(gbk.size(), 1);
    // A new file is GBK; a UTF-8 file holds every character.
    Document utf8 = Document::fromBytes(u"// 注释\r\n"_s.toUtf8());
    FormulaStore::AddFormula(utf8, draftOf(u"한국"_s, u"서울"_s));
    QCOMPARE(utf8.lines().last(), u"50001|한국|서울|4369|2011|0.811||8|0.711"_s);
}

void TestFormulaStore::namesWithBarsAndQuotesReadBackEqual()
{
    Document document;
    // A bar is the field separator and a quote may delimit a field, yet each written line must
    // still parse into exactly nine fields with its name intact.
    const QStringList names = {u"北|京"_s, u"\"引号\"省"_s, u"新 区"_s, u"甲\"乙"_s};
    for (const QString &name : names)
        FormulaStore::AddFormula(document, draftOf(name, name));
    const CustomFormulaFile::Contents contents =
        CustomFormulaFile::parse(Document::fromBytes(document.toBytes()).lines());
    QCOMPARE(contents.malformedLines, QList<int>());
    QCOMPARE(contents.formulas.size(), names.size());
    // Field 0 is the id; fields 1 and 2 are the province and the city.
    for (qsizetype i = 0; i < names.size(); ++i) {
        QCOMPARE(contents.formulas.at(i).fields.at(1), names.at(i));
        QCOMPARE(contents.formulas.at(i).fields.at(2), names.at(i));
        QCOMPARE(contents.formulas.at(i).fields.size(), 9);
    }
}

void TestFormulaStore::hostileFilesLoadAndKeepTheirLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("formulas"); // usable formula lines
    const QByteArray good = GbkText::encode(u"50001|北京|北京|4369|2011|0.811||8|0.711"_s);
    QByteArray junk;
    for (int i = 0; i < 4096; ++i)
        junk.append(char((i * 37 + 11) % 256));
    QTest::newRow("binary junk") << junk + "\r\n" + good << 1;
    // 1 << 20 = 1048576 bytes of 'x' form a single line.
    QTest::newRow("a line of 1 MB") << QByteArray(1 << 20, 'x') + "\n" + good << 1;
    QByteArray many;
    for (int i = 0; i < 10000; ++i)
        many += QByteArray::number(50001 + i) + "|" +
                GbkText::encode(u"江苏|无锡|4369|2011|0.811||8|0.711\r\n"_s);
    QTest::newRow("10 000 formulas") << many << 10000;
    // Several deleted-formulas lines and a bare 0 still load; only the good line counts as a
    // formula.
    QTest::newRow("no deleted-formulas line and several") << QByteArray("0|12\r\n0|13\r\n0\r\n") + good << 1;
    // A quote left open must not swallow the next line: the good formula after it is still found.
    QTest::newRow("quote left open") << QByteArray("50002|\"open|x|4369|1|1||1|1\r\n") + good << 1;
    // A lone CR, a lone LF and CR LF each end a line, and the empty line between the two LFs is no
    // formula, so three formulas are found.
    QTest::newRow("mixed CR and LF") << good + "\r" + good + "\n\n" + good + "\r\n" << 3;
    // The b field is 2000000 characters, beyond the 64-character bound on a number, so that line
    // is not a usable formula.
    QTest::newRow("b of 2 million characters")
        << QByteArray("50002|BJ|BJ|4369|2011|0.811||8.") + QByteArray(2000000 - 2, '0') + "|0.711\r\n" + good
        << 1;
    QTest::newRow("NUL in a line") << QByteArray("50002|BJ|BJ|4369|20") + QByteArray(1, '\0') +
                                          QByteArray("00|0.811||8|0.711\r\n") + good
                                   << 1;
}

void TestFormulaStore::hostileFilesLoadAndKeepTheirLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, formulas);
    Document document = Document::fromBytes(bytes);
    QCOMPARE(CustomFormulaFile::parse(document.lines()).formulas.size(), formulas);
    const QByteArray before = document.toBytes();
    // Whatever the input, adding appends one GBK line with the next free id and leaves every
    // earlier byte of the serialised document as it was.
    const int id = FormulaStore::AddFormula(document, draftOf(u"江苏"_s, u"无锡"_s));
    // A later write keeps every line it did not change, byte for byte.
    QCOMPARE(document.toBytes(),
             before + GbkText::encode(QString::number(id) + u"|江苏|无锡|4369|2011|0.811||8|0.711\r\n"_s));
}

void TestFormulaStore::unusableLinesAreNamedOnce()
{
    const QStringList lines = {
        u"abc"_s,                                                     // 1: one field
        u"1|北京"_s,                                                  // 2: two fields
        u"50001|北京|北京|q|2011|0.811||8|0.711"_s,                   // 3: type not an integer
        u"5x|北京|北京|4369|2011|0.811||8|0.711"_s,                   // 4: id not an integer
        u"50002| |北京|4369|2011|0.811||8|0.711"_s,                   // 5: no province
        u"50003|北京|北京|4369|20"_s + QChar(0) + u"00|0.8||8|0.7"_s, // 6: NUL byte
        u"// 注释"_s,
        u"0|12"_s,
        u"0|13"_s, // a later deleted-formulas line carries nothing
        u"50004|北京|北京|4369|2011|0.811||8|0.711|额外"_s,
    };
    const CustomFormulaFile::Contents contents = CustomFormulaFile::parse(lines);
    QCOMPARE(contents.malformedLines, (QList<int>{1, 2, 3, 4, 5, 6}));
    // An extra tenth field does not make a line malformed. Comments and deleted-formulas lines are
    // neither formulas nor malformed.
    QCOMPARE(contents.formulas.size(), 1);
    QCOMPARE(contents.formulas.first().line, 9);
    QCOMPARE(contents.deletedIds, QStringList{u"12"_s});
    // The message lists at most ten line numbers; past that, it gives the first ten and the total,
    // 12 here.
    QCOMPARE(CustomFormulaFile::malformedLinesMessage(contents.malformedLines),
             u"自定义公式文件第1、2、3、4、5、6行的格式有误，已跳过。"_s);
    QList<int> many;
    for (int i = 1; i <= 12; ++i)
        many << i;
    QCOMPARE(CustomFormulaFile::malformedLinesMessage(many),
             u"自定义公式文件第1、2、3、4、5、6、7、8、9、10等共12行的格式有误，已跳过。"_s);
    // An empty list gives an empty message, so a caller has nothing to show.
    QCOMPARE(CustomFormulaFile::malformedLinesMessage({}), QString());
}

void TestFormulaStore::typeNumberAndSelectors_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("log");
    QTest::addColumn<int>("type");
    // The rows split the type into a unit part (17 for q, 34 for i in mm/min, 50 for i in mm/h),
    // plus 256 or 512 for style one or two, plus 4096 for lg or 8192 for ln: 17 + 256 + 4096 =
    // 4369.
    QTest::newRow("q, style one, lg") << 0 << 0 << 0 << 4369;
    QTest::newRow("i mm/min, style two, ln") << 1 << 1 << 1 << 34 + 512 + 8192;
    QTest::newRow("i mm/h, style two, lg") << 2 << 1 << 0 << 50 + 512 + 4096;
    QTest::newRow("i mm/h, style one, ln") << 2 << 0 << 1 << 50 + 256 + 8192;
}

void TestFormulaStore::typeNumberAndSelectors()
{
    QFETCH(int, unit);
    QFETCH(int, style);
    QFETCH(int, log);
    QFETCH(int, type);
    QCOMPARE(FormulaTypeNumber(draftOf(u"a"_s, u"b"_s, unit, style, log)), type);
    // Opened for modification, the formula shows the same entries again, whatever was shown before.
    for (const FormulaSelectors before : {FormulaSelectors{0, 0, 0}, FormulaSelectors{2, 1, 1}})
        QCOMPARE(SelectorsOfType(type, before), (FormulaSelectors{unit, style, log}));
    // A type without a unit, style or logarithm keeps what the selectors showed.
    QCOMPARE(SelectorsOfType(0, FormulaSelectors{unit, style, log}), (FormulaSelectors{unit, style, log}));

    // Converting a draft to a formula and back keeps the second parameter in its style's place, so
    // both drafts write the same line.
    StormFormula formula = FormulaOfDraft(u"50001"_s, draftOf(u"a"_s, u"b"_s, unit, style, log));
    const FormulaDraft back = DraftOfFormula(u"a"_s, u"b"_s, formula);
    QCOMPARE(back.secondParameter(), style == 1 ? u"163"_s : u"0.811"_s);
    QCOMPARE(FormulaLine(u"50001"_s, back),
             FormulaLine(u"50001"_s, draftOf(u"a"_s, u"b"_s, unit, style, log)));
}

void TestFormulaStore::skeleton_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("log");
    QTest::addColumn<QStringList>("texts"); // symbol, brackets, log label, the two placeholders
    QTest::addColumn<bool>("tips");
    // For q, the numbers are entered as 167A1 and C (or 167A1C for style two) and the placeholders
    // serve as tips; for i they are A1 and C, without tips.
    QTest::newRow("q style one lg") << 0 << 0 << 0
                                    << QStringList{u"q="_s, u"(1+"_s, u")"_s, u"lgP"_s, u"167A1"_s, u"C"_s}
                                    << true;
    // Style two has no brackets: " + " joins the terms and the right bracket is empty.
    QTest::newRow("q style two ln") << 0 << 1 << 1 << QStringList{u"q="_s,  u" + "_s,   QString(),
                                                                  u"lnP"_s, u"167A1"_s, u"167A1C"_s}
                                    << true;
    QTest::newRow("i mm/min style one")
        << 1 << 0 << 0 << QStringList{u"i="_s, u"(1+"_s, u")"_s, u"lgP"_s, u"A1"_s, u"C"_s} << false;
    QTest::newRow("i mm/h style two")
        << 2 << 1 << 0 << QStringList{u"i="_s, u" + "_s, QString(), u"lgP"_s, u"A1"_s, u"C"_s} << false;
}

void TestFormulaStore::skeleton()
{
    QFETCH(int, unit);
    QFETCH(int, style);
    QFETCH(int, log);
    QFETCH(QStringList, texts);
    QFETCH(bool, tips);
    const FormulaSkeleton s = SkeletonOf(unit, style, log);
    QCOMPARE((QStringList{s.symbol, s.leftBracket, s.rightBracket, s.logLabel, s.a1Placeholder,
                          s.secondPlaceholder}),
             texts);
    QCOMPARE(s.placeholdersAsTips, tips);
    // The error for the second field quotes the skeleton's last placeholder, so the name it shows
    // follows the unit and style.
    QCOMPARE(DraftFieldMessage(DraftField::Second, s),
             u"出错：["_s + texts.last() + u"]数值有误，请检查！"_s);
}

void TestFormulaStore::check_data()
{
    QTest::addColumn<QString>("field"); // which text is replaced
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message"); // empty: the draft is fine
    // Surrounding blanks are trimmed before the number is read.
    QTest::newRow("fine") << u"a1"_s << u" 2011 "_s << QString();
    // b may be negative as long as t + b stays positive: from t = 5, -1.2 gives 3.8, while -5
    // further down gives 0.
    QTest::newRow("b with its own sign") << u"b"_s << u"-1.2"_s << QString();
    QTest::newRow("no province") << u"province"_s << u"  "_s << u"出错：[省/直辖市]数值有误，请检查！"_s;
    QTest::newRow("line break in the city")
        << u"city"_s << u"无\n锡"_s << u"出错：[市/地]数值有误，请检查！"_s;
    QTest::newRow("no a1") << u"a1"_s << QString() << u"出错：[167A1]数值有误，请检查！"_s;
    QTest::newRow("a1 not a number") << u"a1"_s << u"20十一"_s << u"出错：[167A1]数值有误，请检查！"_s;
    // Unlike the evaluator, a draft field accepts neither exponent form nor an expression.
    QTest::newRow("exponent form") << u"a1"_s << u"2e3"_s << u"出错：[167A1]数值有误，请检查！"_s;
    QTest::newRow("expression") << u"n"_s << u"0.7+0.01lgP"_s << u"出错：[n]数值有误，请检查！"_s;
    QTest::newRow("c missing") << u"c"_s << QString() << u"出错：[C]数值有误，请检查！"_s;
    QTest::newRow("negative a1") << u"a1"_s << u"-2011"_s << u"出错：[167A1]数值有误，请检查！"_s;
    QTest::newRow("t + b not positive") << u"b"_s << u"-5"_s << u"出错：[b]数值有误，请检查！"_s;
    // n = 1000 makes (5 + 8)^1000 ≈ 10^1114, beyond a double, so the intensity comes out as zero
    // and n is blamed.
    QTest::newRow("intensity vanishes") << u"n"_s << u"1000"_s << u"出错：[n]数值有误，请检查！"_s;
    // A negative C has its own message; C = 0 on the next row passes.
    QTest::newRow("negative c") << u"c"_s << u"-0.5"_s
                                << u"出错：[C]不能为负数：暴雨强度不会随重现期增大而减小，请检查！"_s;
    QTest::newRow("c of zero") << u"c"_s << u"0"_s << QString();
    // The bound on a number's text: 64 characters pass, 65 do not, whatever their value.
    QTest::newRow("b of 64 characters") << u"b"_s << u"8."_s + QString(62, u'0') << QString();
    QTest::newRow("b of 65 characters")
        << u"b"_s << u"8."_s + QString(63, u'0') << u"出错：[b]的数字过长（65个字符，最多64个）"_s;
    QTest::newRow("a1 of 2 million characters") << u"a1"_s << u"2011."_s + QString(2000000 - 5, u'0')
                                                << u"出错：[167A1]的数字过长（2000000个字符，最多64个）"_s;
}

// q at P = 1 must stay within 1 … 10000 L/(s·ha) from t = 5 to t = 1440, a formula in mm/min or mm/h
// converted first. a1 = 2011, b = 8, n = 0.711 gives 324.9 at t = 5 and 11.4 at t = 1440.
void TestFormulaStore::implausibleIntensity_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("a1");
    QTest::addColumn<QString>("message"); // empty: stored
    // %1 is the name of a1's field in the unit's skeleton: 167A1 for q, A1 for i.
    const QString tail = u" L/(s·ha)，不在1～10000 L/(s·ha)的合理范围内，请检查[%1]、[b]与[n]！"_s;
    QTest::newRow("q fine") << int(FormulaDraft::UnitQ) << u"2011"_s << QString();
    // 13^0.711 ≈ 6.1945, so 200000 / 6.1945 ≈ 32286, above 10000 at t = 5.
    QTest::newRow("q too high at t = 5")
        << int(FormulaDraft::UnitQ) << u"200000"_s
        << u"出错：公式在P=1年、t=5min时的暴雨强度为32286.15"_s + tail.arg(u"167A1"_s);
    // At t = 1440, 1448^0.711 ≈ 176.7 and 150 / 176.7 ≈ 0.85, below 1.
    QTest::newRow("q too low at t = 1440")
        << int(FormulaDraft::UnitQ) << u"150"_s
        << u"出错：公式在P=1年、t=1440min时的暴雨强度为0.85"_s + tail.arg(u"167A1"_s);
    // 10^60 / 6.1945 ≈ 1.61e+59, which the message writes in exponent form.
    QTest::newRow("a1 of 10^60") << int(FormulaDraft::UnitQ) << u"1"_s + QString(60, u'0')
                                 << u"出错：公式在P=1年、t=5min时的暴雨强度为1.61e+59"_s +
                                        tail.arg(u"167A1"_s);
    // 324.9 mm/min is 54106 L/(s·ha); the same number in mm/h is 902 L/(s·ha).
    QTest::newRow("mm/min converted")
        << int(FormulaDraft::UnitIMmMin) << u"2011"_s
        << u"出错：公式在P=1年、t=5min时的暴雨强度为54106.21"_s + tail.arg(u"A1"_s);
    QTest::newRow("mm/h fine") << int(FormulaDraft::UnitIMmH) << u"2011"_s << QString();
    // 30000 / 6.1945 ≈ 4843 mm/h; times 10000/3600 that is about 13453, above 10000.
    QTest::newRow("mm/h converted") << int(FormulaDraft::UnitIMmH) << u"30000"_s
                                    << u"出错：公式在P=1年、t=5min时的暴雨强度为13452.56"_s +
                                           tail.arg(u"A1"_s);
}

void TestFormulaStore::implausibleIntensity()
{
    QFETCH(int, unit);
    QFETCH(QString, a1);
    QFETCH(QString, message);
    FormulaDraft draft = draftOf(u"江苏"_s, u"无锡"_s, unit);
    draft.a1 = a1;
    const std::optional<DraftFault> fault = CheckFormulaDraft(draft);
    QCOMPARE(fault ? fault->message : QString(), message);
    if (fault) {
        // Every intensity fault here is laid on a1, and the message is the problem with the error
        // prefix added.
        QCOMPARE(fault->field, DraftField::A1);
        QCOMPARE(u"出错："_s + fault->problem, fault->message);
    }
}

void TestFormulaStore::check()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, message);
    FormulaDraft draft = draftOf(u"江苏"_s, u"无锡"_s);
    // The field name picks which text of the draft is replaced; any name not listed falls to n.
    QString *target = field == u"province"_s ? &draft.province
                      : field == u"city"_s   ? &draft.city
                      : field == u"a1"_s     ? &draft.a1
                      : field == u"c"_s      ? &draft.c
                      : field == u"b"_s      ? &draft.b
                                             : &draft.n;
    *target = text;
    const std::optional<DraftFault> fault = CheckFormulaDraft(draft);
    QCOMPARE(fault ? fault->message : QString(), message);
}

// What the dialog's OK leads to: the file written, the provinces refilled and the new formula
// selected and calculated at once.
void TestFormulaStore::storedFormulaIsSelectedAndCalculated()
{
    FixtureCatalogue fixture;
    const auto session = Session::open(standardCatalogue(fixture).sessionOptions());
    RegionSelection &selection = session->selection();
    int calculations = 0;
    // Counts the calculations the selection starts through its hook. The count is reset after
    // fillProvinces, so only those caused by storing count.
    selection.hooks.calculate = [&calculations] { ++calculations; };
    selection.fillProvinces();
    calculations = 0;

    // The blanks around the province are trimmed before the line is written; 4402 is i in mm/h,
    // style one, lg.
    const int id = session->storeFormula(draftOf(u" 江苏 "_s, u"无锡"_s, FormulaDraft::UnitIMmH));
    QCOMPARE(id, 50001);
    QCOMPARE(readFile(session->customFormulaFile()),
             GbkText::encode(u"50001|江苏|无锡|4402|2011|0.811||8|0.711\r\n"_s));
    // 江苏 is now a province too, and the selection moves to the new formula's province, city and
    // id.
    QCOMPARE(selection.provinceItems(), (QStringList{u"北京"_s, u"江苏"_s, u"天津"_s}));
    QCOMPARE(selection.selectedProvinceText(), u"江苏"_s);
    QCOMPARE(selection.selectedCityText(), u"无锡"_s);
    QCOMPARE(selection.selectedFormula()->id, u"50001"_s);
    QVERIFY(calculations > 0);
    QCOMPARE(selection.CustomFormulaLines(), QStringList{u"50001|江苏|无锡|4402|2011|0.811||8|0.711"_s});

    // The unit i (mm/h) is read back from the file.
    QCOMPARE(SelectorsOfType(selection.selectedFormula()->Formula_Type, {}).unit,
             int(FormulaDraft::UnitIMmH));

    // A draft the dialog would refuse is not stored.
    FormulaDraft bad = draftOf(u"江苏"_s, u"苏州"_s);
    bad.n = u"x"_s;
    try {
        session->storeFormula(bad);
        QFAIL("stored");
    } catch (const LanhengError &e) {
        // The session's message is the check's problem, without the error prefix that the dialog's
        // message carries.
        QCOMPARE(e.message(), u"[n]数值有误，请检查！"_s);
    }
    // The refused draft leaves a single line.
    QCOMPARE(selection.CustomFormulaLines().size(), 1);
}

void TestFormulaStore::modifiedCatalogueFormulaMovesToTheEnd()
{
    FixtureCatalogue fixture;
    const auto session = Session::open(standardCatalogue(fixture).sessionOptions());
    RegionSelection &selection = session->selection();
    selection.fillProvinces();
    // Each item is a position word followed by the formula name, in catalogue order.
    QCOMPARE(itemTexts(selection), (QStringList{u"公式一 总公式"_s, u"公式二 东区"_s}));

    FormulaDraft changed = draftOf(u"北京"_s, u"北京"_s, FormulaDraft::UnitQ, FormulaDraft::StyleTwo);
    // Storing under id 12 twice leaves one line, holding the second run's b.
    for (int run = 0; run < 2; ++run) {
        changed.b = run == 0 ? u"9"_s : u"10"_s;
        QCOMPARE(session->storeFormula(changed, u"12"_s), 12);
    }
    // 4625 = 17 + 512 + 4096 for q, style two, lg; the second parameter 163 sits in the seventh
    // field and C stays empty.
    QCOMPARE(selection.CustomFormulaLines(), QStringList{u"12|北京|北京|4625|2011||163|10|0.711"_s});
    // The changed 12 leaves its catalogue place and is listed last as custom, so 13 moves up to
    // first; index 1 selects the changed formula.
    QCOMPARE(itemTexts(selection), (QStringList{u"公式一 东区"_s, u"公式二 自定义"_s}));
    QCOMPARE(selection.formulaIndex(), 1);
    QCOMPARE(selection.selectedFormula()->b, u"10"_s);
}

void TestFormulaStore::deleteHidesCatalogueFormulas()
{
    FixtureCatalogue fixture;
    const auto session = Session::open(standardCatalogue(fixture).sessionOptions());
    RegionSelection &selection = session->selection();
    selection.fillProvinces();
    // 12 is stored as a changed catalogue formula and 天津/塘沽 as a new one with id 50001; storing
    // the second selects 天津.
    session->storeFormula(draftOf(u"北京"_s, u"北京"_s), u"12"_s);
    session->storeFormula(draftOf(u"天津"_s, u"塘沽"_s));
    QCOMPARE(selection.selectedProvinceText(), u"天津"_s);

    // The user's own formula: its line goes, nothing is listed as deleted; its city goes with it and
    // the province stays selected.
    session->deleteFormula(u"50001"_s);
    // Only the changed 12 remains in the lines.
    QCOMPARE(selection.CustomFormulaLines(), QStringList{u"12|北京|北京|4369|2011|0.811||8|0.711"_s});
    QCOMPARE(selection.selectedProvinceText(), u"天津"_s);
    QCOMPARE(selection.cityItems(), QStringList{u"天津"_s});

    // The changed catalogue formula: neither version is shown any more.
    session->deleteFormula(u"12"_s);
    // Deleting 12 replaces its changed line by 0|12, which hides the catalogue version too, so 北京
    // lists only 13.
    QCOMPARE(selection.CustomFormulaLines(), QStringList{u"0|12"_s});
    selection.selectProvince(int(selection.provinceItems().indexOf(u"北京"_s)));
    QCOMPARE(itemTexts(selection), QStringList{u"公式一 东区"_s});

    // findFormula reaches catalogue formulas by id. The deleted 12 is not found, and a non-numeric
    // id throws.
    const std::optional<Session::FoundFormula> found = session->findFormula(13);
    QVERIFY(found && found->city == u"北京"_s && !found->automaticCity);
    QVERIFY(!session->findFormula(12));
    QVERIFY_THROWS_EXCEPTION(LanhengError, session->deleteFormula(u"abc"_s));
}

// A folder that can no longer be written (it is gone): the error is reported, and the file and the
// lines in the session stay as they were.
void TestFormulaStore::writeFailureLeavesFileAndLines()
{
    FixtureCatalogue fixture;
    standardCatalogue(fixture);
    QTemporaryDir program;
    SessionOptions options = fixture.sessionOptions();
    // The session keeps its custom formula file in this program folder, which is removed further
    // down.
    options.programFolder = program.path() + u"/程序"_s;
    QVERIFY(QDir().mkpath(options.programFolder));
    const auto session = Session::open(options);
    session->selection().fillProvinces();
    session->storeFormula(draftOf(u"江苏"_s, u"无锡"_s));
    const QStringList lines = session->selection().CustomFormulaLines();

    QVERIFY(QDir(options.programFolder).removeRecursively());
    // Once the folder is gone, both storing and deleting throw.
    QVERIFY_THROWS_EXCEPTION(LanhengError, session->storeFormula(draftOf(u"江苏"_s, u"苏州"_s)));
    QVERIFY_THROWS_EXCEPTION(LanhengError, session->deleteFormula(u"12"_s));
    // The session keeps its old lines, and no file is created.
    QCOMPARE(session->selection().CustomFormulaLines(), lines);
    QVERIFY(!QFile::exists(session->customFormulaFile()));
}

// A program folder that became read-only still holds the user's formulas and pipes: they stay
// listed, changes go to the settings folder, and ids stay unique across both files.
void TestFormulaStore::readOnlyProgramFolderKeepsItsFiles()
{
    FixtureCatalogue fixture;
    standardCatalogue(fixture);
    QTemporaryDir config;
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    // XDG_CONFIG_HOME points at a temporary folder, so the settings location is private to the
    // test; the guard restores the old value on every exit.
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    const auto restoreConfig = qScopeGuard([&] { qputenv("XDG_CONFIG_HOME", oldConfig); });

    QTemporaryDir program;
    const QString programFormulas = program.filePath(CustomFormulaFile::fileName());
    const QByteArray programBytes =
        GbkText::encode(u"50001|江苏|无锡|4369|2011|0.811||8|0.711\r\n0|13\r\n"_s);
    writeFile(programFormulas, programBytes);
    writeFile(program.filePath(u"自定义管道.ini"_s),
              GbkText::encode(u"[自用PE]\r\nDiamter=110|160\r\nInnerDiamter=100|150\r\nPrefix=dn\r\n"
                              "CrudeRadio=0.009\r\nPipeType=塑料管\r\n"_s));
    // The owner keeps only read and execute, so the program folder can be listed but not written.
    QVERIFY(QFile::setPermissions(program.path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                                      QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    // Gives the owner write access back, so the temporary directory can be removed.
    const auto restoreMode = qScopeGuard([&] {
        QFile::setPermissions(program.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });

    SessionOptions options = fixture.sessionOptions();
    options.programFolder = program.path();
    // The mode bits decide, also for root, whom they do not stop.
    options.canWriteIn = [](const QString &folder) {
        return (QFile::permissions(folder) & QFile::WriteOwner) && FileReplace::canWriteIn(folder);
    };
    // The settings copy of the custom formula file sits in a subfolder of the redirected config
    // folder.
    const QString settingsFormulas = config.path() + u"/tarmon/Pluvix/"_s + CustomFormulaFile::fileName();
    {
        const auto session = Session::open(options);
        QCOMPARE(session->customFormulaFile(), settingsFormulas);
        QVERIFY2(
            session->readOnlyNotice().contains(QDir::toNativeSeparators(programFormulas) + u"”是只读的"_s),
            qPrintable(session->readOnlyNotice()));
        QVERIFY(session->readOnlyNotice().contains(u"自定义管道文件"_s));
        // Loading reports nothing; the lines of the read-only file are usable.
        QCOMPARE(session->loadCustomFormulas(), QString());
        RegionSelection &selection = session->selection();
        selection.fillProvinces();
        QVERIFY(selection.provinceItems().contains(u"江苏"_s));
        // 0|13 in the program file keeps 13 hidden.
        QCOMPARE(itemTexts(selection), QStringList{u"公式一 总公式"_s}); // 13 stays deleted
        QVERIFY(session->pipeMaterials().contains(u"自用PE"_s));
        QCOMPARE(ReadPipeMaterial(session->pipes(), u"自用PE"_s).roughness, 0.009);

        // 50001 is taken in the program file, so the new formula gets 50002 in the settings file.
        QCOMPARE(session->storeFormula(draftOf(u"江苏"_s, u"苏州"_s)), 50002);
        FormulaDraft changed = draftOf(u"江苏"_s, u"无锡"_s);
        changed.b = u"9"_s;
        // Changing 50001 writes its new line to the settings file; the program file's bytes stay
        // the same.
        QCOMPARE(session->storeFormula(changed, u"50001"_s), 50001);
        QCOMPARE(selection.selectedFormula()->b, u"9"_s);
        QCOMPARE(readFile(settingsFormulas),
                 GbkText::encode(u"50002|江苏|苏州|4369|2011|0.811||8|0.711\r\n"
                                 "50001|江苏|无锡|4369|2011|0.811||9|0.711\r\n"_s));
        QCOMPARE(readFile(programFormulas), programBytes);
        try {
            // The original 50001 lives in the read-only file, so deleting it throws and names that
            // file by its native path.
            session->deleteFormula(u"50001"_s);
            QFAIL("deleted");
        } catch (const LanhengError &e) {
            QCOMPARE(e.message(), u"公式50001保存在只读的文件“%1”中，无法删除"_s.arg(
                                      QDir::toNativeSeparators(programFormulas)));
        }
    }
    // The next run lists both files' formulas and gives an id neither uses.
    const auto session = Session::open(options);
    session->loadCustomFormulas();
    // The program file's lines come first, so 0|13 leads.
    QCOMPARE(session->selection().CustomFormulaLines().first(), u"0|13"_s);
    // 50003 is the first id that neither file uses.
    QCOMPARE(session->importFormulas({draftOf(u"江苏"_s, u"常州"_s)}), QList<int>{50003});
    QVERIFY(session->findFormula(50002));
}

void TestFormulaStore::formulaWithoutUnitSaysSo()
{
    FixtureCatalogue fixture;
    standardCatalogue(fixture);
    // Type 0 names no unit, yet the line still loads as a formula.
    writeFile(fixture.folder() + CustomFormulaFile::fileName(), "50001|JS|WX|0|2011|0.811||8|0.711\r\n");
    const auto session = Session::open(fixture.sessionOptions());
    QCOMPARE(session->loadCustomFormulas(), QString());
    RegionSelection &selection = session->selection();
    selection.fillProvinces();
    selection.selectProvince(int(selection.provinceItems().indexOf(u"JS"_s)));
    PanelState panel = ModeTable::designState();
    ModeTable::switchMode(panel, CalcMode::OutdoorEstimate);
    // The outdoor estimate mode calculates with the selected JS formula, and the calculation fails
    // on its type.
    const CalcOutcome outcome = session->calculate(panel.inputs);
    QCOMPARE(outcome.kind, CalcOutcome::Error);
    QCOMPARE(outcome.errorMessage, u"公式的类型0没有指定计算结果的单位"_s);
}

void TestFormulaStore::csvImport_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QString>("error"); // empty: imported
    QTest::addColumn<QString>("note");  // how the file was read, when imported
    // Columns are matched by name: c holds C for style one, and a1c holds the second parameter for
    // style two.
    const QString header = u"province,city,unit,style,log,a1,c,a1c,b,n\r\n"_s;
    // The quoted city keeps its comma.
    const QString rows = u"江苏,无锡,q,1,lg,2011,0.811,,8,0.711\r\n"
                         u"\"江苏\",\"苏州, 新区\",i-h,2,ln,2011,,163,8,0.711\r\n"_s;
    // The empty line after the three formulas is ignored.
    const QString three = header + rows + u"浙江,杭州,i-min,1,lg,10,0.8,,5,0.6\r\n\r\n"_s;
    // Writes a byte-order mark, then each 16-bit code unit in the chosen byte order; every
    // character here fits in one unit.
    const auto utf16 = [](const QString &text, bool littleEndian) {
        QByteArray bytes = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
        for (const QChar c : text) {
            const char low = char(c.unicode() & 0xFF), high = char(c.unicode() >> 8);
            bytes.append(littleEndian ? low : high).append(littleEndian ? high : low);
        }
        return bytes;
    };
    QTest::newRow("UTF-8 with mark") << "\xEF\xBB\xBF" + three.toUtf8() << QString()
                                     << u"按UTF-8（带BOM）编码读取CSV文件"_s;
    QTest::newRow("UTF-8") << three.toUtf8() << QString() << u"按UTF-8编码读取CSV文件"_s;
    QTest::newRow("GBK from Excel") << GbkText::encode(three) << QString() << u"按GBK编码读取CSV文件"_s;
    QTest::newRow("UTF-16 LE from Excel")
        << utf16(three, true) << QString() << u"按UTF-16 LE编码读取CSV文件"_s;
    QTest::newRow("UTF-16 BE") << utf16(three, false) << QString() << u"按UTF-16 BE编码读取CSV文件"_s;
    QTest::newRow("third row invalid") << (header + rows + u"浙江,杭州,q,1,lg,10,0.8,,5,abc\r\n"_s).toUtf8()
                                       << u"CSV文件第4行：[n]数值有误，请检查！"_s << QString();
    QTest::newRow("unknown unit") << (header + u"浙江,杭州,L/s,1,lg,10,0.8,,5,0.6\r\n"_s).toUtf8()
                                  << u"CSV文件第2行：unit 应为 q、i-min 或 i-h"_s << QString();
    QTest::newRow("parameter of the other style")
        << (header + u"浙江,杭州,q,1,lg,10,0.8,7,5,0.6\r\n"_s).toUtf8()
        << u"CSV文件第2行：样式一的公式不用 a1c 列"_s << QString();
    // Missing and unknown columns are reported in one message.
    QTest::newRow("columns") << QByteArray("province,city,unit,style,a1,c,b,n,note\r\n")
                             << u"CSV文件第1行：缺少列：log；未知的列：note"_s << QString();
    // Column names match regardless of case, so City repeats city.
    QTest::newRow("column twice") << QByteArray("province,city,unit,style,log,a1,c,b,n,City\r\n"
                                                "a,b,q,1,lg,10,0.8,5,0.6,c\r\n")
                                  << u"CSV文件第1行：列 city 出现了两次"_s << QString();
    // A row of empty fields counts as no formula row.
    QTest::newRow("header only") << (header + u"\r\n,,,,,,,,,\r\n"_s).toUtf8()
                                 << u"CSV文件只有列名，没有公式行"_s << QString();
    // Direction control characters such as U+202E and U+2067 are refused, with the column and code
    // point named.
    QTest::newRow("reversed city name")
        << (header + rows + u"浙江,\u202E州杭,i-min,1,lg,10,0.8,,5,0.6\r\n"_s).toUtf8()
        << u"CSV文件第4行：city 列含有改变文字方向的控制字符 U+202E，请删去"_s << QString();
    QTest::newRow("b of 2 million characters")
        << (header + u"浙江,杭州,q,1,lg,10,0.8,,8."_s + QString(2000000 - 2, u'0') + u",0.6\r\n"_s).toUtf8()
        << u"CSV文件第2行：[b]的数字过长（2000000个字符，最多64个）"_s << QString();
    QTest::newRow("isolate in province")
        << (header + u"\u2067浙江\u2069,杭州,i-min,1,lg,10,0.8,,5,0.6\r\n"_s).toUtf8()
        << u"CSV文件第2行：province 列含有改变文字方向的控制字符 U+2067，请删去"_s << QString();
}

void TestFormulaStore::csvImport()
{
    QFETCH(QByteArray, csv);
    QFETCH(QString, error);
    QFETCH(QString, note);
    FixtureCatalogue fixture;
    const auto session = Session::open(standardCatalogue(fixture).sessionOptions());
    session->selection().fillProvinces();
    try {
        // encoding starts at GBK, and ReadFormulaCsv sets it to the encoding it detected.
        GbkText::FileEncoding encoding = GbkText::FileEncoding::Gbk;
        const QList<int> ids = session->importFormulas(ReadFormulaCsv(csv, &encoding));
        QVERIFY2(error.isEmpty(), "imported");
        QCOMPARE(FormulaCsvEncodingNote(encoding), note);
        // The three types are 4369, 8754 = 50 + 512 + 8192 for i-h, style 2, ln, and 4386 = 34 +
        // 256 + 4096 for i-min, style 1, lg.
        QCOMPARE(ids, (QList<int>{50001, 50002, 50003}));
        QCOMPARE(session->selection().CustomFormulaLines(),
                 (QStringList{u"50001|江苏|无锡|4369|2011|0.811||8|0.711"_s,
                              u"50002|江苏|苏州, 新区|8754|2011||163|8|0.711"_s,
                              u"50003|浙江|杭州|4386|10|0.8||5|0.6"_s}));
    } catch (const LanhengError &e) {
        QCOMPARE(e.message(), error);
        // On any error nothing is written, even when every row before the bad one was valid.
        QVERIFY(!QFile::exists(session->customFormulaFile()));
    }
}

QTEST_APPLESS_MAIN(TestFormulaStore)
#include "tst_formulastore.moc"
