// The field cipher against an independent implementation, and the
// column-name table.
#include "columnnames.h"
#include "dbcontroller.h"
#include "deploymentsettings.h"

#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <cstdint>
#include <thread>
#include <vector>

namespace {
// SHA-256 written out from FIPS 180-4, so that the test does not share the library's
// hash (QCryptographicHash) with the code under test.
std::array<uint8_t, 32> sha256(const QByteArray& message)
{
    static const uint32_t k[64] = {
        0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
        0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
        0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
        0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
        0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
        0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
        0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
        0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
    uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                     0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    // Copying into uint8_t makes the bytes unsigned. The shifts that build w would otherwise smear
    // the sign of bytes from 0x80 up over the higher bits.
    std::vector<uint8_t> data(message.begin(), message.end());
    // Taken before the padding goes in, because the trailer must hold the length of the message
    // alone: 3 bytes give 24.
    const uint64_t bitLength = uint64_t(data.size()) * 8;
    data.push_back(0x80);
    // Stops 8 bytes short of a block end to leave room for the length. A message of 3 bytes gets
    // 52 zeros and fills one block; one of 56 bytes is already at 57 after the 0x80, so it runs on
    // to 120 and takes two blocks.
    while (data.size() % 64 != 56)
        data.push_back(0);
    // Most significant byte first, the same byte order in which the w words are read below.
    for (int i = 7; i >= 0; --i)
        data.push_back(uint8_t(bitLength >> (i * 8)));
    // n must stay within 1 to 31, since a shift by 32 is undefined for a 32-bit value. The calls
    // below use 2 to 25.
    auto rotr = [](uint32_t x, int n) {
        return (x >> n) | (x << (32 - n));
    };
    // h carries the state from one block to the next, so the blocks have to be taken in order. The
    // sums wrap modulo 2^32, as the algorithm requires and unsigned arithmetic guarantees.
    for (size_t chunk = 0; chunk < data.size(); chunk += 64) {
        uint32_t w[64];
        for (int i = 0; i < 16; ++i)
            w[i] = uint32_t(data[chunk + 4 * i]) << 24 | uint32_t(data[chunk + 4 * i + 1]) << 16 |
                   uint32_t(data[chunk + 4 * i + 2]) << 8 | uint32_t(data[chunk + 4 * i + 3]);
        // Starts at 16 because each new word reaches back 16 places: w[16] is made from w[0],
        // w[1], w[9] and w[14].
        for (int i = 16; i < 64; ++i) {
            const uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
        for (int i = 0; i < 64; ++i) {
            const uint32_t S1 = rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25);
            const uint32_t ch = (e & f) ^ (~e & g);
            const uint32_t t1 = hh + S1 + ch + k[i] + w[i];
            const uint32_t S0 = rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22);
            const uint32_t maj = (a & b) ^ (a & c) ^ (b & c);
            const uint32_t t2 = S0 + maj;
            // The shift runs from the last variable to the first so that each value is read before
            // it is overwritten. e needs the old d, and a comes last because b takes its old
            // value; t1 and t2 were computed before anything moved.
            hh = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e, h[5] += f, h[6] += g, h[7] += hh;
    }
    std::array<uint8_t, 32> digest{};
    // Splits each word with its high byte first, whatever the byte order of the machine:
    // 0xba7816bf becomes ba, 78, 16, bf.
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 4; ++j)
            digest[4 * i + j] = uint8_t(h[i] >> (24 - 8 * j));
    return digest;
}

// XORs the UTF-8 bytes of the value with the SHA-256 digest of the passphrase, starting the digest
// again after 32 bytes, and writes two lower-case hex digits per byte. With key byte 0x4c, a dash
// (0x2d) gives 0x61, written as "61".
QString independentEncipher(const QString& value, const QString& passphrase)
{
    const auto key = sha256(passphrase.toUtf8());
    const QByteArray bytes = value.toUtf8();
    static const char digits[] = "0123456789abcdef";
    QString out;
    for (int i = 0; i < bytes.size(); ++i) {
        // The result is held unsigned so that b >> 4 stays within 0 to 15. A negative value would
        // index in front of digits.
        const uint8_t b = uint8_t(bytes[i]) ^ key[i % 32];
        out += QLatin1Char(digits[b >> 4]);
        out += QLatin1Char(digits[b & 15]);
    }
    return out;
}

QString hexOf(const std::array<uint8_t, 32>& digest)
{
    // The length is passed explicitly because a digest may contain zero bytes, which would end a C
    // string early.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest.data()), 32).toHex());
}
} // namespace

