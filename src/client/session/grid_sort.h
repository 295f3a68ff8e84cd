#pragma once

#include <QString>

namespace lumo::client {

class ClientDataSet;

enum class SortMarker { Ascending, Descending };

// A click on a grid title: without an index field list the dataset sorts ascending on the
// field; with one it switches to the field's descending index "i" + field (created once).
// Consecutive clicks therefore alternate. Returns the marker the title shows.
SortMarker GridSortByColumn(ClientDataSet& dataSet, const QString& field);

} // namespace lumo::client
