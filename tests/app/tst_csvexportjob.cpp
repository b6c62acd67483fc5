// The facade's CSV exports: the whole database and a selection, each ending with
// databaseSaved or exportFailed off the GUI thread, exports started together, and the
// copy of the export file to the place the user chose.
#include "dbcontroller.h"
#include "dbtestsupport.h"
#include "filesizelimit.h"
#include "fullfolder.h"
#include "maincontroller.h"
#include "projectenums.h"
#include "pythoncsv.h"
#include "syncfixtures.h"
#include "testenvironment.h"
#include "unwritablefolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <memory>
#include <optional>

using namespace DbTest;

// Each test drives a fresh MainController through its export calls and counts two signals:
// databaseSaved for an export that ended well, exportFailed with its cause as first argument.
// Exports answer later through the event loop, so tests wait with QTRY_COMPARE; saveDatabase is
// checked as soon as it returns.
class TestCsvExportJob : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnvironment> m_env;
    // Created after m_env and released before it, so the environment is in place for the
    // controller's whole life.
    std::unique_ptr<MainController> m_controller;

    QString patientsDir() const { return m_controller->getPatientsDir(); }
    QString csvPath() const { return patientsDir() + "/patientDB.csv"; }
    // A file that cannot be opened reads as "<missing>", so a failed comparison tells it from an
    // empty file.
    static QByteArray contentOf(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // Replaces whatever the file held, since WriteOnly truncates. It returns void because QVERIFY
    // leaves through a plain return.
    static void write(const QString& path, const QByteArray& content)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // Gives every row its own patient and device result id, 1 to count, so no two rows coincide.
    // An export of them all has count + 1 records, the header being the first.
    void addResults(int count)
    {
        QVERIFY(SyncFixtures::createDatabase(patientsDir()));
        for (int i = 1; i <= count; ++i) {
            SyncFixtures::ResultRow row;
            row.patientId = i;
            row.deviceResultId = i;
            QVERIFY(SyncFixtures::insertResult(patientsDir(), row) > 0);
        }
    }

    // The whole database exported into the export file.
    void exportAll()
    {
        // The spy has to exist before the export starts, or an early signal would go uncounted.
        QSignalSpy saved(m_controller.get(), &MainController::databaseSaved);
        m_controller->dbDownload();
        QTRY_COMPARE(saved.count(), 1);
    }

private slots:
    // Qt Test calls this before every test function and every data row, so no row sees another's
    // database or export file.
    void init()
    {
        m_env = std::make_unique<TestEnvironment>();
        m_controller = std::make_unique<MainController>();
    }
    void cleanup()
    {
        m_controller.reset();
        m_env.reset();
    }

    void wholeDatabaseIsExported()
    {
        addResults(3);
        QSignalSpy saved(m_controller.get(), &MainController::databaseSaved);
        QSignalSpy failed(m_controller.get(), &MainController::exportFailed);
        m_controller->dbDownload();
        QTRY_COMPARE(saved.count(), 1);
        QCOMPARE(failed.count(), 0);
        QString error;
        // The header and the three results.
        QCOMPARE(PythonCsv::read(csvPath(), &error).size(), 4);
    }

    void aFailedExportIsReportedAndKeepsThePreviousFile()
    {
        // No database yet: nothing to export, and none is created.
        write(csvPath(), "previous\n");
        QSignalSpy saved(m_controller.get(), &MainController::databaseSaved);
        QSignalSpy failed(m_controller.get(), &MainController::exportFailed);
        // Has to be registered before the call that logs it; a message that then never comes fails
        // the test. One registration covers one message, hence the second one below.
        QTest::ignoreMessage(QtWarningMsg,
                             "[Main Controller] The CSV export failed; the previous export file is kept");
        m_controller->dbDownload();
        QTRY_COMPARE(failed.count(), 1);
        QVERIFY(!QFile::exists(DbController::databaseFilePath(patientsDir())));

        addResults(1);
        // Made only after addResults, which still has to create the database under this folder.
        UnwritableFolder folder(patientsDir());
        // Permissions do not bind every user, root for one; the export would then succeed and
        // prove nothing.
        if (!folder.isUnwritable())
            QSKIP("This file system lets the test user write anywhere");
        QTest::ignoreMessage(QtWarningMsg,
                             "[Main Controller] The CSV export failed; the previous export file is kept");
        m_controller->exportSelectionToCSV({});
        // The spy has counted since the start of the test: one failure without a database, one
        // with the folder closed to writing.
        QTRY_COMPARE(failed.count(), 2);
        QCOMPARE(saved.count(), 0);
        QCOMPARE(contentOf(csvPath()), QByteArray("previous\n"));
    }

    void exportsStartedTogetherEachEndSaved()
    {
        addResults(300);
        QSignalSpy saved(m_controller.get(), &MainController::databaseSaved);
        QSignalSpy failed(m_controller.get(), &MainController::exportFailed);
        const QVariantMap entry{
            {"patientId", 0}, {"serialNumber", "%"}, {"resetIndex", 0}, {"studyId", QVariant()}};
        m_controller->exportSelectionToCSV({entry});
        m_controller->exportSelectionToCSV({});
        m_controller->dbDownload();
        // Each of the three calls must report its own end; requests merged into one would stop
        // short of 3.
        QTRY_COMPARE(saved.count(), 3);
        QCOMPARE(failed.count(), 0);
        QString error;
        const auto records = PythonCsv::read(csvPath(), &error);
        // 300 results and the header, whichever export was the last to put its file in place.
        QCOMPARE(records.size(), 301);
        // Rows of two exports written into each other would show as records of uneven length.
        for (const QStringList& record : records)
            QCOMPARE(record.size(), records.first().size());
        // The trailing * also catches names with a suffix, so a working file left beside the
        // export fails this.
        QCOMPARE(QDir(patientsDir()).entryList({"patientDB.csv*"}, QDir::Files),
                 QStringList{"patientDB.csv"});
    }

    void saveDatabaseCopiesTheExportToTheChosenFile_data()
    {
        QTest::addColumn<bool>("asUrl");
        QTest::newRow("file url") << true;
        QTest::newRow("url less file:///") << false;
    }
    void saveDatabaseCopiesTheExportToTheChosenFile()
    {
        QFETCH(bool, asUrl);
        addResults(2);
        exportAll();
        QTemporaryDir target;
        // The space in the name has to survive both forms of the destination.
        const QString destination = target.filePath("my records.csv");
        write(destination, "an older file");
        QSignalSpy failed(m_controller.get(), &MainController::exportFailed);
        m_controller->saveDatabase(asUrl ? QUrl::fromLocalFile(destination).toString() : destination.mid(1));
        QCOMPARE(failed.count(), 0);
        QCOMPARE(contentOf(destination), contentOf(csvPath()));
    }

    void aFailedSaveLeavesTheDestinationAlone()
    {
        QTemporaryDir target;
        const QString destination = target.filePath("records.csv");
        QSignalSpy failed(m_controller.get(), &MainController::exportFailed);
        // Before any export: nothing to copy.
        QTest::ignoreMessage(QtWarningMsg, "[Main Controller] There is no CSV export to save");
        m_controller->saveDatabase(QUrl::fromLocalFile(destination).toString());
        QCOMPARE(failed.count(), 1);
        // The first argument of exportFailed is the cause, as a ProjectEnums value.
        QCOMPARE(failed.at(0).at(0).toInt(), int(ProjectEnums::EXPORT_NOT_MADE));
        QVERIFY(!QFile::exists(destination));

        addResults(1);
        exportAll();
        // Has to be in place before the folder refuses writes, for it is the file that must
        // survive the failed save.
        write(destination, "the user's file");
        UnwritableFolder folder(target.path());
        if (!folder.isUnwritable())
            QSKIP("This file system lets the test user write anywhere");
        QTest::ignoreMessage(QtWarningMsg,
                             "[Main Controller] The CSV export could not be saved to the chosen file");
        m_controller->saveDatabase(QUrl::fromLocalFile(destination).toString());
        QCOMPARE(failed.count(), 2);
        QCOMPARE(failed.at(1).at(0).toInt(), int(ProjectEnums::EXPORT_FOLDER_NOT_WRITABLE));
        QCOMPARE(contentOf(destination), QByteArray("the user's file"));
    }

    // A save the disk cannot take says why: the disk is full, or the file is larger than
    // the system lets it be. The user's file at the target stays as it was.
    void aSaveTheDiskCannotTakeSaysWhy_data()
    {
        QTest::addColumn<bool>("fullDisk");
        QTest::addColumn<int>("fault");
        QTest::newRow("full disk") << true << int(ProjectEnums::EXPORT_DISK_FULL);
        QTest::newRow("file-size limit") << false << int(ProjectEnums::EXPORT_FILE_TOO_LARGE);
    }
    void aSaveTheDiskCannotTakeSaysWhy()
    {
        QFETCH(bool, fullDisk);
        QFETCH(int, fault);
        constexpr qint64 limitBytes = 8 * 1024;
        addResults(50);
        exportAll();
        // The export must exceed the limit, or the save would fit and neither row would fail. It
        // also exceeds the 4 KiB of room in the full folder.
        QVERIFY(QFileInfo(csvPath()).size() > limitBytes);
        const QByteArray older = "the user's file";
        QTemporaryDir folder;
        QString destination = folder.filePath("records.csv");
        std::optional<FullFolder> full;
        if (fullDisk) {
            full.emplace(QMap<QString, QByteArray>{{"records.csv", older}}, 4 * 1024); // fills up part way
            if (!full->isFull())
                QSKIP(qPrintable(full->whyNot()));
            // The full-disk row saves into the full folder, which already holds the older file;
            // the other row stays in the temporary folder and writes that file itself.
            destination = full->filePath("records.csv");
        } else {
            write(destination, older);
        }
        QSignalSpy failed(m_controller.get(), &MainController::exportFailed);
        QTest::ignoreMessage(QtWarningMsg,
                             "[Main Controller] The CSV export could not be saved to the chosen file");
        {
            // The limit holds for the whole process, so it lives only as long as the save and is
            // gone before the checks.
            std::optional<FileSizeLimit> limit;
            if (!fullDisk) {
                limit.emplace(limitBytes);
                QVERIFY(limit->isSet());
            }
            m_controller->saveDatabase(QUrl::fromLocalFile(destination).toString());
        }
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).toInt(), fault);
        QCOMPARE(contentOf(destination), older);
        // Nothing but the user's file may remain: a partly written copy under another name would
        // be listed here.
        QCOMPARE(QDir(QFileInfo(destination).absolutePath()).entryList(QDir::Files),
                 QStringList{"records.csv"});
    }

    // An export file the disk cannot take says why as well, and the previous one stays.
    void anExportTheDiskCannotTakeSaysWhy()
    {
        // Enough results for the export to outgrow the 64 KiB allowed below.
        addResults(300);
        write(csvPath(), "previous\n");
        QSignalSpy failed(m_controller.get(), &MainController::exportFailed);
        QTest::ignoreMessage(QtWarningMsg,
                             "[Main Controller] The CSV export failed; the previous export file is kept");
        {
            FileSizeLimit limit(64 * 1024); // beyond the database's shared-memory file
            QVERIFY(limit.isSet());
            m_controller->exportSelectionToCSV({});
            // Waited for inside the block because the export runs on after the call returns; with
            // the limit lifted sooner it could still succeed.
            QTRY_COMPARE(failed.count(), 1);
        }
        QCOMPARE(failed.at(0).at(0).toInt(), int(ProjectEnums::EXPORT_FILE_TOO_LARGE));
        QCOMPARE(contentOf(csvPath()), QByteArray("previous\n"));
    }

    // A folder that is not there (a desktop folder a new profile lacks) is named as the
    // cause, and no folder is made for the file.
    void aSaveIntoAMissingFolderSaysSo()
    {
        addResults(1);
        exportAll();
        QTemporaryDir target;
        // filePath only builds the name; the folder itself is never made.
        const QString missing = target.filePath("Desktop");
        QSignalSpy failed(m_controller.get(), &MainController::exportFailed);
        QTest::ignoreMessage(QtWarningMsg,
                             "[Main Controller] The CSV export could not be saved to the chosen file");
        m_controller->saveDatabase(QUrl::fromLocalFile(missing + "/records.csv").toString());
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).toInt(), int(ProjectEnums::EXPORT_NO_FOLDER));
        QVERIFY(!QFileInfo::exists(missing));
    }
};

// Supplies main() with the application object whose event loop the waits run on. The moc file is
// included below it because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestCsvExportJob)
#include "tst_csvexportjob.moc"
