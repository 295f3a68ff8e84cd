/*
 * Toggles a clicked grid column's sort; the direction depends on whether an index field list is
 * set now, not on which column was clicked.
 */
#include "client/session/grid_sort.h"

#include "client/session/client_dataset.h"

namespace lumo::client {

SortMarker GridSortByColumn(ClientDataSet& dataSet, const QString& field)
{
    if (dataSet.IndexFieldNames().isEmpty()) {
        dataSet.SetIndexName(QString());
        dataSet.SetIndexFieldNames(field);
        return SortMarker::Ascending;
    }
    const QString name = QStringLiteral("i") + field;
    if (!dataSet.FindIndex(name))
        dataSet.AddIndex({name, field, field, true, false});
    // Clearing the field list is what makes the next click ascend again.
    dataSet.SetIndexFieldNames(QString());
    dataSet.SetIndexName(name);
    return SortMarker::Descending;
}

} // namespace lumo::client
