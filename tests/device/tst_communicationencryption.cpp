// The pairing-challenge cipher, and the bounded inflation it uses.
#include "btcompression.h"
#include "communicationencryption.h"
#include "deploymentsettings.h"
#include "testenvironment.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <QtEndian>

namespace {

// The key most of these tests share. Its eight bytes all differ, so a cipher that took them in
// another order would not agree with craft() and plainBody().
constexpr quint64 kKey = 0x5A3C96E1B4D2F078ULL;

// Builds a cipher text the long way, with any flags and body.
QByteArray craft(quint64 key, char flags, const QByteArray& plainBody, char version = 3)
{
    // The body is copied and enciphered in place. The caller supplies the whole plain body,
    // meaning one random byte, the integrity field that the flags ask for, and the payload.
    // Nothing here checks that the flags and body agree, which lets tests build mismatched cipher
    // texts.
    QByteArray body = plainBody;
    char previous = 0;
    for (int i = 0; i < body.size(); ++i) {
        // Each byte is XORed with key byte i % 8, counted from the least significant, and with the
        // enciphered byte before it. For i = 9 the shift is 8 * 1 = 8 bits, so the key repeats
        // every eight bytes.
        body[i] = char(body.at(i) ^ char((key >> (8 * (i % 8))) & 0xFF) ^ previous);
        // body.at(i) has just been overwritten, so this carries the enciphered byte forward, not
        // the plain one.
        previous = body.at(i);
    }
    // The version and flags bytes go in front unenciphered, so a reader can examine them before
    // touching the key.
    return QByteArray(1, version) + QByteArray(1, flags) + body;
}

// Gives the two bytes of a checksum field, high byte first. The explicit length in the return
// keeps zero bytes, which would otherwise end the string early.
QByteArray be16(quint16 v)
{
    char b[2];
    qToBigEndian<quint16>(v, b);
    return QByteArray(b, 2);
}

// Undoes the chain, for looking inside a cipher text.
QByteArray plainBody(quint64 key, const QByteArray& cipher)
{
    // The two header bytes are plain, so the chain starts at offset 2.
    QByteArray body = cipher.mid(2);
    char previous = 0;
    for (int i = 0; i < body.size(); ++i) {
        // The enciphered byte must be saved before it is overwritten, because the next step needs
        // it and not the plain byte.
        const char c = body.at(i);
        body[i] = char(c ^ char((key >> (8 * (i % 8))) & 0xFF) ^ previous);
        previous = c;
    }
    return body;
}

} // namespace

// Drives the cipher from both ends: through its own encrypt and decrypt calls, and through cipher
// texts built by craft(), which reach flag combinations and damaged fields that encryption does
// not produce here. The layout under test is version, flags, then a chained body of random byte,
// optional integrity field and payload. An empty result is ambiguous, so most tests read
// lastStatus() too: 0 for success, 1 for no key, 2 for a wrong version, 3 for a failed integrity
// check. Each test builds its own cipher object, so status and key do not carry over between
// tests.
class TestCommunicationEncryption : public QObject
{
    Q_OBJECT
private slots:
    void defaults()
    {
        CommunicationEncryption c;
        // key() gives 0 both for an unset key and for a key set to 0, so only hasKey() tells the
        // two apart.
        QVERIFY(!c.hasKey());
        QCOMPARE(c.key(), quint64(0));
        QCOMPARE(c.compressionPolicy(), int(CommunicationEncryption::CompressionAuto));
        QCOMPARE(c.integrityMode(), int(CommunicationEncryption::IntegrityChecksum));
        QCOMPARE(c.lastStatus(), 0);
        CommunicationEncryption k(kKey);
        QVERIFY(k.hasKey());
        QCOMPARE(k.key(), kKey);
    }

    void pairingKeyIsADeploymentSetting()
    {
        TestEnvironment env;
        DeploymentSettings::setFilePath(env.root() + "/deployment.ini");
        // The expected number is the same as kKey; changing the default setting means changing
        // this literal as well.
        QCOMPARE(DeploymentSettings::pairingKey(), quint64(0x5A3C96E1B4D2F078ULL));
        // One side takes the key through the constructor and the other through setKey(); both
        // routes must give the same cipher.
        CommunicationEncryption device(DeploymentSettings::pairingKey());
        CommunicationEncryption app;
        app.setKey(DeploymentSettings::pairingKey());
        QCOMPARE(app.decryptToString(device.encryptToString(QString("challenge-8731"))),
                 QString("challenge-8731"));
        // The path is set through a static function and would outlast this test, so it is cleared
        // before env goes out of scope.
        DeploymentSettings::setFilePath(QString());
    }

