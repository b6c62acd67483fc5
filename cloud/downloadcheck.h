#pragma once

#include <QByteArray>
#include <QJsonObject>

// What a downloaded file (a software package, the translation database) must be
// before anything uses it: the body of a 200 answer, not empty, no storage-service
// error document, at most kMaxBytes, and equal in size and SHA-256 to the "size" and
// "sha256" members of the address reply when that reply gives them.
class DownloadCheck
{
public:
    static constexpr qint64 kMaxBytes = 256LL * 1024 * 1024;

    enum class Verdict { Accepted, NetworkError, ServerError };

    // The expectations of an address reply; members it does not give are not checked.
    static DownloadCheck fromAddressReply(const QJsonObject& reply);

    // `status` is the HTTP status, 0 when the transfer brought none.
    Verdict verify(int status, const QByteArray& body) const;

    bool expectsSize() const { return m_size >= 0; }
    bool expectsSha256() const { return !m_sha256.isEmpty(); }

private:
    qint64 m_size = -1;
    QByteArray m_sha256; // lower-case hex
    // A member that was given but cannot be read: nothing can match it.
    bool m_unreadable = false;
};
