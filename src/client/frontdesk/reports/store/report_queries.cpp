/*
 * Writes the SQL and bound parameters for the store reports. Every date filter compares RQ against
 * a half-open pair from rangeParams. Any text or IDs a person supplies go into the parameter list
 * in the same order as the placeholders they fill. Only fixed fragments, chosen by enum, are
 * spliced into the statement text.
 */
#include "client/frontdesk/reports/store/report_queries.h"

#include <QRegularExpression>

namespace lumo::client::reports {

namespace {

// Compared on RQ itself so that the index on it bounds the scan; the day after the range's
// end is the first value left out, whatever time of day a bill carries.
QVariantList rangeParams(const DateRange& range)
{
    // Example: a range of the 1st to the 3rd binds the 1st and the 4th, so every bill of the 3rd
    // falls below the upper bound.
    return {range.from.toString(Qt::ISODate), range.to.addDays(1).toString(Qt::ISODate)};
}

} // namespace

bool isAllChoice(const QString& text)
{
    // Blank text counts after trimming, but "所有" counts only when typed exactly.
    return text.trimmed().isEmpty() || text == QStringLiteral("所有");
}

ReportQuery dailyTakingsQuery(const DateRange& range)
{
    // The first ten characters of RQ are its date part, so bills are summed per day and listed in
    // date order.
    return {QStringLiteral("select substr(RQ, 1, 10) as cRQ, sum(JE) as cJE, sum(YSJE) as cYSJE from CY_KDZB "
                           "where RQ >= ? and RQ < ? group by substr(RQ, 1, 10) order by cRQ"),
            rangeParams(range)};
}

ReportQuery settledBillsQuery(const DateRange& range, const QList<qint64>& memberIds, BillKinds kinds)
{
    // The member filter asks which names the chosen members carry instead of joining VIP on
    // the name: two members of one name would otherwise list every bill of that name twice.
    ReportQuery query;
    query.sql =
        QStringLiteral("select VIPName, val(format(ZK, '0.00')) as ZK, DJBH as DH, CTBH, JE as cJE, YSJE as cYSJE, "
                       "format(RQ, 'yyyy-mm-dd') as RQ, Status, BZ from CY_KDZB where ");
    // Parameter order follows the text: the status when one is bound, then the two range ends,
    // then the member IDs.
    if (kinds == BillKinds::OnAccount) {
        query.sql += QStringLiteral("Status = ?");
        query.params.append(QStringLiteral("挂账账单"));
    } else {
        // Any bill with a non-empty status is listed.
        query.sql += QStringLiteral("Status <> ''");
    }
    query.sql += QStringLiteral(" and RQ >= ? and RQ < ?");
    query.params.append(rangeParams(range));
    if (!memberIds.isEmpty()) {
        QStringList marks;
        // One placeholder per ID: three IDs give "in (?,?,?)".
        for (qint64 id : memberIds) {
            marks.append(QStringLiteral("?"));
            query.params.append(id);
        }
        query.sql += QStringLiteral(" and VIPName in (select VIPName from VIP where ID in (%1))")
                         .arg(marks.join(QLatin1Char(',')));
    }
    query.sql += QStringLiteral(" order by DJBH");
    return query;
}

ReportQuery billDetailQuery(const QString& billNo)
{
    // The line amount is price times quantity times NSL. The inner join leaves out lines whose
    // dish row is missing.
    return {QStringLiteral("select M.*, M.DJ * M.SL * M.NSL as cJE, H.BH as aBH, H.PM as aPM, H.DW as aDW, "
                           "H.GG as aGG, JJJ from CY_KD M inner join HP H on M.HPID = H.ID where M.DJBH = ?"),
            {billNo}};
}

ReportQuery dishRankingQuery(const DateRange& range, const RankingFilter& filter)
{
    ReportQuery lines;
    lines.sql = QStringLiteral("select D.DJ, D.SL, D.DJ * D.SL * D.NSL as JE, H.PM as aPM from CY_KDZB M "
                               "inner join CY_KD D on M.DJBH = D.DJBH inner join HP H on D.HPID = H.ID "
                               "inner join Pub_ItemType L on H.HPLBID = L.ItemType where M.RQ >= ? and M.RQ < ?");
    lines.params = rangeParams(range);
    if (!isAllChoice(filter.dish)) {
        lines.sql += QStringLiteral(" and H.PM = ?");
        lines.params.append(filter.dish);
    }
    if (!isAllChoice(filter.category)) {
        // The category named, and its direct sub-categories.
        lines.sql +=
            QStringLiteral(" and (L.ItemType = (select ItemType from Pub_ItemType where TypeName = ? limit 1) or "
                           "L.ParentCode = (select ItemType from Pub_ItemType where TypeName = ? limit 1))");
        // Bound twice because the category name fills both subqueries.
        lines.params.append(filter.category);
        lines.params.append(filter.category);
    }
    // Only one of two fixed column names reaches the text, never the caller's input.
    const QString order = filter.order == RankingOrder::ByQuantity ? QStringLiteral("cSL") : QStringLiteral("cJE");
    // Grouped by name and price, so a dish sold at two prices gives two rows. Ties in the ranked
    // total fall back to name and then price for a fixed order.
    return {QStringLiteral(
                "select aPM, DJ, sum(SL) as cSL, sum(JE) as cJE from (%1) group by aPM, DJ order by %2 desc, aPM, DJ")
                .arg(lines.sql, order),
            lines.params};
}

QList<qint64> memberIdsFromHint(const QString& hint)
{
    QList<qint64> ids;
    static const QRegularExpression separators(QStringLiteral("[(),\\s]+"));
    // Parentheses, commas and whitespace all separate: "(1, 3)" gives 1 and 3, and "(1,x)" gives
    // only 1. Duplicates are kept.
    for (const QString& part : hint.split(separators, Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 id = part.toLongLong(&ok);
        if (ok)
            ids.append(id);
    }
    return ids;
}

} // namespace lumo::client::reports
