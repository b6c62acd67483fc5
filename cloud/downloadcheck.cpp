/*
 * Turns the size and hash announced in an address reply into expectations, then judges a finished
 * download against them. fromAddressReply() never fails itself: a member it cannot read sets
 * m_unreadable, and verify() later refuses every body for it. verify() runs its cheap tests first
 * and hashes the body last.
 */
#include "downloadcheck.h"

#include <QCryptographicHash>
#include <QJsonValue>
#include <QRegularExpression>

DownloadCheck DownloadCheck::fromAddressReply(const QJsonObject& reply)
{
    DownloadCheck check;
    const QJsonValue size = reply.value(QStringLiteral("size"));
    if (size.isDouble()) {
        const double value = size.toDouble();
        check.m_size = qint64(value);
        // The round trip catches a fraction: 10.5 is cut to 10, and 10 != 10.5 marks it
        // unreadable.
        check.m_unreadable |= value < 0 || double(check.m_size) != value;
    } else if (size.isString()) {
        bool ok = false;
        check.m_size = size.toString().trimmed().toLongLong(&ok);
        // A negative size has to be flagged here, because expectsSize() takes a negative m_size to
        // mean that none was given.
        check.m_unreadable |= !ok || check.m_size < 0;
    } else if (!size.isUndefined() && !size.isNull()) {
        check.m_unreadable = true;
    }

    static const QRegularExpression hex64(QStringLiteral("^[0-9a-fA-F]{64}$"));
    const QJsonValue sha = reply.value(QStringLiteral("sha256"));
    if (sha.isString() && hex64.match(sha.toString().trimmed()).hasMatch())
        check.m_sha256 = sha.toString().trimmed().toLower().toLatin1();
    else if (!sha.isUndefined() && !sha.isNull())
        check.m_unreadable = true;
    return check;
}

DownloadCheck::Verdict DownloadCheck::verify(int status, const QByteArray& body) const
{
    if (status != 200)
        return Verdict::ServerError;
    if (body.isEmpty())
        return Verdict::NetworkError;
    // The storage service's access-denied document.
    if (body.startsWith("<?xml"))
        return Verdict::ServerError;
    if (m_unreadable || body.size() > m_maxBytes)
        return Verdict::ServerError;
    if (expectsSize() && body.size() != m_size)
        return Verdict::ServerError;
    // toHex() writes lower-case digits, so the comparison relies on the toLower() done when the
    // reply was read.
    if (expectsSha256() && QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex() != m_sha256)
        return Verdict::ServerError;
    return Verdict::Accepted;
}