    void emptyPlaintext()
    {
        CommunicationEncryption c(kKey);
        const QByteArray cipher = c.encryptToByteArray(QByteArray());
        QCOMPARE(c.lastStatus(), 0);
        // Two header bytes, one random byte, two checksum bytes and no payload make 5.
        QCOMPARE(cipher.size(), 5);
        QCOMPARE(int(cipher.at(0)), 3);
        // Flag 2 alone means a checksum and no compression, although the policy is automatic.
        QCOMPARE(int(cipher.at(1)), 2);
        // Inside: the random byte and the checksum of nothing.
        QCOMPARE(plainBody(kKey, cipher).mid(1), be16(qChecksum(QByteArrayView())));

        // Make the status non-zero first, so that the success is seen to set it.
        QTest::ignoreMessage(QtWarningMsg, "Invalid version or not a cyphertext.");
        // Three bytes are needed here: a two-byte input returns early and leaves the status as it
        // was. The explicit length keeps the final zero byte.
        c.decryptToByteArray(QByteArray("\x02\x02\x00", 3));
        QCOMPARE(c.lastStatus(), 2);
        const QByteArray plain = c.decryptToByteArray(cipher);
        QVERIFY(plain.isEmpty());
        QCOMPARE(c.lastStatus(), 0);
    }

    void compressionIsAutomatic()
    {
        CommunicationEncryption c(kKey);
        // 18 characters repeated 200 times make 3600 very repetitive bytes, which deflate shrinks
        // well.
        const QByteArray longText = QByteArray("pairing challenge ").repeated(200);
        const QByteArray longCipher = c.encryptToByteArray(longText);
        // Flags 3 are compression (1) plus checksum (2).
        QCOMPARE(int(longCipher.at(1)), 3);
        QVERIFY(longCipher.size() < longText.size());
        QCOMPARE(c.decryptToByteArray(longCipher), longText);
        QCOMPARE(c.lastStatus(), 0);

        const QByteArray shortText("hi");
        const QByteArray shortCipher = c.encryptToByteArray(shortText);
        QCOMPARE(int(shortCipher.at(1)), 2);
        // Header 2, random byte 1, checksum 2 and the two letters make 7; so short a text would
        // only grow if compressed.
        QCOMPARE(shortCipher.size(), 2 + 1 + 2 + 2);
        QCOMPARE(c.decryptToByteArray(shortCipher), shortText);
    }

    void roundTrips()
    {
        // The fixed seed gives the same plain texts on each run, so a failure can be repeated.
        QRandomGenerator rng(7);
        CommunicationEncryption c(kKey);
        for (int n = 0; n < 300; ++n) {
            // The upper bound is exclusive, so lengths run from 0 to 2999 and can include the
            // empty text.
            QByteArray plain(int(rng.bounded(0, 3000)), Qt::Uninitialized);
            // Every third text cycles through five letters and compresses well; the others are
            // random bytes, which do not. Both paths therefore get exercised.
            const bool repetitive = n % 3 == 0;
            for (int i = 0; i < plain.size(); ++i)
                plain[i] = repetitive ? char('a' + (i % 5)) : char(rng.generate());
            const QByteArray cipher = c.encryptToByteArray(plain);
            QCOMPARE(c.decryptToByteArray(cipher), plain);
            QCOMPARE(c.lastStatus(), 0);
        }
        // Another object with the same key deciphers; one with another key does not.
        const QByteArray cipher = c.encryptToByteArray(QByteArray("secret text"));
        CommunicationEncryption same(kKey);
        QCOMPARE(same.decryptToByteArray(cipher), QByteArray("secret text"));
        // Flipping the key's lowest bit alters only body bytes 0, 8, 16 and so on. Byte 0 is the
        // random byte, which the checksum does not cover; byte 8 is the "t" of "secret", and that
        // is what fails the check. A payload of five bytes or fewer would not reach byte 8, so do
        // not shorten this text.
        CommunicationEncryption other(kKey ^ 1);
        QVERIFY(other.decryptToByteArray(cipher).isEmpty());
        QCOMPARE(other.lastStatus(), 3);
    }

