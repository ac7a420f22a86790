// Start-up and shutdown of the main window: settings folder, temporary catalogue, menus,
// the deferred start that fills and enables the selectors.

#include "TestSupport.h"

#include "app/MainWindow.h"
#include "catalogue/CustomFormulaFile.h"
#include "platform/GbkText.h"
#include "platform/IniProfile.h"
#include "widgets/MessageHelpers.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>

// Each function builds a MainWindow on the stack from options(). The settings live under
// m_config/fresh, set once in initTestCase, so several functions write that one settings file
// before opening a window.
class TestStartup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void catalogueIsReadIntoMemory();
    void deferredStartFillsAndEnablesTheSelectors();
    void menusHoldTheirEntries_data();
    void menusHoldTheirEntries();
    void unusableCatalogueEndsTheProgram_data();
    void unusableCatalogueEndsTheProgram();
    void failedSaveAtShutdownIsReported();
    void damagedCustomFileKeepsTheStoredRegion_data();
    void damagedCustomFileKeepsTheStoredRegion();

private:
    StartupOptions options() const
    {
        // Site file from the build, the shared program folder, and no catalogue file of its own.
        return {QStringLiteral(LANHENG_SITE_INI), m_programFolder.path(), QString()};
    }
    QTemporaryDir m_config;
    QTemporaryDir m_programFolder;
};

void TestStartup::initTestCase()
{
    // A first run: the settings folder does not exist yet.
    qputenv("XDG_CONFIG_HOME", (m_config.path() + QStringLiteral("/fresh")).toLocal8Bit());
}

// Two windows each read the catalogue into memory; nothing of it goes to the temporary folder.
void TestStartup::catalogueIsReadIntoMemory()
{
    QTemporaryDir temp;
    const QByteArray oldTemp = qgetenv("TMPDIR");
    // TMPDIR points at a private empty folder while both windows live. Both windows are destroyed
    // at the end of the block, before the old value is restored.
    qputenv("TMPDIR", temp.path().toLocal8Bit());
    {
        MainWindow one(options());
        MainWindow two(options());
        QVERIFY(one.catalogueLoaded() && two.catalogueLoaded());
        QVERIFY(QDir(m_config.path() + QStringLiteral("/fresh/tarmon/Pluvix")).exists());
        QCOMPARE(one.settingsFile(), m_config.path() + QStringLiteral("/fresh/tarmon/Pluvix/options.ini"));
        // The deferred start is called directly, without show and the event loop.
        one.DeferredStart();
        two.DeferredStart();
        QVERIFY(one.isStarted() && two.isStarted());
        QVERIFY(QDir(temp.path()).isEmpty());
    }
    qputenv("TMPDIR", oldTemp);
}

void TestStartup::deferredStartFillsAndEnablesTheSelectors()
{
    MainWindow window(options());
    auto *province = window.findChild<QComboBox *>(QStringLiteral("cbb_Province"));
    auto *city = window.findChild<QComboBox *>(QStringLiteral("cbb_City"));
    QVERIFY(province && city);
    // Before show, the selectors are disabled and empty and the window reports loading. Show
    // queues the deferred start, which QTRY_VERIFY waits for.
    QVERIFY(!province->isEnabled());
    QVERIFY(!city->isEnabled());
    QCOMPARE(province->count(), 0);
    QVERIFY(window.isLoading());

    window.show();
    QTRY_VERIFY(window.isStarted());
    QVERIFY(province->isEnabled());
    QVERIFY(city->isEnabled());
    QVERIFY(!window.isLoading());
    QCOMPARE(province->itemText(0), QStringLiteral("北京"));
    QVERIFY(province->count() >= 6);
    // The build's catalogue holds 240 formulas, reported as text.
    QCOMPARE(window.formulaCount(), QStringLiteral("240"));
    QVERIFY(window.windowTitle().startsWith(QStringLiteral("澜衡(")));
}

void TestStartup::menusHoldTheirEntries_data()
{
    // Each row lists the entries in order, with "-" for a separator. An empty menu name selects
    // the formula pop-up by its object name.
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QStringList>("entries");
    const QString sep = QStringLiteral("-");
    QTest::newRow("file") << QStringLiteral("文件(&F)")
                          << QStringList{QStringLiteral("显示适用范围图示"), sep,
                                         QStringLiteral("编辑管道参数"), sep, QStringLiteral("退出")};
    QTest::newRow("edit") << QStringLiteral("编辑(&E)")
                          << QStringList{QStringLiteral("保存公式图片(BMP格式)"),
                                         QStringLiteral("保存公式图片(JPG格式)"),
                                         QStringLiteral("保存公式图片(PNG格式)"),
                                         sep,
                                         QStringLiteral("添加新公式"),
                                         QStringLiteral("修改公式"),
                                         sep,
                                         QStringLiteral("删除公式")};
    QTest::newRow("tools") << QStringLiteral("工具(&T)")
                           << QStringList{QStringLiteral("雨水管优化计算"),
                                          QStringLiteral("矩形(梯形)明沟计算"),
                                          QStringLiteral("暴雨强度曲线"), QStringLiteral("设计暴雨雨型")};
    QTest::newRow("help") << QStringLiteral("帮助(&H)") << QStringList{QStringLiteral("帮助"),
                                                                       QStringLiteral("检查更新..."),
                                                                       sep,
                                                                       QStringLiteral("加QQ讨论群"),
                                                                       sep,
                                                                       QStringLiteral("关于")};
    QTest::newRow("formula context menu") << QString()
                                          << QStringList{QStringLiteral("保存公式图片(BMP格式)"),
                                                         QStringLiteral("保存公式图片(JPG格式)"),
                                                         QStringLiteral("保存公式图片(PNG格式)"),
                                                         sep,
                                                         QStringLiteral("编辑公式"),
                                                         QStringLiteral("删除公式")};
}

