/*
 * Runs blocking HTTP transfers for the services on one QNetworkAccessManager that lives as long as
 * the client. get, download and postFile each start a reply and hand it to run with a sink that
 * takes the answer piece by piece. run spins a local event loop, enforces the size limit and the
 * whole-answer deadline, and afterwards turns the reply's outcome into one LanhengError. m_reply
 * marks the running transfer, so abort() can reach it from a handler called inside that loop, and
 * a second transfer started meanwhile is refused.
 */
#include "HttpClient.h"

#include "LanhengError.h"
#include "platform/FileErrors.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <limits>

HttpClient::HttpClient(Options options)
    : m_options(options), m_manager(std::make_unique<QNetworkAccessManager>())
{
    // Cookies live as long as the client: a server may set one on the check and want it back.
    m_manager->setCookieJar(new QNetworkCookieJar(m_manager.get()));
}

HttpClient::HttpClient() : HttpClient(Options{}) {}

HttpClient::~HttpClient() = default;

QNetworkRequest HttpClient::request(const QUrl &url) const
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, kUserAgent);
    // Redirects from https to http are not followed; the reply then ends with
    // InsecureRedirectError, which run turns into its own message.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(m_options.maxRedirects);
    // This aborts the reply after that long without a byte; run reports it as a time-out.
    request.setTransferTimeout(m_options.transferTimeoutMs);
    return request;
}

QByteArray HttpClient::get(const QUrl &url, qint64 maxBytes, const Progress &progress)
{
    QByteArray body;
    run(
        m_manager->get(request(url)), maxBytes,
        [&](const QByteArray &chunk) -> std::optional<LanhengError> {
            body += chunk;
            return std::nullopt;
        },
        progress);
    return body;
}

void HttpClient::download(const QUrl &url, const QString &path, qint64 maxBytes, const Progress &progress)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw FileWriteError(path, file.errorString());
    // On a LanhengError the file is closed holding what had arrived and the error passes on; the
    // file is not removed.
    try {
        run(
            m_manager->get(request(url)), maxBytes,
            [&](const QByteArray &chunk) -> std::optional<LanhengError> {
                // A short write stops the transfer: the returned error aborts the reply and run
                // rethrows it.
                if (file.write(chunk) == chunk.size())
                    return std::nullopt;
                return FileWriteError(path, file.errorString());
            },
            progress, true);
    } catch (const LanhengError &) {
        file.close();
        throw;
    }
    // Writes are buffered, so a failed flush is the last place a full disk shows before the
    // download counts as written.
    if (!file.flush())
        throw FileWriteError(path, file.errorString());
}

QByteArray HttpClient::postFile(const QUrl &url, const QString &fieldName, const QString &filePath,
                                const QByteArray &contentType, qint64 maxAnswerBytes)
{
    auto *multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    // The file is a child of the multipart, so deleting the multipart on an open failure deletes
    // the file too.
    auto *file = new QFile(filePath, multiPart);
    if (!file->open(QIODevice::ReadOnly)) {
        // The error is built before the delete, while the QFile it reads its text from still
        // exists.
        const LanhengError error = FileReadError(filePath, *file);
        delete multiPart;
        throw error;
    }
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"")
                       .arg(fieldName, QFileInfo(*file).fileName()));
    part.setBodyDevice(file);
    multiPart->append(part);
    QNetworkReply *reply = m_manager->post(request(url), multiPart);
    // Parented to the reply, the multipart and its file live for the whole upload; run deletes the
    // reply and with it both, also when it refuses the transfer.
    multiPart->setParent(reply);

    QByteArray body;
    run(reply, maxAnswerBytes,
        [&](const QByteArray &chunk) -> std::optional<LanhengError> {
            body += chunk;
            return std::nullopt;
        },
        {});
    return body;
}

void HttpClient::abort()
{
    // Only a running transfer is aborted; m_aborted lets run report the cancellation rather than
    // the reply's OperationCanceledError.
    if (m_reply) {
        m_aborted = true;
        m_reply->abort();
    }
}

