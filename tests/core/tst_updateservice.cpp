// The update check and installation end to end, against a server the test runs on 127.0.0.1: a
// real package made and signed by scripts/make-update-package with a key made here, and the ways a
// package or a server can fail. None may change the program folder.

#include "FolderFiles.h"
#include "LanhengError.h"
#include "LoopbackServer.h"
#include "SigningKey.h"
#include "platform/ZipArchive.h"
#include "services/ServerAddress.h"
#include "services/UpdateService.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

using Response = LoopbackServer::Response;

namespace {

// The path the check request must reach. check() installs each row's answer under this key and
// asserts that exactly one request went there.
const QByteArray kCheckPath = "/zb_users/upload/pluvix/update.php";

// One zip entry for serveSignedPackage. mode is a Unix st_mode: 0100644 is a plain file, 0100755
// an executable, 0120777 a symbolic link whose bytes are its target.
struct Entry
{
    QString name;
    QByteArray bytes;
    quint32 mode = 0100644;
};

} // namespace

class TestUpdateService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    // Destroys the server after each test; its handler reads m_answers through this.
    void cleanup() { m_server.reset(); }
    void check_data();
    void check();
    void noServerConfigured();
    void installsARealSignedPackage();
    void refusedPackages_data();
    void refusedPackages();
    void unsafePackagesAreRefusedWhole_data();
    void unsafePackagesAreRefusedWhole();
    void cancelDuringTheDownload();
    void programFolderNotWritable();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // A zip of the entries signed with the key, served at /NAME.zip and /NAME.zip.minisig.
    void serveSignedPackage(const QString &name, const QList<Entry> &entries, const SigningKey &key);
    UpdateService service(const QString &publicKey) const;

    QTemporaryDir m_dir;
    std::unique_ptr<SigningKey> m_key, m_otherKey;
    std::unique_ptr<LoopbackServer> m_server;
    // The server's handler looks up each request here, so a test may change answers after init()
    // and before it calls the service. Paths not found get 404.
    QMap<QByteArray, Response> m_answers; // by path
    QString m_program;                    // the program folder of each test
};

void TestUpdateService::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Both keys are made in the shared temporary folder. m_otherKey exists only so a package can
    // be checked against the wrong public key.
    m_key = std::make_unique<SigningKey>(m_dir.path(), u"maker"_s);
    m_otherKey = std::make_unique<SigningKey>(m_dir.path(), u"other"_s);
    QVERIFY(m_key->isValid() && m_otherKey->isValid());

    // The new release as the maker has it, packed by the maker's script.
    WriteFile(path(u"release/lanheng-2.14"_s), "program 2.14", true);
    WriteFile(path(u"release/lanheng-cli"_s), "cli 2.14", true);
    WriteFile(path(u"release/res/北京.jpg"_s), "picture of Beijing");
    WriteFile(path(u"release/更新日志.txt"_s), "log 2.14");
    WriteFile(path(u"notes.txt"_s), "新增：自动升级\n修正：管径计算\n");
    // Runs the packaging script once for all tests. Each test serves its published zip and
    // signature from published/.
    QProcess script;
    script.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    script.start(QStringLiteral(LANHENG_SOURCE_DIR) + u"/scripts/make-update-package"_s,
                 {u"--version"_s, u"2.14"_s, u"--url"_s, u"http://update.example.cn/p/lanheng-2.14.zip"_s,
                  u"--key"_s, m_key->secretKeyPath(), u"--program"_s, u"lanheng-2.14"_s, u"--what-is-new"_s,
                  path(u"notes.txt"_s), u"--out"_s, path(u"published"_s), path(u"release"_s)});
    // Allows the script 60 s and requires exit code 0, so a failing script stops the whole test
    // case here.
    QVERIFY(script.waitForFinished(60000));
    QCOMPARE(script.exitCode(), 0);

    // The description file the script published must carry the version, the address given with
    // --url and one what-is-new entry per line of notes.txt.
    const UpdateDescription description = UpdateDescription::parse(ReadFile(path(u"published/update.txt"_s)));
    QCOMPARE(description.version, u"2.14"_s);
    QCOMPARE(description.packageAddress, u"http://update.example.cn/p/lanheng-2.14.zip"_s);
    QCOMPARE(description.whatIsNew, (QStringList{u"新增：自动升级"_s, u"修正：管径计算"_s}));
}

