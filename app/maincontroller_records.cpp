// Patient and result records for the screens, the start-up initialisation of the
// patient database and the CSV exports. The record calls forward to DbController with
// the patients directory; the initialisation job is a DatabaseInitJob, the exports a
// CsvExportJob.
#include "csvexportjob.h"
#include "databaseinitjob.h"
#include "dbcontroller.h"
#include "maincontroller.h"
#include "patientage.h"

QVariantList MainController::getFilteredRecords(bool patientsTab, QString filter, QString connectedSN,
                                                int connectedResetIdx, QString snFilter, QString dateFrom,
                                                QString dateTo)
{
    return DbController::getFilteredRecords(m_patientsDir, patientsTab, filter, connectedSN,
                                            connectedResetIdx, snFilter, dateFrom, dateTo);
}

QVariantList MainController::getUnassignedFilteredRecords(QString filter)
{
    return DbController::getUnassignedFilteredRecords(m_patientsDir, filter);
}

QStringList MainController::getDistinctSerialNumbers(QString dateFrom, QString dateTo)
{
    return DbController::getDistinctSerialNumbers(m_patientsDir, dateFrom, dateTo);
}

int MainController::getConnectedResetIndex(QString serialNumber)
{
    return DbController::getConnectedResetIndex(m_patientsDir, serialNumber);
}

QVariantMap MainController::getPatient(QString plainStudyId)
{
    return DbController::getPatient(m_patientsDir, plainStudyId);
}

QVariantList MainController::getAllPatients()
{
    return DbController::getAllPatients(m_patientsDir);
}

QVariantList MainController::getInfoRowsByStudyId(QString plainStudyId)
{
    return DbController::getInfoRowsByStudyId(m_patientsDir, plainStudyId);
}

QVariantList MainController::getResultsForEye(QString eye, int patientId, QString serialNumber,
                                              int resetIndex)
{
    return DbController::getResultsForEye(m_patientsDir, eye, patientId, serialNumber, resetIndex);
}

QString MainController::getStudyIdForPatient(QString serialNumber, int patientId, int resetIndex)
{
    return DbController::getStudyIdForPatient(m_patientsDir, serialNumber, patientId, resetIndex);
}

bool MainController::studyIdExistsInPatients(QString plainStudyId)
{
    return DbController::studyIdExistsInPatients(m_patientsDir, plainStudyId);
}

bool MainController::isStudyResultAssignedToPatient(QString studyId)
{
    return DbController::isStudyResultAssignedToPatient(m_patientsDir, studyId);
}

QString MainController::addPatient()
{
    return DbController::addPatient(m_patientsDir);
}

QString MainController::createPatient(QString plainStudyId)
{
    return DbController::createPatient(m_patientsDir, plainStudyId);
}

void MainController::updatePatientField(QString field, QString value, QString plainStudyId)
{
    DbController::updatePatientField(m_patientsDir, field, value, plainStudyId);
}

void MainController::updatePatientGlasses(QVariantList data, QString plainStudyId)
{
    DbController::updatePatientGlasses(m_patientsDir, data, plainStudyId);
}

void MainController::updatePatientPrescription(QVariantList data, QString plainStudyId)
{
    DbController::updatePatientPrescription(m_patientsDir, data, plainStudyId);
}

void MainController::updatePatientAddress(QVariantMap address, QString plainStudyId)
{
    DbController::updatePatientAddress(m_patientsDir, address, plainStudyId);
}

void MainController::updatePatientVaUncorrected(QString od, QString os, QString bino, QString plainStudyId)
{
    DbController::updatePatientVaUncorrected(m_patientsDir, od, os, bino, plainStudyId);
}

void MainController::updatePatientEyeConditions(QVariantList conditions, QString plainStudyId)
{
    DbController::updatePatientEyeConditions(m_patientsDir, conditions, plainStudyId);
}

void MainController::updatePatientStudyId(QString newPlainId, QString oldPlainId)
{
    DbController::updatePatientStudyId(m_patientsDir, newPlainId, oldPlainId);
}

void MainController::updatePdfCounter(int patientId, QString serialNumber, int resetIndex, QString datetime,
                                      QString eye, QString measureMode, QString softwareVersion)
{
    DbController::updatePdfCounter(m_patientsDir, patientId, serialNumber, resetIndex, datetime, eye,
                                   measureMode, softwareVersion);
}

int MainController::getAndUpdateQuickstart()
{
    return DbController::getAndUpdateQuickstart(m_patientsDir);
}

void MainController::copyPatientInfo(QString plainStudyId)
{
    Q_UNUSED(plainStudyId);
}

void MainController::assignResultToPatient(QString plainStudyId, int patientId, QString serialNumber,
                                           int resetIndex)
{
    DbController::assignResultToPatient(m_patientsDir, plainStudyId, patientId, serialNumber, resetIndex);
}

void MainController::unassignResult(QString date)
{
    DbController::unassignResult(m_patientsDir, date);
}

void MainController::unassignResult(int patientId, QString serialNumber, int resetIndex)
{
    DbController::unassignResult(m_patientsDir, patientId, serialNumber, resetIndex);
}

void MainController::dbDeleteRecord(int patientId, QString serialNumber, int resetIndex)
{
    DbController::dbDeleteRecord(m_patientsDir, patientId, serialNumber, resetIndex);
    emit databaseUpdated();
}

void MainController::dbDeletePatient(QString studyId)
{
    DbController::dbDeletePatient(m_patientsDir, studyId);
    emit databaseUpdated();
}

void MainController::dbRestore()
{
    DbController::emptyDatabase(m_patientsDir);
    emit databaseUpdated();
}

void MainController::updateOldDB()
{
    DbController::dbUpdateOldDB(m_patientsDir);
}

void MainController::loadDatabase()
{
    if (!m_dbInitJob) {
        m_dbInitJob = new DatabaseInitJob(m_patientsDir, this);
        connect(m_dbInitJob, &DatabaseInitJob::databaseUpdated, this, &MainController::databaseUpdated);
    }
    m_dbInitJob->loadDatabase();
}

CsvExportJob& MainController::csvExports()
{
    if (!m_csvExports) {
        m_csvExports = new CsvExportJob(m_patientsDir, this);
        connect(m_csvExports, &CsvExportJob::databaseSaved, this, &MainController::databaseSaved);
        connect(m_csvExports, &CsvExportJob::exportFailed, this, &MainController::exportFailed);
    }
    return *m_csvExports;
}

void MainController::dbDownload()
{
    csvExports().exportSelection(m_settings.units, QJsonArray());
}

void MainController::exportSelectionToCSV(QVariantList list)
{
    csvExports().exportSelection(m_settings.units, QJsonArray::fromVariantList(list));
}

void MainController::saveDatabase(QString path)
{
    csvExports().saveDatabase(path);
}

int MainController::patientAgeMonths(QString birthday) const
{
    return PatientAge::months(birthday);
}
