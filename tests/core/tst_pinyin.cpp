// Pinyin initials by GB2312 code: the level-1 ranges, the level-2 table and the exceptions.

#include "TestSupport.h"

#include "catalogue/PinyinInitials.h"

#include <QTest>

class TestPinyin : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initials_data();
    void initials();
    void singleCodes_data();
    void singleCodes();
};

void TestPinyin::initials_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("北京") << QStringLiteral("北京") << QStringLiteral("BJ");
    // The exception matches 重庆 only as a whole name: in 重庆市 the general rule applies and 重 gives
    // Z.
    QTest::newRow("重庆 exception") << QStringLiteral("重庆") << QStringLiteral("CQ");
    QTest::newRow("重庆市 general rule") << QStringLiteral("重庆市") << QStringLiteral("ZQS");
    // By its code, 参 lies inside the C range, but it is given S.
    QTest::newRow("参 taken out of C") << QStringLiteral("参") << QStringLiteral("S");
    QTest::newRow("衢州 level 2") << QStringLiteral("衢州") << QStringLiteral("QZ");
    // ASCII brackets are dropped while the digit inside them is kept.
    QTest::newRow("brackets dropped") << QStringLiteral("北京[2]") << QStringLiteral("BJ2");
    // Latin letters keep their case, and digits and spaces pass through unchanged.
    QTest::newRow("latin keeps case") << QStringLiteral("a深圳B 1") << QStringLiteral("aSZB 1");
    QTest::newRow("full-width brackets") << QStringLiteral("广州（中心城区）") << QStringLiteral("GZZXCQ");
    // Latin letters inside full-width brackets are kept as they are; only the brackets go.
    QTest::newRow("zone numeral") << QStringLiteral("北京（II区）") << QStringLiteral("BJIIQ");
    QTest::newRow("empty") << QString() << QString();
    // A Chinese character followed by one ASCII character: the x is kept as itself.
    QTest::newRow("last byte alone") << QStringLiteral("北x") << QStringLiteral("Bx");
    // Real province and city names of the catalogue and beyond.
    QTest::newRow("广东") << QStringLiteral("广东") << QStringLiteral("GD");
    QTest::newRow("江苏") << QStringLiteral("江苏") << QStringLiteral("JS");
    QTest::newRow("上海") << QStringLiteral("上海") << QStringLiteral("SH");
    QTest::newRow("天津") << QStringLiteral("天津") << QStringLiteral("TJ");
    QTest::newRow("南京（江北）") << QStringLiteral("南京（江北）") << QStringLiteral("NJJB");
    QTest::newRow("常州") << QStringLiteral("常州") << QStringLiteral("CZ");
    QTest::newRow("綦江区 level 2") << QStringLiteral("綦江区") << QStringLiteral("QJQ");
    QTest::newRow("涪陵区") << QStringLiteral("涪陵区") << QStringLiteral("FLQ");
    QTest::newRow("璧山区 level 2") << QStringLiteral("璧山区") << QStringLiteral("BSQ");
    QTest::newRow("酉阳土家族苗族自治县")
        << QStringLiteral("酉阳土家族苗族自治县") << QStringLiteral("YYTJZMZZZX");
    QTest::newRow("黑龙江") << QStringLiteral("黑龙江") << QStringLiteral("HLJ");
    QTest::newRow("内蒙古") << QStringLiteral("内蒙古") << QStringLiteral("NMG");
    QTest::newRow("亳州 level 2") << QStringLiteral("亳州") << QStringLiteral("BZ");
}

void TestPinyin::initials()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(PinyinInitials(text), expected);
}

void TestPinyin::singleCodes_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<int>("letter");
    // Each row gives the two bytes of a GB2312 code and the expected result: a letter, 0 when
    // there is no answer, or a space.
    QTest::newRow("first code of A") << 0xB0 << 0xA1 << int('A');
    // A ends at B0C4 and B starts at B0C5, so the boundary is checked from both sides.
    QTest::newRow("last code of A") << 0xB0 << 0xC4 << int('A');
    QTest::newRow("first code of B") << 0xB0 << 0xC5 << int('B');
    // Only the single code B2CE is taken out of C; B2CD next to it stays C.
    QTest::newRow("参 B2CE") << 0xB2 << 0xCE << int('S');
    QTest::newRow("B2CD stays C") << 0xB2 << 0xCD << int('C');
    QTest::newRow("last of Z") << 0xD7 << 0xFE << int('Z');
    // A second byte of 0x40 lies outside the A1–FE range of GB2312. Row B1 still gives B, but row
    // B2, which spans more than one letter, gives 0.
    QTest::newRow("whole row B1, GBK second byte") << 0xB1 << 0x40 << int('B');
    QTest::newRow("mixed row B2, GBK second byte") << 0xB2 << 0x40 << 0;
    QTest::newRow("level 2 E1E9") << 0xE1 << 0xE9 << int('Q');
    // A level-2 code without a reading gives a space, not 0.
    QTest::newRow("level 2 radical without reading") << 0xE2 << 0xBB << int(' ');
    QTest::newRow("level 2 outside A1-FE") << 0xD8 << 0x80 << 0;
    QTest::newRow("symbols A1") << 0xA1 << 0xA1 << 0;
    // A row past the level-2 rows gives 0.
    QTest::newRow("F8 row") << 0xF8 << 0xA1 << 0;
}

void TestPinyin::singleCodes()
{
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(int, letter);
    // Both bytes are passed as unsigned char, and the result is widened to int to compare with
    // int('A') and the other letters.
    QCOMPARE(int(GB2312Initial(static_cast<unsigned char>(first), static_cast<unsigned char>(second))),
             letter);
}

QTEST_APPLESS_MAIN(TestPinyin)
#include "tst_pinyin.moc"
