// options.ini: the defaults of a first start, a file written by the Windows profile functions in
// GBK, and the file written at shutdown holding both sections with every key.

#include "TestSupport.h"

#include "platform/GbkText.h"
#include "platform/IniProfile.h"
#include "session/SettingsFile.h"

#include <QTest>

// Each test works on an IniProfile parsed from bytes in memory, so no options.ini file is read or
// written.
class TestSettingsFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstStartGivesTheDefaults();
    void readsAFileWrittenByWindows();
    void writesBothSectionsWithEveryKey();
    void keepsForeignSectionsAndKeys();
};

void TestSettingsFile::firstStartGivesTheDefaults()
{
    // Empty bytes stand for a missing file, so every value comes from the defaults, with no
    // province, city or return period.
    const StoredSettings s = ReadSettings(IniProfile::fromBytes({}));
    QCOMPARE(s.calcType, 1);
    QVERIFY(s.showAreaDefine);
    QVERIFY(!s.mainFormulaOnly);
    QVERIFY(s.calcByInner);
    QCOMPARE(s.ditchWidth, QStringLiteral("0.40"));
    QCOMPARE(s.ditchRoughness, QStringLiteral("0.013"));
    QCOMPARE(s.pipeIndex, -1);
    QCOMPARE(s.formulaIndex, 0);
    QCOMPARE(s.minCover, QStringLiteral("0.7")); // under carriageways
    QVERIFY(!s.keepUpstreamFlow);
    QVERIFY(s.province.isEmpty() && s.city.isEmpty() && s.repeatYear.isEmpty());
}

void TestSettingsFile::readsAFileWrittenByWindows()
{
    // What WritePrivateProfileString leaves in code page 936, keys in the program's write order.
    const QString text = QStringLiteral(
        "[LASTDATA]\r\n只显示总公式=1\r\n按内径计算=0\r\n省=广东\r\n市=深圳（西部流域）\r\n公式编号=2\r\n"
        "重现期=5\r\n降雨历时=10\r\n流量校正系数=1.0\r\n汇水面积=1200\r\n综合径流系数=0.9\r\n横管坡度=8\r\n"
        "悬吊管坡度=6\r\n管道数量=2\r\n管材序号=7\r\n明沟宽=\r\n明沟粗糙系数=0.014\r\n计算类型序号=3\r\n"
        "[OPTIONS]\r\n显示适用范围图示=0\r\n");
    // Encoded to GBK first, so the check also covers reading the Chinese keys and values back out
    // of code page 936 bytes.
    const StoredSettings s = ReadSettings(IniProfile::fromBytes(GbkText::encode(text)));
    QCOMPARE(s.calcType, 3);
    QVERIFY(s.mainFormulaOnly);
    QVERIFY(!s.calcByInner);
    // 显示适用范围图示=0 in OPTIONS turns showAreaDefine off, which shows both sections are read.
    QVERIFY(!s.showAreaDefine);
    QCOMPARE(s.province, QStringLiteral("广东"));
    QCOMPARE(s.city, QStringLiteral("深圳（西部流域）"));
    QCOMPARE(s.formulaIndex, 2);
    // Slopes, counts and widths stay as stored text, while indexes and calcType become numbers.
    QCOMPARE(s.outletSlope, QStringLiteral("8"));
    QCOMPARE(s.suspendedSlope, QStringLiteral("6"));
    QCOMPARE(s.pipeCount, QStringLiteral("2"));
    QCOMPARE(s.pipeIndex, 7);
    QCOMPARE(s.ditchWidth, QString()); // stored empty: stays empty
    QCOMPARE(s.ditchRoughness, QStringLiteral("0.014"));
    QCOMPARE(s.flowArea, QStringLiteral("1200"));
}

void TestSettingsFile::writesBothSectionsWithEveryKey()
{
    StoredSettings s;
    s.calcType = 3;
    s.province = QStringLiteral("重庆");
    s.city = QStringLiteral("北碚区（北部）");
    s.outletSlope = QStringLiteral("8");
    s.minCover = QStringLiteral("1.2");
    s.keepUpstreamFlow = true;
    IniProfile ini = IniProfile::fromBytes({});
    // Written into an empty profile and then reparsed from its bytes, so order and encoding are
    // those of the written file.
    WriteSettings(ini, s);
    const QByteArray bytes = ini.toBytes();
    const IniProfile back = IniProfile::fromBytes(bytes);
    // LASTDATA comes before OPTIONS. LASTDATA holds 19 keys in a fixed order, including 最小覆土 and
    // 下游设计流量不小于上游, which the Windows file above lacks.
    QCOMPARE(back.sectionNames(), (QStringList{QStringLiteral("LASTDATA"), QStringLiteral("OPTIONS")}));
    QCOMPARE(
        back.keys(QStringLiteral("LASTDATA")),
        (QStringList{QStringLiteral("只显示总公式"), QStringLiteral("按内径计算"), QStringLiteral("省"),
                     QStringLiteral("市"), QStringLiteral("公式编号"), QStringLiteral("重现期"),
                     QStringLiteral("降雨历时"), QStringLiteral("流量校正系数"), QStringLiteral("汇水面积"),
                     QStringLiteral("综合径流系数"), QStringLiteral("横管坡度"), QStringLiteral("悬吊管坡度"),
                     QStringLiteral("管道数量"), QStringLiteral("管材序号"), QStringLiteral("明沟宽"),
                     QStringLiteral("明沟粗糙系数"), QStringLiteral("最小覆土"),
                     QStringLiteral("下游设计流量不小于上游"), QStringLiteral("计算类型序号")}));
    QCOMPARE(back.keys(QStringLiteral("OPTIONS")), QStringList{QStringLiteral("显示适用范围图示")});
    // The raw bytes are GBK with CRLF line ends, matching the file read in the previous test.
    QVERIFY(bytes.contains(GbkText::encode(QStringLiteral("省=重庆\r\n"))));
    const StoredSettings again = ReadSettings(back);
    QCOMPARE(again.calcType, 3);
    QCOMPARE(again.city, s.city);
    QCOMPARE(again.outletSlope, QStringLiteral("8"));
    // pipeIndex was never set, so its default of -1 survives the round trip.
    QCOMPARE(again.pipeIndex, -1);
    QCOMPARE(again.minCover, QStringLiteral("1.2"));
    QVERIFY(again.keepUpstreamFlow);
}

void TestSettingsFile::keepsForeignSectionsAndKeys()
{
    IniProfile ini = IniProfile::fromBytes(
        GbkText::encode(QStringLiteral("[窗口]\r\n位置=10,20\r\n[LASTDATA]\r\n旧键=保留\r\n省=北京\r\n")));
    // Writing default settings keeps the section 窗口 and the unknown key 旧键, while 省 is overwritten
    // with the empty default province.
    WriteSettings(ini, StoredSettings{});
    QCOMPARE(ini.readString(QStringLiteral("窗口"), QStringLiteral("位置")), QStringLiteral("10,20"));
    QCOMPARE(ini.readString(QStringLiteral("LASTDATA"), QStringLiteral("旧键")), QStringLiteral("保留"));
    QCOMPARE(ini.readString(QStringLiteral("LASTDATA"), QStringLiteral("省")), QString());
}

QTEST_APPLESS_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
