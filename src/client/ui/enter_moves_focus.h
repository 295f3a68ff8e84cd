#pragma once

class QWidget;

namespace lumo::client {

// The start-up dialogs see keys before their controls: Enter moves the focus to the next
// control instead of pressing the default button; on a push button it presses that button.
// Call once the form's children exist.
void installEnterMovesFocus(QWidget* form);

} // namespace lumo::client
