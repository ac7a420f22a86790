// Rounding, unit conversions, number texts and the small text helpers shared by the reports.

#include "TestSupport.h"

#include "LanhengError.h"
#include "base/NumericHelpers.h"
#include "platform/Trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

class TestNumeric : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundHalfUp_data();
    void roundHalfUp();
    void formatRounded_data();
    void formatRounded();
    void convertIntensity_data();
    void convertIntensity();
    void convertFlow_data();
    void convertFlow();
    void extractNumber_data();
    void extractNumber();
    void extractNumberRefusesBrokenNumber();
    void padToWidth_data();
    void padToWidth();
    void padToWidthStopsOnZeroWidthPad();
    void textBetween_data();
    void textBetween();
    void formatG_data();
    void formatG();
    void formatShort_data();
    void formatShort();
    void parseDecimal_data();
    void parseDecimal();
    void parseInputNumber_data();
    void parseInputNumber();
    void numberTextsIgnoreTheLocale();
    void recyclePathMovesToTrash();
};

void TestNumeric::roundHalfUp_data()
{
    // Ties go up on the stored double, so 1.005, held just below, gives 1.00; negatives are cut
    // toward zero, -1.27 to -1.2 and -2.5 to -2; 1e300 passes through beyond integer range.
    QTest::addColumn<double>("x");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("expected");
    QTest::newRow("half up") << 0.125 << 2 << 0.13;
    QTest::newRow("tie judged on the double") << 1.005 << 2 << 1.0;
    QTest::newRow("half to integer") << 3.5 << 0 << 4.0;
    QTest::newRow("below half") << 3.49 << 0 << 3.0;
    QTest::newRow("negative is cut toward zero") << -1.27 << 1 << -1.2;
    QTest::newRow("negative half") << -2.5 << 0 << -2.0;
    QTest::newRow("three decimals") << 0.2345 << 3 << 0.235;
    QTest::newRow("already round") << 7.0 << 2 << 7.0;
    QTest::newRow("beyond 64-bit integers") << 1e300 << 2 << 1e300;
}

void TestNumeric::roundHalfUp()
{
    QFETCH(double, x);
    QFETCH(int, decimals);
    QFETCH(double, expected);
    QCOMPARE(RoundHalfUp(x, decimals), expected);
}

void TestNumeric::formatRounded_data()
{
    // FormatRounded rounds half up first, then writes a fixed number of decimals with trailing
    // zeros and no digit grouping; the negative row follows RoundHalfUp's cut toward zero.
    QTest::addColumn<double>("x");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("expected");
    QTest::newRow("trailing zeros kept") << 3.0 << 4 << QStringLiteral("3.0000");
    QTest::newRow("no grouping") << 1234567.891 << 2 << QStringLiteral("1234567.89");
    QTest::newRow("three decimals") << 2.5 << 3 << QStringLiteral("2.500");
    QTest::newRow("two decimals") << 7.0 << 2 << QStringLiteral("7.00");
    QTest::newRow("rounded half up first") << 0.125 << 2 << QStringLiteral("0.13");
    QTest::newRow("leading zero") << 0.04 << 1 << QStringLiteral("0.0");
    QTest::newRow("negative") << -1.27 << 1 << QStringLiteral("-1.2");
}

void TestNumeric::formatRounded()
{
    QFETCH(double, x);
    QFETCH(int, decimals);
    QFETCH(QString, expected);
    QCOMPARE(FormatRounded(x, decimals), expected);
}

void TestNumeric::convertIntensity_data()
{
    // q is in L/s·ha, i in mm/min, h in mm/h; 1 mm/min on a hectare is 10000/60 L/s, so 1000
    // L/s·ha gives i = 6 and h = 360. A nonzero q wins, otherwise the nonzero one of i and h is
    // the source; all zero stays zero.
    QTest::addColumn<double>("q");
    QTest::addColumn<double>("i");
    QTest::addColumn<double>("h");
    QTest::addColumn<double>("expectedQ");
    QTest::addColumn<double>("expectedI");
    QTest::addColumn<double>("expectedH");
    QTest::newRow("from L/s·ha") << 1000.0 << 0.0 << 0.0 << 1000.0 << 6.0 << 360.0;
    QTest::newRow("from mm/min") << 0.0 << 2.0 << 0.0 << 2.0 / 60 * 10000 << 2.0 << 120.0;
    QTest::newRow("from mm/h") << 0.0 << 0.0 << 36.0 << 100.0 << 0.6 << 36.0;
    QTest::newRow("nothing given") << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0;
    QTest::newRow("L/s·ha wins over the others") << 1000.0 << 1.0 << 1.0 << 1000.0 << 6.0 << 360.0;
}

