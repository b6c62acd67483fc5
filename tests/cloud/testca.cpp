/*
 * Makes a short-lived certificate authority and a server certificate signed by it, using the
 * openssl command-line tool. The constructor does all the work: it writes the files, runs the
 * commands in order and loads the results into Qt objects, leaving a text in m_error if a step
 * fails. After that, one method equips a TLS server with the certificate and another makes the
 * process trust this authority alone.
 */
#include "testca.h"

#include <QFile>
#include <QProcess>

namespace {
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

// serverNames uses openssl's subjectAltName form, such as "DNS:localhost,DNS:other". The request's
// common name is the first entry after its first colon, here "localhost".
TestCa::TestCa(const QString& name, const QString& serverNames)
{
    const QString d = m_dir.path() + QLatin1Char('/');
    QFile ext(d + QStringLiteral("server.ext"));
    if (!ext.open(QIODevice::WriteOnly)) {
        m_error = QStringLiteral("cannot write the extension file");
        return;
    }
    ext.write("basicConstraints=CA:FALSE\n"
              "keyUsage=critical,digitalSignature,keyEncipherment\n"
              "extendedKeyUsage=serverAuth\n"
              "subjectAltName=" +
              serverNames.toLatin1() + "\n");
    // openssl reads this file from another process, so the buffered text must reach the disk
    // first.
    ext.close();

    // -nodes leaves the keys unencrypted, so openssl does not stop to ask for a passphrase.
    const QStringList ecKey = {QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                               QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    // Each command needs files from the ones before it, so && stops at the first failure and
    // m_error keeps that command's message. The extensions go in at the signing step.
    const bool made =
        run(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ecKey +
            QStringList{QStringLiteral("-keyout"), d + QStringLiteral("ca.key"), QStringLiteral("-out"),
                        d + QStringLiteral("ca.crt"), QStringLiteral("-days"), QStringLiteral("2"),
                        QStringLiteral("-subj"), QStringLiteral("/CN=") + name, QStringLiteral("-addext"),
                        QStringLiteral("basicConstraints=critical,CA:TRUE"), QStringLiteral("-addext"),
                        QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")}) &&
        run(QStringList{QStringLiteral("req")} + ecKey +
            QStringList{QStringLiteral("-keyout"), d + QStringLiteral("server.key"), QStringLiteral("-out"),
                        d + QStringLiteral("server.csr"), QStringLiteral("-subj"),
                        QStringLiteral("/CN=") +
                            serverNames.section(QLatin1Char(','), 0, 0).section(QLatin1Char(':'), 1)}) &&
        run({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
             d + QStringLiteral("server.csr"), QStringLiteral("-CA"), d + QStringLiteral("ca.crt"),
             QStringLiteral("-CAkey"), d + QStringLiteral("ca.key"), QStringLiteral("-CAcreateserial"),
             QStringLiteral("-out"), d + QStringLiteral("server.crt"), QStringLiteral("-days"),
             QStringLiteral("2"), QStringLiteral("-extfile"), d + QStringLiteral("server.ext")});
    if (!made)
        return;
    m_certificate = QSslCertificate(readFile(d + QStringLiteral("ca.crt")));
    m_serverCertificate = QSslCertificate(readFile(d + QStringLiteral("server.crt")));
    // The algorithm must match the ec key requested above, or the key comes out null.
    m_serverKey = QSslKey(readFile(d + QStringLiteral("server.key")), QSsl::Ec);
    if (!isValid())
        m_error = QStringLiteral("openssl made no usable certificate");
}

bool TestCa::run(const QStringList& arguments)
{
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"), arguments);
    // waitForFinished also returns false when openssl cannot be started or runs past 60 seconds;
    // the exit code means something only after a normal exit.
    if (!openssl.waitForFinished(60000) || openssl.exitStatus() != QProcess::NormalExit ||
        openssl.exitCode() != 0) {
        m_error = QStringLiteral("openssl %1 failed: %2")
                      .arg(arguments.first(), QString::fromLocal8Bit(openssl.readAllStandardError()));
        return false;
    }
    return true;
}

QSslConfiguration TestCa::serverConfiguration() const
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(m_serverCertificate);
    configuration.setPrivateKey(m_serverKey);
    // The peer here is the client: it is not asked for a certificate, while its own check of the
    // server is unaffected.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    return configuration;
}

// Replaces the list of authorities in the process-wide default, so system ones no longer count.
// Configurations copied earlier keep their old list, so call this before clients connect; nothing
// here restores the previous default.
void TestCa::trustOnly() const
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setCaCertificates({m_certificate});
    QSslConfiguration::setDefaultConfiguration(configuration);
}
