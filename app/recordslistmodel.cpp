/*
 * Holds the rows of a records list in m_rows and serves them to QML views through the Qt model
 * calls and to scripts as maps keyed by role name. A load enters by reset(), later rows by
 * insert(), and edits by setProperty() or setVerdicts(), which signal what changed. data() and
 * get() both read through value(), while rowOf() turns a script's map back into a row, so the
 * names there and in roleNames() must agree. hasSet() answers from a cache of keys built on
 * demand; code that changes the rows' record fields must drop or extend that cache.
 */
#include "recordslistmodel.h"

#include "screeningcontroller.h"
#include "shownrecordsmodel.h"

#include <QQmlEngine>

#include <algorithm>

// Has to run before the QML engine loads a file that imports the module.
void RecordsListModel::registerInQml()
{
    qmlRegisterType<RecordsListModel>("BrenvikSolo.Cpp.Extensions", 1, 0, "RecordsListModel");
    qmlRegisterType<ShownRecordsModel>("BrenvikSolo.Cpp.Extensions", 1, 0, "ShownRecordsModel");
}

RecordsListModel::RecordsListModel(QObject* parent)
    : QAbstractListModel(parent)
{}

int RecordsListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: only the invalid root index has rows, and a row has no children.
    return parent.isValid() ? 0 : count();
}

// rowOf() reads the same spellings, "studyID" included; map keys are case-sensitive, so a name
// changed here alone would come back from a script's map as missing.
QHash<int, QByteArray> RecordsListModel::roleNames() const
{
    return {{PatientId, "patientId"},
            {PatientName, "patientName"},
            {Date, "date"},
            {ResetIndex, "resetIndex"},
            {SerialNumber, "serialNumber"},
            {StudyId, "studyID"},
            {IsConnected, "isConnected"},
            {TextColor, "textColor"},
            {Checked, "checked"},
            {ScreeningPassed, "screeningPassed"},
            {Streamed, "streamed"}};
}

QVariant RecordsListModel::value(const Row& row, int role) const
{
    switch (role) {
    case PatientId:
        return row.record.patientId;
    case PatientName:
        return row.record.patientName;
    case Date:
        return row.record.date;
    case ResetIndex:
        return row.record.resetIndex;
    case SerialNumber:
        return row.record.serialNumber;
    case StudyId:
        return row.record.studyId;
    case IsConnected:
        return row.record.isConnected;
    case TextColor:
        return row.textColor;
    case Checked:
        return row.checked;
    case ScreeningPassed:
        return row.screeningPassed;
    case Streamed:
        return row.streamed;
    // A role outside the enum, such as Qt::DisplayRole, gives an invalid QVariant.
    default:
        return {};
    }
}

QVariant RecordsListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    return value(m_rows.at(index.row()), role);
}

void RecordsListModel::reset(QList<LogRecord> records)
{
    // The old rows go and the new ones come as a ListModel's clear and append do, so
    // that a view starts again at the top.
    const int before = count();
    // The announced range is inclusive: five rows are 0 to 4. With no rows it would be 0 to -1,
    // which beginRemoveRows does not accept.
    if (before > 0) {
        beginRemoveRows(QModelIndex(), 0, before - 1);
        m_rows.clear();
        endRemoveRows();
    }
    m_setsKnown = false;
    if (!records.isEmpty()) {
        beginInsertRows(QModelIndex(), 0, int(records.size()) - 1);
        m_rows.reserve(records.size());
        for (LogRecord& record : records) {
            // Read before the record is moved from. The colour is copied into the row, so a later
            // change of connectedColor or plainColor shows only in rows loaded after it.
            const bool connected = record.isConnected;
            m_rows.append(Row{std::move(record), connected ? m_connectedColor : m_plainColor});
        }
        endInsertRows();
    }
    // Five rows replaced by five others leave the count as it was; then only the row signals tell
    // of the load.
    if (count() != before)
        emit countChanged();
}

