/*
 * Checks the making of DICOM files from a report's inputs, from the mapping of a result row to the
 * file on disk. A DicomReportStep in the test's thread hands the work to a BVDicomWrapper in a
 * worker thread; run() starts the step and waits for its one answer. Finished files are read back
 * with DicomChecks, and failure messages are compared with the texts of the translation database.
 * The tests share the step, the worker and one temporary folder, so a path from nextPath() is new
 * each time.
 */
#include "bvdicomwrapper.h"
#include "dicomchecks.h"
#include "dicomreportstep.h"
#include "filesizelimit.h"
#include "fullfolder.h"
#include "languagetable.h"
#include "maincontroller.h"
#include "reportdocument.h"
#include "reporttestsupport.h"
#include "testenvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QMutex>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cerrno>
#include <optional>

using namespace DicomChecks;

namespace {

// Sphere, cylinder and axis are stored as text and the equivalent as a number: -1.25 and -0.5 give
// "-1.25", "-0.50" and -1.5. Both corneal meridians start out equal, and coefficient n is 0.01 *
// n, so zk3 is 0.03 and zk20 is 0.2.
QVariantMap resultRow(const QString& dateTime, double sphere, double cylinder, double axis,
                      int measureMode = 0)
{
    QVariantMap row{{"dateTime", dateTime},
                    {"s", QString::number(sphere, 'f', 2)},
                    {"c", QString::number(cylinder, 'f', 2)},
                    {"a", QString::number(axis)},
                    {"se", sphere + cylinder / 2},
                    {"spotSize", 4.2},
                    {"serialNumber", "K2405001"},
                    {"softwareVersion", "8.1.2"},
                    {"patientId", "17"},
                    {"resetIndex", "3"},
                    {"measureMode", measureMode},
                    {"kErrorType", 0},
                    {"kAvgMm", 7.8},
                    {"kAvgDiopter", 43.25},
                    {"kCylDiopter", 0.0},
                    {"kCylAxis", 0},
                    {"k1Mm", 7.8},
                    {"k1Diopter", 43.25},
                    {"k1Axis", 180},
                    {"k2Mm", 7.8},
                    {"k2Diopter", 43.25},
                    {"k2Axis", 90},
                    {"kPupilSize", 4.5}};
    // The connected device's rows start at the fourth coefficient.
    for (int n = 3; n <= 20; ++n)
        row.insert(QStringLiteral("zk%1").arg(n), 0.01 * n);
    return row;
}

// An empty map stands for an eye that was not measured. The attachments, the language and the
// flags for wanted outputs keep their defaults until a test sets them.
DicomReportInputs inputs(const QVariantMap& right, const QVariantMap& left, const QString& dicomPath)
{
    DicomReportInputs in;
    in.patientName = "Ann Marie Example";
    in.patientID = "P-1001";
    in.patientBirthday = "14/02/1980";
    in.patientGender = "Female";
    in.organizationName = "Eye Store";
    in.selectedResultsOD = right;
    in.selectedResultsOS = left;
    in.dicomPath = dicomPath;
    return in;
}

// One list for the whole run; a test clears it before it installs captureMessage().
QStringList& capturedLog()
{
    static QStringList lines;
    return lines;
}

// The worker thread logs too, so the list is filled under a lock. The tests read it after the
// earlier handler is back in place.
void captureMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    static QMutex mutex;
    QMutexLocker lock(&mutex);
    capturedLog() << message;
}

} // namespace

class TestDicomExport : public QObject
{
    Q_OBJECT

    TestEnvironment m_env;
    // Holds the tests' inputs and exports, and is deleted with the test object.
    QTemporaryDir m_dir;
    QThread m_thread;
    // Made without a parent, since an object that has one cannot be moved to another thread.
    BVDicomWrapper* m_worker = nullptr;
    DicomReportStep* m_step = nullptr;
    // Raised by nextPath(); successRemovesOnlyTheWorkingFiles() also puts it into its input files'
    // names.
    int m_count = 0;

