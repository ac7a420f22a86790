// INI files with the profile-string semantics: GBK bytes from Windows, names without regard to case,
// edits that leave every other line as it was.

#include "TestSupport.h"

#include "LanhengError.h"
#include "platform/GbkText.h"
#include "platform/IniProfile.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Written in code page 936 with CR LF: a comment, mixed-case and duplicate names, blanks and
// quotes around values, a line without "=", a section named twice.
QByteArray windowsFixture()
{
    // LANHENG_TEST_DATA is joined to the file name by literal concatenation. A missing fixture
    // gives empty bytes rather than an error, so the "<missing>" rows below would still pass;
    // untouchedFileRoundTripsByteForByte checks for non-empty bytes to catch that.
    QFile file(QStringLiteral(LANHENG_TEST_DATA "/profile_cp936.ini"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QByteArray gbk(const char *utf8)
{
    // Builds expected bytes in the same GBK form the profile writes for a file without a
    // byte-order mark, so comparisons hold regardless of the source file's own encoding.
    return GbkText::encode(QString::fromUtf8(utf8));
}

} // namespace

// Each private slot is a QtTest case, and each _data slot fills the row table of the case with the
// same name. There is no init or cleanup: every case builds its own IniProfile, from the fixture,
// from literal bytes or empty.
class TestIniProfile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsWindowsFile_data();
    void readsWindowsFile();
    void listsSectionsAndKeys();
    void readInteger_data();
    void readInteger();
    void untouchedFileRoundTripsByteForByte();
    void writeReplacesLineInPlace();
    void writeAppendsKeyAtEndOfSection();
    void writeAppendsMissingSectionAtEnd();
    void charactersOutsideGbkBecomeQuestionMarks();
    void unchangedLinesKeepBytesThatAreNotGbk();
    void lineBreaksInValuesStayOnOneLine();
    void invalidNamesAreRefused();
    void damagedUtf16KeepsItsLines();
    void byteOrderMarkFilesKeepTheirEncoding_data();
    void byteOrderMarkFilesKeepTheirEncoding();
    void encodingWithoutMark_data();
    void encodingWithoutMark();
    void saveAndLoad();
    void unreadableFileIsAnError();
};

void TestIniProfile::readsWindowsFile_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    QTest::newRow("Chinese names") << QStringLiteral("OPTIONS") << QStringLiteral("显示适用范围图示")
                                   << QStringLiteral("0");
    QTest::newRow("section case") << QStringLiteral("LASTDATA") << QStringLiteral("流量校正系数")
                                  << QStringLiteral("1.0");
    QTest::newRow("blanks around key and value")
        << QStringLiteral("lastdata") << QStringLiteral("计算类型序号") << QStringLiteral("3");
    QTest::newRow("blanks after value")
        << QStringLiteral("LastData") << QStringLiteral("重现期") << QStringLiteral("5");
    QTest::newRow("double quotes removed")
        << QStringLiteral("LastData") << QStringLiteral("横管坡度") << QStringLiteral("8");
    QTest::newRow("single quotes removed")
        << QStringLiteral("自定义管道") << QStringLiteral("prefix") << QStringLiteral("dn");
    QTest::newRow("first of duplicate keys")
        << QStringLiteral("LastData") << QStringLiteral("mixed") << QStringLiteral("First");
    QTest::newRow("only the first section of a name")
        << QStringLiteral("LastData") << QStringLiteral("汇水面积") << QStringLiteral("<missing>");
    QTest::newRow("comment is no key")
        << QStringLiteral("LastData") << QStringLiteral("; 注释") << QStringLiteral("<missing>");
    QTest::newRow("line without equals is no key")
        << QStringLiteral("LastData") << QStringLiteral("没有等号的行") << QStringLiteral("<missing>");
    QTest::newRow("missing section") << QStringLiteral("无此节") << QStringLiteral("重现期")
                                     << QStringLiteral("<missing>");
}

