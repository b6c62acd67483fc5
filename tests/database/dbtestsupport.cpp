/*
 * Gives database tests two things: helpers that run SQL on a database file and read back its data
 * and structure, and builders that return the SQL statements for files of earlier shapes. The
 * builders touch no file; their lists fit execSql(), which runs them in order, so tables come
 * before the rows that fill them. Everything that reads goes through rows(), which opens its own
 * connection for each call, and the structure readers return sorted or keyed results so that two
 * files can be compared directly.
 */
#include "dbtestsupport.h"

#include "dbconnection.h"
#include "dbcontroller.h"
#include "deploymentsettings.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace DbTest {

QString passphrase()
{
    return DeploymentSettings::fieldCipherPassphrase();
}

// Encrypts with the passphrase that the deployment settings give at the time of the call, so a
// test has to have its settings in place before it builds expected values or file contents with
// this.
QString enc(const QString& plain)
{
    return DbController::encryptField(plain, passphrase());
}

// Stops at the first statement that fails and reports its text along with the database error. No
// transaction is opened here, so this function does not undo the statements that ran before the
// failure. Pass one statement per list entry, because the SQLite driver refuses several in one
// string. `error` may be null and is left untouched on success.
bool execSql(const QString& path, const QStringList& statements, QString* error)
{
    ScopedDbConnection connection(QStringLiteral("test_exec"), path);
    if (!connection.open()) {
        if (error)
            *error = connection.db().lastError().text();
        return false;
    }
    for (const QString& statement : statements) {
        QSqlQuery query(connection.db());
        if (!query.exec(statement)) {
            if (error)
                *error = query.lastError().text() + QStringLiteral(" in: ") + statement;
            return false;
        }
    }
    return true;
}

// Returns the rowid of the new row, or 0 when the file does not open or the insert fails. In a
// table whose id is a plain INTEGER column, as in the legacy tables below, the rowid is not
// necessarily the id. Table and column names go into the SQL as they are; only the values are
// bound.
qint64 insertRow(const QString& path, const QString& table, const QVariantMap& values)
{
    ScopedDbConnection connection(QStringLiteral("test_insertRow"), path);
    if (!connection.open())
        return 0;
    QSqlQuery query(connection.db());
    const QStringList columns = values.keys();
    // One question mark per column: {b: 2, a: 1} gives "INSERT INTO t (a,b) VALUES (?,?)". The map
    // yields its keys sorted, and the loop below binds by walking the same list, which keeps
    // values and columns in step. An empty map gives invalid SQL and so ends in 0.
    query.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(table, columns.join(QLatin1Char(',')),
                           QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(','))));
    for (const QString& column : columns)
        query.addBindValue(values.value(column));
    return query.exec() ? query.lastInsertId().toLongLong() : 0;
}

// Returns an empty list on any failure as well as for a query without hits, so a test that expects
// no rows cannot tell the two apart by this alone. The result is copied out completely before the
// local connection ends, which lets callers loop over it and call rows() again under the same
// connection name.
QList<QVariantList> rows(const QString& path, const QString& sql, const QVariantList& binds)
{
    QList<QVariantList> out;
    ScopedDbConnection connection(QStringLiteral("test_rows"), path);
    if (!connection.open())
        return out;
    QSqlQuery query(connection.db());
    if (!query.prepare(sql))
        return out;
    for (const QVariant& value : binds)
        query.addBindValue(value);
    if (!query.exec())
        return out;
    while (query.next()) {
        QVariantList row;
        // NULL becomes an invalid QVariant whatever type the driver gives it, so a test can tell
        // it from 0 or an empty text with isValid().
        for (int i = 0; i < query.record().count(); ++i)
            row << (query.isNull(i) ? QVariant() : query.value(i));
        out << row;
    }
    return out;
}

// First column of the first row. An invalid QVariant can mean a failed query, no row, or a stored
// NULL.
QVariant scalar(const QString& path, const QString& sql, const QVariantList& binds)
{
    const QList<QVariantList> result = rows(path, sql, binds);
    return result.isEmpty() || result.first().isEmpty() ? QVariant() : result.first().first();
}

