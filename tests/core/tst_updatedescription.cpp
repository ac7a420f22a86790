// The server's answer to the update check, the version comparison and the server addresses.

#include "LanhengError.h"
#include "services/ServerAddress.h"
#include "services/UpdateDescription.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestUpdateDescription : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parse_data();
    void parse();
    void newer_data();
    void newer();
    void serverUrl_data();
    void serverUrl();
};

void TestUpdateDescription::parse_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QStringList>("whatIsNew");
    QTest::addColumn<QString>("error");

    const QString noError;
    // The answer holds the version, the package address, then the what-is-new lines, separated by
    // |, and it must end with "@@@@".
    QTest::newRow("fields separated by |")
        << QByteArray("2.14|http://h/p.zip|新增管材|修正错误@@@@") << u"2.14"_s << u"http://h/p.zip"_s
        << QStringList{u"新增管材"_s, u"修正错误"_s} << noError;
    // CR LF separates fields just as | does, while a lone LF stays inside a line.
    QTest::newRow("lines separated by CR LF")
        << QByteArray("2.14\r\nhttp://h/p.zip\r\n第一行\r\n第二行@@@@") << u"2.14"_s << u"http://h/p.zip"_s
        << QStringList{u"第一行"_s, u"第二行"_s} << noError;
    // Everything after the first end mark is dropped, so the 9.99 in the markup is never read.
    QTest::newRow("markup after the end mark is ignored")
        << QByteArray("2.14|http://h/p.zip|说明@@@@<html><body>9.99|x|y</body></html>") << u"2.14"_s
        << u"http://h/p.zip"_s << QStringList{u"说明"_s} << noError;
    QTest::newRow("| inside the what-is-new text splits it")
        << QByteArray("2.2|u|一\r\n二|三@@@@") << u"2.2"_s << u"u"_s << QStringList{u"一"_s, u"二"_s, u"三"_s}
        << noError;
    // Only the version and the address are trimmed. The "||" before the end mark yields two empty
    // what-is-new lines, which are kept.
    QTest::newRow("version and address trimmed, lines kept as they are")
        << QByteArray("  2.14 \t| http://h/p.zip | 有 空格 ||@@@@") << u"2.14"_s << u"http://h/p.zip"_s
        << QStringList{u" 有 空格 "_s, u""_s, u""_s} << noError;
    QTest::newRow("no what-is-new text")
        << QByteArray("2.14|u@@@@") << u"2.14"_s << u"u"_s << QStringList{} << noError;
    QTest::newRow("a lone LF is not a separator")
        << QByteArray("2.14|u|a\nb@@@@") << u"2.14"_s << u"u"_s << QStringList{u"a\nb"_s} << noError;

    QTest::newRow("no end mark") << QByteArray("2.14|http://h/p.zip|说明") << QString() << QString()
                                 << QStringList{} << u"更新信息无效：缺少结束标记“@@@@”"_s;
    QTest::newRow("empty answer") << QByteArray() << QString() << QString() << QStringList{}
                                  << u"更新信息无效：缺少结束标记“@@@@”"_s;
    QTest::newRow("one field") << QByteArray("2.14@@@@") << QString() << QString() << QStringList{}
                               << u"更新信息无效：缺少升级包地址"_s;
    // The version must parse as a finite number: "abc" does not parse, 1e999 overflows a double,
    // and an empty field is quoted as empty.
    QTest::newRow("version abc") << QByteArray("abc|u@@@@") << QString() << QString() << QStringList{}
                                 << u"更新信息中的版本号“abc”不是有效的数值"_s;
    QTest::newRow("version 1e999") << QByteArray("1e999|u@@@@") << QString() << QString() << QStringList{}
                                   << u"更新信息中的版本号“1e999”不是有效的数值"_s;
    QTest::newRow("empty version") << QByteArray("|u@@@@") << QString() << QString() << QStringList{}
                                   << u"更新信息中的版本号“”不是有效的数值"_s;
    // The answer is over 10 MiB, and the refusal message reports its exact byte count.
    QByteArray huge(10 * 1024 * 1024, 'x');
    huge.prepend("2.14|u|");
    huge.append("@@@@");
    QTest::newRow("10 MB of text") << huge << QString() << QString() << QStringList{}
                                   << u"更新信息过长（%1 字节）"_s.arg(huge.size());
}

void TestUpdateDescription::parse()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, error);
    // If parsing throws, the message must equal the expected error; an unexpected throw fails
    // because the expected error is empty. If nothing is thrown, no error may have been expected.
    try {
        const UpdateDescription description = UpdateDescription::parse(answer);
        QVERIFY2(error.isEmpty(), "no error raised");
        QTEST(description.version, "version");
        QTEST(description.packageAddress, "address");
        QTEST(description.whatIsNew, "whatIsNew");
    } catch (const LanhengError &raised) {
        QCOMPARE(raised.message(), error);
    }
}

void TestUpdateDescription::newer_data()
{
    QTest::addColumn<QString>("latest");
    QTest::addColumn<bool>("newer");

    // Versions compare as decimal numbers against 2.13: 2.2 is 2.20, which is above 2.13, while
    // 2.130 is equal and 2.1 is lower.
    QTest::newRow("2.13 equals the own version") << u"2.13"_s << false;
    QTest::newRow("2.130 is the same number") << u"2.130"_s << false;
    QTest::newRow("2.2 is higher than 2.13 as a decimal") << u"2.2"_s << true;
    QTest::newRow("2.14") << u"2.14"_s << true;
    QTest::newRow("2.1") << u"2.1"_s << false;
    QTest::newRow("3") << u"3"_s << true;
}

void TestUpdateDescription::newer()
{
    QFETCH(QString, latest);
    // The table above assumes this program version.
    QCOMPARE(kProgramVersion, u"2.13"_s);
    QTEST(IsNewerVersion(latest), "newer");
}

void TestUpdateDescription::serverUrl_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("error");

    // An address without a scheme gets http, a trailing slash is dropped, and surrounding blanks
    // are trimmed. The update path is appended after any port and base path.
    QTest::newRow("no scheme: plain http")
        << u"update.example.cn"_s << u"http://update.example.cn/zb_users/upload/pluvix/update.php"_s
        << QString();
    QTest::newRow("https kept, slash dropped")
        << u"https://update.example.cn/"_s << u"https://update.example.cn/zb_users/upload/pluvix/update.php"_s
        << QString();
    QTest::newRow("port and base path")
        << u" http://h:8080/base/ "_s << u"http://h:8080/base/zb_users/upload/pluvix/update.php"_s
        << QString();
    // An empty or blank address raises the shared no-server message, and a scheme other than http
    // or https is refused.
    QTest::newRow("not set") << u""_s << QString() << ServerAddress::kNoServerMessage;
    QTest::newRow("blank") << u"  "_s << QString() << ServerAddress::kNoServerMessage;
    QTest::newRow("another scheme") << u"ftp://h"_s << QString()
                                    << u"地址“ftp://h”无效，应是 http 或 https 地址"_s;
}

void TestUpdateDescription::serverUrl()
{
    QFETCH(QString, server);
    QFETCH(QString, error);
    try {
        // The server address and the fixed update-check path are combined; an invalid address
        // throws LanhengError, and the catch below compares its message.
        const QUrl url = ServerAddress::url(server, ServerAddress::kUpdateCheckPath);
        QVERIFY2(error.isEmpty(), "no error raised");
        QTEST(url.toString(), "url");
    } catch (const LanhengError &raised) {
        QCOMPARE(raised.message(), error);
    }
}

QTEST_APPLESS_MAIN(TestUpdateDescription)
#include "tst_updatedescription.moc"
