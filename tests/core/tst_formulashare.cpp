// Sharing a formula: the package built in the staging folder, what the server receives, and the
// staging folder removed afterwards, against a server the test runs on 127.0.0.1.

#include "LanhengError.h"
#include "LoopbackServer.h"
#include "platform/GbkText.h"
#include "platform/ZipArchive.h"
#include "services/FormulaShare.h"
#include "services/HttpClient.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

using Response = LoopbackServer::Response;

namespace {

// Missing parent folders are created first, so paths such as a/… and temp/formula_share/… can be
// written into a fresh directory. A failed open makes QVERIFY return from this helper and report
// the failure.
void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The entries of a zip archive given as bytes, by name.
QMap<QString, QByteArray> unzip(const QByteArray &bytes, const QString &folder)
{
    // The bytes go to received.zip in the given folder because ZipReader opens an archive by path;
    // a later call overwrites that file.
    const QString path = QDir(folder).filePath(u"received.zip"_s);
    write(path, bytes);
    QMap<QString, QByteArray> entries;
    ZipReader archive(path);
    // Entries are keyed by name, so the map holds one value per distinct entry name.
    for (qint64 i = 0; i < archive.entryCount(); ++i)
        entries.insert(archive.entry(i).name, archive.readAll(i, 1024 * 1024));
    return entries;
}

} // namespace

class TestFormulaShare : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup() { m_server.reset(); }
    void sharesThePackage_data();
    void sharesThePackage();
    void informationFileHoldsEveryFormula();
    void attachmentsAreAddedOnce();
    void serverErrorStillRemovesTheStagingFolder();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString staging() const { return path(u"temp/formula_share"_s); }

    // One temporary directory serves the whole test object; init rewrites its attachments and
    // removes its temp folder before each test function.
    QTemporaryDir m_dir;
    // The server is created in init and destroyed in cleanup, so each test function talks to a new
    // server with an empty request list.
    std::unique_ptr<LoopbackServer> m_server;
    // This is what the server returns for every request. The lambda reads it through this when the
    // request arrives, so a test may change it after init.
    Response m_answer;
};

void TestFormulaShare::init()
{
    // The attachments a/图片.jpg and b/图片.jpg share one file name in two folders; a/出处.pdf is the
    // second attachment of the first folder.
    m_answer = Response::text("感谢您的分享！");
    m_server = std::make_unique<LoopbackServer>([this](const LoopbackServer::Request &) { return m_answer; });
    write(path(u"a/图片.jpg"_s), "picture from a");
    write(path(u"b/图片.jpg"_s), "picture from b");
    write(path(u"a/出处.pdf"_s), "pdf");
    // Removing temp makes the staging folder start absent, unless a row writes a left-over one.
    QDir(path(u"temp"_s)).removeRecursively();
}

void TestFormulaShare::sharesThePackage_data()
{
    QTest::addColumn<QStringList>("attachments");
    QTest::addColumn<bool>("leftOver");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QByteArray>("picture");

    QTest::newRow("no attachments: the information file only")
        << QStringList{} << false << QStringList{u"信息.txt"_s} << QByteArray();
    QTest::newRow("two attachments") << QStringList{u"a/图片.jpg"_s, u"a/出处.pdf"_s} << false
                                     << QStringList{u"信息.txt"_s, u"出处.pdf"_s, u"图片.jpg"_s}
                                     << QByteArray("picture from a");
    QTest::newRow("same name from two folders: the second wins")
        << QStringList{u"a/图片.jpg"_s, u"b/图片.jpg"_s} << false << QStringList{u"信息.txt"_s, u"图片.jpg"_s}
        << QByteArray("picture from b");
    QTest::newRow("an attachment deleted since it was chosen is skipped")
        << QStringList{u"a/gone.jpg"_s, u"a/图片.jpg"_s} << false << QStringList{u"信息.txt"_s, u"图片.jpg"_s}
        << QByteArray("picture from a");
    // The stale old.txt and 1234.zip appear in no expected entry list, so share must empty the
    // staging folder before building the package.
    QTest::newRow("a staging folder left over is emptied first")
        << QStringList{} << true << QStringList{u"信息.txt"_s} << QByteArray();
}

