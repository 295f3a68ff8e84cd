#pragma once

#include <initializer_list>

class QHBoxLayout;
class QWidget;

namespace lumo::client {

// The row of a dialog's buttons, pushed to the right edge in the order given.
QHBoxLayout* rightAlignedButtons(std::initializer_list<QWidget*> buttons);

} // namespace lumo::client
