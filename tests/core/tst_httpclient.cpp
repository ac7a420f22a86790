// The HTTP client of the online services against a server the test runs on 127.0.0.1: request
// settings, redirects and cookies, bounds, the time-out, abort, and the multipart upload.

#include "LanhengError.h"
#include "LoopbackServer.h"
#include "services/HttpClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

using Response = LoopbackServer::Response;

namespace {

// 32 MiB of zeros deflated to about 32 KiB (zlib format, as "Content-Encoding: deflate" sends it).
// Made once, before the client's deadline runs.
const QByteArray &deflateBomb()
{
    static const QByteArray bomb = qCompress(QByteArray(32 * 1024 * 1024, '\0'), 9).mid(4);
    return bomb;
}

// The answers of the test server, by path.
Response answer(const LoopbackServer::Request &request)
{
    const QByteArray path = request.path;
    if (path == "/text")
        return Response::text("版本|地址@@@@");
    if (path == "/500")
        return Response::text("<h1>Internal Server Error</h1>", 500);
    if (path == "/404")
        return Response::text("not found", 404);
    if (path == "/loop")
        return Response::redirect("/loop");
    if (path == "/login") {
        Response response = Response::redirect("/after-login");
        response.headers.append({QByteArray("Set-Cookie"), QByteArray("session=abc123; Path=/")});
        return response;
    }
    if (path == "/after-login")
        return Response::text(request.headers.value("cookie"));
    if (path == "/never") {
        Response response;
        response.mode = Response::Mode::NeverAnswer;
        return response;
    }
    if (path == "/halfway" || path == "/stall") {
        Response response = Response::text(QByteArray(200000, 'z'));
        response.mode = path == "/halfway" ? Response::Mode::CloseHalfway : Response::Mode::Stall;
        return response;
    }
    if (path == "/trickle") { // 100 bytes, one every 100 ms: never silent for 0.3 s, done after 10 s
        Response response = Response::text(QByteArray(100, 't'));
        response.mode = Response::Mode::Trickle;
        return response;
    }
    if (path == "/announces-2GiB") {
        Response response = Response::text("x");
        response.announcedLength = qint64(2) * 1024 * 1024 * 1024;
        response.mode = Response::Mode::Stall;
        return response;
    }
    if (path == "/deflate-bomb" || path == "/bad-gzip") {
        const bool isBomb = path == "/deflate-bomb";
        Response response = Response::text(isBomb ? deflateBomb() : QByteArray("this is not gzip at all"));
        response.headers.append({QByteArray("Content-Encoding"), QByteArray(isBomb ? "deflate" : "gzip")});
        return response;
    }
    if (path == "/big")
        return Response::text(QByteArray(3 * 1024 * 1024, 'b'));
    if (path == "/upload")
        return Response::text("收到，谢谢！");
    return Response::text("unknown", 404);
}

} // namespace

class TestHttpClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { m_server = std::make_unique<LoopbackServer>(answer); }
    void cleanup() { m_server.reset(); }
    void getSendsTheRequestSettings();
    void failures_data();
    void failures();
    void refusedConnection();
    void cookiesFollowARedirect();
    void downloadIntoAFileWithProgress();
    void downloadDeadlineFollowsTheAnnouncedSize();
    void abortFromTheProgressCallback();
    void multipartUpload();
    // Last: it ends the application's event loops.
    void programEndingDuringATransfer();

private:
    HttpClient::Options quick() const
    {
        HttpClient::Options options;
        options.transferTimeoutMs = 300;
        options.answerDeadlineMs = 1000;
        options.downloadDeadlineBaseMs = 1000;
        options.minDownloadBytesPerSecond = 1000;
        return options;
    }
    std::unique_ptr<LoopbackServer> m_server;
};

