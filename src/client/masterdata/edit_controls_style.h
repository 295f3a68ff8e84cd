#pragma once

class QWidget;

namespace lumo::client {

// Binds the drop-down of every code combo of a record dialog (a combo named after a code list, or
// "EMPLOYEE") to the shared filler, so the list is read from the code tables each time it opens.
// The goods dialog fills its unit combo itself.
void StyleEditControls(QWidget* dialog);

} // namespace lumo::client
