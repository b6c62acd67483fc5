// The texts of a read made once each: every distinct text, however many, comes back as
// itself (or deciphered) on every look-up, whatever it shares with the others.
#include "fieldcipher.h"
#include "utf8textcache.h"

#include <QTest>

class TestUtf8TextCache : public QObject
{
    Q_OBJECT

private slots:
    // Enough texts for the table to grow several times, looked up again in another
    // order and interleaved with repeats; texts that share their first words, that
    // differ only in length, the empty text and a text that is not ASCII.
    void everyTextComesBackAsItself()
    {
        QList<QByteArray> texts{"",           "K1000001",   "K10000010",        "K1000001 ",
                                "01/02/2024", "01/02/2025", "\xc3\xa9t\xc3\xa9"};
        for (int i = 0; i < 3000; ++i)
            texts << QByteArray("study-") + QByteArray::number(i) << QByteArray::number(i) + "/05/2024";
        Utf8TextCache cache;
        for (const QByteArray& text : texts)
            QCOMPARE(cache(text), QString::fromUtf8(text));
        for (qsizetype i = texts.size() - 1; i >= 0; i -= 7) {
            QCOMPARE(cache(texts.at(i)), QString::fromUtf8(texts.at(i)));
            QCOMPARE(cache(texts.at(i / 2)), QString::fromUtf8(texts.at(i / 2)));
            QCOMPARE(cache(texts.at(i)), QString::fromUtf8(texts.at(i)));
        }
    }

    void cipherTextComesBackPlainAndAnyOtherTextAsItIs()
    {
        const FieldCipher cipher(QStringLiteral("passphrase"));
        Utf8TextCache cache(&cipher);
        const QByteArray alice = cipher.encrypt(QStringLiteral("Alice")).toUtf8();
        const QByteArray bob = cipher.encrypt(QStringLiteral("Bob")).toUtf8();
        for (int round = 0; round < 2; ++round) {
            QCOMPARE(cache(alice), QStringLiteral("Alice"));
            QCOMPARE(cache(bob), QStringLiteral("Bob"));
            QCOMPARE(cache("-"), QStringLiteral("-"));
            QCOMPARE(cache(QByteArrayView()), QString());
        }
    }
};

QTEST_GUILESS_MAIN(TestUtf8TextCache)
#include "tst_utf8textcache.moc"
