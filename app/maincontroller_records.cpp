// Patient and result records for the screens, the start-up initialisation of the
// patient database and the CSV exports. The record calls forward to DbController with
// the patients directory; the initialisation job is a DatabaseInitJob, the exports a
// CsvExportJob.
#include "csvexportjob.h"
#include "databaseinitjob.h"
#include "dbcontroller.h"
#include "devicesession.h"
#include "devicesynchronisation.h"
#include "maincontroller.h"
#include "patientage.h"
#include "recordslistmodel.h"

// Returns an empty list while another program holds the database, which the caller cannot tell
// from a filter without matches. The readers below use the same guard.
QVariantList MainController::getFilteredRecords(bool patientsTab, QString filter, QString connectedSN,
                                                int connectedResetIdx, QString snFilter, QString dateFrom,
                                                QString dateTo)
{
    if (!patientDatabaseReadable())
        return {};
    return DbController::getFilteredRecords(m_patientsDir, patientsTab, filter, connectedSN,
                                            connectedResetIdx, snFilter, dateFrom, dateTo);
}

// Fills the screen's list model in place instead of returning rows. An object of another type, or
// none, fails the cast and nothing happens.
void MainController::loadFilteredRecords(QObject* model, bool patientsTab, QString filter,
                                         QString connectedSN, int connectedResetIdx, QString snFilter,
                                         QString dateFrom, QString dateTo)
{
    auto* records = qobject_cast<RecordsListModel*>(model);
    if (!records)
        return;
    // The model is reset even when the database cannot be read, so rows of an earlier filter do
    // not stay on the screen.
    records->reset(patientDatabaseReadable()
                       ? DbController::filteredLogRecords(m_patientsDir, patientsTab, filter, connectedSN,
                                                          connectedResetIdx, snFilter, dateFrom, dateTo)
                       : QList<LogRecord>());
}

QVariantList MainController::getUnassignedFilteredRecords(QString filter)
{
    if (!patientDatabaseReadable())
        return {};
    return DbController::getUnassignedFilteredRecords(m_patientsDir, filter);
}

QStringList MainController::getDistinctSerialNumbers(QString dateFrom, QString dateTo)
{
    if (!patientDatabaseReadable())
        return {};
    return DbController::getDistinctSerialNumbers(m_patientsDir, dateFrom, dateTo);
}

int MainController::getConnectedResetIndex(QString serialNumber)
{
    // For an int the empty braces give 0, so 0 is also the answer while the database is locked.
    if (!patientDatabaseReadable())
        return {};
    return DbController::getConnectedResetIndex(m_patientsDir, serialNumber);
}

QVariantMap MainController::getPatient(QString plainStudyId)
{
    if (!patientDatabaseReadable())
        return {};
    return DbController::getPatient(m_patientsDir, plainStudyId);
}

QVariantList MainController::getAllPatients()
{
    if (!patientDatabaseReadable())
        return {};
    return DbController::getAllPatients(m_patientsDir);
}

QVariantList MainController::getInfoRowsByStudyId(QString plainStudyId)
{
    if (!patientDatabaseReadable())
        return {};
    return DbController::getInfoRowsByStudyId(m_patientsDir, plainStudyId);
}

QVariantList MainController::getResultsForEye(QString eye, int patientId, QString serialNumber,
                                              int resetIndex)
{
    if (!patientDatabaseReadable())
        return {};
    return DbController::getResultsForEye(m_patientsDir, eye, patientId, serialNumber, resetIndex);
}

QString MainController::getStudyIdForPatient(QString serialNumber, int patientId, int resetIndex)
{
    if (!patientDatabaseReadable())
        return QStringLiteral("-"); // as a read that fails
    return DbController::getStudyIdForPatient(m_patientsDir, serialNumber, patientId, resetIndex);
}

// False also comes back while the database is locked, so it does not prove that an id is free.
// Creating a patient in that state is refused by createPatient's own test.
bool MainController::studyIdExistsInPatients(QString plainStudyId)
{
    if (!patientDatabaseReadable())
        return {};
    return DbController::studyIdExistsInPatients(m_patientsDir, plainStudyId);
}

bool MainController::isStudyResultAssignedToPatient(QString studyId)
{
    if (!patientDatabaseReadable())
        return {};
    return DbController::isStudyResultAssignedToPatient(m_patientsDir, studyId);
}

// The caller needs the new id at once, so this writes directly and does not go through
// storeRecordEdit, which may queue the edit. An empty string means that nothing was written if the
// test refused.
QString MainController::addPatient()
{
    if (!patientDatabaseWritable())
        return QString();
    return DbController::addPatient(m_patientsDir);
}

QString MainController::createPatient(QString plainStudyId)
{
    if (!patientDatabaseWritable())
        return QString();
    return DbController::createPatient(m_patientsDir, plainStudyId);
}

