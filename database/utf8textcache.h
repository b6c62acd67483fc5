#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>

class FieldCipher;

// Each distinct UTF-8 text of a read as one QString, shared by every row that has it:
// a column with few distinct values (serial numbers, days, study ids) costs one
// conversion, and with a cipher one decipherment, per value rather than per row.
class Utf8TextCache
{
public:
    // Texts as they are, or deciphered with the cipher (which must outlive the cache).
    explicit Utf8TextCache(const FieldCipher* cipher = nullptr)
        : m_cipher(cipher)
    {}

    const QString& operator()(QByteArrayView utf8);

private:
    const FieldCipher* m_cipher;
    QHash<QByteArray, QString> m_texts;
};