void TestIniProfile::readsWindowsFile()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    const IniProfile profile = IniProfile::fromBytes(windowsFixture());
    // "<missing>" is the fallback and appears as no value in the fixture. hasKey must agree with
    // readString: a key is present exactly when the fallback did not come back.
    QCOMPARE(profile.readString(section, key, QStringLiteral("<missing>")), expected);
    QCOMPARE(profile.hasKey(section, key), expected != QLatin1String("<missing>"));
}

void TestIniProfile::listsSectionsAndKeys()
{
    const IniProfile profile = IniProfile::fromBytes(windowsFixture());
    // Names keep file order and their own spelling, and a name written twice ("LastData",
    // "lastdata") is listed twice. Keys come from the first section of that name only. They skip
    // the comment and the line without "=", and list the duplicate Mixed/MIXED once, in its first
    // spelling.
    QCOMPARE(profile.sectionNames(), (QStringList{QStringLiteral("OPTIONS"), QStringLiteral("LastData"),
                                                  QStringLiteral("自定义管道"), QStringLiteral("lastdata")}));
    QCOMPARE(
        profile.keys(QStringLiteral("LASTDATA")),
        (QStringList{QStringLiteral("计算类型序号"), QStringLiteral("重现期"), QStringLiteral("横管坡度"),
                     QStringLiteral("管材序号"), QStringLiteral("Mixed"), QStringLiteral("流量校正系数")}));
    QVERIFY(profile.hasSection(QStringLiteral("options")));
    // Section names compare whole, without regard to case, and not by prefix.
    QVERIFY(!profile.hasSection(QStringLiteral("OPTION")));
    QVERIFY(profile.keys(QStringLiteral("无此节")).isEmpty());
    // Empty input gives a profile with no sections.
    QVERIFY(IniProfile::fromBytes({}).sectionNames().isEmpty());
}

void TestIniProfile::readInteger_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("plain") << QStringLiteral("3") << 3;
    QTest::newRow("negative") << QStringLiteral("-1") << -1;
    QTest::newRow("plus sign") << QStringLiteral("+7") << 7;
    QTest::newRow("leading digits only") << QStringLiteral("12px") << 12;
    QTest::newRow("decimal cut") << QStringLiteral("2.9") << 2;
    QTest::newRow("not a number") << QStringLiteral("abc") << 0;
    QTest::newRow("hex is not read") << QStringLiteral("0x10") << 0;
    QTest::newRow("quoted") << QStringLiteral("\"4\"") << 4;
    QTest::newRow("empty gives fallback") << QString() << 99;
    // Out-of-range values clamp to the int limits. The minimum is written as -2147483647 - 1
    // because 2147483648 does not fit an int literal.
    QTest::newRow("too large is clamped") << QStringLiteral("99999999999") << 2147483647;
    QTest::newRow("too small is clamped") << QStringLiteral("-99999999999") << -2147483647 - 1;
}

void TestIniProfile::readInteger()
{
    QFETCH(QString, value);
    QFETCH(int, expected);
    // The section is written "S" and read as "s", so every lookup here also checks
    // case-insensitive names.
    IniProfile profile =
        IniProfile::fromBytes(GbkText::encode(QStringLiteral("[S]\r\n键=") + value + QStringLiteral("\r\n")));
    QCOMPARE(profile.readInteger(QStringLiteral("s"), QStringLiteral("键"), 99), expected);
    // readBool follows readInteger: "abc" gives false and "2.9" gives true. The empty value gives
    // the fallback here as well, so true.
    QCOMPARE(profile.readBool(QStringLiteral("s"), QStringLiteral("键"), true), expected != 0);
    // A missing key returns the fallback for both readers.
    QCOMPARE(profile.readInteger(QStringLiteral("s"), QStringLiteral("无"), 99), 99);
    QCOMPARE(profile.readBool(QStringLiteral("s"), QStringLiteral("无"), false), false);
}