    void keyZeroStillChains()
    {
        CommunicationEncryption c;
        c.setKey(0);
        // Zero is a valid key once it has been set; presence is not judged by the value.
        QVERIFY(c.hasKey());
        const QByteArray plain("hello");
        const QByteArray cipher = c.encryptToByteArray(plain);
        QCOMPARE(c.lastStatus(), 0);
        // body: random, checksum (2), "hello"; each enciphered byte is the plain byte
        // XOR the previous enciphered byte.
        const QByteArray body = cipher.mid(2);
        QCOMPARE(body.size(), 1 + 2 + 5);
        // With a zero key only the chain is left, so XORing two neighbours gives back the plain
        // byte. Body byte 0 is the random byte, and the checksum follows it, high byte first.
        QCOMPARE(char(body.at(1) ^ body.at(0)), be16(qChecksum(plain)).at(0));
        QCOMPARE(char(body.at(2) ^ body.at(1)), be16(qChecksum(plain)).at(1));
        for (int i = 0; i < 5; ++i)
            QCOMPARE(char(body.at(3 + i) ^ body.at(2 + i)), plain.at(i));
        QCOMPARE(c.decryptToByteArray(cipher), plain);
    }

    void keyBytesLeastSignificantFirst()
    {
        // With key bytes k0..k7 and a zero body the enciphered bytes are the running XOR.
        const quint64 key = 0x0807060504030201ULL;
        // Ten bytes go past the eight key bytes, so the wrap back to the first key byte is covered
        // too. Deciphering drops the leading random byte, which leaves nine.
        const QByteArray body(10, '\0');
        const QByteArray cipher = craft(key, 0, body);
        CommunicationEncryption c(key);
        QCOMPARE(c.decryptToByteArray(cipher), QByteArray(9, '\0'));
        // The three values come to 0x01, 0x03 and 0x00. Starting from the key's most significant
        // byte would give 0x08 first.
        QCOMPARE(int(cipher.at(2)), 0x01);
        QCOMPARE(int(cipher.at(3)), 0x01 ^ 0x02);
        QCOMPARE(int(cipher.at(4)), 0x01 ^ 0x02 ^ 0x03);
    }

    void everyChangedByteIsReported()
    {
        CommunicationEncryption c(kKey);
        for (const QByteArray& plain :
             {QByteArray("pairing challenge 0427"), QByteArray("x"), QByteArray("abc").repeated(300)}) {
            const QByteArray cipher = c.encryptToByteArray(plain);
            // The loop below depends on the checksum; without that flag a changed payload byte
            // would go unnoticed.
            QVERIFY(cipher.at(1) & CommunicationEncryption::FlagChecksum);
            // Starts after the header, because a changed version byte gives status 2 instead of 3
            // and changed flags select another layout.
            for (int i = 2; i < cipher.size(); ++i) {
                for (int delta : {0x01, 0x80, 0xFF, 0x5A}) {
                    QByteArray bad = cipher;
                    // Because of the chain, one changed cipher byte alters its own plain byte and
                    // the next one. At i = 2 those are the random byte and the first checksum
                    // byte, so even damage to the unchecked random byte shows.
                    bad[i] = char(bad.at(i) ^ delta);
                    const QByteArray out = c.decryptToByteArray(bad);
                    if (!out.isEmpty() || c.lastStatus() != 3)
                        QFAIL(qPrintable(QStringLiteral("byte %1 delta %2 not detected").arg(i).arg(delta)));
                }
            }
        }
    }

    void versionAndLength()
    {
        CommunicationEncryption c(kKey);
        QByteArray cipher = c.encryptToByteArray(QByteArray("abc"));
        cipher[0] = 2;
        QTest::ignoreMessage(QtWarningMsg, "Invalid version or not a cyphertext.");
        QVERIFY(c.decryptToByteArray(cipher).isEmpty());
        QCOMPARE(c.lastStatus(), 2);

        // Two bytes: empty, no warning, status unchanged.
        QTest::failOnWarning(QRegularExpression(".*"));
        QVERIFY(c.decryptToByteArray(QByteArray("\x03\x02", 2)).isEmpty());
        QCOMPARE(c.lastStatus(), 2);
        QVERIFY(c.decryptToByteArray(QByteArray()).isEmpty());
        QCOMPARE(c.lastStatus(), 2);
    }