void TestUpdateService::init()
{
    m_answers.clear();
    // Served under the path of the --url address. Only the path matters, because install() is
    // given the loopback server's URL.
    m_answers.insert("/p/lanheng-2.14.zip", Response::text(ReadFile(path(u"published/lanheng-2.14.zip"_s))));
    m_answers.insert("/p/lanheng-2.14.zip.minisig",
                     Response::text(ReadFile(path(u"published/lanheng-2.14.zip.minisig"_s))));
    m_server = std::make_unique<LoopbackServer>([this](const LoopbackServer::Request &request) {
        // Any path without an answer gets 404, which the "unsigned" row relies on once the
        // signature is removed.
        return m_answers.value(request.path, Response::text("not found", 404));
    });

    // The running release in a fresh program folder.
    m_program =
        path(u"program-%1"_s.arg(QString::fromLatin1(QTest::currentTestFunction())) +
             (QTest::currentDataTag() ? u"-"_s + QString::fromUtf8(QTest::currentDataTag()) : QString()));
    QDir(m_program).removeRecursively();
    WriteFile(m_program + u"/lanheng"_s, "program 2.13", true);
    WriteFile(m_program + u"/lanheng-cli"_s, "cli 2.13", true);
    // The running release's list names only these three files. The formulas file is in no list and
    // must survive every test.
    WriteFile(m_program + u"/update.ini"_s, "lanheng\r\nlanheng-cli\r\nupdate.ini\r\n");
    WriteFile(m_program + u"/自定义暴雨强度公式.txt"_s, "50001|江苏|无锡|4369|2011|0.811||8|0.711\r\n");
}

UpdateService TestUpdateService::service(const QString &publicKey) const
{
    SiteSettings site;
    site.serverAddress = m_server->address(); // without a scheme: plain http
    site.updatePublicKey = publicKey;
    UpdateService::Options options;
    // 300 ms makes the "server never answers" row fail fast, and it is the 0.3 s that row's
    // message expects.
    options.http.transferTimeoutMs = 300;
    // 1048576 bytes, the bound the zip-bomb row's message names.
    options.unpack.maxTotalBytes = 1024 * 1024;
    options.releaseFiles = {u"lanheng"_s, u"lanheng-cli"_s, u"update.ini"_s};
    options.runningExecutable = m_program + u"/lanheng"_s;
    return UpdateService(site, m_program, options);
}

void TestUpdateService::serveSignedPackage(const QString &name, const QList<Entry> &entries,
                                           const SigningKey &key)
{
    const QString zip = path(name + u".zip"_s);
    {
        // The braces end the writer's life before the zip is signed and read.
        ZipWriter writer(zip);
        for (const Entry &entry : entries)
            writer.addBytes(entry.name, entry.bytes, entry.mode);
        writer.commit();
    }
    // sign() writes NAME.zip.minisig beside the zip; the next lines serve both files.
    QVERIFY(key.sign(zip));
    m_answers.insert("/" + name.toUtf8() + ".zip", Response::text(ReadFile(zip)));
    m_answers.insert("/" + name.toUtf8() + ".zip.minisig", Response::text(ReadFile(zip + u".minisig"_s)));
}