    // The ways a write can fail. FillingDisk and LimitInsideAWrite go with a large attachment, so
    // that the failure comes in the middle of its bytes; the others fail without one.
    enum WriteFailure {
        MissingFolder,
        FullDisk,
        FillingDisk,
        FileSizeLimited,
        LimitInsideAWrite,
        FolderAtName
    };

    // Changes the German text of a Messages row in the installed translation database.
    static bool setGermanText(const QString& textId, const QString& text)
    {
        // True only when exactly one row was changed, so an unknown TextID is reported as a
        // failure.
        bool changed = false;
        {
            // A connection of its own name leaves the program's connections alone. The block ends
            // the query and the database object before removeDatabase(), which needs the
            // connection to be out of use.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "germanText");
            db.setDatabaseName(LanguageTable::databasePath());
            QSqlQuery query(db);
            changed = db.open() && query.prepare("UPDATE Messages SET German = ? WHERE TextID = ?");
            query.addBindValue(text);
            query.addBindValue(textId);
            changed = changed && query.exec() && query.numRowsAffected() == 1;
        }
        QSqlDatabase::removeDatabase("germanText");
        return changed;
    }

    // Gives export1.dcm, export2.dcm and so on; the file itself is not made.
    QString nextPath() { return m_dir.filePath(QStringLiteral("export%1.dcm").arg(++m_count)); }

    // Runs one step to its end; its (ok, message).
    QPair<bool, QString> run(const DicomReportInputs& in)
    {
        // The spy is made before start(), so an answer given during that call is not missed.
        QSignalSpy finished(m_step, &DicomReportStep::finished);
        m_step->start(in);
        // wait() looks for a further signal, so it is skipped when the answer is already there.
        if (finished.isEmpty() && !finished.wait(30000))
            return {false, QStringLiteral("no answer")};
        // Leaves time for a second answer to arrive, which the count then reports as a failure.
        QTest::qWait(50);
        if (finished.count() != 1)
            return {false, QStringLiteral("%1 answers").arg(finished.count())};
        return {finished.first().at(0).toBool(), finished.first().at(1).toString()};
    }

    // Puts an input file into the shared folder; a name used before is overwritten, and an empty
    // array makes an empty file.
    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        writeFile(path, bytes);
        return path;
    }

