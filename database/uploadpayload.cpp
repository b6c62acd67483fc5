// The result upload's side of the patient database: the reader that builds the upload
// document of the results not uploaded yet, and the writer that marks the results the
// cloud service accepted. The upload job of the facade runs each on a thread of its own.
//
// Log lines hold counts, result ids and driver texts only: never a value of a row.
#include "boundquery.h"
#include "dbcontroller.h"
#include "deploymentsettings.h"
#include "fieldcipher.h"
#include "patientage.h"
#include "recordconnection.h"
#include "sqlwritetransaction.h"

#include <QDateTime>
#include <QDebug>
#include <QJsonValue>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {
// Results per document: what one upload request carries.
constexpr int kMaxResultsPerUpload = 100;

// The reading rule of the upload: a value is absent when the row has no such column,
// when it is NULL, and when its text is empty or exactly "-". Absent is an invalid
// QVariant.
QVariant valueOrInvalid(const QSqlRecord& row, const QString& column)
{
    // Looked up by name first, so a database without the column reads as absent instead of
    // failing.
    const int index = row.indexOf(column);
    if (index < 0)
        return QVariant();
    const QVariant value = row.value(index);
    if (value.isNull())
        return QVariant();
    // The text is compared untrimmed: " " and "- " count as present. The value itself is returned
    // below, not this text, so a number keeps its stored type.
    const QString text = value.toString();
    if (text.isEmpty() || text == QLatin1String("-"))
        return QVariant();
    return value;
}

// A present value that is not a number converts to 0.
std::optional<int> optionalInt(const QSqlRecord& row, const QString& column)
{
    // Text that is not a whole number, such as "12.5", becomes 0 here, where optionalDouble()
    // gives 12.5; so the function has to suit the column.
    const QVariant value = valueOrInvalid(row, column);
    return value.isValid() ? std::optional<int>(value.toInt()) : std::nullopt;
}

std::optional<double> optionalDouble(const QSqlRecord& row, const QString& column)
{
    const QVariant value = valueOrInvalid(row, column);
    return value.isValid() ? std::optional<double>(value.toDouble()) : std::nullopt;
}

// A text column; `fallback` for NULL and the empty text.
QString text(const QSqlRecord& row, const QString& column, const QString& fallback = QString())
{
    // Unlike valueOrInvalid(), this passes a stored "-" through as text. A column the row does not
    // have reads as empty and gives the fallback.
    const QString value = row.value(column).toString();
    return value.isEmpty() ? fallback : value;
}

// A deciphered patient text, trimmed; empty when absent.
QString plainText(const QSqlRecord& row, const QString& column, const FieldCipher& cipher)
{
    // An absent value does not reach the cipher. Trimming comes after deciphering, since the
    // blanks to remove are in the plain text.
    const QVariant value = valueOrInvalid(row, column);
    return value.isValid() ? cipher.decrypt(value.toString()).trimmed() : QString();
}

// A stored date and time as the computer's local time: the document's wire form.
std::optional<qint64> localMsecsSinceEpoch(const QString& stored)
{
    if (stored.isEmpty() || stored == QLatin1String("-"))
        return std::nullopt;
    // A format must match the whole text, so at most one of the three fits. The texts carry no
    // zone and are read as local time: "01/02/2026 10:00" on a computer one hour ahead of UTC
    // gives the milliseconds of 09:00 UTC. StoredDateTime::parse() reads the same text as UTC, so
    // the results of the two must not be mixed.
    for (const char* format : {"yyyy-MM-dd HH:mm:ss", "dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy HH:mm"}) {
        const QDateTime dateTime = QDateTime::fromString(stored, QLatin1String(format));
        if (dateTime.isValid())
            return dateTime.toMSecsSinceEpoch();
    }
    return std::nullopt;
}

