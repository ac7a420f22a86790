// lanheng-cli update --check and --install against a server the test runs on 127.0.0.1: a real
// package made and signed by scripts/make-update-package with a key made here, installed into a
// program folder of the test; the failures exit 1 with "出错：…" and leave the folder as it was.

#include "FolderFiles.h"
#include "LoopbackServer.h"
#include "SigningKey.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

using Response = LoopbackServer::Response;

namespace {

// The path where the update check asks. init() serves the published update.txt there, and some
// rows of check() and refusedInstallations() put another answer in its place.
const QByteArray kCheckPath = "/zb_users/upload/pluvix/update.php";
// The new release's program: if anything started it, it would leave a mark beside itself.
const QByteArray kProgram = "#!/bin/sh\necho started > \"$(dirname \"$0\")/started.txt\"\n";

} // namespace

// Runs lanheng-cli update against the loopback server. initTestCase() builds the package once, and
// init() gives every test and data row fresh answers and a fresh program folder.
class TestCliUpdate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void check_data();
    void check();
    void installsTheSignedPackage();
    void refusedInstallations_data();
    void refusedInstallations();
    void usage_data();
    void usage();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // lanheng-cli --site SITE update ARGS, with the test's server answering.
    int update(const QString &site, const QStringList &args, QString *out, QString *err)
    {
        // The site file comes before the subcommand, so its server address and public key reach
        // the update command.
        return RunCliServing(QStringList{u"--site"_s, site, u"update"_s} + args, out, err);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<SigningKey> m_key, m_otherKey;
    std::unique_ptr<LoopbackServer> m_server;
    // Read by the server's handler on each request. An answer changed in a test takes effect at
    // once, without restarting the server.
    QMap<QByteArray, Response> m_answers; // by path
    QString m_site;                       // the server of the test and the maker's key
    QString m_program;                    // the program folder of each test
};

void TestCliUpdate::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Any path not in m_answers gets a 404 "not found". The limit of 500 requests means that later
    // connections are aborted unanswered.
    m_server = std::make_unique<LoopbackServer>(
        [this](const LoopbackServer::Request &request) {
            return m_answers.value(request.path, Response::text("not found", 404));
        },
        500);
    m_key = std::make_unique<SigningKey>(m_dir.path(), u"maker"_s);
    m_otherKey = std::make_unique<SigningKey>(m_dir.path(), u"other"_s);
    QVERIFY(m_key->isValid() && m_otherKey->isValid());
    // The site file names this server and the maker's public key. Tests that need another key or
    // no server write their own site file.
    m_site = SiteFileWithServer(m_dir.path(), m_server->address(), m_key->publicKey());
    QVERIFY(!m_site.isEmpty());

    // The new release's program is the marker script, made executable, so
    // installsTheSignedPackage() can see both that it was copied and that it was never run.
    WriteFile(path(u"release/lanheng-2.14"_s), kProgram, true);
    WriteFile(path(u"release/lanheng-cli"_s), "cli 2.14", true);
    WriteFile(path(u"release/res/北京.jpg"_s), "picture of Beijing");
    WriteFile(path(u"release/更新日志.txt"_s), "log 2.14");
    WriteFile(path(u"notes.txt"_s), "新增：自动升级\n修正：管径计算\n");
    QProcess script;
    script.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Packs the release folder, signed with the maker's secret key. The package URL points back at
    // this server, where init() serves the zip and its .minisig.
    script.start(QStringLiteral(LANHENG_SOURCE_DIR) + u"/scripts/make-update-package"_s,
                 {u"--version"_s, u"2.14"_s, u"--url"_s, m_server->url(u"/p/lanheng-2.14.zip"_s).toString(),
                  u"--key"_s, m_key->secretKeyPath(), u"--program"_s, u"lanheng-2.14"_s, u"--what-is-new"_s,
                  path(u"notes.txt"_s), u"--out"_s, path(u"published"_s), path(u"release"_s)});
    // Allows up to 60 s for the script. A nonzero exit stops the whole test case.
    QVERIFY(script.waitForFinished(60000));
    QCOMPARE(script.exitCode(), 0);
}

