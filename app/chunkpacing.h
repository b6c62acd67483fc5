#pragma once

#include <QObject>

#include <functional>

// The pacing of one transfer's chunks: after an acknowledgement of the device the
// next chunk waits until the control connection has flushed its acknowledgements
// or, failing that, until a fallback timer expires; whichever comes first takes
// the armed token and sends.
class ChunkPacing
{
public:
    // `owner` holds this pacing and is the context of its timers; `send` sends the
    // next chunk, and only while `running` holds.
    ChunkPacing(QObject* owner, std::function<bool()> running, std::function<void()> send);

    // The next chunk goes after the flush, or after `fallbackMs` (nominal) at the latest.
    void arm(int fallbackMs);
    // The acknowledgements were flushed: sends `afterFlushMs` (nominal) later when armed
    // and running; false when the token was not this transfer's to take.
    bool sendAfterFlush(int afterFlushMs);
    void disarm() { m_armed = false; }

private:
    QObject* m_owner;
    std::function<bool()> m_running;
    std::function<void()> m_send;
    bool m_armed = false;
};
