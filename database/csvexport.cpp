// The CSV export of the patient database: patientDB.csv in the patients directory, one
// line per result with its patient's columns, in the units the user chose, and the
// screening columns when the screening mode is on.
//
// The file is written through WholeSaveFile, so it is always one complete export (a failed
// export leaves the previous one), and exports run one at a time.
#include "columnnames.h"
#include "csvscreening.h"
#include "csvselection.h"
#include "dbcontroller.h"
#include "deploymentsettings.h"
#include "fieldcipher.h"
#include "projectenums.h"
#include "recordconnection.h"
#include "savedfile.h"
#include "unitdisplayconversion.h"
#include "wholesavefile.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>
#include <QSettings>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <array>
#include <optional>

namespace {
const QChar kSeparator = QLatin1Char(',');
const QString kNone = QStringLiteral("-");

QMutex& exportMutex()
{
    static QMutex mutex;
    return mutex;
}

// The screening mode of the application's settings (the "settings" folder beside the
// patients directory); off when the file does not exist.
bool screeningMode(const QString& patientsDir)
{
    const QString path = QFileInfo(patientsDir).dir().filePath(QStringLiteral("settings/settings.ini"));
    if (!QFileInfo::exists(path))
        return false;
    QSettings settings(path, QSettings::IniFormat);
    return settings.value(QStringLiteral("SCREENING/SCREENING_MODE"), false).toBool();
}

// The columns of a table in the table's own order, less those left out; none when they
// cannot be read.
QStringList tableColumns(QSqlDatabase& db, const QString& table, const QStringList& leftOut)
{
    QStringList columns;
    QSqlQuery query(db);
    // The table is one of the two the export names.
    if (!query.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table)))
        return {};
    while (query.next()) {
        const QString name = query.value(1).toString();
        if (!leftOut.contains(name))
            columns.append(name);
    }
    return columns;
}

