// Whole-program run of the device settings page against the device at
// BRENVIK_SIMULATOR (started with --results 120 --records-per-page 5
// --refuse-setting usageReminder). After the PIN set-up and login it connects the
// device and opens its settings while the synchronisation runs: an erase then is
// refused with the page's warning and the device keeps its results, and so is one
// pressed once the records are stored while their frames are still fetched; the
// frames all arrive afterwards. Once synchronised, two settings changed back to back
// both come back in the device's shadow and on the page, a setting the device refuses
// shows its old value again, and an erase empties the device.
//
//   e2e_settings [--timeout SECONDS] [--expect-results N]
#include "dbcontroller.h"
#include "storedcounts.h"
#include "uiscript.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QTimer>

namespace {

// Compared with sectionPage() to tell that the settings page has taken the connected page's place.
const QString kPage = QStringLiteral("DeviceSettingsPage");

// The plan functions only queue steps; the lambdas run later, so what one step learns for another
// has to live in a member, as m_resultsBefore does.
class SettingsRun : public UiScript
{
public:
    explicit SettingsRun(int expectedResults)
        : UiScript(QStringLiteral("e2e_settings"))
        , m_expectedResults(expectedResults)
    {}

private:
    // The order matters: each part starts from the state the one before it leaves, and the erase
    // that succeeds comes last because the earlier parts compare the device's result count.
    void plan() override
    {
        planLogin(QStringLiteral("3690"));
        planConnection();
        planEraseWhileSyncing();
        planEraseWhileFramesArePending();
        planSettingChanges();
        planEraseWhenSynced();
    }

    // The application's copy of the device shadow.
    QJsonObject shadow() const
    {
        // Without a facade, or when the call fails, the shadow is an empty object: settings then
        // read as undefined and the result lists as empty.
        QString text;
        QObject* controller = facade();
        if (!controller ||
            !QMetaObject::invokeMethod(controller, "getDeviceShadow", Q_RETURN_ARG(QString, text)))
            return {};
        return QJsonDocument::fromJson(text.toUtf8()).object();
    }

    // A missing key gives an undefined value, which equals none of the expected values and turns
    // into an empty string.
    QJsonValue setting(const QString& key) const { return shadow().value("settings").toObject().value(key); }

    // The results the device lists in its shadow.
    int deviceResults() const
    {
        // The two eyes are counted separately and added: 60 entries for the right and 60 for the
        // left make 120.
        const QJsonObject results = shadow().value("results").toObject();
        return int(results.value("rightEye").toArray().size() + results.value("leftEye").toArray().size());
    }

    QString patientsDir() const
    {
        QString dir;
        QObject* controller = facade();
        if (controller)
            QMetaObject::invokeMethod(controller, "getPatientsDir", Q_RETURN_ARG(QString, dir));
        return dir;
    }

    int storedResults() const
    {
        // -1 stands for an unknown folder, so that it cannot be taken for a real count, not even
        // for 0.
        const QString dir = patientsDir();
        return dir.isEmpty() ? -1 : StoredCounts::read(dir).results;
    }

    // Stored results of the device that still lack frames.
    int resultsLackingFrames() const
    {
        // The shadow is read once, so that the serial number and the reset index come from the
        // same copy.
        const QJsonObject device = shadow();
        return int(DbController::listResultsWithPendingFrames(patientsDir(),
                                                              device.value("serialNumber").toString(),
                                                              device.value("resetIndex").toInt())
                       .size());
    }

    QString caption(const QString& row) const
    {
        return read(row + QStringLiteral("/caption"), "text").toString();
    }

    bool messageOpen(const QString& name) const { return read(name, "opened").toBool(); }

    bool pageSynced() const { return read(QStringLiteral("deviceSettingsPage"), "__dbIsSynced").toBool(); }

    // Raises a section's signal as its row would.
    bool raise(const QString& section, const char* signal, QGenericArgument argument = QGenericArgument())
    {
        // Invoking a signal by name emits it, so the handlers connected to it run without the row
        // being operated. The argument's type has to match the signal's parameter, which is why
        // some callers pass an int and searchSettings gets a QVariant; a mismatch or a missing
        // object gives false and fails the step.
        QObject* object = find(section);
        return object && QMetaObject::invokeMethod(object, signal, argument);
    }

    void planConnection()
    {
        // Success here only means that the call was made; the wait that follows finds out whether
        // the device connected.
        act(QStringLiteral("connect the device"), [this] {
            QObject* controller = facade();
            return controller &&
                   QMetaObject::invokeMethod(controller, "connectToDevice",
                                             Q_ARG(QString, QStringLiteral("00:00:00:00:00:01")));
        });
        // The page alone is not enough: later steps read the shadow, and a language that is not
        // empty shows that its settings have arrived.
        until(QStringLiteral("the connected page shows and the shadow has come"), [this] {
            return sectionPage() == QLatin1String("DeviceConnectedPage") &&
                   !setting("language").toString().isEmpty();
        });
        act(QStringLiteral("open the settings"), [this] {
            // showSettingsScreen belongs to the page currently shown in the section, so the
            // connected page must already be there.
            auto* page = read(QStringLiteral("myDeviceSection"), "currentItem").value<QQuickItem*>();
            return page && QMetaObject::invokeMethod(page, "showSettingsScreen");
        });
        until(QStringLiteral("the settings page shows"), [this] { return sectionPage() == kPage; });
    }

