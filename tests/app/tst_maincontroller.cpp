#include "maincontroller.h"
#include "testenvironment.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

namespace {
const QString kStem = QStringLiteral("4994a8ffeba4ac3140beb89e8d41f174");

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class TestMainController : public QObject
{
    Q_OBJECT
private slots:
    void firstStartPreparesTheDataFolders()
    {
        TestEnvironment env;
        MainController controller;
        const QString base = env.appDataDir();
        for (const char* sub :
             {"bluetooth", "patients", "detailedResults", "pdfReport", "settings", "deviceLogs"})
            QVERIFY2(QDir(base + '/' + sub).exists(), sub);
        QCOMPARE(controller.getPatientsDir(), base + "/patients");
        QVERIFY(QFile::exists(base + "/patients/Databases/" + kStem + ".sqlite"));
        QVERIFY(QFile::exists(base + "/patients/Databases/" + kStem + ".ini"));

        QSettings ini(base + "/settings/settings.ini", QSettings::IniFormat);
        QCOMPARE(ini.value("DISPLAY_CONFIGURATION/KERATOMETRIC_INDEX").toInt(), 3);
        QCOMPARE(controller.getDatabaseStatus(), int(ProjectEnums::SYNCED));
        QVERIFY(controller.isNoLocalAdapterAvailable());
    }

    void settingsFolderWithoutSettingsFileStartsFromDefaults()
    {
        TestEnvironment env;
        QVERIFY(QDir().mkpath(env.appDataDir() + "/settings"));
        MainController controller;
        QVERIFY(QFile::exists(controller.settingsFilePath()));
        QCOMPARE(controller.settings().units.axisPrecision, 1);
        QCOMPARE(controller.settings().units.keratometryIndex, 3);
    }

    void unitOptionsPersistAcrossStarts()
    {
        TestEnvironment env;
        {
            MainController controller;
            QSignalSpy stored(&controller, &MainController::setUnitDisplayConfigurationResults);
            controller.setUnitDisplayConfiguration(2, 0, 1, 1, 1, 4, 1, 3);
            QCOMPARE(stored.count(), 1);
        }
        MainController restarted;
        QSignalSpy spy(&restarted, &MainController::getUnitDisplayConfigurationResults);
        restarted.getUnitDisplayOptions();
        QCOMPARE(spy.count(), 1);
        const QJsonObject o = spy.first().first().toJsonObject();
        QCOMPARE(o.value("DiopterPrecision").toInt(), 2);
        QCOMPARE(o.value("AxisPrecision").toInt(), 0);
        QCOMPARE(o.value("CylinderNotation").toInt(), 1);
        QCOMPARE(o.value("EyeNotation").toInt(), 1);
        QCOMPARE(o.value("KeratometryUnit").toInt(), 1);
        QCOMPARE(o.value("KeratometryIndex").toInt(), 4);
        QCOMPARE(o.value("MatchCurrentDevice").toInt(), 1);
        QCOMPARE(o.value("VaNotation").toInt(), 3);
    }

    void languageOptionsAndValidation()
    {
        TestEnvironment env;
        MainController controller;
        const QVariantList empty = controller.buildLanguageOptions(QJsonObject());
        QCOMPARE(empty.size(), 17);
        QCOMPARE(empty.first().toMap().value("value").toString(), QString("English"));
        QCOMPARE(empty.last().toMap().value("value").toString(), QString("Danish"));
        for (const QVariant& entry : empty)
            QVERIFY(!entry.toMap().value("valid").toBool());

        // Only a JSON true counts as valid.
        const QVariantList mixed =
            controller.buildLanguageOptions(QJsonObject{{"EN", true}, {"ES", 1}, {"NL", "true"}});
        QVERIFY(mixed[0].toMap().value("valid").toBool());
        QVERIFY(!mixed[1].toMap().value("valid").toBool());
        QVERIFY(!mixed[2].toMap().value("valid").toBool());

        controller.setLanguageValidationConfiguration(1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        QSignalSpy spy(&controller, &MainController::getLanguageValidationConfigurationResults);
        controller.getLanguageValidationOptions();
        const QJsonObject flags = spy.first().first().toJsonObject();
        QCOMPARE(flags.size(), 17);
        QCOMPARE(flags.value("EN").toBool(), true);
        QCOMPARE(flags.value("DK").toBool(), false);

        QSignalSpy languageSet(&controller, &MainController::languageValuesSet);
        controller.setCurrentLanguage("XX");
        QCOMPARE(controller.getCurrentLanguage(), QString("XX"));
        QCOMPARE(languageSet.count(), 1);
    }

    void reportSettingsPathsSurviveRoundTrips()
    {
        TestEnvironment env;
        MainController controller;
        QSignalSpy spy(&controller, &MainController::readFinished);

        controller.setPdfConfig("Store", "Street 1", "Users/a/logo.png", 0.85, 100.0, "Hello", 1);
        controller.getPdfConfig();
        QJsonObject answer = spy.takeFirst().first().toJsonObject();
        QCOMPARE(answer.value("storeLogoDir").toString(), QString("/Users/a/logo.png"));
        QCOMPARE(answer.value("visualExamHandle1").toDouble(), 0.85);
        QCOMPARE(answer.value("customMessageCheck").toInt(), 1);

        // Handing the answer back does not grow the path.
        controller.setPdfConfig("Store", "Street 1", answer.value("storeLogoDir").toString(), 0.85, 100.0, "",
                                0);
        controller.getPdfConfig();
        QCOMPARE(spy.takeFirst().first().toJsonObject().value("storeLogoDir").toString(),
                 QString("/Users/a/logo.png"));

        controller.setPdfConfig("Store", "", "file:///home/a/my%20logo.png", 1.0, 1.0, "", 0);
        controller.getPdfConfig();
        QCOMPARE(spy.takeFirst().first().toJsonObject().value("storeLogoDir").toString(),
                 QString("/home/a/my logo.png"));
    }

    void storeLogoCopy()
    {
        TestEnvironment env;
        MainController controller;
        const QString stored = env.appDataDir() + "/detailedResults/storeLogo.png";
        const QString source = env.root() + "/chosen logo.png";
        {
            QFile f(source);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("PNG bytes");
        }
        controller.copyStoreLogoToLocalFolder(QUrl::fromLocalFile(source).toString());
        QCOMPARE(readAll(stored), QByteArray("PNG bytes"));

        controller.copyStoreLogoToLocalFolder(source.mid(1)); // "file:///" cut off by the screen
        QCOMPARE(readAll(stored), QByteArray("PNG bytes"));

        controller.copyStoreLogoToLocalFolder(env.root().mid(1) + "/missing.png");
        QVERIFY(!QFile::exists(stored));

        controller.copyStoreLogoToLocalFolder(source);
        controller.copyStoreLogoToLocalFolder(QString()); // the user removed the logo
        QVERIFY(!QFile::exists(stored));
    }

    void screeningAndConsentPersist()
    {
        TestEnvironment env;
        {
            MainController controller;
            controller.setScreeningConfiguration(true, false);
            controller.setDataUsagePolicy(1);
            controller.setLanguageValidationVersion("1.4");
        }
        MainController restarted;
        QSignalSpy spy(&restarted, &MainController::getScreeningConfigurationResults);
        restarted.getScreeningOptions();
        QCOMPARE(spy.first().first().toJsonObject(),
                 QJsonObject({{"SCREENING_MODE", true}, {"SCREENING_POP_UP", false}}));
        QCOMPARE(restarted.getDataUsagePolicy(), 1);
        QSignalSpy version(&restarted, &MainController::getLanguageValidationVersionResult);
        restarted.getLanguageValidationVersion();
        QCOMPARE(version.first().first().toString(), QString("1.4"));
    }

    void countriesList()
    {
        TestEnvironment env;
        MainController controller;
        QSignalSpy spy(&controller, &MainController::sendWorldCountriesListToQML);
        controller.obtainWorldCountriesList();
        QCOMPARE(spy.count(), 1);
        const QStringList countries = spy.first().first().toStringList();
        QCOMPARE(countries.size(), 250);
        QCOMPARE(countries.first(), QString("Aruba"));
        QCOMPARE(countries.last(), QString("Zimbabwe"));
    }

    void textExport()
    {
        TestEnvironment env;
        MainController controller;
        const QString target = env.root() + "/result.txt";
        controller.exportToTextFile(target.mid(1), "a much longer first content\n");
        controller.exportToTextFile(target.mid(1), "OD -1.25 -0.50 x 180 · ü\n");
        QCOMPARE(QString::fromUtf8(readAll(target)), QString("OD -1.25 -0.50 x 180 · ü\n"));

        controller.exportToTextFile(QUrl::fromLocalFile(target).toString(), "from a URL");
        QCOMPARE(readAll(target), QByteArray("from a URL"));

        controller.exportToTextFile(env.root().mid(1) + "/no/such/folder/x.txt", "nothing");
        QVERIFY(!QFile::exists(env.root() + "/no/such/folder/x.txt"));
    }

    void firmwareVersionComparison_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("minimum");
        QTest::addColumn<bool>("lower");
        QTest::newRow("older") << "8.0.9"
                               << "8.1.0" << true;
        QTest::newRow("equal") << "8.1.0"
                               << "8.1.0" << false;
        QTest::newRow("newer") << "10.0.0"
                               << "8.1.0" << false;
        QTest::newRow("prefix text") << "v8.1.2-beta"
                                     << "8.1.0" << false;
        QTest::newRow("missing parts") << "8"
                                       << "8.1.0" << true;
        QTest::newRow("fourth part ignored") << "8.1.0.9"
                                             << "8.1.0" << false;
        QTest::newRow("empty") << ""
                               << "8.1.0" << true;
    }
    void firmwareVersionComparison()
    {
        QFETCH(QString, version);
        QFETCH(QString, minimum);
        QFETCH(bool, lower);
        QCOMPARE(MainController::isFirmwareVersionLowerThan(version, minimum), lower);
    }
};

QTEST_GUILESS_MAIN(TestMainController)
#include "tst_maincontroller.moc"
