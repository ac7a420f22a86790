#include "LoopbackServer.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

// Status and body, with no extra headers.
LoopbackServer::Response LoopbackServer::Response::text(const QByteArray &body, int status)
{
    Response response;
    response.status = status;
    response.body = body;
    return response;
}

// A 302 response with an empty body and a Location header.
LoopbackServer::Response LoopbackServer::Response::redirect(const QByteArray &location)
{
    Response response;
    response.status = 302;
    response.headers.append({QByteArrayLiteral("Location"), location});
    return response;
}

LoopbackServer::LoopbackServer(Handler handler, int maxRequests)
    : m_handler(std::move(handler)), m_maxRequests(maxRequests), m_server(new QTcpServer(this))
{
    // Port 0 lets the system choose a free port. address() reads the chosen port back.
    m_server->listen(QHostAddress::LocalHost, 0);
    connect(m_server, &QTcpServer::newConnection, this, &LoopbackServer::accept);
}

LoopbackServer::~LoopbackServer()
{
    m_server->close();
    // QPointer skips sockets that have already been deleted.
    for (const QPointer<QTcpSocket> &socket : std::as_const(m_sockets)) {
        if (socket)
            socket->abort();
    }
}

QUrl LoopbackServer::url(const QString &path) const
{
    // The path is appended as given, so it must begin with '/'.
    return QUrl(QStringLiteral("http://%1%2").arg(address(), path));
}

QString LoopbackServer::address() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_server->serverPort());
}

void LoopbackServer::accept()
{
    // Drains every pending connection. Each socket is given this object as its parent and is
    // listed for the destructor.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        m_sockets.append(socket);
        // Counts finished requests, not connections. With maxRequests 500, connections are
        // accepted until 500 requests have been recorded.
        if (m_requests.size() >= m_maxRequests) {
            socket->abort();
            continue;
        }
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
    }
}

void LoopbackServer::read(QTcpSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    // Waits for the blank line that ends the headers. Until then, the buffer just grows.
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    Request request;
    // Splitting on '\n' leaves a '\r' at the end of each line, which trimmed() removes. Header
    // names are lowercased for lookup.
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.path = first.value(1);
    for (qsizetype k = 1; k < lines.size(); ++k) {
        const qsizetype colon = lines[k].indexOf(':');
        if (colon > 0)
            request.headers.insert(lines[k].left(colon).trimmed().toLower(),
                                   lines[k].mid(colon + 1).trimmed());
    }
    // No Content-Length means no body. Example: headers ending at offset 100 with length 20 need
    // 124 bytes before the request is handled.
    const qsizetype length = request.headers.value("content-length", "0").toLongLong();
    if (buffer.size() < headerEnd + 4 + length)
        return;
    request.body = buffer.mid(headerEnd + 4, length);
    // One request per connection: the buffer is dropped and further bytes are ignored, which
    // matches the "Connection: close" sent back.
    m_buffers.remove(socket);
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    m_requests.append(request);

    const Response response = m_handler(request);
    // The request stays recorded, and the socket stays open until the client gives up or the
    // destructor aborts it.
    if (response.mode == Response::Mode::NeverAnswer)
        return;
    // announcedLength ≥ 0 lets the Content-Length header differ from the bytes actually sent.
    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(response.status) + (response.status < 400 ? " OK" : " Error") +
        "\r\nContent-Length: " +
        QByteArray::number(response.announcedLength >= 0 ? response.announcedLength : response.body.size()) +
        "\r\nConnection: close\r\n";
    for (const auto &[name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    head += "\r\n";
    socket->write(head);
    if (response.mode == Response::Mode::Trickle) {
        // The timer is a child of the socket, so it goes when the socket does. The shared counter
        // carries the position across ticks, and one byte goes out per tick before a close.
        auto *timer = new QTimer(socket);
        auto sent = std::make_shared<qsizetype>(0);
        connect(timer, &QTimer::timeout, socket, [socket, timer, sent, body = response.body] {
            if (*sent >= body.size()) {
                timer->stop();
                socket->disconnectFromHost();
                return;
            }
            socket->write(body.mid((*sent)++, 1));
        });
        timer->start(response.trickleIntervalMs);
        return;
    }
    if (response.mode == Response::Mode::Normal) {
        socket->write(response.body);
        socket->disconnectFromHost();
    } else {
        // Sends half the body and flushes it. CloseHalfway then closes the connection, and the
        // remaining mode leaves it open.
        socket->write(response.body.left(response.body.size() / 2));
        socket->flush();
        if (response.mode == Response::Mode::CloseHalfway)
            socket->disconnectFromHost();
    }
}

// Returns the first part's headers and content, or an empty result when there is no boundary or a
// marker is missing.
MultipartFile ParseMultipartFile(const LoopbackServer::Request &request)
{
    const QByteArray type = request.headers.value("content-type");
    const qsizetype at = type.indexOf("boundary=");
    if (at < 0)
        return {};
    QByteArray boundary = type.mid(at + 9);
    // A quoted boundary loses its quotes.
    if (boundary.startsWith('"'))
        boundary = boundary.mid(1, boundary.indexOf('"', 1) - 1);
    const QByteArray delimiter = "--" + boundary;
    const qsizetype start = request.body.indexOf(delimiter);
    const qsizetype headersStart = request.body.indexOf("\r\n", start) + 2;
    const qsizetype headersEnd = request.body.indexOf("\r\n\r\n", headersStart);
    // The part ends at CRLF plus the delimiter, and that CRLF is not part of the content.
    const qsizetype end = request.body.indexOf("\r\n" + delimiter, headersEnd);
    if (start < 0 || headersEnd < 0 || end < 0)
        return {};
    return {request.body.mid(headersStart, headersEnd - headersStart),
            request.body.mid(headersEnd + 4, end - headersEnd - 4)};
}
