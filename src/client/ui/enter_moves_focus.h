#pragma once

class QWidget;

namespace lumo::client {

// The start-up dialogs and the settings see keys before their controls: Enter moves the focus to
// the next control (Shift+Enter to the one before) instead of pressing the default button; on a
// push button it presses that button. Call once the form's children exist.
void installEnterMovesFocus(QWidget* form);

// Marks the focus of `widget`'s window as moved by the keyboard, as a Tab marks it: check boxes
// and buttons draw their focus only then, and a move by Enter would otherwise leave it unseen.
void showKeyboardFocus(QWidget* widget);

} // namespace lumo::client