void TestHttpClient::getSendsTheRequestSettings()
{
    HttpClient client(quick());
    QCOMPARE(QString::fromUtf8(client.get(m_server->url(u"/text"_s), 1000)), u"版本|地址@@@@"_s);
    QCOMPARE(m_server->requests().size(), 1);
    QCOMPARE(m_server->requests().first().method, QByteArray("GET"));
    QCOMPARE(m_server->requests().first().headers.value("user-agent"), QByteArray("PluvixAgent"));
}

void TestHttpClient::failures_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<qint64>("maxBytes");
    QTest::addColumn<QString>("error");

    QTest::newRow("answers 500") << u"/500"_s << qint64(1000) << u"服务器返回错误 500 Error"_s;
    QTest::newRow("answers 404") << u"/404"_s << qint64(1000) << u"服务器返回错误 404 Error"_s;
    QTest::newRow("redirects in a loop") << u"/loop"_s << qint64(1000) << u"服务器的重定向次数过多"_s;
    QTest::newRow("never answers") << u"/never"_s << qint64(1000) << u"服务器在 0.3 秒内没有回答"_s;
    QTest::newRow("closes halfway") << u"/halfway"_s << qint64(1000000) << u"服务器在传输中途断开了连接"_s;
    QTest::newRow("stalls halfway") << u"/stall"_s << qint64(1000000) << u"服务器在 0.3 秒内没有回答"_s;
    QTest::newRow("answer too long") << u"/big"_s << qint64(1024 * 1024)
                                     << u"服务器的回答超过 1048576 字节"_s;
    QTest::newRow("announces more than the limit")
        << u"/announces-2GiB"_s << qint64(512) * 1024 * 1024 << u"服务器的回答超过 536870912 字节"_s;
    deflateBomb();
    QTest::newRow("decompression bomb") << u"/deflate-bomb"_s << qint64(512) * 1024 * 1024
                                        << u"服务器发来的压缩数据无法解压：数据已损坏，或解压后大得异常"_s;
    QTest::newRow("damaged gzip") << u"/bad-gzip"_s << qint64(1000000)
                                  << u"服务器发来的压缩数据无法解压：数据已损坏，或解压后大得异常"_s;
    QTest::newRow("trickles") << u"/trickle"_s << qint64(1000) << u"服务器在 1 秒内没有传完回答"_s;
}

void TestHttpClient::failures()
{
    QFETCH(QString, path);
    QFETCH(qint64, maxBytes);
    QFETCH(QString, error);
    HttpClient client(quick());
    QElapsedTimer elapsed;
    elapsed.start();
    try {
        client.get(m_server->url(path), maxBytes);
        QFAIL("no error raised");
    } catch (const LanhengError &raised) {
        QCOMPARE(raised.message(), error);
    }
    // Every failure comes within the client's bounds (a second at most here), not when the server
    // has finished.
    QVERIFY2(elapsed.elapsed() < 5000, QByteArray::number(elapsed.elapsed()));
    QVERIFY(!client.wasAborted());
    // The redirect loop is bounded (Qt may send a request again on a connection the server closed).
    QVERIFY2(m_server->requests().size() <= 2 * (HttpClient::Options{}.maxRedirects + 1),
             QByteArray::number(m_server->requests().size()));
}

void TestHttpClient::refusedConnection()
{
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    HttpClient client(quick());
    try {
        client.get(QUrl(u"http://127.0.0.1:%1/"_s.arg(port)), 1000);
        QFAIL("no error raised");
    } catch (const LanhengError &raised) {
        QCOMPARE(raised.message(), u"无法连接服务器：服务器拒绝了连接（服务没有运行或端口不对）"_s);
    }
}

void TestHttpClient::cookiesFollowARedirect()
{
    HttpClient client(quick());
    QCOMPARE(client.get(m_server->url(u"/login"_s), 1000), QByteArray("session=abc123"));
    QCOMPARE(m_server->requests().size(), 2);
}

