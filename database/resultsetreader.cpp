#include "resultsetreader.h"

#include "deploymentsettings.h"
#include "fieldcipher.h"
#include "sqlitestatement.h"
#include "storeddatetime.h"
#include "utf8textcache.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cstring>

namespace {
// The results in the order of the index on the sets' keys, which holds every column
// read: set by set, with no sort and no table row read.
const char* const kResultsBySet =
    "SELECT patient_id, device_serial_number, reset_index, datetime, id, "
    "study_ID, custom_id FROM results WHERE (?1 = '' OR device_serial_number = ?1) "
    "ORDER BY patient_id, device_serial_number, reset_index";
enum Column { PatientId, SerialNumber, ResetIndex, DateTime, Id, StudyId, CustomId };

// Copies the bytes into `to`, in the room it has when it has enough.
void assign(QByteArray& to, QByteArrayView from)
{
    to.resize(from.size());
    if (!from.isEmpty())
        std::memcpy(to.data(), from.data(), size_t(from.size()));
}

// A key column's value of the previous result, compared as GROUP BY compares values
// (storage class, then value; texts byte for byte). The column's type is the caller's,
// read once per row.
class KeyValue
{
public:
    using Type = SqliteStatement::Type;

    void take(const SqliteStatement& row, int column, Type type)
    {
        m_type = type;
        if (type == Type::Integer)
            m_integer = row.int64(column);
        else if (type == Type::Real)
            m_real = row.real(column);
        else if (type != Type::Null)
            assign(m_bytes, type == Type::Blob ? row.bytes(column) : row.text(column));
    }

    bool equals(const SqliteStatement& row, int column, Type type) const
    {
        if (type == Type::Integer && m_type == Type::Integer)
            return row.int64(column) == m_integer;
        if (type == Type::Text && m_type == Type::Text)
            return row.text(column) == m_bytes;
        const auto numeric = [](Type t) {
            return t == Type::Integer || t == Type::Real;
        };
        if (numeric(type) && numeric(m_type))
            return row.real(column) == (m_type == Type::Integer ? double(m_integer) : m_real);
        return type == m_type && (type == Type::Null || row.bytes(column) == m_bytes);
    }

private:
    Type m_type = Type::Null;
    qint64 m_integer = 0;
    double m_real = 0;
    QByteArray m_bytes;
};

// The key of StoredDateTime::sortable, whose order is the time order of stored dates,
// as UTF-16 code units (as QString compares them), made without a QString for the
// ASCII texts the devices write.
using SortKey = QVarLengthArray<char16_t, 32>;

void sortableKey(QByteArrayView text, SortKey* key)
{
    key->clear();
    const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return uchar(c) < 0x80; });
    if (!ascii) {
        const QString sortable = StoredDateTime::sortable(QString::fromUtf8(text));
        key->append(reinterpret_cast<const char16_t*>(sortable.utf16()), sortable.size());
        return;
    }
    // Those of QStringView::mid: an empty piece past the end, a shorter one at it.
    const auto piece = [&text, key](qsizetype from, qsizetype length) {
        for (qsizetype i = from; i < std::min(text.size(), from + length); ++i)
            key->append(char16_t(uchar(text[i])));
    };
    piece(6, 4);
    key->append(u'-');
    piece(3, 2);
    key->append(u'-');
    piece(0, 2);
    piece(10, text.size());
}

int compareKeys(const SortKey& a, const SortKey& b)
{
    return QStringView(a.constData(), a.size()).compare(QStringView(b.constData(), b.size()));
}

// The results of one set while they pass.
struct SetInPassing
{
    KeyValue patient;
    KeyValue serial;
    KeyValue reset;
    int patientId = 0;
    int resetIndex = 0;
    QByteArray serialNumber;
    bool hasDate = false;
    SortKey latestKey;
    QByteArray latestDateTime;
    bool hasNewest = false;
    qint64 newestId = 0;
    QByteArray studyId;
    QByteArray customId;
};

