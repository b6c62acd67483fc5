/*
 * Shows a filtered view of the records list by keeping the source row numbers that pass, in
 * ascending order, and passing each data request on to the source. Signals of the source keep that
 * list in step: inserts, removals and data changes adjust it in place where they can, and the rest
 * rebuild it within a model reset. A removal takes two calls, one before and one after the source
 * drops its rows, and both must find the same range. Every lookup is a binary search, so any new
 * code that edits the list must keep it ascending and free of duplicates.
 */
#include "shownrecordsmodel.h"

#include "recordslistmodel.h"

#include <algorithm>

ShownRecordsModel::ShownRecordsModel(QObject* parent)
    : QAbstractListModel(parent)
{}

void ShownRecordsModel::setRows(RecordsListModel* rows)
{
    if (m_rows == rows)
        return;
    // The pointer is null if the old source was destroyed, and its connections went with it. The
    // lambdas below have this object as their context, so this one call drops them too.
    if (m_rows)
        disconnect(m_rows, nullptr, this, nullptr);
    m_rows = rows;
    if (m_rows) {
        connect(m_rows, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                [this](const QModelIndex&, int first, int last) { sourceRowsAboutToBeRemoved(first, last); });
        connect(m_rows, &QAbstractItemModel::rowsRemoved, this,
                [this](const QModelIndex&, int first, int last) { sourceRowsRemoved(first, last); });
        connect(m_rows, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex&, int first, int last) { sourceRowsInserted(first, last); });
        connect(m_rows, &QAbstractItemModel::dataChanged, this, &ShownRecordsModel::sourceDataChanged);
        // The rows never move; anything else rebuilds what is shown.
        connect(m_rows, &QAbstractItemModel::modelReset, this, &ShownRecordsModel::rebuild);
        connect(m_rows, &QAbstractItemModel::layoutChanged, this, &ShownRecordsModel::rebuild);
        connect(m_rows, &QAbstractItemModel::rowsMoved, this, &ShownRecordsModel::rebuild);
    }
    rebuild();
    emit rowsChanged();
}

void ShownRecordsModel::setShown(Shown shown)
{
    if (m_shown == shown)
        return;
    m_shown = shown;
    rebuild();
    emit shownChanged();
}

int ShownRecordsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant ShownRecordsModel::data(const QModelIndex& index, int role) const
{
    if (!m_rows || !index.isValid() || index.row() >= count())
        return {};
    return m_rows->data(m_rows->index(m_sourceRows.at(index.row())), role);
}

QHash<int, QByteArray> ShownRecordsModel::roleNames() const
{
    return m_rows ? m_rows->roleNames() : QHash<int, QByteArray>();
}

int ShownRecordsModel::sourceRow(int shownIndex) const
{
    return shownIndex >= 0 && shownIndex < count() ? m_sourceRows.at(shownIndex) : -1;
}

int ShownRecordsModel::shownIndexOf(int sourceRow) const
{
    // With source rows {2, 5, 9} shown, 5 is found at 1; 6 lands on index 2, which holds 9, so the
    // answer is -1.
    const qsizetype at = lowerBound(sourceRow);
    return at < count() && m_sourceRows.at(at) == sourceRow ? int(at) : -1;
}

// Reads the source unless the filter is All, so it may be called only while a source is set.
bool ShownRecordsModel::accepts(int sourceRow) const
{
    switch (m_shown) {
    case All:
        return true;
    case Streamed:
        return m_rows->isStreamed(sourceRow);
    case Passing:
        return m_rows->isStreamed(sourceRow) || m_rows->hasPassed(sourceRow);
    case Failing:
        return m_rows->isStreamed(sourceRow) || !m_rows->hasPassed(sourceRow);
    }
    return true;
}

