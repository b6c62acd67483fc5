// The settings of the simulated device: which requested values it takes, the keys
// it is told to refuse, the model option, and the erase and factory reset that a
// "newSettings" request carries.
#include "devicesim.h"
#include "devicesimoptions.h"
#include "simdatabaseservice.h"
#include "simsettings.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

// Exercises the settings at three levels: SimSettings by itself, a SimDatabaseService driven by
// requests through DeviceSim, and the command-line options. In the first, a value that is not
// taken must leave the old one in place. In the second, the requests build on each other, so their
// order matters: a language set by the first must survive the erase and fall to the factory reset.
class TestSimSettings : public QObject
{
    Q_OBJECT

private slots:
    void takesKnownValuesInRange_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("taken");
        QTest::newRow("language DK") << "language" << QJsonValue("DK") << true;
        QTest::newRow("language in lower case") << "language" << QJsonValue("dk") << false;
        QTest::newRow("language unknown") << "language" << QJsonValue("XX") << false;
        QTest::newRow("cylinder 1") << "cyl_notation" << QJsonValue(1) << true;
        QTest::newRow("cylinder 2") << "cyl_notation" << QJsonValue(2) << false;
        QTest::newRow("index 4") << "keratometricIdx" << QJsonValue(4) << true;
        QTest::newRow("index 5") << "keratometricIdx" << QJsonValue(5) << false;
        QTest::newRow("time-out -1") << "screen_timeout" << QJsonValue(-1) << false;
        // Text is not converted, even when it spells a number.
        QTest::newRow("time-out as text") << "screen_timeout" << QJsonValue("2") << false;
        // Fails for being a fraction, where the row with -1 fails for its range.
        QTest::newRow("time-out 2.5") << "screen_timeout" << QJsonValue(2.5) << false;
        QTest::newRow("switch") << "serviceMode" << QJsonValue(true) << true;
        // A switch takes only a JSON boolean; 1 does not stand for true.
        QTest::newRow("switch as number") << "serviceMode" << QJsonValue(1) << false;
        QTest::newRow("brightness") << "screenBrightness" << QJsonValue(0.5) << true;
        QTest::newRow("brightness above 1") << "screenBrightness" << QJsonValue(1.5) << false;
        QTest::newRow("local time") << "localTime" << QJsonValue("2024-03-05 14:07") << true;
        // These are Arabic-Indic digits, which Unicode also classes as digits, so a check that
        // accepts digits in general would let them through.
        QTest::newRow("local time in other digits")
            << "localTime" << QJsonValue(QStringLiteral("٢٠٢٤-٠٣-٠٥ ١٤:٠٧")) << false;
        QTest::newRow("unknown member") << "volume" << QJsonValue(3) << false;
    }
    void takesKnownValuesInRange()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(bool, taken);
        SimSettings settings;
        // For a key the settings don't have, this is an undefined value, and it must still be
        // undefined after apply.
        const QJsonValue before = settings.toJson().value(key);
        settings.apply(QJsonObject{{key, value}});
        QCOMPARE(settings.toJson().value(key), taken ? value : before);
        // The set of keys stays that of the defaults, so an unknown member is not added either.
        QCOMPARE(settings.toJson().keys(), SimSettings::defaults().keys());
    }

    void refusedKeysKeepTheirValue()
    {
        SimSettings settings({QStringLiteral("usageReminder")});
        const QStringList changed = settings.apply(QJsonObject{
            {"usageReminder", false}, {"language", "FR"}, {"eraseData", true}, {"factoryReset", true}});
        // Only the language counts as changed. The refused key is left out, and so are the two
        // commands, which SimSettings does not store: eraseData still reads false afterwards.
        QCOMPARE(changed, QStringList{"language"});
        QCOMPARE(settings.toJson().value("usageReminder"), QJsonValue(true));
        QCOMPARE(settings.toJson().value("eraseData"), QJsonValue(false));
    }

    void newSettingsEraseAndFactoryReset()
    {
        DeviceSimOptions options;
        options.results = 12;
        options.model = 0;
        // Declared before the service that is given its address, so it is destroyed after it.
        DeviceSim sim(options);
        SimDatabaseService device(&sim, options);
        QCOMPARE(device.shadow().value("deviceModel"), QJsonValue(0));
        QVERIFY(device.shadow().value("settings").isObject());
        QVERIFY(device.shadow().value("availableMemory").isDouble());
        // Emits the signal directly in place of a connected client. The checks follow each call at
        // once, so the service has to act on the request before the emit returns.
        const auto request = [&sim](const QJsonObject& settings) {
            emit sim.requestReceived(DeviceSimOptions::Service::Control,
                                     QJsonObject{{"request", "newSettings"}, {"payload", settings}});
        };

        request(QJsonObject{{"va_notation", 3}, {"language", "DK"}});
        QCOMPARE(device.settings().toJson().value("va_notation"), QJsonValue(3));
        QCOMPARE(device.data().size(), 12);

        // Erasing empties the records but leaves the settings as they are; DK is still there from
        // the request before.
        request(QJsonObject{{"eraseData", true}});
        QCOMPARE(device.data().size(), 0);
        QCOMPARE(device.settings().toJson().value("language"), QJsonValue("DK"));

        // With both flags the settings must equal the defaults as a whole, which also undoes
        // va_notation and the language.
        request(QJsonObject{{"eraseData", true}, {"factoryReset", true}});
        QCOMPARE(device.settings().toJson(), SimSettings::defaults());
    }

    void modelOption()
    {
        QString error;
        QCOMPARE(DeviceSimOptions::fromArguments({"--model", "basic"}, &error)->model, 0);
        QCOMPARE(DeviceSimOptions::fromArguments({}, &error)->model, 1);
        QVERIFY(!DeviceSimOptions::fromArguments({"--model", "max"}, &error));
        // The option may be repeated, and its values are collected in the order given.
        const auto refusing = DeviceSimOptions::fromArguments(
            {"--refuse-setting", "language", "--refuse-setting", "va_notation"}, &error);
        QCOMPARE(refusing->refusedSettings, (QStringList{"language", "va_notation"}));
    }
};

QTEST_GUILESS_MAIN(TestSimSettings)
#include "tst_simsettings.moc"
