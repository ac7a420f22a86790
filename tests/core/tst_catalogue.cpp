// Opening the catalogue: version check, facts, the province list from visible rows and the
// user's formula file.

#include "TestSupport.h"

#include "LanhengError.h"
#include "catalogue/CatalogueBuilder.h"
#include "catalogue/CatalogueDatabase.h"
#include "catalogue/CatalogueOpen.h"
#include "catalogue/CustomFormulaFile.h"
#include "platform/GbkText.h"

#include <QFile>
#include <QTest>

// Each private slot is a Qt Test case, and each slot ending in _data fills the table of rows that
// the slot of the same name reads back with QFETCH, running once per row.
class TestCatalogue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void versionDecidesWhetherTheCatalogueOpens_data();
    void versionDecidesWhetherTheCatalogueOpens();
    void missingFileIsReported();
    void wrongPasswordIsAnError();
    void encryptedFileOpensWithItsPassword();
    void keptStatementsStartAfresh();
    void provincesComeFromVisibleRowsAndCustomLines();
    void unusableCustomLinesAddNoProvince();
    void customFileEncodings_data();
    void customFileEncodings();
    void splitFieldsHonoursQuotes_data();
    void splitFieldsHonoursQuotes();
    void buildNamesEveryMissingOrUnknownColumn_data();
    void buildNamesEveryMissingOrUnknownColumn();
};

// Each row gives the values written to the options table, whether opening must succeed, and the
// last-update text expected. The first value must equal "2.13" exactly, with no trimming. A second
// value, when present, becomes the last-update text, and with a single row "2.13" that same value
// is reported again.
void TestCatalogue::versionDecidesWhetherTheCatalogueOpens_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("lastUpdate");
    QTest::newRow("2.13 with date") << QStringList{QStringLiteral("2.13"), QStringLiteral("2026-12-15")}
                                    << true << QStringLiteral("2026-12-15");
    QTest::newRow("single row is taken again")
        << QStringList{QStringLiteral("2.13")} << true << QStringLiteral("2.13");
    QTest::newRow("older version") << QStringList{QStringLiteral("2.12"), QStringLiteral("x")} << false
                                   << QString();
    QTest::newRow("blank around version")
        << QStringList{QStringLiteral(" 2.13"), QStringLiteral("x")} << false << QString();
    QTest::newRow("no rows") << QStringList{} << false << QString();
}

void TestCatalogue::versionDecidesWhetherTheCatalogueOpens()
{
    QFETCH(QStringList, options);
    QFETCH(bool, opens);
    QFETCH(QString, lastUpdate);
    // Two storm rows are written, so every successful row must report a formula count of "2",
    // while a rejected version must leave the database closed.
    FixtureCatalogue fixture;
    fixture.options(options).storm(
        {StormRow(QStringLiteral("1"), QStringLiteral("北京"), QStringLiteral("北京")),
         StormRow(QStringLiteral("2"), QStringLiteral("北京"), QStringLiteral("北京"))});
    CatalogueDatabase db;
    const CatalogueOpenResult result = OpenCatalogueFile(db, fixture.path(), QString());
    QCOMPARE(result.status == CatalogueOpenStatus::Opened, opens);
    if (opens) {
        QCOMPARE(result.lastUpdateText, lastUpdate);
        QCOMPARE(result.formulaCount, QStringLiteral("2"));
    } else {
        QCOMPARE(result.status, CatalogueOpenStatus::WrongVersion);
        QVERIFY(!db.isOpen());
    }
}

// A missing path is reported through the returned status rather than thrown, unlike the password
// failures below. The last check confirms no file exists at that path after the attempt.
void TestCatalogue::missingFileIsReported()
{
    CatalogueDatabase db;
    const CatalogueOpenResult result =
        OpenCatalogueFile(db, QStringLiteral("/nonexistent/catalogue.db"), QString());
    QCOMPARE(result.status, CatalogueOpenStatus::FileMissing);
    QVERIFY(!QFile::exists(QStringLiteral("/nonexistent/catalogue.db")));
}

