/*
 * Checks how a PIN becomes a recovery code and how the files written for it decide later logins.
 * generatePUK derives the code, stores a 32-byte check value in system.cache and a scrambled copy
 * of the code in configstore.bin; checkPIN and checkPUK then judge what was entered by the check
 * value. Tests build their TestEnvironment before the controller or PinLogin that works in it.
 * Those about damage overwrite system.cache by hand and let checkifLoginFileExists find it, since
 * that call moves a bad file out of the way.
 */
#include "deploymentsettings.h"
#include "fullfolder.h"
#include "maincontroller.h"
#include "pinlogin.h"
#include "testenvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QTest>

// Expected values computed outside Qt (Python hashlib) for the built-in salt
// "KOV-DRAN-LISTEWAY" and field-cipher passphrase.
namespace {
const QString kPin = QStringLiteral("1234");
// Twelve upper-case hex digits. This value holds only for kPin under the built-in salt, so a
// change to the derivation breaks it and would also lock out logins already stored.
const QString kCode = QStringLiteral("851B93576D9B");
// The full content expected in system.cache: 64 hex digits, so 32 raw bytes with no header or line
// end.
const QByteArray kCodeDigest =
    QByteArray::fromHex("b9272a2d929bbf2878471ec099c69a13fee035b57c72c6f1bd9e078f4d80a252");
const QByteArray kScrambledCode = QByteArray::fromHex("74d96c962743ddf5acefede5");

// A missing or unreadable file gives the same empty array as an empty file, so a comparison proves
// that the file exists only when the expected bytes are not empty.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Comparing the count returned by write() with the size makes a partly accepted write count as a
// failure.
bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}
} // namespace

// QTest runs the private slots as tests and takes the rows for a slot from the one with the same
// name plus "_data", so the two must be renamed together.
class TestLogin : public QObject
{
    Q_OBJECT
private slots:
    void recoveryCodeAndLoginFiles()
    {
        TestEnvironment env;
        MainController controller;
        const QString cache = env.appDataDir() + "/settings/system.cache";
        const QString store = env.appDataDir() + "/patients/Databases/configstore.bin";
        // Before the first generatePUK there is no check value, so no PIN can match, not even the
        // one used below.
        QVERIFY(!controller.checkifLoginFileExists());
        QVERIFY(!controller.checkPIN(kPin));

        // Asking twice shows that the derivation has no random part. checkPIN depends on this, as
        // it must reach the same code from the PIN again.
        QCOMPARE(controller.generatePUK(kPin), kCode);
        QCOMPARE(controller.generatePUK(kPin), kCode);
        // This call also overwrites both login files with those of another PIN, which is why kPin
        // is set once more before the files are compared.
        QVERIFY(QRegularExpression("^[0-9A-F]{12}$").match(controller.generatePUK("000000")).hasMatch());

        QCOMPARE(controller.generatePUK(kPin), kCode);
        QVERIFY(controller.checkifLoginFileExists());
        QCOMPARE(readAll(cache), kCodeDigest);
        // The scrambled form is 12 bytes long, one for each character of the code.
        QCOMPARE(readAll(store), kScrambledCode);
        QCOMPARE(
            controller.pinLogin().decryptFileToString(store, DeploymentSettings::fieldCipherPassphrase()),
            kCode);

        // configstore.bin plays no part in the login.
        QVERIFY(QFile::remove(store));
        QVERIFY(controller.checkPIN(kPin));
        QVERIFY(QFile::remove(cache));
        QVERIFY(!controller.checkifLoginFileExists());
        // The PIN still derives the right code, but with system.cache gone there is nothing to
        // compare it with, so the answer is a refusal.
        QVERIFY(!controller.checkPIN(kPin));
        QVERIFY(!controller.checkPUK(kCode));
    }

