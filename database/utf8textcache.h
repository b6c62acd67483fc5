#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

class FieldCipher;

// Each distinct UTF-8 text of a read as one QString, shared by every row that has it:
// a column with few distinct values (serial numbers, days, study ids) costs one
// conversion, and with a cipher one decipherment, per value rather than per row.
//
// Looked up once or more per row of a read of tens of thousands, so the table is one of
// its own: open addressing over the texts' indices, the texts hashed a word at a time
// and told apart by hash before their bytes are compared.
class Utf8TextCache
{
public:
    // Texts as they are, or deciphered with the cipher (which must outlive the cache).
    explicit Utf8TextCache(const FieldCipher* cipher = nullptr)
        : m_cipher(cipher)
    {}

    QString operator()(QByteArrayView utf8);

private:
    struct Entry
    {
        size_t hash;
        qsizetype offset; // of its bytes in m_bytes
        qsizetype size;
        QString text;
    };
    QByteArrayView bytesOf(const Entry& entry) const
    {
        return QByteArrayView(m_bytes.constData() + entry.offset, entry.size);
    }
    void grow();

    const FieldCipher* m_cipher;
    QList<Entry> m_entries;
    // The entries' bytes one after another, which keeps those compared close together.
    QByteArray m_bytes;
    // The entry of the last look-up: rows read in key order often repeat a text.
    qsizetype m_last = -1;
    // Per slot the index of its entry plus one, 0 for a free slot; a power of two long,
    // at most half full.
    QList<qsizetype> m_slots;
};