    void noKey()
    {
        CommunicationEncryption c;
        // Each ignoreMessage() covers one message and fails the test if it never arrives, so it is
        // repeated before each call.
        QTest::ignoreMessage(QtWarningMsg, "No key set.");
        // Version and length are acceptable here, which leaves the absent key as the reason for
        // the refusal.
        QVERIFY(c.decryptToByteArray(QByteArray("\x03\x02\x00\x00\x00", 5)).isEmpty());
        QCOMPARE(c.lastStatus(), 1);
        QTest::ignoreMessage(QtWarningMsg, "No key set.");
        QVERIFY(c.encryptToByteArray(QByteArray("abc")).isEmpty());
        QCOMPARE(c.lastStatus(), 1);
        QTest::ignoreMessage(QtWarningMsg, "No key set.");
        QVERIFY(c.encryptToString(QString("abc")).isEmpty());
        QTest::ignoreMessage(QtWarningMsg, "No key set.");
        QVERIFY(c.decryptToString(QString("AwIAAAA=")).isEmpty());
        // Setting a key, even zero, makes the same object usable again and the status returns to
        // 0.
        c.setKey(0);
        QCOMPARE(c.decryptToByteArray(c.encryptToByteArray(QByteArray("abc"))), QByteArray("abc"));
        QCOMPARE(c.lastStatus(), 0);
    }

    void textForms()
    {
        CommunicationEncryption c(kKey);
        const QRegularExpression base64("^[A-Za-z0-9+/]*={0,2}$");
        for (const QString& text :
             {QString(""), QString("8731"), QString::fromUtf8("\xC3\xBC\xE2\x82\xAC ok"),
              QString("long ").repeated(100)}) {
            const QString cipher = c.encryptToString(text);
            QVERIFY(base64.match(cipher).hasMatch());
            QVERIFY(!cipher.contains('\n'));
            QCOMPARE(c.decryptToString(cipher), text);
            // The overloads differ in meaning: a QString argument is taken as Base64, a QByteArray
            // as the raw cipher bytes.
            QCOMPARE(c.decryptToString(QByteArray::fromBase64(cipher.toLatin1())), text);
            QCOMPARE(c.decryptToByteArray(cipher), text.toUtf8());
        }
        const QString fromBytes = c.encryptToString(QByteArray("raw"));
        QCOMPARE(c.decryptToByteArray(fromBytes), QByteArray("raw"));
        // Characters outside the alphabet are skipped by the Base64 decoder.
        const QString cipher = c.encryptToString(QString("spaced"));
        QString noisy;
        for (QChar ch : cipher)
            noisy += QString(ch) + " ";
        QCOMPARE(c.decryptToString(noisy), QString("spaced"));
        // Not Base64 of a cipher text at all.
        QTest::ignoreMessage(QtWarningMsg, "Invalid version or not a cyphertext.");
        // These letters are in the Base64 alphabet, so something is decoded: "t" is 45 and "h" is
        // 33, which makes the first byte 0xB6. That is not version 3, hence the warning.
        QVERIFY(c.decryptToString(QString("this is not a cipher")).isEmpty());
    }

    void sha1Digest()
    {
        CommunicationEncryption c(kKey);
        const QByteArray payload("digest protected");
        const QByteArray digest = QCryptographicHash::hash(payload, QCryptographicHash::Sha1);
        // Flag 4 selects a 20-byte SHA-1 field in place of the checksum. The default mode writes
        // checksums, so the cipher text is built by hand.
        QByteArray cipher = craft(kKey, 4, QByteArray(1, 'r') + digest + payload);
        QCOMPARE(c.decryptToByteArray(cipher), payload);
        QCOMPARE(c.lastStatus(), 0);
        // With compression as well.
        const QByteArray compressed = qCompress(payload.repeated(50), 9);
        // Flags 5 are digest plus compression. The digest is taken over the compressed bytes, so
        // it can be checked before anything is inflated.
        cipher = craft(kKey, 5,
                       QByteArray(1, 'r') + QCryptographicHash::hash(compressed, QCryptographicHash::Sha1) +
                           compressed);
        QCOMPARE(c.decryptToByteArray(cipher), payload.repeated(50));
        // A changed digest or payload byte.
        for (int i = 3; i < 2 + 1 + 20 + payload.size(); i += 7) {
            // The digest fills offsets 3 to 22 and the 16-byte payload 23 to 38. Steps of 7 hit 3,
            // 10 and 17 in the digest and 24, 31 and 38 in the payload, the last being the final
            // byte.
            QByteArray bad = craft(kKey, 4, QByteArray(1, 'r') + digest + payload);
            bad[i] = char(bad.at(i) ^ 0x10);
            QVERIFY(c.decryptToByteArray(bad).isEmpty());
            QCOMPARE(c.lastStatus(), 3);
        }
        // Too short for the digest.
        QVERIFY(c.decryptToByteArray(craft(kKey, 4, QByteArray(20, 'x'))).isEmpty());
        QCOMPARE(c.lastStatus(), 3);
        // Exactly a digest of the empty payload.
        cipher = craft(kKey, 4, QByteArray(1, 'r') + QCryptographicHash::hash({}, QCryptographicHash::Sha1));
        // The result is empty as in the failures above; only status 0 shows that the check passed.
        QVERIFY(c.decryptToByteArray(cipher).isEmpty());
        QCOMPARE(c.lastStatus(), 0);
    }