void TestUpdateService::check_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("newer");
    QTest::addColumn<QStringList>("whatIsNew");
    QTest::addColumn<QString>("error");

    // Rows one and two fix the ordering: 2.13 is not newer, but 2.2 is. So versions are not
    // compared part by part as integers, where 13 would beat 2; 2.2 ranks above 2.13 as the
    // decimals 2.20 and 2.13 would.
    QTest::newRow("2.13 is not newer")
        << QByteArray("2.13|http://h/p.zip|说明@@@@") << 200 << false << QStringList{u"说明"_s} << QString();
    QTest::newRow("2.2 is newer than 2.13")
        << QByteArray("2.2|http://h/p.zip|说明@@@@") << 200 << true << QStringList{u"说明"_s} << QString();
    // Fields may be split by line breaks instead of |, and anything after @@@@ is ignored.
    QTest::newRow("markup after the end mark")
        << QByteArray("2.14\r\nhttp://h/p.zip\r\n新增功能@@@@\r\n<html><body>广告</body></html>") << 200
        << true << QStringList{u"新增功能"_s} << QString();
    // After the address, each | or line break starts a new what-is-new entry: 一|二 and 三 give three
    // entries.
    QTest::newRow("| splits the what-is-new text")
        << QByteArray("2.14|http://h/p.zip|一|二\r\n三@@@@") << 200 << true
        << QStringList{u"一"_s, u"二"_s, u"三"_s} << QString();
    QTest::newRow("no end mark") << QByteArray("2.14|http://h/p.zip|说明") << 200 << false << QStringList{}
                                 << u"更新信息无效：缺少结束标记“@@@@”"_s;
    QTest::newRow("one field") << QByteArray("2.14@@@@") << 200 << false << QStringList{}
                               << u"更新信息无效：缺少升级包地址"_s;
    QTest::newRow("server error") << QByteArray("oops") << 500 << false << QStringList{}
                                  << u"服务器返回错误 500 Error"_s;
    // 10 MB of answer, over the 1048576-byte bound the message names.
    QTest::newRow("10 MB answer") << QByteArray(10 * 1024 * 1024, 'x') << 200 << false << QStringList{}
                                  << u"服务器的回答超过 1048576 字节"_s;
}

void TestUpdateService::check()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, status);
    QFETCH(QString, error);
    m_answers.insert(kCheckPath, Response::text(answer, status));
    UpdateService updates = service(m_key->publicKey());
    try {
        const UpdateService::Check result = updates.check();
        // A row that expects an error but gets a result fails here.
        QVERIFY2(error.isEmpty(), "no error raised");
        QTEST(result.newer, "newer");
        QTEST(result.description.whatIsNew, "whatIsNew");
    } catch (const LanhengError &raised) {
        QCOMPARE(raised.message(), error);
    }
    // Every row, failing ones included, makes exactly one request, and it carries the PluvixAgent
    // user agent.
    QCOMPARE(m_server->requests().size(), 1);
    QCOMPARE(m_server->requests().first().path, kCheckPath);
    QCOMPARE(m_server->requests().first().headers.value("user-agent"), QByteArray("PluvixAgent"));
}

void TestUpdateService::noServerConfigured()
{
    // Default settings hold no server address, so check() must fail before any request is made.
    UpdateService updates(SiteSettings{}, m_program);
    try {
        updates.check();
        QFAIL("no error raised");
    } catch (const LanhengError &raised) {
        QCOMPARE(raised.message(), ServerAddress::kNoServerMessage);
    }
    QVERIFY(m_server->requests().isEmpty());
}

