#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace lumo::client {

// What a cashier types where the bill keeps a number. A value that the column cannot hold is
// refused with a message before anything is written.
struct TypedNumber {
    QVariant value;  // null when nothing was typed and nothing is needed
    QString refusal; // empty when the text is accepted
};

// 顾客数量 (CY_KDZB.BKSL, an integer): empty, or a whole number from 0 to 9999.
TypedNumber guestCount(const QString& text);
// 消费数量 of a new line: a number greater than zero (taking a dish off is deleting its line).
TypedNumber lineQuantity(const QString& text);

} // namespace lumo::client
