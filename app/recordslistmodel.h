#pragma once

#include "logrecord.h"

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QVariantList>
#include <QVariantMap>

// The rows of the Patient Log's records list, kept in C++ so that a load of tens of
// thousands of rows goes from the query into the list without a script object per
// row. Its calls are those of a QML ListModel that the records page uses (count, get,
// setProperty, clear, insert), each row with the roles of a LogRecord ("studyID" for
// its study id) and the page's own: textColor, checked, screeningPassed and streamed.
class RecordsListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // The text colour of a loaded row of the connected device, and of any other.
    Q_PROPERTY(QString connectedColor MEMBER m_connectedColor)
    Q_PROPERTY(QString plainColor MEMBER m_plainColor)
public:
    // As RecordsListModel in BrenvikSolo.Cpp.Extensions 1.0, with the ShownRecordsModel
    // that filters its rows for a view.
    static void registerInQml();

    explicit RecordsListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_rows.size()); }

    // The rows of a load, in their order, unchecked, unscreened, not streamed.
    void reset(QList<LogRecord> records);
    // The same from the records list's maps.
    Q_INVOKABLE void reset(const QVariantList& records);
    // A row's roles by name; an empty map outside the rows.
    Q_INVOKABLE QVariantMap get(int index) const;
    // Sets one role of a row; nothing outside the rows or for an unknown role.
    Q_INVOKABLE void setProperty(int index, const QString& role, const QVariant& value);
    Q_INVOKABLE void clear();
    // Rows given as maps with every role, before the row at `index`.
    Q_INVOKABLE void insert(int index, const QVariantList& rows);
    // The records a batch screening takes, one map per row in row order:
    // studyID, patientId, serialNumber, resetIndex and screeningPassed.
    QVariantList screeningRecords() const;
    // Starts a batch screening of the rows on the screening controller (its
    // startScreening with the rows and the other arguments as given), without handing
    // the rows to a script first: the program's controller takes them as they are, one
    // made in QML as screeningRecords.
    Q_INVOKABLE void startScreening(QObject* controller, bool allRecordsMode, int cylinderNotation,
                                    int diopterPrecision, int axisPrecision, int keratometryIndex) const;
    // Stores a batch's verdicts (passed[k] that of the row at indices[k]; an index
    // outside the rows is passed over) and returns by how much they changed the
    // number of rows that passed. The rows they change are told as one range.
    Q_INVOKABLE int setVerdicts(const QList<int>& indices, const QList<bool>& passed);
    // The verdict of a row, and whether it was streamed in; for a valid index.
    bool hasPassed(int index) const { return m_rows.at(index).screeningPassed; }
    bool isStreamed(int index) const { return m_rows.at(index).streamed; }
    // Whether a row is of this result set.
    Q_INVOKABLE bool hasSet(int patientId, const QString& serialNumber, int resetIndex) const;

signals:
    void countChanged();

private:
    enum Role {
        PatientId = Qt::UserRole + 1,
        PatientName,
        Date,
        ResetIndex,
        SerialNumber,
        StudyId,
        IsConnected,
        TextColor,
        Checked,
        ScreeningPassed,
        Streamed
    };
    struct Row
    {
        LogRecord record;
        QString textColor;
        bool checked = false;
        bool screeningPassed = false;
        bool streamed = false;
    };
    QVariant value(const Row& row, int role) const;
    static Row rowOf(const QVariantMap& map);
    static QString setKey(int patientId, const QString& serialNumber, int resetIndex);

    QList<Row> m_rows;
    // The rows' result sets as "patientId|serialNumber|resetIndex", made on first use.
    mutable QSet<QString> m_sets;
    mutable bool m_setsKnown = false;
    QString m_connectedColor;
    QString m_plainColor;
};
