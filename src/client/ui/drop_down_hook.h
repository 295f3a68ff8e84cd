#pragma once

#include <functional>

class QComboBox;

namespace lumo::client {

// Calls `beforeOpen` just before the combo's list drops down (a click, F4, Alt+Up/Down, or Space
// on a combo that cannot be typed into), so the list can be filled fresh each time it opens.
// QComboBox has no such signal of its own.
void callBeforeDropDown(QComboBox* combo, std::function<void()> beforeOpen);

} // namespace lumo::client
