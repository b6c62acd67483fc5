#include "utf8textcache.h"

#include "fieldcipher.h"

const QString& Utf8TextCache::operator()(QByteArrayView utf8)
{
    // Looked up without a copy of the bytes; kept with one.
    auto it = m_texts.constFind(QByteArray::fromRawData(utf8.data(), utf8.size()));
    if (it == m_texts.cend()) {
        const QString text = QString::fromUtf8(utf8);
        it = m_texts.insert(utf8.toByteArray(), m_cipher ? m_cipher->decrypt(text) : text);
    }
    return *it;
}
