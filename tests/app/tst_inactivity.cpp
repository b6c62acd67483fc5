/*
 * Checks the logout after a time without input on a whole MainController, by sending it events and
 * device states and watching its timer and logout signal. Input starts the timer afresh, a
 * connected device stops it, and leaving the connection starts it again if it was running before.
 * The period is scaled down before the first test, because each Facade reads it when built. Each
 * test run builds its own Facade, so no timer state or signal count carries over.
 */
#include "devicesession.h"
#include "inactivitymonitor.h"
#include "intervals.h"
#include "maincontroller.h"
#include "testenvironment.h"
#include "waitfor.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {
// The logout period scaled down from 30 minutes to 2 seconds.
constexpr double kScale = 2000.0 / InactivityMonitor::inactivityPeriodMs;

// Looks the timer up by its object name among the controller's children; null if none has it,
// which the first test checks before using it.
QTimer* inactivityTimer(MainController& controller)
{
    return controller.findChild<QTimer*>(QStringLiteral("inactivityTimer"));
}

// The order of the members matters: the environment is there before the controller and outlives
// it, and the timer and the spy both need the controller built.
struct Facade
{
    TestEnvironment env;
    MainController controller;
    QTimer* timer = inactivityTimer(controller);
    const int period = Intervals::ms(InactivityMonitor::inactivityPeriodMs);
    QSignalSpy logout{&controller, &MainController::inactivityLogout};
};

// Delivered through the application, so the facade's application-wide filter sees it.
void deliver(QEvent::Type type)
{
    QObject receiver;
    // A bare event with nothing but its type, not a QMouseEvent or QKeyEvent, so the filter can be
    // tested only on what it does by type.
    QEvent event(type);
    QCoreApplication::sendEvent(&receiver, &event);
}
} // namespace

class TestInactivity : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { Intervals::setScale(kScale); }
    void cleanupTestCase() { Intervals::setScale(1.0); }

    void userInputStartsTheTimer_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("counted");
        QTest::newRow("mouse press") << int(QEvent::MouseButtonPress) << true;
        QTest::newRow("mouse move") << int(QEvent::MouseMove) << true;
        QTest::newRow("key press") << int(QEvent::KeyPress) << true;
        QTest::newRow("wheel") << int(QEvent::Wheel) << true;
        QTest::newRow("touch begin") << int(QEvent::TouchBegin) << true;
        QTest::newRow("touch update") << int(QEvent::TouchUpdate) << true;
        QTest::newRow("mouse release") << int(QEvent::MouseButtonRelease) << false;
        QTest::newRow("key release") << int(QEvent::KeyRelease) << false;
        QTest::newRow("touch end") << int(QEvent::TouchEnd) << false;
        QTest::newRow("focus") << int(QEvent::FocusIn) << false;
        QTest::newRow("paint") << int(QEvent::Paint) << false;
    }
    void userInputStartsTheTimer()
    {
        QFETCH(int, type);
        QFETCH(bool, counted);
        Facade f;
        QVERIFY(f.timer);
        QVERIFY(!f.timer->isActive());

        deliver(QEvent::Type(type));
        QCOMPARE(f.timer->isActive(), counted);
        if (counted)
            QCOMPARE(f.timer->interval(), f.period);

        // The filter never swallows an event.
        QObject receiver;
        // Handed to the filter directly, since deliver() does not pass on what became of its
        // event.
        QEvent event(static_cast<QEvent::Type>(type));
        QVERIFY(!f.controller.inactivityMonitor().eventFilter(&receiver, &event));
    }

    void logoutFiresOnceAndInputPostponesIt()
    {
        Facade f;
        f.controller.resetInactivityTimer();
        if (!TestWait::pauseWithin(f.period / 3, f.period))
            QSKIP("held up past the logout period before the input");
        deliver(QEvent::MouseMove);
        QCOMPARE(f.logout.count(), 0);
        QVERIFY(f.timer->remainingTime() > f.period / 2);

        QVERIFY(f.logout.wait(5 * f.period));
        QTest::qWait(f.period / 2);
        QCOMPARE(f.logout.count(), 1);
        // Shows that the timer does not repeat: a second logout would come a full period after the
        // first, later than the half period waited above.
        QVERIFY(!f.timer->isActive());
    }

    void aConnectedDevicePausesTheTimer()
    {
        Facade f;
        f.controller.resetInactivityTimer();
        f.controller.deviceSession().updateBluetoothStatus(ProjectEnums::CONNECTED, "Solo", "", "");
        QVERIFY(!f.timer->isActive());
        // A quarter longer than the period, 2.5 seconds for one of 2, so a timer still counting
        // would have fired.
        QTest::qWait(f.period + f.period / 4);
        QCOMPARE(f.logout.count(), 0);

        // Leaving the connection starts a full period.
        f.controller.deviceSession().updateBluetoothStatus(ProjectEnums::BTON, "", "", "");
        QVERIFY(f.timer->isActive());
        QVERIFY(f.timer->remainingTime() > f.period / 2);

        // Input during a connection counts as usual.
        f.controller.deviceSession().updateBluetoothStatus(ProjectEnums::CONNECTED, "Solo", "", "");
        QVERIFY(!f.timer->isActive());
        deliver(QEvent::KeyPress);
        QVERIFY(f.timer->isActive());

        // A connection that finds the timer stopped leaves it stopped afterwards.
        f.controller.deviceSession().updateBluetoothStatus(ProjectEnums::SCANNING, "", "", "");
        // The key press above left the timer running, so it is stopped by hand for the next
        // connection to find it so.
        f.timer->stop();
        f.controller.deviceSession().updateBluetoothStatus(ProjectEnums::CONNECTED, "Solo", "", "");
        f.controller.deviceSession().updateBluetoothStatus(ProjectEnums::SCANNING, "", "", "");
        QVERIFY(!f.timer->isActive());
        QCOMPARE(f.logout.count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestInactivity)
#include "tst_inactivity.moc"