void TestNumeric::convertIntensity()
{
    QFETCH(double, q);
    QFETCH(double, i);
    QFETCH(double, h);
    QFETCH(double, expectedQ);
    QFETCH(double, expectedI);
    QFETCH(double, expectedH);
    // The three values are passed by reference and all three come back filled.
    ConvertIntensity(q, i, h);
    EXPECT_NEAR(q, expectedQ, 1e-14, 0);
    EXPECT_NEAR(i, expectedI, 1e-14, 0);
    EXPECT_NEAR(h, expectedH, 1e-14, 0);
}

void TestNumeric::convertFlow_data()
{
    // 1 m³/s is 1000 L/s and 3600 m³/h; m³/h is taken over m³/s, so with m³/s 1 and m³/h 36, 36 /
    // 3600 gives 0.01 m³/s and 10 L/s.
    QTest::addColumn<double>("ls");
    QTest::addColumn<double>("m3s");
    QTest::addColumn<double>("m3h");
    QTest::addColumn<double>("expectedLs");
    QTest::addColumn<double>("expectedM3s");
    QTest::addColumn<double>("expectedM3h");
    QTest::newRow("from L/s") << 100.0 << 0.0 << 0.0 << 100.0 << 0.1 << 360.0;
    QTest::newRow("from m3/s") << 0.0 << 0.5 << 0.0 << 500.0 << 0.5 << 1800.0;
    QTest::newRow("m3/h is looked at before m3/s") << 0.0 << 1.0 << 36.0 << 10.0 << 0.01 << 36.0;
    QTest::newRow("nothing given") << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0;
}

void TestNumeric::convertFlow()
{
    QFETCH(double, ls);
    QFETCH(double, m3s);
    QFETCH(double, m3h);
    QFETCH(double, expectedLs);
    QFETCH(double, expectedM3s);
    QFETCH(double, expectedM3h);
    ConvertFlow(ls, m3s, m3h);
    EXPECT_NEAR(ls, expectedLs, 1e-14, 0);
    EXPECT_NEAR(m3s, expectedM3s, 1e-14, 0);
    EXPECT_NEAR(m3h, expectedM3h, 1e-14, 0);
}

void TestNumeric::extractNumber_data()
{
    // ExtractNumber reads the first run of digits and points that starts at a digit, so "ab.5"
    // gives 5 and "300×400" gives 300; no digit, or empty text, gives 0.
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");
    QTest::newRow("prefix") << QStringLiteral("DN100") << 100.0;
    QTest::newRow("prefix and unit") << QStringLiteral("De75.5mm") << 75.5;
    QTest::newRow("point before first digit") << QStringLiteral("ab.5") << 5.0;
    QTest::newRow("no digit") << QStringLiteral("abc") << 0.0;
    QTest::newRow("empty") << QString() << 0.0;
    QTest::newRow("digit only") << QStringLiteral("5") << 5.0;
    QTest::newRow("first number only") << QStringLiteral("管径 300×400") << 300.0;
}

void TestNumeric::extractNumber()
{
    QFETCH(QString, text);
    QFETCH(double, expected);
    QCOMPARE(ExtractNumber(text), expected);
}

void TestNumeric::extractNumberRefusesBrokenNumber()
{
    // A run with two points is no number, and ExtractNumber throws LanhengError instead of
    // returning 0.
    QVERIFY_THROWS_EXCEPTION(LanhengError, ExtractNumber(QStringLiteral("1.2.3")));
}

