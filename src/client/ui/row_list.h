#pragma once

class QAbstractItemView;

namespace lumo::client {

// A grid of rows to read and choose from: whole rows are selected, one at a time, and never
// edited in place; Tab goes on to the next control instead of stepping through the cells out of
// sight (and on to the next row at a row's end).
void setUpRowList(QAbstractItemView* view);

} // namespace lumo::client
