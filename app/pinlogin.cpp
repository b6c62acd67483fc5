/*
 * Turns a PIN into a recovery code and checks either of them against one stored digest.
 * generatePUK writes the digest of the code to system.cache and the enciphered code to
 * configstore.bin. checkPIN derives the code again while checkPUK takes it as typed, and both end
 * in systemCacheHolds. checkifLoginFileExists tells whether a usable digest is there and moves a
 * damaged one out of the way.
 */
#include "pinlogin.h"

#include "deploymentsettings.h"
#include "keystream.h"
#include "setaside.h"
#include "wholefile.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
constexpr int kRecoveryCodeLength = 12;
constexpr int kDigestLength = 32;

QString recoveryCodeFor(const QString& pin)
{
    // The code depends on the salt as well as the PIN, so a changed salt makes every stored check
    // value stop matching.
    const QByteArray digest = QCryptographicHash::hash((DeploymentSettings::recoverySalt() + pin).toUtf8(),
                                                       QCryptographicHash::Sha256);
    // The 32 bytes give 64 hex digits, of which the first 12 are kept in upper case: a digest
    // starting with 0a1f gives a code starting with 0A1F.
    return QString::fromLatin1(digest.toHex().left(kRecoveryCodeLength)).toUpper();
}

QByteArray checkValueOf(const QString& recoveryCode)
{
    return QCryptographicHash::hash(recoveryCode.toUtf8(), QCryptographicHash::Sha256);
}
} // namespace

PinLogin::PinLogin(const QString& settingsDir, const QString& patientsDir)
    : m_settingsDir(settingsDir)
    , m_patientsDir(patientsDir)
{}

QString PinLogin::systemCachePath() const
{
    return m_settingsDir + QStringLiteral("system.cache");
}

QString PinLogin::configStorePath() const
{
    return m_patientsDir + QStringLiteral("/Databases/configstore.bin");
}

QString PinLogin::generatePUK(const QString& pin)
{
    const QString code = recoveryCodeFor(pin);

    // Written whole or not at all: a failed write leaves an earlier PIN working and
    // must not show a code that no check would accept.
    QString error;
    // Comes before configstore.bin, so when this write fails both files stay as they were and the
    // empty result tells the caller that no code was set.
    if (!WholeFile::write(systemCachePath(), checkValueOf(code), &error)) {
        qWarning().noquote() << "[Main Controller - generatePUK] Could not write system.cache to:"
                             << systemCachePath() + ':' << WholeFile::cause(error);
        return QString();
    }

    QDir().mkpath(m_patientsDir + QStringLiteral("/Databases"));
    // A failure here is only logged, because checking a PIN or a code needs system.cache alone.
    if (!encryptContentToFile(configStorePath(), DeploymentSettings::fieldCipherPassphrase(), code))
        qWarning().noquote() << "[Main Controller - generatePUK] Could not write configstore.bin to:"
                             << configStorePath();
    return code;
}

bool PinLogin::systemCacheHolds(const QString& recoveryCode) const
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

bool PinLogin::checkPIN(const QString& enteredPIN) const
{
    return systemCacheHolds(recoveryCodeFor(enteredPIN));
}

bool PinLogin::checkPUK(const QString& enteredPUK) const
{
    // Only blanks around the code are forgiven; the digest is taken over the exact characters,
    // including their case.
    return systemCacheHolds(enteredPUK.trimmed());
}

bool PinLogin::checkifLoginFileExists()
{
    const QString path = systemCachePath();
    if (!QFileInfo::exists(path))
        return false;
    QFile cache(path);
    // Reading up to 33 bytes tells the sizes apart: a 40-byte file yields 33 and a cut one fewer
    // than 32, and both count as damaged. So does a folder of that name.
    if (QFileInfo(path).isFile() && cache.open(QIODevice::ReadOnly) &&
        cache.read(kDigestLength + 1).size() == kDigestLength)
        return true;
    // Closed before it is set aside, since Windows can refuse to move an open file.
    cache.close();
    // The PIN guards the screens, not the enciphered data: a file nobody can check
    // against would lock the user out for good.
    if (SetAside::keep(path, QStringLiteral(".damaged")).isEmpty()) {
        qWarning().noquote() << "[Main Controller] The login file is damaged and could not be set aside";
        // The file is still in place, so a login counts as existing and no new PIN is asked for.
        return true;
    }
    qWarning().noquote()
        << "[Main Controller] The login file is damaged; it was set aside and a new PIN is asked for";
    m_loginFileDamaged = true;
    return false;
}

bool PinLogin::encryptContentToFile(const QString& path, const QString& passphrase, const QString& content)
{
    // Written whole or not at all: a failed write leaves the earlier file as it was.
    QString error;
    if (WholeFile::write(path, KeyStream::apply(content.toUtf8(), passphrase), &error))
        return true;
    if (m_verbose)
        qDebug().noquote() << "[Main Controller] Cannot write" << path + ':' << WholeFile::cause(error);
    return false;
}

QString PinLogin::decryptFileToString(const QString& path, const QString& passphrase) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (m_verbose)
            qDebug().noquote() << "[Main Controller] Cannot open file for reading:" << path;
        // An empty string also stands for an empty file; callers cannot tell the two apart.
        return QString();
    }
    // The same operation enciphers and deciphers, so the passphrase has to be the one used for
    // writing.
    return QString::fromUtf8(KeyStream::apply(file.readAll(), passphrase));
}
