#pragma once

#include <QByteArray>
#include <QJsonObject>

// What a downloaded file (a software package, the translation database) must be
// before anything uses it: the body of a 200 answer, not empty, no storage-service
// error document, at most maxBytes() (kMaxBytes unless set lower for its kind), and
// equal in size and SHA-256 to the "size" and "sha256" members of the address reply
// when that reply gives them.
class DownloadCheck
{
public:
    static constexpr qint64 kMaxBytes = 256LL * 1024 * 1024;
    // A translation database: the shipped one is about half a megabyte.
    static constexpr qint64 kMaxTranslationBytes = 16LL * 1024 * 1024;

    enum class Verdict { Accepted, NetworkError, ServerError };

    // The expectations of an address reply; members it does not give are not checked.
    static DownloadCheck fromAddressReply(const QJsonObject& reply);

    // `status` is the HTTP status, 0 when the transfer brought none.
    Verdict verify(int status, const QByteArray& body) const;

    bool expectsSize() const { return m_size >= 0; }
    // The largest file accepted; a file announced larger is refused before it is fetched.
    qint64 maxBytes() const { return m_maxBytes; }
    void setMaxBytes(qint64 bytes) { m_maxBytes = bytes; }
    bool announcedTooLarge() const { return m_size > m_maxBytes; }
    bool expectsSha256() const { return !m_sha256.isEmpty(); }

private:
    qint64 m_size = -1;
    qint64 m_maxBytes = kMaxBytes;
    QByteArray m_sha256; // lower-case hex
    // A member that was given but cannot be read: nothing can match it.
    bool m_unreadable = false;
};