void TestStartup::menusHoldTheirEntries()
{
    QFETCH(QString, menu);
    QFETCH(QStringList, entries);
    MainWindow window(options());
    QMenu *found = nullptr;
    if (menu.isEmpty()) {
        found = window.findChild<QMenu *>(QStringLiteral("PopupMenuFormula"));
    } else {
        for (QAction *action : window.menuBar()->actions()) {
            // The match is on the full text, including the & mnemonic. If two titles match, the
            // last one wins.
            if (action->text() == menu)
                found = action->menu();
        }
    }
    QVERIFY(found);
    QStringList texts;
    for (QAction *action : found->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    QCOMPARE(texts, entries);
}

void TestStartup::unusableCatalogueEndsTheProgram_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QByteArray>("bytes"); // the catalogue file itself when not empty
    QTest::addColumn<bool>("message");
    QTest::newRow("damaged file") << QString() << QByteArray("not a database at all") << true;
    // The damaged file must show a message. The fixture with options 2.12 must end the start
    // without one.
    QTest::newRow("another version") << QStringLiteral("2.12") << QByteArray() << false;
}

void TestStartup::unusableCatalogueEndsTheProgram()
{
    QFETCH(QString, version);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, message);
    FixtureCatalogue fixture(QStringLiteral("夹具密码"));
    // When bytes is not empty, the source switches to a file of those bytes. folder() is joined
    // without a separator.
    fixture.options({version, QStringLiteral("x")});
    QString source = fixture.path();
    if (!bytes.isEmpty()) {
        source = fixture.folder() + QStringLiteral("damaged.db");
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    const QString site = fixture.folder() + QStringLiteral("site.ini");
    QFile siteFile(site);
    QVERIFY(siteFile.open(QIODevice::WriteOnly));
    // The site file's password matches the fixture's, so only the catalogue itself can fail.
    siteFile.write(QStringLiteral("[site]\nCataloguePassword=夹具密码\n").toUtf8());
    siteFile.close();

    // The inputs of the last normal run must survive a start-up that could not use the catalogue.
    const QString settings = m_config.path() + QStringLiteral("/fresh/tarmon/Pluvix/options.ini");
    QFile stored(settings);
    QVERIFY(stored.open(QIODevice::WriteOnly));
    stored.write("[LASTDATA]\r\nfoo=1\r\n");
    stored.close();

    // In headless mode, messages are counted instead of shown. The message column is compared with
    // whether the count grew.
    MessageHelpers::setHeadless(true);
    const int shownBefore = MessageHelpers::shownCount();
    {
        MainWindow window({site, m_programFolder.path(), source});
        window.DeferredStart();
        QVERIFY(!window.isStarted());
        QVERIFY(!window.findChild<QComboBox *>(QStringLiteral("cbb_Province"))->isEnabled());
    }
    MessageHelpers::setHeadless(false);
    QCOMPARE(MessageHelpers::shownCount() > shownBefore, message);
    QVERIFY(stored.open(QIODevice::ReadOnly));
    QCOMPARE(stored.readAll(), QByteArray("[LASTDATA]\r\nfoo=1\r\n"));
}

void TestStartup::failedSaveAtShutdownIsReported()
{
    const QString settings = m_config.path() + QStringLiteral("/fresh/tarmon/Pluvix/options.ini");
    // The settings file is removed first. After a clean start with no message, a folder is made at
    // its path, so the save on destruction fails and exactly one message is counted. The rmdir
    // frees the path for later functions.
    QFile::remove(settings);
    MessageHelpers::setHeadless(true);
    const int shownBefore = MessageHelpers::shownCount();
    {
        MainWindow window(options());
        window.DeferredStart();
        QVERIFY(window.isStarted());
        QCOMPARE(MessageHelpers::shownCount(), shownBefore);
        QVERIFY(QDir().mkpath(settings)); // a folder where the file should be written
    }
    MessageHelpers::setHeadless(false);
    QCOMPARE(MessageHelpers::shownCount(), shownBefore + 1);
    QVERIFY(QDir().rmdir(settings));
}