// A wrong key throws LanhengError carrying the open-failure text instead of returning a status.
// The database handle must stay closed afterwards.
void TestCatalogue::wrongPasswordIsAnError()
{
    FixtureCatalogue fixture(QStringLiteral("正确的密码abc123"));
    const QString path = fixture.path();
    CatalogueDatabase db;
    try {
        OpenCatalogueFile(db, path, QStringLiteral("错误的密码abc123"));
        QFAIL("a wrong password must not open the catalogue");
    } catch (const LanhengError &e) {
        QVERIFY(e.message().contains(QStringLiteral("无法打开公式数据库")));
    }
    QVERIFY(!db.isOpen());
    // An unkeyed open of an enciphered file fails the same way.
    QVERIFY_THROWS_EXCEPTION(LanhengError, OpenCatalogueFile(db, path, QString()));
}

// The raw bytes must not begin with the plain SQLite header, so the fixture has enciphered the
// file. Yet the fixture's own password reads the storm row back as one province.
void TestCatalogue::encryptedFileOpensWithItsPassword()
{
    FixtureCatalogue fixture(QStringLiteral("正确的密码abc123"));
    fixture.storm({StormRow(QStringLiteral("1"), QStringLiteral("上海"), QStringLiteral("上海"))});
    const QString path = fixture.path();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(!file.readAll().startsWith("SQLite format 3"));
    CatalogueDatabase db;
    QCOMPARE(OpenCatalogueFile(db, path, fixture.password()).status, CatalogueOpenStatus::Opened);
    // Passing empty Contents shows the province list can be built from the catalogue alone.
    QCOMPARE(BuildProvinceList(db, CustomFormulaFile::Contents()).values(),
             QList<QString>{QStringLiteral("上海")});
}

// A question asked again reuses its prepared statement: it must come with no value of the last
// call, after a failed call too, and go to the catalogue open now.
void TestCatalogue::keptStatementsStartAfresh()
{
    // Two fixtures with different rows let the test reopen one CatalogueDatabase and show that a
    // kept statement is bound to whichever file is open now.
    FixtureCatalogue first;
    first.storm({StormRow(QStringLiteral("1"), QStringLiteral("上海"), QStringLiteral("上海"))});
    FixtureCatalogue second;
    second.storm({StormRow(QStringLiteral("1"), QStringLiteral("江苏"), QStringLiteral("南京"))});
    const QString sql = QStringLiteral("SELECT city FROM storm WHERE province = ?");
    CatalogueDatabase db;
    db.open(first.path(), QString());
    QCOMPARE(db.query(sql, {QStringLiteral("上海")}).size(), 1);
    // An unbound parameter is NULL, not the last call's value.
    QCOMPARE(db.query(sql).size(), 0);
    // Two values for a one-placeholder statement throw. The next call with one value must still
    // find the row, so the failed call left no bound state behind.
    QVERIFY_THROWS_EXCEPTION(LanhengError, db.query(sql, {QStringLiteral("上海"), QStringLiteral("多余")}));
    QCOMPARE(db.query(sql, {QStringLiteral("上海")}).size(), 1);

    db.open(second.path(), QString());
    // After reopening on the second file, the same SQL finds no 上海 row, so the statement prepared
    // on the first file was not run against it.
    QCOMPARE(db.query(sql, {QStringLiteral("上海")}).size(), 0);
    const CatalogueRows rows = db.query(sql, {QStringLiteral("江苏")});
    QCOMPARE(rows.size(), 1);
    // CatalogueRows::text reads one cell by row index and column name.
    QCOMPARE(rows.text(0, QStringLiteral("city")), QStringLiteral("南京"));
}

