#pragma once

#include <QString>

namespace lumo::client {

// Formats a number with a picture such as "#,0.##" (thousands separators, at most two
// decimals, no trailing zeros), "#0.##" or "0.00": a "," in the integer part groups by three,
// each "0" after the point is a decimal always shown, each "#" one shown only when not zero.
// An empty pattern gives the shortest exact text.
QString formatNumber(double value, const QString& pattern);

// The pattern used for editing: the display pattern without its thousands separators.
QString editPatternOf(const QString& displayPattern);

} // namespace lumo::client
