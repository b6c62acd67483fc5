/*
 * Runs detailed-results jobs, first on a DetailedResultsRequests of their own and then through
 * MainController, and checks their order, their answers and their end. A job answers twice, with
 * its surfaces and later with the news that its pictures are saved, and both answers carry the id
 * that the request returned. setJobPause stretches the time between the two, so that a test which
 * has seen the surfaces can act while the job is surely running. Pictures are compared as read
 * back from the job's folder.
 */
#include "detailedresults.h"
#include "detailedresultsrequests.h"
#include "maincontroller.h"
#include "testenvironment.h"
#include "waitfor.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJSEngine>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>

#include <memory>

namespace {

// Builds the full list of 21 from the few terms that matter: {{4, 1.2}, {8, 0.1}} sets places 4
// and 8 and leaves the others 0. An index must stay below 21.
QVariantList coefficients(std::initializer_list<std::pair<int, double>> terms)
{
    QVariantList list(21, 0.0);
    for (const auto& [j, c] : terms)
        list[j] = c;
    return list;
}

// The refractions are fixed, so that two requests differ only in their coefficients and pupil.
DetailedResultsRequests::Request requestOf(const QVariantList& zernikes, float pupil = 5.0f)
{
    return {zernikes, {-1.0, -0.5, 90}, {"-", "-", "-"}, {-0.75, 0, 0}, pupil, 0};
}

// Takes one argument of every recorded signal, in the order of emission. The id is argument 8 of
// surfacesReady and argument 0 of imagesSaved.
QList<int> ids(const QSignalSpy& spy, int argument)
{
    QList<int> out;
    for (const QList<QVariant>& call : spy)
        out << call.at(argument).toInt();
    return out;
}

// A missing or unreadable file gives a null image, not an error.
QImage picture(const QString& path)
{
    return QImage(path);
}

} // namespace

class TestDetailedResultsRequests : public QObject
{
    Q_OBJECT
private slots:
    // A request made while a job runs is answered after it; the running job's answer carries
    // its own id, so a screen that asked for B ignores A's.
    void theLatestRequestRunsNextAndEveryAnswerCarriesItsId()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + '/';
        DetailedResultsRequests requests(path);
        requests.setJobPause(300);
        QSignalSpy surfaces(&requests, &DetailedResultsRequests::surfacesReady);
        QSignalSpy saved(&requests, &DetailedResultsRequests::imagesSaved);

        const QVariantList a = coefficients({});
        const QVariantList overtaken = coefficients({{7, 0.4}});
        const QVariantList b = coefficients({{4, 1.2}, {8, 0.1}});
        const int idA = requests.request(requestOf(a));
        // Once A's surfaces are here A is in its pause, so the next two requests both find it
        // running.
        QTRY_COMPARE(surfaces.size(), 1);
        QVERIFY(requests.isRunning());
        requests.request(requestOf(overtaken));
        const int idB = requests.request(requestOf(b));
        // Two answers for three requests: the waiting one was replaced by B and never ran.
        WAIT_COMPARE(saved.size(), 2, 20000);
        QCOMPARE(ids(surfaces, 8), QList<int>({idA, idB}));
        QCOMPARE(ids(saved, 0), QList<int>({idA, idB}));
        const QVariantList listB = surfaces[1][7].toList();
        QCOMPARE(listB.size(), 21);
        // Compared as floats, so that a narrowing from double on the way does not count as a
        // difference: 1.2 is not the same number in both.
        for (int j = 0; j < 21; ++j)
            QCOMPARE(listB[j].toFloat(), b[j].toFloat());
        QVERIFY(!requests.isRunning());