private slots:
    void initTestCase()
    {
        m_worker = new BVDicomWrapper();
        // From here on the worker's slots run in m_thread when they are reached through queued
        // calls.
        m_worker->moveToThread(&m_thread);
        // The worker is deleted as its thread finishes, so no test deletes it.
        connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
        m_step = new DicomReportStep(m_worker, this);
        // Sender and receiver live in different threads, so the answer is queued and arrives when
        // the test's thread runs its event loop, as run() does while it waits.
        connect(m_worker, &BVDicomWrapper::dicomCreated, m_step, &DicomReportStep::onWorkerFinished);
        m_thread.start();
    }

    void cleanupTestCase()
    {
        // Ends the worker's event loop and waits for the thread, because a QThread must not be
        // destroyed while it runs.
        m_thread.quit();
        m_thread.wait();
    }

    // The first three columns go in, the other four are what the map must hold. The model follows
    // the first letter of the serial number, K or N.
    void inputMapFromTheReport_data()
    {
        QTest::addColumn<QString>("dateTime");
        QTest::addColumn<QString>("patientID");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("model");

        // A stored date without seconds gets "00" for them.
        QTest::newRow("stored date") << "05/03/2024 09:41"
                                     << "P-1"
                                     << "K1"
                                     << "20240305"
                                     << "094100"
                                     << "P-1"
                                     << "Brenvik Solo Max";
        QTest::newRow("date with seconds") << "05/03/2024 09:41:27"
                                           << "P-1"
                                           << "N1"
                                           << "20240305"
                                           << "094127"
                                           << "P-1"
                                           << "Brenvik Solo";
        QTest::newRow("device date") << "2024-03-05 09:41:27"
                                     << "P-1"
                                     << "K1"
                                     << "20240305"
                                     << "094127"
                                     << "P-1"
                                     << "Brenvik Solo Max";
        // February has no 31st, so the date and the time both stay empty; the rest of the map is
        // made all the same.
        QTest::newRow("unreadable date") << "31/02/2024 09:41"
                                         << "P-1"
                                         << "K1"
                                         << ""
                                         << ""
                                         << "P-1"
                                         << "Brenvik Solo Max";
        // Without a study id the patient's id is put together from the row: serial number K1,
        // patientId 17 and resetIndex 3 give "K1-17-3".
        QTest::newRow("empty study id") << "05/03/2024 09:41"
                                        << ""
                                        << "K1"
                                        << "20240305"
                                        << "094100"
                                        << "K1-17-3"
                                        << "Brenvik Solo Max";
        // A dash counts as no id.
        QTest::newRow("dash study id") << "05/03/2024 09:41"
                                       << "-"
                                       << "N7"
                                       << "20240305"
                                       << "094100"
                                       << "N7-17-3"
                                       << "Brenvik Solo";
    }

    void inputMapFromTheReport()
    {
        QFETCH(QString, dateTime);
        QFETCH(QString, patientID);
        QFETCH(QString, serial);
        QFETCH(QString, date);
        QFETCH(QString, time);
        QFETCH(QString, id);
        QFETCH(QString, model);

        QVariantMap row = resultRow(dateTime, -1.0, -0.5, 90);
        row.insert("serialNumber", serial);
        // The row goes in as the left eye and the right one is empty, so the map must lack
        // "rightEye" and name OS as its laterality.
        DicomReportInputs in = inputs({}, row, QString());
        in.patientID = patientID;
        // A day that does not exist must give an empty birth date, not a shifted one.
        in.patientBirthday = "31/02/1980";
        const QVariantMap map = DicomReportStep::inputMap(in);
        QVERIFY(!map.contains("rightEye"));
        QCOMPARE(map.value("globalLaterality").toString(), "OS");
        const QVariantMap eye = map.value("leftEye").toMap();
        QCOMPARE(eye.value("date").toString(), date);
        QCOMPARE(eye.value("time").toString(), time);
        const QVariantMap patient = map.value("patient").toMap();
        QCOMPARE(patient.value("id").toString(), id);
        QCOMPARE(patient.value("name").toString(), "Ann Marie Example");
        QCOMPARE(patient.value("birthDate").toString(), "");
        QCOMPARE(map.value("device").toMap().value("model").toString(), model);
        QCOMPARE(map.value("entity").toMap().value("location").toString(), "");
        // Twenty-one positions, the three the device does not send left empty.
        const QStringList zernike = eye.value("zernikeData").toString().split(';');
        QCOMPARE(zernike.size(), 21);
        // Coefficients are written with four decimals: zk3 is 0.01 * 3, "0.0300", and zk20 ends
        // the list as "0.2000".
        QCOMPARE(zernike.mid(0, 4), QStringList({"", "", "", "0.0300"}));
        QCOMPARE(zernike.last(), "0.2000");
    }

    void measurementsFromTheRows_data()
    {
        QTest::addColumn<QVariantMap>("right");
        QTest::addColumn<QVariantMap>("left");
        QTest::addColumn<QString>("sopClass");
        QTest::addColumn<QString>("laterality");
        QTest::addColumn<QStringList>("spheres");
        QTest::addColumn<int>("keratometryItems");

        const QString date = "05/03/2024 09:41";
        // A sphere of zero is still a measurement when there is a cylinder, and must be written as
        // "0". The class ending in 78.2 is the one for autorefraction.
        QTest::newRow("plano eye") << resultRow(date, 0.0, -1.0, 90) << QVariantMap()
                                   << "1.2.840.10008.5.1.4.1.1.78.2"
                                   << "R" << QStringList{"0"} << 1;
        // With both eyes the laterality is empty, and the right eye's sphere comes before the left
        // one's.
        QTest::newRow("both eyes") << resultRow(date, -1.25, 0.0, 0) << resultRow(date, 0.5, -0.25, 10)
                                   << "1.2.840.10008.5.1.4.1.1.78.2"
                                   << "" << QStringList{"-1.25", "0.5"} << 2;
        // Measure mode 2 carries no refraction: no sphere is written, and the class becomes the
        // keratometry one, ending in 78.3.
        QTest::newRow("keratometry only")
            << resultRow(date, 0.0, 0.0, 0, 2) << QVariantMap() << "1.2.840.10008.5.1.4.1.1.78.3"
            << "R" << QStringList() << 1;
        QVariantMap failedK = resultRow(date, -2.0, 0.0, 0);
        // An error type other than zero keeps the refraction but drops the keratometry, so no item
        // of it is expected.
        failedK.insert("kErrorType", 3);
        QTest::newRow("failed keratometry") << QVariantMap() << failedK << "1.2.840.10008.5.1.4.1.1.78.2"
                                            << "L" << QStringList{"-2"} << 0;
    }

    void measurementsFromTheRows()
    {
        QFETCH(QVariantMap, right);
        QFETCH(QVariantMap, left);
        QFETCH(QString, sopClass);
        QFETCH(QString, laterality);
        QFETCH(QStringList, spheres);
        QFETCH(int, keratometryItems);

        const QString path = nextPath();
        const auto [ok, message] = run(inputs(right, left, path));
        QVERIFY2(ok, qPrintable(message));
        const QString text = dump(path);
        QCOMPARE(value(text, "0008,0016"), sopClass);
        QCOMPARE(value(text, "0020,0060"), laterality);
        // values() also finds nested elements, so the list holds the spheres of both eyes in file
        // order.
        QCOMPARE(values(text, "0046,0146"), spheres);
        QCOMPARE(values(text, "0046,0220").size(), keratometryItems);
        QCOMPARE(values(text, "0046,0147").size(), spheres.size());
        // The validator comes last, because QSKIP leaves the function: without dciodvfy the
        // comparisons above have still been made.
        if (!haveValidator())
            QSKIP("dciodvfy is not installed");
        const QStringList errors = validatorErrors(path);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
    }

    // Each eye's keratometry reaches the file from its own row: every value of each
    // meridian in its own sequence, with corneal values that differ between the
    // meridians and between the eyes.
    void keratometryOfEachEyeFromItsRow()
    {
        QVariantMap right = resultRow("05/03/2024 09:41", -1.25, -0.5, 175);
        // Inserting a map replaces the values of keys that resultRow() has set, here the whole
        // keratometry.
        right.insert({{"kAvgMm", 7.74},
                      {"kAvgDiopter", 43.6},
                      {"kCylDiopter", -0.75},
                      {"kCylAxis", 170},
                      {"k1Mm", 7.85},
                      {"k1Diopter", 43.0},
                      {"k1Axis", 170},
                      {"k2Mm", 7.63},
                      {"k2Diopter", 44.23},
                      {"k2Axis", 80},
                      {"kPupilSize", 4.5}});
        QVariantMap left = resultRow("05/03/2024 09:41", 0.5, -1.0, 10);
        left.insert({{"kAvgMm", 7.61},
                     {"kAvgDiopter", 44.35},
                     {"kCylDiopter", -1.5},
                     {"kCylAxis", 15},
                     {"k1Mm", 7.78},
                     {"k1Diopter", 43.38},
                     {"k1Axis", 15},
                     {"k2Mm", 7.45},
                     {"k2Diopter", 45.3},
                     {"k2Axis", 105},
                     {"kPupilSize", 5.25}});
        const QString path = nextPath();
        const auto [ok, message] = run(inputs(right, left, path));
        QVERIFY2(ok, qPrintable(message));
        // Pairs the numbers with keratometryKeys() by position, so each call must give all eleven
        // in that order. Inside this test the name hides the member function file().
        const auto file = [](std::initializer_list<double> values) {
            QVariantMap out;
            auto value = values.begin();
            for (const QString& key : keratometryKeys())
                out.insert(key, fourDecimals(*value++));
            return out;
        };
        // kavgDiopter, kavgMm, ck, ak, pupilSize, k1Mm, k1Diopter, a1, k2Mm, k2Diopter, a2
        QCOMPARE(keratometry(path, true),
                 file({43.6, 7.74, -0.75, 170, 4.5, 7.85, 43.0, 170, 7.63, 44.23, 80}));
        // The left eye's numbers come from its own row: k1Axis 15, for example, is read back under
        // "a1" as "15.0000".
        QCOMPARE(keratometry(path, false),
                 file({44.35, 7.61, -1.5, 15, 5.25, 7.78, 43.38, 15, 7.45, 45.3, 105}));
    }

    // A DICOM file the writer could not make is told in the report's language, with the
    // folder's fault, and none of the writer's own words.
    void aFailedDicomFileIsToldInTheReportLanguage_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("cause"); // the second line's text: its TextID, else the system's words
        QTest::newRow("missing folder") << int(MissingFolder) << "ExportFolderMissingMsg";
        QTest::newRow("full disk") << int(FullDisk) << "ExportDiskFullMsg";
        QTest::newRow("the disk fills inside the attachment's write")
            << int(FillingDisk) << "ExportDiskFullMsg";
        QTest::newRow("file-size limit") << int(FileSizeLimited) << "ExportFileTooLargeMsg";
        QTest::newRow("file-size limit inside the attachment's write")
            << int(LimitInsideAWrite) << "ExportFileTooLargeMsg";
        QTest::newRow("a folder at the file's name") << int(FolderAtName) << qt_error_string(EISDIR);
    }

    // The file that could not be written is named, and why, in the report's language;
    // a file of that name that was there before is left as it was.
    void aFailedDicomFileIsToldInTheReportLanguage()
    {
        QVERIFY(ReportTest::installTranslations());
        QFETCH(int, kind);
        QFETCH(QString, cause);
        // Stands at the target before the export in the disk and limit cases, and must be there
        // byte for byte afterwards.
        const QByteArray older = "an older patient's file";
        // Each is set up only in the cases that need it. The full folder lives to the end of the
        // test, since the older file is read from it.
        std::optional<FullFolder> full;
        std::optional<FileSizeLimit> limit;
        // Used as it stands by the missing-folder case; the other cases replace it.
        QString path = m_dir.filePath("no/such/folder/r.dcm");
        // A report's PDF far larger than the toolkit's and the file's buffers: the disk
        // fills, or the limit falls, inside one write of it.
        const bool large = kind == FillingDisk || kind == LimitInsideAWrite;
        // Written before a limit is set, as the large attachment would otherwise run into it here.
        // Its 512 KiB are more than any size used for the disk or the limit below.
        const QString attached = file("attached.pdf", large ? QByteArray(512 * 1024, 'p') : QByteArray());
        if (kind == FullDisk || kind == FillingDisk) {
            full.emplace(QMap<QString, QByteArray>{{"r.dcm", older}}, kind == FillingDisk ? 128 * 1024 : 0,
                         kind == FillingDisk ? 256 * 1024 : 64 * 1024);
            // Where such a folder cannot be set up the case is skipped, with the reason.
            if (!full->isFull())
                QSKIP(qPrintable(full->whyNot()));
            path = full->filePath("r.dcm");
        } else if (kind == FileSizeLimited || kind == LimitInsideAWrite) {
            path = file("limited.dcm", older);
            // Below the size of a measurement's file, or inside the attachment's bytes.
            limit.emplace(kind == FileSizeLimited ? 1024 : 128 * 1024);
        } else if (kind == FolderAtName) {
            path = m_dir.filePath("taken.dcm");
            // The folder has something in it, so it cannot give way to a file that is renamed onto
            // it.
            QVERIFY(QDir().mkpath(path + "/inside"));
        }
        DicomReportInputs in = inputs(resultRow("05/03/2024 09:41", -1.0, 0.0, 0), {}, path);
        in.languageID = "DE";
        if (large) {
            in.dicomWithPDF = in.needPDF = true;
            in.pdfPath = attached;
        }
        const auto [ok, message] = run(in);
        // Lifted as soon as the step has answered, before the checks open the database and the
        // files.
        limit.reset();
        QVERIFY(!ok);
        const auto texts = ReportDocument::getTextsFromDatabase("DE", "Messages");
        // In the folder case the column holds the system's own words; in the others it holds the
        // TextID to look up.
        const QString causeText = kind == FolderAtName ? cause : texts.value(cause);
        // Both texts must exist, or the comparison below could hold with empty ones on both sides.
        QVERIFY(!texts.value("ReportDicomNotMadeMsg").isEmpty() && !causeText.isEmpty());
        QCOMPARE(message, texts.value("ReportDicomNotMadeMsg") + "\n" + causeText);
        if (kind == FolderAtName) {
            QVERIFY(QFileInfo(path + "/inside").isDir());
            // The failed write must not leave its ".part" file next to the target.
            QVERIFY(!QFileInfo::exists(path + ".part"));
        } else if (kind != MissingFolder) {
            QFile written(path);
            QVERIFY(written.open(QIODevice::ReadOnly));
            QCOMPARE(written.readAll(), older);
            QVERIFY(!QFileInfo::exists(path + ".part"));
        }
    }

    // The number selects the case in the test's switch; each row gives the text the user must see
    // and the line the log must hold.
    void stepFailuresWriteNothing_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("cause");   // the second line's text
        QTest::addColumn<QString>("logLine"); // what the log says of it
        QTest::newRow("no eye data")
            << 0 << "ReportDicomNoEyeDataMsg"
            << "[DICOM] No eye measurement data available. Aborting DICOM generation.";
        QTest::newRow("missing PDF")
            << 1 << "ReportDicomPdfUnreadableMsg"
            << "[DICOM] The report's PDF cannot go into the DICOM file: it is missing or cannot be read";
        QTest::newRow("PDF over 10 MiB")
            << 2 << "ReportDicomPdfTooLargeMsg"
            << "[DICOM] The report's PDF cannot go into the DICOM file: it is larger than 10 MiB";
        QTest::newRow("missing page")
            << 3 << "ReportDicomJpgUnreadableMsg"
            << "[DICOM] JPG page 2 cannot go into the DICOM file: it is missing or cannot be read";
        QTest::newRow("no pages")
            << 4 << "ReportDicomNoJpgMsg"
            << "[DICOM] The DICOM file was to carry the report's JPG pages, but there are none";
        QTest::newRow("empty page") << 5 << "ReportDicomJpgUnreadableMsg"
                                    << "[DICOM] JPG page 1 cannot go into the DICOM file: it is empty";
        QTest::newRow("page over 10 MiB")
            << 6 << "ReportDicomJpgTooLargeMsg"
            << "[DICOM] JPG page 1 cannot go into the DICOM file: it is larger than 10 MiB";
    }

    // The user is told in the report's language why no DICOM file was asked for, the log
    // says which file and what was wrong with it, and nothing is written.
    void stepFailuresWriteNothing()
    {
        QVERIFY(ReportTest::installTranslations());
        QFETCH(int, kind);
        QFETCH(QString, cause);
        QFETCH(QString, logLine);
        const QString path = nextPath();
        DicomReportInputs in = inputs(resultRow("05/03/2024 09:41", -1.0, 0.0, 0), {}, path);
        switch (kind) {
        case 0:
            // Without its sphere the right row no longer counts as a measurement, and the left eye
            // is empty, so there is nothing to write.
            in.selectedResultsOD.remove("s");
            break;
        case 1:
            in.dicomWithPDF = true;
            in.pdfPath = m_dir.filePath("missing.pdf");
            break;
        case 2:
            in.dicomWithPDF = true;
            // 10 MiB are 10 * 1024 * 1024 = 10485760 bytes; this file is one byte over.
            in.pdfPath = file("large.pdf", QByteArray(10485761, '%'));
            break;
        case 3:
            in.dicomWithJPG = true;
            // The first page is there and the second is not, so the log must name page 2: pages
            // are counted from 1.
            in.jpgPaths = {file("page1.jpg", jpegPage(200, 280, Qt::white)), m_dir.filePath("page2.jpg")};
            break;
        case 4:
            in.dicomWithJPG = true;
            // A list that holds just an empty path counts as no pages, not as an unreadable page.
            in.jpgPaths = {QString()};
            break;
        case 5:
            in.dicomWithJPG = true;
            in.jpgPaths = {file("empty.jpg", QByteArray())};
            break;
        case 6:
            in.dicomWithJPG = true;
            in.jpgPaths = {file("large.jpg", QByteArray(10485761, '\xff'))};
            break;
        }
        in.languageID = "DE";
        capturedLog().clear();
        const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
        const auto [ok, message] = run(in);
        // Put back before the first check, because a failed QVERIFY returns at once and would
        // leave the capturing handler installed.
        qInstallMessageHandler(previous);
        QVERIFY(!ok);
        const auto texts = ReportDocument::getTextsFromDatabase("DE", "Messages");
        // The German and English texts must differ, or the message could not show which language
        // was used.
        QVERIFY(texts.value(cause) != ReportDocument::getTextsFromDatabase("EN", "Messages").value(cause));
        QCOMPARE(message, texts.value("ReportDicomNotMadeMsg") + "\n" + texts.value(cause));
        QVERIFY2(capturedLog().contains(logLine), qPrintable(capturedLog().join('\n')));
        QVERIFY(!QFileInfo::exists(path));

        // A language that lacks the cause's text tells it in English, as it does the sentence.
        QVERIFY(setGermanText(cause, QString()));
        // Restores the German text on every way out, since later tests may read the same database.
        const auto restore = qScopeGuard([&] { setGermanText(cause, texts.value(cause)); });
        const auto [okLacking, lacking] = run(in);
        QVERIFY(!okLacking);
        // Only the missing cause falls back to English; the first line is still German.
        QCOMPARE(lacking, texts.value("ReportDicomNotMadeMsg") + "\n" +
                              ReportDocument::getTextsFromDatabase("EN", "Messages").value(cause));
    }

    // The stored birthday is day first, and the file's birth date is what an archive
    // matches its patients by.
    void theBirthDateIsReadDayFirst_data()
    {
        QTest::addColumn<QString>("birthday");
        QTest::addColumn<QString>("birthDate");
        // Read day first this is 3 April, "20100403"; read month first it would come out as
        // "20100304".
        QTest::newRow("day and month differ") << "03/04/2010"
                                              << "20100403";
        // There is no month 25, so this date has a single valid reading.
        QTest::newRow("day above 12") << "25/11/1999"
                                      << "19991125";
    }
    void theBirthDateIsReadDayFirst()
    {
        QFETCH(QString, birthday);
        QFETCH(QString, birthDate);
        const QString path = nextPath();
        DicomReportInputs in = inputs(resultRow("05/03/2024 09:41", -1.0, 0.0, 0), {}, path);
        in.patientBirthday = birthday;
        const auto [ok, message] = run(in);
        QVERIFY2(ok, qPrintable(message));
        // 0010,0030 is the patient's birth date, written as year, month and day without
        // separators.
        QCOMPARE(value(dump(path), "0010,0030"), birthDate);
    }

    void successRemovesOnlyTheWorkingFiles_data()
    {
        // The first column chooses what goes into the DICOM file, the PDF or the pages; the second
        // says whether the user wanted those outputs for themselves.
        QTest::addColumn<bool>("withPdf");
        QTest::addColumn<bool>("keepOutputs");
        QTest::newRow("PDF made for the DICOM file") << true << false;
        QTest::newRow("PDF asked for") << true << true;
        QTest::newRow("pages made for the DICOM file") << false << false;
        QTest::newRow("pages asked for") << false << true;
    }

    void successRemovesOnlyTheWorkingFiles()
    {
        QFETCH(bool, withPdf);
        QFETCH(bool, keepOutputs);
        const QString path = nextPath();
        DicomReportInputs in = inputs(resultRow("05/03/2024 09:41", -1.0, 0.0, 0), {}, path);
        // nextPath() has just raised m_count, so each data row gets input files of its own.
        in.pdfPath = file(QStringLiteral("report%1.pdf").arg(m_count), pdfDocument(1));
        in.jpgPaths = {file(QStringLiteral("p%1a.jpg").arg(m_count), jpegPage(200, 280, Qt::white)),
                       file(QStringLiteral("p%1b.jpg").arg(m_count), jpegPage(200, 280, Qt::gray))};
        // Both kinds of output lie on the disk, but only one of them goes into the file.
        in.dicomWithPDF = withPdf;
        in.dicomWithJPG = !withPdf;
        in.needPDF = keepOutputs;
        in.needJPG = keepOutputs;
        const auto [ok, message] = run(in);
        QVERIFY2(ok, qPrintable(message));
        QVERIFY(QFileInfo::exists(path));
        // A PDF goes away only when it was made for the DICOM file. With withPdf true and
        // keepOutputs false it is removed, while the pages, which were not put in, stay.
        QCOMPARE(QFileInfo::exists(in.pdfPath), keepOutputs || !withPdf);
        for (const QString& page : std::as_const(in.jpgPaths))
            QCOMPARE(QFileInfo::exists(page), keepOutputs || withPdf);
        // 0008,0060 is the modality: "DOC" for a PDF, "OT" for page images.
        QCOMPARE(value(dump(path), "0008,0060"), withPdf ? "DOC" : "OT");
        if (!haveValidator())
            QSKIP("dciodvfy is not installed");
        const QStringList errors = validatorErrors(path);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
    }

    void aLaterRequestDoesNotChangeAStepUnderWay()
    {
        // Two steps queued at once: each removes its own working file.
        QSignalSpy finished(m_step, &DicomReportStep::finished);
        QList<DicomReportInputs> steps;
        for (int n = 0; n < 2; ++n) {
            DicomReportInputs in = inputs(resultRow("05/03/2024 09:41", -1.0, 0.0, 0), {}, nextPath());
            in.pdfPath = file(QStringLiteral("queued%1.pdf").arg(n), pdfDocument(1));
            in.dicomWithPDF = true;
            // The first PDF is a working file, the second was asked for. If the first answer were
            // handled with the later request's flags, queued0.pdf would stay.
            in.needPDF = n == 1;
            steps << in;
            m_step->start(in);
        }
        // Keeps the event loop running until both answers are in, for 30 seconds at most.
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 30000);
        QVERIFY(finished.at(0).at(0).toBool() && finished.at(1).at(0).toBool());
        QVERIFY(!QFileInfo::exists(steps[0].pdfPath));
        QVERIFY(QFileInfo::exists(steps[1].pdfPath));
    }

    void facadeRunsTheStepAndLogsNoPatientData()
    {
        const QString path = nextPath();
        DicomReportInputs in = inputs(resultRow("05/03/2024 09:41", -1.0, -0.5, 80), {}, path);
        in.pdfPath = file("facade.pdf", pdfDocument(1));
        in.dicomWithPDF = true;

        capturedLog().clear();
        const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
        bool ok = false;
        int answers = 0;
        {
            // The block destroys the controller while messages are still captured, so what it logs
            // on its way out is checked too.
            MainController controller;
            // The DICOM worker, with DCMTK's dictionary, is made by the first report only.
            QVERIFY(!controller.findChild<QThread*>(QStringLiteral("dicomThread")));
            QSignalSpy finished(&controller, &MainController::dicomReportFinished);
            controller.generateDicomReport(in);
            QVERIFY(controller.findChild<QThread*>(QStringLiteral("dicomThread")));
            finished.wait(30000);
            // Time for a second answer, which the count of 1 below would show.
            QTest::qWait(100);
            // Copied out, because the spy ends with the block.
            answers = int(finished.count());
            ok = answers > 0 && finished.first().at(0).toBool();
        }
        qInstallMessageHandler(previous);
        QCOMPARE(answers, 1);
        QVERIFY(ok);
        QVERIFY(QFileInfo::exists(path));
        QVERIFY(!QFileInfo::exists(in.pdfPath));
        // An empty log would pass the search below without proving anything.
        QVERIFY(!capturedLog().isEmpty());
        for (const QString& line : std::as_const(capturedLog())) {
            // One word of the name is looked for by itself as well, so that a name logged in part
            // is found.
            for (const QString& secret : {in.patientName, in.patientID, QStringLiteral("Marie")})
                QVERIFY2(!line.contains(secret), qPrintable(line));
        }
    }
};

// pdfDocument() draws text, which needs a GUI application object; QTEST_MAIN makes one where the
// GUI modules are in use.
QTEST_MAIN(TestDicomExport)
#include "tst_dicomexport.moc"