void TestNumeric::padToWidth_data()
{
    // Width is counted in display cells: CJK ideographs, CJK punctuation and full-width forms
    // count two, Latin one; pads go on the right until the width is reached, and wider text comes
    // back uncut, 雨水流量 measuring 8 against 4.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("cells");
    QTest::newRow("latin padded") << QStringLiteral("ab") << 5 << QStringLiteral("ab   ") << 5;
    QTest::newRow("CJK counts two cells") << QStringLiteral("立管") << 6 << QStringLiteral("立管  ") << 6;
    QTest::newRow("mixed") << QStringLiteral("DN100管") << 8 << QStringLiteral("DN100管 ") << 8;
    QTest::newRow("already wide enough")
        << QStringLiteral("雨水流量") << 4 << QStringLiteral("雨水流量") << 8;
    QTest::newRow("CJK punctuation and full-width")
        << QStringLiteral("：（Ａ）") << 9 << QStringLiteral("：（Ａ） ") << 9;
    // U+20000 is two UTF-16 units in a QString but one two-cell character, so with "x" it measures
    // 3 and takes one pad.
    QTest::newRow("extension B ideograph")
        << QStringLiteral("\U00020000x") << 4 << QStringLiteral("\U00020000x ") << 4;
}

void TestNumeric::padToWidth()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QString, expected);
    QFETCH(int, cells);
    const QString padded = PadToWidth(text, width, QLatin1Char(' '), CharacterCellWidth);
    QCOMPARE(padded, expected);
    // The padded text is measured again to prove the expected strings fill exactly the cells
    // given.
    QCOMPARE(CharacterCellWidth(padded), cells);
}

void TestNumeric::padToWidthStopsOnZeroWidthPad()
{
    // A measure that never grows must not hang the report.
    const QString padded =
        PadToWidth(QStringLiteral("x"), 10, QChar(0x200B), [](const QString &) { return 1; });
    QCOMPARE(padded.size(), 2);
}

void TestNumeric::textBetween_data()
{
    // from is a 1-based start for the search of the start marker; without the end marker the rest
    // of the text is taken.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("expected");
    QTest::newRow("between markers") << QStringLiteral("a=[12];") << QStringLiteral("[")
                                     << QStringLiteral("]") << 1 << QStringLiteral("12");
    QTest::newRow("no end marker") << QStringLiteral("key=value") << QStringLiteral("=")
                                   << QStringLiteral(";") << 1 << QStringLiteral("value");
    QTest::newRow("search from a later position")
        << QStringLiteral("<a><b>") << QStringLiteral("<") << QStringLiteral(">") << 2 << QStringLiteral("b");
    QTest::newRow("from is 1-based") << QStringLiteral("<a><b>") << QStringLiteral("<") << QStringLiteral(">")
                                     << 1 << QStringLiteral("a");
    QTest::newRow("multi-character markers")
        << QStringLiteral("公式：q=167A/(t+b)^n；条件") << QStringLiteral("公式：") << QStringLiteral("；")
        << 1 << QStringLiteral("q=167A/(t+b)^n");
    // Absent start marker: the search gives 0, so the text is taken from the marker's length.
    QTest::newRow("absent start marker") << QStringLiteral("abcdef") << QStringLiteral("xy")
                                         << QStringLiteral("e") << 1 << QStringLiteral("bcd");
    QTest::newRow("from beyond the text")
        << QStringLiteral("ab") << QStringLiteral("a") << QStringLiteral("b") << 5 << QStringLiteral("a");
}

void TestNumeric::textBetween()
{
    QFETCH(QString, text);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(int, from);
    QFETCH(QString, expected);
    QCOMPARE(TextBetween(text, start, end, from), expected);
}

