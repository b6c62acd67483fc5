/*
 * Lets a flush and a fallback timer compete for one armed flag, so that whichever takes it sends
 * the chunk.
 */
#include "chunkpacing.h"

#include "intervals.h"

#include <QTimer>

ChunkPacing::ChunkPacing(QObject* owner, std::function<bool()> running, std::function<void()> send)
    : m_owner(owner)
    , m_running(std::move(running))
    , m_send(std::move(send))
{}

void ChunkPacing::arm(int fallbackMs)
{
    m_armed = true;
    QTimer::singleShot(Intervals::ms(fallbackMs), m_owner, [this] {
        if (!m_armed || !m_running())
            return;
        m_armed = false;
        m_send();
    });
}

bool ChunkPacing::sendAfterFlush(int afterFlushMs)
{
    if (!m_armed || !m_running())
        return false;
    // Cleared before the delay, so a fallback expiring meanwhile does not send too.
    m_armed = false;
    QTimer::singleShot(Intervals::ms(afterFlushMs), m_owner, m_send);
    return true;
}