// A key the map lacks reads as an invalid QVariant and so becomes 0, an empty string or false;
// nothing is reported.
RecordsListModel::Row RecordsListModel::rowOf(const QVariantMap& map)
{
    Row row;
    row.record.patientId = map.value(QStringLiteral("patientId")).toInt();
    row.record.patientName = map.value(QStringLiteral("patientName")).toString();
    row.record.date = map.value(QStringLiteral("date")).toString();
    row.record.resetIndex = map.value(QStringLiteral("resetIndex")).toInt();
    row.record.serialNumber = map.value(QStringLiteral("serialNumber")).toString();
    row.record.studyId = map.value(QStringLiteral("studyID")).toString();
    row.record.isConnected = map.value(QStringLiteral("isConnected")).toBool();
    row.textColor = map.value(QStringLiteral("textColor")).toString();
    row.checked = map.value(QStringLiteral("checked")).toBool();
    row.screeningPassed = map.value(QStringLiteral("screeningPassed")).toBool();
    row.streamed = map.value(QStringLiteral("streamed")).toBool();
    return row;
}

void RecordsListModel::reset(const QVariantList& records)
{
    QList<LogRecord> rows;
    rows.reserve(records.size());
    // Only the record part is kept: a textColor or checked in the map is dropped, and the other
    // overload sets the colour anew.
    for (const QVariant& value : records)
        rows.append(rowOf(value.toMap()).record);
    reset(std::move(rows));
}

QVariantMap RecordsListModel::get(int index) const
{
    QVariantMap map;
    if (index < 0 || index >= count())
        return map;
    const QHash<int, QByteArray> names = roleNames();
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        map.insert(QString::fromLatin1(it.value()), value(m_rows.at(index), it.key()));
    return map;
}

void RecordsListModel::setProperty(int index, const QString& role, const QVariant& value)
{
    if (index < 0 || index >= count())
        return;
    Row& row = m_rows[index];
    // -1 stands for a name that no role has; the real roles start above Qt::UserRole, so the two
    // cannot be confused.
    const int key = roleNames().key(role.toLatin1(), -1);
    switch (key) {
    case TextColor:
        row.textColor = value.toString();
        break;
    case Checked:
        row.checked = value.toBool();
        break;
    case ScreeningPassed:
        row.screeningPassed = value.toBool();
        break;
    case Streamed:
        row.streamed = value.toBool();
        break;
    default:
        if (key < 0)
            return;
        // A role of the record itself.
        m_setsKnown = false;
        // The record's fields are set by a round trip: the row as a map, one entry replaced, and
        // the record read back by rowOf(), which also converts the value to the field's type. The
        // page's own fields in that map are ignored.
        QVariantMap map = get(index);
        map.insert(role, value);
        row.record = rowOf(map).record;
        break;
    }
    const QModelIndex changed = this->index(index);
    emit dataChanged(changed, changed, {key});
}

void RecordsListModel::clear()
{
    if (m_rows.isEmpty())
        return;
    beginRemoveRows(QModelIndex(), 0, count() - 1);
    m_setsKnown = false;
    m_rows.clear();
    endRemoveRows();
    emit countChanged();
}

void RecordsListModel::insert(int index, const QVariantList& rows)
{
    // An index equal to count() is allowed and appends. An empty list must stop here, since it
    // would announce a range that ends before it starts.
    if (index < 0 || index > count() || rows.isEmpty())
        return;
    // With five rows, index 2 and three new ones, this announces rows 2 to 4, and the old row 2
    // ends up at 5.
    beginInsertRows(QModelIndex(), index, index + int(rows.size()) - 1);
    QList<Row> added;
    added.reserve(rows.size());
    for (const QVariant& value : rows) {
        added.append(rowOf(value.toMap()));
        // A cache already built is extended, which spares hasSet() a pass over all rows. One not
        // built is left alone, as hasSet() will read the new rows from m_rows.
        if (m_setsKnown) {
            const LogRecord& record = added.last().record;
            m_sets.insert(setKey(record.patientId, record.serialNumber, record.resetIndex));
        }
    }
    // Opens the gap in one step, with default rows that the move below overwrites, so the rows
    // behind it shift once and not once per new row.
    m_rows.insert(index, added.size(), Row());
    std::move(added.begin(), added.end(), m_rows.begin() + index);
    endInsertRows();
    emit countChanged();
}

