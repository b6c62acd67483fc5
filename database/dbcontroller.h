#pragma once

#include <QObject>
#include <QString>

// Every patient-database operation. One instance lives on its
// own thread for the facade's whole life and stores what the synchronisation hands
// over; other instances run the initialisation on job threads of their own; the rest
// are static operations called on the caller's thread.
class DbController : public QObject
{
    Q_OBJECT
public:
    explicit DbController(QString dataDir, QObject* parent = nullptr);
    ~DbController() override;

    QString dataDir() const { return m_dataDir; }
    bool isWorking() const;

    // --- The database file ---
    // "1fc772e13bdba3fa5e142a8e26d9c21c.sqlite": MD5 of "Patients_client_v2.0".
    static QString databaseFileName();
    // <dataDir>/Databases/1fc772e13bdba3fa5e142a8e26d9c21c.sqlite
    static QString databaseFilePath(const QString& dataDir);

    // --- Column names ---
    // The 64 `results` columns that a synchronised result fills, joined with ",".
    static QString createResultsColNames();
    // Always empty; nothing calls it.
    static QString createInfoColNames();

    // --- Field cipher ---
    // Lower-case hexadecimal of the value's UTF-8 bytes XORed with the key stream of
    // the passphrase (common/keystream.h). An empty value gives an empty (null) text.
    static QString encryptField(const QString& value, const QString& passphrase);
    // The plain text of a value that encryptField produced; any other value comes back
    // unchanged: empty, "-", odd length, a non-hexadecimal character, and also hex
    // text whose deciphered bytes are not text encryptField could have enciphered
    // (not UTF-8, or holding a control character other than tab, LF and CR), which
    // is how a plain "1234" written before the encipherment reads back as "1234".
    static QString decryptField(QString value, QString passphrase);
    // The test decryptField applies: true when `value` is field-cipher text of some
    // text under `passphrase`.
    static bool isFieldCipherText(const QString& value, const QString& passphrase);

    // --- Legacy import ---
    // Copies the results of the legacy databases "Patients_client" and
    // "Patients_client_v1.1" in <dataDir>/Databases into the current database and
    // deletes each legacy file (and its .ini) whose copy was committed. Synchronous.
    static void dbUpdateOldDB(QString dataDir);

public slots:
    void processData();
    void processFrameData();
    // Opens, creates or migrates the patient database; ends with
    // finished(status): empty when the file is current, otherwise the reason.
    void initializeDatabase();

signals:
    // Status of the job that just ended; empty on success.
    void finished(QString status);

private:
    QString m_dataDir;
};
