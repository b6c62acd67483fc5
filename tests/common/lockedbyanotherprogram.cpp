/*
 * Starts the lock holder as a child process and waits for its first line of output. The lock lasts
 * until release() closes the child's input.
 */
#include "lockedbyanotherprogram.h"

LockedByAnotherProgram::LockedByAnotherProgram(const QString& path)
{
    m_holder.start(QStringLiteral(DB_LOCK_HOLDER), {path});
    if (!m_holder.waitForStarted()) {
        m_whyNot = m_holder.errorString();
        return;
    }
    // The holder itself may wait ten seconds for the lock, so silence is no failure; only a line
    // or its end stops the loop.
    while (!m_holder.canReadLine() && m_holder.state() == QProcess::Running)
        m_holder.waitForReadyRead(1000);
    m_locked = m_holder.readLine().trimmed() == "locked";
    if (!m_locked)
        m_whyNot = QString::fromLocal8Bit(m_holder.readAllStandardError());
}

LockedByAnotherProgram::~LockedByAnotherProgram()
{
    release();
}

void LockedByAnotherProgram::release()
{
    if (m_holder.state() == QProcess::NotRunning)
        return;
    // The end of input is what the holder waits for to roll back and exit; killing it is the
    // fallback.
    m_holder.closeWriteChannel();
    if (!m_holder.waitForFinished(10000)) {
        m_holder.kill();
        m_holder.waitForFinished(10000);
    }
    m_locked = false;
}