// Maps each table to its columns in table order, leaving out SQLite's own sqlite_ tables.
QMap<QString, QList<Column>> schema(const QString& path)
{
    QMap<QString, QList<Column>> out;
    const auto tables = rows(path, QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' "
                                                  "AND name NOT LIKE 'sqlite_%' ORDER BY name"));
    for (const QVariantList& table : tables) {
        const QString name = table.first().toString();
        QList<Column> columns;
        for (const QVariantList& c : rows(path,
                                          QStringLiteral("SELECT name, type, dflt_value, \"notnull\", pk "
                                                         "FROM pragma_table_info(?)"),
                                          {name})) {
            columns << Column{c[0].toString(), c[1].toString(), c[2].toString(), c[3].toInt(), c[4].toInt()};
        }
        out.insert(name, columns);
    }
    return out;
}

// Describes each foreign key column as text, for example "patient_id->patients(id) CASCADE".
// Tables without foreign keys get no entry. A key over two columns gives two texts, and a
// reference that names no target column leaves the brackets empty.
QMap<QString, QStringList> foreignKeys(const QString& path)
{
    QMap<QString, QStringList> out;
    for (const QString& table : schema(path).keys()) {
        QStringList keys;
        for (const QVariantList& k : rows(path,
                                          QStringLiteral("SELECT \"from\", \"table\", \"to\", on_delete "
                                                         "FROM pragma_foreign_key_list(?)"),
                                          {table}))
            keys << QStringLiteral("%1->%2(%3) %4")
                        .arg(k[0].toString(), k[1].toString(), k[2].toString(), k[3].toString());
        // Sorted because the order in which SQLite lists the keys follows their declaration, which
        // should not make two equal schemas differ.
        keys.sort();
        if (!keys.isEmpty())
            out.insert(table, keys);
    }
    return out;
}

