#pragma once

#include <QString>
#include <QVariantList>

#include <array>

namespace lumo::client {

// The statements of the ordering dialog. Typed search text goes as a parameter.
QString goodsListSql();
// Prefix match on number or mnemonic; the mnemonic is S1 as the list shows it, or ZJM, which
// the goods window fills with the name's pinyin initials.
QString goodsSearchSql();
QVariantList goodsSearchParams(const QString& typed);
// Every category, and every goods name under its category's name.
QString goodsTreeSql();
// The lines of one table of a bill.
QString tableLinesSql();
// Every line of a bill, by table, with its amount.
QString billLinesSql();

// One choice of the price picker: the caption offered and the value it stands for.
struct PriceInfor {
    QString caption;
    QString value;
};
// The six choices of the last showing, process-wide.
std::array<PriceInfor, 6>& priceInfors();
// The combo text after leaving it: the value of the first caption equal to it, else unchanged.
QString resolvePriceText(const QString& comboText);

} // namespace lumo::client