// The edit may run after this method has returned, so the lambda holds its own copies of the
// directory and the values. Capturing by reference, or capturing this to read m_patientsDir later,
// would break that. The other edits follow the same rule.
void MainController::updatePatientField(QString field, QString value, QString plainStudyId)
{
    storeRecordEdit([dir = m_patientsDir, field, value, plainStudyId] {
        DbController::updatePatientField(dir, field, value, plainStudyId);
    });
}

void MainController::updatePatientGlasses(QVariantList data, QString plainStudyId)
{
    storeRecordEdit([dir = m_patientsDir, data, plainStudyId] {
        DbController::updatePatientGlasses(dir, data, plainStudyId);
    });
}

void MainController::updatePatientPrescription(QVariantList data, QString plainStudyId)
{
    storeRecordEdit([dir = m_patientsDir, data, plainStudyId] {
        DbController::updatePatientPrescription(dir, data, plainStudyId);
    });
}

void MainController::updatePatientAddress(QVariantMap address, QString plainStudyId)
{
    storeRecordEdit([dir = m_patientsDir, address, plainStudyId] {
        DbController::updatePatientAddress(dir, address, plainStudyId);
    });
}

void MainController::updatePatientVaUncorrected(QString od, QString os, QString bino, QString plainStudyId)
{
    storeRecordEdit([dir = m_patientsDir, od, os, bino, plainStudyId] {
        DbController::updatePatientVaUncorrected(dir, od, os, bino, plainStudyId);
    });
}

void MainController::updatePatientEyeConditions(QVariantList conditions, QString plainStudyId)
{
    storeRecordEdit([dir = m_patientsDir, conditions, plainStudyId] {
        DbController::updatePatientEyeConditions(dir, conditions, plainStudyId);
    });
}

// The new id comes first and the old one second. Both are QString, so swapped arguments would
// still compile.
void MainController::updatePatientStudyId(QString newPlainId, QString oldPlainId)
{
    storeRecordEdit([dir = m_patientsDir, newPlainId, oldPlainId] {
        DbController::updatePatientStudyId(dir, newPlainId, oldPlainId);
    });
}

void MainController::updatePdfCounter(int patientId, QString serialNumber, int resetIndex, QString datetime,
                                      QString eye, QString measureMode, QString softwareVersion)
{
    storeRecordEdit([dir = m_patientsDir, patientId, serialNumber, resetIndex, datetime, eye, measureMode,
                     softwareVersion] {
        DbController::updatePdfCounter(dir, patientId, serialNumber, resetIndex, datetime, eye, measureMode,
                                       softwareVersion);
    });
}

// Taking the value also changes it, so any fault refuses the call, not just a lock as with the
// plain readers. The refusal answers 0. If there is a worker, the call goes through it rather than
// straight to DbController.
int MainController::getAndUpdateQuickstart()
{
    if (patientDatabaseFault() != ProjectEnums::STORAGE_OK)
        return 0;
    return m_dbWorker ? m_dbWorker->takeQuickstart() : DbController::getAndUpdateQuickstart(m_patientsDir);
}

void MainController::copyPatientInfo(QString plainStudyId)
{
    Q_UNUSED(plainStudyId);
}

void MainController::assignResultToPatient(QString plainStudyId, int patientId, QString serialNumber,
                                           int resetIndex)
{
    storeRecordEdit([dir = m_patientsDir, plainStudyId, patientId, serialNumber, resetIndex] {
        DbController::assignResultToPatient(dir, plainStudyId, patientId, serialNumber, resetIndex);
    });
}

void MainController::unassignResult(QString date)
{
    storeRecordEdit([dir = m_patientsDir, date] { DbController::unassignResult(dir, date); });
}

// Names the result by patient id, serial number and reset index together, where the overload above
// goes by the date alone.
void MainController::unassignResult(int patientId, QString serialNumber, int resetIndex)
{
    storeRecordEdit([dir = m_patientsDir, patientId, serialNumber, resetIndex] {
        DbController::unassignResult(dir, patientId, serialNumber, resetIndex);
    });
}

// The signal goes out here only if the deletion is already stored. For a queued one
// storeRecordEdit returns false; a signal at that point would make the screens reload a record
// that is still there.
void MainController::dbDeleteRecord(int patientId, QString serialNumber, int resetIndex)
{
    if (storeRecordEdit([dir = m_patientsDir, patientId, serialNumber, resetIndex] {
            DbController::dbDeleteRecord(dir, patientId, serialNumber, resetIndex);
        }))
        emit databaseUpdated();
}

void MainController::dbDeletePatient(QString studyId)
{
    if (storeRecordEdit([dir = m_patientsDir, studyId] { DbController::dbDeletePatient(dir, studyId); }))
        emit databaseUpdated();
}

// Empties the patient database; no backup is read back. As with the deletions, the screens are
// told from here only once that is done.
void MainController::dbRestore()
{
    if (storeRecordEdit([dir = m_patientsDir] { DbController::emptyDatabase(dir); }))
        emit databaseUpdated();
}

void MainController::updateOldDB()
{
    storeRecordEdit([dir = m_patientsDir] { DbController::dbUpdateOldDB(dir); });
}

