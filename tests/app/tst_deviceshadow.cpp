#include "btmanager.h"
#include "devicesession.h"
#include "deviceshadowmanager.h"
#include "devicesynchronisation.h"
#include "maincontroller.h"
#include "testenvironment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <functional>

namespace {
// Stands in for the Bluetooth link and records what the facade hands it.
class FakeBtManager : public BtManager
{
    Q_OBJECT
public:
    FakeBtManager()
        : BtManager(QString())
    {}

    // Records the request before answering, so one refused through accepts = false still lands in
    // the list. An empty list therefore means that the facade never tried to send, not that the
    // link turned it down.
    bool sendRequestToServer(QJsonObject request) override
    {
        requests.append(request);
        return accepts;
    }
    void setFileTransferUsesUiSocket(bool useUiSocket) override
    {
        // Both gate overrides write to one list, so a test can compare the order of the two calls
        // as well as their values.
        gateCalls.append({"transfer", useUiSocket});
    }
    void lockProtocolFromFirmware(bool newFirmware) override { gateCalls.append({"protocol", newFirmware}); }

    // The signal is emitted directly and the tests check the outcome on the next line, so they
    // rely on the facade handling a shadow before emit returns. A payload may be partial: members
    // it leaves out are part of what is tested.
    void answerWithShadow(const QJsonObject& payload)
    {
        emit serverResponded(
            QJsonObject{{"response", "shadowAvailable"}, {"payload", payload}, {"messageId", 1}});
    }

    QList<QJsonObject> requests;
    QList<QPair<QString, bool>> gateCalls;
    // What sendRequestToServer answers. Setting it to false plays a link that is there but cannot
    // take the request, which differs from a session that is not connected.
    bool accepts = true;
};

// Text that is not valid JSON, or whose top level is not an object, gives an empty object without
// an error. A typo in a test row therefore behaves like the payload {}.
QJsonObject parse(const char* json)
{
    return QJsonDocument::fromJson(json).object();
}

// A shadow in the facade's JSON form with no member at its reset value (except the
// two settings the device never sends).
QJsonObject fullShadow()
{
    // Serves both as input and as the expected output, so it has to hold exactly the members the
    // facade writes: 12 at the top and 31 in settings. The order of members does not matter, since
    // QJsonObject compares by key.
    return parse(R"({
        "serialNumber": "K12345", "resetIndex": 4, "softwareVersion": "8.2.1", "currentState": 2,
        "deviceModel": 1, "availableMemory": 12.7,
        "battery": {"batteryLevel": 87, "isCharging": true},
        "temperature": {"cpuTemperature": 41.3, "devTemperature": 36.6,
                        "lastTemperatureReading": "2024-03-05 10:15:07"},
        "results": {"patientID": 12,
                    "leftEye": [{"s": -1.25, "c": -0.5, "a": 180, "dateTime": "2024-03-05 10:15:00"}],
                    "rightEye": [{"s": 0.75, "display": true}, {"s": 0.5, "display": false}]},
        "settings": {"language": "DE", "nightmode": true, "eye_notation": 1, "screen_timeout": 5,
                     "shutdown_time": 30, "usageReminder": true, "measurementTips": true,
                     "foggingLensSuggestion": true, "detailedResults": true, "localTime": "",
                     "acquisition_time": 7, "cyl_notation": 1, "diopter_precision": 2, "axis_precision": 1,
                     "keratometryUnit": 1, "keratometricIdx": 4, "va_notation": 3, "save_to_disk": true,
                     "eraseData": false, "updateFirmware": true, "screenBrightness": 0.85,
                     "bt_printerName": "Printer", "bt_printerMac": "00:11:22:33:44:55", "bt_port": 3,
                     "serviceMode": true, "autoSendingMode": true, "showHelp": true, "modelEye": true,
                     "updateFolder": "Release", "screening_mode": true, "screening_pop_up": true},
        "screening_cfg": {"refraction": [{"name": "Myopia", "active": true}]},
        "isFoggingResult": true
    })");
}

// Sets one value deep inside an object, with '/' between the member names. For "settings/language"
// the slash is at 8, the head is "settings" and the recursion sets "language" in it. A step that
// is absent or not an object is replaced by a new object.
void setAtPath(QJsonObject& object, const QString& path, const QJsonValue& value)
{
    const int slash = path.indexOf('/');
    if (slash < 0) {
        object.insert(path, value);
        return;
    }
    const QString head = path.left(slash);
    QJsonObject inner = object.value(head).toObject();
    setAtPath(inner, path.mid(slash + 1), value);
    // toObject() returned a copy, so the changed inner object has to be put back; without this the
    // new value would be lost at each level.
    object.insert(head, inner);
}

