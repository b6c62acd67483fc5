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
#include "projectenums.h"
#include "uiscript.h"
#include "windowobjects.h"

#include <QAbstractItemModel>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>

namespace {

constexpr int kPin = 2580;

QString optionValue(const QString& name, const QString& fallback)
{
    QCommandLineParser parser;
    const QCommandLineOption code(QStringLiteral("security-code"), QString(), QStringLiteral("code"));
    const QCommandLineOption timeout(QStringLiteral("timeout"), QString(), QStringLiteral("s"));
    parser.addOptions({code, timeout});
    parser.parse(QCoreApplication::arguments());
    return parser.isSet(name) ? parser.value(name) : fallback;
}

class DiscoveryRun : public UiScript
{
public:
    DiscoveryRun()
        : UiScript(QStringLiteral("e2e_ui"))
    {}

private:
    void plan() override
    {
        m_code = optionValue(QStringLiteral("security-code"), qEnvironmentVariable("BRENVIK_SECURITY_CODE"));
        planLogin(QString::number(kPin));
        planDiscovery();
    }

    bool shown(const QString& path) const
    {
        auto* item = qobject_cast<QQuickItem*>(find(path));
        return item && item->isVisible() && item->opacity() > 0;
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
            QTest::keyClick(window(), digit.toLatin1());
        return read(QStringLiteral("btSecurityMsg/securityCode"), "text").toString() == code;
    }

    bool promptOpen(int type) const
    {
        return read(QStringLiteral("btSecurityMsg"), "opened").toBool() &&
               read(QStringLiteral("btSecurityMsg"), "msgType").toInt() == type;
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

    QString m_code;
};

void scheduleRun()
{
    auto* run = new DiscoveryRun;
    run->setParent(QCoreApplication::instance());
    const int limitMs = optionValue(QStringLiteral("timeout"), QStringLiteral("60")).toInt() * 1000;
    QTimer::singleShot(0, run, [run, limitMs] { run->start(limitMs); });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(scheduleRun)

int main(int argc, char* argv[])
{
    return UiScript::runProgram(QStringLiteral("e2e_ui"), argc, argv);
}