    void bothFlagsUseTheChecksum()
    {
        CommunicationEncryption c(kKey);
        const QByteArray payload("both");
        // Flags 6 with a valid checksum and no digest at all: accepted.
        QCOMPARE(
            c.decryptToByteArray(craft(kKey, 6, QByteArray(1, 'r') + be16(qChecksum(payload)) + payload)),
            payload);
        QCOMPARE(c.lastStatus(), 0);
    }

    void checksumFieldTooShort()
    {
        CommunicationEncryption c(kKey);
        // One byte is left after the random byte here and none in the next case; the checksum
        // needs two.
        QVERIFY(c.decryptToByteArray(craft(kKey, 2, QByteArray("r1"))).isEmpty());
        QCOMPARE(c.lastStatus(), 3);
        QVERIFY(c.decryptToByteArray(craft(kKey, 2, QByteArray("r"))).isEmpty());
        QCOMPARE(c.lastStatus(), 3);
    }

    void noIntegrityField()
    {
        CommunicationEncryption c(kKey);
        QCOMPARE(c.decryptToByteArray(craft(kKey, 0, QByteArray("rplain"))), QByteArray("plain"));
        QCOMPARE(c.lastStatus(), 0);
        // Unknown flag bits are ignored.
        QCOMPARE(c.decryptToByteArray(craft(kKey, char(0xF0), QByteArray("rplain"))), QByteArray("plain"));
    }

    void badCompressedPayloadIsEmptyWithStatusZero()
    {
        CommunicationEncryption c(kKey);
        // The first four bytes are the big-endian size that qCompress() puts in front, here 16.
        // The text after them is not a zlib stream. The explicit length is needed because the data
        // begins with zero bytes.
        const QByteArray garbage("\x00\x00\x00\x10not zlib at all", 19);
        QVERIFY(c.decryptToByteArray(craft(kKey, 3, QByteArray(1, 'r') + be16(qChecksum(garbage)) + garbage))
                    .isEmpty());
        // The checksum over the garbage is correct, and the status reports integrity only, so
        // callers cannot learn of a failed inflation from it.
        QCOMPARE(c.lastStatus(), 0);
    }

    void compressionBombIsRefused()
    {
        CommunicationEncryption c(kKey);
        // 64 MiB of zeros compress to about 64 KiB: far beyond the 16 MiB bound.
        const QByteArray bomb = qCompress(QByteArray(64 * 1024 * 1024, '\0'), 9);
        QVERIFY(bomb.size() < 200 * 1024);
        QVERIFY(c.decryptToByteArray(craft(kKey, 1, QByteArray(1, 'r') + bomb)).isEmpty());
        QCOMPARE(c.lastStatus(), 0);
        // The same stream announcing a small size does not get through either.
        QByteArray lying = bomb;
        // Overwrites only the announced size, leaving the stream intact, so a limit that trusted
        // the announcement would be passed by.
        qToBigEndian<quint32>(16, lying.data());
        QVERIFY(c.decryptToByteArray(craft(kKey, 1, QByteArray(1, 'r') + lying)).isEmpty());
        // Within the bound a large payload still inflates.
        const QByteArray big(2 * 1024 * 1024, 'z');
        QCOMPARE(c.decryptToByteArray(craft(kKey, 1, QByteArray(1, 'r') + qCompress(big, 9))), big);
    }

    // ------------------------------------------------------------ bounded inflation