void TestIniProfile::untouchedFileRoundTripsByteForByte()
{
    const QByteArray bytes = windowsFixture();
    QVERIFY(!bytes.isEmpty());
    // Without an edit, toBytes must reproduce the loaded bytes exactly. The isEmpty check above
    // keeps an absent fixture from passing as empty equals empty.
    QCOMPARE(IniProfile::fromBytes(bytes).toBytes(), bytes);

    // LF-only and a missing final line end come out as CR LF.
    QCOMPARE(IniProfile::fromBytes(QByteArrayLiteral("[a]\nk=1\n\n;x\r[b]")).toBytes(),
             QByteArrayLiteral("[a]\r\nk=1\r\n\r\n;x\r\n[b]\r\n"));
}

void TestIniProfile::writeReplacesLineInPlace()
{
    const QByteArray bytes = windowsFixture();
    IniProfile profile = IniProfile::fromBytes(bytes);
    // Names are given in another case than the file uses. The replaced line keeps the file's
    // spelling of the key ("Mixed", not "MIXED") and loses the blanks around the old value, so
    // "重现期=  5  " becomes "重现期=10". writeInteger(2) writes "2" and writeBool(true) writes "1".
    profile.writeString(QStringLiteral("lastdata"), QStringLiteral("重现期"), QStringLiteral("10"));
    profile.writeInteger(QStringLiteral("LASTDATA"), QStringLiteral("MIXED"), 2);
    profile.writeBool(QStringLiteral("options"), QStringLiteral("显示适用范围图示"), true);

    // The expectation is the original bytes with exactly these three lines swapped, so any other
    // changed byte fails the compare.
    QByteArray expected = bytes;
    expected.replace(gbk("重现期=  5  \r\n"), gbk("重现期=10\r\n"));
    expected.replace(gbk("Mixed=First\r\n"), gbk("Mixed=2\r\n"));
    expected.replace(gbk("显示适用范围图示=0\r\n"), gbk("显示适用范围图示=1\r\n"));
    QCOMPARE(profile.toBytes(), expected);

    const IniProfile reread = IniProfile::fromBytes(profile.toBytes());
    QCOMPARE(reread.readString(QStringLiteral("LastData"), QStringLiteral("重现期")), QStringLiteral("10"));
    QCOMPARE(reread.readInteger(QStringLiteral("LastData"), QStringLiteral("mixed"), -1), 2);
    QVERIFY(reread.readBool(QStringLiteral("OPTIONS"), QStringLiteral("显示适用范围图示"), false));
    // The second key of the same name and the second section of the same name stay as they were.
    QVERIFY(profile.toBytes().contains(gbk("MIXED=Second\r\n")));
    // Only the first section of a repeated name takes the edit; the second "lastdata" at the end
    // of the file keeps its bytes.
    QVERIFY(profile.toBytes().endsWith(gbk("[lastdata]\r\n汇水面积=999\r\n")));
}

void TestIniProfile::writeAppendsKeyAtEndOfSection()
{
    const QByteArray bytes = windowsFixture();
    IniProfile profile = IniProfile::fromBytes(bytes);
    profile.writeString(QStringLiteral("options"), QStringLiteral("新键"), QStringLiteral("值"));
    // 汇水面积 exists only in the second section of that name. The write therefore appends it to the
    // first one, consistent with readsWindowsFile reporting it missing.
    profile.writeString(QStringLiteral("LastData"), QStringLiteral("汇水面积"), QStringLiteral("1200"));

    QByteArray expected = bytes;
    expected.replace(gbk("显示适用范围图示=0\r\n"), gbk("显示适用范围图示=0\r\n新键=值\r\n"));
    // After the last key, before the line without "=" and the comment.
    expected.replace(gbk("流量校正系数=1.0\r\n"), gbk("流量校正系数=1.0\r\n汇水面积=1200\r\n"));
    QCOMPARE(profile.toBytes(), expected);

    // In a section holding only a blank line, the new key goes right after the header, before the
    // blank line that separates it from [Next].
    IniProfile empty = IniProfile::fromBytes(QByteArrayLiteral("[Empty]\r\n\r\n[Next]\r\n"));
    empty.writeString(QStringLiteral("empty"), QStringLiteral("k"), QStringLiteral("v"));
    QCOMPARE(empty.toBytes(), QByteArrayLiteral("[Empty]\r\nk=v\r\n\r\n[Next]\r\n"));
}

