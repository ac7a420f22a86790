// lanheng-cli provinces and about, on the built-in catalogue and on fixture catalogues.

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTest>

// Runs lanheng-cli on the catalogue built into the program and on FixtureCatalogue databases,
// checking listings, the about text, failure statuses, the messages for unusable files, and that
// --help matches the docs.
class TestCliCatalogue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void builtInCatalogue();
    void fixtureCatalogueAndCustomProvince();
    void failuresExitWithAMessage_data();
    void failuresExitWithAMessage();
    void unusableFilesAreNamedInChinese_data();
    void unusableFilesAreNamedInChinese();
    void helpGoesToStandardOutput();

private:
    // Writes a one-section INI holding CataloguePassword. folder is joined to the file name
    // without a separator, so it must already end with one. If opening fails, nothing is written
    // but the path is still returned, and the failure then shows up as lanheng-cli's own error.
    static QString writeSite(const QString &folder, const QString &password)
    {
        const QString path = folder + QStringLiteral("site.ini");
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(
                (QStringLiteral("[site]\nCataloguePassword=") + password + QLatin1Char('\n')).toUtf8());
        return path;
    }
};

void TestCliCatalogue::builtInCatalogue()
{
    QString out, err;
    // With no --site or --catalogue, the built-in catalogue is read. The expected order follows
    // the pinyin initials B, C, G, J, S, T.
    QCOMPARE(RunCli({QStringLiteral("provinces")}, &out, &err), 0);
    const QStringList provinces = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(provinces,
             (QStringList{QStringLiteral("北京"), QStringLiteral("重庆"), QStringLiteral("广东"),
                          QStringLiteral("江苏"), QStringLiteral("上海"), QStringLiteral("天津")}));
    QCOMPARE(RunCli({QStringLiteral("about")}, &out, &err), 0);
    // The exact version and formula count tie this test to the built-in catalogue, so updating
    // that catalogue means updating this text.
    QCOMPARE(out, QStringLiteral("版本：Ver2.13\n公式总数：240\n最后更新：2026-12-15\n"));
}

void TestCliCatalogue::fixtureCatalogueAndCustomProvince()
{
    FixtureCatalogue fixture(QStringLiteral("夹具密码123"));
    // The fixture holds a single storm row for 上海.
    fixture.storm({StormRow(QStringLiteral("1"), QStringLiteral("上海"), QStringLiteral("上海"))});
    const QString site = writeSite(fixture.folder(), fixture.password());
    // The custom formula file sits in the program folder passed with --program-folder, and its 浙江
    // line adds a province the fixture lacks.
    QFile custom(fixture.folder() + QStringLiteral("自定义暴雨强度公式.txt"));
    QVERIFY(custom.open(QIODevice::WriteOnly));
    custom.write("50001|\xD5\xE3\xBD\xAD|\xBA\xBC\xD6\xDD|4369|2011|0.811||8|0.711\r\n"); // 浙江, 杭州 in GBK
    custom.close();
    QString out;
    QCOMPARE(RunCli({QStringLiteral("--site"), site, QStringLiteral("--catalogue"), fixture.path(),
                     QStringLiteral("--program-folder"), fixture.folder(), QStringLiteral("provinces")},
                    &out),
             0);
    // Only the fixture's province and the custom file's province are listed, so --catalogue
    // replaces the built-in catalogue instead of adding to it.
    QCOMPARE(out, QStringLiteral("上海\n浙江\n"));
}

void TestCliCatalogue::failuresExitWithAMessage_data()
{
    QTest::addColumn<QString>("catalogueVersion");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    // The site password differs from the one the fixture was made with, so the database cannot be
    // opened.
    QTest::newRow("wrong password") << QStringLiteral("2.13") << QStringLiteral("别的密码")
                                    << QStringList{QStringLiteral("about")} << 1
                                    << QStringLiteral("无法打开公式数据库");
    // A fixture whose options say 2.12 is refused with a message naming the version, while 2.13 is
    // accepted by the other rows.
    QTest::newRow("other version") << QStringLiteral("2.12") << QStringLiteral("夹具密码123")
                                   << QStringList{QStringLiteral("provinces")} << 1 << QStringLiteral("版本");
    // With a usable catalogue, an unknown command or a stray extra argument is a usage error with
    // status 2.
    QTest::newRow("unknown command") << QStringLiteral("2.13") << QStringLiteral("夹具密码123")
                                     << QStringList{QStringLiteral("nonsense")} << 2
                                     << QStringLiteral("用法");
    QTest::newRow("extra argument") << QStringLiteral("2.13") << QStringLiteral("夹具密码123")
                                    << QStringList{QStringLiteral("about"), QStringLiteral("x")} << 2
                                    << QStringLiteral("用法");
}

void TestCliCatalogue::failuresExitWithAMessage()
{
    QFETCH(QString, catalogueVersion);
    QFETCH(QString, password);
    QFETCH(QStringList, command);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    FixtureCatalogue fixture(QStringLiteral("夹具密码123"));
    // The options row carries the version under test. The second value is a placeholder with no
    // bearing on these rows.
    fixture.options({catalogueVersion, QStringLiteral("x")});
    const QString site = writeSite(fixture.folder(), password);
    QString out, err;
    QCOMPARE(
        RunCli(QStringList{QStringLiteral("--site"), site, QStringLiteral("--catalogue"), fixture.path()} +
                   command,
               &out, &err),
        exitCode);
    // Stderr is checked only for the key word, and stdout must stay empty for every failure.
    QVERIFY2(err.contains(message), qPrintable(err));
    QVERIFY(out.isEmpty());
}

