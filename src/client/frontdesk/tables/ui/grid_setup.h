#pragma once

#include <QList>
#include <QString>
#include <QVariantList>

#include <initializer_list>

class QTableView;
class QWidget;

namespace lumo::client {

class ClientDataSet;

// A read-only grid that selects whole rows and moves the dataset's cursor with its own.
QTableView* makeGrid(QWidget* parent, const char* name);
struct GridColumn {
    const char* field;
    const char* caption;
    int width = 0; // 0: the grid's default
};
struct ShownColumn {
    int column;    // logical index
    int width = 0; // 0: as it is
};
// Shows the columns `shown` in that order at their widths, and hides the rest.
void arrangeColumns(QTableView* grid, const QList<ShownColumn>& shown);
// Shows the listed fields in that order under their captions, and hides the rest.
void showOnly(QTableView* grid, ClientDataSet& dataSet, std::initializer_list<GridColumn> columns);
// The dataset's cursor follows the grid's current row, as a data-aware grid's does. Call once,
// after the grid got its model.
void followCursor(QTableView* grid, ClientDataSet& dataSet);
// Reopens the dataset on a statement; errors are thrown.
void openInto(ClientDataSet& dataSet, const QString& sql, const QVariantList& params);

} // namespace lumo::client