void TestIniProfile::writeAppendsMissingSectionAtEnd()
{
    const QByteArray bytes = windowsFixture();
    IniProfile profile = IniProfile::fromBytes(bytes);
    // An absent section is appended at the end of the file. The second write then finds it and
    // appends Prefix after Diamter, so keys keep write order.
    profile.writeString(QStringLiteral("钢筋混凝土管"), QStringLiteral("Diamter"), QStringLiteral("200|300"));
    profile.writeString(QStringLiteral("钢筋混凝土管"), QStringLiteral("Prefix"), QStringLiteral("DN"));
    QCOMPARE(profile.toBytes(), bytes + gbk("[钢筋混凝土管]\r\nDiamter=200|300\r\nPrefix=DN\r\n"));
    QCOMPARE(profile.sectionNames().last(), QStringLiteral("钢筋混凝土管"));

    // A default-constructed profile has no bytes and, with no mark to follow, writes GBK.
    IniProfile fresh;
    fresh.writeInteger(QStringLiteral("LASTDATA"), QStringLiteral("管材序号"), -1);
    QCOMPARE(fresh.toBytes(), gbk("[LASTDATA]\r\n管材序号=-1\r\n"));
}

void TestIniProfile::charactersOutsideGbkBecomeQuestionMarks()
{
    IniProfile profile;
    profile.writeString(QStringLiteral("管道😀"), QStringLiteral("名称"), QStringLiteral("한국 pipe"));
    const QByteArray bytes = profile.toBytes();
    QCOMPARE(bytes, gbk("[管道?]\r\n名称=?? pipe\r\n"));
    const IniProfile reread = IniProfile::fromBytes(bytes);
    // Rereading needs the replaced name "管道?": the stored text is what was written, not the
    // requested name.
    QCOMPARE(reread.readString(QStringLiteral("管道?"), QStringLiteral("名称")), QStringLiteral("?? pipe"));
}

void TestIniProfile::unchangedLinesKeepBytesThatAreNotGbk()
{
    // A stray byte sequence that GBK cannot decode survives an edit of another line.
    const QByteArray bytes = QByteArrayLiteral(";\x80\xFF\xFE odd\r\n[S]\r\nk=\xFF\r\nj=1\r\n");
    // Lines that are not edited are written from their original bytes, not re-encoded from decoded
    // text. That is why bytes GBK cannot decode survive an edit of j.
    IniProfile profile = IniProfile::fromBytes(bytes);
    profile.writeString(QStringLiteral("S"), QStringLiteral("j"), QStringLiteral("2"));
    QCOMPARE(profile.toBytes(), QByteArrayLiteral(";\x80\xFF\xFE odd\r\n[S]\r\nk=\xFF\r\nj=2\r\n"));
}

void TestIniProfile::lineBreaksInValuesStayOnOneLine()
{
    IniProfile profile;
    // Each line-break character becomes one blank, so "a\r\n[X]\ny=1" reads back as "a  [X] y=1".
    // No [X] section or y key is created.
    profile.writeString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("a\r\n[X]\ny=1"));
    const IniProfile reread = IniProfile::fromBytes(profile.toBytes());
    QCOMPARE(reread.sectionNames(), QStringList{QStringLiteral("S")});
    QCOMPARE(reread.readString(QStringLiteral("S"), QStringLiteral("k")), QStringLiteral("a  [X] y=1"));
}