void ShownRecordsModel::rebuild()
{
    const int before = count();
    beginResetModel();
    m_sourceRows.clear();
    const int rows = m_rows ? m_rows->count() : 0;
    m_sourceRows.reserve(m_shown == All ? rows : 0);
    for (int row = 0; row < rows; ++row) {
        if (accepts(row))
            m_sourceRows.append(row);
    }
    endResetModel();
    // The reset already refreshes the views; this signal is for those bound to the count and is
    // sent only when the number differs.
    if (count() != before)
        emit countChanged();
}

qsizetype ShownRecordsModel::lowerBound(int sourceRow) const
{
    return std::lower_bound(m_sourceRows.cbegin(), m_sourceRows.cend(), sourceRow) - m_sourceRows.cbegin();
}

void ShownRecordsModel::sourceRowsAboutToBeRemoved(int first, int last)
{
    // With {2, 5, 9} shown and source rows 4 to 6 going, from is 1 and to is 2, so shown row 1 is
    // announced. If none of them is shown, the views hear nothing.
    const qsizetype from = lowerBound(first);
    const qsizetype to = lowerBound(last + 1);
    if (from < to)
        beginRemoveRows(QModelIndex(), int(from), int(to - 1));
}

void ShownRecordsModel::sourceRowsRemoved(int first, int last)
{
    // The list still holds the old numbers, so this gives the same range as before the removal,
    // and endRemoveRows is called exactly when beginRemoveRows was.
    const qsizetype from = lowerBound(first);
    const qsizetype to = lowerBound(last + 1);
    const int removed = last - first + 1;
    // Needed even when no shown row went: the later rows have moved up in the source. In the
    // example 9 becomes 6, and the list ends as {2, 6}.
    for (qsizetype i = to; i < m_sourceRows.size(); ++i)
        m_sourceRows[i] -= removed;
    if (from < to) {
        m_sourceRows.remove(from, to - from);
        endRemoveRows();
        emit countChanged();
    }
}

void ShownRecordsModel::sourceRowsInserted(int first, int last)
{
    // The rows after them move down; the new ones shown are one block where they go.
    const qsizetype at = lowerBound(first);
    const int inserted = last - first + 1;
    // The source already has its new rows, so the numbers are corrected before the views are told
    // of anything. With {2, 5, 9} and rows 3 to 4 inserted, the list becomes {2, 7, 11}; if both
    // pass, it ends as {2, 3, 4, 7, 11}.
    for (qsizetype i = at; i < m_sourceRows.size(); ++i)
        m_sourceRows[i] += inserted;
    QList<int> shown;
    for (int row = first; row <= last; ++row) {
        if (accepts(row))
            shown.append(row);
    }
    if (shown.isEmpty())
        return;
    beginInsertRows(QModelIndex(), int(at), int(at + shown.size() - 1));
    // The zeros only make room and are overwritten by the copy before the views may read them.
    m_sourceRows.insert(at, shown.size(), 0);
    std::copy(shown.cbegin(), shown.cend(), m_sourceRows.begin() + at);
    endInsertRows();
    emit countChanged();
}

void ShownRecordsModel::sourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                          const QList<int>& roles)
{
    const int first = topLeft.row();
    const int last = bottomRight.row();
    // A verdict that changes whether its row is shown: a batch's verdicts come while
    // all rows, or only the streamed ones, are shown, so this is rare and rebuilds.
    if (m_shown != All) {
        for (int row = first; row <= last; ++row) {
            // True when the row should be shown and is not, or the other way round. One such row
            // is enough, since the reset covers all the others.
            if (accepts(row) != (shownIndexOf(row) >= 0)) {
                rebuild();
                return;
            }
        }
    }
    // Changed source rows may have gaps among the shown ones, but those shown are always one
    // block: rows 4 to 9 of {2, 5, 9} give shown rows 1 to 2.
    const qsizetype from = lowerBound(first);
    const qsizetype to = lowerBound(last + 1);
    if (from < to)
        emit dataChanged(index(int(from)), index(int(to - 1)), roles);
}
