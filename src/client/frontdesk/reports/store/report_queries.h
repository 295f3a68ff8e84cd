#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantList>

namespace lumo::client::reports {

// The statement behind one report result: fixed text written here, everything a person chose
// or typed bound to "?" in order.
struct ReportQuery {
    QString sql;
    QVariantList params;
};

// Both ends count: a bill belongs to the day it was opened (CY_KDZB.RQ, not the checkout time).
struct DateRange {
    QDate from;
    QDate to;
};

// "日营业统计": one row per opening day (cRQ, cJE, cYSJE); bills still open add nothing.
ReportQuery dailyTakingsQuery(const DateRange& range);

// "结账单查询" and "挂账结算": every bill that went through checkout (or only those charged to an
// account), in bill-number order. `memberIds` are the VIP IDs of the member filter; empty: all.
enum class BillKinds { CheckedOut, OnAccount };
ReportQuery settledBillsQuery(const DateRange& range, const QList<qint64>& memberIds, BillKinds kinds);

// The lines of one bill for the detail grid under a bill list.
ReportQuery billDetailQuery(const QString& billNo);

// "菜品消费排行": quantity and amount per dish and price over the bills opened in the range,
// settled or not. Empty `dish` or `category` (or "所有"): no filter; a category also takes its
// direct sub-categories.
enum class RankingOrder { ByAmount, ByQuantity };
struct RankingFilter {
    QString dish;
    QString category;
    RankingOrder order = RankingOrder::ByAmount;
};
ReportQuery dishRankingQuery(const DateRange& range, const RankingFilter& filter);

// The member filter's hint "(1,3)" as IDs; anything that is not a whole number is dropped, so
// the hint never becomes SQL.
QList<qint64> memberIdsFromHint(const QString& hint);

// The text of a filter box that means "no filter".
bool isAllChoice(const QString& text);

} // namespace lumo::client::reports
