#pragma once

#include "LanhengError.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

// HTTP for the online services, usable without windows. Each transfer blocks its caller but runs
// an event loop inside, so a window stays live during it and its "取消" can call abort(). Needs a
// QCoreApplication (or QApplication) object.
//
// Every request carries the user agent "PluvixAgent", follows redirects (not from https to http),
// keeps the cookies it is given for the client's life, and fails when no byte arrives for the
// transfer time-out. A server that sends a byte now and then is bounded too: an answer in memory
// must be complete within answerDeadlineMs, a download within a deadline scaled to its announced
// size (to the limit when it announces none). An announced length above the limit is refused
// before the body is read, and at most readBufferBytes wait unread in memory. Failures throw
// LanhengError with a message for the user.
class HttpClient
{
public:
    struct Options
    {
        int transferTimeoutMs = 30000; // without a byte in this time a transfer fails
        int maxRedirects = 10;
        int answerDeadlineMs = 60000;       // get and postFile: the whole answer within this time
        int downloadDeadlineBaseMs = 60000; // download: this time, and the size at the rate below
        qint64 minDownloadBytesPerSecond = 32 * 1024;
        qint64 readBufferBytes = 1024 * 1024;
    };
    // Bytes received so far and expected in all (-1 when the server does not say).
    using Progress = std::function<void(qint64 received, qint64 total)>;

    static inline const QByteArray kUserAgent = QByteArrayLiteral("PluvixAgent");
    static inline const QString kCancelledMessage = QStringLiteral("传输已取消");

    explicit HttpClient(Options options);
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient &) = delete;
    HttpClient &operator=(const HttpClient &) = delete;

    // GET into memory; fails when the body exceeds maxBytes.
    QByteArray get(const QUrl &url, qint64 maxBytes, const Progress &progress = {});
    // GET into a file (created or truncated); fails when the body exceeds maxBytes. On failure the
    // file keeps what had arrived.
    void download(const QUrl &url, const QString &path, qint64 maxBytes, const Progress &progress = {});
    // POST of one file as multipart form data: one part with the field name, the file's name and
    // the content type. Returns the answer's body; fails when it exceeds maxAnswerBytes.
    QByteArray postFile(const QUrl &url, const QString &fieldName, const QString &filePath,
                        const QByteArray &contentType, qint64 maxAnswerBytes);

    // Aborts the running transfer, which then fails with kCancelledMessage. Does nothing between
    // transfers.
    void abort();
    // True when the last transfer ended by abort().
    bool wasAborted() const { return m_aborted; }

private:
    // Takes a piece of the answer; returns the error that stops the transfer, if any.
    using Sink = std::function<std::optional<LanhengError>(const QByteArray &chunk)>;
    void run(QNetworkReply *reply, qint64 maxBytes, const Sink &sink, const Progress &progress,
             bool deadlineBySize = false);
    // The deadline of a download of that many bytes, in ms.
    qint64 downloadDeadlineMs(qint64 bytes) const;
    QNetworkRequest request(const QUrl &url) const;

    Options m_options;
    std::unique_ptr<QNetworkAccessManager> m_manager;
    QPointer<QNetworkReply> m_reply;
    bool m_aborted = false;
};