// Needs at least one recorded request, because last() must not be called on an empty list. A
// request without a payload gives an empty object.
QJsonObject lastPayload(const FakeBtManager* link)
{
    return link->requests.last().value("payload").toObject();
}

// A facade on the stand-in link, connected, with `shadow` received.
struct ConnectedFacade
{
    // The link has to be adopted before CONNECTED is reported, because connecting sends a request
    // over it at once. A test can pass a smaller shadow to control what the device has named so
    // far.
    explicit ConnectedFacade(const QJsonObject& shadow = fullShadow())
    {
        controller.deviceSession().adoptBluetoothManager(link);
        controller.deviceSession().updateBluetoothStatus(ProjectEnums::CONNECTED, "Solo", "", "");
        link->answerWithShadow(shadow);
        // Connecting has already asked for the shadow, and the shadow may have set the firmware
        // gates. Clearing both lists lets a test count from zero.
        link->requests.clear();
        link->gateCalls.clear();
    }
    // A synchronisation ends with everything of the device stored (its current patient
    // has no results left to fetch): from then on the device may be erased.
    void finishSynchronisation()
    {
        // Only results are sent here, so the settings of the earlier shadow stay as they were and
        // tests can still compare payloads with fullShadow() afterwards.
        link->answerWithShadow(QJsonObject{{"results", QJsonObject{{"patientID", 0}}}});
        controller.deviceSession().synchronisation().dbSavePatientFinished(QString());
        QVERIFY(controller.getIsDbSynced());
        link->requests.clear();
    }
    // Members are built in the order they are declared and destroyed in reverse, so the
    // environment is in place before the controller exists and outlives it.
    TestEnvironment env;
    MainController controller;
    FakeBtManager* link = new FakeBtManager; // owned by the facade
};
} // namespace

// Qt Test runs each private slot as a test of its own. A slot ending in _data is not a test: it
// supplies the rows for the slot of the same name, which then runs once per row.
class TestDeviceShadow : public QObject
{
    Q_OBJECT
private slots:
    void resetValues()
    {
        TestEnvironment env;
        MainController controller;
        const QJsonObject json = QJsonDocument::fromJson(controller.getDeviceShadow().toUtf8()).object();
        // The counts here and below catch a member added to or dropped from the JSON. A new
        // setting changes 31 here, fullShadow(), and the 32 expected once factoryReset is added to
        // a payload.
        QCOMPARE(json.size(), 12);
        QCOMPARE(json.value("resetIndex").toInt(), 1);
        QCOMPARE(json.value("serialNumber").toString(), QString());
        QCOMPARE(json.value("temperature").toObject().value("lastTemperatureReading").toString(), QString());
        QCOMPARE(json.value("isFoggingResult"), QJsonValue(false));
        const QJsonObject settings = json.value("settings").toObject();
        QCOMPARE(settings.size(), 31);
        QVERIFY(!settings.contains("factoryReset"));
        QVERIFY(!json.contains("bluetooth"));
        // Reset values are not the same as the fallbacks for a mistyped value. keratometricIdx
        // resets to 3 but falls back to 0, and screen_timeout and bt_port reset to 0 but fall back
        // to 1, as the rows of partialAndMistypedPayloads show.
        QCOMPARE(settings.value("keratometricIdx").toInt(), 3);
        QCOMPARE(settings.value("acquisition_time").toInt(), 10);
        QCOMPARE(settings.value("screen_timeout").toInt(), 0);
        QCOMPARE(settings.value("bt_port").toInt(), 0);
        QCOMPARE(settings.value("language").toString(), QString("EN"));
        QCOMPARE(settings.value("updateFolder").toString(), QString("Release"));
        QCOMPARE(controller.connectedDatabase(), QString());
    }

    // Reads a shadow and writes it out again, first as an object and then as text, because the
    // text shows rounding that has to be looked for digit by digit.
    void roundTripKeepsEveryValue()
    {
        TestEnvironment env;
        MainController controller;
        controller.deviceSession().shadow().parseJsonToDeviceShadow(fullShadow());
        QCOMPARE(controller.deviceSession().shadow().parseDeviceShadowToJson(), fullShadow());
        QCOMPARE(controller.connectedDatabase(), QString("K12345"));
        QCOMPARE(controller.deviceSession().shadow().deviceShadow().currentState,
                 int(ProjectEnums::ACQUIRING));
        // Decimals go back as the device wrote them.
        const QString text = controller.getDeviceShadow();
        // The comma is part of the check. A value that went through a float would print as
        // 0.8500000238418579, which still contains "0.85" but not "0.85,". This works only for
        // members that are not the last of their object.
        QVERIFY2(text.contains("\"screenBrightness\": 0.85,"), qPrintable(text));
        QVERIFY(text.contains("\"availableMemory\": 12.7,"));
        QVERIFY(text.contains("\"cpuTemperature\": 41.3,"));

        // Compares with a controller that never saw a device, so a setting that the reset forgets
        // shows up here without a list of defaults to maintain.
        controller.deviceSession().shadow().initializeDeviceShadow();
        MainController fresh;
        QCOMPARE(controller.deviceSession().shadow().parseDeviceShadowToJson().value("settings"),
                 fresh.deviceSession().shadow().parseDeviceShadowToJson().value("settings"));
        QCOMPARE(controller.connectedDatabase(), QString());
    }

