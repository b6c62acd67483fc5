#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QThread>

#include <array>

// The facade's cloud jobs and the database workers of the result upload, each on
// a thread of its own: at most one object of a kind at a time. A worker and its
// thread are deleted once the thread has finished (the worker on its own thread),
// so neither is ever deleted from the wrong thread or left behind by a quit
// thread. Teardown waits for every thread within a bound.
class CloudJobs : public QObject
{
    Q_OBJECT
public:
    enum class Kind { App, Firmware, Language, Ticket, Upload, UploadReader, UploadWriter };
    // How long a cancel and the teardown wait for a thread (nominal milliseconds).
    static constexpr int kStopWaitMs = 5000;

    explicit CloudJobs(QObject* parent = nullptr);
    ~CloudJobs() override;

    // A slot is in use from adopt() until release() or cancel(), whether or not its
    // worker has already gone with its finished thread.
    bool has(Kind kind) const { return slot(kind).id != 0; }
    // The id adopt() gave the slot's worker, 0 while the slot is empty: a result
    // that carries another id comes from a job that is no longer current.
    quint64 id(Kind kind) const { return slot(kind).id; }
    QObject* job(Kind kind) const { return slot(kind).job; }
    QThread* thread(Kind kind) const { return slot(kind).thread; }

    // Moves `worker` (without parent) to a new thread and keeps both as the `kind`
    // slot, releasing the one before; the caller wires the worker, then calls start().
    QThread* adopt(Kind kind, QObject* worker);
    void start(Kind kind);
    // Empties the slot and lets the thread end; worker and thread are deleted when
    // it has finished (at once when it never started). Returns at once.
    void release(Kind kind);
    // Stops the thread, waiting for it within the bound, then releases.
    void cancel(Kind kind);

    // Threads made here that are not deleted yet (released ones included).
    int threadsAlive() const;

private:
    struct Slot
    {
        QPointer<QObject> job;
        QPointer<QThread> thread;
        quint64 id = 0;
    };
    Slot& slot(Kind kind) { return m_slots[static_cast<int>(kind)]; }
    const Slot& slot(Kind kind) const { return m_slots[static_cast<int>(kind)]; }

    std::array<Slot, 7> m_slots;
    QList<QPointer<QThread>> m_threads;
    quint64 m_lastId = 0;
};
