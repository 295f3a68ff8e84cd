/*
 * Applies four view settings that together make a read-only, one-row-at-a-time list. Any item view
 * can be passed, tables and lists alike.
 */
#include "client/ui/row_list.h"

#include <QAbstractItemView>

namespace lumo::client {

void setUpRowList(QAbstractItemView* view)
{
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setTabKeyNavigation(false);
}

} // namespace lumo::client