void TestCatalogue::provincesComeFromVisibleRowsAndCustomLines()
{
    FixtureCatalogue fixture;
    // The rows cover a province padded with spaces (" 广东 "), a row marked "superseded" that must
    // be hidden from the list, and two plain rows.
    fixture.storm({StormRow(QStringLiteral("1"), QStringLiteral("北京"), QStringLiteral("北京")),
                   StormRow(QStringLiteral("2"), QStringLiteral(" 广东 "), QStringLiteral("广州")),
                   StormRow(QStringLiteral("3"), QStringLiteral("江苏"), QStringLiteral("南京"),
                            QStringLiteral("总公式"), QString(), QStringLiteral("superseded")),
                   StormRow(QStringLiteral("4"), QStringLiteral("重庆"), QStringLiteral("渝中区"))});
    CatalogueDatabase db;
    const CatalogueOpenResult result = OpenCatalogueFile(db, fixture.path(), QString());
    QCOMPARE(result.formulaCount, QStringLiteral("4")); // the hidden row counts
    // The custom lines hold a comment, a blank line, a null string, a line starting with 0, and
    // two formula lines whose second field is the province. Only 浙江 is new, since 北京 already comes
    // from the catalogue.
    const QStringList custom = {
        QStringLiteral("  // 注释|山东|济南"),
        QStringLiteral("   "),
        QString(),
        QStringLiteral("0|4|5"),
        QStringLiteral("50001|浙江|杭州|4369|2011|0.811||8|0.711"),
        QStringLiteral("50002|北京|北京|4369|2011|0.811||8|0.711"),
    };
    const NameList provinces = BuildProvinceList(db, CustomFormulaFile::parse(custom));
    // Sorted by initials: BJ, CQ, GD, ZJ. 江苏 has only hidden rows; 北京 is listed once.
    QCOMPARE(provinces.values(), (QList<QString>{QStringLiteral("北京"), QStringLiteral("重庆"),
                                                 QStringLiteral("广东"), QStringLiteral("浙江")}));
    // Each NameList entry carries a name besides its value, and here the name holds the initials
    // "GD" that decide the order.
    QCOMPARE(provinces.at(2).name, QStringLiteral("GD"));
}

void TestCatalogue::unusableCustomLinesAddNoProvince()
{
    FixtureCatalogue fixture;
    CatalogueDatabase db;
    OpenCatalogueFile(db, fixture.path(), QString());
    // Lines the program cannot use are skipped instead of stopping the opening; the deleted-formulas
    // line may have a single field.
    const CustomFormulaFile::Contents custom =
        CustomFormulaFile::parse({QStringLiteral("50001"), QStringLiteral("1|北京"), QStringLiteral("0"),
                                  QStringLiteral("50002|浙江|杭州|4369|2011|0.811||8|0.711")});
    // The numbers 1 and 2 are the positions of the two lines that were skipped. The one complete
    // formula line still adds its province.
    QCOMPARE(custom.malformedLines, (QList<int>{1, 2}));
    QCOMPARE(BuildProvinceList(db, custom).values(), QList<QString>{QStringLiteral("浙江")});
}

void TestCatalogue::customFileEncodings_data()
{
    // Every row is the same two-line text in a different byte form. Each must decode to the same
    // two lines, with CRLF endings and any byte-order mark removed.
    QTest::addColumn<QByteArray>("bytes");
    const QString text = QStringLiteral("50001|浙江|衢州|4369|2011|0.811||8|0.711\r\n// 注释\r\n");
    QTest::newRow("GBK") << GbkText::encode(text);
    QTest::newRow("UTF-8 BOM") << QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    QTest::newRow("UTF-8 without a mark") << text.toUtf8();
    // The FF FE mark is followed by the string's raw 16-bit code units, two bytes per unit, hence
    // the length of size() times two.
    QByteArray utf16("\xFF\xFE");
    utf16.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    QTest::newRow("UTF-16LE BOM") << utf16;
}