void TestNumeric::formatG_data()
{
    // FormatG writes up to 15 significant digits with trailing zeros dropped, so 0.1 + 0.2 gives
    // "0.3" and 2/3 ends in 667; tiny values switch to exponent form as "1e-05", and -0.0 prints
    // "0".
    QTest::addColumn<double>("x");
    QTest::addColumn<QString>("expected");
    QTest::newRow("integer") << 2.0 << QStringLiteral("2");
    QTest::newRow("fraction") << 0.65 << QStringLiteral("0.65");
    QTest::newRow("fifteen digits") << 0.1 + 0.2 << QStringLiteral("0.3");
    QTest::newRow("long fraction") << 2.0 / 3 << QStringLiteral("0.666666666666667");
    QTest::newRow("negative") << -12.5 << QStringLiteral("-12.5");
    QTest::newRow("large") << 123456789012.0 << QStringLiteral("123456789012");
    QTest::newRow("small") << 0.00001 << QStringLiteral("1e-05");
    QTest::newRow("negative zero") << -0.0 << QStringLiteral("0");
}

void TestNumeric::formatG()
{
    QFETCH(double, x);
    QFETCH(QString, expected);
    QCOMPARE(FormatG(x), expected);
}

void TestNumeric::formatShort_data()
{
    // FormatShort rounds to five decimals half away from zero and drops trailing zeros and a bare
    // point; 9.999996 carries to "10", a negative rounding to zero loses its sign, and 1e20 is
    // written in full without an exponent.
    QTest::addColumn<double>("x");
    QTest::addColumn<QString>("expected");
    QTest::newRow("integer") << 25.0 << QStringLiteral("25");
    QTest::newRow("fraction") << 0.65 << QStringLiteral("0.65");
    QTest::newRow("five decimals") << 1.23456 << QStringLiteral("1.23456");
    QTest::newRow("rounded at five decimals") << 2.0 / 3 << QStringLiteral("0.66667");
    QTest::newRow("half away from zero") << 1.000005 << QStringLiteral("1.00001");
    QTest::newRow("below half") << 1.0000049 << QStringLiteral("1");
    QTest::newRow("carry into the integer") << 9.999996 << QStringLiteral("10");
    QTest::newRow("tiny rounds up") << 0.000006 << QStringLiteral("0.00001");
    QTest::newRow("tiny rounds away") << 0.0000004 << QStringLiteral("0");
    QTest::newRow("zero") << 0.0 << QStringLiteral("0");
    QTest::newRow("negative") << -0.125 << QStringLiteral("-0.125");
    QTest::newRow("negative rounding to zero") << -0.000001 << QStringLiteral("0");
    QTest::newRow("large") << 1234567.5 << QStringLiteral("1234567.5");
    QTest::newRow("beyond 17 digits") << 1e20 << QStringLiteral("100000000000000000000");
}

void TestNumeric::formatShort()
{
    QFETCH(double, x);
    QFETCH(QString, expected);
    QCOMPARE(FormatShort(x), expected);
}

void TestNumeric::parseDecimal_data()
{
    // The whole text must be one number once blanks at the ends are trimmed: '.' as the only
    // point, one sign, an optional exponent. Infinity, NaN, overflow, values below the smallest
    // normal double and full-width digits are refused; "-0" is accepted.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");
    QTest::newRow("plain") << QStringLiteral("0.40") << true << 0.4;
    QTest::newRow("blanks at the ends") << QStringLiteral("  12.5 ") << true << 12.5;
    QTest::newRow("signs") << QStringLiteral("-3") << true << -3.0;
    QTest::newRow("plus sign") << QStringLiteral("+3") << true << 3.0;
    QTest::newRow("exponent") << QStringLiteral("1.5e-3") << true << 0.0015;
    QTest::newRow("leading point") << QStringLiteral(".5") << true << 0.5;
    QTest::newRow("empty") << QString() << false << 0.0;
    QTest::newRow("blank") << QStringLiteral("  ") << false << 0.0;
    QTest::newRow("comma") << QStringLiteral("0,4") << false << 0.0;
    QTest::newRow("two points") << QStringLiteral("1.2.3") << false << 0.0;
    QTest::newRow("text after") << QStringLiteral("5m") << false << 0.0;
    QTest::newRow("two signs") << QStringLiteral("+-5") << false << 0.0;
    QTest::newRow("infinity") << QStringLiteral("inf") << false << 0.0;
    QTest::newRow("not a number") << QStringLiteral("nan") << false << 0.0;
    QTest::newRow("overflow") << QStringLiteral("1e999") << false << 0.0;
    QTest::newRow("underflow") << QStringLiteral("1e-400") << false << 0.0;
    QTest::newRow("below the smallest normal") << QStringLiteral("1e-320") << false << 0.0;
    QTest::newRow("smallest normal") << QStringLiteral("2.2250738585072014e-308") << true
                                     << 2.2250738585072014e-308;
    QTest::newRow("negative zero") << QStringLiteral("-0") << true << -0.0;
    QTest::newRow("full-width digits") << QStringLiteral("１２") << false << 0.0;
}

