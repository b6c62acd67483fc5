#pragma once

class QObject;
class QThread;

// A job object that runs on a thread of its own, both without parent.
namespace JobThread {

// Waits for the thread to end, at most waitMs (a negative bound: as long as it takes),
// then deletes the job and the thread and returns true. A thread that goes on past the
// bound is left to end on its own and to take the job and itself away (logging
// `message`); false then. Disconnect whatever must no longer reach the caller first.
bool release(QThread* thread, QObject* job, int waitMs = -1, const char* message = "");

} // namespace JobThread