void TestFormulaShare::sharesThePackage()
{
    QFETCH(QStringList, attachments);
    QFETCH(bool, leftOver);
    QFETCH(QStringList, entries);
    QFETCH(QByteArray, picture);
    if (leftOver) {
        write(staging() + u"/old.txt"_s, "from an interrupted run");
        write(staging() + u"/1234.zip"_s, "an old archive");
    }

    FormulaShare::Request request;
    request.message = u"电话 13800000000"_s;
    request.source = u"《某市暴雨强度公式》2014"_s;
    request.customFormulaLines = {u"50001|江苏|无锡|4369|2011|0.811||8|0.711"_s};
    for (const QString &attachment : attachments)
        request.attachments << path(attachment);
    HttpClient client;
    // share posts to the given URL, stages its files under the temp folder passed last, and
    // returns the server's answer text.
    const QString answer = FormulaShare::share(
        request, m_server->url(u"/zb_users/upload/pluvix/upload.php"_s), client, path(u"temp"_s));

    QCOMPARE(answer, u"感谢您的分享！"_s);
    // The staging folder is also removed after a successful share.
    QVERIFY(!QDir(staging()).exists());
    QCOMPARE(m_server->requests().size(), 1);
    const LoopbackServer::Request &sent = m_server->requests().first();
    QCOMPARE(sent.path, QByteArray("/zb_users/upload/pluvix/upload.php"));
    const MultipartFile part = ParseMultipartFile(sent);
    // The file part must be named with four digits and .zip; the number must then lie in
    // 1000…9998.
    static const QRegularExpression name(u"filename=\"(\\d{4})\\.zip\""_s);
    const QRegularExpressionMatch match = name.match(QString::fromUtf8(part.headers));
    QVERIFY2(match.hasMatch(), part.headers.constData());
    const int number = match.captured(1).toInt();
    QVERIFY(number >= 1000 && number <= 9998);
    QVERIFY(part.headers.contains("Content-Type: application/zip"));

    const QMap<QString, QByteArray> received = unzip(part.content, m_dir.path());
    QStringList names = received.keys();
    // Both lists are sorted because the order of entries in the archive is not checked.
    names.sort();
    entries.sort();
    QCOMPARE(names, entries);
    if (!picture.isEmpty())
        QCOMPARE(received.value(u"图片.jpg"_s), picture);
    // The information file is GBK text: a key line with an empty value, the message line, the
    // source line, then each custom formula line as given, each ended by CR LF.
    QCOMPARE(GbkText::decode(received.value(u"信息.txt"_s)),
             u"手机=\r\n留言=电话 13800000000\r\n出处=《某市暴雨强度公式》2014\r\n"
             u"50001|江苏|无锡|4369|2011|0.811||8|0.711\r\n"_s);
}

// A user with ten formulas, comments and deleted catalogue formulas sends the whole file.
void TestFormulaShare::informationFileHoldsEveryFormula()
{
    FormulaShare::Request request;
    request.customFormulaLines << u"// 我的公式"_s;
    for (int k = 0; k < 10; ++k)
        request.customFormulaLines << u"%1|江苏|无锡|4369|2011|0.811||8|0.711"_s.arg(50001 + k);
    request.customFormulaLines << u"0|12|345"_s;
    const QByteArray bytes = FormulaShare::informationFile(request);
    QVERIFY(bytes.startsWith("\xCA\xD6\xBB\xFA=\r\n")); // "手机=" in GBK, no byte-order mark
    const QStringList lines = GbkText::decode(bytes).split(u"\r\n"_s);
    // The 3 key lines, the 12 formula lines (the comment, ten formulas and the deleted-formulas
    // line) and the empty piece after the last CR LF make 16.
    QCOMPARE(lines.size(), 3 + 12 + 1); // the last line end leaves an empty tail
    QCOMPARE(lines.mid(3, 12), request.customFormulaLines);
    // Every LF belongs to a CR LF, so no line ends with a bare LF.
    QCOMPARE(bytes.count("\n"), bytes.count("\r\n"));
}

void TestFormulaShare::attachmentsAreAddedOnce()
{
    QStringList attachments;
    QVERIFY(FormulaShare::addAttachment(attachments, path(u"a/图片.jpg"_s)));
    // The same full path is refused and not appended again, while the same file name from another
    // folder is accepted; in the package, the later file of that name wins.
    QVERIFY(!FormulaShare::addAttachment(attachments, path(u"a/图片.jpg"_s)));
    QVERIFY(FormulaShare::addAttachment(attachments, path(u"b/图片.jpg"_s))); // same name, other folder
    QCOMPARE(attachments, (QStringList{path(u"a/图片.jpg"_s), path(u"b/图片.jpg"_s)}));
}

void TestFormulaShare::serverErrorStillRemovesTheStagingFolder()
{
    // With a 500 answer, share throws a LanhengError whose message carries the status and reason.
    m_answer = Response::text("error", 500);
    FormulaShare::Request request;
    request.attachments << path(u"a/图片.jpg"_s);
    HttpClient client;
    try {
        FormulaShare::share(request, m_server->url(u"/zb_users/upload/pluvix/upload.php"_s), client,
                            path(u"temp"_s));
        QFAIL("no error raised");
    } catch (const LanhengError &raised) {
        QCOMPARE(raised.message(), u"服务器返回错误 500 Error"_s);
    }
    // The staging folder is removed even when the upload fails.
    QVERIFY(!QDir(staging()).exists());
}

// A core application without a GUI is created, unlike the appless main of the evaluator tests.
QTEST_GUILESS_MAIN(TestFormulaShare)
#include "tst_formulashare.moc"
