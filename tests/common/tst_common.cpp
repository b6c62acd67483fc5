#include "clock.h"
#include "deploymentsettings.h"
#include "intervals.h"
#include "keystream.h"
#include "languagetable.h"
#include "screenpath.h"

#include <QCryptographicHash>
#include <QLocale>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

class TestCommon : public QObject
{
    Q_OBJECT
private slots:
    void screenPath_data()
    {
        QTest::addColumn<QString>("fromScreen");
        QTest::addColumn<QString>("expected");
        QTest::newRow("file url") << "file:///home/a/report.pdf"
                                  << "/home/a/report.pdf";
        QTest::newRow("url with escapes") << "file:///home/a/my%20logo.png"
                                          << "/home/a/my logo.png";
        QTest::newRow("prefix cut off") << "home/a/result.txt"
                                        << "/home/a/result.txt";
        QTest::newRow("already absolute stays") << "/home/a/logo.png"
                                                << "/home/a/logo.png";
        QTest::newRow("empty") << ""
                               << "";
    }
    void screenPath()
    {
        QFETCH(QString, fromScreen);
        QFETCH(QString, expected);
        QCOMPARE(ScreenPath::toLocalPath(fromScreen), expected);
    }

    void screenPathRoundTripsAreStable()
    {
        QString path = ScreenPath::toLocalPath("Users/a/logo.png");
        for (int i = 0; i < 3; ++i)
            path = ScreenPath::toLocalPath(path);
        QCOMPARE(path, QString("/Users/a/logo.png"));
    }

    void intervalsScale()
    {
        Intervals::setScale(0.01);
        QCOMPARE(Intervals::ms(1'800'000), 18'000);
        QCOMPARE(Intervals::ms(50), 1); // never rounds a running timer down to zero
        QCOMPARE(Intervals::ms(0), 0);
        Intervals::setScale(-3); // nonsense falls back to real time
        QCOMPARE(Intervals::ms(3000), 3000);
        Intervals::setScale(1.0);
    }

    void clockCanBeFixed()
    {
        const QDateTime fixed(QDate(2024, 2, 29), QTime(12, 0));
        Clock::setSource([fixed] { return fixed; });
        QCOMPARE(Clock::today(), QDate(2024, 2, 29));
        Clock::reset();
        QVERIFY(qAbs(Clock::now().secsTo(QDateTime::currentDateTime())) < 5);
    }

    void deploymentSettingsDefaultsAndOverrides()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("deployment.ini");
        DeploymentSettings::setFilePath(file);
        QCOMPARE(DeploymentSettings::fieldCipherPassphrase(), QString("Hn7uWe2pLsT_@-kVdZtQ"));
        QCOMPARE(DeploymentSettings::recoverySalt(), QString("KOV-DRAN-LISTEWAY"));
        QCOMPARE(DeploymentSettings::transferPassphrase(), QString("82kWmfTe5yHzdPqoLuNs"));
        QCOMPARE(DeploymentSettings::pairingKey(), DeploymentSettings::defaultPairingKey);
        {
            QSettings s(file, QSettings::IniFormat);
            s.setValue("Deployment/FieldCipherPassphrase", "another-passphrase-1");
            s.setValue("Deployment/PairingKey", "0x0102030405060708");
        }
        QCOMPARE(DeploymentSettings::fieldCipherPassphrase(), QString("another-passphrase-1"));
        QCOMPARE(DeploymentSettings::pairingKey(), quint64(0x0102030405060708ULL));
        {
            QSettings s(file, QSettings::IniFormat);
            s.setValue("Deployment/PairingKey", "not a number");
        }
        QCOMPARE(DeploymentSettings::pairingKey(), DeploymentSettings::defaultPairingKey);
        DeploymentSettings::setFilePath(QString());
    }

    void languageCodeForLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("code");
        QTest::newRow("en_US") << "en_US"
                               << "EN";
        QTest::newRow("es_ES") << "es_ES"
                               << "ES";
        QTest::newRow("da_DK") << "da_DK"
                               << "DK";
        QTest::newRow("nb_NO") << "nb_NO"
                               << "NO";
        QTest::newRow("nn_NO") << "nn_NO"
                               << "NO";
        QTest::newRow("zh_CN") << "zh_CN"
                               << "ZH";
        QTest::newRow("zh_TW") << "zh_TW"
                               << "ZHT";
        QTest::newRow("zh_HK") << "zh_HK"
                               << "ZHT";
        QTest::newRow("zh_Hant") << "zh_Hant"
                                 << "ZHT";
        QTest::newRow("ja_JP") << "ja_JP"
                               << "JA";
        QTest::newRow("el_GR") << "el_GR"
                               << "EL";
        QTest::newRow("sv_SE") << "sv_SE"
                               << "SV";
        QTest::newRow("pt_BR") << "pt_BR"
                               << "PT";
        QTest::newRow("ar_EG") << "ar_EG"
                               << "AR";
        QTest::newRow("tr_TR") << "tr_TR"
                               << "TR";
        QTest::newRow("unsupported falls back") << "fi_FI"
                                                << "EN";
        QTest::newRow("C locale") << "C"
                                  << "EN";
    }
    void languageCodeForLocale()
    {
        QFETCH(QString, locale);
        QFETCH(QString, code);
        QCOMPARE(LanguageTable::codeForLocale(QLocale(locale)), code);
        QVERIFY(LanguageTable::codes().contains(code));
    }

    void keyStream()
    {
        const QByteArray key = QCryptographicHash::hash("secret", QCryptographicHash::Sha256);
        QCOMPARE(KeyStream::key("secret"), key);
        const QByteArray plain = QByteArray("A text longer than the thirty-two bytes of one digest.");
        const QByteArray scrambled = KeyStream::apply(plain, "secret");
        QCOMPARE(scrambled.size(), plain.size());
        QCOMPARE(char(scrambled[0] ^ plain[0]), key[0]);
        QCOMPARE(char(scrambled[33] ^ plain[33]), key[1]); // the digest repeats
        QCOMPARE(KeyStream::apply(scrambled, "secret"), plain);
        // Continuing at an offset equals scrambling the whole at once.
        QCOMPARE(KeyStream::apply(plain.left(10), "secret") + KeyStream::apply(plain.mid(10), "secret", 10),
                 scrambled);
    }

    void languageTable()
    {
        QCOMPARE(LanguageTable::codes().size(), 17);
        QCOMPARE(LanguageTable::columnForCode("ZHT"), QString("TraditionalChinese"));
        QCOMPARE(LanguageTable::columnForCode("DK"), QString("Danish"));
        QCOMPARE(LanguageTable::columnForCode("XX"), QString("English"));
    }
};

QTEST_GUILESS_MAIN(TestCommon)
#include "tst_common.moc"
