// Whole-program run of the report exports: the real facade, headless, against the device
// at BRENVIK_SIMULATOR. It connects to the first device found, waits until its results
// are synchronised, then for the first patient with results asks the facade for the
// PDF report with its JPG pages and a DICOM file of the PDF, a DICOM file of the pages,
// and a DICOM file of the measurements, as the report wizard does. It prints each file
// written and exits 0; non-zero on any failure or when the time limit passes.
//
//   e2e_export --out DIR [--data-dir DIR] [--timeout SECONDS]
#include "devicesession.h"
#include "devicesynchronisation.h"
#include "e2esession.h"
#include "maincontroller.h"
#include "pdfreportjob.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

namespace {

// Runs the event loop until `done` holds or the time is up.
bool waitFor(const std::function<bool()>& done, qint64 deadlineMs, const QElapsedTimer& clock)
{
    // A nested event loop keeps signals and timers going while this waits, so the handlers
    // connected in main can set what the condition reads.
    QEventLoop loop;
    QTimer poll;
    // The time is read from the caller's clock, so the limit covers the whole program and not each
    // wait: of 300 seconds, a synchronisation that takes 40 leaves 260 for all exports together.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || clock.elapsed() > deadlineMs)
            loop.quit();
    });
    // The condition is first tested after 100 ms, even if it already holds.
    poll.start(100);
    loop.exec();
    // Asked once more after the loop, so the result tells whether the condition holds and not why
    // the loop ended.
    return done();
}

// One call of generatePdfReport: which files it is to leave behind, and what the DICOM file is
// made from. With both DICOM flags false, it is made from the measurements.
struct Export
{
    // Start of every file name of this export. The check for leftover files matches on it, so no
    // name may begin with another one.
    const char* name;
    bool needPDF;
    bool needJPG;
    bool dicomWithPDF;
    bool dicomWithJPG;
};

} // namespace