// A column name as an SQL identifier: the names come from the database file.
QString identifier(const QString& name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

// The file numbers the Zernike coefficients from 0, the table from 1.
QString headerName(const QString& column)
{
    if (column.startsWith(QLatin1String("zk"))) {
        bool ok = false;
        const int n = column.mid(2).toInt(&ok);
        if (ok && n >= 1 && n <= 21 && column == QStringLiteral("zk%1").arg(n))
            return QStringLiteral("zk%1").arg(n - 1);
    }
    return column;
}

// A stored value as text: integers in decimal, reals with the fewest digits that read
// back the same, texts as they are, NULL as the empty text.
QString storedText(const QVariant& value)
{
    if (value.isNull())
        return QString();
    if (value.typeId() == QMetaType::Double)
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    return value.toString();
}

// A converted measurement: 6 significant digits.
QString measurementText(double value)
{
    return QString::number(value, 'g', 6);
}

// A spreadsheet would run a cell starting with one of these as a formula.
QString withoutFormula(const QString& value)
{
    if (value.startsWith(QLatin1Char('=')) || value.startsWith(QLatin1Char('+')) ||
        value.startsWith(QLatin1Char('@')))
        return QLatin1Char('\'') + value;
    return value;
}

// How the export fills a results column.
enum class Kind {
    Sphere,
    Cylinder,
    Axis,
    Se,
    KError,
    K1Mm,
    K2Mm,
    KAvgMm,
    K1Diopter,
    K2Diopter,
    KAvgDiopter,
    KCylDiopter,
    KCylAxis,
    K1Axis,
    K2Axis,
    KPupil,
    StudyId,
    Stored,
    Enciphered // of the patients columns only
};

Kind kindOf(const QString& column)
{
    static const QHash<QString, Kind> kinds{
        {QStringLiteral("sphere"), Kind::Sphere},
        {QStringLiteral("cylinder"), Kind::Cylinder},
        {QStringLiteral("axis"), Kind::Axis},
        {QStringLiteral("se"), Kind::Se},
        {QStringLiteral("k_error_type"), Kind::KError},
        {QStringLiteral("k1_mm"), Kind::K1Mm},
        {QStringLiteral("k2_mm"), Kind::K2Mm},
        {QStringLiteral("k_avg_mm"), Kind::KAvgMm},
        {QStringLiteral("k1_diopter"), Kind::K1Diopter},
        {QStringLiteral("k2_diopter"), Kind::K2Diopter},
        {QStringLiteral("k_avg_diopter"), Kind::KAvgDiopter},
        {QStringLiteral("k_cyl_diopter"), Kind::KCylDiopter},
        {QStringLiteral("k_cyl_axis"), Kind::KCylAxis},
        {QStringLiteral("k1_axis"), Kind::K1Axis},
        {QStringLiteral("k2_axis"), Kind::K2Axis},
        {QStringLiteral("k_pupil"), Kind::KPupil},
        {QStringLiteral("study_ID"), Kind::StudyId},
    };
    return kinds.value(column, Kind::Stored);
}

// One line of the file, its fields escaped as they are added.
class CsvLine
{
public:
    void add(const QString& field)
    {
        if (m_fields++ > 0)
            m_text += kSeparator;
        m_text += DbController::csvEscapeField(field, kSeparator);
    }
    void add(const QStringList& fields)
    {
        for (const QString& field : fields)
            add(field);
    }
    // Writes the line and starts the next; false when the file did not take it all.
    bool writeTo(QSaveFile& file)
    {
        m_text += QLatin1Char('\n');
        const QByteArray bytes = m_text.toUtf8();
        m_text.clear();
        m_fields = 0;
        return SavedFile::write(file, bytes);
    }

private:
    QString m_text;
    int m_fields = 0;
};

// The fields of the main query's rows: the results columns, reset_index, then the
// patients columns.
class LineBuilder
{
public:
    LineBuilder(const QStringList& resultsColumns, const QStringList& patientsColumns,
                const t_UnitDisplayOptions& options)
        : m_resultsColumns(resultsColumns)
        , m_patientsColumns(patientsColumns)
        , m_options(options)
        , m_cipher(DeploymentSettings::fieldCipherPassphrase())
    {
        m_index.fill(-1);
        for (int i = 0; i < resultsColumns.size(); ++i) {
            const Kind kind = kindOf(resultsColumns[i]);
            m_kinds.append(kind);
            if (kind != Kind::Stored)
                m_index[int(kind)] = i;
        }
        m_serialIndex = resultsColumns.indexOf(QStringLiteral("device_serial_number"));
        m_measureModeIndex = resultsColumns.indexOf(QStringLiteral("measure_mode"));
        m_patientIdIndex = resultsColumns.indexOf(QStringLiteral("patient_id"));
        for (const QString& column : patientsColumns) {
            m_patientKinds.append(column == QLatin1String("study_ID") ? Kind::StudyId
                                  : encryptedColumns.contains(column) ? Kind::Enciphered
                                                                      : Kind::Stored);
        }
    }

    int resetIndexColumn() const { return int(m_resultsColumns.size()); }
    QString serialNumber(const QSqlQuery& row) const { return value(row, m_serialIndex).toString(); }
    int patientId(const QSqlQuery& row) const { return value(row, m_patientIdIndex).toInt(); }
    int resetIndex(const QSqlQuery& row) const { return row.value(resetIndexColumn()).toInt(); }
    QString storedStudyId(const QSqlQuery& row) const
    {
        return value(row, m_index[int(Kind::StudyId)]).toString();
    }

    void appendFields(const QSqlQuery& row, CsvLine& line)
    {
        // The basic model has no keratometer and no aberrometer.
        const bool basicModel = serialNumber(row).startsWith(QLatin1Char('N'));
        // What the measure mode made, as the screens and the report show it: a
        // keratometry-only result has no refraction; a refraction-only result, or one
        // whose keratometry failed, has no keratometry.
        const int measureMode = value(row, m_measureModeIndex).toInt();
        const bool noRefraction = measureMode == ProjectEnums::K_MODE;
        const bool noKeratometry =
            measureMode == ProjectEnums::AR_MODE || value(row, m_index[int(Kind::KError)]).toInt() != 0;
        // Read as stored: the values round as the screens round them.
        double sphere = number(row, Kind::Sphere);
        double cylinder = number(row, Kind::Cylinder);
        int axis = value(row, m_index[int(Kind::Axis)]).toInt();
        double se = number(row, Kind::Se);
        DbController::applyCylinderNotation(sphere, cylinder, axis, se, m_options.cylinderNotation);
        DbController::applyAxisPrecision(axis, m_options.axisPrecision);
        for (double* v : {&sphere, &cylinder, &se})
            DbController::applyDiopterPrecision(*v, m_options.diopterPrecision);

        const double k1Mm = number(row, Kind::K1Mm);
        const double k2Mm = number(row, Kind::K2Mm);
        const double kAvgMm = number(row, Kind::KAvgMm);
        const double k1Diopter = power(k1Mm);
        const double k2Diopter = power(k2Mm);
        double kCylDiopter = k1Diopter - k2Diopter;
        int kCylAxis = value(row, m_index[int(Kind::KCylAxis)]).toInt();
        DbController::applyKerCylinderNotation(kCylDiopter, kCylAxis, m_options.cylinderNotation);
        // The plain id in both study id columns: the enciphered text beside its plain
        // form would give away the cipher's key stream.
        const QString plainStudyId = plain(storedStudyId(row));

        for (int i = 0; i < m_resultsColumns.size(); ++i) {
            const Kind kind = m_kinds[i];
            const bool keratometry = kind >= Kind::KError && kind <= Kind::KPupil;
            const bool refractionValue = kind >= Kind::Sphere && kind <= Kind::Se;
            const bool keratometryValue = kind >= Kind::K1Mm && kind <= Kind::K2Axis;
            if ((basicModel && keratometry) || (noRefraction && refractionValue) ||
                (noKeratometry && keratometryValue)) {
                line.add(kNone);
                continue;
            }
            switch (kind) {
            case Kind::Sphere:
                line.add(measurementText(sphere));
                break;
            case Kind::Cylinder:
                line.add(measurementText(cylinder));
                break;
            case Kind::Axis:
                line.add(QString::number(axis));
                break;
            case Kind::Se:
                line.add(measurementText(se));
                break;
            case Kind::K1Mm:
                line.add(measurementText(k1Mm));
                break;
            case Kind::K2Mm:
                line.add(measurementText(k2Mm));
                break;
            case Kind::KAvgMm:
                line.add(measurementText(kAvgMm));
                break;
            case Kind::K1Diopter:
                line.add(measurementText(k1Diopter));
                break;
            case Kind::K2Diopter:
                line.add(measurementText(k2Diopter));
                break;
            case Kind::KAvgDiopter:
                line.add(measurementText(power(kAvgMm)));
                break;
            case Kind::KCylDiopter:
                line.add(measurementText(kCylDiopter));
                break;
            case Kind::KCylAxis:
                line.add(QString::number(kCylAxis));
                break;
            case Kind::K1Axis:
            case Kind::K2Axis:
                line.add(QString::number(row.value(i).toInt()));
                break;
            case Kind::KError:
            case Kind::KPupil:
                line.add(storedText(row.value(i)));
                break;
            case Kind::StudyId:
                line.add(plainStudyId);
                break;
            default:
                line.add(basicModel ? DbController::getCheckedValue(storedText(row.value(i)),
                                                                    m_resultsColumns[i], true)
                                    : storedText(row.value(i)));
                break;
            }
        }
        const int firstPatientColumn = resetIndexColumn() + 1;
        for (int i = 0; i < m_patientsColumns.size(); ++i) {
            const QVariant stored = row.value(firstPatientColumn + i);
            switch (m_patientKinds[i]) {
            case Kind::StudyId:
                line.add(plainStudyId);
                break;
            case Kind::Enciphered:
                line.add(plain(stored.toString()));
                break;
            default:
                line.add(storedText(stored));
                break;
            }
        }
    }

private:
    static QVariant value(const QSqlQuery& row, int index)
    {
        return index < 0 ? QVariant() : row.value(index);
    }
    double number(const QSqlQuery& row, Kind kind) const { return value(row, m_index[int(kind)]).toDouble(); }
    // The corneal power of a radius with the export's keratometric index; 0 for none.
    double power(double radiusMm) const
    {
        return UnitDisplayConversion::cornealPower(UnitDisplayConversion::Variant::Columns, radiusMm,
                                                   m_options.keratometryIndex);
    }
    // A deciphered patient text, never a formula. Patients recur, so each stored text
    // is deciphered once.
    QString plain(const QString& stored)
    {
        auto it = m_plain.constFind(stored);
        if (it == m_plain.cend())
            it = m_plain.insert(stored, withoutFormula(m_cipher.decrypt(stored)));
        return *it;
    }

    const QStringList m_resultsColumns;
    const QStringList m_patientsColumns;
    const t_UnitDisplayOptions m_options;
    const FieldCipher m_cipher;
    QList<Kind> m_kinds;
    QList<Kind> m_patientKinds;
    std::array<int, int(Kind::Stored)> m_index{}; // the column of each kind before Stored
    int m_serialIndex = -1;
    int m_measureModeIndex = -1;
    int m_patientIdIndex = -1;
    QHash<QString, QString> m_plain;
};

// Runs a query over every result, in the order the database yields them.
bool selectResults(QSqlQuery& query, const QString& columns)
{
    query.setForwardOnly(true);
    return query.exec(
        QStringLiteral("SELECT %1 FROM results r LEFT JOIN patients p ON p.study_ID = r.study_ID")
            .arg(columns));
}
} // namespace

