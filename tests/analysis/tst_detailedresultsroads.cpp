/*
 * Runs whole DetailedResults jobs in temporary folders and judges them by the files they leave and
 * by the outcome in allImagesSaved. One eye is described twice, as the report's map and as the
 * screen's list, so both roads can be run on equal input and their pictures compared. Map pictures
 * are read back by finding the colour table level nearest to a pixel and comparing it with the
 * wavefront expected at that place. Other tests stop a job, lock its folder midway, or run several
 * jobs on threads of their own while a reader decodes what they write. Folder names need a
 * trailing slash, as file names are simply appended.
 */
#include "analysistestsupport.h"
#include "detailedresults.h"
#include "waitfor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <fcntl.h>
#include <linux/fs.h>
#include <memory>
#include <opencv2/imgproc.hpp>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

namespace {

// A result map of the report and the same eye as the screen passes it.
struct Result
{
    // Keys are "spotSize", "zk" with the term's index, and "s", "c", "a" for the refraction. Terms
    // that were not given are missing here but stand as 0 in the list below.
    QVariantMap map;
    QVariantList zernikes;
    // The diameter in mm; the job halves it.
    float pupil;
    QVariantList autorefraction;
};

Result resultOf(std::initializer_list<std::pair<int, double>> terms, float pupil, QVariantList autorefraction)
{
    Result r{{{"spotSize", pupil}}, QVariantList(21, 0.0), pupil, autorefraction};
    for (const auto& [j, c] : terms) {
        r.map.insert(QString("zk%1").arg(j), c);
        // The list is made with 21 entries and is written by index, so terms have to lie in 0 to
        // 20.
        r.zernikes[j] = c;
    }
    // value() gives an invalid QVariant past the end of the list, so an empty refraction is
    // allowed and leaves the three keys without a value.
    r.map.insert("s", autorefraction.value(0));
    r.map.insert("c", autorefraction.value(1));
    r.map.insert("a", autorefraction.value(2));
    return r;
}

// Piston and both tilts are given sizeable values on purpose: a road that failed to leave them out
// would draw other pictures than the one that did.
const Result kTypical = resultOf(
    {{0, 0.4}, {1, 0.6}, {2, -0.3}, {3, -0.16}, {4, 2.59}, {5, -0.45}, {7, -0.09}, {8, 0.06}, {12, 0.08}},
    5.0f, {-2.5, -0.75, 10});
const QVariantList kSubjective{-2.25, -0.75, 10, "-", "-", "-", "-", "-"};
const QVariantList kGlasses{-2.0, -0.5, 15, "-", "-", "-", "-", "-"};

// Eye 1 writes the files ending in OD and eye 2 those ending in OS.
std::unique_ptr<DetailedResults> reportJob(const QString& dir, const Result& r, int eye)
{
    auto job = std::make_unique<DetailedResults>(dir);
    job->setDetailedValuesPDF(r.map, kSubjective, kGlasses, eye);
    return job;
}

std::unique_ptr<DetailedResults> pageJob(const QString& dir, const Result& r)
{
    auto job = std::make_unique<DetailedResults>(dir);
    job->setZernikeValues(r.zernikes, r.pupil, r.autorefraction, kSubjective, kGlasses, 0);
    return job;
}

// Runs jobs at once, each on a thread of its own, and gives each one's outcome.
QList<bool> runTogether(const std::vector<DetailedResults*>& jobs, const std::vector<bool>& report)
{
    std::vector<std::unique_ptr<QThread>> threads;
    // The list gets its full length before any thread starts. Each job writes only its own
    // element, so the list does not grow while the threads run.
    QList<bool> outcomes(static_cast<int>(jobs.size()), false);
    for (size_t k = 0; k < jobs.size(); ++k) {
        auto thread = std::make_unique<QThread>();
        // The job's slot runs in the thread the object belongs to, so without this move the jobs
        // would run in the caller's thread, one after another.
        jobs[k]->moveToThread(thread.get());
        QObject::connect(thread.get(), &QThread::started, jobs[k],
                         report[k] ? &DetailedResults::generateImagesFromPrescription
                                   : &DetailedResults::generateImagesforDetailedResultsPage);
        // With a direct connection quit() is called on the worker itself while the slot is still
        // running. The event loop ends only after the slot has returned, so the outcome stored by
        // the next connection is in place when wait() comes back.
        QObject::connect(jobs[k], &DetailedResults::allImagesSaved, thread.get(), &QThread::quit,
                         Qt::DirectConnection);
        QObject::connect(
            jobs[k], &DetailedResults::allImagesSaved, jobs[k],
            [&outcomes, k](bool saved) { outcomes[static_cast<int>(k)] = saved; }, Qt::DirectConnection);
        threads.push_back(std::move(thread));
    }
    // Starting waits until every job is connected, so the jobs overlap as much as possible.
    for (auto& thread : threads)
        thread->start();
    for (auto& thread : threads)
        thread->wait();
    return outcomes;
}

bool runReport(DetailedResults& job)
{
    QSignalSpy done(&job, &DetailedResults::allImagesSaved);
    job.generateImagesFromPrescription();
    return done.size() == 1 && done[0][0].toBool();
}

QImage picture(const QString& path)
{
    // The image is null when the file is missing or does not decode, which lets the tests use one
    // check for both.
    QImageReader reader(path);
    return reader.read();
}

// The PARULA level nearest to a colour.
int levelOf(QRgb colour)
{
    static const cv::Mat table = [] {
        // The table is made once, by sending all 256 levels through the same colour map, and is
        // then searched for each pixel.
        cv::Mat levels(1, 256, CV_8U);
        for (int i = 0; i < 256; ++i)
            levels.at<uchar>(0, i) = uchar(i);
        cv::Mat bgr;
        cv::applyColorMap(levels, bgr, cv::COLORMAP_PARULA);
        return bgr;
    }();
    int best = 0;
    int bestDistance = INT_MAX;
    for (int i = 0; i < 256; ++i) {
        const cv::Vec3b c = table.at<cv::Vec3b>(0, i);
        // OpenCV stores blue first, so c[2] is red. The distance is squared, at most 3 · 255² =
        // 195075, and a tie keeps the lower level.
        const int d = (c[2] - qRed(colour)) * (c[2] - qRed(colour)) +
                      (c[1] - qGreen(colour)) * (c[1] - qGreen(colour)) +
                      (c[0] - qBlue(colour)) * (c[0] - qBlue(colour));
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

// Pixel of a map picture at a pupil radius (0 … 1) and angle (degrees, counter-clockwise
// from +x).
QPoint mapPixel(double rho, double degrees)
{
    // The pupil is centred on (445, 315) with a radius of 249 pixels. The sine is subtracted
    // because picture rows count downwards: rho 0.99 at 270° gives 315 + 246.5, so pixel (445,
    // 562).
    const double a = degrees * M_PI / 180.0;
    return QPoint(int(std::lround(445 + 249 * rho * std::cos(a))),
                  int(std::lround(315 - 249 * rho * std::sin(a))));
}

// The map picture of a row as the report road writes it.
QImage mapPicture(const QString& dir, const Eigen::MatrixXf& row, float pupilRadius, const char* name)
{
    AberrometryMathLibrary maths;
    DetailedResults job(dir);
    // The radius is doubled as the report takes a diameter. Eye 1 is fixed here and below, so the
    // name asked for has to be one of the OD files.
    job.setDetailedValuesPDF({{"spotSize", 2.0 * pupilRadius}}, {}, {}, 1);
    job.obtainWavefrontImages(maths.zernikePolynomials(500, row, true), 1);
    // The picture is read only after finishPictures() has reported success. A failure gives a null
    // image, on which the caller's checks fail.
    if (!job.finishPictures())
        return QImage();
    return picture(dir + name);
}

// A folder that not even root may write into: without write permission, and where that
// does not bind (root), immutable. active() is false where neither can be had.
class LockedFolder
{
public:
    explicit LockedFolder(QString dir)
        : m_dir(std::move(dir))
    {
        QFile::setPermissions(m_dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        // Root ignores the permission bits, so the folder is probed instead of trusting the call
        // above, and the immutable flag is set only when it is still needed. The second probe then
        // decides active(), whatever the calls returned.
        if (writable())
            m_immutable = setImmutable(true);
        m_active = !writable();
    }
    ~LockedFolder()
    {
        // The flag has to go first, since Linux refuses to change the permissions of an immutable
        // folder. After that the owner can write again and the temporary folder can be deleted, so
        // this object has to be destroyed before that one.
        if (m_immutable)
            setImmutable(false);
        QFile::setPermissions(m_dir,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    bool active() const { return m_active; }

private:
    bool writable() const
    {
        QFile probe(m_dir + "probe");
        const bool created = probe.open(QIODevice::WriteOnly);
        if (created)
            probe.remove();
        return created;
    }
    bool setImmutable(bool on) const
    {
        const int fd = ::open(QFile::encodeName(m_dir).constData(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return false;
        int flags = 0;
        // The present flags are read first and only one bit is changed, so the folder's other
        // attributes survive. Where the file system has no such flags or the process lacks the
        // right, the call fails and false is returned.
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return ok;
    }

    QString m_dir;
    // True only when this object set the flag, so the destructor does not touch one it did not
    // set.
    bool m_immutable = false;
    bool m_active = false;
};

} // namespace

class TestDetailedResultsRoads : public QObject
{
    Q_OBJECT
private slots:
    void reportRoadWritesTheEyesFilesAndReplacesAnEarlierPatients()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + '/';
        const QStringList names = DetailedResults::reportFileNames(2);
        QCOMPARE(names, QStringList({"LetterConvUncorrectedOS.png", "LetterConvAutorrefractionOS.png",
                                     "LetterConvSubjectiveRefractionOS.png", "LetterConvCurrentGlassesOS.png",
                                     "wavefrontMap_LOAHOA_OS.png", "wavefrontMap_LOA_OS.png",
                                     "wavefrontMap_HOA_OS.png"}));
        QCOMPARE(DetailedResults::reportFileNames(1).first(), QString("LetterConvUncorrectedOD.png"));
        QCOMPARE(DetailedResults::reportFileNames(0).first(), QString("LetterConvUncorrectedOS.png"));
        // The old files hold plain text and not a picture, so a name that was not rewritten fails
        // to decode further down.
        for (const QString& name : names) {
            QFile stale(path + name);
            QVERIFY(stale.open(QIODevice::WriteOnly));
            stale.write("an earlier patient");
        }
        auto job = reportJob(path, kTypical, 2);
        QVERIFY(runReport(*job));
        for (const QString& name : names) {
            const QImage image = picture(path + name);
            QVERIFY2(!image.isNull(), qPrintable(name));
            QCOMPARE(image.size(), name.startsWith("wavefront") ? QSize(760, 656) : QSize(500, 500));
        }
        QVERIFY(!picture(path + "PSF.png").isNull());
        // Nothing but the pictures is left behind.
        QCOMPARE(QDir(path).entryList(QDir::Files).size(), names.size() + 1);
    }

    void aStoppedJobWritesNothingMoreAndSaysSo()
    {
        QTemporaryDir dir;
        auto job = reportJob(dir.path() + '/', kTypical, 1);
        // The stop comes before the run, so the folder has to stay empty, even of the first kind's
        // pictures and PSF.png.
        job->requestStop();
        QVERIFY(!runReport(*job));
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    }

    void aFolderThatCannotBeWrittenFailsTheReport()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + '/';
        {
            // The inner scope frees the folder again before the second half of the test writes its
            // own files into it.
            LockedFolder locked(path);
            if (!locked.active())
                QSKIP("no folder here can be made unwritable");
            auto job = reportJob(path, kTypical, 1);
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Could not write"));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Could not write"));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Could not write"));
            // One announcement covers one message, and the point-spread picture is saved once for
            // each of the four kinds of letter.
            for (int k = 0; k < 4; ++k)
                QTest::ignoreMessage(QtWarningMsg, "[DetailedResults - SaveImages() -- There were an error "
                                                   "while saving PSF]");
            QVERIFY(!runReport(*job));
        }
        QVERIFY(QDir(path).entryList(QDir::Files).isEmpty());

        // Files of an earlier patient are gone before anything is written, so a folder that
        // stops taking files halfway leaves none of them under the eye's names.
        for (const QString& name : DetailedResults::reportFileNames(1)) {
            QFile stale(path + name);
            QVERIFY(stale.open(QIODevice::WriteOnly));
            stale.write("an earlier patient");
        }
        auto job = reportJob(path, kTypical, 1);
        // The pause of 1.5 s after a kind leaves time to lock the folder between the first kind
        // and the second.
        job->setPauseBetweenKinds(1500);
        QThread thread;
        job->moveToThread(&thread);
        connect(&thread, &QThread::started, job.get(), &DetailedResults::generateImagesFromPrescription);
        // -1 means that no outcome has come yet, so a job that never reports is told apart from
        // one that failed. It is atomic because the worker writes it and this thread reads it.
        std::atomic<int> outcome{-1};
        connect(
            job.get(), &DetailedResults::allImagesSaved, job.get(),
            [&outcome, &thread](bool saved) {
                outcome = saved;
                thread.quit();
            },
            Qt::DirectConnection);
        // Three messages are expected here, not four: the first kind saves its point-spread
        // picture before the folder is locked, and the other three kinds fail.
        QTest::ignoreMessage(QtWarningMsg,
                             "[DetailedResults - SaveImages() -- There were an error while saving PSF]");
        QTest::ignoreMessage(QtWarningMsg,
                             "[DetailedResults - SaveImages() -- There were an error while saving PSF]");
        QTest::ignoreMessage(QtWarningMsg,
                             "[DetailedResults - SaveImages() -- There were an error while saving PSF]");
        thread.start();
        // The earlier patient's files are text and decode to a null image, so this turns true only
        // when new pictures have replaced them.
        const auto firstKindWritten = [&] {
            for (const QString& name :
                 DetailedResults::mapFileNames(1) + QStringList{"LetterConvUncorrectedOD.png", "PSF.png"})
                if (picture(path + name).isNull())
                    return false;
            return true;
        };
        WAIT_VERIFY(firstKindWritten(), 10000);
        {
            // The lock is held until the thread has ended, so the remaining kinds all meet a
            // folder they cannot write to.
            LockedFolder locked(path);
            QVERIFY(locked.active());
            QVERIFY(thread.wait(20000));
        }
        QCOMPARE(outcome.load(), 0);
        // Entries 1 to 3 are the letters of the later kinds. They have to be missing altogether: a
        // file still here would be the earlier patient's, under this eye's name.
        for (const QString& name : DetailedResults::reportFileNames(1).mid(1, 3))
            QVERIFY2(!QFile::exists(path + name), qPrintable(name));
    }

    void theRoadsGiveTheSameLetters()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + '/';
        auto page = pageJob(path, kTypical);
        QSignalSpy surfaces(page.get(), &DetailedResults::sendSurfaces2MainController);
        QSignalSpy pageDone(page.get(), &DetailedResults::allImagesSaved);
        page->generateImagesforDetailedResultsPage();
        QCOMPARE(pageDone.size(), 1);
        QVERIFY(pageDone[0][0].toBool());
        QCOMPARE(surfaces.size(), 1);
        // The list goes back as received, piston and tilts included.
        QCOMPARE(surfaces[0][7].toList().value(1).toFloat(), 0.6f);
        auto report = reportJob(path, kTypical, 1);
        QVERIFY(runReport(*report));
        // Without an eye letterFileName() gives the screen's name, with eye 1 the report's. The
        // two sets have different names, so both jobs can share the folder and the pictures are
        // compared pixel by pixel.
        for (int kind = 1; kind <= 4; ++kind) {
            const QImage onScreen = picture(path + DetailedResults::letterFileName(kind));
            const QImage inReport = picture(path + DetailedResults::letterFileName(kind, 1));
            QVERIFY(!onScreen.isNull());
            QVERIFY2(onScreen == inReport, qPrintable(DetailedResults::letterFileName(kind)));
        }
        // The corrections differ from the uncorrected eye: the pictures are not all alike.
        QVERIFY(picture(path + DetailedResults::letterFileName(1)) !=
                picture(path + DetailedResults::letterFileName(3)));
    }

    void pointSpreadPictureEndsWithTheLastCorrection()
    {
        // A strong myope: blurred by every kind but the last when the current glasses correct
        // it, whose point-spread function is then far smaller than the others.
        QTemporaryDir dir;
        // 8 D over a radius of 3.5 mm is 8 · 12.25 / 6.93 = 14.1 µm of defocus, which glasses of
        // -8 D cancel.
        const Result myope = resultOf({{4, 8.0 * 3.5 * 3.5 / (4.0 * std::sqrt(3.0))}}, 7.0f, {});
        int width[2] = {0, 0};
        for (int corrected = 0; corrected < 2; ++corrected) {
            // Both runs write PSF.png, so each gets a folder of its own.
            const QString path = dir.path() + QString("/%1/").arg(corrected);
            QVERIFY(QDir().mkpath(path));
            DetailedResults job(path);
            job.setZernikeValues(myope.zernikes, myope.pupil, {}, {}, {corrected ? -8.0 : 0.0, 0, 0}, 0);
            job.generateImagesforDetailedResultsPage();
            width[corrected] = picture(path + "PSF.png").width();
        }
        // The picture's width follows the spread of the point. With 200 pixels taken off both
        // widths, the corrected rest has to be under half the other: 250 against 500 passes, as 2
        // · 50 < 300.
        QVERIFY2(width[1] > 200 && 2 * (width[1] - 200) < width[0] - 200,
                 qPrintable(QString("%1 corrected, %2 not").arg(width[1]).arg(width[0])));
    }

    void mapsShowPlusYUp()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + '/';
        // Vertical coma: the highest level lies under the 90° tick at the top.
        QImage map = mapPicture(path, row21({{7, 0.5f}}), 2.5f, "wavefrontMap_LOAHOA_OD.png");
        QCOMPARE(map.size(), QSize(760, 656));
        QPoint highest;
        int top = -1;
        // The scan covers the 500 x 500 box around the pupil and takes only opaque pixels. The
        // comparison is strict, so among equal levels the one nearest the top of the picture is
        // kept.
        for (int y = 65; y < 565; ++y)
            for (int x = 195; x < 695; ++x)
                if (qAlpha(map.pixel(x, y)) == 255 && levelOf(map.pixel(x, y)) > top) {
                    top = levelOf(map.pixel(x, y));
                    highest = QPoint(x, y);
                }
        // The row difference is turned round so that the angle counts counter-clockwise, as in
        // mapPixel().
        const double angle = std::atan2(315.0 - highest.y(), highest.x() - 445.0) * 180.0 / M_PI;
        QVERIFY2(std::abs(angle - 90.0) < 12.0, qPrintable(QString::number(angle)));
        QVERIFY(highest.y() < 120);
        QVERIFY(levelOf(map.pixel(mapPixel(0.99, 270))) < 20);

        // Oblique astigmatism: highs at 45° and 225°, lows at 135° and 315°.
        map = mapPicture(path, row21({{3, 0.5f}}), 2.5f, "wavefrontMap_LOA_OD.png");
        for (double a : {45.0, 225.0})
            QVERIFY2(levelOf(map.pixel(mapPixel(0.97, a))) > 235, qPrintable(QString::number(a)));
        for (double a : {135.0, 315.0})
            QVERIFY2(levelOf(map.pixel(mapPixel(0.97, a))) < 20, qPrintable(QString::number(a)));
        // Outside the pupil and around the drawing nothing is painted.
        QCOMPARE(qAlpha(map.pixel(200, 70)), 0);
        QCOMPARE(qAlpha(map.pixel(740, 20)), 0);
    }

    void colourBarMatchesTheColours()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + '/';
        // Defocus of 1 µm: −√3 at the centre, 0 on the ring ρ = 1/√2, +√3 at the edge.
        const QImage map = mapPicture(path, row21({{4, 1.0f}}), 2.0f, "wavefrontMap_LOAHOA_OD.png");
        const QStringList labels = DetailedResults::colourBarLabels(float(std::sqrt(3.0)));
        QCOMPARE(labels.first(), QString("-1.73"));
        QCOMPARE(labels[2], QString("0.00"));
        const double barTop = labels.last().toDouble();
        // Values from -barTop to +barTop are spread over levels 0 to 255, with 0 at 127.5. The top
        // is read from the rounded label, 1.73, so -√3 falls slightly below the range and is
        // clamped to 0.
        const auto levelFor = [&](double value) {
            return std::clamp(127.5 * (1.0 + value / barTop), 0.0, 255.0);
        };
        QVERIFY(std::abs(levelOf(map.pixel(445, 315)) - levelFor(-std::sqrt(3.0))) <= 1.0);
        // The ring gets a wider tolerance because the surface is steep there: one pixel outwards
        // is about 1.4 levels. At the centre the slope is 0, so a pixel more or less hardly
        // matters.
        QVERIFY(std::abs(levelOf(map.pixel(mapPixel(M_SQRT1_2, 30))) - levelFor(0.0)) <= 2.0);
        // The bar shows the same colours at its labels: −M at the bottom, 0 in the middle.
        QVERIFY(std::abs(levelOf(map.pixel(90, 562)) - levelOf(map.pixel(445, 315))) <= 1);
        QVERIFY(std::abs(levelOf(map.pixel(90, 315)) - levelFor(0.0)) <= 1.0);
        QVERIFY(levelOf(map.pixel(90, 67)) >= 253);

        // Small maxima keep their digits; a flat map is mid-level with zero labels.
        const QStringList small = DetailedResults::colourBarLabels(0.03f);
        QCOMPARE(small.first().toDouble(), -0.03);
        QCOMPARE(small.last().toDouble(), 0.03);
        QCOMPARE(small[1].toDouble(), -0.015);
        // The label is rounded, not cut, so 1.999 reads 2.00. Larger values drop a decimal: 12.34
        // reads 12.3.
        QCOMPARE(DetailedResults::colourBarLabels(1.999f),
                 QStringList({"-2.00", "-1.00", "0.00", "1.00", "2.00"}));
        QCOMPARE(DetailedResults::colourBarLabels(12.34f).last(), QString("12.3"));
        QCOMPARE(DetailedResults::colourBarLabels(0.0f), QStringList({"0.0", "0.0", "0.0", "0.0", "0.0"}));
        // The maximum is 0 here, so scaling by it would divide zero by zero. Level 127 or 128 over
        // the whole pupil is the result wanted.
        const QImage flat = mapPicture(path, row21({}), 2.0f, "wavefrontMap_HOA_OD.png");
        for (double a : {0.0, 100.0, 200.0})
            for (double rho : {0.0, 0.5, 0.95})
                QVERIFY(std::abs(levelOf(flat.pixel(mapPixel(rho, a))) - 127.5) <= 1.0);
    }