// A patient database that another program holds locked is not read either: each read
// would wait out the busy time-out on the interface thread and find nothing. The
// readers above answer at once what a read that finds nothing answers.
bool MainController::patientDatabaseReadable() const
{
    // Only the lock stops a read. With any other fault the readers still go to DbController, while
    // the writers need STORAGE_OK.
    return patientDatabaseFault() != ProjectEnums::STORAGE_IN_USE;
}

// An unusable patient database (patientDatabaseFault) is read at most, never written:
// each writer above returns at once with its empty value. While the worker checks the
// frame tables the start-up left to it, no writer waits here: an edit waits on the
// worker, queued behind the check, and the screens are told once it is stored; a
// writer whose caller needs the outcome at once (a new patient's id) is refused.
bool MainController::patientDatabaseWritable() const
{
    // Without a worker no check can be pending, so the fault alone decides.
    return patientDatabaseFault() == ProjectEnums::STORAGE_OK && (!m_dbWorker || m_dbWorker->storesAtOnce());
}

// Runs an edit now or hands it to the worker. True means that the edit has been carried out; false
// covers both a refusal because of a fault and an edit the worker did not store at once, so
// callers must not read false as lost.
bool MainController::storeRecordEdit(std::function<void()> write)
{
    if (patientDatabaseFault() != ProjectEnums::STORAGE_OK)
        return false;
    // With no worker the edit runs here, on the caller's thread, before the method returns.
    if (!m_dbWorker) {
        write();
        return true;
    }
    return m_dbWorker->store(std::move(write)) == DbController::Write::Stored;
}

// Creates the initialisation job on the first call and keeps it for later ones. The connections
// belong inside this block: made on each call, they would deliver every signal several times.
void MainController::loadDatabase()
{
    if (!m_dbInitJob) {
        m_dbInitJob = new DatabaseInitJob(m_patientsDir, this);
        // First: the check is queued before anything told of the database can write.
        connect(m_dbInitJob, &DatabaseInitJob::databaseUpdated, this, [this] {
            if (m_dbInitJob->wholeCheckLeft() && m_dbWorker)
                m_dbWorker->requestWholeCheck();
        });
        // Qt calls the receivers of a signal in the order they were connected, so this must stay
        // behind the connection above. Otherwise a screen could start an edit before the worker
        // knows of the check.
        connect(m_dbInitJob, &DatabaseInitJob::databaseUpdated, this, &MainController::databaseUpdated);
        connect(m_dbInitJob, &DatabaseInitJob::databaseFaultChanged, this,
                &MainController::onPatientDatabaseFaultChanged);
        connect(m_dbInitJob, &DatabaseInitJob::ended, this, &MainController::patientDatabaseLoadingChanged);
    }
    // The signal is sent only if the call changed the state. A first call that starts the job goes
    // from false to true and emits; a second call during the run compares true with true and stays
    // silent. The end of the run is reported through the job's ended signal.
    const bool wasLoading = patientDatabaseLoading();
    m_dbInitJob->loadDatabase();
    if (patientDatabaseLoading() != wasLoading)
        emit patientDatabaseLoadingChanged();
}

// Before the first loadDatabase there is no job, and that counts as not loading.
bool MainController::patientDatabaseLoading() const
{
    return m_dbInitJob && m_dbInitJob->isRunning();
}

// The synchronisation learns of the fault before the signal goes out, so a receiver that reacts by
// using it meets the new state. m_deviceSession has to exist by the time a fault can change.
void MainController::onPatientDatabaseFaultChanged()
{
    m_deviceSession->synchronisation().setDatabaseFault(patientDatabaseFault());
    emit patientDatabaseFaultChanged();
}

// Makes the export job at the first export and connects it once. The job is a child of the
// controller and takes m_patientsDir at that moment, so the directory must be set before any
// export is asked for.
CsvExportJob& MainController::csvExports()
{
    if (!m_csvExports) {
        m_csvExports = new CsvExportJob(m_patientsDir, this);
        connect(m_csvExports, &CsvExportJob::databaseSaved, this, &MainController::databaseSaved);
        connect(m_csvExports, &CsvExportJob::exportFailed, this, &MainController::exportFailed);
    }
    return *m_csvExports;
}

// Passes an empty selection. An empty list given to exportSelectionToCSV becomes the same empty
// array, so both calls then ask the job for the same thing.
void MainController::dbDownload()
{
    csvExports().exportSelection(m_settings.units, QJsonArray());
}

void MainController::exportSelectionToCSV(QVariantList list)
{
    csvExports().exportSelection(m_settings.units, QJsonArray::fromVariantList(list));
}

// Returns nothing to the caller: the outcome arrives through databaseSaved or exportFailed, which
// csvExports connected.
void MainController::saveDatabase(QString path)
{
    csvExports().saveDatabase(path);
}

// Needs only the birthday and no record, so it has no database guard and also answers while the
// database is locked.
int MainController::patientAgeMonths(QString birthday) const
{
    return PatientAge::months(birthday);
}
