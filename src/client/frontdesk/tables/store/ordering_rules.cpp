/*
 * Supplies the SQL text for the ordering dialog's goods, category and bill-line queries, and keeps
 * the price picker's choices in one process-wide array. Only the goods search takes parameters,
 * and goodsSearchParams builds them to fill its three placeholders in order.
 */
#include "client/frontdesk/tables/store/ordering_rules.h"

namespace lumo::client {

// aZJM is the mnemonic the list shows: S1 where one was typed there, else the pinyin initials
// the goods window keeps in ZJM.
QString goodsListSql()
{
    return QStringLiteral("select *, coalesce(nullif(S1, ''), ZJM) as aZJM from hp");
}

QString goodsSearchSql()
{
    return QStringLiteral(" select *, coalesce(nullif(S1, ''), ZJM) as aZJM from hp where BH like ? escape '\\' "
                          "or S1 like ? escape '\\' or ZJM like ? escape '\\'");
}

QVariantList goodsSearchParams(const QString& typed)
{
    // Backslashes are doubled before % and _ get their escapes, or the escapes just added would be
    // doubled as well; "a_1%" becomes "a\_1\%", then the pattern "a\_1\%%".
    QString escaped = typed;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('%'), QLatin1String("\\%"))
        .replace(QLatin1Char('_'), QLatin1String("\\_"));
    const QString prefix = escaped + QLatin1Char('%');
    // The same prefix binds to the BH, S1 and ZJM placeholders.
    return {prefix, prefix, prefix};
}

QString goodsTreeSql()
{
    return QStringLiteral(" select TypeName as Xiaoq_Name,TypeName as ParentName   from Pub_ItemType     union     "
                          "select PM as Xiaoq_Name,b.TypeName as ParentName   from HP a ,Pub_ItemType b where "
                          "a.HPLBID=b.ItemType ");
}

QString tableLinesSql()
{
    return QStringLiteral(" select M.*,H.BH as aBH, H.PM as aPM, H.DW as aDW, H.GG as aGG,JJJ from CY_KD M "
                          "inner join HP H on M.HPID=H.ID where M.DJBH=? and CTBH = ?");
}

QString billLinesSql()
{
    // cJE is DJ*SL*NSL, the amount a receipt line reads back; ordering by CTBH keeps each table's
    // lines together.
    return QStringLiteral(" select M.*,M.DJ*M.SL*M.NSL as cJE,H.BH as aBH, H.PM as aPM, H.DW as aDW, H.GG as aGG,JJJ "
                          "from CY_KD M inner join HP H on M.HPID=H.ID where M.DJBH=? order by M.CTBH");
}

std::array<PriceInfor, 6>& priceInfors()
{
    // A function-local static, so every caller gets the same array, and its captions stay empty
    // until something fills them.
    static std::array<PriceInfor, 6> infors;
    return infors;
}

QString resolvePriceText(const QString& comboText)
{
    for (const PriceInfor& infor : priceInfors()) {
        // A slot whose caption is empty never matches, so an empty combo text comes back
        // unchanged.
        if (!infor.caption.isEmpty() && infor.caption == comboText)
            return infor.value;
    }
    return comboText;
}

} // namespace lumo::client
