/*
 * Builds the members list query for a card filter and rounds a card's discount as checkout uses
 * it.
 */
#include "client/frontdesk/members/store/member_rules.h"

#include "client/frontdesk/tables/store/checkout_rules.h"

namespace lumo::client {

QString memberListSql(CardFilter filter)
{
    QString condition;
    // All adds no condition, so every card in VIP is listed, ordered by card number.
    if (filter == CardFilter::InUse)
        condition = QStringLiteral("where not IsClose");
    else if (filter == CardFilter::Closed)
        condition = QStringLiteral("where IsClose");
    return QStringLiteral("select * from VIP ") + condition + QStringLiteral(" order by VIPCardID");
}

double checkoutDiscount(double iDiscount)
{
    return round2(iDiscount);
}

} // namespace lumo::client
