/*
 * Runs whole report requests through PdfReportJob, and through MainController on top of it, and
 * checks what comes out: the finished signal, the files on disk and the paths handed to the
 * viewer. A typical test attaches a signal spy, calls generate(), lets the event loop turn until
 * finished arrives, and reads the outcome through finishOf(). The id returned by generate() ties a
 * signal to its request, which matters where requests overlap. Failures are brought about by a
 * locked folder, a full disk, a file-size limit, a very long picture pause or an empty component
 * list. The temporary folders, the job's paths and the viewer record are shared fixture state,
 * rebuilt before each test.
 */
#include "detailedresults.h"
#include "filesizelimit.h"
#include "fullfolder.h"
#include "intervals.h"
#include "maincontroller.h"
#include "pdfreportjob.h"
#include "reportdocument.h"
#include "reporttestsupport.h"
#include "testenvironment.h"
#include "unwritablefolder.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>

#include <optional>

using ReportTest::components;

namespace {
// A file that cannot be opened gives an empty array, just as an empty file does. Comparing with
// non-empty content therefore also fails when the file is missing.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A short write counts as a failure: write() returns the number of bytes accepted, or -1, and this
// must equal the full size.
bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A result whose lower- and higher-order wavefront differ from patient to patient.
QVariantMap patientResult(double coma)
{
    QVariantMap row = ReportTest::result("K5678", -1.0, -0.5, 90);
    // With coma 0.3 the row holds 0.15, 0.3 and -0.15; with -0.2 it holds -0.1, -0.2 and 0.1. The
    // refraction stays the same, so only these three values tell two patients' maps apart.
    row.insert("zk3", coma / 2);
    row.insert("zk7", coma);
    row.insert("zk8", -coma / 2);
    return row;
}

// One recorded finished signal with its arguments named. The defaults describe a failure without
// message or id.
struct Finish
{
    bool ok = false;
    QString message;
    int id = 0;
};

// Reads the arguments by position: success, message, request id. A change in the signal's
// parameter order must be followed here, because the QVariant conversions would otherwise yield
// wrong values without a compile error.
Finish finishOf(const QList<QVariant>& call)
{
    return {call.at(0).toBool(), call.at(1).toString(), call.at(2).toInt()};
}
} // namespace

// Qt Test uses a single object for all tests and calls init() and cleanup() around each test
// function and each data row, so the members below must be reset there rather than in a
// constructor.
class TestPdfReportJob : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env;
    // The files the user would choose go directly into this folder, the job's working folders lie
    // below it. Destroying the object deletes the whole tree.
    std::unique_ptr<QTemporaryDir> out;
    // Ends in a slash, like reportFolder, because file names are appended to it directly.
    QString imagesFolder;
    QString reportFolder;
    // Paths the job asked to have shown, in order. An empty list proves that nothing was opened
    // for the user.
    QStringList viewed;

    // The viewer only records its path, so a successful report opens no window. The lambda
    // captures this test object, which outlives the jobs since each is local to its test.
    std::unique_ptr<PdfReportJob> newJob()
    {
        auto job = std::make_unique<PdfReportJob>(imagesFolder, reportFolder);
        job->setViewer([this](const QString& path) { viewed << path; });
        return job;
    }
    QString path(const QString& name) const { return out->path() + QLatin1Char('/') + name; }
    // Relies on the default member values of Outputs, which ask for the PDF and nothing else.
    static PdfReportJob::Outputs pdfOnly() { return {}; }

    // The facade's request with the request's contents and these files.
    static int generateThrough(MainController& facade, const ReportRequest& r, const QString& pdfPath,
                               const QVariantList& jpgPaths, const QString& dicomPath,
                               const PdfReportJob::Outputs& o)
    {
        // The arguments are positional and many neighbours are strings, so two swapped ones would
        // still compile. The paths come from the parameters; pdfPath, jpgPaths and dicomPath
        // inside the request are ignored, and its languageID is not passed on.
        return facade.generatePdfReport(
            r.patientName, r.patientID, r.patientBirthday, r.patientGender, r.patientEthnicity,
            r.patientOccupation, r.patientStudentCurrentGrade, r.patientAcademicQualification, r.patientPhone,
            r.patientEmail, r.patientAddress, r.organizationName, r.organizationSite, r.patientUncorrectedVA,
            r.patientOcularConditions, r.patientOtherOcularConditions, r.patientCorrectionGiven,
            r.patientAdditionalComments, r.autorrefractionOD, r.autorrefractionOS, r.subjectiveRefractionOD,
            r.subjectiveRefractionOS, r.currentGlassesOD, r.currentGlassesOS, r.vaNotation,
            r.cylinderNotation, pdfPath, jpgPaths, dicomPath, r.componentList, false, o.needPDF, o.needJPG,
            o.needDicom, o.dicomWithPDF, o.dicomWithJPG);
    }