    // The rows fix how strictly input is compared: a PIN must match exactly, while a code may have
    // blanks around it but not inside it, and its letters must be upper case.
    void checks_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("entered");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("PIN") << "PIN" << kPin << true;
        QTest::newRow("PIN with a trailing blank") << "PIN" << kPin + ' ' << false;
        QTest::newRow("other PIN") << "PIN"
                                   << "1235" << false;
        QTest::newRow("empty PIN") << "PIN" << QString() << false;
        QTest::newRow("code") << "PUK" << kCode << true;
        // Two blanks in front and a blank and a tab behind are cut off before the comparison,
        // which leaves kCode.
        QTest::newRow("code with blanks around") << "PUK"
                                                 << "  " + kCode + " \t" << true;
        QTest::newRow("code in lower case") << "PUK" << kCode.toLower() << false;
        QTest::newRow("code with a blank inside") << "PUK"
                                                  << "851B93 576D9B" << false;
        QTest::newRow("the PIN as code") << "PUK" << kPin << false;
    }
    void checks()
    {
        QFETCH(QString, kind);
        QFETCH(QString, entered);
        QFETCH(bool, accepted);
        TestEnvironment env;
        MainController controller;
        QCOMPARE(controller.generatePUK(kPin), kCode);
        QCOMPARE(kind == "PIN" ? controller.checkPIN(entered) : controller.checkPUK(entered), accepted);
    }

    // A check value is exactly 32 bytes. The rows try lengths of 0, 31, 33 and 700 bytes, and a
    // folder standing where the file belongs.
    void damagedLoginFileIsSetAside_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("folder");
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("truncated") << kCodeDigest.left(31) << false;
        QTest::newRow("longer") << kCodeDigest + '\n' << false;
        QTest::newRow("garbage") << QByteArray(700, '\x5a') << false;
        QTest::newRow("unreadable: a folder") << QByteArray() << true;
    }
    void damagedLoginFileIsSetAside()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, folder);
        TestEnvironment env;
        MainController controller;
        const QString cache = env.appDataDir() + "/settings/system.cache";
        QCOMPARE(controller.generatePUK(kPin), kCode);
        QVERIFY(QFile::remove(cache));
        QVERIFY(folder ? QDir().mkpath(cache) : writeAll(cache, content));
        // The two checks refuse a damaged file but neither move nor report it. Only
        // checkifLoginFileExists does that, so these lines must come before it.
        QVERIFY(!controller.checkPIN(kPin));
        QVERIFY(!controller.checkPUK(kCode));
        QVERIFY(!controller.loginFileDamaged());

        // The expected message has to be announced before the call that logs it; QTest fails the
        // test if it does not arrive.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("login file is damaged"));
        QVERIFY(!controller.checkifLoginFileExists());
        QVERIFY(controller.loginFileDamaged());
        QVERIFY(!QFileInfo::exists(cache));
        if (folder)
            QVERIFY(QFileInfo(cache + ".damaged").isDir());
        else
            QCOMPARE(readAll(cache + ".damaged"), content); // kept as it was

        // A new PIN is set as at first start.
        QCOMPARE(controller.generatePUK("5678"), controller.generatePUK("5678"));
        // Setting the damaged entry aside has freed its name, so generatePUK can write a sound
        // file even where a folder stood before.
        QVERIFY(controller.checkifLoginFileExists());
        QVERIFY(controller.checkPIN("5678"));
        QVERIFY(!controller.checkPIN(kPin));
    }

    // Each damaged file is set aside under a name of its own: a later one never
    // replaces what was kept before.
    void everyDamagedLoginFileIsKept()
    {
        TestEnvironment env;
        MainController controller;
        const QString settings = env.appDataDir() + "/settings";
        const QList<QByteArray> damaged{"first", QByteArray(700, '\x5a'), "third"};
        for (const QByteArray& content : damaged) {
            // Each round starts from a sound file, so the damage found next is that of this round
            // and not a leftover.
            QVERIFY(!controller.generatePUK(kPin).isEmpty());
            QVERIFY(writeAll(settings + "/system.cache", content));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("login file is damaged"));
            QVERIFY(!controller.checkifLoginFileExists());
        }
        QList<QByteArray> kept;
        // The dot before the star leaves out system.cache itself and lists only what was set
        // aside.
        const QStringList aside = QDir(settings).entryList({"system.cache.*"}, QDir::Files, QDir::Name);
        for (const QString& name : aside)
            kept << readAll(settings + '/' + name);
        QCOMPARE(aside.size(), 3);
        // Sets are compared because the order of the later names is not fixed. The three contents
        // differ, so equal sets and a count of 3 together show that nothing was lost or replaced.
        QCOMPARE(QSet<QByteArray>(kept.cbegin(), kept.cend()),
                 QSet<QByteArray>(damaged.cbegin(), damaged.cend()));
        QVERIFY(aside.contains("system.cache.damaged"));
    }

    // A file of the right length counts as sound whatever its bytes are. It is left in place and
    // simply matches no PIN or code.
    void wrongPinOnASoundFileStillRefuses()
    {
        TestEnvironment env;
        MainController controller;
        const QString cache = env.appDataDir() + "/settings/system.cache";
        QCOMPARE(controller.generatePUK(kPin), kCode);
        QVERIFY(writeAll(cache, QByteArray(32, '\x11'))); // a check value of another code
        QVERIFY(controller.checkifLoginFileExists());
        QVERIFY(!controller.loginFileDamaged());
        QVERIFY(!controller.checkPIN(kPin));
        QVERIFY(!controller.checkPUK(kCode));
        QCOMPARE(readAll(cache), QByteArray(32, '\x11'));
    }

    void newPinReplacesTheOldCode()
    {
        TestEnvironment env;
        MainController controller;
        QCOMPARE(controller.generatePUK(kPin), kCode);
        const QString newCode = controller.generatePUK("000000");
        QVERIFY(controller.checkPIN("000000"));
        QVERIFY(controller.checkPUK(newCode));
        QVERIFY(!controller.checkPIN(kPin));
        QVERIFY(!controller.checkPUK(kCode));
    }

    void unwritableCacheReportsFailure()
    {
        TestEnvironment env;
        MainController controller;
        // A folder in the file's place cannot be written over, whatever the user's rights.
        QVERIFY(QDir().mkpath(env.appDataDir() + "/settings/system.cache"));
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression("\\[Main Controller - generatePUK\\] Could not write system"));
        // The empty string tells the caller that the PIN was not stored, so no code is shown that
        // would later open nothing.
        QCOMPARE(controller.generatePUK(kPin), QString());
        QVERIFY(!controller.checkifLoginFileExists());
        QVERIFY(!controller.checkPIN(kPin));
        QVERIFY(!controller.checkPUK(kCode));
    }

    // On a disk with no room the login files keep what they held: the earlier PIN still
    // opens, no code is shown for a PIN that was not stored, and the recovery code's file
    // is not emptied.
    void loginFilesTheDiskCannotTakeKeepTheEarlierOnes()
    {
        TestEnvironment env;
        const QByteArray olderStore = "the earlier recovery code";
        FullFolder full({{"system.cache", kCodeDigest}, {"configstore.bin", olderStore}});
        if (!full.isFull())
            QSKIP(qPrintable(full.whyNot()));
        // PinLogin is built directly on the full folder, because the controller would use the data
        // folder of the environment.
        PinLogin login(full.path() + '/', env.root());
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression("\\[Main Controller - generatePUK\\] Could not write system"));
        QCOMPARE(login.generatePUK("000000"), QString());
        QVERIFY(login.checkPIN(kPin));
        QCOMPARE(readAll(full.filePath("system.cache")), kCodeDigest);

        // The same promise is checked one level lower: the write itself reports false and the
        // older bytes stay.
        QVERIFY(!login.encryptContentToFile(full.filePath("configstore.bin"), "passphrase", kCode));
        QCOMPARE(readAll(full.filePath("configstore.bin")), olderStore);
        // The exact listing also shows that no half-written temporary file stays behind.
        QCOMPARE(QDir(full.path()).entryList(QDir::Files), QStringList({"configstore.bin", "system.cache"}));
    }

    void saltComesFromTheDeploymentSettings()
    {
        TestEnvironment env;
        const QString ini = env.root() + "/deployment.ini";
        {
            // QSettings writes its values out when it is destroyed, so the inner block makes the
            // file complete before the deployment settings read it.
            QSettings s(ini, QSettings::IniFormat);
            s.setValue("Deployment/RecoverySalt", "OTHER-SALT-VALUEX");
        }
        DeploymentSettings::setFilePath(ini);
        MainController controller;
        const QString code = controller.generatePUK(kPin);
        // The path is shared by the whole process. It is reset before the first comparison because
        // a failing QCOMPARE leaves the slot at once and would pass the other salt on to later
        // tests.
        DeploymentSettings::setFilePath(QString());
        QCOMPARE(code, QString("75DC98ACB174"));
        // Under the built-in salt the same PIN no longer derives the stored code.
        QVERIFY(!controller.checkPIN(kPin));
        // checkPUK takes the code as entered and derives nothing from the salt, so it still
        // accepts.
        QVERIFY(controller.checkPUK(code));
    }

    void scrambledFileRoundTrip()
    {
        TestEnvironment env;
        MainController controller;
        const QString path = env.root() + "/content.bin";
        // One copy is 51 bytes in UTF-8 and three are 153, so the text runs past 32 bytes several
        // times and has characters of two and three bytes.
        const QString content = QString("A text longer than one key of 32 bytes: ü → ✓ ").repeated(3);
        QVERIFY(controller.pinLogin().encryptContentToFile(path, "passphrase", content));
        QVERIFY(readAll(path) != content.toUtf8());
        // Equal sizes show that scrambling adds no header or padding.
        QCOMPARE(readAll(path).size(), content.toUtf8().size());
        QCOMPARE(controller.pinLogin().decryptFileToString(path, "passphrase"), content);
        // A missing folder is not created; the write just fails.
        QVERIFY(!controller.pinLogin().encryptContentToFile(env.root() + "/no/such/folder/x.bin", "p", "x"));
        QCOMPARE(controller.pinLogin().decryptFileToString(env.root() + "/missing.bin", "p"), QString());
    }
};

QTEST_GUILESS_MAIN(TestLogin)
#include "tst_login.moc"