// A text column's bytes as the Qt driver's text of the value would have them.
void assignText(QByteArray& to, const SqliteStatement& row, int column)
{
    if (row.type(column) == SqliteStatement::Type::Real)
        to = row.textValue(column).toUtf8();
    else
        assign(to, row.text(column));
}
} // namespace

QList<ResultSetReader::ResultSet> ResultSetReader::read(const QSqlDatabase& db, const QString& serialNumber,
                                                        const QString& dateFrom, const QString& dateTo,
                                                        bool searchTexts)
{
    QList<ResultSet> sets;
    SqliteStatement row(db, kResultsBySet);
    row.bind(1, serialNumber);
    Utf8TextCache texts;
    const FieldCipher cipher(DeploymentSettings::fieldCipherPassphrase());
    Utf8TextCache decipher(&cipher);
    SortKey key;
    SetInPassing set;
    bool inSet = false;
    const auto endSet = [&] {
        if (!inSet)
            return;
        // The day of the latest date-time: the text before its first blank.
        const qsizetype blank = set.latestDateTime.indexOf(' ');
        const QByteArrayView dayBytes =
            QByteArrayView(set.latestDateTime).first(blank < 0 ? set.latestDateTime.size() : blank);
        // Its day in the sortable form, "yyyy-MM-dd", against the bounds.
        const QStringView sortableDay(set.latestKey.constData(),
                                      std::min<qsizetype>(10, set.latestKey.size()));
        if ((!dateFrom.isEmpty() && sortableDay.compare(dateFrom) < 0) ||
            (!dateTo.isEmpty() && sortableDay.compare(dateTo) > 0))
            return;
        ResultSet out{set.patientId,
                      texts(set.serialNumber),
                      set.resetIndex,
                      texts(dayBytes),
                      decipher(set.studyId),
                      set.newestId,
                      QString(),
                      QString()};
        if (searchTexts) {
            out.lastDateTime = QString::fromUtf8(set.latestDateTime);
            out.customId = QString::fromUtf8(set.customId);
        }
        sets.append(std::move(out));
    };
    while (row.next()) {
        const SqliteStatement::Type patientType = row.type(PatientId);
        const SqliteStatement::Type serialType = row.type(SerialNumber);
        const SqliteStatement::Type resetType = row.type(ResetIndex);
        if (!inSet || !set.patient.equals(row, PatientId, patientType) ||
            !set.serial.equals(row, SerialNumber, serialType) ||
            !set.reset.equals(row, ResetIndex, resetType)) {
            endSet();
            inSet = true;
            set.patient.take(row, PatientId, patientType);
            set.serial.take(row, SerialNumber, serialType);
            set.reset.take(row, ResetIndex, resetType);
            set.patientId = row.intValue(PatientId);
            set.resetIndex = row.intValue(ResetIndex);
            assignText(set.serialNumber, row, SerialNumber);
            set.hasDate = false;
            set.latestKey.clear();
            set.latestDateTime.clear();
            set.hasNewest = false;
        }
        // The latest date-time, the first of equal ones, in the text SQLite gives; a NULL
        // date takes no part. A text equal to the latest is no later than it.
        if (!row.isNull(DateTime)) {
            const QByteArrayView dateTime = row.text(DateTime);
            if (!set.hasDate || dateTime != set.latestDateTime) {
                sortableKey(dateTime, &key);
                if (!set.hasDate || compareKeys(key, set.latestKey) > 0) {
                    set.hasDate = true;
                    set.latestKey = key;
                    assign(set.latestDateTime, dateTime);
                }
            }
        }
        const qint64 id = row.int64(Id);
        if (!set.hasNewest || id > set.newestId) {
            set.hasNewest = true;
            set.newestId = id;
            assignText(set.studyId, row, StudyId);
            if (searchTexts)
                assignText(set.customId, row, CustomId);
        }
    }
    endSet();
    if (!row.ok())
        return {};
    // Ids are unique, so the order is total.
    std::sort(sets.begin(), sets.end(),
              [](const ResultSet& a, const ResultSet& b) { return a.newestId > b.newestId; });
    return sets;
}
