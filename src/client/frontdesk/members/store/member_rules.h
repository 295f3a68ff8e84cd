#pragma once

#include <QString>

namespace lumo::client {

// Which cards the members list shows: the hidden radio group's three choices.
enum class CardFilter { InUse, Closed, All };
QString memberListSql(CardFilter filter);

// What checkout takes from a picked card.
struct PickedMember {
    QString id;
    QString name;
    double discount = 1; // iDiscount rounded to two decimals
    QString points;      // iBPile as text
};

// iDiscount as checkout applies it: formatted "0.00" and read back (0.855 gives 0.86).
double checkoutDiscount(double iDiscount);

} // namespace lumo::client
