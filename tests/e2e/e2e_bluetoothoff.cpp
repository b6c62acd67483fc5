// Whole-program run of Bluetooth switched off while the device is connected: the real
// program from qrc:/main, headless, against the device at BRENVIK_SIMULATOR. After the
// PIN set-up and login it connects the device; then, by --case,
//   off-first:   the adapter is switched off, its links dropping after its report;
//   close-first: the links drop first (the adapter staying on), and once the program
//                has seen that, the adapter is switched off.
// Both end the same way: the discovery page with Bluetooth off and "Connection lost",
// and it stays so.
//
//   e2e_bluetoothoff [--security-code CODE] [--timeout SECONDS] --case off-first|close-first
#include "btbackend.h"
#include "btsimulatedbackend.h"
#include "maincontroller.h"
#include "projectenums.h"
#include "uiscript.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace {

class BluetoothOffRun : public UiScript
{
public:
    BluetoothOffRun()
        : UiScript(QStringLiteral("e2e_bluetoothoff"))
    {}

private:
    void plan() override
    {
        const QString order = option(QStringLiteral("case"), QString());
        planLogin(QStringLiteral("2580"));
        planConnect(option(QStringLiteral("security-code"), QString()));
        until(QStringLiteral("the connected page shows the device"), [this] {
            return !read(QStringLiteral("deviceConnectedPage"), "__connectedDeviceSerialNumber")
                        .toString()
                        .isEmpty();
        });
        if (order == QLatin1String("off-first")) {
            act(QStringLiteral("switch Bluetooth off"), [this] { return switchBluetoothOff(); });
        } else if (order == QLatin1String("close-first")) {
            act(QStringLiteral("the links drop; Bluetooth goes off as soon as the program sees them gone"),
                [this] {
                    auto* simulated = dynamic_cast<BtSimulatedBackend*>(&BtBackend::current());
                    auto* controller = qobject_cast<MainController*>(facade());
                    if (!simulated || !controller)
                        return false;
                    // At once, before the program's reconnection could bring the link back.
                    connect(controller, &MainController::bluetoothStatusChanged, this,
                            [this](int status, const QString&, const QString&, const QString&) {
                                if (status != ProjectEnums::CONNECTED && !m_switchedOff)
                                    m_switchedOff = switchBluetoothOff();
                            });
                    simulated->loseLinks();
                    return true;
                });
            until(QStringLiteral("the program saw the link gone first"), [this] { return m_switchedOff; });
        } else {
            act(QStringLiteral("choose the order (--case off-first|close-first)"), [] { return false; });
        }
        until(QStringLiteral("the discovery page shows Bluetooth off and the connection lost"),
              [this] { return showsBluetoothOff(); });
        act(QStringLiteral("wait two seconds"), [this] {
            m_waited.start();
            return true;
        });
        until(QStringLiteral("two seconds later it still does"),
              [this] { return m_waited.elapsed() > 2000 && showsBluetoothOff(); });
    }

    int bluetoothStatus() const
    {
        QObject* controller = facade();
        return controller ? controller->property("bluetoothStatus").toInt() : -1;
    }

    bool switchBluetoothOff()
    {
        QObject* controller = facade();
        return controller && QMetaObject::invokeMethod(controller, "turnBtOnOff", Q_ARG(bool, false));
    }

    bool showsBluetoothOff() const
    {
        const QString page = QStringLiteral("deviceNotConnectedPage");
        return sectionPage() == QLatin1String("DeviceNotConnectedPage") &&
               bluetoothStatus() == ProjectEnums::BTOFF &&
               read(page, "__btStatus").toInt() == ProjectEnums::BTOFF &&
               read(page + QStringLiteral("/msg"), "opened").toBool() &&
               read(page + QStringLiteral("/msg"), "primaryInfo").toString() ==
                   QLatin1String("Connection lost");
    }

    QElapsedTimer m_waited;
    bool m_switchedOff = false;
};

void scheduleRun()
{
    UiScript::startSoon(new BluetoothOffRun);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(scheduleRun)

int main(int argc, char* argv[])
{
    return UiScript::runProgram(QStringLiteral("e2e_bluetoothoff"), argc, argv);
}
