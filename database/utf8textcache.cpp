/*
 * Turns UTF-8 bytes into QStrings, keeping one entry per distinct byte sequence. A look-up tries
 * the previous hit, then probes the slots from the text's hash, and only on a miss converts and
 * appends. Entries are never removed, so indices held in the slots stay valid.
 */
#include "utf8textcache.h"

#include "fieldcipher.h"

#include <cstring>

namespace {
// A multiply-and-fold of 64-bit words, which spreads short texts well enough for a
// table that holds them once each.
size_t hashOf(QByteArrayView bytes)
{
    constexpr quint64 kMultiplier = 0x9E3779B97F4A7C15ull;
    const char* data = bytes.data();
    qsizetype size = bytes.size();
    // Seeded with the length, as the zero-padded tail below would otherwise equate texts differing
    // only in trailing zero bytes.
    quint64 hash = quint64(size) * kMultiplier;
    const auto mix = [&hash](quint64 word) {
        hash = (hash ^ word) * kMultiplier;
        hash ^= hash >> 29;
    };
    for (; size >= 8; size -= 8, data += 8) {
        quint64 word;
        std::memcpy(&word, data, 8);
        mix(word);
    }
    if (size > 0) {
        quint64 word = 0;
        std::memcpy(&word, data, size_t(size));
        mix(word);
    }
    return size_t(hash ^ (hash >> 32));
}
} // namespace

QString Utf8TextCache::operator()(QByteArrayView utf8)
{
    if (m_last >= 0 && bytesOf(m_entries.at(m_last)) == utf8)
        return m_entries.at(m_last).text;
    if (m_slots.isEmpty())
        m_slots.resize(64, 0);
    const size_t hash = hashOf(utf8);
    const size_t mask = size_t(m_slots.size()) - 1;
    const qsizetype* taken = m_slots.constData();
    size_t slot = hash & mask;
    // Ends because half the slots or more are free; the free one reached takes the new entry.
    for (; taken[slot] != 0; slot = (slot + 1) & mask) {
        const Entry& entry = m_entries.at(taken[slot] - 1);
        if (entry.hash == hash && bytesOf(entry) == utf8) {
            m_last = taken[slot] - 1;
            return entry.text;
        }
    }
    const QString text = QString::fromUtf8(utf8);
    // Takes the offset before the bytes are appended.
    m_entries.append(Entry{hash, m_bytes.size(), utf8.size(), m_cipher ? m_cipher->decrypt(text) : text});
    m_bytes.append(utf8);
    m_slots[slot] = m_entries.size();
    m_last = m_entries.size() - 1;
    // With 64 slots, the 33rd entry doubles the table.
    if (m_entries.size() * 2 > m_slots.size())
        grow();
    return m_entries.constLast().text;
}

void Utf8TextCache::grow()
{
    m_slots.fill(0, m_slots.size() * 2);
    const size_t mask = size_t(m_slots.size()) - 1;
    // Entries are distinct, so no bytes need comparing here.
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        size_t slot = m_entries.at(i).hash & mask;
        while (m_slots.at(slot) != 0)
            slot = (slot + 1) & mask;
        m_slots[slot] = i + 1;
    }
}
