#pragma once

#include <QString>

class QTableView;

namespace lumo::client {

class ClientDataSet;

// "查找": the find dialog over the grid; text and column come back for the next search.
bool FindInGrid(QTableView* grid, ClientDataSet& dataSet, QString* text, int* column);
// "过滤": the filter dialog over the grid's columns.
bool FilterGrid(QTableView* grid, ClientDataSet& dataSet);

} // namespace lumo::client