qint64 HttpClient::downloadDeadlineMs(qint64 bytes) const
{
    // The rate is kept at least 1 so nothing divides by zero, and the size is split into whole
    // seconds and a remainder so bytes * 1000 is never formed. With the defaults, 10485760 bytes
    // give 60000 + 320 * 1000 + 0 = 380000 ms.
    const qint64 rate = qMax<qint64>(m_options.minDownloadBytesPerSecond, 1);
    return m_options.downloadDeadlineBaseMs + qMax<qint64>(bytes, 0) / rate * 1000 +
           qMax<qint64>(bytes, 0) % rate * 1000 / rate;
}

void HttpClient::run(QNetworkReply *reply, qint64 maxBytes, const Sink &sink, const Progress &progress,
                     bool deadlineBySize)
{
    // A second call can come from a handler run inside the loop below; its reply is aborted and
    // deleted here, and the running transfer is left alone.
    if (m_reply) {
        reply->abort();
        delete reply;
        throw LanhengError(QStringLiteral("另一个传输正在进行"));
    }
    m_reply = reply;
    m_aborted = false;

    // What the network has received and this loop has not yet read stays within this bound; the
    // connection waits meanwhile.
    reply->setReadBufferSize(m_options.readBufferBytes);

    qint64 received = 0;
    bool tooLarge = false;
    std::optional<LanhengError> sinkError;
    bool pastDeadline = false;
    // Reads all that waits, and takes nothing more once any stop is set. Exactly maxBytes passes:
    // with maxBytes 100, pieces of 60 and 40 reach the sink, but one more byte makes 101 and
    // aborts without reaching it.
    const auto take = [&] {
        if (tooLarge || sinkError || pastDeadline || !reply->isOpen())
            return;
        const QByteArray chunk = reply->readAll();
        received += chunk.size();
        if (received > maxBytes) {
            tooLarge = true;
            reply->abort();
        } else if (!chunk.isEmpty()) {
            sinkError = sink(chunk);
            if (sinkError)
                reply->abort();
        }
    };
    QEventLoop loop;
    // The time-out of the request counts only silence; this bounds the whole answer.
    QElapsedTimer started;
    started.start();
    // A download starts with the deadline for maxBytes, the most it may receive; get and postFile
    // use the fixed answer deadline.
    qint64 deadlineMs = deadlineBySize ? downloadDeadlineMs(maxBytes) : m_options.answerDeadlineMs;
    QTimer deadline;
    deadline.setSingleShot(true);
    // The reply is the context, so this connection ends when the reply is deleted below.
    QObject::connect(&deadline, &QTimer::timeout, reply, [&] {
        pastDeadline = true;
        reply->abort();
    });
    deadline.start(int(qMin<qint64>(deadlineMs, std::numeric_limits<int>::max())));
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&] {
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        if (!announced.isValid() || tooLarge)
            return;
        // A length above the limit is refused before anything of the body is read.
        if (announced.toLongLong() > maxBytes) {
            tooLarge = true;
            reply->abort();
            return;
        }
        // The deadline is recomputed for the announced length and still counted from the start.
        // Announcing 1 MiB with the defaults gives 60000 + 32000 = 92000 ms; if 5000 ms have
        // passed, the timer restarts for 87000 ms.
        if (deadlineBySize) {
            deadlineMs = downloadDeadlineMs(announced.toLongLong());
            const qint64 left = qMax<qint64>(deadlineMs - started.elapsed(), 0);
            deadline.start(int(qMin<qint64>(left, std::numeric_limits<int>::max())));
        }
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, take);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [&](qint64 done, qint64 total) {
        // Progress is no longer reported once the transfer is being stopped for size or a sink
        // error.
        if (progress && !tooLarge && !sinkError)
            progress(done, total);
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The window's events, its "取消" among them, are handled while the transfer runs.
    if (!reply->isFinished())
        loop.exec();
    // The loop also ends when the program is ending (QCoreApplication::exit ends every loop): what
    // arrived so far is not the whole answer, so the transfer counts as cancelled.
    if (!reply->isFinished()) {
        m_aborted = true;
        reply->abort();
    }
    // Collects bytes that arrived after the last readyRead.
    take();

    // Everything the checks below need is read off the reply here, since it is deleted before they
    // run.
    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = reply->errorString();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    const QVariant declaredLength = reply->header(QNetworkRequest::ContentLengthHeader);
    // The final length check uses this: Content-Length counts the bytes sent, while received
    // counts bytes after Qt inflates a compressed answer, so only an answer without
    // Content-Encoding is compared; one announcing 1000 bytes that delivers 600 fails as a dropped
    // connection.
    const bool encoded = reply->hasRawHeader("Content-Encoding");
    m_reply = nullptr;
    delete reply;

    // Each stop above aborts the reply, which Qt reports as OperationCanceledError, so these
    // causes are checked before the reply's error, which would otherwise turn each of them into a
    // time-out message.
    if (m_aborted)
        throw LanhengError(kCancelledMessage);
    if (tooLarge)
        throw LanhengError(QStringLiteral("服务器的回答超过 %1 字节").arg(maxBytes));
    if (sinkError)
        throw *sinkError;
    if (pastDeadline)
        throw LanhengError(QStringLiteral("服务器在 %1 秒内没有传完回答").arg(double(deadlineMs) / 1000.0));
    // The HTTP status comes before the network error so a 404 or 500 is shown with its reason;
    // trimmed() drops the trailing blank when the reason phrase is empty.
    if (status >= 400)
        throw LanhengError(QStringLiteral("服务器返回错误 %1 %2").arg(status).arg(reason).trimmed());
    switch (error) {
    case QNetworkReply::NoError:
        break;
    // The program's own aborts were reported above, so a cancellation left here comes from the
    // request's transfer time-out.
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TimeoutError:
        throw LanhengError(
            QStringLiteral("服务器在 %1 秒内没有回答").arg(double(m_options.transferTimeoutMs) / 1000.0));
    case QNetworkReply::TooManyRedirectsError:
        throw LanhengError(QStringLiteral("服务器的重定向次数过多"));
    case QNetworkReply::InsecureRedirectError:
        throw LanhengError(QStringLiteral("服务器重定向到了不安全的地址"));
    case QNetworkReply::RemoteHostClosedError:
        throw LanhengError(QStringLiteral("服务器在传输中途断开了连接"));
    case QNetworkReply::ConnectionRefusedError:
        throw LanhengError(QStringLiteral("无法连接服务器：服务器拒绝了连接（服务没有运行或端口不对）"));
    case QNetworkReply::HostNotFoundError:
        throw LanhengError(QStringLiteral("无法连接服务器：找不到服务器的地址，请检查网络连接"));
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
        throw LanhengError(QStringLiteral("无法连接服务器：网络不可用，请检查网络连接"));
    case QNetworkReply::SslHandshakeFailedError:
        throw LanhengError(QStringLiteral("无法与服务器建立安全连接（证书或加密协商失败）"));
    default:
        // A compressed answer that does not inflate, or inflates far beyond its size (a
        // decompression bomb), is refused by Qt with an English text.
        if (encoded && (error == QNetworkReply::ProtocolFailure ||
                        errorText.startsWith(QLatin1String("Decompression failed"))))
            throw LanhengError(QStringLiteral("服务器发来的压缩数据无法解压：数据已损坏，或解压后大得异常"));
        throw LanhengError(QStringLiteral("网络错误：%1").arg(errorText));
    }
    // A connection closed early can look like a normal end; the announced length tells.
    if (!encoded && declaredLength.isValid() && declaredLength.toLongLong() != received)
        throw LanhengError(QStringLiteral("服务器在传输中途断开了连接"));
}