    // Two report jobs and a screen job write into one folder while a reader decodes every
    // picture it finds there: nobody ever sees half a file.
    void concurrentJobsNeverLeaveHalfAPicture()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + '/';
        std::atomic<bool> reading{true};
        std::atomic<int> broken{0};
        std::atomic<int> decoded{0};
        std::thread reader([&] {
            while (reading) {
                for (const QString& name : QDir(path).entryList({"*.png"}, QDir::Files)) {
                    QImageReader r(path + name);
                    const QImage image = r.read();
                    // A name may vanish between the listing and the opening, as a report job
                    // removes its eye's old files first. A missing file is therefore no error,
                    // while one that opens but does not decode counts as broken.
                    if (!image.isNull())
                        ++decoded;
                    else if (r.error() != QImageReader::FileNotFoundError)
                        ++broken;
                }
            }
        });
        const Result other = resultOf({{4, -1.0}, {5, 0.3}, {8, 0.1}}, 4.0f, {1.0, -0.5, 90});
        // From the second run on the folder already holds a full set, so the reader also meets
        // pictures while they are being replaced. The page job changes eyes from run to run.
        for (int run = 0; run < 50; ++run) {
            auto right = reportJob(path, kTypical, 1);
            auto left = reportJob(path, other, 2);
            auto page = pageJob(path, run % 2 ? kTypical : other);
            const QList<bool> outcomes =
                runTogether({right.get(), left.get(), page.get()}, {true, true, false});
            QCOMPARE(outcomes, QList<bool>({true, true, true}));
            for (const QString& name : QDir(path).entryList({"*.png"}, QDir::Files))
                QVERIFY2(!picture(path + name).isNull(), qPrintable(name));
        }
        // The reader loops until this flag falls, so it has to be cleared before join(), which
        // would otherwise wait for ever.
        reading = false;
        reader.join();
        QCOMPARE(broken.load(), 0);
        QVERIFY(decoded > 0);
        // Seven files for each eye, four letters for the screen and one PSF.png, which all three
        // jobs share, make 19. decoded > 0 shows that the reader did read pictures, so that zero
        // broken ones means something.
        QCOMPARE(QDir(path).entryList(QDir::Files).size(), 7 + 7 + 4 + 1);
    }
};

QTEST_MAIN(TestDetailedResultsRoads)
#include "tst_detailedresultsroads.moc"
