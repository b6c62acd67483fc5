#pragma once

#include <QElapsedTimer>
#include <QTest>

// Waits for a condition while the event loop runs, and fails at the time-out.
//
// QTRY_* wait out their time-out and then look again for twice as long, only to tell
// how late the condition came: a failing wait of a minute takes three, and a test
// function with two failing rows reaches QtTest's five-minute watchdog, which aborts
// the program and hides every test after it. These waits also end as soon as the test
// has failed elsewhere (a check in a slot or in a helper), as QTRY_* do.
namespace TestWait {

template <typename Condition> bool until(Condition condition, int timeoutMs)
{
    (void)QTest::qWaitFor([&] { return QTest::currentTestFailed() || condition(); }, timeoutMs);
    return condition();
}

// Lets the event loop run for `waitMs` inside a time limit that a timer started just
// before has (a test's edits "within the delay"); false when a loaded machine held this
// thread up so long that the timer may have fired meanwhile (a coarse timer may fire 5 %
// early). What a test checks on the premise of that limit it cannot check then.
inline bool pauseWithin(int waitMs, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    QTest::qWait(waitMs);
    return clock.elapsed() < limitMs * 95 / 100;
}

} // namespace TestWait

#define WAIT_VERIFY(expr, timeout)                                                                           \
    do {                                                                                                     \
        TestWait::until([&] { return bool(expr); }, timeout);                                                \
        QVERIFY(expr);                                                                                       \
    } while (false)

#define WAIT_VERIFY2(expr, message, timeout)                                                                 \
    do {                                                                                                     \
        TestWait::until([&] { return bool(expr); }, timeout);                                                \
        QVERIFY2(expr, message);                                                                             \
    } while (false)

#define WAIT_COMPARE(expr, expected, timeout)                                                                \
    do {                                                                                                     \
        TestWait::until([&] { return (expr) == (expected); }, timeout);                                      \
        QCOMPARE(expr, expected);                                                                            \
    } while (false)
