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
// read: set by set, with no sort and no table row read. The custom id is read only
// for a search, and the serial number is tested only when one is asked for.
QByteArray resultsBySet(bool bySerialNumber, bool searchTexts)
{
    QByteArray sql = "SELECT patient_id, device_serial_number, reset_index, datetime, id, study_ID";
    if (searchTexts)
        sql += ", custom_id";
    sql += " FROM results";
    if (bySerialNumber)
        sql += " WHERE device_serial_number = ?1";
    return sql + " ORDER BY patient_id, device_serial_number, reset_index";
}
enum Column { PatientId, SerialNumber, ResetIndex, DateTime, Id, StudyId, CustomId };

// Copies the bytes into `to`, in the room it has when it has enough.
void assign(QByteArray& to, QByteArrayView from)
{
    to.resize(from.size());
    if (!from.isEmpty())
        std::memcpy(to.data(), from.data(), size_t(from.size()));
}

// A text column's bytes as the Qt driver's text of the value would have them.
void assignText(QByteArray& to, const SqliteStatement& row, int column)
{
    const SqliteStatement::Value value = row.column(column);
    if (value.type() == SqliteStatement::Type::Real)
        to = row.textValue(column).toUtf8();
    else
        assign(to, value.text());
}

// A key column's value of the previous result, compared as GROUP BY compares values
// (storage class, then value; texts byte for byte). The column's type is the caller's,
// read once per row.
class KeyValue
{
public:
    using Type = SqliteStatement::Type;

    void take(const SqliteStatement::Value& value, Type type)
    {
        m_type = type;
        if (type == Type::Integer)
            m_integer = value.int64();
        else if (type == Type::Real)
            m_real = value.real();
        else if (type != Type::Null)
            assign(m_bytes, type == Type::Blob ? value.bytes() : value.text());
    }

    // The value taken as SqliteStatement::intValue reads it, without reading it again.
    int intValue(const SqliteStatement& row, int column) const
    {
        if (m_type == Type::Integer)
            return int(m_integer);
        return m_type == Type::Null ? 0 : row.intValue(column);
    }

    // The text taken as the Qt driver's text of the value would have it (see
    // assignText), without reading it again.
    void assignText(QByteArray& to, const SqliteStatement& row, int column) const
    {
        if (m_type == Type::Text)
            assign(to, m_bytes);
        else
            ::assignText(to, row, column);
    }

    bool equals(const SqliteStatement::Value& value, Type type) const
    {
        if (type == Type::Integer && m_type == Type::Integer)
            return value.int64() == m_integer;
        if (type == Type::Text && m_type == Type::Text)
            return value.text() == m_bytes;
        const auto numeric = [](Type t) {
            return t == Type::Integer || t == Type::Real;
        };
        if (numeric(type) && numeric(m_type))
            return value.real() == (m_type == Type::Integer ? double(m_integer) : m_real);
        return type == m_type && (type == Type::Null || value.bytes() == m_bytes);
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

bool isAscii(QByteArrayView text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return uchar(c) < 0x80; });
}