void TestCliCatalogue::unusableFilesAreNamedInChinese_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message"); // %1: the fixture folder
    // Each row breaks exactly one file and leaves the others usable, so the message names that
    // file alone.
    QTest::newRow("settings file missing")
        << QStringLiteral("site")
        << QStringLiteral("出错：站点设置文件“%1没有.ini”不存在，程序无法打开公式数据库");
    QTest::newRow("catalogue missing")
        << QStringLiteral("catalogue") << QStringLiteral("出错：公式数据库文件“%1没有.db”不存在");
    QTest::newRow("catalogue of zero bytes")
        << QStringLiteral("empty")
        << QStringLiteral("出错：公式数据库无法读取（文件损坏）：%1empty.db（no such table: options）");
    // A folder made under the custom formula file's name makes the read fail at open time. The
    // system's English reason is kept in parentheses.
    QTest::newRow("custom formula file is a folder")
        << QStringLiteral("folder")
        << QStringLiteral("出错：无法读取文件“%1自定义暴雨强度公式.txt”：这是一个文件夹，不是文件（file to "
                          "open is a directory）");
}

// The system's own message names the file; the platform's text follows it for support.
void TestCliCatalogue::unusableFilesAreNamedInChinese()
{
    QFETCH(QString, fault);
    QFETCH(QString, message);
    FixtureCatalogue fixture;
    QString site = writeSite(fixture.folder(), QString());
    QString catalogue = fixture.path();
    if (fault == QLatin1String("site"))
        site = fixture.folder() + QStringLiteral("没有.ini");
    if (fault == QLatin1String("catalogue"))
        catalogue = fixture.folder() + QStringLiteral("没有.db");
    if (fault == QLatin1String("empty")) {
        catalogue = fixture.folder() + QStringLiteral("empty.db");
        // Opening for writing creates the zero-byte file. It is closed when the QFile leaves scope
        // at the end of the block.
        QFile empty(catalogue);
        QVERIFY(empty.open(QIODevice::WriteOnly));
    }
    if (fault == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(fixture.folder() + QStringLiteral("自定义暴雨强度公式.txt")));
    QString out, err;
    QCOMPARE(RunCli({QStringLiteral("--site"), site, QStringLiteral("--catalogue"), catalogue,
                     QStringLiteral("--program-folder"), fixture.folder(), QStringLiteral("provinces")},
                    &out, &err),
             1);
    // trimmed drops the trailing newline. Each message's %1 is followed directly by the file name,
    // which relies on the fixture folder ending with a separator.
    QCOMPARE(err.trimmed(), message.arg(fixture.folder()));
}

void TestCliCatalogue::helpGoesToStandardOutput()
{
    QString out, err;
    // --help exits with 0 and writes to stdout, not stderr, so it can be piped.
    QCOMPARE(RunCli({QStringLiteral("--help")}, &out, &err), 0);
    QVERIFY(out.startsWith(QStringLiteral("用法：lanheng-cli")));
    QVERIFY(err.isEmpty());

    // Every command the help names is documented, and the help tells what the exit statuses mean.
    QFile doc(QStringLiteral(LANHENG_SOURCE_DIR "/docs/cli.md"));
    QVERIFY(doc.open(QIODevice::ReadOnly));
    const QString docText = QString::fromUtf8(doc.readAll());
    const QStringList lines = out.split(QLatin1Char('\n'));
    // indexOf returns -1 when the 命令： heading is missing, which makes first 0. The QVERIFY below
    // rejects that, as well as a 退出状态： heading that is missing or comes first.
    const qsizetype first = lines.indexOf(QStringLiteral("命令：")) + 1;
    const qsizetype last = lines.indexOf(QStringLiteral("退出状态："));
    QVERIFY(first > 0 && last > first);
    // Commands are laid out in pairs: a line whose first word is the command, then a non-empty
    // description line. The step of 2 depends on that layout.
    for (qsizetype i = first; i < last; i += 2) {
        const QString command = lines.at(i).trimmed().section(QLatin1Char(' '), 0, 0);
        // docs/cli.md must hold a heading of the form "### command" on a line of its own for each
        // command the help names.
        QVERIFY2(docText.contains(QStringLiteral("\n### ") + command + QLatin1Char('\n')),
                 qPrintable(command));
        QVERIFY2(!lines.at(i + 1).trimmed().isEmpty(), qPrintable(command));
    }
    // Each of the statuses 0, 1 and 2 must appear after the 退出状态： heading, padded by two spaces on
    // each side.
    for (const char *status : {"  0  ", "  1  ", "  2  "})
        QVERIFY(lines.mid(last).join(QLatin1Char('\n')).contains(QLatin1String(status)));
}

QTEST_APPLESS_MAIN(TestCliCatalogue)
#include "tst_cli_catalogue.moc"