void TestUpdateService::installsARealSignedPackage()
{
    UpdateService updates = service(m_key->publicKey());
    qint64 lastPosition = -1, lastMaximum = 0;
    bool monotone = true;
    // The callback records whether position ever falls back or passes maximum.
    const UpdateReport report = updates.install(
        m_server->url(u"/p/lanheng-2.14.zip"_s).toString(), [&](qint64 position, qint64 maximum) {
            monotone = monotone && position >= lastPosition && position <= maximum;
            lastPosition = position;
            lastMaximum = maximum;
        });

    QVERIFY(!report.cancelled);
    QVERIFY2(report.skipped.isEmpty(), qPrintable(report.skipped.join(u'\n')));
    // lanheng-2.14 is the new executable and lanheng-cli replaces the old one, while the formulas
    // file is left untouched.
    QCOMPARE(report.installed, (QStringList{u"lanheng-2.14"_s, u"lanheng-cli"_s, u"更新日志.txt"_s,
                                            u"res/北京.jpg"_s, u"update.ini"_s}));
    QCOMPARE(report.removed, QStringList{u"lanheng"_s}); // the old executable; the new one has another name
    QVERIFY(report.trustedComment.contains(u"version:2.14"_s));
    const QString program = QFileInfo(m_program).canonicalFilePath();
    QCOMPARE(report.programToStart, program + u"/lanheng-2.14"_s); // reported, not started

    QCOMPARE(ReadFile(m_program + u"/lanheng-2.14"_s), QByteArray("program 2.14"));
    QVERIFY(QFileInfo(m_program + u"/lanheng-2.14"_s).isExecutable());
    QCOMPARE(ReadFile(m_program + u"/lanheng-cli"_s), QByteArray("cli 2.14"));
    QCOMPARE(ReadFile(m_program + u"/res/北京.jpg"_s), QByteArray("picture of Beijing")); // res/ created
    // The list the package brought, with CR LF line ends and a backslash separator, replaces the
    // old update.ini.
    QCOMPARE(ReadFile(m_program + u"/update.ini"_s),
             QByteArray("lanheng-2.14\r\nlanheng-cli\r\n\xB8\xFC\xD0\xC2\xC8\xD5\xD6\xBE."
                        "txt\r\nres\\\xB1\xB1\xBE\xA9.jpg\r\nupdate.ini\r\n"));
    QVERIFY(!QFile::exists(m_program + u"/lanheng"_s));
    QCOMPARE(ReadFile(m_program + u"/自定义暴雨强度公式.txt"_s),
             QByteArray("50001|江苏|无锡|4369|2011|0.811||8|0.711\r\n"));
    QVERIFY(!QDir(m_program + u"/update"_s).exists());
    // Six files: lanheng-2.14, lanheng-cli, res/北京.jpg, 更新日志.txt, update.ini and the formulas
    // file. Nothing else remains, the unpacked copies included.
    QCOMPARE(FolderSnapshot(m_program).size(), 6);

    QVERIFY(monotone);
    QCOMPARE(lastPosition, lastMaximum);
    // Progress counts the zip's bytes and then kStepsAfterDownload further steps, and it ends
    // exactly at that total.
    QCOMPARE(lastMaximum,
             QFileInfo(path(u"published/lanheng-2.14.zip"_s)).size() + UpdateService::kStepsAfterDownload);
}

// One way for a download or a package to fail; each refusedPackages row sets up one of them.
enum class Fault {
    Truncated,
    Unsigned,
    OtherKey,
    NoKey,
    ZipBomb,
    NoList,
    NeverAnswers,
    ClosesHalfway,
    ServerError
};

void TestUpdateService::refusedPackages_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("error");

    QTest::newRow("truncated") << int(Fault::Truncated) << u"升级包的签名校验失败：文件已损坏或被改动"_s;
    QTest::newRow("unsigned") << int(Fault::Unsigned) << u"无法取得升级包的签名：服务器返回错误 404 Error"_s;
    QTest::newRow("signed by another key") << int(Fault::OtherKey) << u"升级包由另一把密钥签名"_s;
    QTest::newRow("no key configured") << int(Fault::NoKey) << u"没有设置升级包的公钥"_s;
    QTest::newRow("zip bomb") << int(Fault::ZipBomb) << u"升级包解压后超过 1048576 字节，不予安装"_s;
    QTest::newRow("no file list") << int(Fault::NoList) << u"升级包中没有文件清单 update.ini"_s;
    QTest::newRow("server never answers") << int(Fault::NeverAnswers) << u"服务器在 0.3 秒内没有回答"_s;
    QTest::newRow("server closes halfway") << int(Fault::ClosesHalfway) << u"服务器在传输中途断开了连接"_s;
    QTest::newRow("server answers 500") << int(Fault::ServerError) << u"服务器返回错误 500 Error"_s;
}

