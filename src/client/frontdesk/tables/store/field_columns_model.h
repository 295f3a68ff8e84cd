#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>

namespace lumo::client {

class ClientDataSet;

// A grid's view of a client dataset: the listed fields in the listed order under the
// listed titles, whatever else the statement returned. Follows the dataset through
// reopen, fetch and edits.
class FieldColumnsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString field;
        QString title;
    };

    FieldColumnsModel(ClientDataSet& dataSet, QList<Column> columns, QObject* parent = nullptr);

    ClientDataSet& dataSet() const;
    const QList<Column>& columns() const { return m_columns; }
    int columnOf(const QString& field) const;
    // The dataset's field behind a column; -1 while the dataset lacks it.
    int sourceColumn(int column) const { return m_source.value(column, -1); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    void mapColumns();

    QPointer<ClientDataSet> m_dataSet;
    QList<Column> m_columns;
    QList<int> m_source;
};

} // namespace lumo::client