QVariantList RecordsListModel::screeningRecords() const
{
    static const QVariantMap allKeys{{QStringLiteral("patientId"), QVariant()},
                                     {QStringLiteral("resetIndex"), QVariant()},
                                     {QStringLiteral("screeningPassed"), QVariant()},
                                     {QStringLiteral("serialNumber"), QVariant()},
                                     {QStringLiteral("studyID"), QVariant()}};
    QVariantList records;
    records.reserve(m_rows.size());
    for (const Row& row : m_rows) {
        // Copying a map with its keys in place spares five keyed inserts per row. The values are
        // then written by position, so a key added to or renamed in allKeys can shift them, and
        // the assignments must follow its sorted order.
        QVariantMap record = allKeys;
        auto it = record.begin(); // detaches; the values in key order
        *it++ = row.record.patientId;
        *it++ = row.record.resetIndex;
        *it++ = row.screeningPassed;
        *it++ = row.record.serialNumber;
        *it = row.record.studyId;
        records.append(record);
    }
    return records;
}

// Patient 7, serial number "A12" and reset index 3 give "7|A12|3". insert() and hasSet() must both
// build keys here, or lookups would miss.
QString RecordsListModel::setKey(int patientId, const QString& serialNumber, int resetIndex)
{
    return QStringLiteral("%1|%2|%3").arg(patientId).arg(serialNumber).arg(resetIndex);
}

bool RecordsListModel::hasSet(int patientId, const QString& serialNumber, int resetIndex) const
{
    // Rows with equal keys share one entry, so an entry cannot be taken out when one row changes;
    // the whole set is rebuilt instead. The members are mutable because this happens in a const
    // call.
    if (!m_setsKnown) {
        m_sets.clear();
        for (const Row& row : m_rows)
            m_sets.insert(setKey(row.record.patientId, row.record.serialNumber, row.record.resetIndex));
        m_setsKnown = true;
    }
    return m_sets.contains(setKey(patientId, serialNumber, resetIndex));
}

void RecordsListModel::startScreening(QObject* controller, bool allRecordsMode, int cylinderNotation,
                                      int diopterPrecision, int axisPrecision, int keratometryIndex) const
{
    // A null controller fails the cast and the check after it, so nothing is started.
    if (auto* screening = qobject_cast<ScreeningController*>(controller)) {
        QList<ScreeningWorker::Record> records;
        records.reserve(m_rows.size());
        for (const Row& row : m_rows) {
            records.append(ScreeningWorker::Record{row.record.studyId, row.record.patientId,
                                                   row.record.serialNumber, row.record.resetIndex});
        }
        screening->startScreening(std::move(records), allRecordsMode, cylinderNotation, diopterPrecision,
                                  axisPrecision, keratometryIndex);
    } else if (controller) {
        // A controller made in QML takes its arguments as script values.
        QMetaObject::invokeMethod(controller, "startScreening", Q_ARG(QVariant, screeningRecords()),
                                  Q_ARG(QVariant, allRecordsMode), Q_ARG(QVariant, cylinderNotation),
                                  Q_ARG(QVariant, diopterPrecision), Q_ARG(QVariant, axisPrecision),
                                  Q_ARG(QVariant, keratometryIndex));
    }
}

int RecordsListModel::setVerdicts(const QList<int>& indices, const QList<bool>& passed)
{
    int passedChange = 0;
    // These starting values make the first changed row set both bounds; last stays at -1 when no
    // row changes, and then nothing is signalled.
    int first = count();
    int last = -1;
    // When the lists differ in length, the surplus of the longer one is ignored.
    const qsizetype n = std::min(indices.size(), passed.size());
    for (qsizetype k = 0; k < n; ++k) {
        const int index = indices[k];
        // A verdict equal to the stored one counts for nothing, so a repeated index is not counted
        // twice. Take row 4 not passed, row 1 passed, indices 4, 1, 4 and verdicts true, false,
        // true: the steps are +1, -1 and a skip. The result is 0, and rows 1 to 4 are signalled,
        // the unchanged 2 and 3 with them.
        if (index < 0 || index >= count() || m_rows[index].screeningPassed == passed[k])
            continue;
        m_rows[index].screeningPassed = passed[k];
        passedChange += passed[k] ? 1 : -1;
        first = std::min(first, index);
        last = std::max(last, index);
    }
    // One change for the block: a list view handles it once, not once per row.
    if (last >= 0)
        emit dataChanged(this->index(first), this->index(last), {ScreeningPassed});
    return passedChange;
}