void sortableKey(QByteArrayView text, SortKey* key)
{
    key->clear();
    if (!isAscii(text)) {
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

// Whether `a` is later than `b` in the order of their sortable keys. Two ASCII texts
// of at least a whole day each have their pieces at the same places, so the keys
// compare as the pieces' bytes do (ASCII bytes in the order of their UTF-16 units);
// any other pair through the keys themselves.
bool isLater(QByteArrayView a, QByteArrayView b, SortKey* aKey, SortKey* bKey)
{
    if (a.size() >= 10 && b.size() >= 10 && isAscii(a) && isAscii(b)) {
        for (const auto& [from, length] : {std::pair(6, 4), std::pair(3, 2), std::pair(0, 2)}) {
            const int order = std::memcmp(a.data() + from, b.data() + from, size_t(length));
            if (order != 0)
                return order > 0;
        }
        return a.sliced(10).compare(b.sliced(10)) > 0;
    }
    sortableKey(a, aKey);
    sortableKey(b, bKey);
    return compareKeys(*aKey, *bKey) > 0;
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
    QByteArray latestDateTime;
    bool hasNewest = false;
    qint64 newestId = 0;
    QByteArray studyId;
    QByteArray customId;
};

} // namespace

QList<ResultSetReader::ResultSet> ResultSetReader::read(const QSqlDatabase& db, const QString& serialNumber,
                                                        const QString& dateFrom, const QString& dateTo,
                                                        bool searchTexts)
{
    QList<ResultSet> sets;
    SqliteStatement row(db, resultsBySet(!serialNumber.isEmpty(), searchTexts));
    if (!serialNumber.isEmpty())
        row.bind(1, serialNumber);
    Utf8TextCache texts;
    const FieldCipher cipher(DeploymentSettings::fieldCipherPassphrase());
    Utf8TextCache decipher(&cipher);
    SortKey key;
    SortKey latestKey;
    SetInPassing set;
    bool inSet = false;
    const bool bounded = !dateFrom.isEmpty() || !dateTo.isEmpty();
    const auto endSet = [&] {
        if (!inSet)
            return;
        if (bounded) {
            // Its day in the sortable form, "yyyy-MM-dd", against the bounds; none
            // without a date.
            if (set.hasDate)
                sortableKey(set.latestDateTime, &latestKey);
            else
                latestKey.clear();
            const QStringView sortableDay(latestKey.constData(), std::min<qsizetype>(10, latestKey.size()));
            if ((!dateFrom.isEmpty() && sortableDay.compare(dateFrom) < 0) ||
                (!dateTo.isEmpty() && sortableDay.compare(dateTo) > 0))
                return;
        }
        // The day of the latest date-time: the text before its first blank.
        const qsizetype blank = set.latestDateTime.indexOf(' ');
        const QByteArrayView dayBytes =
            QByteArrayView(set.latestDateTime).first(blank < 0 ? set.latestDateTime.size() : blank);
        ResultSet& out = sets.emplace_back();
        out.patientId = set.patientId;
        out.serialNumber = texts(set.serialNumber);
        out.resetIndex = set.resetIndex;
        out.day = texts(dayBytes);
        out.studyId = decipher(set.studyId);
        out.newestId = set.newestId;
        if (searchTexts) {
            out.lastDateTime = QString::fromUtf8(set.latestDateTime);
            out.customId = QString::fromUtf8(set.customId);
        }
    };
    while (row.next()) {
        const SqliteStatement::Value patient = row.column(PatientId);
        const SqliteStatement::Value serial = row.column(SerialNumber);
        const SqliteStatement::Value reset = row.column(ResetIndex);
        const SqliteStatement::Type patientType = patient.type();
        const SqliteStatement::Type serialType = serial.type();
        const SqliteStatement::Type resetType = reset.type();
        if (!inSet || !set.patient.equals(patient, patientType) || !set.serial.equals(serial, serialType) ||
            !set.reset.equals(reset, resetType)) {
            endSet();
            inSet = true;
            set.patient.take(patient, patientType);
            set.serial.take(serial, serialType);
            set.reset.take(reset, resetType);
            set.patientId = set.patient.intValue(row, PatientId);
            set.resetIndex = set.reset.intValue(row, ResetIndex);
            set.serial.assignText(set.serialNumber, row, SerialNumber);
            set.hasDate = false;
            set.latestDateTime.clear();
            set.hasNewest = false;
        }
        // The latest date-time, the first of equal ones, in the text SQLite gives; a NULL
        // date (no text at all) takes no part. A text equal to the latest is no later.
        const QByteArrayView dateTime = row.column(DateTime).text();
        if (dateTime.data() != nullptr &&
            (!set.hasDate ||
             (dateTime != set.latestDateTime && isLater(dateTime, set.latestDateTime, &key, &latestKey)))) {
            set.hasDate = true;
            assign(set.latestDateTime, dateTime);
        }
        const qint64 id = row.column(Id).int64();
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