    void uncompressBounded()
    {
        QRandomGenerator rng(3);
        for (int size : {1, 10, 1000, 70000, 300000}) {
            QByteArray data(size, Qt::Uninitialized);
            for (int i = 0; i < size; ++i)
                data[i] = char(rng.bounded(4));
            bool ok = false;
            QCOMPARE(BtCompression::uncompressBounded(qCompress(data, 9), BtCompression::kMaxFrameSize, &ok),
                     data);
            QVERIFY(ok);
            QCOMPARE(BtCompression::uncompressBounded(qCompress(data, 1)), data);
        }
        bool ok = false;
        // Four zero bytes are what qCompress() makes of empty input, so this empty result counts
        // as success; three bytes cannot hold the size and fail.
        QVERIFY(BtCompression::uncompressBounded(QByteArray(4, '\0'), 100, &ok).isEmpty());
        QVERIFY(ok);
        QCOMPARE(qCompress(QByteArray()), QByteArray(4, '\0'));
        QVERIFY(BtCompression::uncompressBounded(QByteArray("\0\0\0", 3), 100, &ok).isEmpty());
        QVERIFY(!ok);
        const QByteArray packed = qCompress(QByteArray(1000, 'a'));
        // The missing byte belongs to the checksum that closes a zlib stream, so a cut stream is
        // refused even when its data is nearly or fully there.
        QVERIFY(BtCompression::uncompressBounded(packed.left(packed.size() - 1), 5000, &ok).isEmpty());
        QVERIFY(!ok);
        QVERIFY(BtCompression::uncompressBounded(packed, 999, &ok).isEmpty()); // announces 1000
        QVERIFY(!ok);
        QByteArray lying = packed;
        qToBigEndian<quint32>(10, lying.data());
        QVERIFY(BtCompression::uncompressBounded(lying, 999, &ok).isEmpty()); // inflates to 1000
        QVERIFY(!ok);
        // The announced size is only a hint: with room for the real 1000 bytes the stream inflates
        // in full.
        QCOMPARE(BtCompression::uncompressBounded(lying, 1000, &ok),
                 QByteArray(1000, 'a')); // like qUncompress
        QVERIFY(ok);
        QCOMPARE(BtCompression::uncompressBounded(packed + "trailing", 5000, &ok), QByteArray(1000, 'a'));
        QVERIFY(ok);
        QByteArray corrupt = packed;
        // Offsets 0 to 3 hold the size and 4 and 5 the zlib header, so 6 is the first byte of
        // deflate data.
        corrupt[6] = char(corrupt.at(6) ^ 0x55);
        BtCompression::uncompressBounded(corrupt, 5000, &ok); // no crash; result depends on the damage
    }

    void randomCipherTextsNeverCrash()
    {
        QRandomGenerator rng(11);
        CommunicationEncryption c(kKey);
        const QList<QByteArray> seeds{c.encryptToByteArray(QByteArray("short")),
                                      c.encryptToByteArray(QByteArray("compress me ").repeated(40))};
        // Damaged input logs many warnings, so a handler that drops them is installed; the old one
        // is kept to be put back after the loop.
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        for (int n = 0; n < 5000; ++n) {
            QByteArray data = seeds.at(n % 2);
            const int edits = 1 + int(rng.bounded(6));
            // Truncation at position 0 empties the data, and then no valid position is left to
            // pick, so the edits stop.
            for (int e = 0; e < edits && !data.isEmpty(); ++e) {
                const int at = int(rng.bounded(qint64(data.size())));
                switch (rng.bounded(3)) {
                case 0:
                    data[at] = char(rng.generate());
                    break;
                case 1:
                    data.truncate(at);
                    break;
                default:
                    data.insert(at, char(rng.generate()));
                    break;
                }
            }
            // Random edits seldom hit the flags byte, so every seventh input gets a value from 0
            // to 7, covering the mixes of compression, checksum and digest.
            if (n % 7 == 0 && data.size() > 1)
                data[1] = char(rng.bounded(8)); // any mix of flags
            c.decryptToByteArray(data);
            QVERIFY(c.lastStatus() >= 0 && c.lastStatus() <= 3);
            // Sends the same damaged bytes through the Base64 path as well.
            c.decryptToString(QString::fromLatin1(data.toBase64()));
        }
        qInstallMessageHandler(previous);
    }
};

// Runs the slots without creating an application object. The moc output is included after it
// because the Q_OBJECT class is defined in this source file.
QTEST_APPLESS_MAIN(TestCommunicationEncryption)
#include "tst_communicationencryption.moc"
