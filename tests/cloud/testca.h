#pragma once

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QString>
#include <QTemporaryDir>

// A throw-away certificate authority made with openssl when the test runs, and a
// server certificate for 127.0.0.1 (or the names given) signed by it. trustOnly()
// makes it the only authority this test process trusts.
class TestCa
{
public:
    explicit TestCa(const QString& name = QStringLiteral("Brenvik Test CA"),
                    const QString& serverNames = QStringLiteral("IP:127.0.0.1,DNS:localhost"));

    bool isValid() const { return !m_certificate.isNull() && !m_serverKey.isNull(); }
    QString error() const { return m_error; }

    QSslCertificate certificate() const { return m_certificate; }
    // A server configuration for 127.0.0.1 with the certificate this authority signed.
    QSslConfiguration serverConfiguration() const;
    void trustOnly() const;

private:
    bool run(const QStringList& arguments);

    QTemporaryDir m_dir;
    QSslCertificate m_certificate;
    QSslCertificate m_serverCertificate;
    QSslKey m_serverKey;
    QString m_error;
};
