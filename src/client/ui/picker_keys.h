#pragma once

class QAbstractButton;
class QWidget;

namespace lumo::client {

// A button edit's keys: F4 or Alt+Down in the field presses its picker button, as in every
// button edit the front desk knows.
void openPickerByKeyboard(QWidget* field, QAbstractButton* picker);

} // namespace lumo::client