void TestIniProfile::invalidNamesAreRefused()
{
    // The rejected keys are empty, blank only, containing "=", starting with ";" and bracketed.
    // Each write must throw before changing anything, leaving the profile without bytes.
    const QStringList keys = {QString(), QStringLiteral("  "), QStringLiteral("a=b"), QStringLiteral(";c"),
                              QStringLiteral("[d]")};
    for (const QString &key : keys) {
        IniProfile profile;
        QVERIFY_THROWS_EXCEPTION(LanhengError,
                                 profile.writeString(QStringLiteral("S"), key, QStringLiteral("v")));
        QVERIFY(profile.toBytes().isEmpty());
    }
    IniProfile profile;
    QVERIFY_THROWS_EXCEPTION(LanhengError,
                             profile.writeString(QString(), QStringLiteral("k"), QStringLiteral("v")));
}

void TestIniProfile::byteOrderMarkFilesKeepTheirEncoding_data()
{
    QTest::addColumn<QByteArray>("bom");
    QTest::addColumn<int>("encoding");
    // The encoding is kept as an int in the row table and cast back to QStringConverter::Encoding
    // at use.
    QTest::newRow("UTF-8") << QByteArrayLiteral("\xEF\xBB\xBF") << int(QStringConverter::Utf8);
    QTest::newRow("UTF-16LE") << QByteArrayLiteral("\xFF\xFE") << int(QStringConverter::Utf16LE);
    QTest::newRow("UTF-16BE") << QByteArrayLiteral("\xFE\xFF") << int(QStringConverter::Utf16BE);
}

void TestIniProfile::byteOrderMarkFilesKeepTheirEncoding()
{
    QFETCH(QByteArray, bom);
    QFETCH(int, encoding);
    QStringEncoder encoder{static_cast<QStringConverter::Encoding>(encoding)};
    const auto encode = [&encoder](const QString &text) { return QByteArray(encoder.encode(text)); };
    // The mark is prepended by hand. With a mark, the file is read in that encoding and written
    // back in it, mark included. Hangul and the emoji then survive, unlike in the GBK case above.
    const QByteArray bytes = bom + encode(QStringLiteral("[管道]\r\n前缀=한\r\n"));
    IniProfile profile = IniProfile::fromBytes(bytes);
    QCOMPARE(profile.readString(QStringLiteral("管道"), QStringLiteral("前缀")), QStringLiteral("한"));
    QCOMPARE(profile.toBytes(), bytes);
    profile.writeString(QStringLiteral("管道"), QStringLiteral("新"), QStringLiteral("😀"));
    QCOMPARE(profile.toBytes(), bom + encode(QStringLiteral("[管道]\r\n前缀=한\r\n新=😀\r\n")));
}

// One damaged character (half of a surrogate pair) in a UTF-16 file spoils its own line only: the
// other lines are read, and the file keeps its bytes when saved.
void TestIniProfile::damagedUtf16KeepsItsLines()
{
    QStringEncoder encoder(QStringConverter::Utf16LE);
    // Little-endian, the two inserted bytes form a lone low surrogate as the value of 注: the
    // damaged character the comment above describes.
    const QByteArray bytes = QByteArrayLiteral("\xFF\xFE") + QByteArray(encoder.encode(u"[管道]\r\n注="_s)) +
                             QByteArrayLiteral("\x00\xDC") + QByteArray(encoder.encode(u"\r\n前缀=DN\r\n"_s));
    IniProfile profile = IniProfile::fromBytes(bytes);
    QCOMPARE(profile.readString(u"管道"_s, u"前缀"_s), u"DN"_s);
    // The damaged line still yields its key, and the following line is read normally.
    QCOMPARE(profile.keys(u"管道"_s), (QStringList{u"注"_s, u"前缀"_s}));
    QCOMPARE(profile.toBytes(), bytes);
}