void TestNumeric::parseDecimal()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, value);
    // The -42 sentinel shows that a refused text leaves the output untouched.
    double parsed = -42;
    QCOMPARE(ParseDecimal(text, &parsed), ok);
    QCOMPARE(parsed, ok ? value : -42.0);
}

void TestNumeric::parseInputNumber_data()
{
    // ParseInputNumber accepts what ParseDecimal accepts when the magnitude is at most 1e9, both
    // signs alike; zero and negatives pass and are left to the caller.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::newRow("plain") << QStringLiteral("12.5") << true;
    QTest::newRow("zero and negative are the reader's matter") << QStringLiteral("-1") << true;
    QTest::newRow("at the limit") << QStringLiteral("1e9") << true;
    QTest::newRow("negative at the limit") << QStringLiteral("-1000000000") << true;
    QTest::newRow("beyond the limit") << QStringLiteral("1000000001") << false;
    QTest::newRow("largest double") << QStringLiteral("1e308") << false;
    QTest::newRow("negative beyond") << QStringLiteral("-1e10") << false;
    QTest::newRow("not a number") << QStringLiteral("1.2.3") << false;
    QTest::newRow("below the smallest normal") << QStringLiteral("1e-320") << false;
}

void TestNumeric::parseInputNumber()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    double parsed = -42;
    QCOMPARE(ParseInputNumber(text, &parsed), ok);
    // On success the value must equal ParseDecimal's own result for the same text; on refusal it
    // stays -42.
    double expected = -42;
    if (ok)
        QVERIFY(ParseDecimal(text, &expected));
    QCOMPARE(parsed, expected);
}

void TestNumeric::numberTextsIgnoreTheLocale()
{
    const QLocale previous;
    // German uses a comma as decimal separator; the texts must still use '.' without grouping, and
    // a comma is refused.
    QLocale::setDefault(QLocale(QLocale::German));
    const QString rounded = FormatRounded(1234.5, 2);
    const QString general = FormatG(0.65);
    const QString shortText = FormatShort(1234.5);
    double parsed = 0;
    const bool ok = ParseDecimal(QStringLiteral("0.5"), &parsed);
    // This call fails and leaves parsed at the 0.5 from the call above, which the last check
    // relies on.
    const bool commaOk = ParseDecimal(QStringLiteral("0,5"), &parsed);
    // Restored before any check, since a failing QCOMPARE returns at once and would leave German
    // as default for the slots that follow.
    QLocale::setDefault(previous);
    QCOMPARE(rounded, QStringLiteral("1234.50"));
    QCOMPARE(general, QStringLiteral("0.65"));
    QCOMPARE(shortText, QStringLiteral("1234.5"));
    QVERIFY(ok);
    QVERIFY(!commaOk);
    QCOMPARE(parsed, 0.5);
}

void TestNumeric::recyclePathMovesToTrash()
{
    // RecyclePath moves an existing file to the trash and reports true; a second call on the same
    // path and an empty path both report false.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The trash of this test, not the user's.
    qputenv("XDG_DATA_HOME", QDir(dir.path()).filePath(QStringLiteral("data")).toUtf8());
    // A CJK file name with a little content, so there is a real file to move.
    const QString path = dir.filePath(QStringLiteral("计算书.xlsx"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("book");
    file.close();

    QVERIFY(RecyclePath(path));
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(!RecyclePath(path)); // gone already
    QVERIFY(!RecyclePath(QString()));
}

QTEST_APPLESS_MAIN(TestNumeric)
#include "tst_numeric.moc"