void TestUpdateService::refusedPackages()
{
    QFETCH(int, fault);
    QFETCH(QString, error);
    QString publicKey = m_key->publicKey();
    QString package = u"/p/lanheng-2.14.zip"_s;
    // A reference into m_answers, so changing it changes what the server serves. The entry exists
    // because init() inserted it.
    Response &zip = m_answers["/p/lanheng-2.14.zip"];
    switch (Fault(fault)) {
    case Fault::Truncated:
        // Half the bytes: for example, a 10000-byte zip is served as 5000 bytes, so the signature
        // no longer matches.
        zip.body.truncate(zip.body.size() / 2);
        break;
    case Fault::Unsigned:
        // Fetching the signature then gets the 404 fallback, whose status the expected message
        // names.
        m_answers.remove("/p/lanheng-2.14.zip.minisig");
        break;
    case Fault::OtherKey:
        publicKey = m_otherKey->publicKey();
        break;
    case Fault::NoKey:
        publicKey.clear();
        break;
    case Fault::ZipBomb:
        // 3 MiB of zeros compresses to little but unpacks past the 1 MiB bound, so the package is
        // refused.
        serveSignedPackage(
            u"bomb"_s,
            {{u"update.ini"_s, "lanheng\r\n"}, {u"lanheng"_s, QByteArray(3 * 1024 * 1024, '\0'), 0100755}},
            *m_key);
        package = u"/bomb.zip"_s;
        break;
    case Fault::NoList:
        serveSignedPackage(u"nolist"_s, {{u"lanheng"_s, "program", 0100755}}, *m_key);
        package = u"/nolist.zip"_s;
        break;
    case Fault::NeverAnswers:
        zip.mode = Response::Mode::NeverAnswer;
        break;
    case Fault::ClosesHalfway:
        zip.mode = Response::Mode::CloseHalfway;
        break;
    case Fault::ServerError:
        zip = Response::text("oops", 500);
        break;
    }

    // A snapshot of every file and its bytes, compared after the failure.
    const QMap<QString, QByteArray> before = FolderSnapshot(m_program);
    UpdateService updates = service(publicKey);
    try {
        updates.install(m_server->url(package).toString());
        QFAIL("the package was installed");
    } catch (const LanhengError &raised) {
        // Only the start is checked, because the message may go on with detail.
        QVERIFY2(raised.message().startsWith(error), qPrintable(raised.message()));
    }
    // Nothing changed, and the package that failed is gone with the "update" folder.
    QCOMPARE(FolderSnapshot(m_program), before);
    QVERIFY(!QDir(m_program + u"/update"_s).exists());
    // With no public key the service refuses before downloading anything, so the server sees no
    // request.
    if (Fault(fault) == Fault::NoKey)
        QVERIFY(m_server->requests().isEmpty()); // nothing is fetched that could not be verified
}

// A signed package with an entry or a list line that would have to be skipped (it leaves the
// program folder, is a link, or names a file the package lacks) is refused whole: nothing of the
// program folder changes and nothing is written elsewhere.
void TestUpdateService::unsafePackagesAreRefusedWhole_data()
{
    QTest::addColumn<QList<Entry>>("entries");
    QTest::addColumn<QString>("named");
    // A list and a program that form a valid package; each row adds one bad entry or list line to
    // them.
    const Entry program{u"lanheng"_s, "program 2.14", 0100755};
    const Entry list{u"update.ini"_s, "lanheng\r\nupdate.ini\r\n"};
    QTest::newRow("entry leaving the folder") << QList<Entry>{list, program, {u"../escaped-entry"_s, "evil"}}
                                              << u"“../escaped-entry”：路径越出程序文件夹"_s;
    QTest::newRow("absolute entry") << QList<Entry>{list, program, {u"/etc/x"_s, "evil"}}
                                    << u"“/etc/x”：绝对路径"_s;
    QTest::newRow("entry through res/..") << QList<Entry>{list, program, {u"res/../../escaped-res"_s, "evil"}}
                                          << u"“res/../../escaped-res”：路径越出程序文件夹"_s;
    QTest::newRow("link entry") << QList<Entry>{list, program, {u"link"_s, "/etc/passwd", 0120777}}
                                << u"“link”：符号链接"_s;
    QTest::newRow("list line leaving the folder")
        << QList<Entry>{{u"update.ini"_s, "lanheng\r\n..\\escaped-list\r\nupdate.ini\r\n"}, program}
        << u"“..\\escaped-list”：路径越出程序文件夹"_s;
    QTest::newRow("absolute list line")
        << QList<Entry>{{u"update.ini"_s, "lanheng\r\n/etc/x\r\nupdate.ini\r\n"}, program}
        << u"“/etc/x”：绝对路径"_s;
    // The list names lanheng-cli, but the package holds only lanheng and update.ini.
    QTest::newRow("list line without its file")
        << QList<Entry>{{u"update.ini"_s, "lanheng\r\nlanheng-cli\r\nupdate.ini\r\n"}, program}
        << u"“lanheng-cli”：升级包中没有这个文件"_s;
}