// Qt Test runs the private slots in order of declaration and calls a slot once per row of the slot
// with the same name plus _data. The fixed cipher texts below hold for one passphrase, so they
// depend on initTestCase having run.
class TestFieldCipher : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // No deployment file: the built-in passphrase.
        DeploymentSettings::setFilePath(m_dir.filePath(QStringLiteral("no-deployment.ini")));
        // A failure here keeps Qt Test from running the other slots, so a changed passphrase shows
        // up once, at its source, and not as many wrong cipher texts.
        QCOMPARE(DeploymentSettings::fieldCipherPassphrase(), QString("Hn7uWe2pLsT_@-kVdZtQ"));
    }
    void cleanupTestCase() { DeploymentSettings::setFilePath(QString()); }

    void independentHashIsSha256()
    {
        QCOMPARE(hexOf(sha256("abc")),
                 QString("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
        QCOMPARE(hexOf(sha256("")),
                 QString("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
        // 1000 bytes pad to 1024, that is 16 blocks, so this covers the state carried between
        // blocks, which the two short messages do not. The first 16 digits cover h[0] and h[1].
        QCOMPARE(hexOf(sha256(QByteArray(1000, 'a'))).left(16), QString("41edece42d63e8d9"));
    }

    void matchesIndependentImplementation_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("passphrase");
        const QString deployed = QStringLiteral("Hn7uWe2pLsT_@-kVdZtQ");
        QTest::newRow("empty") << QString() << deployed;
        QTest::newRow("dash") << "-" << deployed;
        QTest::newRow("study id") << "P-17" << deployed;
        // encryptField has to encipher this although it already looks like hex digits; it must not
        // take it for cipher text and pass it through.
        QTest::newRow("hex-looking study id") << "1234" << deployed;
        QTest::newRow("name") << "Ana Lúcia" << deployed;
        QTest::newRow("non-ASCII") << QString::fromUtf8("Ærø-5 ñ 日本 😀") << deployed;
        // These three lengths surround the 32-byte key. The 33rd byte is the first to use key byte
        // 0 again.
        QTest::newRow("31 bytes") << QString(31, QLatin1Char('x')) << deployed;
        QTest::newRow("32 bytes") << QString(32, QLatin1Char('x')) << deployed;
        QTest::newRow("33 bytes") << QString(33, QLatin1Char('x')) << deployed;
        QTest::newRow("long text") << QString::fromUtf8("Rua das Flores 12, 3º esq. — Lisboa; ").repeated(20)
                                   << deployed;
        QTest::newRow("comment with newline and tab") << "line 1\n\tline 2\r\n" << deployed;
        // 0x20 and 0x7e are the direct neighbours of the refused 0x1f and 0x7f, so a range check
        // that is off by one fails here.
        QTest::newRow("the printable ends, blank and tilde") << " ~" << deployed;
        QTest::newRow("other passphrase") << "P-17"
                                          << "another passphrase 1";
        QTest::newRow("empty passphrase") << "P-17"
                                          << "";
    }
    void matchesIndependentImplementation()
    {
        QFETCH(QString, value);
        QFETCH(QString, passphrase);
        const QString cipher = DbController::encryptField(value, passphrase);
        QCOMPARE(cipher, independentEncipher(value, passphrase));
        // The length follows the UTF-8 bytes, not the characters: "Ana Lúcia" has 9 characters but
        // 10 bytes, hence 20 digits.
        QCOMPARE(cipher.size(), value.toUtf8().size() * 2);
        QCOMPARE(cipher, cipher.toLower());
        QCOMPARE(DbController::decryptField(cipher, passphrase), value);
        QCOMPARE(DbController::decryptField(cipher.toUpper(), passphrase), value);
        QCOMPARE(DbController::encryptField(value, passphrase), cipher); // deterministic
        // Empty text enciphers to empty text, which does not count as cipher text.
        QCOMPARE(DbController::isFieldCipherText(cipher, passphrase), !value.isEmpty());
    }

    // Computed apart from this code base (Python hashlib) for the built-in passphrase.
    void knownVectors_data()
    {
        // Fixed results catch a change made alike to the cipher and to independentEncipher, which
        // the comparison of the two would let through.
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("cipher");
        QTest::newRow("default study id") << "-"
                                          << "61";
        // The bytes 50 2d 31 37 XOR the key bytes 4c ec 5d d4 give 1c c1 6c e3.
        QTest::newRow("study id") << "P-17"
                                  << "1cc16ce3";
        QTest::newRow("1234") << "1234"
                              << "7dde6ee0";
        QTest::newRow("non-ASCII") << QString::fromUtf8("Ærø-5 ñ 日本 😀")
                                   << "8f6a2f17a65ddde2591af4412124b820f2a2bcaa38a0";
        // 70 bytes are two full runs of the key and 6 bytes more, so the same 64 digits appear
        // twice and their first 12 follow.
        QTest::newRow("key repeats") << QString(70, QLatin1Char('A'))
                                     << "0dad1c955f31a983dbea95e6f7c01ffd1fc30d74e1615fc6f325d22fb9619853"
                                        "0dad1c955f31a983dbea95e6f7c01ffd1fc30d74e1615fc6f325d22fb9619853"
                                        "0dad1c955f31";
        QTest::newRow("pending marker")
            << "FLAG USED TO ENCRYPT DB IN CASE IS NOT"
            << "0aa01c933e25bb87de8b80e896c410ff0cdb1c6180645ca7fb2ab32db9739c3205bf7d9a5124";
        QTest::newRow("done marker") << "ENCRYPTED DB"
                                     << "09a21e864720bc87de8b90e5";
    }
    void knownVectors()
    {
        QFETCH(QString, value);
        QFETCH(QString, cipher);
        const QString passphrase = DeploymentSettings::fieldCipherPassphrase();
        QCOMPARE(DbController::encryptField(value, passphrase), cipher);
        QCOMPARE(DbController::decryptField(cipher, passphrase), value);
    }

    void valuesThatAreNotCipherTextComeBackUnchanged_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("empty") << "";
        QTest::newRow("dash") << "-";
        QTest::newRow("odd length") << "abc";
        // The length is even, so here the digits themselves must cause the refusal.
        QTest::newRow("non-hex") << "zz";
        QTest::newRow("plain name") << "Ana";
        // Plain values that happen to look hexadecimal but decipher to bytes that
        // encryptField never produces (not UTF-8 / control characters).
        QTest::newRow("study id 1234") << "1234";
        // For these two-digit rows the deciphered byte is the value XOR 0x4c: 0x4c gives 0x00, and
        // 0x33 in the next row gives 0x7f. Another passphrase would move them all.
        QTest::newRow("deciphers to NUL") << "4c"; // key byte 0 is 0x4c
        QTest::newRow("deciphers to DEL") << "33";
        // Each end of the refused control characters, and those between the three
        // that a text may hold (tab 09, line feed 0a, carriage return 0d).
        QTest::newRow("deciphers to 01") << "4d";
        QTest::newRow("deciphers to 08") << "44";
        QTest::newRow("deciphers to 0b") << "47";
        QTest::newRow("deciphers to 0e") << "42";
        QTest::newRow("deciphers to 1f") << "53";
        QTest::newRow("deciphers to a lone continuation byte 80") << "cc";
    }
    // decryptField and isFieldCipherText must agree on what to refuse. The decision rests on form
    // alone: "61" is accepted, since it deciphers to a dash, while "1234" gives 5e d8, and d8
    // opens a UTF-8 sequence that never continues.
    void valuesThatAreNotCipherTextComeBackUnchanged()
    {
        QFETCH(QString, value);
        const QString passphrase = DeploymentSettings::fieldCipherPassphrase();
        QCOMPARE(DbController::decryptField(value, passphrase), value);
        QVERIFY(!DbController::isFieldCipherText(value, passphrase));
    }

    void emptyGivesEmpty()
    {
        QVERIFY(DbController::encryptField(QString(), QStringLiteral("x")).isEmpty());
        QVERIFY(DbController::encryptField(QStringLiteral(""), QStringLiteral("x")).isEmpty());
        QVERIFY(DbController::decryptField(QString(), QStringLiteral("x")).isEmpty());
    }

    void safeFromSeveralThreads()
    {
        const QString passphrase = DeploymentSettings::fieldCipherPassphrase();
        std::atomic<int> wrong{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            // t is captured by value because the loop goes on changing it while the thread runs.
            // The values captured by reference outlive the threads, which are joined below.
            threads.emplace_back([&, t] {
                for (int i = 0; i < 2000; ++i) {
                    const QString value = QStringLiteral("patient %1-%2 ñ").arg(t).arg(i);
                    if (DbController::decryptField(DbController::encryptField(value, passphrase),
                                                   passphrase) != value)
                        ++wrong;
                }
            });
        }
        // Joining comes before the count is read, and before the vector goes out of scope, as
        // destroying a joinable std::thread ends the program.
        for (auto& thread : threads)
            thread.join();
        QCOMPARE(wrong.load(), 0);
    }

    // ---
    void columnNameTable()
    {
        const t_ColumnNames names;
        const QStringList all = names.all();
        QCOMPARE(all.size(), 125);
        QCOMPARE(names.patientColumns().size(), 55);
        QCOMPARE(all.first(), QString("id"));
        QCOMPARE(all.at(69), QString("custom_id"));
        QCOMPARE(all.at(70), QString("last_datetime"));
        // Two members hold the same column text, so a search by text cannot tell one from the
        // other.
        QCOMPARE(names.patients_last_datetime, QString("last_datetime"));
        QCOMPARE(names.last_datetime, QString("last_datetime"));
        QCOMPARE(all.last(), QString("additional_comments"));
        // The order here is the reverse of the one in createResultsColNames, where k1_mm comes
        // first. An index into one list must not be used on the other.
        QVERIFY(all.indexOf("k2_mm") < all.indexOf("k1_mm"));
        // Both names are in encryptedColumns all the same, so that list is not a subset of this
        // one.
        QVERIFY(!all.contains("patient_name"));
        QVERIFY(!all.contains("country"));
        QCOMPARE(all.count("study_ID"), 1);
        QCOMPARE(names.zk21, QString("zk21"));
        QCOMPARE(names.subjective_va_far_bino, QString("subjective_va_far_bino"));
    }

    void resultsColumnList()
    {
        const QStringList list = DbController::createResultsColNames().split(',');
        QCOMPARE(list.size(), 64);
        // split(',') keeps blanks, so a space after a comma would become part of the next name and
        // break the lookups by name.
        QVERIFY(!DbController::createResultsColNames().contains(' '));
        QCOMPARE(list.first(), QString("device_serial_number"));
        QCOMPARE(list.at(1), QString("device_result_id"));
        QCOMPARE(list.last(), QString("expected_ker_count"));
        QVERIFY(list.indexOf("k1_mm") < list.indexOf("k2_mm"));
        QCOMPARE(list.indexOf("reset_index"), list.indexOf("measure_mode") + 1);
        QCOMPARE(list.indexOf("softwareVersion"), list.indexOf("reset_index") + 1);
        for (const char* absent : {"id", "uploaded", "pdf_counter", "study_ID", "custom_id"})
            QVERIFY2(!list.contains(QLatin1String(absent)), absent);
        // A set drops duplicates, so the same size as the list shows that no column appears twice.
        QCOMPARE(QSet<QString>(list.begin(), list.end()).size(), 64);
        QVERIFY(DbController::createInfoColNames().isEmpty());
    }

    void encryptedColumnList()
    {
        QCOMPARE(encryptedColumns.size(), 14);
        QCOMPARE(encryptedColumns.first(), QString("study_ID"));
        QCOMPARE(encryptedColumns.last(), QString("additional_comments"));
        QVERIFY(encryptedColumns.contains("patient_name"));
        QVERIFY(encryptedColumns.contains("country"));
        // Measurement and health columns, the gender and the last visit time have to stay out of
        // the list. The failing column is named in the message.
        for (const QString& column : encryptedColumns) {
            QVERIFY2(!column.startsWith("glasses_") && !column.startsWith("subjective_") &&
                         !column.startsWith("uncorrected_") && !column.contains("health") &&
                         column != "patient_gender" && column != "last_datetime",
                     qPrintable(column));
        }
    }

private:
    // A member, so that the directory exists while the tests run and is removed with the test
    // object.
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestFieldCipher)
#include "tst_fieldcipher.moc"
