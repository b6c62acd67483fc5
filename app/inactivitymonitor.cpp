/*
 * Restarts a single-shot timer on user input seen by an application-wide event filter, and emits
 * the logout signal when it runs out. Pausing and resuming around a device connection share a flag
 * that tells whether a running timer was stopped.
 */
#include "inactivitymonitor.h"

#include "intervals.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

InactivityMonitor::InactivityMonitor(QObject* parent)
    : QObject(parent)
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
    // The timer is only set up here: the first input or an explicit reset starts it.
    m_inactivityTimer = new QTimer(this);
    m_inactivityTimer->setObjectName(QStringLiteral("inactivityTimer"));
    m_inactivityTimer->setSingleShot(true);
    connect(m_inactivityTimer, &QTimer::timeout, this, &InactivityMonitor::inactivityLogout);
}

bool InactivityMonitor::eventFilter(QObject* watched, QEvent* event)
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
    // The base class returns false, so the event still reaches its receiver.
    return QObject::eventFilter(watched, event);
}

void InactivityMonitor::resetInactivityTimer()
{
    m_inactivityTimer->start(Intervals::ms(inactivityPeriodMs));
}

// Input still restarts the timer while a device is connected.
void InactivityMonitor::pauseInactivityTimerForConnection()
{
    if (m_inactivityTimer->isActive()) {
        m_inactivityTimer->stop();
        m_inactivityTimerPaused = true;
    }
}

void InactivityMonitor::resumeInactivityTimerAfterConnection()
{
    // A timer that was not running at the pause stays as it is.
    if (!m_inactivityTimerPaused)
        return;
    m_inactivityTimerPaused = false;
    resetInactivityTimer();
}
