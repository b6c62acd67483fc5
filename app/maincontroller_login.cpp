// The PIN login: the recovery code derived from the PIN, and the two login files.
// Only the SHA-256 digest of the recovery code is kept as a check value
// ("system.cache"); "configstore.bin" holds the code scrambled with the field-cipher
// key stream.
#include "maincontroller.h"

#include "deploymentsettings.h"
#include "keystream.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {
constexpr int kRecoveryCodeLength = 12;
constexpr int kDigestLength = 32;

QString recoveryCodeFor(const QString& pin)
{
    const QByteArray digest = QCryptographicHash::hash((DeploymentSettings::recoverySalt() + pin).toUtf8(),
                                                       QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toHex().left(kRecoveryCodeLength)).toUpper();
}

QByteArray checkValueOf(const QString& recoveryCode)
{
    return QCryptographicHash::hash(recoveryCode.toUtf8(), QCryptographicHash::Sha256);
}
} // namespace

QString MainController::systemCachePath() const
{
    return m_settingsDir + QStringLiteral("system.cache");
}

QString MainController::configStorePath() const
{
    return m_patientsDir + QStringLiteral("/Databases/configstore.bin");
}

QString MainController::generatePUK(QString pin)
{
    const QString code = recoveryCodeFor(pin);

    // Written whole or not at all: a failed write leaves an earlier PIN working and
    // must not show a code that no check would accept.
    QSaveFile cache(systemCachePath());
    const QByteArray checkValue = checkValueOf(code);
    if (!cache.open(QIODevice::WriteOnly) || cache.write(checkValue) != checkValue.size() ||
        !cache.commit()) {
        qWarning().noquote() << "[Main Controller - generatePUK] Could not write system.cache to:"
                             << systemCachePath();
        return QString();
    }

    QDir().mkpath(m_patientsDir + QStringLiteral("/Databases"));
    if (!encryptContentToFile(configStorePath(), DeploymentSettings::fieldCipherPassphrase(), code))
        qWarning().noquote() << "[Main Controller - generatePUK] Could not write configstore.bin to:"
                             << configStorePath();
    return code;
}

bool MainController::systemCacheHolds(const QString& recoveryCode) const
{
    QFile cache(systemCachePath());
    if (!cache.open(QIODevice::ReadOnly)) {
        if (m_verbose)
            qDebug().noquote() << "[Main Controller] Could not open system.cache for reading:"
                               << systemCachePath();
        return false;
    }
    // One byte more than a digest is enough to tell a longer file apart.
    return cache.read(kDigestLength + 1) == checkValueOf(recoveryCode);
}

bool MainController::checkPIN(QString enteredPIN)
{
    return systemCacheHolds(recoveryCodeFor(enteredPIN));
}

bool MainController::checkPUK(QString enteredPUK)
{
    return systemCacheHolds(enteredPUK.trimmed());
}

bool MainController::checkifLoginFileExists() const
{
    return QFileInfo(systemCachePath()).isFile();
}

bool MainController::encryptContentToFile(QString path, QString passphrase, QString content)
{
    const QByteArray scrambled = KeyStream::apply(content.toUtf8(), passphrase);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (m_verbose)
            qDebug() << "[Main Controller] Cannot open file for writing.";
        return false;
    }
    return file.write(scrambled) == scrambled.size();
}

QString MainController::decryptFileToString(QString path, QString passphrase)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (m_verbose)
            qDebug().noquote() << "[Main Controller] Cannot open file for reading:" << path;
        return QString();
    }
    return QString::fromUtf8(KeyStream::apply(file.readAll(), passphrase));
}