void TestHttpClient::downloadIntoAFileWithProgress()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"big.bin"_s);
    HttpClient client(quick());
    qint64 last = -1, total = 0;
    bool monotone = true;
    client.download(m_server->url(u"/big"_s), path, 10 * 1024 * 1024, [&](qint64 received, qint64 expected) {
        monotone = monotone && received >= last;
        last = received;
        total = expected;
    });
    QVERIFY(monotone);
    QCOMPARE(last, qint64(3 * 1024 * 1024));
    QCOMPARE(total, qint64(3 * 1024 * 1024));
    QCOMPARE(QFileInfo(path).size(), qint64(3 * 1024 * 1024));
}

// A download may take the base time and its announced size at the slowest rate accepted: 100 bytes
// at 1000 bytes a second add 0.1 s to the second of the test's base.
void TestHttpClient::downloadDeadlineFollowsTheAnnouncedSize()
{
    QTemporaryDir dir;
    HttpClient client(quick());
    QElapsedTimer elapsed;
    elapsed.start();
    try {
        client.download(m_server->url(u"/trickle"_s), dir.filePath(u"slow.bin"_s), 1000);
        QFAIL("no error raised");
    } catch (const LanhengError &raised) {
        QCOMPARE(raised.message(), u"服务器在 1.1 秒内没有传完回答"_s);
    }
    QVERIFY2(elapsed.elapsed() >= 1000 && elapsed.elapsed() < 5000, QByteArray::number(elapsed.elapsed()));
}

// The window's "取消" arrives while the transfer runs; the progress callback stands in for it.
void TestHttpClient::abortFromTheProgressCallback()
{
    QTemporaryDir dir;
    HttpClient client(quick());
    try {
        client.download(m_server->url(u"/stall"_s), dir.filePath(u"part.bin"_s), 1000000,
                        [&](qint64 received, qint64) {
                            if (received > 0)
                                client.abort();
                        });
        QFAIL("no error raised");
    } catch (const LanhengError &raised) {
        QCOMPARE(raised.message(), HttpClient::kCancelledMessage);
    }
    QVERIFY(client.wasAborted());
    // The client is usable again afterwards.
    QCOMPARE(client.get(m_server->url(u"/after-login"_s), 1000), QByteArray());
    QVERIFY(!client.wasAborted());
}

void TestHttpClient::multipartUpload()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"4711.zip"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Binary content: NUL bytes and a line that looks like a boundary must reach the server as they are.
    const QByteArray bytes = QByteArrayLiteral("PK\x03\x04\x14\0\0\0 zip bytes \r\n--not a boundary\r\n");
    file.write(bytes);
    file.close();

    HttpClient client(quick());
    const QByteArray reply =
        client.postFile(m_server->url(u"/upload"_s), u"file"_s, path, "application/zip", 1000);
    QCOMPARE(QString::fromUtf8(reply), u"收到，谢谢！"_s);
    QCOMPARE(m_server->requests().size(), 1);
    const LoopbackServer::Request &request = m_server->requests().first();
    QCOMPARE(request.method, QByteArray("POST"));
    QVERIFY(request.headers.value("content-type").startsWith("multipart/form-data; boundary="));
    const MultipartFile part = ParseMultipartFile(request);
    QVERIFY2(part.headers.contains("form-data; name=\"file\"; filename=\"4711.zip\""),
             part.headers.constData());
    QVERIFY(part.headers.contains("Content-Type: application/zip"));
    QCOMPARE(part.content, bytes);
}

// Closing the main window during a transfer ends every event loop, the transfer's too: what arrived
// by then is not taken for the answer.
void TestHttpClient::programEndingDuringATransfer()
{
    HttpClient::Options options;
    options.transferTimeoutMs = 10000;
    HttpClient client(options);
    QTimer::singleShot(100, [] { QCoreApplication::exit(0); });
    QElapsedTimer timer;
    timer.start();
    try {
        client.get(m_server->url(u"/never"_s), 1000);
        QFAIL("no error raised");
    } catch (const LanhengError &raised) {
        QCOMPARE(raised.message(), HttpClient::kCancelledMessage);
    }
    QVERIFY(timer.elapsed() < 5000);
}

QTEST_GUILESS_MAIN(TestHttpClient)
#include "tst_httpclient.moc"