// Returns 2 when the simulator or the output folder is missing, 1 when the synchronisation or an
// export fails, and 0 otherwise.
int main(int argc, char* argv[])
{
    // Has to come before the QApplication, which picks its platform plugin when constructed. A
    // platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Collected by hand because the data folder must be set before the application object exists,
    // and QCoreApplication::arguments() needs that object.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    const QCommandLineOption outDir(QStringLiteral("out"), QStringLiteral("Folder of the files written."),
                                    QStringLiteral("dir"));
    const QCommandLineOption dataDir(QStringLiteral("data-dir"),
                                     QStringLiteral("Data folder to use and keep."), QStringLiteral("dir"));
    const QCommandLineOption timeout(QStringLiteral("timeout"),
                                     QStringLiteral("Time limit in seconds (300)."), QStringLiteral("s"),
                                     QStringLiteral("300"));
    parser.addOptions({outDir, dataDir, timeout});
    parser.parse(arguments);

    // Declared before the application and the controller, so it is destroyed after them and the
    // folder is removed only when both are gone.
    QTemporaryDir temporary;
    const QString root = parser.isSet(dataDir) ? parser.value(dataDir) : temporary.path();
    QDir().mkpath(root);
    E2eSession::useDataFolder(root);

    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Brenvik-e2e"));
    QTextStream out(stdout);
    const QString folder = parser.value(outDir);
    if (qEnvironmentVariableIsEmpty("BRENVIK_SIMULATOR") || folder.isEmpty() || !QDir().mkpath(folder)) {
        out << "e2e_export: needs BRENVIK_SIMULATOR and --out DIR\n";
        return 2;
    }

    E2eSession::preparePatientDatabase();

    QElapsedTimer clock;
    clock.start();
    // Seconds to milliseconds: the default "300" becomes 300000. Text that is not a number gives
    // 0, and the first wait then ends at its first check.
    const qint64 limitMs = parser.value(timeout).toLongLong() * 1000;
    MainController controller;
    // Replaces the viewer with one that does nothing, so a finished report opens no other program.
    controller.pdfReportJob().setViewer([](const QString&) {});
    E2eSession::connectToFirstDevice(controller, qEnvironmentVariable("BRENVIK_SECURITY_CODE"));
    // Set only by a SYNCED status that arrives while the device is connected; the same status
    // without a connection says nothing about the device's results.
    bool synced = false;
    QObject::connect(&controller, &MainController::dbStatusChanged, &controller, [&](int status, QString) {
        if (status == ProjectEnums::SYNCED && controller.bluetoothStatus() == ProjectEnums::CONNECTED)
            synced = true;
    });
    if (!waitFor(
            [&] {
                // The flag never goes back to false, so the current status and the settled
                // synchronisation are tested along with it.
                return synced && controller.deviceSession().synchronisation().isSyncSettled() &&
                       controller.getDatabaseStatus() == ProjectEnums::SYNCED;
            },
            limitMs, clock)) {
        out << "e2e_export: the device was not synchronised\n";
        return 1;
    }

    // The first result set with results, and its latest result of each eye.
    QVariantMap rowOD;
    QVariantMap rowOS;
    for (const QVariant& value : controller.getFilteredRecords(false, QString(), QString(), 0)) {
        const QVariantMap set = value.toMap();
        const int patientId = set.value(QStringLiteral("patientId")).toInt();
        const QString serial = set.value(QStringLiteral("serialNumber")).toString();
        const int resetIndex = set.value(QStringLiteral("resetIndex")).toInt();
        const QVariantList od =
            controller.getResultsForEye(QStringLiteral("OD"), patientId, serial, resetIndex);
        const QVariantList os =
            controller.getResultsForEye(QStringLiteral("OS"), patientId, serial, resetIndex);
        // A set with results for one eye is enough; the row of the other eye then stays an empty
        // map.
        if (od.isEmpty() && os.isEmpty())
            continue;
        rowOD = od.isEmpty() ? QVariantMap() : od.first().toMap();
        rowOS = os.isEmpty() ? QVariantMap() : os.first().toMap();
        break;
    }
    if (rowOD.isEmpty() && rowOS.isEmpty()) {
        out << "e2e_export: no patient has results\n";
        return 1;
    }

    // Patient information, refraction, keratometry and the Zernike coefficients.
    QVariantList components;
    // Makes seven entries whose position is the component, with 0, 1, 2 and 5 checked. The same
    // list goes to the page count and to the reports, so the two agree.
    for (int row = 0; row < 7; ++row)
        components << QVariantMap{{QStringLiteral("checked"), row == 0 || row == 1 || row == 2 || row == 5}};
    const int pages = controller.pdfReportPageCount(components, rowOD, rowOS);
    const QVariantList noPrescription{"-", "-", "-", "-", "-", "-", "-", "-"};

    // An empty list means "no answer yet". The two handlers below fill the lists, and the loop
    // empties them before each export.
    QList<QVariant> reportOutcome;
    QList<QVariant> dicomOutcome;
    QObject::connect(&controller, &MainController::pdfReportFinished, &controller,
                     [&](bool ok, QString message, int id) {
                         reportOutcome = {ok, message, id};
                     });
    QObject::connect(&controller, &MainController::dicomReportFinished, &controller,
                     [&](bool ok, QString message) {
                         dicomOutcome = {ok, message};
                     });

    // With a report of 2 pages, the first export must leave 4 files (PDF, two JPG, DICOM) and each
    // of the others just its DICOM file.
    const Export exports[] = {
        {"report", true, true, true, false},
        {"pages", false, false, false, true},
        {"measurements", false, false, false, false},
    };
    int failures = 0;
    for (const Export& e : exports) {
        const QString base = QDir(folder).filePath(QString::fromLatin1(e.name));
        const QString pdfPath = base + QStringLiteral(".pdf");
        // Pages are numbered from 1, as in report_page_1.jpg. The list is filled for every export
        // but handed over only when JPG pages are wanted.
        QVariantList jpgPaths;
        for (int n = 1; n <= pages; ++n)
            jpgPaths << QStringLiteral("%1_page_%2.jpg").arg(base).arg(n);
        const QString dicomPath = base + QStringLiteral(".dcm");
        // Without this the answers to the previous export would end the next wait at once.
        reportOutcome.clear();
        dicomOutcome.clear();
        const int id = controller.generatePdfReport(
            QStringLiteral("Export Test Patient"), QStringLiteral("E2E-0001"), QStringLiteral("14/02/1980"),
            QStringLiteral("Female"), QString(), QStringLiteral("Teacher"), QString(), QString(), QString(),
            QString(), QVariantMap(), QStringLiteral("Test Store"), QStringLiteral("Main Street 1"),
            QVariantMap(), QVariantList(), QString(), false, QString(), rowOD, rowOS, noPrescription,
            noPrescription, noPrescription, noPrescription, 0, 0, pdfPath,
            e.needJPG ? jpgPaths : QVariantList(), dicomPath, components, false, e.needPDF, e.needJPG, true,
            e.dicomWithPDF, e.dicomWithJPG);
        // Waits for both signals, in whichever order they come. Once the time limit has passed,
        // the remaining exports fail too, as they share the clock.
        const bool ended =
            waitFor([&] { return !reportOutcome.isEmpty() && !dicomOutcome.isEmpty(); }, limitMs, clock);
        // The ID ties the report's answer to this call. Testing "ended" first keeps at() away from
        // an empty list.
        const bool reportOk = ended && reportOutcome.at(0).toBool() && reportOutcome.at(2).toInt() == id;
        const bool dicomOk = ended && dicomOutcome.at(0).toBool();
        QStringList written;
        if (e.needPDF)
            written << pdfPath;
        if (e.needJPG) {
            for (const QVariant& page : std::as_const(jpgPaths))
                written << page.toString();
        }
        written << dicomPath;
        bool filesOk = true;
        for (const QString& path : std::as_const(written)) {
            const QFileInfo info(path);
            // Goes on after a bad file, so every expected path is printed with its size; a missing
            // file shows 0 bytes.
            filesOk = filesOk && info.exists() && info.size() > 0;
            out << "e2e_export: " << e.name << ": " << path << " (" << info.size() << " bytes)\n";
        }
        // The files made only for the DICOM file are gone.
        const QStringList left =
            QDir(folder).entryList({QString::fromLatin1(e.name) + QStringLiteral("*")}, QDir::Files);
        // The expected files were checked above, so an equal count means that nothing else with
        // this prefix is there. Files of an earlier run count as well: an old report_page_3.jpg
        // would fail a report of 2 pages.
        filesOk = filesOk && left.size() == written.size();
        if (!reportOk || !dicomOk || !filesOk) {
            // A failed export is counted and the next one still runs, so one run reports on all
            // three.
            ++failures;
            out << "e2e_export: " << e.name << " failed: report "
                << (ended ? reportOutcome.value(1).toString() : QStringLiteral("no answer")) << ", DICOM "
                << (ended ? dicomOutcome.value(1).toString() : QStringLiteral("no answer")) << ", files "
                << left.join(QLatin1Char(' ')) << "\n";
        }
    }
    out << "e2e_export: " << (failures ? "failed" : "done") << " in "
        << QString::number(clock.elapsed() / 1000.0, 'f', 1) << " seconds\n";
    return failures ? 1 : 0;
}
