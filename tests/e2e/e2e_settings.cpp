// Whole-program run of the device settings page: the real program from qrc:/main,
// headless, in a temporary data folder, against the device at BRENVIK_SIMULATOR
// (started with --results 400 --records-per-page 5 --refuse-setting usageReminder).
// After the PIN set-up and login it connects the device and opens its settings
// while the synchronisation runs: an erase then is refused with the page's warning
// and the device keeps its results. Once synchronised, two settings changed back to
// back both come back in the device's shadow and on the page, a setting the device
// refuses shows its old value again, and an erase empties the device. One line per
// step; exit 0 when every step passed.
//
//   e2e_settings [--timeout SECONDS] [--expect-results N]
#include "applicationstartup.h"
#include "projectenums.h"
#include "storedcounts.h"
#include "windowobjects.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

constexpr int kPollMs = 50;
constexpr int kPin = 3690;
const QString kPage = QStringLiteral("DeviceSettingsPage");

class SettingsRun : public QObject
{
public:
    void start()
    {
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            if (auto* quickWindow = qobject_cast<QQuickWindow*>(window))
                m_window = quickWindow;
        }
        if (!m_window) {
            finish(false, QStringLiteral("no main window"));
            return;
        }
        QCommandLineParser parser;
        const QCommandLineOption timeout(QStringLiteral("timeout"), QString(), QStringLiteral("s"),
                                         QStringLiteral("120"));
        const QCommandLineOption expectResults(QStringLiteral("expect-results"), QString(),
                                               QStringLiteral("n"), QStringLiteral("0"));
        parser.addOptions({timeout, expectResults});
        parser.parse(QCoreApplication::arguments());
        m_stepLimitMs = parser.value(timeout).toInt() * 1000;
        m_expectedResults = parser.value(expectResults).toInt();

        planLoginAndConnection();
        planEraseWhileSyncing();
        planSettingChanges();
        planEraseWhenSynced();
        m_stepClock.start();
        connect(&m_poll, &QTimer::timeout, this, [this] { poll(); });
        m_poll.start(kPollMs);
    }