QString DbController::csvEscapeField(const QString& field, QChar separator)
{
    const auto special = [separator](QChar c) {
        return c == separator || c == QLatin1Char('"') || c == QLatin1Char('\n') || c == QLatin1Char('\r');
    };
    if (std::none_of(field.cbegin(), field.cend(), special))
        return field;
    return QLatin1Char('"') + QString(field).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

bool DbController::exportToCSV(QString patientsDir, t_UnitDisplayOptions options, QJsonArray selection,
                               int* fault)
{
    QMutexLocker oneAtATime(&exportMutex());

    if (fault)
        *fault = ProjectEnums::EXPORT_NOT_MADE;
    // A write the disk did not take says why; any other failure is the export's own.
    const auto notWritten = [fault](const QString& error) {
        const int cause = SavedFile::errorFault(error);
        if (fault && cause != ProjectEnums::EXPORT_NOT_WRITTEN)
            *fault = cause;
        return false;
    };
    WholeSaveFile file(patientsDir + QStringLiteral("/patientDB.csv"));
    const auto commit = [&file, &notWritten] {
        QString error;
        return SavedFile::commit(file, &error) || notWritten(error);
    };
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return notWritten(file.errorString());
    RecordConnection connection(QStringLiteral("patientDB"), patientsDir, RecordConnection::Use::Read);
    if (!connection.open())
        return false;
    QSqlDatabase& db = connection.db();

    const QStringList resultsColumns = tableColumns(
        db, QStringLiteral("results"), {QStringLiteral("pdf_counter"), QStringLiteral("reset_index")});
    const QStringList patientsColumns = tableColumns(
        db, QStringLiteral("patients"), {QStringLiteral("last_datetime"), QStringLiteral("uploaded")});
    if (resultsColumns.isEmpty() || patientsColumns.isEmpty())
        return false;

    std::optional<CsvScreening> screening;
    if (screeningMode(patientsDir))
        screening.emplace(options);

    CsvLine line;
    for (const QString& column : resultsColumns)
        line.add(headerName(column));
    line.add(patientsColumns);
    if (screening)
        line.add(screening->header());
    if (!line.writeTo(file))
        return notWritten(SavedFile::cancel(file));

    const CsvSelection chosen(selection, FieldCipher(DeploymentSettings::fieldCipherPassphrase()));
    const bool everything = selection.isEmpty();
    if (!everything && chosen.isEmpty())
        return commit(); // no usable entry: the header alone

    if (screening) {
        // The pre-pass: every covered result, for the ages, the pairs of eyes and the
        // verdicts of the result sets. Without it every result is screened alone at the
        // age of an unknown birthday.
        QStringList read{QStringLiteral("r.study_ID")};
        for (const QString& column : CsvScreening::RowReader::columnNames())
            read << (CsvScreening::RowReader::isPatientColumn(column) ? QStringLiteral("p.")
                                                                      : QStringLiteral("r.")) +
                        identifier(column);
        QSqlQuery all(db);
        if (selectResults(all, read.join(QStringLiteral(", ")))) {
            const CsvScreening::RowReader reader(all.record());
            const int studyIdColumn = 0;
            while (all.next()) {
                const CsvScreening::Row row = reader.read(all);
                if (everything || chosen.covers(row.patientId, row.serialNumber, row.resetIndex,
                                                all.value(studyIdColumn).toString()))
                    screening->addResult(row);
            }
        }
        screening->evaluateResultSets();
    }

    QStringList columns;
    for (const QString& column : resultsColumns)
        columns << QStringLiteral("r.") + identifier(column);
    columns << QStringLiteral("r.reset_index");
    for (const QString& column : patientsColumns)
        columns << QStringLiteral("p.") + identifier(column);
    QSqlQuery rows(db);
    if (!selectResults(rows, columns.join(QStringLiteral(", "))))
        return false;
    LineBuilder lines(resultsColumns, patientsColumns, options);
    std::optional<CsvScreening::RowReader> screeningReader;
    if (screening)
        screeningReader.emplace(rows.record());
    while (rows.next()) {
        if (!everything && !chosen.covers(lines.patientId(rows), lines.serialNumber(rows),
                                          lines.resetIndex(rows), lines.storedStudyId(rows)))
            continue;
        lines.appendFields(rows, line);
        if (screening)
            line.add(screening->columns(screeningReader->read(rows)));
        if (!line.writeTo(file))
            return notWritten(SavedFile::cancel(file));
    }
    return commit();
}