    // Each payload is read over the full shadow; `changes` lists every member that
    // must differ from it afterwards (path -> value), everything else stays.
    void partialAndMistypedPayloads_data()
    {
        // Three outcomes are told apart below: a member that is absent usually keeps its value, a
        // mistyped one takes a fallback, and an unknown one is ignored.
        QTest::addColumn<QJsonObject>("payload");
        QTest::addColumn<QJsonObject>("changes");
        const auto row = [](const char* name, const char* payload, const char* changes) {
            QTest::newRow(name) << parse(payload) << parse(changes);
        };
        row("empty payload", "{}", "{}");
        // localTime, updateFolder and factoryReset count as extra when the device sends them:
        // localTime stays empty, the folder stays "Release" although "Beta" arrived, and
        // factoryReset does not appear in the output.
        row("extra members", R"({"bogus": 1, "bluetooth": {"bt_status": 1},
                                 "settings": {"bogus": 2, "screening_cfg": {"x": 1}, "localTime": "2024-01-01 10:00",
                                              "updateFolder": "Beta", "factoryReset": true}})",
            "{}");
        row("serial number not text", R"({"serialNumber": 42})", R"({"serialNumber": ""})");
        // Text is not converted to a number: "7" gives neither 7 nor the earlier 4 but the
        // fallback 0.
        row("reset index as text", R"({"resetIndex": "7"})", R"({"resetIndex": 0})");
        row("software version not text", R"({"softwareVersion": 8.1})", R"({"softwareVersion": "0.0.1"})");
        row("model as bool", R"({"deviceModel": true})", R"({"deviceModel": 0})");
        // Of the states tried, only 1 here and the 2 of the full shadow are kept. 3, 7, -1 and 2.5
        // all become 0, so a fraction is not cut down to 2.
        row("state sleeping", R"({"currentState": 1})", R"({"currentState": 1})");
        row("state installing", R"({"currentState": 3})", R"({"currentState": 0})");
        row("state unknown", R"({"currentState": 7})", R"({"currentState": 0})");
        row("state negative", R"({"currentState": -1})", R"({"currentState": 0})");
        row("state with a fraction", R"({"currentState": 2.5})", R"({"currentState": 0})");
        row("memory as text", R"({"availableMemory": "lots"})", R"({"availableMemory": 0})");
        // A battery that is no object is skipped as a whole and both its values stay, whereas an
        // object with a mistyped level sets that level to 1 and leaves isCharging alone.
        row("battery not an object", R"({"battery": "full"})", "{}");
        row("battery level as text", R"({"battery": {"batteryLevel": "x"}})",
            R"({"battery/batteryLevel": 1})");
        // Results do not follow the rule for absent members. Once "results" is present, a list
        // that is missing or mistyped is emptied, while an absent patientID keeps its 12.
        row("results not an object", R"({"results": 5})",
            R"({"results/leftEye": [], "results/rightEye": []})");
        row("results with one list", R"({"results": {"patientID": 13, "leftEye": [{"s": 1}]}})",
            R"({"results/patientID": 13, "results/leftEye": [{"s": 1}], "results/rightEye": []})");
        row("results with a mistyped list", R"({"results": {"patientID": "13", "rightEye": {"s": 1}}})",
            R"({"results/patientID": 0, "results/leftEye": [], "results/rightEye": []})");
        // The date has two fallbacks: a value that is not text gives the fixed date, and text in
        // another form gives an empty string, as the next row shows.
        row("temperatures mistyped",
            R"({"temperature": {"cpuTemperature": "hot", "devTemperature": null, "lastTemperatureReading": 5}})",
            R"({"temperature/cpuTemperature": 30, "temperature/devTemperature": 30,
                "temperature/lastTemperatureReading": "2023-02-01 12:00:00"})");
        row("temperature date in another form",
            R"({"temperature": {"lastTemperatureReading": "05/03/2024 10:15"}})",
            R"({"temperature/lastTemperatureReading": ""})");
        // Fallbacks differ by setting. bt_port 2.5 becomes 1 and is not cut to 2, and switches
        // accept only real booleans, so both "true" and 1 turn into false.
        row("settings mistyped",
            R"({"settings": {"language": 1, "screenBrightness": "x", "screen_timeout": "2",
                                                  "bt_port": 2.5, "keratometricIdx": "3", "acquisition_time": false,
                                                  "nightmode": "true", "bt_printerName": 3, "updateFirmware": 1}})",
            R"({"settings/language": "EN", "settings/screenBrightness": 0.85, "settings/screen_timeout": 1,
                "settings/bt_port": 1, "settings/keratometricIdx": 0, "settings/acquisition_time": 10,
                "settings/nightmode": false, "settings/bt_printerName": "", "settings/updateFirmware": false})");
        // An array in place of settings changes nothing, but an array in place of screening_cfg,
        // in the next row, empties that member.
        row("settings not an object", R"({"settings": [1, 2]})", "{}");
        row("screening configuration not an object", R"({"screening_cfg": [1]})", R"({"screening_cfg": {}})");
        row("fogging flag as text", R"({"isFoggingResult": "yes"})", R"({"isFoggingResult": false})");
    }
    void partialAndMistypedPayloads()
    {
        QFETCH(QJsonObject, payload);
        QFETCH(QJsonObject, changes);
        TestEnvironment env;
        MainController controller;
        // The full shadow goes in first so that a member wrongly reset by the second payload
        // differs from its expected value.
        controller.deviceSession().shadow().parseJsonToDeviceShadow(fullShadow());
        controller.deviceSession().shadow().parseJsonToDeviceShadow(payload);

        QJsonObject expected = fullShadow();
        // The keys of `changes` are paths for setAtPath, not plain member names.
        for (auto it = changes.constBegin(); it != changes.constEnd(); ++it)
            setAtPath(expected, it.key(), it.value());
        QCOMPARE(controller.deviceSession().shadow().parseDeviceShadowToJson(), expected);
    }

    void firmwareGate_data()
    {
        // 8.1.0 is the first version that counts as modern. 10.0.0 guards against comparing as
        // text, where "10" would sort before "8". A prefix "v" or a suffix "-rc2" does not hinder
        // the reading, and a version that cannot be read counts as old.
        QTest::addColumn<QJsonValue>("version");
        QTest::addColumn<bool>("modern");
        QTest::newRow("8.0.9") << QJsonValue("8.0.9") << false;
        QTest::newRow("8.1.0") << QJsonValue("8.1.0") << true;
        QTest::newRow("8.1.0-rc2") << QJsonValue("8.1.0-rc2") << true;
        QTest::newRow("v8.1.0") << QJsonValue("v8.1.0") << true;
        QTest::newRow("10.0.0") << QJsonValue("10.0.0") << true;
        QTest::newRow("empty") << QJsonValue("") << false;
        QTest::newRow("blank") << QJsonValue("   ") << false;
        QTest::newRow("not text") << QJsonValue(8.1) << false;
    }
    void firmwareGate()
    {
        QFETCH(QJsonValue, version);
        QFETCH(bool, modern);
        // The first shadow names no firmware, so the gate calls recorded below come from the
        // second one alone.
        ConnectedFacade f(QJsonObject{{"serialNumber", "N1"}});
        f.link->answerWithShadow(QJsonObject{{"softwareVersion", version}});
        const QList<QPair<QString, bool>> expected{{"transfer", modern}, {"protocol", modern}};
        QCOMPARE(f.link->gateCalls, expected);

        f.link->gateCalls.clear();
        // A shadow without softwareVersion must leave the gates alone; otherwise a partial update
        // could switch the link's protocol in the middle of a session.
        f.link->answerWithShadow(QJsonObject{{"serialNumber", "N2"}});
        QVERIFY(f.link->gateCalls.isEmpty());
    }

    void connectingAsksForTheShadow()
    {
        TestEnvironment env;
        MainController controller;
        auto* link = new FakeBtManager;
        controller.deviceSession().adoptBluetoothManager(link);
        // Created before the shadow arrives, so the count shows that one shadow raises one signal,
        // however many members it changes.
        QSignalSpy updated(&controller, &MainController::deviceShadowUpdated);

        controller.deviceSession().shadow().requestDeviceShadow(); // not connected
        QVERIFY(link->requests.isEmpty());
        controller.deviceSession().updateBluetoothStatus(ProjectEnums::CONNECTED, "Solo", "", "");
        QCOMPARE(link->requests.size(), 1);
        // Compares the whole request, which also proves that it carries no payload.
        QCOMPARE(link->requests.first(), QJsonObject({{"request", "shadowState"}}));

        link->answerWithShadow(fullShadow());
        QCOMPARE(updated.count(), 1);
        QCOMPARE(controller.connectedDatabase(), QString("K12345"));
    }

    void settingChangeSendsTheWholeSettings()
    {
        ConnectedFacade f;
        f.controller.updateSettings(QString("screen_timeout"), 2);
        // One changed setting still gives one request with all settings in it, so the payload is
        // compared with the complete settings object.
        QCOMPARE(f.link->requests.size(), 1);
        QCOMPARE(f.link->requests.first().value("request").toString(), QString("newSettings"));
        QJsonObject expected = fullShadow().value("settings").toObject();
        expected.insert("screen_timeout", 2);
        QCOMPARE(lastPayload(f.link), expected);
        QVERIFY(QJsonDocument(lastPayload(f.link)).toJson().contains("\"screenBrightness\": 0.85"));
        // The local shadow waits for the device's answer.
        QCOMPARE(f.controller.deviceSession().shadow().deviceShadow().settings.screen_timeout, 5);

        // Without this step factoryReset would be refused and the last payload would still be that
        // of the first change.
        f.finishSynchronisation();
        f.controller.updateSettings(QString("factoryReset"), true);
        // The 31 regular settings plus factoryReset, which appears only in the request that orders
        // it.
        QCOMPARE(lastPayload(f.link).size(), 32);
        QCOMPARE(lastPayload(f.link).value("factoryReset"), QJsonValue(true));
    }

    // As the local shadow does not change until the device answers, a second request built from it
    // alone would undo the first. Each request has to start from the settings last sent: the third
    // carries 2, "FR" and false together.
    void quickChangesKeepEachOther()
    {
        ConnectedFacade f;
        f.controller.updateSettings(QString("screen_timeout"), 2);
        f.controller.updateSettings(QString("language"), QString("FR"));
        f.controller.updateSettings(QString("nightmode"), false);
        QCOMPARE(f.link->requests.size(), 3);
        QJsonObject expected = fullShadow().value("settings").toObject();
        expected.insert("screen_timeout", 2);
        expected.insert("language", "FR");
        expected.insert("nightmode", false);
        QCOMPARE(lastPayload(f.link), expected);

        // The device's next shadow is authoritative again, whatever it made of the changes.
        QJsonObject answer = fullShadow();
        // The answer takes over the language only, so screen_timeout is 5 and nightmode true
        // again. The next request has to start from those values and not from the 2 and false sent
        // before.
        setAtPath(answer, "settings/language", "FR");
        f.link->answerWithShadow(answer);
        f.controller.updateSettings(QString("va_notation"), 1);
        QJsonObject next = answer.value("settings").toObject();
        next.insert("va_notation", 1);
        QCOMPARE(lastPayload(f.link), next);
    }

    void commandsAndRefusedSendsAreNotCarriedForward()
    {
        ConnectedFacade f;
        // Not before every result of the device is stored.
        QSignalSpy synced(&f.controller, &MainController::isDbSyncedChanged);
        // ignoreMessage has to come before the call that logs, and each one covers a single
        // message. It is a check too: the test fails if the message does not appear.
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("Erase refused"));
        QVERIFY(!f.controller.updateSettings(QString("eraseData"), true));
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("Erase refused"));
        QVERIFY(!f.controller.restoreSettings());
        QVERIFY(f.link->requests.isEmpty());
        f.finishSynchronisation();
        QCOMPARE(synced.size(), 1);

        f.controller.updateSettings(QString("eraseData"), true);
        QCOMPARE(lastPayload(f.link).value("eraseData"), QJsonValue(true));
        // An ordinary change after an erase must not repeat it. Here eraseData goes back to false,
        // although other accepted changes are carried into the next request.
        f.controller.updateSettings(QString("showHelp"), false);
        QCOMPARE(lastPayload(f.link).value("eraseData"), QJsonValue(false));

        f.link->accepts = false; // no control connection: dropped without retry
        f.controller.updateSettings(QString("screen_timeout"), 15);
        f.link->accepts = true;
        f.controller.updateSettings(QString("shutdown_time"), 5);
        QCOMPARE(lastPayload(f.link).value("screen_timeout").toInt(), 5);
        QCOMPARE(lastPayload(f.link).value("showHelp"), QJsonValue(false));
    }

    // A device below 8.1.0 gets no database connection and is never synchronised: its
    // erase and factory reset wait for nothing but the user. From 8.1.0 on, and for a
    // device that names no firmware, they wait for a finished synchronisation.
    void neverSynchronisedDeviceMayBeErased_data()
    {
        // A missing version is treated with more care here than in firmwareGate: it counts as old
        // for the protocol, but it does not allow an erase.
        QTest::addColumn<QString>("firmware");
        QTest::addColumn<bool>("erasable");
        QTest::newRow("8.0.9") << QString("8.0.9") << true;
        QTest::newRow("v7.4") << QString("v7.4") << true;
        QTest::newRow("8.1.0") << QString("8.1.0") << false;
        QTest::newRow("no version named") << QString() << false;
    }

    void neverSynchronisedDeviceMayBeErased()
    {
        QFETCH(QString, firmware);
        QFETCH(bool, erasable);
        QJsonObject shadow = fullShadow();
        shadow.insert("softwareVersion", firmware);
        TestEnvironment env;
        MainController controller;
        auto* link = new FakeBtManager;
        controller.deviceSession().adoptBluetoothManager(link);
        controller.deviceSession().updateBluetoothStatus(ProjectEnums::CONNECTED, "Solo", "", "");
        // Starts after connecting and before the shadow, so it counts only what the firmware
        // version in the shadow changes: one signal when the device becomes erasable, none
        // otherwise.
        QSignalSpy announced(&controller, &MainController::isDbSyncedChanged);
        link->answerWithShadow(shadow);
        link->requests.clear();
        // The settings page follows the property.
        QCOMPARE(controller.property("isDbSynced").toBool(), erasable);
        QCOMPARE(announced.size(), erasable ? 1 : 0);

        if (!erasable)
            QTest::ignoreMessage(QtInfoMsg, QRegularExpression("Erase refused"));
        QCOMPARE(controller.updateSettings(QString("eraseData"), true), erasable);
        if (!erasable)
            QTest::ignoreMessage(QtInfoMsg, QRegularExpression("Erase refused"));
        QCOMPARE(controller.restoreSettings(), erasable);
        // An allowed erase and an allowed reset give one request each, and refused ones must not
        // reach the link at all.
        QCOMPARE(link->requests.size(), erasable ? 2 : 0);
        if (erasable)
            QCOMPARE(lastPayload(link).value("factoryReset"), QJsonValue(true));

        // The link gone, nothing of the next device is known.
        controller.deviceSession().updateBluetoothStatus(ProjectEnums::BTON, "", "", "");
        QVERIFY(!controller.getIsDbSynced());
    }

    // Once a synchronisation has finished the device may be erased; every event after it
    // that leaves its data no longer all stored refuses every command that erases, by
    // whatever call and value, until a later synchronisation finishes.
    void eventsRefuseEveryEraseUntilTheNextFinish_data()
    {
        // The column holds a key that the test compares with its branches, not the row's name. The
        // last branch has no comparison, so a new key without a branch of its own would run as a
        // failing synchronisation.
        QTest::addColumn<QString>("event");
        QTest::newRow("a new result announced") << "new result";
        QTest::newRow("the link reconnects") << "reconnect";
        // The control connection came up again while the screens were kept connected.
        QTest::newRow("connected again, the same results") << "connected again";
        QTest::newRow("a synchronisation starts") << "sync starts";
        QTest::newRow("a synchronisation fails") << "sync fails";
    }
    void eventsRefuseEveryEraseUntilTheNextFinish()
    {
        QFETCH(QString, event);
        ConnectedFacade f;
        f.finishSynchronisation();
        DeviceSynchronisation& sync = f.controller.deviceSession().synchronisation();
        if (event == "new result") {
            f.link->answerWithShadow(QJsonObject{
                {"results",
                 QJsonObject{{"patientID", 1},
                             {"rightEye", QJsonArray{QJsonObject{{"dateTime", "2024-03-05 10:15:00"}}}}}}});
        } else if (event == "reconnect") {
            // Drops the link and brings it back with a shadow that has results in both eyes, so
            // the finish from before the drop must no longer count.
            f.controller.deviceSession().updateBluetoothStatus(ProjectEnums::BTON, "", "", "");
            f.controller.deviceSession().updateBluetoothStatus(ProjectEnums::CONNECTED, "Solo", "", "");
            f.link->answerWithShadow(fullShadow());
        } else if (event == "connected again") {
            // No disconnect comes in between and the results are the same empty ones that ended
            // the synchronisation. Reporting CONNECTED again is enough to withdraw the permission.
            f.controller.deviceSession().updateBluetoothStatus(ProjectEnums::CONNECTED, "Solo", "", "");
            f.link->answerWithShadow(QJsonObject{{"results", QJsonObject{{"patientID", 0}}}});
        } else if (event == "sync starts") {
            sync.dbConnected();
            // The status may change only after the event loop has run, so this waits for it
            // instead of comparing once.
            QTRY_COMPARE(f.controller.getDatabaseStatus(), int(ProjectEnums::SYNCING));
        } else {
            // The fault has to be set before dbConnected(), which then refuses to synchronise and
            // ends in SYNC_FAILED.
            sync.setDatabaseFault(ProjectEnums::STORAGE_DAMAGED);
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("synchronisation refused"));
            sync.dbConnected();
            QTRY_COMPARE(f.controller.getDatabaseStatus(), int(ProjectEnums::SYNC_FAILED));
        }
        QVERIFY(!f.controller.getIsDbSynced());
        // Some events connect again and so send requests of their own; these must not mix with
        // what the commands below produce.
        f.link->requests.clear();
        // Registers the expected log line and then runs the command, so a call passes only if it
        // both answers false and logs the refusal.
        const auto refused = [](const std::function<bool()>& command) {
            QTest::ignoreMessage(QtInfoMsg, QRegularExpression("Erase refused"));
            return !command();
        };
        MainController& c = f.controller;
        QVERIFY(refused([&] { return c.updateSettings(QString("eraseData"), true); }));
        QVERIFY(refused([&] { return c.updateSettings(QString("factoryReset"), true); }));
        // The refusal must not depend on the value being a boolean true: 1 and the text "true" are
        // turned down as well.
        QVERIFY(refused([&] { return c.updateSettings(QString("eraseData"), 1); }));
        QVERIFY(refused([&] { return c.updateSettings(QString("factoryReset"), QString("true")); }));
        QVERIFY(refused([&] { return c.restoreSettings(); }));
        // Other requests are allowed at this point, so the check looks for settings requests and
        // not for an empty list.
        for (const QJsonObject& request : std::as_const(f.link->requests))
            QVERIFY(request.value("request").toString() != "newSettings");
        // A later setting change carries no erase, not even while the device reports one
        // under way.
        f.link->answerWithShadow(QJsonObject{{"settings", QJsonObject{{"eraseData", true}}}});
        QVERIFY(f.controller.updateSettings(QString("showHelp"), false));
        QCOMPARE(lastPayload(f.link).value("eraseData"), QJsonValue(false));
        QVERIFY(!lastPayload(f.link).contains("factoryReset"));
    }

    void noSettingsBeforeTheFirstShadow()
    {
        TestEnvironment env;
        MainController controller;
        auto* link = new FakeBtManager;
        controller.deviceSession().adoptBluetoothManager(link);
        controller.deviceSession().updateBluetoothStatus(ProjectEnums::CONNECTED, "Solo", "", "");
        link->requests.clear();

        QTest::ignoreMessage(QtInfoMsg,
                             QRegularExpression("Cannot send shadow\\. The device shadow has not"));
        controller.updateSettings(QString("screen_timeout"), 2);
        // restoreSettings is stopped earlier than a plain setting, by the erase check, hence the
        // other message: no synchronisation has finished in this session.
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("Erase refused"));
        controller.restoreSettings();
        QVERIFY(link->requests.isEmpty());

        link->answerWithShadow(fullShadow());
        controller.updateSettings(QString("screen_timeout"), 2);
        QCOMPARE(link->requests.size(), 1);

        // A dropped link ends the session; the shadow kept from it is not sent back.
        controller.deviceSession().updateBluetoothStatus(ProjectEnums::BTON, "", "", "");
        controller.deviceSession().updateBluetoothStatus(ProjectEnums::CONNECTED, "Solo", "", "");
        link->requests.clear();
        QTest::ignoreMessage(QtInfoMsg,
                             QRegularExpression("Cannot send shadow\\. The device shadow has not"));
        controller.updateSettings(QString("language"), QString("IT"));
        QVERIFY(link->requests.isEmpty());
        // One partial shadow is enough to allow sending again. The language comes from it, while
        // screen_timeout is the 5 of the earlier shadow: the 2 sent before the drop is not carried
        // into the new session.
        link->answerWithShadow(QJsonObject{{"settings", QJsonObject{{"language", "ES"}}}});
        controller.updateSettings(QString("nightmode"), false);
        QCOMPARE(lastPayload(link).value("language").toString(), QString("ES"));
        QCOMPARE(lastPayload(link).value("screen_timeout").toInt(), 5);
    }

    void notConnectedSendsNothing()
    {
        ConnectedFacade f;
        // The link object stays and would still accept requests, so an empty list shows that the
        // facade itself holds them back when the session is not connected.
        f.controller.deviceSession().updateBluetoothStatus(ProjectEnums::BTON, "", "", "");
        f.controller.updateSettings(QString("screen_timeout"), 2);
        f.controller.updateSettings(QString("language"), QString("FR"));
        f.controller.updateScreeningCfg(QVariantMap{{"refraction", QVariantList()}});
        f.controller.restoreSettings();
        f.controller.deviceSession().shadow().requestDeviceShadow();
        QVERIFY(f.link->requests.isEmpty());
    }

    void screeningConfigurationAndFactoryReset()
    {
        ConnectedFacade f;
        const QVariantMap cfg{{"refraction", QVariantList{QVariantMap{{"name", "Hyperopia"}}}},
                              {"keratometry", QVariantList()}};
        f.controller.updateScreeningCfg(cfg);
        // The screening configuration travels alone: comparing the whole payload shows that no
        // other settings go with it.
        QCOMPARE(lastPayload(f.link), QJsonObject({{"screening_cfg", QJsonObject::fromVariantMap(cfg)}}));

        f.finishSynchronisation();
        // Restoring is an ordinary settings request with two commands set: the device is told to
        // erase its data and to reset, and the other settings keep their current values.
        f.controller.restoreSettings();
        QJsonObject expected = fullShadow().value("settings").toObject();
        expected.insert("eraseData", true);
        expected.insert("factoryReset", true);
        QCOMPARE(lastPayload(f.link), expected);
    }

    void updateFolderStaysLocal()
    {
        ConnectedFacade f;
        // Unlike other settings, the folder changes in the local shadow at once, without a request
        // or an answer from the device.
        f.controller.updateSettings(QString("updateFolder"), QString("Beta"));
        QVERIFY(f.link->requests.isEmpty());
        const auto folder = [&f] {
            return f.controller.deviceSession()
                .shadow()
                .parseDeviceShadowToJson()
                .value("settings")
                .toObject()
                .value("updateFolder");
        };
        QCOMPARE(folder(), QJsonValue("Beta"));
        // The device's shadow says "Release", but the local choice wins. Only
        // initializeDeviceShadow() brings the default back.
        f.link->answerWithShadow(fullShadow());
        QCOMPARE(folder(), QJsonValue("Beta"));
        f.controller.updateSettings(QString("language"), QString("FR"));
        QCOMPARE(lastPayload(f.link).value("updateFolder"), QJsonValue("Beta"));
        f.controller.deviceSession().shadow().initializeDeviceShadow();
        QCOMPARE(folder(), QJsonValue("Release"));

        // Every cloud request names the folder: only 1 to 10 letters or digits are taken.
        QVERIFY(f.controller.updateSettings(QString("updateFolder"), QString("Beta2024xY")));
        for (const QString& refused : {QString(), QString("Beta 1"), QString("Be_ta"), QString("a/../b"),
                                       QString("Beta2024xYz"), QString("Bét")}) {
            QTest::ignoreMessage(QtInfoMsg, QRegularExpression("Update folder refused"));
            QVERIFY2(!f.controller.updateSettings(QString("updateFolder"), refused), qPrintable(refused));
        }
        // Refused names leave the folder as it was; none of them clears it or is stored in a
        // shortened form.
        QCOMPARE(folder(), QJsonValue("Beta2024xY"));
    }

    void answersWhetherTheChangeWentOut()
    {
        ConnectedFacade f;
        f.finishSynchronisation();
        QVERIFY(f.controller.updateSettings(QString("screen_timeout"), 2));
        QVERIFY(f.controller.updateSettings(QString("language"), QString("DK")));
        // The full shadow already has usageReminder set to true, so setting the same value again
        // also counts as sent.
        QVERIFY(f.controller.updateSettings(QString("usageReminder"), true));
        QVERIFY(f.controller.restoreSettings());

        // The session stays connected and only the link refuses, so the false answers must come
        // from the result of the send being passed up to the caller.
        f.link->accepts = false; // the control connection is busy
        QVERIFY(!f.controller.updateSettings(QString("screen_timeout"), 2));
        QVERIFY(!f.controller.updateSettings(QString("eraseData"), true));
        QVERIFY(!f.controller.restoreSettings());

        f.link->accepts = true;
        // Accepting is switched on again first, so that only the lost connection can explain the
        // false answers.
        f.controller.deviceSession().updateBluetoothStatus(ProjectEnums::BTON, "", "", "");
        QVERIFY(!f.controller.updateSettings(QString("language"), QString("FR")));
        QVERIFY(!f.controller.restoreSettings());
    }
};

QTEST_GUILESS_MAIN(TestDeviceShadow)
#include "tst_deviceshadow.moc"
