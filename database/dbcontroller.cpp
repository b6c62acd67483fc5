/*
 * Names the patient database file and brings it into a usable state at start-up. The
 * initialisation checks the file first, lets DatabaseInitializer create or migrate it only if that
 * check passes, and checks it again afterwards. Its outcome leaves as signals: a fault or a
 * still-owed whole-file check comes first, and the finished signal ends every path. The checks and
 * the migration share one interruption object, through which another thread can cut them short.
 */
#include "dbcontroller.h"
#include "patientdatabasecheck.h"
#include "projectenums.h"

#include "columnnames.h"
#include "databaseinitializer.h"
#include "dbconnection.h"
#include "deploymentsettings.h"
#include "storeconnection.h"

#include <QFileInfo>

DbController::DbController(QString dataDir, QObject* parent)
    : QObject(parent)
    , m_dataDir(std::move(dataDir))
{}

// Defined here because the header only forward-declares StoreConnection, and the unique_ptr member
// needs the complete type to delete it.
DbController::~DbController() = default;

QString DbController::databaseFileName()
{
    return QStringLiteral("1fc772e13bdba3fa5e142a8e26d9c21c.sqlite");
}

// The separator is added here, so dataDir comes without a trailing slash: "/data" gives
// "/data/Databases/" plus the file name. An empty dataDir gives a path from the root, not a
// relative one.
QString DbController::databaseFilePath(const QString& dataDir)
{
    return dataDir + QStringLiteral("/Databases/") + databaseFileName();
}

QString DbController::createResultsColNames()
{
    // The order is a contract: createResultInsertQuery binds its values by position, so a column
    // added, removed or moved here needs the same change there.
    const t_ColumnNames c;
    const QStringList names{c.device_serial_number,
                            c.device_result_id,
                            c.patient_id,
                            c.datetime,
                            c.eye,
                            c.measurement_number,
                            c.acq_time,
                            c.abe_cam_frame_rate,
                            c.ker_cam_frame_rate,
                            c.k_distance,
                            c.sphere,
                            c.cylinder,
                            c.axis,
                            c.se,
                            c.m,
                            c.j0,
                            c.j45,
                            c.pupil,
                            c.x_center,
                            c.y_center,
                            c.num_spots,
                            c.m_chern,
                            c.zk1,
                            c.zk2,
                            c.zk3,
                            c.zk4,
                            c.zk5,
                            c.zk6,
                            c.zk7,
                            c.zk8,
                            c.zk9,
                            c.zk10,
                            c.zk11,
                            c.zk12,
                            c.zk13,
                            c.zk14,
                            c.zk15,
                            c.zk16,
                            c.zk17,
                            c.zk18,
                            c.zk19,
                            c.zk20,
                            c.zk21,
                            c.k_error_type,
                            c.k1_mm,
                            c.k2_mm,
                            c.k1_diopter,
                            c.k2_diopter,
                            c.k1_axis,
                            c.k2_axis,
                            c.k_avg_mm,
                            c.k_avg_diopter,
                            c.k_cyl_diopter,
                            c.k_cyl_axis,
                            c.k_pupil,
                            c.k_pupil_max,
                            c.k_pupil_min,
                            c.k_pupil_std,
                            c.measure_mode,
                            c.reset_index,
                            c.softwareVersion,
                            c.is_fogging,
                            c.expected_abe_count,
                            c.expected_ker_count};
    return names.join(QLatin1Char(','));
}

QString DbController::createInfoColNames()
{
    return QString();
}

void DbController::initializeDatabase()
{
    // A file that cannot be used is left as it is: neither migrated nor made new. The
    // program's end interrupts each step (interruptChecks).
    using Scope = PatientDatabaseCheck::Scope;
    const QString path = databaseFilePath(m_dataDir);
    int fault = PatientDatabaseCheck::check(path, false, Scope::RecordTables, &m_checkInterruption);
    // The short route needs a file with content that passed the first check. A missing or empty
    // file has size 0, so it takes the whole check below and is then created by the initializer.
    const bool framesLeft = fault == ProjectEnums::STORAGE_OK && !m_checkInterruption.interrupted() &&
                            QFileInfo(path).size() > 0 && DatabaseInitializer::leavesFileAsItIs(path);
    if (fault == ProjectEnums::STORAGE_OK && !framesLeft)
        fault = PatientDatabaseCheck::check(path, false, Scope::WholeFile, &m_checkInterruption);
    // Tested before the fault is trusted: an interrupted check finds nothing, so STORAGE_OK may
    // here only mean that the file was not fully read.
    if (m_checkInterruption.interrupted()) {
        // The program ends: the file is left as it is, for the next start to check.
        emit finished(
            QStringLiteral("initializeDatabase: ended with the program before the file was checked"));
        return;
    }
    QString status;
    if (fault == ProjectEnums::STORAGE_OK) {
        DatabaseInitializer initializer(m_dataDir, DeploymentSettings::fieldCipherPassphrase(),
                                        /*verbose*/ false, &m_checkInterruption);
        status = initializer.run();
        if (status == QLatin1String(DatabaseInitializer::interruptedStatus)) {
            // The file is as it was, for the next start to migrate: no fault of the file.
            emit finished(status);
            return;
        }
        // An empty status means the initializer succeeded, and the file it left is checked once
        // more. Otherwise the initializer's own fault stands beside its status text.
        fault = status.isEmpty() ? PatientDatabaseCheck::check(path, true, Scope::None) : initializer.fault();
    }
    if (fault != ProjectEnums::STORAGE_OK) {
        // Only a fault found by a check arrives here without text; a reason given by the
        // initializer is kept as it is.
        if (status.isEmpty()) {
            status = QStringLiteral("initializeDatabase: ") + PatientDatabaseCheck::describe(fault);
            qWarning().noquote() << "[DbController - initializeDatabase] The patient database is left unused:"
                                 << PatientDatabaseCheck::describe(fault);
        }
        // Sent before finished, whose own fault argument stays at its default 0 here, so receivers
        // learn the fault from this signal alone.
        emit databaseFaultFound(fault);
    } else if (framesLeft) {
        // Not sent together with a fault: a file already found unusable needs no later check of
        // its frame tables.
        emit wholeCheckLeft();
    }
    emit finished(status);
}