// A file without a byte-order mark that is valid UTF-8 with non-ASCII text (what editors save today)
// is UTF-8 and stays UTF-8 without a mark; anything else is GBK.
void TestIniProfile::encodingWithoutMark_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("city");     // the stored 市
    QTest::addColumn<QByteArray>("after"); // after writing 省=重庆
    // The UTF-8 row spells its text as escaped bytes, so the encoding of this source file plays no
    // part in what the profile sees.
    QTest::newRow("UTF-8") << QByteArray(
                                  "[LASTDATA]\r\n\xE5\xB8\x82=\xE5\xB7\xB4\xE5\x8D\x97\xE5\x8C\xBA\r\n")
                           << QStringLiteral("巴南区")
                           << QStringLiteral("[LASTDATA]\r\n市=巴南区\r\n省=重庆\r\n").toUtf8();
    QTest::newRow("GBK") << gbk("[LASTDATA]\r\n市=巴南区\r\n") << QStringLiteral("巴南区")
                         << gbk("[LASTDATA]\r\n市=巴南区\r\n省=重庆\r\n");
    // Without non-ASCII text there is no evidence of UTF-8, so the file counts as GBK and the
    // added Chinese line is written in GBK. The city is empty because 市 is absent and readString's
    // default is returned.
    QTest::newRow("ASCII only") << QByteArray("[LASTDATA]\r\nk=1\r\n") << QString()
                                << gbk("[LASTDATA]\r\nk=1\r\n省=重庆\r\n");
    // A truncated UTF-8 sequence makes the file GBK. Its own line keeps its bytes while the
    // appended line is GBK.
    QTest::newRow("broken UTF-8") << QByteArray("[LASTDATA]\r\n\xE5\xB8=1\r\n") << QString()
                                  << QByteArray("[LASTDATA]\r\n\xE5\xB8=1\r\n") + gbk("省=重庆\r\n");
}

void TestIniProfile::encodingWithoutMark()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, city);
    QFETCH(QByteArray, after);
    IniProfile profile = IniProfile::fromBytes(bytes);
    QCOMPARE(profile.readString(QStringLiteral("LASTDATA"), QStringLiteral("市")), city);
    // Loading alone must not alter the bytes in either encoding.
    QCOMPARE(profile.toBytes(), QByteArray(bytes));
    profile.writeString(QStringLiteral("LASTDATA"), QStringLiteral("省"), QStringLiteral("重庆"));
    QCOMPARE(profile.toBytes(), after);
}

void TestIniProfile::saveAndLoad()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("自定义管道.ini"));
    // Loading a file that does not exist gives an empty profile and does not create the file.
    QVERIFY(IniProfile::load(path).sectionNames().isEmpty());
    QVERIFY(!QFile::exists(path));

    IniProfile profile = IniProfile::fromBytes(windowsFixture());
    profile.writeString(QStringLiteral("OPTIONS"), QStringLiteral("显示适用范围图示"), QStringLiteral("1"));
    // The Chinese file name also checks that save and load handle non-ASCII paths.
    profile.save(path);
    const IniProfile loaded = IniProfile::load(path);
    QCOMPARE(loaded.toBytes(), profile.toBytes());
    QCOMPARE(loaded.readString(QStringLiteral("options"), QStringLiteral("显示适用范围图示")),
             QStringLiteral("1"));
}

void TestIniProfile::unreadableFileIsAnError()
{
    QTemporaryDir dir; // a folder exists but cannot be read as a file
    // A directory cannot be read as a file, and save does not create the missing folder; both
    // report a LanhengError.
    QVERIFY_THROWS_EXCEPTION(LanhengError, IniProfile::load(dir.path()));
    QVERIFY_THROWS_EXCEPTION(LanhengError, IniProfile().save(dir.filePath(QStringLiteral("无此目录/a.ini"))));
}

// The tests run without an application object; none of the cases here use an event loop.
QTEST_APPLESS_MAIN(TestIniProfile)
#include "tst_iniprofile.moc"