// An absent value is written as an explicit null, so its key stays in the document.
QJsonValue json(const std::optional<int>& value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QJsonValue json(const std::optional<double>& value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QJsonObject json(const t_UploadRx& rx)
{
    return QJsonObject{{QStringLiteral("sphere"), json(rx.sphere)},
                       {QStringLiteral("cylinder"), json(rx.cylinder)},
                       {QStringLiteral("axis"), json(rx.axis)},
                       {QStringLiteral("add"), json(rx.add)},
                       {QStringLiteral("prism"), json(rx.prism)}};
}

QJsonObject json(const t_UploadPatientInfo& info)
{
    // The texts go out as they are, even when empty; only the optional numbers can become null.
    return QJsonObject{{QStringLiteral("last_datetime"), info.last_datetime},
                       {QStringLiteral("measurements"), json(info.measurements)},
                       {QStringLiteral("country"), info.country},
                       {QStringLiteral("age"), json(info.age)},
                       {QStringLiteral("patient_gender"), json(info.patient_gender)},
                       {QStringLiteral("patient_ethnicity"), info.patient_ethnicity},
                       {QStringLiteral("eye_health_conditions"), info.eye_health_conditions},
                       {QStringLiteral("other_eye_health_conditions"), info.other_eye_health_conditions},
                       {QStringLiteral("correction_given"), json(info.correction_given)}};
}

template <typename Optional> QJsonValue jsonOrNull(const Optional& value)
{
    // For whole sections: one that was not filled becomes a single null, not an object full of
    // nulls. The json() overload for the section's type must be declared above this template or be
    // found through its argument's type.
    return value ? QJsonValue(json(*value)) : QJsonValue(QJsonValue::Null);
}

// A patient column of the result's eye: "_right" for "OD" exactly, else "_left".
QString eyeColumn(const QString& name, const QString& eye)
{
    return name + (eye == QLatin1String("OD") ? QLatin1String("_right") : QLatin1String("_left"));
}

t_UploadRx prescription(const QSqlRecord& row, const QString& prefix, const QString& eye)
{
    t_UploadRx rx;
    // The column name is prefix, field and eye together: "glasses" for "OD" reads
    // "glasses_sphere_right", and for "OS" "glasses_sphere_left".
    rx.sphere = optionalDouble(row, eyeColumn(prefix + QStringLiteral("_sphere"), eye));
    rx.cylinder = optionalDouble(row, eyeColumn(prefix + QStringLiteral("_cylinder"), eye));
    rx.axis = optionalInt(row, eyeColumn(prefix + QStringLiteral("_axis"), eye));
    rx.add = optionalDouble(row, eyeColumn(prefix + QStringLiteral("_add"), eye));
    rx.prism = optionalDouble(row, eyeColumn(prefix + QStringLiteral("_prism"), eye));
    return rx;
}

t_UploadVisualAcuityEntry visualAcuity(const QSqlRecord& row, const QString& prefix, const QString& eye,
                                       const QString& rxType)
{
    t_UploadVisualAcuityEntry entry;
    entry.rx_type = rxType;
    entry.near = optionalDouble(row, eyeColumn(prefix + QStringLiteral("_va_near"), eye));
    entry.far = optionalDouble(row, eyeColumn(prefix + QStringLiteral("_va_far"), eye));
    // The two-eye values have no column per eye, so a right and a left result of one patient carry
    // the same ones.
    entry.near_bino = optionalDouble(row, prefix + QStringLiteral("_va_near_bino"));
    entry.far_bino = optionalDouble(row, prefix + QStringLiteral("_va_far_bino"));
    return entry;
}

// The frames of one result in `table` (one of the two frame tables), each row made a
// Frame by `fill`; none, with a verbose line, when the statement fails.
template <typename Frame, typename Fill>
QList<Frame> readFrames(QSqlDatabase& db, const QString& table, int resultId, bool verbose, const char* what,
                        Fill fill)
{
    QList<Frame> frames;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // The table name goes into the text because it cannot be bound; callers pass constants. Every
    // column is selected, and `fill` picks its own by name, so a column the table does not have
    // leaves that field absent.
    if (!execBound(query,
                   QStringLiteral("SELECT * FROM %1 WHERE results_id = ? ORDER BY nframe ASC;").arg(table),
                   {resultId})) {
        if (verbose)
            qDebug().noquote() << "[DbController] ERROR fetching" << what << query.lastError().text();
        return frames;
    }
    while (query.next()) {
        Frame frame;
        fill(query.record(), frame);
        frames.append(frame);
    }
    return frames;
}

// The number of frames of one result stored in `table`; -1 when it cannot be counted.
int storedFrames(QSqlQuery& count, int resultId)
{
    // `count` was prepared by the caller and is run again for each result with a new id; Qt
    // numbers its placeholders from 0.
    count.bindValue(0, resultId);
    // A failure gives -1, which differs from any expected count of 0 or more, so the caller passes
    // the result over instead of sending it without knowing that it is complete.
    if (!count.exec() || !count.next())
        return -1;
    const int frames = count.value(0).toInt();
    // Ends the read, so the statement holds no lock until its next run.
    count.finish();
    return frames;
}
} // namespace

// --- The reader ---

void DbController::obtainPatientDBsToUpload()
{
    // Both lists are filled in the same order: entry n of the document is the result whose id is
    // entry n of `resultIds`. The ids let the accepted results be marked later through
    // setResultIdsToMarkUploaded().
    QJsonArray document;
    QList<int> resultIds;
    {
        // An existing file only: a first start must not leave an empty file that the
        // initialisation would then take for an old database.
        RecordConnection connection(QStringLiteral("patientDB"), m_dataDir, RecordConnection::Use::Read);
        if (!connection.open()) {
            if (m_verbose)
                qDebug() << "[DbController] ERROR opening database for upload payload build";
        } else {
            for (const t_UploadMeasurement& measurement : buildUploadMeasurements(connection.db(), resultIds))
                document.append(uploadMeasurementToJson(measurement));
        }
    }
    if (m_verbose)
        qDebug().noquote() << "[DbController] Upload payload (" << document.size() << "measurements)";
    // Emitted in every case, with empty lists when the database could not be opened or nothing is
    // ready, so the receiver can count on an answer. The block above has ended, so the connection
    // object is gone before a receiver runs.
    emit sendDatabaseToUploadToMainController(document, resultIds);
}

QList<t_UploadMeasurement> DbController::buildUploadMeasurements(QSqlDatabase& db,
                                                                 QList<int>& resultIds) const
{
    // Cleared so that ids left by the caller cannot shift the pairing with the returned
    // measurements.
    resultIds.clear();
    QList<t_UploadMeasurement> measurements;
    // The left join keeps results without a patient, whose patient columns are then NULL. Both
    // tables have a study_ID and a lookup by name finds the first match, the results column, so
    // the patient's own is selected again as patient_study_ID. A row whose `uploaded` is NULL is
    // not selected, as the comparison is then not true.
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // Every pending result is a candidate, oldest first: results whose frames are still
    // missing are passed over, so they never keep newer complete ones from being sent.
    if (!query.exec(QStringLiteral("SELECT r.*, p.*, p.study_ID AS patient_study_ID FROM results r "
                                   "LEFT JOIN patients p ON r.study_ID = p.study_ID "
                                   "WHERE r.uploaded != 1 ORDER BY r.id ASC"))) {
        if (m_verbose)
            qDebug().noquote() << "[DbController] ERROR executing upload payload join query:"
                               << query.lastError().text();
        return measurements;
    }
    // Prepared once, outside the loop, because they run for nearly every candidate row.
    QSqlQuery abeCount(db);
    QSqlQuery kerCount(db);
    abeCount.prepare(QStringLiteral("SELECT COUNT(*) FROM aberrometry_db WHERE results_id = ?"));
    kerCount.prepare(QStringLiteral("SELECT COUNT(*) FROM keratometry_db WHERE results_id = ?"));
    // Pairs each count statement with the results column that states how many frames there should
    // be. The pointers refer to the two queries above, which outlive the table.
    const struct
    {
        QSqlQuery* count;
        QString expectedColumn;
        const char* incomplete;
    } checks[] = {{&abeCount, QStringLiteral("expected_abe_count"), "- ABE frames incomplete:"},
                  {&kerCount, QStringLiteral("expected_ker_count"), "- KER frames incomplete:"}};

    // The size is tested first, so no further row is read once the document is full. Rows passed
    // over do not use up the limit: of 150 pending results with 60 incomplete, the other 90 are
    // sent.
    while (measurements.size() < kMaxResultsPerUpload && query.next()) {
        const QSqlRecord row = query.record();
        const int resultId = row.value(QStringLiteral("id")).toInt();
        bool complete = true;
        for (const auto& check : checks) {
            const QVariant expected = row.value(check.expectedColumn);
            // Without a stated count there is nothing to compare with, and this kind of frame does
            // not hold the result back. listResultsWithPendingFrames() differs here: it puts a
            // default count in place of NULL.
            if (expected.isNull())
                continue;
            const int stored = storedFrames(*check.count, resultId);
            // The counts must be equal: 28 stored of 30 expected holds the result back, 0 of 0
            // lets it pass.
            if (stored == expected.toInt())
                continue;
            if (m_verbose)
                qDebug().noquote() << "[DbController] Skipping upload for result" << resultId
                                   << check.incomplete << stored << "/" << expected.toInt();
            complete = false;
            // One incomplete kind decides, so the other count is not run.
            break;
        }
        if (!complete)
            continue;
        // Id and measurement are added together, which keeps the two lists in step.
        resultIds.append(resultId);
        measurements.append(buildUploadMeasurement(db, row));
    }
    return measurements;
}

QList<t_UploadAberrometryFrame> DbController::fetchAberrometryFrames(QSqlDatabase& db, int resultId) const
{
    return readFrames<t_UploadAberrometryFrame>(
        db, QStringLiteral("aberrometry_db"), resultId, m_verbose,
        "aberrometry_db frames:", [](const QSqlRecord& row, t_UploadAberrometryFrame& frame) {
            frame.frame = optionalInt(row, QStringLiteral("nframe"));
            frame.m = optionalDouble(row, QStringLiteral("m"));
            frame.j0 = optionalDouble(row, QStringLiteral("j0"));
            frame.j45 = optionalDouble(row, QStringLiteral("j45"));
            frame.m_chern = optionalDouble(row, QStringLiteral("m_chern"));
            // From here the names change: the frame table's pupil and centre columns become the
            // spot size and spot centre of the document.
            frame.spot_size = optionalDouble(row, QStringLiteral("pupil"));
            frame.spot_center_x = optionalDouble(row, QStringLiteral("x_center"));
            frame.spot_center_y = optionalDouble(row, QStringLiteral("y_center"));
            frame.num_spots = optionalInt(row, QStringLiteral("num_spots"));
        });
}

QList<t_UploadKeratometryFrame> DbController::fetchKeratometryFrames(QSqlDatabase& db, int resultId) const
{
    // The field names are those of the document and differ in places from the columns, as with
    // ext_Std, which is read from ext_std.
    return readFrames<t_UploadKeratometryFrame>(
        db, QStringLiteral("keratometry_db"), resultId, m_verbose,
        "keratometry_db frames:", [](const QSqlRecord& row, t_UploadKeratometryFrame& frame) {
            frame.frame = optionalInt(row, QStringLiteral("nframe"));
            frame.distance = optionalDouble(row, QStringLiteral("distance"));
            frame.hint = optionalDouble(row, QStringLiteral("hint"));
            frame.hext = optionalDouble(row, QStringLiteral("hext"));
            frame.ext_Std = optionalDouble(row, QStringLiteral("ext_std"));
            frame.or_center_x = optionalDouble(row, QStringLiteral("or_center_x"));
            frame.or_center_y = optionalDouble(row, QStringLiteral("or_center_y"));
            frame.ir_center_x = optionalDouble(row, QStringLiteral("ir_center_x"));
            frame.ir_center_y = optionalDouble(row, QStringLiteral("ir_center_y"));
            frame.kavg = optionalDouble(row, QStringLiteral("kavg"));
            frame.k1 = optionalDouble(row, QStringLiteral("k1"));
            frame.k2 = optionalDouble(row, QStringLiteral("k2"));
            frame.angle = optionalInt(row, QStringLiteral("angle"));
        });
}

QList<t_UploadPupilFrame> DbController::fetchPupilFrames(QSqlDatabase& db, int resultId) const
{
    // Reads the same table as fetchKeratometryFrames(), with other columns: one stored row
    // supplies a frame to both lists, under the same frame number.
    return readFrames<t_UploadPupilFrame>(
        db, QStringLiteral("keratometry_db"), resultId, m_verbose,
        "pupil frames from keratometry_db:", [](const QSqlRecord& row, t_UploadPupilFrame& frame) {
            frame.frame = optionalInt(row, QStringLiteral("nframe"));
            frame.pupil_size = optionalDouble(row, QStringLiteral("pupil_size"));
            frame.x_center = optionalDouble(row, QStringLiteral("pupil_x_center"));
            frame.y_center = optionalDouble(row, QStringLiteral("pupil_y_center"));
        });
}

t_UploadMeasurement DbController::buildUploadMeasurement(QSqlDatabase& db, const QSqlRecord& row) const
{
    // Maps one row of the joined query to the document's sections and runs three more queries for
    // the frames. The row must come from the query in buildUploadMeasurements(), since
    // patient_study_ID exists only as an alias there.
    t_UploadMeasurement m;
    const int resultId = row.value(QStringLiteral("id")).toInt();
    m.eye = text(row, QStringLiteral("eye"));
    m.device_sn = text(row, QStringLiteral("device_serial_number"));
    // The patient's study id, not the one of the result: it is empty when the join found no
    // patient.
    m.study_id = text(row, QStringLiteral("patient_study_ID"));
    m.patient_id = optionalInt(row, QStringLiteral("patient_id"));
    m.datetime = localMsecsSinceEpoch(text(row, QStringLiteral("datetime")));
    m.measurement_number = optionalInt(row, QStringLiteral("measurement_number"));
    m.softwareVersion = text(row, QStringLiteral("softwareVersion"), QStringLiteral("-"));
    // Five parts joined by "#", with 0 for an absent number and nothing for an absent text, so the
    // number of separators the key adds is fixed: "1700000000000#SN1#S7#12#3", or
    // "1700000000000#SN1##12#3" without a patient. The date part comes from local time, so the key
    // also depends on the computer's time zone.
    m.measure_key = QStringList{QString::number(m.datetime.value_or(0)), m.device_sn, m.study_id,
                                QString::number(m.patient_id.value_or(0)),
                                QString::number(m.measurement_number.value_or(0))}
                        .join(QLatin1Char('#'));

    auto& r = m.refraction;
    r.frame_rate = optionalInt(row, QStringLiteral("abe_cam_frame_rate"));
    r.acq_time = optionalInt(row, QStringLiteral("acq_time"));
    r.sphere = optionalDouble(row, QStringLiteral("sphere"));
    r.cylinder = optionalDouble(row, QStringLiteral("cylinder"));
    r.axis = optionalInt(row, QStringLiteral("axis"));
    r.m = optionalDouble(row, QStringLiteral("m"));
    r.j0 = optionalDouble(row, QStringLiteral("j0"));
    r.j45 = optionalDouble(row, QStringLiteral("j45"));
    r.pupil = optionalDouble(row, QStringLiteral("pupil"));
    r.x_center = optionalDouble(row, QStringLiteral("x_center"));
    r.y_center = optionalDouble(row, QStringLiteral("y_center"));
    r.num_spots = optionalInt(row, QStringLiteral("num_spots"));
    r.m_chern = optionalDouble(row, QStringLiteral("m_chern"));
    // The columns count from 1 and the array from 0: zk[0] is read from "zk1".
    for (int i = 0; i < int(r.zk.size()); ++i)
        r.zk[i] = optionalDouble(row, QStringLiteral("zk%1").arg(i + 1));
    r.is_fogging = optionalInt(row, QStringLiteral("is_fogging"));
    r.frames_data = fetchAberrometryFrames(db, resultId);

    auto& k = m.keratometry;
    k.frame_rate = optionalInt(row, QStringLiteral("ker_cam_frame_rate"));
    // acq_time is a single column of the result and is repeated in the refraction, keratometry and
    // pupil sections.
    k.acq_time = optionalInt(row, QStringLiteral("acq_time"));
    k.k1_mm = optionalDouble(row, QStringLiteral("k1_mm"));
    k.k2_mm = optionalDouble(row, QStringLiteral("k2_mm"));
    k.k1_diopter = optionalDouble(row, QStringLiteral("k1_diopter"));
    k.k2_diopter = optionalDouble(row, QStringLiteral("k2_diopter"));
    k.k1_axis = optionalInt(row, QStringLiteral("k1_axis"));
    k.k2_axis = optionalInt(row, QStringLiteral("k2_axis"));
    k.k_avg_mm = optionalDouble(row, QStringLiteral("k_avg_mm"));
    k.k_avg_diopter = optionalDouble(row, QStringLiteral("k_avg_diopter"));
    k.k_cyl_diopter = optionalDouble(row, QStringLiteral("k_cyl_diopter"));
    k.k_cyl_axis = optionalInt(row, QStringLiteral("k_cyl_axis"));
    k.K_distance = optionalDouble(row, QStringLiteral("k_distance"));
    k.frames_data = fetchKeratometryFrames(db, resultId);

    auto& p = m.pupil;
    // The pupil section shares the frame rate of the keratometry camera, as its frames come from
    // the keratometry table too.
    p.frame_rate = optionalInt(row, QStringLiteral("ker_cam_frame_rate"));
    p.acq_time = optionalInt(row, QStringLiteral("acq_time"));
    p.k_pupil = optionalDouble(row, QStringLiteral("k_pupil"));
    p.k_pupil_max = optionalDouble(row, QStringLiteral("k_pupil_max"));
    p.k_pupil_min = optionalDouble(row, QStringLiteral("k_pupil_min"));
    p.k_pupil_std = optionalDouble(row, QStringLiteral("k_pupil_std"));
    p.frames_data = fetchPupilFrames(db, resultId);

    // Without a matching patient, or with "-" as the study id, the patient sections stay unfilled.
    // In the document the optional ones then become null, while the visual acuity becomes an empty
    // array.
    if (valueOrInvalid(row, QStringLiteral("patient_study_ID")).isValid()) {
        m.subjective = buildSubjective(row, m.eye);
        m.glasses = buildGlasses(row, m.eye);
        m.visualAcuity = buildVisualAcuity(row, m.eye);
        m.patientInfo = buildPatientInfo(db, row);
    }
    return m;
}

t_UploadRx DbController::buildSubjective(const QSqlRecord& row, const QString& eye)
{
    return prescription(row, QStringLiteral("subjective"), eye);
}

t_UploadRx DbController::buildGlasses(const QSqlRecord& row, const QString& eye)
{
    return prescription(row, QStringLiteral("glasses"), eye);
}

QList<t_UploadVisualAcuityEntry> DbController::buildVisualAcuity(const QSqlRecord& row, const QString& eye)
{
    // Two entries in this order, even when their values are absent; `rx_type` tells them apart.
    return {visualAcuity(row, QStringLiteral("glasses"), eye, QStringLiteral("GLASSES")),
            visualAcuity(row, QStringLiteral("subjective"), eye, QStringLiteral("SUBJECTIVE"))};
}

t_UploadPatientInfo DbController::buildPatientInfo(QSqlDatabase& db, const QSqlRecord& row)
{
    // Country, birthday and ethnicity are stored enciphered and go through plainText(); the other
    // texts are stored plain and are read with text(). A column moved from one kind to the other
    // needs its reader changed here.
    const FieldCipher cipher(DeploymentSettings::fieldCipherPassphrase());
    t_UploadPatientInfo info;
    info.last_datetime = text(row, QStringLiteral("last_datetime"), QStringLiteral("-"));

    // Counts the patient's results whether uploaded or not, so the number is a total and not the
    // size of this upload. If the query fails the field stays unset and is sent as null.
    QSqlQuery count(db);
    if (execBound(count, QStringLiteral("SELECT COUNT(*) FROM results WHERE study_ID = ?;"),
                  {row.value(QStringLiteral("patient_study_ID"))}) &&
        count.next())
        info.measurements = count.value(0).toInt();

    info.country = plainText(row, QStringLiteral("country"), cipher);
    // Only the age is kept: the deciphered birthday does not enter the structure, and so not the
    // document.
    info.age = PatientAge::years(plainText(row, QStringLiteral("patient_birthday"), cipher));
    // The stored gender is text ("Male", "Female", "Other") for which no number is
    // agreed yet: only a number is sent, anything else as null.
    bool isNumber = false;
    // An absent value and a text such as "Male" both leave isNumber false; a stored "2" is sent as
    // 2.
    const int gender = valueOrInvalid(row, QStringLiteral("patient_gender")).toInt(&isNumber);
    if (isNumber)
        info.patient_gender = gender;
    info.patient_ethnicity = plainText(row, QStringLiteral("patient_ethnicity"), cipher);
    info.eye_health_conditions = text(row, QStringLiteral("eye_health_conditions"));
    info.other_eye_health_conditions =
        text(row, QStringLiteral("other_eye_health_conditions"), QStringLiteral("-"));
    info.correction_given = optionalInt(row, QStringLiteral("correction_given"));
    return info;
}

QJsonObject DbController::uploadMeasurementToJson(const t_UploadMeasurement& m)
{
    // The keys from here on are the wire names the receiver reads, so renaming one changes the
    // document even where the C++ field keeps its name.
    const auto& r = m.refraction;
    QJsonArray abeFrames;
    for (const t_UploadAberrometryFrame& f : r.frames_data) {
        abeFrames.append(QJsonObject{{QStringLiteral("frame"), json(f.frame)},
                                     {QStringLiteral("m"), json(f.m)},
                                     {QStringLiteral("j0"), json(f.j0)},
                                     {QStringLiteral("j45"), json(f.j45)},
                                     {QStringLiteral("m_chern"), json(f.m_chern)},
                                     {QStringLiteral("spot_size"), json(f.spot_size)},
                                     {QStringLiteral("spot_center_x"), json(f.spot_center_x)},
                                     {QStringLiteral("spot_center_y"), json(f.spot_center_y)},
                                     {QStringLiteral("num_spots"), json(f.num_spots)}});
    }
    // Not const, unlike the other sections: the numbered zk values are inserted after it is built.
    QJsonObject refraction{{QStringLiteral("frame_rate"), json(r.frame_rate)},
                           {QStringLiteral("acq_time"), json(r.acq_time)},
                           {QStringLiteral("sphere"), json(r.sphere)},
                           {QStringLiteral("cylinder"), json(r.cylinder)},
                           {QStringLiteral("axis"), json(r.axis)},
                           {QStringLiteral("m"), json(r.m)},
                           {QStringLiteral("j0"), json(r.j0)},
                           {QStringLiteral("j45"), json(r.j45)},
                           {QStringLiteral("pupil"), json(r.pupil)},
                           {QStringLiteral("x_center"), json(r.x_center)},
                           {QStringLiteral("y_center"), json(r.y_center)},
                           {QStringLiteral("num_spots"), json(r.num_spots)},
                           {QStringLiteral("m_chern"), json(r.m_chern)},
                           {QStringLiteral("is_fogging"), json(r.is_fogging)},
                           {QStringLiteral("frames_data"), abeFrames}};
    // Shifts the index back, so zk[0] leaves under "zk1", the name of the column it was read from.
    for (int i = 0; i < int(r.zk.size()); ++i)
        refraction.insert(QStringLiteral("zk%1").arg(i + 1), json(r.zk[i]));

    const auto& k = m.keratometry;
    QJsonArray kerFrames;
    for (const t_UploadKeratometryFrame& f : k.frames_data) {
        kerFrames.append(QJsonObject{{QStringLiteral("frame"), json(f.frame)},
                                     {QStringLiteral("distance"), json(f.distance)},
                                     {QStringLiteral("hint"), json(f.hint)},
                                     {QStringLiteral("hext"), json(f.hext)},
                                     {QStringLiteral("ext_Std"), json(f.ext_Std)},
                                     {QStringLiteral("or_center_x"), json(f.or_center_x)},
                                     {QStringLiteral("or_center_y"), json(f.or_center_y)},
                                     {QStringLiteral("ir_center_x"), json(f.ir_center_x)},
                                     {QStringLiteral("ir_center_y"), json(f.ir_center_y)},
                                     {QStringLiteral("kavg"), json(f.kavg)},
                                     {QStringLiteral("k1"), json(f.k1)},
                                     {QStringLiteral("k2"), json(f.k2)},
                                     {QStringLiteral("angle"), json(f.angle)}});
    }
    // Some keys differ from their columns in case: "K_distance" here is read from k_distance.
    const QJsonObject keratometry{{QStringLiteral("frame_rate"), json(k.frame_rate)},
                                  {QStringLiteral("acq_time"), json(k.acq_time)},
                                  {QStringLiteral("k1_mm"), json(k.k1_mm)},
                                  {QStringLiteral("k2_mm"), json(k.k2_mm)},
                                  {QStringLiteral("k1_diopter"), json(k.k1_diopter)},
                                  {QStringLiteral("k2_diopter"), json(k.k2_diopter)},
                                  {QStringLiteral("k1_axis"), json(k.k1_axis)},
                                  {QStringLiteral("k2_axis"), json(k.k2_axis)},
                                  {QStringLiteral("k_avg_mm"), json(k.k_avg_mm)},
                                  {QStringLiteral("k_avg_diopter"), json(k.k_avg_diopter)},
                                  {QStringLiteral("k_cyl_diopter"), json(k.k_cyl_diopter)},
                                  {QStringLiteral("k_cyl_axis"), json(k.k_cyl_axis)},
                                  {QStringLiteral("K_distance"), json(k.K_distance)},
                                  {QStringLiteral("frames_data"), kerFrames}};

    const auto& p = m.pupil;
    QJsonArray pupilFrames;
    for (const t_UploadPupilFrame& f : p.frames_data) {
        pupilFrames.append(QJsonObject{{QStringLiteral("frame"), json(f.frame)},
                                       {QStringLiteral("pupil_size"), json(f.pupil_size)},
                                       {QStringLiteral("x_center"), json(f.x_center)},
                                       {QStringLiteral("y_center"), json(f.y_center)}});
    }
    const QJsonObject pupil{{QStringLiteral("frame_rate"), json(p.frame_rate)},
                            {QStringLiteral("acq_time"), json(p.acq_time)},
                            {QStringLiteral("k_pupil"), json(p.k_pupil)},
                            {QStringLiteral("k_pupil_max"), json(p.k_pupil_max)},
                            {QStringLiteral("k_pupil_min"), json(p.k_pupil_min)},
                            {QStringLiteral("k_pupil_std"), json(p.k_pupil_std)},
                            {QStringLiteral("frames_data"), pupilFrames}};

    QJsonArray visualAcuity;
    for (const t_UploadVisualAcuityEntry& entry : m.visualAcuity) {
        visualAcuity.append(QJsonObject{{QStringLiteral("rx_type"), entry.rx_type},
                                        {QStringLiteral("near"), json(entry.near)},
                                        {QStringLiteral("far"), json(entry.far)},
                                        {QStringLiteral("near_bino"), json(entry.near_bino)},
                                        {QStringLiteral("far_bino"), json(entry.far_bino)}});
    }

    // Patient sections that were not filled become null through jsonOrNull(). The date passes
    // through a double, which holds whole numbers exactly up to 2^53, about 9.0e15; present-day
    // times are about 1.7e12 milliseconds.
    return QJsonObject{
        {QStringLiteral("measure_key"), m.measure_key},
        {QStringLiteral("device_sn"), m.device_sn},
        {QStringLiteral("study_id"), m.study_id},
        {QStringLiteral("patient_id"), json(m.patient_id)},
        // A whole number of milliseconds, written as a JSON number.
        {QStringLiteral("datetime"), m.datetime ? QJsonValue(double(*m.datetime)) : QJsonValue()},
        {QStringLiteral("eye"), m.eye},
        {QStringLiteral("measurement_number"), json(m.measurement_number)},
        {QStringLiteral("softwareVersion"), m.softwareVersion},
        {QStringLiteral("refraction"), refraction},
        {QStringLiteral("keratometry"), keratometry},
        {QStringLiteral("pupil"), pupil},
        {QStringLiteral("subjective"), jsonOrNull(m.subjective)},
        {QStringLiteral("glasses"), jsonOrNull(m.glasses)},
        {QStringLiteral("visualAcuity"), visualAcuity},
        {QStringLiteral("patientInfo"), jsonOrNull(m.patientInfo)},
    };
}

// --- The writer ---

void DbController::setResultIdsToMarkUploaded(const QList<int>& resultIds)
{
    // Replaces the earlier list and must be called before markUploadedPatientResults(), which
    // takes its ids from here. The list is not cleared after the run.
    m_resultIdsToMarkUploaded = resultIds;
}

void DbController::markUploadedPatientResults()
{
    // Besides saving the work, this keeps markUploaded() from building its statements with an
    // empty list of placeholders.
    if (m_resultIdsToMarkUploaded.isEmpty()) {
        if (m_verbose)
            qDebug() << "[DbController] No result ids to mark as uploaded.";
        emit markUploadedPatientResultsFinished();
        return;
    }
    {
        // Waits for a synchronisation's write lock instead of failing at once, so
        // accepted results are not sent again.
        RecordConnection connection(QStringLiteral("patientDB_Update"), m_dataDir,
                                    RecordConnection::Use::Concurrent);
        if (m_verbose)
            qDebug() << "[DbController] Opening DB to mark uploaded results";
        if (!connection.open()) {
            if (m_verbose)
                qDebug() << "[DbController] ERROR opening database";
        } else {
            // The outcome is not passed on: after a failure the results stay unmarked and the next
            // buildUploadMeasurements() selects them again.
            markUploaded(connection.db());
        }
    }
    if (m_verbose)
        qDebug() << "[DbController] Closed DB after marking uploaded results.";
    // Emitted once on every path, so it says that the run has ended, not that the results were
    // marked.
    emit markUploadedPatientResultsFinished();
}

bool DbController::markUploaded(QSqlDatabase& db) const
{
    QVariantList ids;
    for (const int id : m_resultIdsToMarkUploaded)
        ids.append(id);
    // One placeholder per id: three ids give "?,?,?". The same text and the same list of values
    // serve all three statements.
    const QString placeholders = QStringList(ids.size(), QStringLiteral("?")).join(QLatin1Char(','));
    // The mark and the two deletions belong together. Frames deleted without the mark would leave
    // a result that fails its count check and is not sent; the mark without the deletions would
    // leave frames that this upload no longer needs.
    const struct
    {
        QString sql;
        const char* failure;
    } statements[] = {
        {QStringLiteral("UPDATE results SET uploaded = 1 WHERE id IN (%1);"), "ERROR updating results:"},
        {QStringLiteral("DELETE FROM aberrometry_db WHERE results_id IN (%1);"),
         "ERROR deleting aberrometry_db frames:"},
        {QStringLiteral("DELETE FROM keratometry_db WHERE results_id IN (%1);"),
         "ERROR deleting keratometry_db frames:"},
    };

    // Declared before the queries, so each return below that comes without a commit undoes the
    // statements already run.
    SqlWriteTransaction transaction(db);
    if (!transaction.begin()) {
        if (m_verbose)
            qDebug().noquote() << "[DbController] ERROR updating results:" << transaction.lastError();
        return false;
    }
    for (const auto& statement : statements) {
        // Lives for one turn of the loop, so no statement is still open at the commit; on the
        // early return it is destroyed before the transaction rolls back.
        QSqlQuery query(db);
        if (execBound(query, statement.sql.arg(placeholders), ids))
            continue;
        if (m_verbose) {
            qDebug().noquote() << "[DbController]" << statement.failure << query.lastError().text();
            qDebug() << "[DbController] Transaction rolled back.";
        }
        return false; // the transaction rolls back
    }
    if (!transaction.commit()) {
        // commit() has already rolled back here, and lastError() still gives the reason of the
        // commit, not of the rollback.
        if (m_verbose)
            qDebug().noquote() << "[DbController] ERROR updating results:" << transaction.lastError();
        return false;
    }
    if (m_verbose)
        qDebug() << "[DbController] Results marked as uploaded and frames deleted:" << ids.size();
    return true;
}