        // The page's pictures are B's: the same as those of B alone.
        QTemporaryDir alone;
        // The reference is made directly on this thread, with no queue involved, in a folder of
        // its own.
        DetailedResults job(alone.path() + '/');
        const auto r = requestOf(b);
        job.setZernikeValues(r.zernikeCoefficients, r.pupilSize, r.autorrefraction, r.subjectiveRefraction,
                             r.currentGlasses, r.cylinderNotation);
        job.generateImagesforDetailedResultsPage();
        for (int kind = 1; kind <= 4; ++kind) {
            const QString name = DetailedResults::letterFileName(kind);
            QVERIFY2(picture(path + name) == picture(alone.path() + '/' + name), qPrintable(name));
        }
    }

    void finishedJobsLeaveNoThreadBehind()
    {
        QTemporaryDir dir;
        DetailedResultsRequests requests(dir.path() + '/');
        QSignalSpy saved(&requests, &DetailedResultsRequests::imagesSaved);
        for (int n = 1; n <= 3; ++n) {
            requests.request(requestOf(coefficients({{4, 0.2 * n}}), 3.0f));
            // One thread for the running job; threads kept from earlier rounds would raise the
            // count.
            QCOMPARE(requests.findChildren<QThread*>().size(), 1);
            WAIT_COMPARE(saved.size(), n, 10000);
            // The pictures are announced before the job's thread has wound down, so its end is
            // waited for separately.
            QTRY_VERIFY(!requests.isRunning());
            QVERIFY(requests.findChildren<QThread*>().isEmpty());
        }
    }

    void stoppingARunningJobEndsItWithinTheBound()
    {
        QTemporaryDir dir;
        DetailedResultsRequests requests(dir.path() + '/');
        // A minute's pause: only an interrupted job can end within the bound.
        requests.setJobPause(60000);
        QSignalSpy surfaces(&requests, &DetailedResultsRequests::surfacesReady);
        QSignalSpy saved(&requests, &DetailedResultsRequests::imagesSaved);
        requests.request(requestOf(coefficients({{4, 0.5}})));
        QTRY_COMPARE(surfaces.size(), 1);
        // Left waiting behind the paused job, so that stop() has both a running job and a queued
        // request to deal with.
        requests.request(requestOf(coefficients({{4, 0.7}})));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(requests.stop());
        QVERIFY(clock.elapsed() < DetailedResultsRequests::stopWaitMs);
        QVERIFY(!requests.isRunning());
        QVERIFY(requests.findChildren<QThread*>().isEmpty());
        // Neither the stopped job nor the forgotten request answers any more.
        QTest::qWait(100);
        QCOMPARE(saved.size(), 0);
    }

    void theFacadeRelaysWithTheIdItReturned()
    {
        TestEnvironment env;
        MainController controller;
        QSignalSpy surfaces(&controller, &MainController::sendSurfaces2QML);
        QSignalSpy saved(&controller, &MainController::detailedResultsImagesSaved);
        const int id =
            controller.getDetailedResults(coefficients({{4, 0.5}}), {-1.0, -0.5, 90}, {}, {}, 4.0, 1);
        WAIT_COMPARE(saved.size(), 1, 10000);
        QCOMPARE(saved[0][0].toInt(), id);
        QCOMPARE(surfaces.size(), 1);
        QCOMPARE(surfaces[0].size(), 9);
        QCOMPARE(surfaces[0][8].toInt(), id);
        // The points as the 3-D view places them: radius out to the pupil's edge, angle round.
        const WavefrontSurface surface = surfaces[0][0].value<WavefrontSurface>();
        QCOMPARE(surface.length(), 8637);
        float widestRadius = 0;
        float widestAngle = 0;
        for (const WavefrontSurface::Point& point : surface.points()) {
            widestRadius = std::max(widestRadius, point.radius);
            widestAngle = std::max(widestAngle, point.angle);
        }
        // The points reach radius 60 at the pupil's edge, and 359 degrees rather than 360, which
        // would be the direction of 0 again.
        QCOMPARE(widestRadius, 60.0f);
        QCOMPARE(widestAngle, 359.0f);
        QCOMPARE(surfaces[0][3].toDouble(), -60.0);
        QCOMPARE(surfaces[0][7].toList().value(4).toDouble(), 0.5);
        QVERIFY(!picture(controller.detailedResultsDir() + "LetterConvCurrentGlasses.png").isNull());
    }

    // A screen that passes the pupil as text gets the 3 mm default, and a warning is logged.
    void aPupilThatIsNotANumberTakesTheDefault()
    {
        TestEnvironment env;
        MainController controller;
        QSignalSpy saved(&controller, &MainController::detailedResultsImagesSaved);
        const QString letter = controller.detailedResultsDir() + "LetterConvUncorrected.png";
        controller.getDetailedResults(coefficients({{4, 0.5}, {7, 0.1}}), {}, {}, {}, 3.0, 0);
        WAIT_COMPARE(saved.size(), 1, 10000);
        // Read now, because the second request writes to the same file.
        const QImage threeMillimetres = picture(letter);
        QVERIFY(!threeMillimetres.isNull());

        QJSEngine engine;
        // The engine would otherwise take over an object without a parent and delete it, and this
        // one lives on the stack.
        QJSEngine::setObjectOwnership(&controller, QJSEngine::CppOwnership);
        engine.globalObject().setProperty("facade", engine.newQObject(&controller));
        const QRegularExpression warning("pupil size is missing or not a positive number");
        QTest::ignoreMessage(QtWarningMsg, warning);
        // The same coefficients as above, 0.5 at place 4 and 0.1 at place 7, so only the pupil
        // could make the pictures differ.
        const QJSValue id =
            engine.evaluate("facade.getDetailedResults([0, 0, 0, 0, 0.5, 0, 0, 0.1, 0, 0, 0, 0, 0, "
                            "0, 0, 0, 0, 0, 0, 0, 0], [], [], [], 'abc', 0)");
        // A failed call yields an error object instead of a number; its text is then the failure
        // message.
        QVERIFY2(id.isNumber(), qPrintable(id.toString()));
        WAIT_COMPARE(saved.size(), 2, 10000);
        QCOMPARE(saved[1][0].toInt(), id.toInt());
        QCOMPARE(picture(letter), threeMillimetres);
    }

    void destroyingTheFacadeMidRunReturnsWithinTheBound()
    {
        TestEnvironment env;
        auto controller = std::make_unique<MainController>();
        // The facade owns its request queue as a child object, which is how the test reaches it to
        // set the pause.
        auto* requests = controller->findChild<DetailedResultsRequests*>();
        QVERIFY(requests);
        requests->setJobPause(60000);
        QSignalSpy surfaces(controller.get(), &MainController::sendSurfaces2QML);
        controller->getDetailedResults(coefficients({{4, 0.5}}), {}, {}, {}, 5.0, 0);
        WAIT_COMPARE(surfaces.size(), 1, 10000);
        // Set only once the job is under way: from here any warning, such as one about a thread
        // still running, fails the test.
        QTest::failOnWarning(QRegularExpression(".*"));
        QElapsedTimer clock;
        clock.start();
        controller.reset();
        QVERIFY2(clock.elapsed() < DetailedResultsRequests::stopWaitMs,
                 qPrintable(QString::number(clock.elapsed())));
    }
};

QTEST_MAIN(TestDetailedResultsRequests)
#include "tst_detailedresultsrequests.moc"