void TestCliUpdate::init()
{
    // Cleared and filled again before each test, so a body chopped or an answer replaced by an
    // earlier test does not carry over.
    m_answers.clear();
    m_answers.insert(kCheckPath, Response::text(ReadFile(path(u"published/update.txt"_s))));
    m_answers.insert("/p/lanheng-2.14.zip", Response::text(ReadFile(path(u"published/lanheng-2.14.zip"_s))));
    m_answers.insert("/p/lanheng-2.14.zip.minisig",
                     Response::text(ReadFile(path(u"published/lanheng-2.14.zip.minisig"_s))));

    // The running release, as its built-in list names it, and a file of the user's.
    m_program =
        path(u"program-%1"_s.arg(QString::fromLatin1(QTest::currentTestFunction())) +
             (QTest::currentDataTag() ? u"-"_s + QString::fromUtf8(QTest::currentDataTag()) : QString()));
    // Removes what a previous run of the same row left behind.
    QDir(m_program).removeRecursively();
    WriteFile(m_program + u"/lanheng"_s, "program 2.13", true);
    WriteFile(m_program + u"/lanheng-cli"_s, "cli 2.13", true);
    // The running release's file list, with CRLF line ends.
    WriteFile(m_program + u"/update.ini"_s, "lanheng\r\nlanheng-cli\r\nupdate.ini\r\n");
    // A file belonging to the user. An installation must keep it byte for byte.
    WriteFile(m_program + u"/自定义暴雨强度公式.txt"_s, "50001|江苏|无锡|4369|2011|0.811||8|0.711\r\n");
}

void TestCliUpdate::check_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("withServer");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");

    // An empty answer keeps the published update.txt from init(), so the expected text comes from
    // notes.txt.
    QTest::newRow("newer") << QByteArray() << 200 << true << 0
                           << u"新版本：2.14\n新增：自动升级\n修正：管径计算\n"_s << QString();
    // 2.13 equals the installed version, so the check reports "up to date" and exits 0.
    QTest::newRow("the same version") << QByteArray("2.13|http://h/p.zip|说明@@@@") << 200 << true << 0
                                      << u"已经是最新版本了\n"_s << QString();
    // The versions compare as numbers, so 2.2 (2.20) is newer than 2.13. The fields may be
    // separated by CRLF instead of '|'. Text after @@@@ is ignored, and '|' in the description
    // starts a new line.
    QTest::newRow("2.2 is newer than 2.13") << QByteArray("2.2\r\nhttp://h/p.zip\r\n一|二@@@@<html></html>")
                                            << 200 << true << 0 << u"新版本：2.2\n一\n二\n"_s << QString();
    QTest::newRow("no end mark") << QByteArray("2.14|http://h/p.zip|说明") << 200 << true << 1 << QString()
                                 << u"出错：更新信息无效：缺少结束标记“@@@@”\n"_s;
    QTest::newRow("version abc") << QByteArray("abc|http://h/p.zip@@@@") << 200 << true << 1 << QString()
                                 << u"出错：更新信息中的版本号“abc”不是有效的数值\n"_s;
    // The loopback server gives status codes of 400 and above the reason phrase "Error". That is
    // why the message reads "500 Error".
    QTest::newRow("server error") << QByteArray("oops") << 500 << true << 1 << QString()
                                  << u"出错：服务器返回错误 500 Error\n"_s;
    // The site file has an empty server address. The check is then refused before any request, as
    // the count below confirms.
    QTest::newRow("no server configured")
        << QByteArray() << 200 << false << 1 << QString() << u"出错：没有设置更新服务器，不能检查更新\n"_s;
}

void TestCliUpdate::check()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, status);
    QFETCH(bool, withServer);
    // Only rows with their own answer replace the published update.txt.
    if (!answer.isEmpty())
        m_answers.insert(kCheckPath, Response::text(answer, status));
    QTemporaryDir siteDir;
    const QString site =
        withServer ? m_site : SiteFileWithServer(siteDir.path(), QString(), m_key->publicKey());
    const int before = int(m_server->requests().size());
    QString out, err;
    QTEST(update(site, {u"--check"_s}, &out, &err), "exitCode");
    QTEST(out, "out");
    QTEST(err, "err");
    // A check makes exactly one request when a server is configured, and none otherwise.
    QCOMPARE(m_server->requests().size() - before, withServer ? 1 : 0);
}

// Installs the real signed package over the 2.13 folder.
void TestCliUpdate::installsTheSignedPackage()
{
    QString out, err;
    QCOMPARE(update(m_site, {u"--install"_s, u"--program-folder"_s, m_program}, &out, &err), 0);
    QVERIFY2(err.isEmpty(), qPrintable(err));
    // lanheng is listed in the old update.ini but is not shipped in the package, and the expected
    // output shows it deleted.
    QCOMPARE(out, u"已安装：lanheng-2.14\n已安装：lanheng-cli\n已安装：更新日志.txt\n已安装：res/北京.jpg\n"
                  u"已安装：update.ini\n已删除：lanheng\n已升级到版本 2.14\n"_s);

    QCOMPARE(ReadFile(m_program + u"/lanheng-2.14"_s), kProgram);
    QVERIFY(QFileInfo(m_program + u"/lanheng-2.14"_s).isExecutable());
    QCOMPARE(ReadFile(m_program + u"/lanheng-cli"_s), QByteArray("cli 2.14"));
    QCOMPARE(ReadFile(m_program + u"/res/北京.jpg"_s), QByteArray("picture of Beijing"));
    QCOMPARE(ReadFile(m_program + u"/更新日志.txt"_s), QByteArray("log 2.14"));
    QVERIFY(!QFile::exists(m_program + u"/lanheng"_s));
    QCOMPARE(ReadFile(m_program + u"/自定义暴雨强度公式.txt"_s),
             QByteArray("50001|江苏|无锡|4369|2011|0.811||8|0.711\r\n"));
    // No update staging folder is left behind.
    QVERIFY(!QDir(m_program + u"/update"_s).exists());
    // Nothing was started.
    QTest::qWait(300);
    QVERIFY(!QFile::exists(m_program + u"/started.txt"_s));
    // Six files: the five installed ones and the user's formula file. Nothing else is left.
    QCOMPARE(FolderSnapshot(m_program).size(), 6);
}

