#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QSslConfiguration>
#include <QSslServer>
#include <QString>

#include <functional>

class QSslSocket;

// A small HTTPS server on 127.0.0.1 for the cloud tests: it records every request
// and answers each path with the replies a test gave it, in turn (the last one
// again once the others are used up). A path nobody set answers 404.
class TestCloudServer : public QObject
{
    Q_OBJECT
public:
    struct Request
    {
        QByteArray method;
        QByteArray target; // path and query, as sent
        QByteArray path;   // without the query
        QByteArray query;
        QHash<QByteArray, QByteArray> headers; // lower-case names
        QByteArray body;
        QByteArray header(const char* name) const { return headers.value(QByteArray(name).toLower()); }
    };
    struct Reply
    {
        enum class Mode { Answer, Silent, Drop, CutShort };
        int status = 200;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        Mode mode = Mode::Answer;
        // Announces another body length than the one sent (the rest never comes).
        qint64 announcedLength = -1;

        static Reply json(const QByteArray& body, int status = 200) { return {status, body, {}}; }
        static Reply silent() { return {200, {}, {}, Mode::Silent}; }
        static Reply drop() { return {200, {}, {}, Mode::Drop}; }
        // Announces `missing` bytes more than `body`, sends the body and closes: the
        // answer breaks off part of the way through.
        static Reply cutShort(const QByteArray& body, qint64 missing = 100)
        {
            return {200, body, {}, Mode::CutShort, body.size() + missing};
        }
        static Reply redirect(const QString& location)
        {
            return {302, {}, {{"Location", location.toUtf8()}}};
        }
    };

    explicit TestCloudServer(const QSslConfiguration& configuration, QObject* parent = nullptr);
    ~TestCloudServer() override;

    bool listen();
    quint16 port() const { return m_server.serverPort(); }
    // "127.0.0.1:<port>", as a host setting names it.
    QString authority() const;
    QString url(const QString& path) const;

    void on(const QByteArray& path, const QList<Reply>& replies);
    void on(const QByteArray& path, const Reply& reply) { on(path, QList<Reply>{reply}); }

    const QList<Request>& requests() const { return m_requests; }
    QList<Request> requestsTo(const QByteArray& path) const;
    void clearRequests() { m_requests.clear(); }

signals:
    void requestReceived(const TestCloudServer::Request& request);

private:
    void accept();
    void readFrom(QSslSocket* socket);
    void answer(QSslSocket* socket, const Request& request);

    QSslServer m_server;
    QMap<QByteArray, QList<Reply>> m_replies;
    QHash<QByteArray, int> m_served;
    QList<Request> m_requests;
    QHash<QSslSocket*, QByteArray> m_buffers;
};
