#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The pairing-challenge cipher. Byte form: version 3, a flags byte
// (1 compressed, 2 checksum, 4 SHA-1 digest), then the body enciphered with a
// chained XOR over the eight key bytes. The body is one random byte, the integrity
// field (nothing, a big-endian CRC-16 of ISO 3309, or a SHA-1 digest) and the
// payload (qCompress level 9 output when flag 1 is set). The text forms are Base64.
//
// Objects encipher with automatic compression and the checksum, and decipher
// whatever the flags announce. Every failure returns an empty result and sets
// `lastStatus`; nothing throws. Deciphered compressed payloads are inflated with a
// bound (BtCompression::kMaxFrameSize), so a hostile cipher text cannot exhaust memory.
//
// The pairing key is a deployment setting (DeploymentSettings::pairingKey()); the
// caller passes it with setKey.
class CommunicationEncryption
{
public:
    enum CompressionPolicy { CompressionAuto = 0, CompressionAlways = 1, CompressionNever = 2 };
    enum IntegrityMode { IntegrityNone = 0, IntegrityChecksum = 1, IntegrityHash = 2 };
    enum Status { StatusOk = 0, StatusNoKey = 1, StatusUnknownVersion = 2, StatusIntegrityFailed = 3 };
    enum Flag { FlagCompressed = 0x01, FlagChecksum = 0x02, FlagHash = 0x04 };
    static constexpr char kVersion = 3;

    CommunicationEncryption();
    explicit CommunicationEncryption(quint64 key);

    void setKey(quint64 key);
    void splitKey();

    QByteArray encryptToByteArray(QByteArray plaintext);
    QByteArray encryptToByteArray(const QString& plaintext);
    QString encryptToString(QByteArray plaintext);
    QString encryptToString(const QString& plaintext);

    QByteArray decryptToByteArray(QByteArray cipher);
    QByteArray decryptToByteArray(const QString& cipher);
    QString decryptToString(QByteArray cipher);
    QString decryptToString(const QString& cipher);

    // Outcome of the last operation (Status).
    int lastStatus() const { return m_lastStatus; }
    int compressionPolicy() const { return m_compressionPolicy; }
    int integrityMode() const { return m_integrityMode; }
    quint64 key() const { return m_keyValue; }
    bool hasKey() const { return !m_keyBytes.isEmpty(); }

private:
    static void seedGenerator();

    quint64 m_keyValue = 0;
    QList<char> m_keyBytes; // least significant byte first; empty until a key is set
    int m_compressionPolicy = CompressionAuto;
    int m_integrityMode = IntegrityChecksum;
    int m_lastStatus = StatusOk;
};