void TestStartup::damagedCustomFileKeepsTheStoredRegion_data()
{
    // An empty custom value means a folder named like the file.
    QTest::addColumn<QByteArray>("custom"); // the custom formula file; empty: a folder of that name
    QTest::addColumn<QString>("province");  // stored and expected after the start
    QTest::addColumn<QString>("city");
    QTest::addColumn<QString>("shown"); // the region on screen after the start
    const QByteArray good = GbkText::encode(QStringLiteral("50001|河北|石家庄|4369|2011|0.811||8|0.711\r\n"));
    QByteArray junk;
    // 131 is odd, so i*131 mod 256 runs through every byte value. The 2048 bytes hold each value 8
    // times; for example, i=0 gives 7 and i=1 gives 138.
    for (int i = 0; i < 2048; ++i)
        junk.append(char((i * 131 + 7) % 256));
    const QString chongqing = QStringLiteral("重庆");
    const QString banan = QStringLiteral("巴南区");
    // abc cannot be read, but the good line after it still loads. The stored 重庆 巴南区 comes from the
    // catalogue and is shown.
    QTest::newRow("a bad line") << QByteArray("abc\r\n") + good << chongqing << banan << chongqing;
    QTest::newRow("a line cut short")
        << GbkText::encode(QStringLiteral("1|北京\r\n")) << chongqing << banan << chongqing;
    // Its province is the stored one: the line is named at the start once, not again when the
    // stored region is restored.
    QTest::newRow("a line cut short in the stored province")
        << GbkText::encode(QStringLiteral("1|北京\r\n")) << QStringLiteral("北京")
        << QStringLiteral("北京（I区）") << QStringLiteral("北京");
    QTest::newRow("binary") << junk << chongqing << banan << chongqing;
    QTest::newRow("a folder") << QByteArray() << chongqing << banan << chongqing;
    // The stored region was one of the user's formulas that could not be read: the program shows the
    // first province, and the stored settings keep the user's region.
    QTest::newRow("own region in a folder")
        << QByteArray() << QStringLiteral("河北") << QStringLiteral("石家庄") << QStringLiteral("北京");
    QTest::newRow("own region on a bad line")
        << GbkText::encode(QStringLiteral("50001|河北|石家庄|q|2011|0.811||8|0.711\r\n"))
        << QStringLiteral("河北") << QStringLiteral("石家庄") << QStringLiteral("北京");
}

// One unusable line, a binary file or a folder in place of the user's formula file: one message,
// the catalogue still loads, and the region the user had survives the start and the close.
void TestStartup::damagedCustomFileKeepsTheStoredRegion()
{
    QFETCH(QByteArray, custom);
    QFETCH(QString, province);
    QFETCH(QString, city);
    QFETCH(QString, shown);
    QTemporaryDir program;
    const QString customFile = program.filePath(CustomFormulaFile::fileName());
    // Each row must give exactly one message during the start and none at the close, show the
    // expected province and fill the city list.
    if (custom.isEmpty()) {
        QVERIFY(QDir().mkpath(customFile));
    } else {
        QFile file(customFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(custom);
    }
    const QString settings = m_config.path() + QStringLiteral("/fresh/tarmon/Pluvix/options.ini");
    // The folder is created here, which is needed when this function runs without
    // catalogueIsReadIntoMemory having made it first.
    QVERIFY(QDir().mkpath(QFileInfo(settings).path()));
    QFile stored(settings);
    QVERIFY(stored.open(QIODevice::WriteOnly));
    // Written in GBK with CRLF, like the settings files the other tests write.
    stored.write(GbkText::encode(QStringLiteral("[LASTDATA]\r\n省=%1\r\n市=%2\r\n").arg(province, city)));
    stored.close();

    MessageHelpers::setHeadless(true);
    const int shownBefore = MessageHelpers::shownCount();
    {
        MainWindow window({QStringLiteral(LANHENG_SITE_INI), program.path(), QString()});
        window.DeferredStart();
        QVERIFY(window.isStarted());
        QCOMPARE(MessageHelpers::shownCount(), shownBefore + 1);
        QCOMPARE(window.findChild<QComboBox *>(QStringLiteral("cbb_Province"))->currentText(), shown);
        QVERIFY(window.findChild<QComboBox *>(QStringLiteral("cbb_City"))->count() > 0);
    }
    MessageHelpers::setHeadless(false);
    // The close adds no message. The settings keep the stored region even where another province
    // was shown.
    QCOMPARE(MessageHelpers::shownCount(), shownBefore + 1);
    const IniProfile ini = IniProfile::load(settings);
    QCOMPARE(ini.readString(QStringLiteral("LASTDATA"), QStringLiteral("省")), province);
    QCOMPARE(ini.readString(QStringLiteral("LASTDATA"), QStringLiteral("市")), city);
    // The user's file is left as it was.
    if (!custom.isEmpty()) {
        QFile file(customFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), custom);
    }
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