void TestUpdateService::unsafePackagesAreRefusedWhole()
{
    QFETCH(QList<Entry>, entries);
    QFETCH(QString, named);
    serveSignedPackage(u"hostile"_s, entries, *m_key);
    // The program folder lies in m_dir, so ../escaped-entry and res/../../escaped-res would land
    // at m_dir's top level. Its listing before and after shows that nothing was written there.
    const QStringList outside = QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const QMap<QString, QByteArray> before = FolderSnapshot(m_program);
    UpdateService updates = service(m_key->publicKey());
    try {
        updates.install(m_server->url(u"/hostile.zip"_s).toString());
        QFAIL("the package was installed");
    } catch (const LanhengError &raised) {
        QVERIFY2(raised.message().startsWith(u"升级包不完整或含有不安全的条目，未作任何改动："_s),
                 qPrintable(raised.message()));
        QVERIFY2(raised.message().contains(named), qPrintable(raised.message()));
    }
    QCOMPARE(FolderSnapshot(m_program), before);
    QVERIFY(!QDir(m_program + u"/update"_s).exists());
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), outside);
}

void TestUpdateService::cancelDuringTheDownload()
{
    // The zip answer stalls, so the transfer is still running when the callback cancels.
    m_answers["/p/lanheng-2.14.zip"].mode = Response::Mode::Stall;
    const QMap<QString, QByteArray> before = FolderSnapshot(m_program);
    UpdateService updates = service(m_key->publicKey());
    const UpdateReport report =
        updates.install(m_server->url(u"/p/lanheng-2.14.zip"_s).toString(), [&](qint64 position, qint64) {
            // Cancels once the first bytes have arrived. install() then returns a report marked
            // cancelled rather than throwing.
            if (position > 0)
                updates.cancel(); // what "取消" does while the transfer runs
        });
    QVERIFY(report.cancelled);
    QVERIFY(report.installed.isEmpty());
    QVERIFY(updates.isCancelled());
    // Only the partial package is left, in the "update" folder.
    QMap<QString, QByteArray> after = FolderSnapshot(m_program);
    // The partial download is kept as update/update.zip. Everything else must equal the snapshot.
    QVERIFY(after.contains(u"update/update.zip"_s));
    after.remove(u"update/update.zip"_s);
    QCOMPARE(after, before);
}

void TestUpdateService::programFolderNotWritable()
{
    // true for the existing folder, false for a path that does not exist.
    QVERIFY(UpdateService::canInstallInto(m_program));
    QVERIFY(!UpdateService::canInstallInto(m_program + u"/no such folder"_s));
    UpdateService updates(SiteSettings{}, m_program + u"/no such folder"_s);
    try {
        updates.install(u"http://h/p.zip"_s);
        QFAIL("no error raised");
    } catch (const LanhengError &raised) {
        // A folder that is not there is said to be missing, not taken for a package-managed one.
        QCOMPARE(raised.message(), u"程序文件夹“%1/no such folder”不存在"_s.arg(m_program));
    }
}

// Creates a QCoreApplication, unlike the install test's main, which creates no application object.
QTEST_GUILESS_MAIN(TestUpdateService)
#include "tst_updateservice.moc"
