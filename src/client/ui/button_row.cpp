/*
 * Builds a horizontal layout with a leading stretch so the given buttons sit at its right end; the
 * caller adds it to a parent layout.
 */
#include "client/ui/button_row.h"

#include <QHBoxLayout>
#include <QWidget>

namespace lumo::client {

QHBoxLayout* rightAlignedButtons(std::initializer_list<QWidget*> buttons)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (QWidget* button : buttons)
        row->addWidget(button);
    return row;
}

} // namespace lumo::client
