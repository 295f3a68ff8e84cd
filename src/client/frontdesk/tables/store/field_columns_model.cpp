/*
 * Shows chosen fields of a ClientDataSet as a read-only table with its own column order and
 * titles. mapColumns resolves each column's field name to a column index of the data set, and data
 * forwards each cell there. The constructor relays the source's resets, inserts, removes, layout
 * and data changes, so views see the same rows. The field map is rebuilt only at construction and
 * on a source reset, so a change of the data set's fields must arrive as a reset.
 */
#include "client/frontdesk/tables/store/field_columns_model.h"

#include "client/session/client_dataset.h"

namespace lumo::client {

FieldColumnsModel::FieldColumnsModel(ClientDataSet& dataSet, QList<Column> columns, QObject* parent)
    : QAbstractTableModel(parent)
    , m_dataSet(&dataSet)
    , m_columns(std::move(columns))
{
    mapColumns();
    ClientDataSet* source = &dataSet;
    // Begin and end are paired across two source signals, and the map is rebuilt between them, so
    // views see the new columns only at endResetModel.
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(source, &QAbstractItemModel::modelReset, this, [this] {
        mapColumns();
        endResetModel();
    });
    // Row numbers pass through unchanged because this model's rows are the source's rows, one for
    // one.
    connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex&, int first, int last) { beginInsertRows(QModelIndex(), first, last); });
    connect(source, &QAbstractItemModel::rowsInserted, this, [this] { endInsertRows(); });
    connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int last) { beginRemoveRows(QModelIndex(), first, last); });
    connect(source, &QAbstractItemModel::rowsRemoved, this, [this] { endRemoveRows(); });
    connect(source, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] { emit layoutAboutToBeChanged(); });
    connect(source, &QAbstractItemModel::layoutChanged, this, [this] { emit layoutChanged(); });
    // A change in any source column refreshes every column of the affected rows, since it may sit
    // under any or none of these columns. With no columns there is no valid index to emit.
    connect(source, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& from, const QModelIndex& to) {
        if (!m_columns.isEmpty())
            emit dataChanged(index(from.row(), 0), index(to.row(), columnCount() - 1));
    });
}

ClientDataSet& FieldColumnsModel::dataSet() const
{
    return *m_dataSet;
}

void FieldColumnsModel::mapColumns()
{
    m_source.clear();
    // An inactive data set maps every column to -1, so cells stay empty until a reset after it
    // opens.
    for (const Column& column : m_columns)
        m_source.append(m_dataSet && m_dataSet->Active() ? m_dataSet->FieldIndex(column.field) : -1);
}

int FieldColumnsModel::columnOf(const QString& field) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        // Field names match without regard to case.
        if (m_columns.at(i).field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int FieldColumnsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_dataSet ? 0 : m_dataSet->rowCount();
}

int FieldColumnsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant FieldColumnsModel::data(const QModelIndex& index, int role) const
{
    const int source = sourceColumn(index.column());
    // A column whose field the data set lacks maps to -1 and gives an empty cell.
    if (!index.isValid() || source < 0 || !m_dataSet)
        return QVariant();
    return m_dataSet->data(m_dataSet->index(index.row(), source), role);
}

QVariant FieldColumnsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical || section < 0 || section >= m_columns.size())
        return QVariant();
    if (role == Qt::DisplayRole)
        return m_columns.at(section).title;
    if (role == Qt::TextAlignmentRole)
        return QVariant(static_cast<int>(Qt::AlignCenter));
    return QVariant();
}

Qt::ItemFlags FieldColumnsModel::flags(const QModelIndex& index) const
{
    // Cells are selectable but never editable.
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}

bool FieldColumnsModel::canFetchMore(const QModelIndex& parent) const
{
    // Fetching is delegated, so views pull further rows from the data set as they scroll.
    return m_dataSet && m_dataSet->canFetchMore(parent);
}

void FieldColumnsModel::fetchMore(const QModelIndex& parent)
{
    if (m_dataSet)
        m_dataSet->fetchMore(parent);
}

} // namespace lumo::client
