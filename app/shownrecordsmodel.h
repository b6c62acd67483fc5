#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QPointer>

class RecordsListModel;

// The rows of the records list that the screening outcome filter lets through, in
// their order, for the list view: all of them, only those streamed in during a
// synchronisation (while the others wait for their batch's verdicts), or those that
// passed or did not pass (streamed rows with either). A change of what is shown
// rebuilds the view once; the verdicts of a batch arriving in blocks, rows streamed in
// and loads change only the rows they touch, so a batch over many thousands of rows
// costs time in proportion to them. Roles are those of the rows, which must outlive
// this model's use (a page's rows go with its list).
class ShownRecordsModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(RecordsListModel* rows READ rows WRITE setRows NOTIFY rowsChanged)
    Q_PROPERTY(Shown shown READ shown WRITE setShown NOTIFY shownChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Shown { All, Streamed, Passing, Failing };
    Q_ENUM(Shown)

    explicit ShownRecordsModel(QObject* parent = nullptr);

    RecordsListModel* rows() const { return m_rows; }
    void setRows(RecordsListModel* rows);
    Shown shown() const { return m_shown; }
    void setShown(Shown shown);
    int count() const { return int(m_sourceRows.size()); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The row of the records list shown at `shownIndex`; -1 outside.
    Q_INVOKABLE int sourceRow(int shownIndex) const;
    // Where the row of the records list is shown; -1 when it is not.
    Q_INVOKABLE int shownIndexOf(int sourceRow) const;

signals:
    void rowsChanged();
    void shownChanged();
    void countChanged();

private:
    bool accepts(int sourceRow) const;
    void rebuild();
    // The first shown index whose source row is `sourceRow` or after it.
    qsizetype lowerBound(int sourceRow) const;

    void sourceRowsAboutToBeRemoved(int first, int last);
    void sourceRowsRemoved(int first, int last);
    void sourceRowsInserted(int first, int last);
    void sourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                           const QList<int>& roles);

    QPointer<RecordsListModel> m_rows;
    Shown m_shown = All;
    QList<int> m_sourceRows; // ascending
};
