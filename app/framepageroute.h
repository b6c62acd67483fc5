#pragma once

#include "framepage.h"
#include "framepagesink.h"

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWaitCondition>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class DbController;

// The way of a requested frame page from the database connection's socket worker
// straight to the database worker, on the socket worker's thread. The frame phases
// expect() the answer to each page request they send, with the result it belongs to;
// the first page of that kind to arrive then goes to the database worker at once, its
// key fields filled in, and the frame phases learn of it only from its outcome,
// reported on their own thread once it is stored (an empty page is reported at once).
// Everything else (a page nobody expects, one the frame phases withdrew, the JSON form
// of a page) takes the interface thread's way, through framePageReceived.
class FramePageRoute : public FramePageSink, public std::enable_shared_from_this<FramePageRoute>
{
public:
    // The result and the place among its frames of the page asked for.
    struct Expected
    {
        FramePage::Kind kind = FramePage::Aberrometry;
        int patientId = -1;
        QString eye;
        int measurementNumber = -1;
        int resultsId = -1;
        int frameOffset = 0;
        QString serialNumber;
        int resetIndex = 0;
    };
    // What became of a page that took this way; `status` and `fault` as the database
    // worker's `finished` has them (an empty page is not stored and reports success).
    struct Outcome
    {
        FramePage::Kind kind = FramePage::Aberrometry;
        bool hasMore = false;
        bool empty = false;
        QString status;
        int fault = 0;
    };
    using Report = std::function<void(const Outcome& outcome)>;

    // `report` runs on the thread of `context`, and only while it exists.
    FramePageRoute(QObject* context, Report report);

    void setDatabaseWorker(DbController* worker);
    // The program is ending: nothing more takes this way. Returns once no page is
    // being handed to the database worker, which may then go.
    void shutDown();

    // The next page of `expected.kind` takes this way.
    void expect(const Expected& expected);
    // No page takes this way until the next expect(). False when a page that took it
    // has not been reported yet.
    bool withdraw();
    // Pages that took this way and whose report has not run yet: they are at the
    // database worker, or their report waits for the frame phases' thread.
    int pagesUnreported() const;

    bool takeFramePage(FramePage& page) override;

protected:
    // Hands the page to the worker; outside the mutex, on the socket worker's thread.
    virtual void handOver(DbController& worker, FramePage&& page, const Expected& expected,
                          const Outcome& outcome);

private:
    void deliver(const Outcome& outcome);

    mutable QMutex m_mutex;
    QPointer<QObject> m_context;
    Report m_report;
    DbController* m_worker = nullptr;
    std::optional<Expected> m_expected;
    // Pages between the mutex and the worker, which shutDown() waits for.
    int m_handingOver = 0;
    QWaitCondition m_handOverEnded;
    // Raised under the mutex with the expectation taken; lowered on the context's
    // thread, where it is read, without the mutex: the worker that posts the report
    // still holds it then.
    std::atomic<int> m_unreported{0};
};