void TestCatalogue::customFileEncodings()
{
    QFETCH(QByteArray, bytes);
    // The file takes the name CustomFormulaFile::fileName() inside a temporary directory that is
    // deleted when the test returns.
    QTemporaryDir dir;
    const QString path = dir.filePath(CustomFormulaFile::fileName());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    // No encoding is passed, so readLines must tell the encoding from the bytes alone.
    const QStringList lines = CustomFormulaFile::readLines(path);
    QCOMPARE(lines, (QStringList{QStringLiteral("50001|浙江|衢州|4369|2011|0.811||8|0.711"),
                                 QStringLiteral("// 注释")}));
}

void TestCatalogue::splitFieldsHonoursQuotes_data()
{
    // Fields split on bars outside double quotes. Inside quotes a bar is kept and a doubled quote
    // becomes one quote. Spaces around unquoted fields are kept, and trailing bars yield empty
    // fields.
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("plain") << QStringLiteral("1| a |b")
                           << QStringList{QStringLiteral("1"), QStringLiteral(" a "), QStringLiteral("b")};
    QTest::newRow("empty fields") << QStringLiteral("1||")
                                  << QStringList{QStringLiteral("1"), QString(), QString()};
    QTest::newRow("quoted bar") << QStringLiteral("1|\"a|b\"|c")
                                << QStringList{QStringLiteral("1"), QStringLiteral("a|b"),
                                               QStringLiteral("c")};
    QTest::newRow("doubled quote") << QStringLiteral("\"say \"\"hi\"\"\"|x")
                                   << QStringList{QStringLiteral("say \"hi\""), QStringLiteral("x")};
    // A line with no bar yields one field rather than none.
    QTest::newRow("single") << QStringLiteral("0") << QStringList{QStringLiteral("0")};
}

void TestCatalogue::splitFieldsHonoursQuotes()
{
    QFETCH(QString, line);
    QFETCH(QStringList, fields);
    QCOMPARE(CustomFormulaFile::splitFields(line), fields);
}

void TestCatalogue::buildNamesEveryMissingOrUnknownColumn_data()
{
    QTest::addColumn<QStringList>("columns");
    // Each row gives the column list of an autocity table and the error expected, where an empty
    // message means the build must succeed.
    QTest::addColumn<QString>("message"); // empty: built
    const QStringList all = {QStringLiteral("autocityid"), QStringLiteral("city"), QStringLiteral("province"),
                             QStringLiteral("calc_type")};
    QTest::newRow("all, in another order") << QStringList{all[3], all[1], all[2], all[0]} << QString();
    // A table without its condition column would silently change what every formula means.
    QTest::newRow("one missing") << all.mid(0, 3) << QStringLiteral("表 autocity：缺少字段 calc_type");
    QTest::newRow("missing and unknown")
        << QStringList{all[0], all[1], QStringLiteral("town")}
        << QStringLiteral("表 autocity：缺少字段 province、calc_type；未知或重复的字段 town");
    // Adding "City" beside "city" gives only the unknown-or-duplicate error, with no column
    // reported missing.
    QTest::newRow("twice") << all + QStringList{QStringLiteral("City")}
                           << QStringLiteral("表 autocity：未知或重复的字段 City");
}

void TestCatalogue::buildNamesEveryMissingOrUnknownColumn()
{
    QFETCH(QStringList, columns);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("catalogue.db"));
    // One data row holds a "1" for each column, so its width always matches the column list.
    const QList<QStringList> rows = {QStringList(columns.size(), QStringLiteral("1"))};
    try {
        // BuildCatalogue takes a list of tables, each with a name, its column names and its rows.
        // Returning normally is only correct for a row whose message is empty.
        BuildCatalogue(path, QString(), {{QStringLiteral("autocity"), columns, rows}});
        QVERIFY2(message.isEmpty(), "built a catalogue without all columns");
    } catch (const LanhengError &e) {
        // The whole message is compared, so every missing column and then every unknown one must
        // appear in a single error instead of stopping at the first.
        QCOMPARE(e.message(), message);
    }
}

// QTEST_APPLESS_MAIN runs the slots without creating an application object, and the moc include
// supplies the meta-object code for the Q_OBJECT class declared in this source file.
QTEST_APPLESS_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
