#pragma once

#include <QByteArray>
#include <QIODevice>

#include <memory>

// The body of a POST that is read once, from the start to the end, and can never
// be rewound. When a connection closes after the request went out, the network
// library would send the request again from a rewound body; with this body the
// repeat fails (QNetworkReply::ContentReSendError) instead, so a document that
// may already have been received is not sent a second time.
//
// The body is a head, an optional file read as it is sent, and a tail. The file's
// size is taken when the body is made; a file that then ends sooner, or has grown
// when its last byte announced is read, fails the body (fileChanged()).
class OneShotBody : public QIODevice
{
    Q_OBJECT
public:
    explicit OneShotBody(QByteArray head, std::unique_ptr<QIODevice> file = nullptr, QByteArray tail = {},
                         QObject* parent = nullptr);
    ~OneShotBody() override;

    // The number of bytes the body holds, for the Content-Length header.
    qint64 length() const { return m_length; }
    // The file changed its size while it was sent: the body failed.
    bool fileChanged() const { return m_fileChanged; }

    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    bool seek(qint64) override { return false; }
    qint64 bytesAvailable() const override;
    bool atEnd() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_head;
    std::unique_ptr<QIODevice> m_file;
    QByteArray m_tail;
    qint64 m_fileSize = 0; // taken once: the length announced holds it
    qint64 m_length = 0;
    qint64 m_read = 0;
    bool m_fileChanged = false;
};
