// The identifiers of the DICOM files: timestamps, the serial hash and the UID builders.
#include "bvdicom.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <random>
#include <regex>

namespace {

using Uuid = std::array<std::uint8_t, 16>;

// The namespace of the name-based UUIDs of this system's studies and series.
constexpr Uuid kUidNamespace{0x5e, 0xe3, 0x5b, 0xbf, 0x5c, 0xa5, 0x4b, 0xd5,
                             0x84, 0x70, 0xcb, 0x4b, 0xa0, 0x21, 0xf5, 0x87};

// The bit count must be from 1 to 31: with 0 the right shift would be by 32, which is undefined
// for a 32-bit value.
std::uint32_t rotl(std::uint32_t value, int bits)
{
    return (value << bits) | (value >> (32 - bits));
}

// Works on a padded copy of the whole message, in blocks of 64 bytes, and returns the digest with
// the high byte of each word first.
std::array<std::uint8_t, 20> sha1(const std::vector<std::uint8_t>& message)
{
    std::uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    std::vector<std::uint8_t> data = message;
    const std::uint64_t bitLength = std::uint64_t(message.size()) * 8;
    // Padding is one 0x80 byte, zeros up to 56 modulo 64, then the 8-byte bit length. A 3-byte
    // message fills one block; a 56-byte one has no room left for the length and grows to 128
    // bytes. The bit length is taken before this, so it counts the message alone.
    data.push_back(0x80);
    while (data.size() % 64 != 56)
        data.push_back(0);
    for (int i = 7; i >= 0; --i)
        data.push_back(std::uint8_t(bitLength >> (i * 8)));

    for (std::size_t chunk = 0; chunk < data.size(); chunk += 64) {
        std::uint32_t w[80];
        for (int i = 0; i < 16; ++i) {
            const std::uint8_t* p = &data[chunk + std::size_t(i) * 4];
            // Words are read high byte first whatever the byte order of the machine.
            w[i] =
                (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
        }
        for (int i = 16; i < 80; ++i)
            w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
        std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
        for (int i = 0; i < 80; ++i) {
            std::uint32_t f, k;
            if (i < 20) {
                f = (b & c) | (~b & d);
                k = 0x5A827999;
            } else if (i < 40) {
                f = b ^ c ^ d;
                k = 0x6ED9EBA1;
            } else if (i < 60) {
                f = (b & c) | (b & d) | (c & d);
                k = 0x8F1BBCDC;
            } else {
                f = b ^ c ^ d;
                k = 0xCA62C1D6;
            }
            const std::uint32_t temp = rotl(a, 5) + f + e + k + w[i];
            e = d;
            d = c;
            c = rotl(b, 30);
            b = a;
            a = temp;
        }
        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
        h[4] += e;
    }
    std::array<std::uint8_t, 20> digest{};
    // Byte 5, for example, comes from h[1] shifted right by 16.
    for (int i = 0; i < 20; ++i)
        digest[std::size_t(i)] = std::uint8_t(h[i / 4] >> (24 - (i % 4) * 8));
    return digest;
}

// Overwrites the high half of byte 6 with the version and the top two bits of byte 8 with binary
// 10, the standard UUID variant. With version 4, 0xAB in byte 6 becomes 0x4B, and 0xFF in byte 8
// becomes 0xBF.
Uuid withVersion(Uuid uuid, int version)
{
    uuid[6] = std::uint8_t((uuid[6] & 0x0F) | (version << 4));
    uuid[8] = std::uint8_t((uuid[8] & 0x3F) | 0x80);
    return uuid;
}

std::string uuidUID(const Uuid& uuid)
{
    // The 16 bytes form one 128-bit number, first byte highest. It has at most 39 digits, so the
    // UID is at most 44 characters long.
    unsigned __int128 value = 0;
    for (std::uint8_t byte : uuid)
        value = (value << 8) | byte;
    std::string digits;
    // Digits come out lowest first and are put in front. The loop body runs at least once, so a
    // value of zero gives "0" and not an empty component.
    do {
        digits.insert(digits.begin(), char('0' + int(value % 10)));
        value /= 10;
    } while (value != 0);
    return "2.25." + digits;
}

} // namespace

std::string generateTimestamp()
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const auto micros = duration_cast<microseconds>(now.time_since_epoch()).count();
    const std::time_t seconds = std::time_t(micros / 1000000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &utc);
    // The milliseconds are padded to three digits to keep the text at 17: 45678 microseconds
    // within the second give "045".
    std::snprintf(text + length, sizeof text - length, "%03d", int((micros % 1000000) / 1000));
    return text;
}

std::string hashSerialNumber(const std::string& serialNumber)
{
    std::uint64_t state = 14695981039346656037ULL;
    // Reading the bytes as unsigned keeps those from 0x80 up from being sign-extended before the
    // XOR.
    for (unsigned char byte : serialNumber) {
        state ^= byte;
        state *= 1099511628211ULL;
    }
    return std::to_string(state).substr(0, 16);
}

std::string buildStableUID(const std::string& root, int modelNumber, const std::string& serialHash,
                           const std::string& key)
{
    return root + ".2." + std::to_string(modelNumber) + "." + serialHash + ".2." + key;
}

// Only the timestamp changes between calls, so two calls in the same millisecond with equal
// arguments give the same UID. With a one-digit model number and a 16-digit hash, 41 characters
// follow the root, which leaves it 23 of the 64.
std::string buildUniqueUID(const std::string& root, int modelNumber, const std::string& serialHash)
{
    return buildStableUID(root, modelNumber, serialHash, generateTimestamp());
}

std::string buildRandomUuidUID()
{
    static thread_local std::random_device device;
    Uuid uuid;
    for (std::size_t i = 0; i < uuid.size(); i += 4) {
        const std::uint32_t word = device();
        for (std::size_t j = 0; j < 4; ++j)
            uuid[i + j] = std::uint8_t(word >> (j * 8));
    }
    return uuidUID(withVersion(uuid, 4));
}

// The same name gives the same UID on every run and machine. Changing the namespace bytes, which
// are hashed ahead of the name, would change all UIDs derived here. Of the 20 digest bytes the
// first 16 are used.
std::string buildNameBasedUuidUID(const std::string& name)
{
    std::vector<std::uint8_t> message(kUidNamespace.begin(), kUidNamespace.end());
    message.insert(message.end(), name.begin(), name.end());
    const auto digest = sha1(message);
    Uuid uuid;
    std::copy(digest.begin(), digest.begin() + 16, uuid.begin());
    return uuidUID(withVersion(uuid, 5));
}

// The length is tested before the pattern, so the regex sees at most 64 characters. "1.0.2"
// passes; "1.02", "1..2" and "1." do not.
bool isValidUID(const std::string& uid)
{
    static const std::regex pattern(R"(^(0|[1-9][0-9]*)(\.(0|[1-9][0-9]*))*$)");
    return !uid.empty() && uid.size() <= 64 && std::regex_match(uid, pattern);
}