private slots:
    // The environment is set up before anything else and the folders must exist before newJob()
    // hands them to a job.
    void init()
    {
        env = std::make_unique<TestEnvironment>();
        out = std::make_unique<QTemporaryDir>();
        QVERIFY(ReportTest::installTranslations());
        imagesFolder = out->path() + "/detailedResults/";
        reportFolder = out->path() + "/pdfReport/";
        QVERIFY(QDir().mkpath(imagesFolder) && QDir().mkpath(reportFolder));
        viewed.clear();
    }
    void cleanup()
    {
        // Reverse order of init(): the files go while the test environment still stands.
        out.reset();
        env.reset();
    }

    void aReportIsWrittenShownAndItsThreadsReleased()
    {
        auto job = newJob();
        // The spy is attached before generate() so that no signal can be missed, however early it
        // comes.
        QSignalSpy finished(job.get(), &PdfReportJob::finished);
        const QString target = path("report.pdf");
        const int id = job->generate(ReportTest::request(target, components({0, 1, 2})), pdfOnly(), {});
        // Still busy on return: the work goes on after generate(), and the caller holds the id
        // before the outcome arrives.
        QVERIFY(job->isBusy());
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
        const Finish end = finishOf(finished[0]);
        QVERIFY2(end.ok, qPrintable(end.message));
        QCOMPARE(end.id, id);
        QCOMPARE(viewed, QStringList{target});
        QCOMPARE(ReportTest::pdfPageCount(target), 2);
        QVERIFY(!job->isBusy());
        // The job's threads are its child objects, so an empty child list shows that none is left
        // over once the run has ended.
        QVERIFY(job->findChildren<QThread*>().isEmpty());
        QCOMPARE(job->kept().requestId, id);
    }

    void aTargetThatCannotBeWrittenEndsInFailureAndKeepsTheOlderFile()
    {
        // A folder of its own, so that locking it leaves the fixture's folders, where the job does
        // its other work, writable.
        QTemporaryDir folder;
        const QString target = folder.path() + "/report.pdf";
        {
            // The inner block closes the file, which flushes its content to disk before the folder
            // is locked.
            QFile older(target);
            QVERIFY(older.open(QIODevice::WriteOnly));
            older.write("another patient's report");
        }
        UnwritableFolder locked(folder.path());
        // Some accounts, such as root, ignore folder permissions. The report would then be written
        // and the test would fail for no fault of the job.
        if (!locked.isUnwritable())
            QSKIP("the folder cannot be made unwritable here");
        auto job = newJob();
        QSignalSpy finished(job.get(), &PdfReportJob::finished);
        const int id = job->generate(ReportTest::request(target, components({0, 1})), pdfOnly(), {});
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
        const Finish end = finishOf(finished[0]);
        QVERIFY(!end.ok);
        QCOMPARE(end.id, id);
        QVERIFY(!end.message.isEmpty());
        QVERIFY(viewed.isEmpty());
        // Byte for byte the old content: a target opened and truncated before the failure was
        // noticed would show up here.
        QCOMPARE(readAll(target), QByteArray("another patient's report"));
    }

    // The report's own pictures fail before its PDF is begun: the user learns why, in
    // the report's language, as for the report's other files.
    void picturesThatCannotBeWrittenAreToldWithTheirCause_data()
    {
        QTest::addColumn<bool>("fullDisk");
        // Holds the key of a message, not its text; the test looks the text up in the report's
        // language.
        QTest::addColumn<QString>("cause");
        QTest::newRow("full disk") << true << "ExportDiskFullMsg";
        QTest::newRow("file-size limit") << false << "ExportFileTooLargeMsg";
    }
    void picturesThatCannotBeWrittenAreToldWithTheirCause()
    {
        QFETCH(bool, fullDisk);
        QFETCH(QString, cause);
        // Built only in the full-disk row. The other row keeps the fixture's picture folder and
        // meets its obstacle through the limit below.
        std::optional<FullFolder> full;
        QString pictures = imagesFolder;
        if (fullDisk) {
            full.emplace();
            if (!full->isFull())
                QSKIP(qPrintable(full->whyNot()));
            pictures = full->path() + '/';
        }
        PdfReportJob job(pictures, reportFolder);
        QSignalSpy finished(&job, &PdfReportJob::finished);
        ReportRequest request = ReportTest::request(path("pictures.pdf"), components({1, 3}));
        // A language other than English shows that the message comes from the request's language
        // and not from a fixed text.
        request.languageID = "DE";
        {
            // The limit must hold for the whole run, so the wait sits inside this block as well.
            // It ends before the message texts are read.
            std::optional<FileSizeLimit> limit;
            if (!fullDisk) {
                limit.emplace(2048); // below every picture
                QVERIFY(limit->isSet());
            }
            job.generate(request, pdfOnly(), {});
            QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
        }
        const Finish end = finishOf(finished[0]);
        QVERIFY(!end.ok);
        const auto texts = ReportDocument::getTextsFromDatabase("DE", "Messages");
        // The message has two lines: what was not made, then why.
        QCOMPARE(end.message, texts.value("ReportPicturesNotMadeMsg") + "\n" + texts.value(cause));
        // The PDF's own folder is not the full one, so its absence shows that the run stopped at
        // the pictures.
        QVERIFY(!QFile::exists(path("pictures.pdf")));
    }

    void aRequestDuringARunIsRefusedWithItsOwnAnswer()
    {
        auto job = newJob();
        // The pause in the picture jobs keeps the first run going long enough for the second
        // request to meet it. Without it the first might already be over and nothing would be
        // refused.
        job->setImageJobPause(300);
        QSignalSpy finished(job.get(), &PdfReportJob::finished);
        const int first =
            job->generate(ReportTest::request(path("a.pdf"), components({1, 3})), pdfOnly(), {});
        const int second = job->generate(ReportTest::request(path("b.pdf"), components({0})), pdfOnly(), {});
        // A refused request gets its own id too; otherwise its failure could be taken for the
        // running report's.
        QVERIFY(second != first);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 30000);
        // The refusal comes first, because it does not wait for the running report, which is still
        // held up by its pause.
        const Finish refusal = finishOf(finished[0]);
        QCOMPARE(refusal.id, second);
        QVERIFY(!refusal.ok);
        QVERIFY(refusal.message.contains("already"));
        const Finish done = finishOf(finished[1]);
        QCOMPARE(done.id, first);
        QVERIFY2(done.ok, qPrintable(done.message));
        QVERIFY(!QFile::exists(path("b.pdf")));
        // The running request keeps its fields for the DICOM step.
        QCOMPARE(job->kept().requestId, first);
        QCOMPARE(job->kept().request.pdfPath, path("a.pdf"));

        // After a refusal and a completed run the same job must accept work again, so the third
        // request gets its own id and succeeds.
        job->setImageJobPause(0);
        const int third = job->generate(ReportTest::request(path("c.pdf"), components({0})), pdfOnly(), {});
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 3, 20000);
        QCOMPARE(finishOf(finished[2]).id, third);
        QVERIFY(finishOf(finished[2]).ok);
    }

    void aHungPictureJobFailsItsRequestAfterTheTimeOut()
    {
        auto job = newJob();
        // Ten minutes in milliseconds, far beyond every wait in this test, so only the time-out
        // can end the request.
        job->setImageJobPause(600000);
        QSignalSpy finished(job.get(), &PdfReportJob::finished);
        QSignalSpy started(job.get(), &PdfReportJob::pdfReportStart);
        // The hung request's time-out runs scaled down to a moment; the request after
        // it has the whole time-out, however long its pictures take on this machine.
        const double scale = Intervals::scale();
        // The scale has to be small during the generate() call only. At 0.001 a time-out of, say,
        // 60 seconds would shrink to 60 milliseconds.
        Intervals::setScale(0.001);
        const int id =
            job->generate(ReportTest::request(path("hung.pdf"), components({1, 3})), pdfOnly(), {});
        Intervals::setScale(scale);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
        const Finish end = finishOf(finished[0]);
        QCOMPARE(end.id, id);
        QVERIFY(!end.ok);
        QVERIFY(end.message.contains("too long"));
        // The PDF step starts only after the pictures, so a request that hung there must not have
        // announced it.
        QCOMPARE(started.size(), 0);
        QVERIFY(!QFile::exists(path("hung.pdf")));
        // A picture being written when the stop came may outlast the stop's wait on a slow
        // machine; the job is left to end on its own and the next request waits for it.
        QTRY_VERIFY_WITH_TIMEOUT(!job->isBusy(), 60000);

        job->setImageJobPause(0);
        const int next =
            job->generate(ReportTest::request(path("next.pdf"), components({1, 3})), pdfOnly(), {});
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 30000);
        QCOMPARE(finishOf(finished[1]).id, next);
        QVERIFY2(finishOf(finished[1]).ok, qPrintable(finishOf(finished[1]).message));
        // Exactly one start, that of the second request: the hung one did not go on to its PDF
        // after it had been reported as failed.
        QCOMPARE(started.size(), 1);
    }

    // The wavefront pages take their pictures from this request's picture jobs, also when
    // the simulation is not chosen.
    void aWavefrontOnlyReportShowsThisPatientsMaps()
    {
        auto job = newJob();
        QSignalSpy finished(job.get(), &PdfReportJob::finished);
        QSignalSpy started(job.get(), &PdfReportJob::pdfReportStart);
        ReportRequest a = ReportTest::request(path("a.pdf"), components({4}));
        a.autorrefractionOD = a.autorrefractionOS = patientResult(0.3);
        ReportRequest b = ReportTest::request(path("b.pdf"), components({4}));
        b.autorrefractionOD = b.autorrefractionOS = patientResult(-0.2);
        // Both reports use one job and one picture folder, so the first patient's maps are already
        // there when the second run starts. Maps left over instead of remade would be caught
        // below.
        job->generate(a, pdfOnly(), {});
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
        job->generate(b, pdfOnly(), {});
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 30000);
        QVERIFY(finishOf(finished[1]).ok);
        QCOMPARE(started.size(), 2);
        QCOMPARE(ReportTest::pdfPageCount(path("b.pdf")), 2);

        QTemporaryDir alone;
        // Reference maps for each patient, made directly and in separate folders, without the job.
        // The trailing slash is needed as the file name is appended to the path.
        DetailedResults onlyB(alone.path() + '/');
        onlyB.setDetailedValuesPDF(b.autorrefractionOD, b.subjectiveRefractionOD, b.currentGlassesOD, 1);
        onlyB.generateImagesFromPrescription();
        QTemporaryDir aAlone;
        DetailedResults onlyA(aAlone.path() + '/');
        onlyA.setDetailedValuesPDF(a.autorrefractionOD, a.subjectiveRefractionOD, a.currentGlassesOD, 1);
        onlyA.generateImagesFromPrescription();
        for (const QString& name : DetailedResults::mapFileNames(1)) {
            const QImage made(imagesFolder + name);
            // Checked first because two null images compare equal: a map missing on both sides
            // would otherwise pass the next comparison.
            QVERIFY2(!made.isNull(), qPrintable(name));
            QVERIFY2(made == QImage(alone.path() + '/' + name), qPrintable(name));
            // Shows that the two patients' maps really differ. If they were alike, the match above
            // would also hold for a stale picture.
            QVERIFY(made != QImage(aAlone.path() + '/' + name));
        }
    }

    void filesMadeOnlyForOtherOutputsStayInTheReportFolder()
    {
        auto job = newJob();
        QSignalSpy finished(job.get(), &PdfReportJob::finished);
        PdfReportJob::Outputs dicomOnly;
        dicomOnly.needPDF = false;
        dicomOnly.needDicom = true;
        dicomOnly.dicomWithPDF = true;
        // Only the part after the last slash counts, and the tab and colon are dropped from it,
        // which leaves AdaQuillreport.pdf in the report folder. The hidden folder and the step
        // upwards have no effect.
        const QString requested = path(".hidden/../Ada\tQuill:report.pdf");
        job->generate(ReportTest::request(requested, components({0})), dicomOnly, {});
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
        QVERIFY(finishOf(finished[0]).ok);
        const QString working = job->kept().request.pdfPath;
        QCOMPARE(working, reportFolder + "AdaQuillreport.pdf");
        QVERIFY(QFile::exists(working));
        // entryList() does not descend into subfolders, so the working PDF in the report folder is
        // not counted here.
        QVERIFY(QDir(out->path()).entryList({"*.pdf"}).isEmpty());
        QVERIFY(viewed.isEmpty());
    }

    // A working file (the PDF made only for the JPG pages or the DICOM file, the pages
    // made only for the DICOM file) that the file-size limit stops is told as the failure
    // of what the user asked for, with the limit as its cause; the user's own files are
    // named as themselves.
    void aWorkingFileThatFailsIsToldAsWhatWasAskedFor_data()
    {
        QTest::addColumn<bool>("needPDF");
        QTest::addColumn<bool>("needJPG");
        QTest::addColumn<bool>("needDicom");
        QTest::addColumn<bool>("dicomWithPDF");
        QTest::addColumn<bool>("dicomWithJPG");
        QTest::addColumn<int>("limit"); // below the patient page's PDF, or between it and a page
        QTest::addColumn<QString>("sentence");
        // At 8192 bytes the PDF itself is stopped. At 131072 bytes the PDF gets through and the
        // larger page picture made from it is stopped.
        constexpr int belowThePdf = 8 * 1024;
        constexpr int belowAPage = 128 * 1024;
        QTest::newRow("JPG pages alone, their PDF stopped")
            << false << true << false << false << false << belowThePdf << "ReportJpgNotWrittenMsg";
        // Both outputs need the PDF, yet one sentence is told: the JPG pages come before the DICOM
        // file.
        QTest::newRow("JPG pages and a DICOM file with the PDF, the PDF stopped")
            << false << true << true << true << false << belowThePdf << "ReportJpgNotWrittenMsg";
        QTest::newRow("a DICOM file with the PDF, the PDF stopped")
            << false << false << true << true << false << belowThePdf << "ReportDicomNotMadeMsg";
        QTest::newRow("a DICOM file with JPG pages, their PDF stopped")
            << false << false << true << false << true << belowThePdf << "ReportDicomNotMadeMsg";
        QTest::newRow("a DICOM file with JPG pages, a page stopped")
            << false << false << true << false << true << belowAPage << "ReportDicomNotMadeMsg";
        // Here the PDF is the user's own file, so it is named itself although the DICOM pages
        // depend on it too.
        QTest::newRow("the PDF and a DICOM file with JPG pages, the PDF stopped")
            << true << false << true << false << true << belowThePdf << "ReportPdfNotWrittenMsg";
        QTest::newRow("the PDF and JPG pages, a page stopped")
            << true << true << false << false << false << belowAPage << "ReportJpgNotWrittenMsg";
    }
    void aWorkingFileThatFailsIsToldAsWhatWasAskedFor()
    {
        QFETCH(bool, needPDF);
        QFETCH(bool, needJPG);
        QFETCH(bool, needDicom);
        QFETCH(bool, dicomWithPDF);
        QFETCH(bool, dicomWithJPG);
        QFETCH(int, limit);
        QFETCH(QString, sentence);
        auto job = newJob();
        QSignalSpy finished(job.get(), &PdfReportJob::finished);
        ReportRequest request = ReportTest::request(path("P-7.pdf"), components({0}));
        request.languageID = "DE";
        request.dicomPath = path("P-7.dcm");
        // Pages needed only for the DICOM file get no path from the user, so the job has to place
        // them itself.
        if (needJPG)
            request.jpgPaths = {path("P-7_page_1.jpg")};
        {
            // Declared in a block so that the limit covers generate() and the wait, and no longer
            // applies when the message texts are looked up.
            FileSizeLimit limited(limit);
            QVERIFY(limited.isSet());
            // The order of the flags is that of the members of Outputs: PDF, JPG, DICOM, DICOM
            // with PDF, DICOM with JPG.
            job->generate(request, {needPDF, needJPG, needDicom, dicomWithPDF, dicomWithJPG}, {});
            QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
        }
        const Finish end = finishOf(finished[0]);
        QVERIFY(!end.ok);
        const auto texts = ReportDocument::getTextsFromDatabase("DE", "Messages");
        QCOMPARE(end.message, texts.value(sentence) + "\n" + texts.value("ExportFileTooLargeMsg"));
        QVERIFY(viewed.isEmpty());
        // Neither a finished nor a half-written page may remain in the user's folder, also when
        // the limit stopped the page midway.
        QCOMPARE(QDir(out->path()).entryList({"*.jpg"}), QStringList());
    }
    // A DICOM file of the measurements alone needs no report file: none is written, so
    // none can fail it, whatever the limit; the DICOM step that follows has the say.
    void aDicomFileOfTheMeasurementsAloneWritesNoReport()
    {
        auto job = newJob();
        QSignalSpy finished(job.get(), &PdfReportJob::finished);
        {
            FileSizeLimit limited(8 * 1024); // below the patient page's PDF
            QVERIFY(limited.isSet());
            const int id = job->generate(ReportTest::request(path("P-8.pdf"), components({0, 3})),
                                         {false, false, true, false, false}, {});
            // Even with no file to write, finished is not sent from within generate(); the caller
            // would not yet know the id it belongs to.
            QVERIFY(job->isBusy());
            QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
            QCOMPARE(finishOf(finished[0]).id, id);
        }
        const Finish end = finishOf(finished[0]);
        QVERIFY2(end.ok, qPrintable(end.message));
        // The chosen outputs are kept after the run, since the DICOM step still has to read them.
        QCOMPARE(job->kept().outputs.needDicom, true);
        // Only files are listed, so the two subfolders that init() made in the outer folder do not
        // disturb the checks.
        QVERIFY(QDir(reportFolder).entryList(QDir::Files).isEmpty());
        QVERIFY(QDir(out->path()).entryList(QDir::Files).isEmpty());
        QVERIFY(QDir(imagesFolder).entryList(QDir::Files).isEmpty());
        QVERIFY(viewed.isEmpty());
    }

    void safeFileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("safe");
        QTest::newRow("plain") << "Ada Quill 2025"
                               << "Ada Quill 2025";
        QTest::newRow("separators") << "a/b\\c:d"
                                    << "abcd";
        // The delete character 0x7f is appended as a QChar; it lies above the usual control range
        // below 0x20 and must be dropped too.
        QTest::newRow("control characters") << QString("a\nb\tc") + QChar(0x7f) << "abc";
        QTest::newRow("leading dots") << "..profile"
                                      << "profile";
        // Letters outside Latin and the space between them stay, so patients' names remain
        // readable in file names.
        QTest::newRow("non-Latin") << QString::fromUtf8("Γιάννης 王") << QString::fromUtf8("Γιάννης 王");
    }
    void safeFileNames()
    {
        QFETCH(QString, name);
        // QTEST compares the result with the "safe" column of the current row.
        QTEST(PdfReportJob::safeFileName(name), "safe");
    }

    void teardownDuringAReportIsBounded()
    {
        auto job = newJob();
        job->setImageJobPause(600000);
        QSignalSpy finished(job.get(), &PdfReportJob::finished);
        job->generate(ReportTest::request(path("t.pdf"), components({3})), pdfOnly(), {});
        // Gives the run a moment to enter its ten-minute pause, so that the job is destroyed in
        // the middle of its work.
        QTest::qWait(100);
        // The destructor must stop the work instead of waiting for the pause to end. The spy may
        // outlive the job, as it holds its own list of recorded signals.
        job.reset();
        // A job destroyed during a run reports nothing, so no receiver is called with a
        // half-torn-down sender.
        QCOMPARE(finished.size(), 0);
    }

    // --- The facade ---

    void theFacadeRelaysEachRequestsOutcome()
    {
        MainController facade;
        // The facade has its own job, which newJob() did not prepare, so the recording viewer is
        // set here.
        facade.pdfReportJob().setViewer([this](const QString& p) { viewed << p; });
        QSignalSpy finished(&facade, &MainController::pdfReportFinished);
        QSignalSpy dicom(&facade, &MainController::dicomReportFinished);
        const auto generate = [&](const ReportRequest& r, const QString& pdfPath, bool needPDF,
                                  bool needDicom, bool dicomWithPDF) {
            return generateThrough(facade, r, pdfPath, {}, QString(),
                                   {needPDF, false, needDicom, dicomWithPDF});
        };
        const ReportRequest request = ReportTest::request(QString(), components({0, 1}));

        const QString target = path("from a url.pdf");
        // The path goes in as a file URL, with spaces in its name. The file must appear under the
        // plain local path, and the viewer must get that path as well.
        const int id = generate(request, QUrl::fromLocalFile(target).toString(), true, false, false);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
        QCOMPARE(finished[0], (QList<QVariant>{true, QString(), id}));
        QVERIFY(QFile::exists(target));
        QCOMPARE(viewed, QStringList{target});
        // No DICOM file was asked for, so its signal must stay silent rather than report an empty
        // success.
        QCOMPARE(dicom.size(), 0);

        // A failed report whose DICOM file would carry it makes no DICOM file.
        const int failed = generate(ReportTest::request(QString(), components({})), target, true, true, true);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 20000);
        QCOMPARE(finished[1].at(2).toInt(), failed);
        QVERIFY(!finished[1].at(0).toBool());
        // The DICOM outcome is a signal of its own and may come after the report's, hence a
        // separate wait.
        QTRY_COMPARE(dicom.size(), 1);
        QVERIFY(!dicom[0].at(0).toBool());

        QCOMPARE(facade.pdfReportPageCount(components({0, 1, 6}), request.autorrefractionOD,
                                           request.autorrefractionOS),
                 3);
    }

    // A working folder the screens asked for goes once its report has ended, its DICOM
    // step included, whatever the outcome; no other folder or file goes with it.
    void workingFoldersGoWhenTheirReportEnds()
    {
        MainController facade;
        facade.pdfReportJob().setViewer([this](const QString& p) { viewed << p; });
        QSignalSpy finished(&facade, &MainController::pdfReportFinished);
        QSignalSpy dicom(&facade, &MainController::dicomReportFinished);
        // Bears the same name as the working PDF below but lies in the user's folder, so a
        // clean-up that went by file name would delete it.
        const QString userPdf = path("P-0042.pdf");
        QVERIFY(writeAll(userPdf, "the user's own"));
        const QString otherFile = facade.pdfReportDir() + "other.txt";
        QVERIFY(writeAll(otherFile, "kept"));
        // Asked for but not yet named in any request. It must survive the clean-up of all the runs
        // below.
        const QString notYetSent = facade.newReportWorkFolder();
        const ReportRequest request = ReportTest::request(QString(), components({0, 1}));

        // The DICOM file alone, carrying a PDF made for it.
        const QString dicomOnly = facade.newReportWorkFolder();
        bool madeInItsFolder = false;
        // The working PDF has to be looked at while the signal is being delivered, because its
        // folder is gone by the end. The flag keeps a hit through the later signals, and a missing
        // file has size 0.
        connect(&facade, &MainController::pdfReportFinished, this, [&] {
            madeInItsFolder = madeInItsFolder || QFileInfo(dicomOnly + "/P-0042.pdf").size() > 0;
        });
        generateThrough(facade, request, dicomOnly + "/P-0042.pdf", {}, path("P-0042.dcm"),
                        {false, false, true, true, false});
        // The wait is for the DICOM signal, not the report's: the folder is still needed until the
        // DICOM file has been made from its PDF.
        QTRY_COMPARE_WITH_TIMEOUT(dicom.size(), 1, 30000);
        QVERIFY2(dicom[0].at(0).toBool(), qPrintable(dicom[0].at(1).toString()));
        QVERIFY(QFileInfo(path("P-0042.dcm")).size() > 0);
        QVERIFY(madeInItsFolder);
        QVERIFY(!QFileInfo::exists(dicomOnly));

        // A failed report whose DICOM file was to carry pages made for it.
        const QString failing = facade.newReportWorkFolder();
        // The empty component list makes the report fail. The only path in the working folder is
        // the JPG page, so the folder must be found through the pages as well as through the PDF.
        generateThrough(facade, ReportTest::request(QString(), components({})), path("none.pdf"),
                        {failing + "/none_page_1.jpg"}, path("none.dcm"), {true, false, true, false, true});
        QTRY_COMPARE_WITH_TIMEOUT(dicom.size(), 2, 30000);
        QVERIFY(!finished.last().at(0).toBool() && !dicom.last().at(0).toBool());
        QVERIFY(!QFileInfo::exists(failing));

        // A request refused while another runs takes only its own folder, not the running
        // one's that it names too.
        facade.pdfReportJob().setImageJobPause(300);
        const QString running = facade.newReportWorkFolder();
        const int first =
            generateThrough(facade, ReportTest::request(QString(), components({3})), running + "/a.pdf", {},
                            path("a.dcm"), {false, false, true, true, false});
        const QString refusedOwn = facade.newReportWorkFolder();
        // The PDF path points into the running request's folder and the JPG page into a folder of
        // its own, so the clean-up has to tell the two apart.
        const int refused =
            generateThrough(facade, request, running + "/a.pdf", {refusedOwn + "/b_page_1.jpg"},
                            path("b.dcm"), {false, false, true, false, true});
        QTRY_VERIFY(finished.last().at(2).toInt() == refused);
        QVERIFY(!finished.last().at(0).toBool());
        QVERIFY(!QFileInfo::exists(refusedOwn));
        // Deleting this folder now would take the PDF away from the first request, which is still
        // under way.
        QVERIFY(QFileInfo(running).isDir());
        QTRY_VERIFY_WITH_TIMEOUT(finished.last().at(2).toInt() == first, 60000);
        QTRY_COMPARE_WITH_TIMEOUT(dicom.size(), 3, 30000);
        QVERIFY(!QFileInfo::exists(running));

        // A file asked for in such a folder is the user's: the folder stays.
        const QString chosen = facade.newReportWorkFolder();
        // The PDF is a requested output here, not a working file. Removing the folder would delete
        // the very report the user asked for.
        const int mine = generateThrough(facade, request, chosen + "/mine.pdf", {}, QString(), pdfOnly());
        QTRY_VERIFY_WITH_TIMEOUT(finished.last().at(2).toInt() == mine, 30000);
        QVERIFY(finished.last().at(0).toBool());
        QVERIFY(QFileInfo::exists(chosen + "/mine.pdf"));

        // Checked last, after successes, a failure and a refusal, so that a deletion by any of
        // these runs is noticed.
        QCOMPARE(readAll(userPdf), QByteArray("the user's own"));
        QCOMPARE(readAll(otherFile), QByteArray("kept"));
        QVERIFY(QFileInfo(notYetSent).isDir());
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// here, after the class, or the program would not link.
QTEST_MAIN(TestPdfReportJob)
#include "tst_pdfreportjob.moc"