QMap<QString, QString> triggers(const QString& path)
{
    QMap<QString, QString> out;
    for (const QVariantList& t :
         rows(path, QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type='trigger'")))
        out.insert(t[0].toString(), t[1].toString());
    return out;
}

// Describes an index by table and columns, such as "results(patient_id,eye)", and leaves out its
// name, so the same index under another name compares equal. Column order is kept through seqno
// because it is part of what the index does; only the finished texts are sorted.
QStringList indices(const QString& path)
{
    QStringList out;
    // Indexes that SQLite makes itself for UNIQUE and PRIMARY KEY constraints have no SQL text, so
    // this condition skips them.
    for (const QVariantList& index : rows(path, QStringLiteral("SELECT name, tbl_name FROM sqlite_master "
                                                               "WHERE type='index' AND sql IS NOT NULL"))) {
        QStringList columns;
        for (const QVariantList& c :
             rows(path, QStringLiteral("SELECT name FROM pragma_index_info(?) ORDER BY seqno"), {index[0]}))
            columns << c[0].toString();
        out << QStringLiteral("%1(%2)").arg(index[1].toString(), columns.join(QLatin1Char(',')));
    }
    out.sort();
    return out;
}

QMap<QString, QString> pragmas(const QString& path)
{
    QMap<QString, QString> out;
    for (const char* name :
         {"journal_mode", "encoding", "user_version", "application_id", "auto_vacuum", "page_size"}) {
        out.insert(QLatin1String(name),
                   scalar(path, QStringLiteral("PRAGMA %1").arg(QLatin1String(name))).toString());
    }
    return out;
}

// Gives "ok" for a sound file. Otherwise it is only the first problem SQLite reports, or an empty
// string when the query could not run.
QString integrityCheck(const QString& path)
{
    return scalar(path, QStringLiteral("PRAGMA integrity_check")).toString();
}

// The id is a plain INTEGER without a key, so the table accepts duplicate and NULL ids. The column
// list stays unclosed until the end, so that pdf_counter can be appended as the last column.
QString legacyResultsDdl(bool withPdfCounter)
{
    QString ddl = QStringLiteral(
        "CREATE TABLE results (id INTEGER, device_serial_number VARCHAR(8), patient_id INTEGER, datetime "
        "CHAR(19), eye CHAR(2), measurement_number INTEGER, sphere REAL, cylinder REAL, axis INTEGER, se "
        "REAL, k_error_type INTEGER, k1_mm REAL, k2_mm REAL, k1_diopter REAL, k2_diopter REAL, k1_axis "
        "INTEGER, k2_axis INTEGER, k_avg_mm REAL, k_avg_diopter REAL, k_cyl_diopter REAL, k_cyl_axis "
        "INTEGER, k_pupil REAL DEFAULT 0.0, k_pupil_max REAL DEFAULT 0.0, k_pupil_min REAL DEFAULT 0.0, "
        "k_pupil_std REAL DEFAULT 0.0, m REAL DEFAULT 0.0, j0 REAL DEFAULT 0.0, j45 REAL DEFAULT 0.0, pupil "
        "REAL DEFAULT 0.0, x_center REAL DEFAULT 0.0, y_center REAL DEFAULT 0.0, num_spots INTEGER DEFAULT "
        "0, m_chern REAL DEFAULT 0.0, zk1 REAL DEFAULT 0.0, zk2 REAL DEFAULT 0.0, zk3 REAL DEFAULT 0.0, zk4 "
        "REAL DEFAULT 0.0, zk5 REAL DEFAULT 0.0, zk6 REAL DEFAULT 0.0, zk7 REAL DEFAULT 0.0, zk8 REAL "
        "DEFAULT 0.0, zk9 REAL DEFAULT 0.0, zk10 REAL DEFAULT 0.0, zk11 REAL DEFAULT 0.0, zk12 REAL DEFAULT "
        "0.0, zk13 REAL DEFAULT 0.0, zk14 REAL DEFAULT 0.0, zk15 REAL DEFAULT 0.0, zk16 REAL DEFAULT 0.0, "
        "zk17 REAL DEFAULT 0.0, zk18 REAL DEFAULT 0.0, zk19 REAL DEFAULT 0.0, zk20 REAL DEFAULT 0.0, zk21 "
        "REAL DEFAULT 0.0, measure_mode INTEGER DEFAULT 0, reset_index INTEGER DEFAULT 1, softwareVersion "
        "VARCHAR(8) DEFAULT '-'");
    if (withPdfCounter)
        ddl += QStringLiteral(", pdf_counter INTEGER DEFAULT 0");
    return ddl + QStringLiteral(")");
}

// The texts are put between quotes without escaping, so serial, datetime and eye must not contain
// an apostrophe. Columns not listed take their default, or NULL where they have none, as
// k1_diopter does.
QString legacyResultInsert(int id, const QString& serial, int patientId, const QString& datetime,
                           const QString& eye, int measurement, double sphere)
{
    // The se value follows from the fixed cylinder of -0.5: sphere plus half of it, so a sphere of
    // -0.5 gives -0.75. Change the cylinder and the 0.25 below has to change too.
    return QStringLiteral("INSERT INTO results (id, device_serial_number, patient_id, datetime, eye, "
                          "measurement_number, sphere, cylinder, axis, se, k1_mm, k2_mm, zk4, measure_mode, "
                          "reset_index, softwareVersion) VALUES (%1, '%2', %3, '%4', '%5', %6, %7, -0.5, 90, "
                          "%8, 7.8, 7.6, 0.125, 2, 1, '5.2.1')")
        .arg(id)
        .arg(serial)
        .arg(patientId)
        .arg(datetime, eye)
        .arg(measurement)
        .arg(sphere)
        .arg(sphere - 0.25);
}

namespace {
// Quotes a text as an SQL literal, doubling apostrophes: O'Brien becomes 'O''Brien'. A null
// QString comes out as '' and not as NULL, which is why callers that need NULL test isNull()
// first.
QString sqlText(const QString& value)
{
    QString text = value;
    return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

QStringList resultRows(int count)
{
    QStringList out;
    // Result i belongs to device patient (i + 1) / 2: two eyes per patient.
    for (int i = 1; i <= count; ++i) {
        // Result 3 is patient 2, 13/01/2026, OD, measurement 3, sphere -0.75. The day is 10 + i,
        // so dates stay real and distinct up to 21 results; id, date and sphere all differ per
        // row, which lets a test recognise each one.
        out << legacyResultInsert(i, QStringLiteral("BV000001"), (i + 1) / 2,
                                  QStringLiteral("%1/01/2026 10:00:00").arg(10 + i, 2, 10, QLatin1Char('0')),
                                  i % 2 ? QStringLiteral("OD") : QStringLiteral("OS"), i, -0.25 * i);
    }
    return out;
}
} // namespace

// Builds a file that has results and info but no patients table, with results lacking pdf_counter.
// Whether a string is null matters here: a null customId or studyId is stored as NULL and an empty
// one as '', while a null quickstartCache selects the quickstart table without a cache column.
QStringList legacyFile(const QList<InfoRow>& info, int resultCount, bool withQuickstartTable,
                       const QString& quickstartCache)
{
    QStringList sql{legacyResultsDdl(false),
                    QStringLiteral("CREATE TABLE info (id INTEGER, device_serial_number VARCHAR(8), "
                                   "patient_id INTEGER, last_datetime CHAR(19), patient_gender VARCHAR(20), "
                                   "patient_birthday VARCHAR(50), custom_id VARCHAR(20), "
                                   "reset_index INTEGER DEFAULT 1, study_ID VARCHAR(100))")};
    sql << resultRows(resultCount);
    int id = 1;
    for (const InfoRow& row : info) {
        // Both free texts are filled in by one arg() call, so a percent sign followed by a digit
        // in customId is not taken for the placeholder of studyId.
        sql << QStringLiteral("INSERT INTO info (id, device_serial_number, patient_id, last_datetime, "
                              "patient_gender, patient_birthday, custom_id, reset_index, study_ID) VALUES "
                              "(%1, 'BV000001', %2, '11/01/2026 10:00:00', 'F', '02/03/1990', %3, 1, %4)")
                   .arg(id++)
                   .arg(row.patientId)
                   .arg(row.customId.isNull() ? QStringLiteral("NULL") : sqlText(row.customId),
                        row.studyId.isNull() ? QStringLiteral("NULL") : sqlText(row.studyId));
    }
    if (withQuickstartTable) {
        if (quickstartCache.isNull()) {
            // The oldest shape: no cache column; one row.
            sql << QStringLiteral("CREATE TABLE quickstart (new_user INTEGER DEFAULT 1)")
                << QStringLiteral("INSERT INTO quickstart (new_user) VALUES (0)");
        } else {
            sql << QStringLiteral("CREATE TABLE quickstart (new_user INTEGER DEFAULT 1, login_done INTEGER, "
                                  "cache TEXT)")
                << QStringLiteral("INSERT INTO quickstart (new_user, cache) VALUES (0, %1)")
                       .arg(sqlText(quickstartCache));
        }
    }
    return sql;
}

// Builds a file that already has the patients table and pdf_counter but still keeps info and
// quickstart beside them. Patient pairs hold study_ID first and patient_name second, and are
// written as given: a caller that wants them encrypted passes them through enc() itself. With
// infoHasCustomId false, the customId of the info rows is ignored.
QStringList halfCurrentFile(const QList<QPair<QString, QString>>& patients, const QList<InfoRow>& info,
                            int resultCount, const QString& marker, const QString& registerValue,
                            bool infoHasCustomId)
{
    // Encrypted once and used as the study_ID default of both patients and info, so the two tables
    // share the very same text. The default is quoted without escaping, so it relies on enc()
    // giving no apostrophe.
    const QString encDash = enc(QStringLiteral("-"));
    QStringList sql;
    sql << QStringLiteral(
               "CREATE TABLE patients (study_ID VARCHAR(50) DEFAULT '%1', patient_name VARCHAR(100) DEFAULT "
               "'-', "
               "last_datetime CHAR(19) DEFAULT '-', patient_birthday VARCHAR(50), patient_gender INTEGER, "
               "patient_ethnicity VARCHAR(30), patient_occupation VARCHAR(30), "
               "patient_student_current_grade VARCHAR(15), patient_academic_qualification VARCHAR(20), "
               "patient_phone VARCHAR(15), patient_email VARCHAR(35), patient_address VARCHAR(120), country "
               "TEXT, "
               "organization_name VARCHAR(15), organization_site VARCHAR(15), "
               "glasses_sphere_right VARCHAR(5) DEFAULT '-', glasses_sphere_left VARCHAR(5) DEFAULT '-', "
               "glasses_cylinder_right VARCHAR(5) DEFAULT '-', glasses_cylinder_left VARCHAR(5) DEFAULT '-', "
               "glasses_axis_right VARCHAR(3) DEFAULT '-', glasses_axis_left VARCHAR(3) DEFAULT '-', "
               "glasses_se_right VARCHAR(5) DEFAULT '-', glasses_se_left VARCHAR(5) DEFAULT '-', "
               "glasses_add_right TEXT DEFAULT '-', glasses_add_left TEXT DEFAULT '-', "
               "glasses_prism_right TEXT DEFAULT '-', glasses_prism_left TEXT DEFAULT '-', "
               "glasses_va_near_right TEXT DEFAULT '-', glasses_va_near_left TEXT DEFAULT '-', "
               "glasses_va_near_bino TEXT DEFAULT '-', glasses_va_far_right TEXT DEFAULT '-', "
               "glasses_va_far_left TEXT DEFAULT '-', glasses_va_far_bino TEXT DEFAULT '-', "
               "subjective_sphere_right TEXT, subjective_sphere_left TEXT, subjective_cylinder_right TEXT, "
               "subjective_cylinder_left TEXT, subjective_axis_right TEXT, subjective_axis_left TEXT, "
               "subjective_se_right TEXT, subjective_se_left TEXT, subjective_add_right TEXT DEFAULT '-', "
               "subjective_add_left TEXT DEFAULT '-', subjective_prism_right TEXT DEFAULT '-', "
               "subjective_prism_left TEXT DEFAULT '-', subjective_va_near_right TEXT DEFAULT '-', "
               "subjective_va_near_left TEXT DEFAULT '-', subjective_va_near_bino TEXT DEFAULT '-', "
               "subjective_va_far_right TEXT DEFAULT '-', subjective_va_far_left TEXT DEFAULT '-', "
               "subjective_va_far_bino TEXT DEFAULT '-', uncorrected_va_right TEXT DEFAULT '-', "
               "uncorrected_va_left TEXT DEFAULT '-', uncorrected_va_bino TEXT DEFAULT '-', "
               "eye_health_conditions VARCHAR(120), other_eye_health_conditions VARCHAR(120) DEFAULT '-', "
               "correction_given INTEGER, additional_comments VARCHAR(255), uploaded INTEGER DEFAULT 0)")
               .arg(encDash);
    sql << legacyResultsDdl(true);
    sql << QStringLiteral(
               "CREATE TABLE info (id INTEGER, device_serial_number VARCHAR(8), patient_id INTEGER, "
               "last_datetime CHAR(19), patient_gender VARCHAR(20), patient_birthday VARCHAR(50), %1"
               "reset_index INTEGER DEFAULT 1, study_ID VARCHAR(100) DEFAULT '%2', "
               "uploaded VARCHAR(10) DEFAULT '0')")
               .arg(infoHasCustomId ? QStringLiteral("custom_id VARCHAR(20), ") : QString(), encDash);
    sql << QStringLiteral(
               "CREATE TABLE quickstart (new_user INTEGER DEFAULT 1, login_done INTEGER, cache TEXT)")
        << QStringLiteral("INSERT INTO quickstart (new_user, cache) VALUES (1, %1)").arg(sqlText(marker));
    // Only the fields named here are set; the other columns fall back to their defaults or NULL,
    // so study_ID and patient_name are what tells these rows apart.
    for (const auto& patient : patients) {
        sql << QStringLiteral(
                   "INSERT INTO patients (study_ID, patient_name, last_datetime, glasses_sphere_right, "
                   "uploaded) VALUES (%1, %2, '12/01/2026 10:00:00', '+1.25', 1)")
                   .arg(sqlText(patient.first), sqlText(patient.second));
    }
    sql << resultRows(resultCount);
    int id = 1;
    for (const InfoRow& row : info) {
        // The custom_id column and its value must appear or vanish together, each bringing its own
        // comma. For patient 7 with custom id A1 the values read (1, 'BV000001', 7, 'A1', 1, ...),
        // without the column (1, 'BV000001', 7, 1, ...). A null studyId is written as an explicit
        // NULL, which the encrypted column default does not replace.
        sql << QStringLiteral(
                   "INSERT INTO info (id, device_serial_number, patient_id, %1reset_index, study_ID) "
                   "VALUES (%2, 'BV000001', %3, %4 1, %5)")
                   .arg(infoHasCustomId ? QStringLiteral("custom_id, ") : QString())
                   .arg(id++)
                   .arg(row.patientId)
                   .arg(infoHasCustomId ? (row.customId.isNull() ? QStringLiteral("NULL,")
                                                                 : sqlText(row.customId) + QLatin1Char(','))
                                        : QString(),
                        row.studyId.isNull() ? QStringLiteral("NULL") : sqlText(row.studyId));
    }
    // A null registerValue leaves out the __migrations table altogether, whereas an empty one
    // creates it with an empty entry. The last_update column fills itself with the day the
    // statement runs, so tests cannot expect a fixed date there.
    if (!registerValue.isNull()) {
        sql << QStringLiteral("CREATE TABLE __migrations (last_migration VARCHAR(10) NOT NULL, "
                              "last_update DATE NOT NULL DEFAULT (date('now')))")
            << QStringLiteral("INSERT INTO __migrations (last_migration) VALUES (%1)")
                   .arg(sqlText(registerValue));
    }
    return sql;
}

} // namespace DbTest
