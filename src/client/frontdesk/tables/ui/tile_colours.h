#pragma once

#include <QColor>
#include <QString>

#include <optional>

// The colours of the board's tiles.
namespace lumo::client::board {

// The tile colour of a state; none for a text that is no known state (the tile keeps its colour).
std::optional<QColor> stateColour(const QString& state);
QColor defaultTileColour();
// White on the dark state colours, black on the light one (reserved), so captions stay readable.
QColor captionColour(const QColor& background);

} // namespace lumo::client::board