    void planEraseWhileSyncing()
    {
        // The refusal depends on the page's own flag, so the erase has to wait until that flag is
        // false; with it true, the erase would go ahead as in planEraseWhenSynced().
        until(QStringLiteral("the page knows the synchronisation runs"), [this] { return !pageSynced(); });
        act(QStringLiteral("confirm an erase while synchronising"), [this] {
            // This count is the baseline for the later check that the device kept its results. It
            // must be above 0, or an emptied device would pass that check as 0 == 0.
            m_resultsBefore = deviceResults();
            return m_resultsBefore > 0 && raise(QStringLiteral("advancedSettings"), "eraseData");
        });
        until(QStringLiteral("the synchronisation warning shows"),
              [this] { return messageOpen(QStringLiteral("syncWarningMsg")); });
        // The warning has to be closed here, or the second wait for it could be met by this one
        // still being open.
        act(QStringLiteral("close the warning"),
            [this] { return click(QStringLiteral("syncWarningMsg/okBtn")); });
    }

    // The records are in, their frames not yet: the device's data is not all stored.
    void planEraseWhileFramesArePending()
    {
        // This state is passing: with 120 expected, 120 stored and 30 lacking frames meets it,
        // while 120 stored and 0 lacking means that the moment has gone and the wait runs into the
        // time limit.
        until(QStringLiteral("every record is stored and frames are still fetched"),
              [this] { return storedResults() == m_expectedResults && resultsLackingFrames() > 0; });
        act(QStringLiteral("confirm an erase while the frames are fetched"),
            [this] { return raise(QStringLiteral("advancedSettings"), "eraseData"); });
        until(QStringLiteral("the synchronisation warning shows again"),
              [this] { return messageOpen(QStringLiteral("syncWarningMsg")); });
        act(QStringLiteral("close the warning"),
            [this] { return click(QStringLiteral("syncWarningMsg/okBtn")); });
        // Both refused erases must leave the synchronisation running to its end, and
        // planEraseWhenSynced() relies on the flag being true from here on.
        until(QStringLiteral("the synchronisation ends"), [this] { return pageSynced(); });
        until(QStringLiteral("the device kept its results, and every result and frame is stored"), [this] {
            return deviceResults() == m_resultsBefore && storedResults() == m_expectedResults &&
                   resultsLackingFrames() == 0;
        });
    }

    void planSettingChanges()
    {
        // Starting from Minus makes the later Plus a real change. Both signals are raised in one
        // step, so the second does not wait for the first to be confirmed.
        act(QStringLiteral("choose cylinder notation Plus and the language Danish back to back"), [this] {
            return caption(QStringLiteral("cylinderNotationMenu")) == QLatin1String("Minus") &&
                   raise(QStringLiteral("prescriptionSettings"), "cylinderNotationUpdated", Q_ARG(int, 1)) &&
                   raise(QStringLiteral("basicSettings"), "languageUpdated", Q_ARG(int, 16));
        });
        // One condition covers both settings, so a change that undid the other would not pass. The
        // values differ in form: the language is sent as 16, comes back in the shadow as DK and
        // shows on the page as Danish.
        until(QStringLiteral("both are in the device's shadow and on the page"), [this] {
            return setting("cyl_notation") == QJsonValue(1) && setting("language") == QJsonValue("DK") &&
                   caption(QStringLiteral("cylinderNotationMenu")) == QLatin1String("Plus") &&
                   caption(QStringLiteral("languageRow")) == QLatin1String("Danish");
        });

        const QString usage = QStringLiteral("usageReminderMenu/settingSwitch");
        act(QStringLiteral("switch the usage reminders off (the device refuses)"), [this, usage] {
            if (!raise(QStringLiteral("deviceSettingsPage"), "searchSettings",
                       Q_ARG(QVariant, QStringLiteral("usage"))))
                return false;
            if (!read(usage, "checked").toBool() || !click(usage))
                return false;
            // Reading the switch at once proves that the click turned it off. Without this, the
            // next wait could be met by a switch that never moved.
            return !read(usage, "checked").toBool();
        });
        // The switch goes from on to off and back to on, while the shadow must hold true.
        until(QStringLiteral("the switch shows the device's value again"), [this, usage] {
            return read(usage, "checked").toBool() && setting("usageReminder") == QJsonValue(true);
        });
    }

    void planEraseWhenSynced()
    {
        act(QStringLiteral("confirm an erase once synchronised"),
            [this] { return raise(QStringLiteral("advancedSettings"), "eraseData"); });
        // An empty result list is not enough: neither the synchronisation warning nor the not-sent
        // message may be open.
        until(QStringLiteral("the device holds no results"), [this] {
            return deviceResults() == 0 && !messageOpen(QStringLiteral("syncWarningMsg")) &&
                   !messageOpen(QStringLiteral("notSentMsg"));
        });
    }

    int m_expectedResults = 0;
    int m_resultsBefore = 0;
};

void scheduleRun()
{
    // This runs while the application object is being constructed, when its arguments can already
    // be read but the event loop has not started.
    QCommandLineParser parser;
    const QCommandLineOption timeout(QStringLiteral("timeout"), QString(), QStringLiteral("s"),
                                     QStringLiteral("120"));
    // The steps compare the stored count with this number exactly, so it has to match what the
    // device was started with.
    const QCommandLineOption expectResults(QStringLiteral("expect-results"), QString(), QStringLiteral("n"),
                                           QStringLiteral("0"));
    parser.addOptions({timeout, expectResults});
    // Unlike process(), parse() does not end the program on options it does not know.
    parser.parse(QCoreApplication::arguments());
    auto* run = new SettingsRun(parser.value(expectResults).toInt());
    run->setParent(QCoreApplication::instance());
    // Seconds become milliseconds: the default of 120 gives 120000.
    const int limitMs = parser.value(timeout).toInt() * 1000;
    // The zero timer puts the start off until the event loop runs.
    QTimer::singleShot(0, run, [run, limitMs] { run->start(limitMs); });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(scheduleRun)

int main(int argc, char* argv[])
{
    return UiScript::runProgram(QStringLiteral("e2e_settings"), argc, argv);
}
