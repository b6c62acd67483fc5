#pragma once

#include <QByteArray>
#include <QString>

// The cipher of the enciphered patient columns: the UTF-8 bytes of a value XORed
// with the key stream of the passphrase (common/keystream.h), written as lower-case
// hexadecimal text. Deterministic, so an enciphered column can be compared with an
// enciphered search value. The key is derived once per object.
class FieldCipher
{
public:
    explicit FieldCipher(const QString& passphrase);

    // An empty value gives an empty (null) text.
    QString encrypt(const QString& value) const;
    // The plain text of a value that encrypt produced; any other value comes back
    // unchanged: empty, "-", odd length, a non-hexadecimal character, and also hex
    // text whose deciphered bytes are not text encrypt could have enciphered (not
    // UTF-8, or holding a control character other than tab, LF and CR), which is how
    // a plain "1234" written before the encipherment reads back as "1234".
    QString decrypt(const QString& value) const;
    // The test decrypt applies: true when `value` is cipher text of some text.
    bool isCipherText(const QString& value) const;

private:
    bool decipher(const QString& hex, QString* plain) const;

    QByteArray m_key;
};
