#pragma once

#include "../tables/bill_fixture.h"

#include "client/frontdesk/reports/store/report_queries.h"

#include <QList>
#include <QVariantList>

// Bills of known days, states, members and lines behind a real server, replacing the demo's:
//   CY9001  03-01 23:50  已结账单  张三 (two members carry the name)  ZK 0.9   100 / 90
//   CY9002  03-02 00:10  免费账单                                     ZK 1     50 / 0
//   CY9003  03-02 12:00  挂账账单  李四                               ZK 0.8   80 / 0
//   CY9004  03-03 12:00  open
//   CY9005  02-28 20:00  已结账单                                              30 / 30
//   CY9006  03-04 09:00  已结账单                                              40 / 40
// The stock ledger starts empty, so the audit levels may change.
// Lines (goods in the categories 测试类 900 > 测试子类 901, and 其他类 902):
//   CY9001  鱼香肉丝 (900) 2 × 20, O'Brien鱼 (901) 1 × 30, 炒青菜 (902) 6 × 1
//   CY9002  鱼香肉丝 1 × 20 given away, 鱼香肉丝 1 × 25
//   CY9003  炒青菜 8 × 10
//   CY9004  O'Brien鱼 3 × 30 (open bill)
//   CY9005  炒青菜 (902) 5 × 10 (before the range)
class ReportFixture : public BillFixture {
public:
    ReportFixture();

    // The rows of a report query, all columns, as the server answers them.
    QList<QVariantList> rows(const lumo::client::reports::ReportQuery& query);

    static lumo::client::reports::DateRange march(int fromDay, int toDay);
};
