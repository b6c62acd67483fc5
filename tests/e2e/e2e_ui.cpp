// Whole-program run of the device discovery page: the real program from qrc:/main,
// headless, in a temporary data folder, against the device at BRENVIK_SIMULATOR. It
// sets up and enters a PIN, finds the device under "Other available devices", taps
// it, answers its security code and reaches the connected page; after a disconnect
// the device is listed first under the previously connected devices, and a wrong
// code leads back to an idle, enabled discovery page. It drives the screens by
// object names, clicks and keys, prints one line per step and exits 0 when every
// step passed; non-zero at the first step that does not come true in time.
//
//   e2e_ui [--security-code CODE] [--timeout SECONDS]
#include "applicationstartup.h"
#include "projectenums.h"
#include "windowobjects.h"

#include <QAbstractItemModel>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kPollMs = 50;
constexpr int kPin = 2580;

QString optionValue(const QString& name, const QString& fallback)
{
    QCommandLineParser parser;
    const QCommandLineOption code(QStringLiteral("security-code"), QString(), QStringLiteral("code"));
    const QCommandLineOption timeout(QStringLiteral("timeout"), QString(), QStringLiteral("s"));
    const QCommandLineOption connectedPage(QStringLiteral("connected-page"));
    parser.addOptions({code, timeout, connectedPage});
    parser.parse(QCoreApplication::arguments());
    if (name == QLatin1String("connected-page"))
        return parser.isSet(connectedPage) ? QStringLiteral("1") : fallback;
    return parser.isSet(name) ? parser.value(name) : fallback;
}

// A refraction value as a result card shows it at 1/4 D: halves away from zero, two
// decimals, "+" before a positive value, then " D".
QString quarterDioptres(double value)
{
    const double scaled = value * 4;
    const double rounded = (scaled >= 0 ? std::floor(scaled + 0.5) : std::ceil(scaled - 0.5)) / 4;
    const QString text = QString::number(rounded == 0 ? 0.0 : rounded, 'f', 2);
    return (rounded > 0 ? QStringLiteral("+") : QString()) + text + QStringLiteral(" D");
}

class DiscoveryRun : public QObject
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
        m_code = optionValue(QStringLiteral("security-code"), qEnvironmentVariable("BRENVIK_SECURITY_CODE"));
        m_stepLimitMs = optionValue(QStringLiteral("timeout"), QStringLiteral("60")).toInt() * 1000;
        planLogin();
        if (optionValue(QStringLiteral("connected-page"), QString()).isEmpty())
            planDiscovery();
        else
            planConnectedPage();
        m_stepClock.start();
        connect(&m_poll, &QTimer::timeout, this, [this] { poll(); });
        m_poll.start(kPollMs);
    }

