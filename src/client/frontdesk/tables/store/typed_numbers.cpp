/*
 * Checks cashier text before it reaches a numeric column. It returns either a value or a refusal
 * message with a null value.
 */
#include "client/frontdesk/tables/store/typed_numbers.h"

namespace lumo::client {

TypedNumber guestCount(const QString& text)
{
    const QString typed = text.trimmed();
    if (typed.isEmpty())
        return {};
    bool number = false;
    const int count = typed.toInt(&number);
    if (!number || count < 0 || count > 9999)
        return {{}, QStringLiteral("顾客数量必须是 0 到 9999 之间的整数！")};
    return {count, {}};
}

TypedNumber lineQuantity(const QString& text)
{
    bool number = false;
    const double quantity = text.trimmed().toDouble(&number);
    // The negated comparison also refuses NaN, which fails every comparison. So "2.5" passes,
    // while "0", "-1" or "2000000" are refused.
    if (!number || !(quantity > 0) || quantity > 1e6)
        return {{}, QStringLiteral("消费数量必须是大于 0 的数字！")};
    return {quantity, {}};
}

} // namespace lumo::client
