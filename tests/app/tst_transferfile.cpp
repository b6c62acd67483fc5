/*
 * Tests how JSON archives are saved, read back and unpacked, where the file holds the compact text
 * XORed with a key made from a passphrase. The tests that touch the disk set up a folder of their
 * own and share only the passphrase, so none depends on what another left behind. Results are
 * checked on the raw bytes as well as through the reader. The failure tests provoke a real write
 * error, then compare the folder with its state before the save.
 */
#include "filesizelimit.h"
#include "fullfolder.h"
#include "keystream.h"
#include "transferfile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {
const QString kPassphrase = QStringLiteral("82fKxjOd4pBojNzkLgKh");

// Gives an empty array both for an empty file and for one that cannot be opened, so a test that
// must tell the two apart also checks that the file exists.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QJsonObject package(const QJsonValue& firstEntry)
{
    return QJsonObject{{"files", QJsonArray{firstEntry}}};
}
} // namespace

// Qt Test runs the private slots as test functions; one whose name ends in _data is not run as a
// test but supplies the rows for the slot named without that ending.
class TestTransferFile : public QObject
{
    Q_OBJECT
private slots:
    void writesTheScrambledCompactText()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("deviceLogs.enc");
        const QJsonObject object =
            package(QJsonObject{{"path", "/var/log"},
                                {"filename", "a.log"},
                                {"content", QString::fromLatin1(QByteArray("log").toBase64())}});
        QVERIFY(TransferFile::save(object, kPassphrase, path, false));

        // Independent check: byte i XOR SHA-256(passphrase)[i mod 32].
        const QByteArray key = QCryptographicHash::hash(kPassphrase.toUtf8(), QCryptographicHash::Sha256);
        const QByteArray onDisk = readAll(path);
        QByteArray plain(onDisk);
        // SHA-256 gives 32 key bytes, so the key starts over at byte 32, which meets key[0] again.
        for (int i = 0; i < plain.size(); ++i)
            plain[i] = char(plain[i] ^ key[i % 32]);
        // QJsonObject keeps its keys sorted, so "content" comes first here although "path" was
        // inserted first. "bG9n" is "log" in Base64.
        QCOMPARE(plain, QByteArray(R"({"files":[{"content":"bG9n","filename":"a.log","path":"/var/log"}]})"));
        QCOMPARE(TransferFile::read(path, kPassphrase), object);