// The ways an installation is refused, or is not needed. Each one is applied in
// refusedInstallations().
enum class Refusal { OtherKey, NoKey, Truncated, MissingFolder, UpToDate };

void TestCliUpdate::refusedInstallations_data()
{
    QTest::addColumn<int>("refusal");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");

    QTest::newRow("signed by another key")
        << int(Refusal::OtherKey) << 1 << QString() << u"出错：升级包由另一把密钥签名"_s;
    QTest::newRow("no key configured")
        << int(Refusal::NoKey) << 1 << QString() << u"出错：没有设置升级包的公钥"_s;
    QTest::newRow("truncated package")
        << int(Refusal::Truncated) << 1 << QString() << u"出错：升级包的签名校验失败：文件已损坏或被改动"_s;
    // A mistyped folder is said to be missing, not taken for a package-managed installation.
    QTest::newRow("program folder missing")
        << int(Refusal::MissingFolder) << 1 << QString() << u"出错：程序文件夹“%1/no such folder”不存在\n"_s;
    QTest::newRow("already the latest version")
        << int(Refusal::UpToDate) << 0 << u"已经是最新版本了\n"_s << QString();
}

void TestCliUpdate::refusedInstallations()
{
    QFETCH(int, refusal);
    QFETCH(QString, err);
    QTemporaryDir siteDir;
    QString site = m_site;
    QString folder = m_program;
    switch (Refusal(refusal)) {
    case Refusal::OtherKey:
        site = SiteFileWithServer(siteDir.path(), m_server->address(), m_otherKey->publicKey());
        break;
    case Refusal::NoKey:
        site = SiteFileWithServer(siteDir.path(), m_server->address());
        break;
    case Refusal::Truncated:
        // Cuts 100 bytes from the served zip, so the signature no longer matches. init() restores
        // the full body for the next test.
        m_answers["/p/lanheng-2.14.zip"].body.chop(100);
        break;
    case Refusal::MissingFolder:
        folder = m_program + u"/no such folder"_s;
        err = err.arg(QDir::toNativeSeparators(m_program));
        break;
    case Refusal::UpToDate:
        m_answers.insert(kCheckPath, Response::text("2.13|http://h/p.zip|说明@@@@"));
        break;
    }
    // Every refusal, including "already the latest version", must leave the program folder exactly
    // as it was.
    const QMap<QString, QByteArray> before = FolderSnapshot(m_program);
    QString out, error;
    QTEST(update(site, {u"--install"_s, u"--program-folder"_s, folder}, &out, &error), "exitCode");
    QTEST(out, "out");
    // startsWith, because a message may continue after the part given in the data.
    QVERIFY2(error.startsWith(err), qPrintable(error));
    QCOMPARE(FolderSnapshot(m_program), before);
    QVERIFY(!QDir(m_program + u"/update"_s).exists());
}

void TestCliUpdate::usage_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("neither") << QStringList{};
    QTest::newRow("both") << QStringList{u"--check"_s, u"--install"_s};
    // --program-folder is refused together with --check. It is accepted only with --install.
    QTest::newRow("a folder to check") << QStringList{u"--check"_s, u"--program-folder"_s, u"/tmp"_s};
    QTest::newRow("a stray word") << QStringList{u"--check"_s, u"now"_s};
}

void TestCliUpdate::usage()
{
    QFETCH(QStringList, args);
    const int before = int(m_server->requests().size());
    QString out, err;
    // Exit 2 marks a usage error, apart from the exit 1 of a failed check or installation.
    QCOMPARE(update(m_site, args, &out, &err), 2);
    QVERIFY2(err.startsWith(u"用法：lanheng-cli update"_s), qPrintable(err));
    // A usage error is caught before any network request.
    QCOMPARE(m_server->requests().size(), before);
}

QTEST_GUILESS_MAIN(TestCliUpdate)
#include "tst_cli_update.moc"
