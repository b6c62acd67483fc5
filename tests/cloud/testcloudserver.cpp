/*
 * Plays back scripted HTTP replies over TLS on the loopback address. The socket's bytes gather in
 * its own buffer until readFrom() finds one whole request there; that request is recorded,
 * signalled and passed to answer(), which chooses the reply by path and by how often the path was
 * asked. A test sets its replies with on() before the request comes in. Recorded requests stay
 * until clearRequests(), while replies stay until on() replaces them.
 */
#include "testcloudserver.h"

#include <QSslSocket>
#include <QUrl>

TestCloudServer::TestCloudServer(const QSslConfiguration& configuration, QObject* parent)
    : QObject(parent)
{
    m_server.setSslConfiguration(configuration);
    connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, &TestCloudServer::accept);
}

// The open sockets go with the server; what they report on the way is not heard.
TestCloudServer::~TestCloudServer()
{
    for (QSslSocket* socket : m_server.findChildren<QSslSocket*>())
        socket->disconnect(this);
}

bool TestCloudServer::listen()
{
    // Port 0 lets the system pick a free port, so port(), authority() and url() are of use once
    // this has returned true.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QString TestCloudServer::authority() const
{
    return QStringLiteral("127.0.0.1:%1").arg(port());
}

QString TestCloudServer::url(const QString& path) const
{
    return QStringLiteral("https://") + authority() + path;
}

void TestCloudServer::on(const QByteArray& path, const QList<Reply>& replies)
{
    m_replies.insert(path, replies);
    // A path set a second time starts from the first entry of its new list.
    m_served.remove(path);
}

QList<TestCloudServer::Request> TestCloudServer::requestsTo(const QByteArray& path) const
{
    QList<Request> matching;
    for (const Request& request : m_requests) {
        if (request.path == path)
            matching << request;
    }
    return matching;
}

void TestCloudServer::accept()
{
    while (m_server.hasPendingConnections()) {
        auto* socket = qobject_cast<QSslSocket*>(m_server.nextPendingConnection());
        if (!socket)
            continue;
        connect(socket, &QSslSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QSslSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
        // Bytes decrypted before readyRead was connected raise no further signal, so they are read
        // here.
        readFrom(socket);
    }
}

void TestCloudServer::readFrom(QSslSocket* socket)
{
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    Request request;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    const qsizetype question = request.target.indexOf('?');
    request.path = question < 0 ? request.target : request.target.left(question);
    request.query = question < 0 ? QByteArray() : request.target.mid(question + 1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                   lines[i].mid(colon + 1).trimmed());
    }
    const qsizetype length = request.header("Content-Length").toLongLong();
    // With a 40-byte header and Content-Length 10 the request is whole at 40 + 4 + 10 = 54 bytes.
    // Without that header the length is 0.
    if (buffer.size() < headerEnd + 4 + length)
        return;
    request.body = buffer.mid(headerEnd + 4, length);
    buffer.remove(0, headerEnd + 4 + length);
    m_requests << request;
    emit requestReceived(request);
    // The buffer reference is not used after this call: a dropped connection may remove its entry.
    answer(socket, request);
}

void TestCloudServer::answer(QSslSocket* socket, const Request& request)
{
    const QList<Reply> replies =
        m_replies.value(request.path, {Reply::json("{\"message\":\"Not Found\"}", 404)});
    const int index = m_served.value(request.path, 0);
    // Counted before the mode is looked at, so a silent or dropped reply uses up its turn too.
    // With two replies, a third request has index 2 and gets entry 1 again.
    m_served[request.path] = index + 1;
    const Reply reply = replies.at(qMin<qsizetype>(index, replies.size() - 1));
    if (reply.mode == Reply::Mode::Silent)
        return;
    if (reply.mode == Reply::Mode::Drop) {
        socket->abort();
        return;
    }
    QByteArray response = "HTTP/1.1 " + QByteArray::number(reply.status) + " Status\r\n";
    response += "Content-Length: " +
                QByteArray::number(reply.announcedLength >= 0 ? reply.announcedLength : reply.body.size()) +
                "\r\n";
    response += "Connection: close\r\n";
    for (const auto& [name, value] : reply.headers)
        response += name + ": " + value + "\r\n";
    response += "\r\n" + reply.body;
    socket->write(response);
    // A false length without CutShort leaves the connection open: the client meets the announced
    // length, not a broken transfer.
    if (reply.announcedLength < 0 || reply.mode == Reply::Mode::CutShort)
        socket->disconnectFromHost();
}
