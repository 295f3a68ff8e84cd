#pragma once

class QWidget;

namespace lumo::client {

// Gives a record dialog's editors their framed look and binds the drop-down of every code combo
// (a combo named after a code list, or "EMPLOYEE") to the shared filler, so the list is read
// from the code tables each time it opens. The goods dialog fills its unit combo itself.
void StyleEditControls(QWidget* dialog);

} // namespace lumo::client
