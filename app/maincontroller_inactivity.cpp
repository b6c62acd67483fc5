// The inactivity logout: 30 minutes without user input end the session.
#include "maincontroller.h"

#include "intervals.h"

#include <QEvent>
#include <QTimer>

bool MainController::eventFilter(QObject* watched, QEvent* event)
{
    // Runs for every event of the GUI thread: one type test, and a restart for user input.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
        resetInactivityTimer();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void MainController::resetInactivityTimer()
{
    if (m_inactivityTimer)
        m_inactivityTimer->start(Intervals::ms(inactivityPeriodMs));
}

// While a device is connected the logout waits; input still restarts the timer.
void MainController::pauseInactivityTimerForConnection()
{
    if (m_inactivityTimer && m_inactivityTimer->isActive()) {
        m_inactivityTimer->stop();
        m_inactivityTimerPaused = true;
    }
}

void MainController::resumeInactivityTimerAfterConnection()
{
    if (!m_inactivityTimerPaused)
        return;
    m_inactivityTimerPaused = false;
    resetInactivityTimer();
}