private:
    struct Step
    {
        QString what;
        std::function<bool()> done; // acts, or checks; true when the run may go on
    };

    // --- steps ---

    // Checked once no page is moving in or out: a page in transition takes no input.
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
        const Step& step = m_steps[m_next];
        if (step.done()) {
            if (m_finished)
                return;
            m_out << "e2e_ui: " << step.what << "\n";
            m_out.flush();
            ++m_next;
            m_stepClock.restart();
        } else if (m_stepClock.elapsed() > m_stepLimitMs) {
            finish(false, QStringLiteral("timed out: ") + step.what);
        }
    }

    void finish(bool passed, const QString& verdict)
    {
        m_finished = true;
        m_poll.stop();
        m_out << "e2e_ui: " << (passed ? "passed: " : "FAILED: ") << verdict << "\n";
        m_out.flush();
        QCoreApplication::exit(passed ? 0 : 1);
    }

    // --- the window's objects ---

    QObject* find(const QString& path) const { return WindowObjects::find(m_window, path); }

    static bool settled(QQuickItem* item)
    {
        if (item->inherits("QQuickStackView") && item->property("busy").toBool())
            return false;
        const QList<QQuickItem*> children = item->childItems();
        return std::all_of(children.cbegin(), children.cend(),
                           [](QQuickItem* child) { return settled(child); });
    }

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

    bool invoke(const QString& path, const char* method)
    {
        QObject* object = find(path);
        return object && QMetaObject::invokeMethod(object, method);
    }

    bool shown(const QString& path) const
    {
        auto* item = qobject_cast<QQuickItem*>(find(path));
        return item && item->isVisible() && item->opacity() > 0;
    }

    // A click at the middle of the item, as a user's.
    bool click(QQuickItem* item)
    {
        if (!item || !item->isVisible())
            return false;
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        return true;
    }

    bool click(const QString& path) { return click(qobject_cast<QQuickItem*>(find(path))); }

    QString sectionPage() const
    {
        auto* page = read(QStringLiteral("myDeviceSection"), "currentItem").value<QQuickItem*>();
        return page ? page->property("__title").toString() : QString();
    }

    // The device names a device list shows, in its order.
    QStringList listedNames(const QString& list) const
    {
        auto* model = qobject_cast<QAbstractItemModel*>(read(list, "devicesList").value<QObject*>());
        QStringList names;
        if (!model)
            return names;
        const int role = model->roleNames().key("devName", -1);
        for (int row = 0; row < model->rowCount(); ++row)
            names << model->data(model->index(row, 0), role).toString();
        return names;
    }

    bool tapRow(const QString& list, int position)
    {
        auto* view = qobject_cast<QQuickItem*>(find(list + QStringLiteral("/devicesListView")));
        QQuickItem* row = nullptr;
        if (!view ||
            !QMetaObject::invokeMethod(view, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row),
                                       Q_ARG(int, position)) ||
            !row)
            return false;
        return click(qobject_cast<QQuickItem*>(WindowObjects::findIn(row, QStringLiteral("nameArea"))));
    }

    bool typeCode(const QString& code)
    {
        if (!click(QStringLiteral("btSecurityMsg/securityCode")))
            return false;
        for (const QChar digit : code)
            QTest::keyClick(m_window, digit.toLatin1());
        return read(QStringLiteral("btSecurityMsg/securityCode"), "text").toString() == code;
    }

    bool promptOpen(int type) const
    {
        return read(QStringLiteral("btSecurityMsg"), "opened").toBool() &&
               read(QStringLiteral("btSecurityMsg"), "msgType").toInt() == type;
    }

    QObject* facade() const
    {
        QQmlEngine* engine = qmlEngine(m_window);
        const int type = qmlTypeId("BrenvikSolo.Cpp.Extensions", 1, 0, "MainController");
        return engine && type >= 0 ? engine->singletonInstance<QObject*>(type) : nullptr;
    }

    bool idleAndEnabled() const
    {
        const QString page = QStringLiteral("deviceNotConnectedPage");
        return sectionPage() == QLatin1String("DeviceNotConnectedPage") &&
               !read(page, "__connecting").toBool() &&
               !read(QStringLiteral("btSecurityMsg"), "visible").toBool() &&
               !read(QStringLiteral("loadingInd"), "visible").toBool() &&
               read(QStringLiteral("pairedDevicesList"), "enabled").toBool() &&
               read(QStringLiteral("nearbyDevicesList"), "enabled").toBool();
    }

    // --- the run ---

    // The reading countdowns of the PIN set-up are skipped by releasing their buttons,
    // once the step that holds `marker` shows.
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

    void planLogin()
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
    }

    void planDiscovery()
    {
        const QString nearby = QStringLiteral("nearbyDevicesList");
        const QString paired = QStringLiteral("pairedDevicesList");
        const QString device = QStringLiteral("Brenvik Solo SIM");
        until(QStringLiteral("the device is listed under \"Other available devices\""), [=, this] {
            return read(nearby, "headerTitle").toString() == QLatin1String("Other available devices") &&
                   listedNames(nearby).contains(device) && shown(nearby);
        });
        act(QStringLiteral("tap the device"),
            [=, this] { return tapRow(nearby, int(listedNames(nearby).indexOf(device))); });
        until(QStringLiteral("the device asks for its code"), [this] {
            return promptOpen(1) && read(QStringLiteral("deviceNotConnectedPage"), "__connecting").toBool();
        });
        act(QStringLiteral("type the code"), [this] { return typeCode(m_code); });
        act(QStringLiteral("submit the code"),
            [this] { return click(QStringLiteral("btSecurityMsg/okBtn")); });
        until(QStringLiteral("the connected page shows"),
              [this] { return sectionPage() == QLatin1String("DeviceConnectedPage"); });

        act(QStringLiteral("disconnect"), [this] {
            QObject* controller = facade();
            return controller && QMetaObject::invokeMethod(controller, "disconnectFromDevice");
        });
        until(QStringLiteral("the device is listed first under \"Previously connected devices\""), [=, this] {
            const QStringList names = listedNames(paired);
            return sectionPage() == QLatin1String("DeviceNotConnectedPage") && !names.isEmpty() &&
                   names.first() == device && !listedNames(nearby).contains(device) && idleAndEnabled();
        });

        act(QStringLiteral("tap the previously connected device"), [=, this] { return tapRow(paired, 0); });
        until(QStringLiteral("the device asks for its code again"), [this] { return promptOpen(1); });
        const QString wrong =
            m_code == QLatin1String("1234") ? QStringLiteral("4321") : QStringLiteral("1234");
        act(QStringLiteral("type a wrong code"), [this, wrong] { return typeCode(wrong); });
        act(QStringLiteral("submit the wrong code"),
            [this] { return click(QStringLiteral("btSecurityMsg/okBtn")); });
        until(QStringLiteral("\"WRONG CODE\" shows"), [this] {
            return promptOpen(2) && read(QStringLiteral("btSecurityMsg"), "__subheaderText").toString() ==
                                        QLatin1String("WRONG CODE");
        });
        act(QStringLiteral("press OK"), [this] { return click(QStringLiteral("btSecurityMsg/okBtn")); });
        until(QStringLiteral("the discovery page is idle and enabled"), [this] {
            QObject* controller = facade();
            return idleAndEnabled() && controller &&
                   controller->property("bluetoothStatus").toInt() != ProjectEnums::CONNECTED;
        });
    }

    // --- the connected-device page (the keratometry model, screening on) ---

    QJsonObject shadow() const
    {
        QObject* controller = facade();
        QString text;
        if (controller)
            QMetaObject::invokeMethod(controller, "getDeviceShadow", Q_RETURN_ARG(QString, text));
        return QJsonDocument::fromJson(text.toUtf8()).object();
    }

    // The shadow's newest displayed right-eye result.
    QJsonObject newestRightResult() const
    {
        QJsonObject newest;
        for (const QJsonValue& value : shadow().value("results").toObject().value("rightEye").toArray()) {
            const QJsonObject result = value.toObject();
            if (result.value("display").toBool() && result.size() > 4 &&
                (newest.isEmpty() ||
                 result.value("goodResultNumber").toInt() > newest.value("goodResultNumber").toInt()))
                newest = result;
        }
        return newest;
    }

    int displayed(const char* eye) const
    {
        int count = 0;
        for (const QJsonValue& value : shadow().value("results").toObject().value(eye).toArray())
            count += value.toObject().value("display").toBool() ? 1 : 0;
        return count;
    }

    QString linkedStudyId() const
    {
        const QJsonObject device = shadow();
        QString id;
        if (QObject* controller = facade()) {
            QMetaObject::invokeMethod(
                controller, "getStudyIdForPatient", Q_RETURN_ARG(QString, id),
                Q_ARG(QString, device.value("serialNumber").toString()),
                Q_ARG(int, device.value("results").toObject().value("patientID").toInt()),
                Q_ARG(int, device.value("resetIndex").toInt()));
        }
        return id;
    }

    void planConnectedPage()
    {
        const QString page = QStringLiteral("deviceConnectedPage");
        const QString nearby = QStringLiteral("nearbyDevicesList");
        const QString device = QStringLiteral("Brenvik Solo SIM");
        until(QStringLiteral("the device is listed"),
              [=, this] { return listedNames(nearby).contains(device) && shown(nearby); });
        act(QStringLiteral("tap the device"),
            [=, this] { return tapRow(nearby, int(listedNames(nearby).indexOf(device))); });
        until(QStringLiteral("the device asks for its code"), [this] { return promptOpen(1); });
        act(QStringLiteral("type the code"), [this] { return typeCode(m_code); });
        act(QStringLiteral("submit the code"),
            [this] { return click(QStringLiteral("btSecurityMsg/okBtn")); });
        until(QStringLiteral("the connected page shows the keratometry model with screening on"), [=, this] {
            return sectionPage() == QLatin1String("DeviceConnectedPage") &&
                   read(page, "__deviceModel").toInt() == ProjectEnums::BVSOLO_MAX_KERATOMETRY &&
                   read(page, "__screeningEnabled").toBool();
        });
        until(QStringLiteral("the timeline shows one card per displayed result of each eye"), [=, this] {
            const int right = displayed("rightEye");
            const int left = displayed("leftEye");
            return right + left > 0 &&
                   read(QStringLiteral("testResults/dateGroup/viewOD"), "count").toInt() == right &&
                   read(QStringLiteral("testResults/dateGroup/viewOS"), "count").toInt() == left;
        });
        act(QStringLiteral("the newest right-eye card shows the shadow's sphere at 1/4 D"), [=, this] {
            const QString expected = quarterDioptres(newestRightResult().value("s").toDouble());
            const QString shown =
                read(QStringLiteral("testResults/dateGroup/viewOD/sResult"), "value").toString();
            if (shown != expected)
                m_out << "e2e_ui: card shows " << shown << ", expected " << expected << "\n";
            return shown == expected;
        });
        until(QStringLiteral("the synchronisation has stored the set, not linked"), [this] {
            QObject* controller = facade();
            return controller && controller->property("databaseStatus").toInt() == ProjectEnums::SYNCED &&
                   linkedStudyId().isEmpty();
        });
        act(QStringLiteral("create a patient for the result set"), [=, this] {
            QObject* connected = find(page);
            return set(QStringLiteral("patientInfoLoader/idTextInput"), "text", QString()) && connected &&
                   QMetaObject::invokeMethod(connected, "updateStudyId",
                                             Q_ARG(QVariant, QStringLiteral("Create patient")),
                                             Q_ARG(QVariant, 0));
        });
        until(QStringLiteral("the set is linked to the new patient"), [=, this] {
            const QString id = read(page, "studyID").toString();
            return !id.isEmpty() && id != QLatin1String("-") && linkedStudyId() == id &&
                   read(page, "__studyID").toString() == id;
        });
        until(QStringLiteral("after the synchronisation the set's results stay with the patient"), [=, this] {
            QObject* controller = facade();
            const QString id = read(page, "studyID").toString();
            return controller && controller->property("databaseStatus").toInt() == ProjectEnums::SYNCED &&
                   !id.isEmpty() && linkedStudyId() == id &&
                   read(QStringLiteral("testResults/dateGroup/viewOD"), "count").toInt() ==
                       displayed("rightEye");
        });
        act(QStringLiteral("ask to disconnect"),
            [=, this] { return invoke(page, "showConfirmDisconnectionMessage"); });
        until(QStringLiteral("the disconnect confirmation shows"),
              [this] { return read(QStringLiteral("deviceConnectedPage/msg"), "opened").toBool(); });
        act(QStringLiteral("confirm"),
            [this] { return click(QStringLiteral("deviceConnectedPage/msg/okBtn")); });
        until(QStringLiteral("the discovery page shows again"),
              [this] { return sectionPage() == QLatin1String("DeviceNotConnectedPage"); });
    }

    QQuickWindow* m_window = nullptr;
    QString m_code;
    int m_stepLimitMs = 60000;
    std::vector<Step> m_steps;
    size_t m_next = 0;
    QElapsedTimer m_stepClock;
    QTimer m_poll;
    bool m_finished = false;
    QTextStream m_out{stdout};
};

void scheduleRun()
{
    auto* run = new DiscoveryRun;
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
        QTextStream(stdout) << "e2e_ui: BRENVIK_SIMULATOR is not set\n";
        return 2;
    }
    QTemporaryDir data;
    for (const char* variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(variable, data.filePath(QString::fromLatin1(variable).toLower()).toUtf8());
    return runApplication(argc, argv, QUrl(QStringLiteral("qrc:/main")));
}
