#pragma once

#include <QString>

// The PIN login: the recovery code derived from the PIN, and the two login files.
// Only the SHA-256 digest of the recovery code is kept as a check value
// ("system.cache" in the settings folder); "configstore.bin" in the databases
// folder holds the code scrambled with the field-cipher key stream.
class PinLogin
{
public:
    PinLogin(const QString& settingsDir, const QString& patientsDir);

    // Writes the login files and returns the recovery code for `pin`; an empty text
    // when system.cache could not be written (the PIN is then not set).
    QString generatePUK(const QString& pin);
    bool checkPIN(const QString& enteredPIN) const;
    bool checkPUK(const QString& enteredPUK) const;
    // True when a login file is in force. A system.cache that cannot be read or is
    // no check value is set aside as "system.cache.damaged" (".damaged.2" and so on when
    // earlier ones are kept there) and counts as none, so that a new PIN is set as at
    // first start.
    bool checkifLoginFileExists();
    // A damaged login file was set aside since the program started.
    bool loginFileWasDamaged() const { return m_loginFileDamaged; }

    bool encryptContentToFile(const QString& path, const QString& passphrase, const QString& content);
    QString decryptFileToString(const QString& path, const QString& passphrase) const;

private:
    QString systemCachePath() const;
    QString configStorePath() const;
    bool systemCacheHolds(const QString& recoveryCode) const;

    QString m_settingsDir;
    QString m_patientsDir;
    bool m_verbose = false;
    bool m_loginFileDamaged = false;
};