        // The same object twice without append gives identical files.
        QVERIFY(TransferFile::save(object, kPassphrase, path, false));
        QCOMPARE(readAll(path), onDisk);
    }

    void appendContinuesTheKeyStream()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("x.enc");
        const QJsonObject object{{"a", 1}};
        QVERIFY(TransferFile::save(object, kPassphrase, path, false));
        const QByteArray first = readAll(path);
        QVERIFY(TransferFile::save(object, kPassphrase, path, true));
        const QByteArray both = readAll(path);
        QCOMPARE(both.size(), 2 * first.size());
        // The text is 7 bytes long, so the second copy starts at offset 7 and must be scrambled
        // from key[7] on. Had the append begun again at key[0], one pass over the whole file would
        // garble the second half.
        QCOMPARE(KeyStream::apply(both, kPassphrase), QByteArray(R"({"a":1}{"a":1})"));
        QCOMPARE(TransferFile::read(path, kPassphrase), QJsonObject()); // two texts do not parse as one
    }

    void unreadableOrWrongPassphraseGivesAnEmptyObject()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("x.enc");
        QCOMPARE(TransferFile::read(dir.filePath("missing.enc"), kPassphrase), QJsonObject());
        QVERIFY(TransferFile::save(QJsonObject{{"a", 1}}, kPassphrase, path, false));
        QCOMPARE(TransferFile::read(path, "another passphrase!!"), QJsonObject());
        // The parent folder does not exist: save reports failure rather than creating it.
        QVERIFY(!TransferFile::save(QJsonObject(), kPassphrase, dir.filePath("no/such/dir/x.enc"), false));
    }

    // An archive that does not fit leaves nothing of itself under the chosen name, and an
    // older file of that name as it was.
    void anArchiveThatDoesNotFitLeavesTheOlderFile_data()
    {
        QTest::addColumn<bool>("older");
        QTest::newRow("no older file") << false;
        QTest::newRow("an older file") << true;
    }
    void anArchiveThatDoesNotFitLeavesTheOlderFile()
    {
        QFETCH(bool, older);
        QTemporaryDir dir;
        const QString path = dir.filePath("deviceLogs.enc");
        // Stays empty when there is no older file, which is also what readAll gives for a missing
        // one, so the same comparison below serves both rows.
        QByteArray before;
        if (older) {
            QVERIFY(TransferFile::save(QJsonObject{{"a", 1}}, kPassphrase, path, false));
            before = readAll(path);
        }
        // A 1.2 MB archive where only 1 MiB fits.
        const QJsonObject archive =
            package(QJsonObject{{"path", "/var/log"},
                                {"filename", "a.log"},
                                {"content", QString::fromLatin1(QByteArray(900000, 'x').toBase64())}});
        // Declared outside the block to carry the result out; the limit lives only as long as the
        // block, so it is gone before the checks run.
        bool saved = false;
        {
            // 1 << 20 is 1,048,576 bytes, while 900,000 bytes become 1,200,000 characters of
            // Base64, so the write starts normally and fails partway.
            FileSizeLimit limit(1 << 20);
            if (!limit.isSet())
                QSKIP("No file-size limit on this platform");
            saved = TransferFile::save(archive, kPassphrase, path, false);
        }
        QVERIFY(!saved);
        QCOMPARE(QFile::exists(path), older);
        QCOMPARE(readAll(path), before);
        // Nor is a temporary file left beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), older ? 1 : 0);
    }

    // A file small enough to stay in Qt's buffer until it is closed meets the full disk
    // only then: it fails as well, and the older file keeps its bytes.
    void aSmallFileOnAFullDiskLeavesTheOlderFile_data()
    {
        QTest::addColumn<bool>("append");
        QTest::newRow("replaced") << false;
        QTest::newRow("appended to") << true;
    }
    void aSmallFileOnAFullDiskLeavesTheOlderFile()
    {
        QFETCH(bool, append);
        const QByteArray older = KeyStream::apply(R"({"files":[]})", kPassphrase);
        FullFolder full({{"config.enc", older}});
        if (!full.isFull())
            QSKIP(qPrintable(full.whyNot()));
        // Must come before the save that logs the warning. It also makes the warning a
        // requirement: the test fails if no matching message arrives.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Cannot write"));
        QVERIFY(!TransferFile::save(QJsonObject{{"a", 1}}, kPassphrase, full.filePath("config.enc"), append));
        QCOMPARE(readAll(full.filePath("config.enc")), older);
        QCOMPARE(QDir(full.path()).entryList(QDir::Files), QStringList{"config.enc"});
    }

    void firstFileOfAPackage_data()
    {
        QTest::addColumn<QJsonObject>("config");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("filename");
        QTest::addColumn<QByteArray>("bytes");
        // "e30=" is Base64 for "{}", the bytes expected in the last column.
        QTest::newRow("one file") << package(QJsonObject{
                                         {"path", "cfg"}, {"filename", "a.json"}, {"content", "e30="}})
                                  << true << "cfg"
                                  << "a.json" << QByteArray("{}");
        // Path and filename are still handed out when the content is missing; only the result and
        // the bytes show the failure.
        QTest::newRow("no content") << package(QJsonObject{{"path", "cfg"}, {"filename", "a.json"}}) << false
                                    << "cfg"
                                    << "a.json" << QByteArray();
        // Only the first entry counts: the usable object behind the string "x" is not taken in its
        // place.
        QTest::newRow("first entry not an object")
            << QJsonObject{{"files", QJsonArray{"x", QJsonObject{{"content", "e30="}}}}} << false << ""
            << "" << QByteArray();
        QTest::newRow("no files") << QJsonObject{} << false << ""
                                  << "" << QByteArray();
    }
    void firstFileOfAPackage()
    {
        QFETCH(QJsonObject, config);
        QFETCH(bool, result);
        QByteArray bytes;
        QString path;
        QString filename;
        QCOMPARE(TransferFile::extractFirstFile(config, &bytes, &path, &filename), result);
        // An output left untouched is a null QString, which compares equal to the "" in the rows.
        QTEST(path, "path");
        QTEST(filename, "filename");
        QTEST(bytes, "bytes");
        // Without a place for the bytes the call fails, even for the row that succeeds above.
        QVERIFY(!TransferFile::extractFirstFile(config, nullptr, &path, &filename));
    }
};

// Runs without a GUI application. The moc output is included below because the Q_OBJECT class is
// defined in this .cpp; without it the meta-object code would be missing at link time.
QTEST_GUILESS_MAIN(TestTransferFile)
#include "tst_transferfile.moc"
