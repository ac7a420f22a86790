#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QUrl>

#include <functional>

class QTcpServer;
class QTcpSocket;

// A small HTTP/1.1 server on 127.0.0.1 for the tests of the online services. It answers in the
// test's own thread (the client's event loop serves it), closes each connection after its answer,
// refuses connections beyond a bound, and stops when destroyed.
class LoopbackServer : public QObject
{
    Q_OBJECT

public:
    struct Request
    {
        QByteArray method;
        QByteArray path;                      // with the query
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };

    struct Response
    {
        enum class Mode {
            Normal,       // the whole answer
            NeverAnswer,  // reads the request and says nothing
            CloseHalfway, // announces the body's length, sends half of it and closes
            Stall,        // announces the body's length, sends half of it and waits
            Trickle,      // announces the body's length and sends it a byte every trickleIntervalMs
        };
        int status = 200;
        QByteArray body;
        qint64 announcedLength = -1; // the Content-Length sent instead of the body's, when set
        int trickleIntervalMs = 100;
        QList<QPair<QByteArray, QByteArray>> headers;
        Mode mode = Mode::Normal;

        static Response text(const QByteArray &body, int status = 200);
        static Response redirect(const QByteArray &location);
    };

    using Handler = std::function<Response(const Request &)>;

    explicit LoopbackServer(Handler handler, int maxRequests = 50);
    ~LoopbackServer() override;

    QUrl url(const QString &path) const;
    // "127.0.0.1:port", an address without a scheme.
    QString address() const;
    const QList<Request> &requests() const { return m_requests; }

private:
    void accept();
    void read(QTcpSocket *socket);

    Handler m_handler;
    int m_maxRequests;
    QTcpServer *m_server;
    QList<Request> m_requests;
    QMap<QTcpSocket *, QByteArray> m_buffers;
    QList<QPointer<QTcpSocket>> m_sockets;
};

// The file part of a multipart form body: its part headers and its content.
struct MultipartFile
{
    QByteArray headers;
    QByteArray content;
};
MultipartFile ParseMultipartFile(const LoopbackServer::Request &request);