private:
    struct Step
    {
        QString what;
        std::function<bool()> done;
    };

    // Checked once no page is moving in or out.
    void until(const QString& what, std::function<bool()> condition)
    {
        m_steps.push_back({what, [this, condition] {
                               return settled(m_window->contentItem()) && condition();
                           }});
    }

    void act(const QString& what, std::function<bool()> action)
    {
        m_steps.push_back({what, [this, what, action] {
                               if (!action())
                                   finish(false, QStringLiteral("could not ") + what);
                               return true;
                           }});
    }

    void poll()
    {
        if (m_finished)
            return;
        if (m_next == m_steps.size()) {
            finish(true, QStringLiteral("every step passed"));
            return;
        }
        if (m_steps[m_next].done()) {
            if (m_finished)
                return;
            m_out << "e2e_settings: " << m_steps[m_next].what << "\n";
            m_out.flush();
            ++m_next;
            m_stepClock.restart();
        } else if (m_stepClock.elapsed() > m_stepLimitMs) {
            finish(false, QStringLiteral("timed out: ") + m_steps[m_next].what);
        }
    }

    void finish(bool passed, const QString& verdict)
    {
        m_finished = true;
        m_poll.stop();
        m_out << "e2e_settings: " << (passed ? "passed: " : "FAILED: ") << verdict << "\n";
        m_out.flush();
        QCoreApplication::exit(passed ? 0 : 1);
    }

    static bool settled(QQuickItem* item)
    {
        if (item->inherits("QQuickStackView") && item->property("busy").toBool())
            return false;
        const QList<QQuickItem*> children = item->childItems();
        return std::all_of(children.cbegin(), children.cend(),
                           [](QQuickItem* child) { return settled(child); });
    }

    QObject* find(const QString& path) const { return WindowObjects::find(m_window, path); }

    QVariant read(const QString& path, const char* property) const
    {
        QObject* object = find(path);
        return object ? object->property(property) : QVariant();
    }

    bool set(const QString& path, const char* property, const QVariant& value)
    {
        QObject* object = find(path);
        return object && object->setProperty(property, value);
    }

    // Raises a section's signal (or calls a function) as its rows would.
    template <typename... Args> bool invoke(const QString& path, const char* method, Args... args)
    {
        QObject* object = find(path);
        return object && QMetaObject::invokeMethod(object, method, args...);
    }

    bool click(const QString& path)
    {
        auto* item = qobject_cast<QQuickItem*>(find(path));
        if (!item || !item->isVisible())
            return false;
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        return true;
    }

    QString sectionPage() const
    {
        auto* page = read(QStringLiteral("myDeviceSection"), "currentItem").value<QQuickItem*>();
        return page ? page->property("__title").toString() : QString();
    }

    QObject* facade() const
    {
        QQmlEngine* engine = qmlEngine(m_window);
        const int type = qmlTypeId("BrenvikSolo.Cpp.Extensions", 1, 0, "MainController");
        return engine && type >= 0 ? engine->singletonInstance<QObject*>(type) : nullptr;
    }

    // The application's copy of the device shadow.
    QJsonObject shadow() const
    {
        QString text;
        QObject* controller = facade();
        if (!controller ||
            !QMetaObject::invokeMethod(controller, "getDeviceShadow", Q_RETURN_ARG(QString, text)))
            return {};
        return QJsonDocument::fromJson(text.toUtf8()).object();
    }

    QJsonValue setting(const QString& key) const { return shadow().value("settings").toObject().value(key); }

    int deviceResults() const
    {
        const QJsonObject results = shadow().value("results").toObject();
        return int(results.value("rightEye").toArray().size() + results.value("leftEye").toArray().size());
    }

    QString caption(const QString& row) const
    {
        return read(row + QStringLiteral("/caption"), "text").toString();
    }

    bool messageOpen(const QString& name) const { return read(name, "opened").toBool(); }

    void releaseReadAndUnderstood(const QString& what, const QString& marker)
    {
        until(what + QStringLiteral(" shows"),
              [this, marker] { return find(marker) && find(QStringLiteral("understoodBtn")); });
        act(QStringLiteral("release the reading step"), [this] {
            return set(QStringLiteral("countDownText"), "countdownValue", 0) &&
                   set(QStringLiteral("understoodBtn"), "counterTriggered", true) &&
                   invoke(QStringLiteral("understoodBtn"), "clicked");
        });
    }

    void planLoginAndConnection()
    {
        const QString pin = QString::number(kPin);
        releaseReadAndUnderstood(QStringLiteral("the instructions"), QStringLiteral("countDownText"));
        until(QStringLiteral("the PIN set-up shows"),
              [this] { return find(QStringLiteral("retypePasswordInput/passwordField")); });
        act(QStringLiteral("set up the PIN"), [this, pin] {
            return set(QStringLiteral("passwordInput/passwordField"), "text", pin) &&
                   set(QStringLiteral("retypePasswordInput/passwordField"), "text", pin) &&
                   invoke(QStringLiteral("okButton"), "clicked");
        });
        releaseReadAndUnderstood(QStringLiteral("the recovery code"), QStringLiteral("recoveryCodeField"));
        until(QStringLiteral("the PIN login shows"), [this] { return find(QStringLiteral("loginButton")); });
        act(QStringLiteral("log in"), [this, pin] {
            return set(QStringLiteral("passwordInput/passwordField"), "text", pin) &&
                   invoke(QStringLiteral("loginButton"), "clicked");
        });
        until(QStringLiteral("the discovery page shows"),
              [this] { return sectionPage() == QLatin1String("DeviceNotConnectedPage"); });
        act(QStringLiteral("connect the device"), [this] {
            QObject* controller = facade();
            return controller &&
                   QMetaObject::invokeMethod(controller, "connectToDevice",
                                             Q_ARG(QString, QStringLiteral("00:00:00:00:00:01")));
        });
        until(QStringLiteral("the connected page shows and the shadow has come"), [this] {
            return sectionPage() == QLatin1String("DeviceConnectedPage") &&
                   !setting("language").toString().isEmpty();
        });
        act(QStringLiteral("open the settings"), [this] {
            auto* page = read(QStringLiteral("myDeviceSection"), "currentItem").value<QQuickItem*>();
            return page && QMetaObject::invokeMethod(page, "showSettingsScreen");
        });
        until(QStringLiteral("the settings page shows"), [this] { return sectionPage() == kPage; });
    }

    void planEraseWhileSyncing()
    {
        until(QStringLiteral("the page knows the synchronisation runs"),
              [this] { return !read(QStringLiteral("deviceSettingsPage"), "__dbIsSynced").toBool(); });
        act(QStringLiteral("confirm an erase while synchronising"), [this] {
            m_resultsBefore = deviceResults();
            return m_resultsBefore > 0 && invoke(QStringLiteral("advancedSettings"), "eraseData");
        });
        until(QStringLiteral("the synchronisation warning shows"),
              [this] { return messageOpen(QStringLiteral("syncWarningMsg")); });
        act(QStringLiteral("close the warning"),
            [this] { return click(QStringLiteral("syncWarningMsg/okBtn")); });
        until(QStringLiteral("the synchronisation ends"),
              [this] { return read(QStringLiteral("deviceSettingsPage"), "__dbIsSynced").toBool(); });
        until(QStringLiteral("the device kept its results"),
              [this] { return deviceResults() == m_resultsBefore; });
        until(QStringLiteral("the application stored every result"), [this] {
            QString patientsDir;
            QObject* controller = facade();
            return controller &&
                   QMetaObject::invokeMethod(controller, "getPatientsDir",
                                             Q_RETURN_ARG(QString, patientsDir)) &&
                   StoredCounts::read(patientsDir).results == m_expectedResults;
        });
    }

    void planSettingChanges()
    {
        act(QStringLiteral("choose cylinder notation Plus and the language Danish back to back"), [this] {
            return caption(QStringLiteral("cylinderNotationMenu")) == QLatin1String("Minus") &&
                   invoke(QStringLiteral("prescriptionSettings"), "cylinderNotationUpdated", Q_ARG(int, 1)) &&
                   invoke(QStringLiteral("basicSettings"), "languageUpdated", Q_ARG(int, 16));
        });
        until(QStringLiteral("both are in the device's shadow and on the page"), [this] {
            return setting("cyl_notation") == QJsonValue(1) && setting("language") == QJsonValue("DK") &&
                   caption(QStringLiteral("cylinderNotationMenu")) == QLatin1String("Plus") &&
                   caption(QStringLiteral("languageRow")) == QLatin1String("Danish");
        });

        const QString usage = QStringLiteral("usageReminderMenu/settingSwitch");
        act(QStringLiteral("switch the usage reminders off (the device refuses)"), [this, usage] {
            if (!invoke(QStringLiteral("deviceSettingsPage"), "searchSettings",
                        Q_ARG(QVariant, QStringLiteral("usage"))))
                return false;
            if (!read(usage, "checked").toBool() || !click(usage))
                return false;
            return !read(usage, "checked").toBool();
        });
        until(QStringLiteral("the switch shows the device's value again"), [this, usage] {
            return read(usage, "checked").toBool() && setting("usageReminder") == QJsonValue(true);
        });
    }

    void planEraseWhenSynced()
    {
        act(QStringLiteral("confirm an erase once synchronised"),
            [this] { return invoke(QStringLiteral("advancedSettings"), "eraseData"); });
        until(QStringLiteral("the device holds no results"), [this] {
            return deviceResults() == 0 && !messageOpen(QStringLiteral("syncWarningMsg")) &&
                   !messageOpen(QStringLiteral("notSentMsg"));
        });
    }

    QQuickWindow* m_window = nullptr;
    int m_stepLimitMs = 120000;
    int m_resultsBefore = 0;
    int m_expectedResults = 0;
    std::vector<Step> m_steps;
    size_t m_next = 0;
    QElapsedTimer m_stepClock;
    QTimer m_poll;
    bool m_finished = false;
    QTextStream m_out{stdout};
};

void scheduleRun()
{
    auto* run = new SettingsRun;
    run->setParent(QCoreApplication::instance());
    QTimer::singleShot(0, run, [run] { run->start(); });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(scheduleRun)

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("BRENVIK_SIMULATOR")) {
        QTextStream(stdout) << "e2e_settings: BRENVIK_SIMULATOR is not set\n";
        return 2;
    }
    QTemporaryDir data;
    for (const char* variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(variable, data.filePath(QString::fromLatin1(variable).toLower()).toUtf8());
    return runApplication(argc, argv, QUrl(QStringLiteral("qrc:/main")));
}
