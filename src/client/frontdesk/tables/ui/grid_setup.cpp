#include "client/frontdesk/tables/ui/grid_setup.h"

#include "client/session/client_dataset.h"
#include "client/ui/plain_text_delegate.h"
#include "client/ui/row_list.h"
#include "client/ui/ruled_grid.h"

#include <QHeaderView>
#include <QTableView>

#include <algorithm>

namespace lumo::client {

QTableView* makeGrid(QWidget* parent, const char* name)
{
    QTableView* grid = new RuledGrid(parent);
    grid->setObjectName(QLatin1String(name));
    setUpRowList(grid);
    grid->setItemDelegate(new PlainTextDelegate(grid));
    grid->verticalHeader()->hide();
    // Rows as high as the text needs, so that a bill's lines fit without scrolling.
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 8);
    return grid;
}

void arrangeColumns(QTableView* grid, const QList<ShownColumn>& shown)
{
    // Only what differs is changed: each hide, show, move or resize lays the grid out again, and
    // a dataset reopened with the same columns keeps the arrangement.
    QHeaderView* header = grid->horizontalHeader();
    for (int column = 0; column < header->count(); ++column) {
        const bool hidden =
            std::none_of(shown.begin(), shown.end(), [column](const ShownColumn& s) { return s.column == column; });
        if (grid->isColumnHidden(column) != hidden)
            grid->setColumnHidden(column, hidden);
    }
    // Each shown column after the one before it; hidden columns may stay anywhere between.
    int previous = -1;
    for (const ShownColumn& s : shown) {
        const int at = header->visualIndex(s.column);
        if (at > previous) {
            previous = at;
        } else {
            header->moveSection(at, previous); // the one before moves up into `previous - 1`
        }
        if (s.width > 0 && grid->columnWidth(s.column) != s.width)
            grid->setColumnWidth(s.column, s.width);
    }
}

void showOnly(QTableView* grid, ClientDataSet& dataSet, std::initializer_list<GridColumn> columns)
{
    QList<ShownColumn> shown;
    for (const GridColumn& column : columns) {
        const int index = dataSet.FieldIndex(QLatin1String(column.field));
        if (index < 0)
            continue;
        dataSet.FieldDefAt(index).displayLabel = QString::fromUtf8(column.caption);
        shown.append({index, column.width});
    }
    arrangeColumns(grid, shown);
}

void followCursor(QTableView* grid, ClientDataSet& dataSet)
{
    // The row the dataset stands on is the one an action (增加, 添加) takes: the grid shows it,
    // also after a search or a reload put the cursor back on the first row.
    const auto showRow = [grid](int row) {
        QAbstractItemModel* model = grid->model();
        if (!model || row < 0 || row >= model->rowCount() || grid->currentIndex().row() == row)
            return;
        // A hidden column (the ID) would keep the view from scrolling to the row.
        int column = grid->currentIndex().column();
        for (int visual = 0; (column < 0 || grid->isColumnHidden(column)) && visual < model->columnCount(); ++visual)
            column = grid->horizontalHeader()->logicalIndex(visual);
        column = std::max(0, column);
        grid->selectionModel()->setCurrentIndex(model->index(row, column),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    };
    QObject::connect(&dataSet, &ClientDataSet::currentRowChanged, grid, showRow);
    QObject::connect(&dataSet, &QAbstractItemModel::modelReset, grid,
                     [showRow, &dataSet] { showRow(dataSet.CurrentRow()); });
    showRow(dataSet.CurrentRow());
    QObject::connect(
        grid->selectionModel(), &QItemSelectionModel::currentRowChanged, grid, [&dataSet](const QModelIndex& current) {
            if (current.isValid() && dataSet.State() == DataSetState::Browse && current.row() < dataSet.RecordCount())
                dataSet.SetRecNo(current.row() + 1);
        });
}

void openInto(ClientDataSet& dataSet, const QString& sql, const QVariantList& params)
{
    dataSet.SetCommandText(sql);
    dataSet.SetParams(params);
    dataSet.Reopen();
    dataSet.FetchAll();
}

} // namespace lumo::client
