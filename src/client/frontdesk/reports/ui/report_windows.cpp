/*
 * Report windows built on TFrmRptModal. Each btnFindClick builds a query from the window's filters
 * and hands it to runQuery; resultChanged lets the base class handle the grid first, then updates
 * what depends on the result. The daily takings and dish ranking windows each put a ReportChart
 * beside their grid and redraw it from result(). The two bill lists share BillListReport, which
 * has the bills in DBGrid1 and the current bill's lines in DBGridEh1. The lines come from the data
 * module's "Tmpf" dataset, which is reopened for every change of bill. The on-account list also
 * settles the chosen bill through TFrmCustJZ.
 */
#include "client/frontdesk/reports/ui/report_windows.h"

#include "client/frontdesk/reports/store/chart_data.h"
#include "client/frontdesk/reports/ui/report_chart.h"
#include "client/frontdesk/tables/ui/frm_cust_jz.h"
#include "client/frontdesk/tables/ui/grid_setup.h"
#include "client/session/client_dataset.h"
#include "client/session/data_helpers.h"
#include "client/session/tdata.h"
#include "client/ui/guarded_call.h"
#include "client/ui/modal_runner.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSplitter>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace lumo::client {

TFrmRptXS_Day::TFrmRptXS_Day(TData& dataModule, QWidget* parent)
    : TFrmRptModal(dataModule, parent)
{
    setObjectName(QStringLiteral("TFrmRptXS_Day"));
    setWindowTitle(QStringLiteral("日营业统计"));
    dateLabel->setText(QStringLiteral("日   期："));
    setColumns({{"cRQ", "日期", 120}, {"cJE", "应收金额", 140}, {"cYSJE", "实收金额", 140}});
    auto* chart = new ReportChart(ReportChart::Kind::Takings, this);
    setChart(chart);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(chart);
    split->addWidget(gridArea());
    // The chart starts at 340 pixels and the grid at 300; the splitter scales both to the window's
    // real height.
    split->setSizes({340, 300});
    body()->addWidget(split);
}

void TFrmRptXS_Day::btnFindClick()
{
    runQuery(reports::dailyTakingsQuery(dateRange()));
}

void TFrmRptXS_Day::resultChanged()
{
    TFrmRptModal::resultChanged();
    // A null result draws an empty ChartData, so the chart never keeps bars from an earlier
    // search.
    chart()->display(result() ? reports::takingsChart(*result()) : reports::ChartData{}, QStringLiteral("每日营业额"));
}

TFrmRptXS_CPPH::TFrmRptXS_CPPH(TData& dataModule, QWidget* parent)
    : TFrmRptModal(dataModule, parent)
{
    setObjectName(QStringLiteral("TFrmRptXS_CPPH"));
    setWindowTitle(QStringLiteral("菜品消费排行"));
    dateLabel->setText(QStringLiteral("日   期："));
    // Both combos go to addComboFilter by object name, and their current text feeds the ranking
    // query.
    CombItemType = addComboFilter(QStringLiteral("酒菜类别："), "CombItemType");
    CombItem = addComboFilter(QStringLiteral("酒   菜："), "CombItem");
    auto* order = new QWidget(Panel1);
    order->setObjectName(QStringLiteral("RadioGroup1"));
    auto* row = new QHBoxLayout(order);
    row->setContentsMargins(8, 0, 0, 0);
    byAmount = new QRadioButton(QStringLiteral("按销售额"), order);
    byQuantity = new QRadioButton(QStringLiteral("按销量"), order);
    // Ranking by amount is checked from the start, matching the initial value of m_rankedBy.
    byAmount->setChecked(true);
    row->addWidget(byAmount);
    row->addWidget(byQuantity);
    auto* group = new QButtonGroup(order);
    group->addButton(byAmount);
    group->addButton(byQuantity);
    addFilter(order);
    setColumns({{"aPM", "商品名称", 150}, {"DJ", "单价", 70}, {"cSL", "数量", 70}, {"cJE", "金额", 100}});
    auto* chart = new ReportChart(ReportChart::Kind::Ranking, this);
    setChart(chart);
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(gridArea());
    split->addWidget(chart);
    // The grid keeps its four columns in sight; the chart takes the rest for names and bars.
    split->setSizes({430, 500});
    body()->addWidget(split);
}

void TFrmRptXS_CPPH::btnFindClick()
{
    // The order is fixed here, at query time, and not read back in resultChanged. Switching the
    // radio buttons after a search therefore leaves the shown result's title and ranking
    // unchanged.
    m_rankedBy = byQuantity->isChecked() ? reports::RankingOrder::ByQuantity : reports::RankingOrder::ByAmount;
    runQuery(
        reports::dishRankingQuery(dateRange(), {CombItem->currentText(), CombItemType->currentText(), m_rankedBy}));
}

void TFrmRptXS_CPPH::resultChanged()
{
    TFrmRptModal::resultChanged();
    // For example, by quantity with kRankingChartTop of 10, the title becomes 销量前10名.
    const QString title =
        m_rankedBy == reports::RankingOrder::ByQuantity ? QStringLiteral("销量前%1名") : QStringLiteral("销售额前%1名");
    chart()->display(result() ? reports::rankingChart(*result(), m_rankedBy, reports::kRankingChartTop)
                              : reports::ChartData{},
                     title.arg(reports::kRankingChartTop));
}

BillListReport::BillListReport(TData& dataModule, reports::BillKinds kinds, QWidget* parent)
    : TFrmRptModal(dataModule, parent)
    , m_kinds(kinds)
{
    dateLabel->setText(QStringLiteral("日   期："));
    QList<ReportColumn> columns = {{"DH", "账单编号", 130},  {"CTBH", "餐台号", 70},     {"VIPName", "会员名称", 100},
                                   {"cJE", "应收金额", 100}, {"ZK", "折扣", 60},         {"cYSJE", "实收金额", 100},
                                   {"RQ", "日期", 100},      {"Status", "结算状态", 90}, {"BZ", "结账备注", 160}};
    // The on-account list leads with the member who owes the bill.
    if (kinds == reports::BillKinds::OnAccount)
        columns.move(2, 0);
    // For OnAccount the order becomes 会员名称, 账单编号, 餐台号, 应收金额 and so on; for CheckedOut it stays as
    // listed.
    setColumns(columns);
    // The text of this member filter decides, in btnFindClick, whether the query is limited to
    // members.
    RzButtonEdit_VIP = addMemberFilter();
    useGrouping(false);
    DBGridEh1 = makeGrid(this, "DBGridEh1");
    // Tmpf belongs to the data module, not to this window. It is closed here and in the
    // destructor, so the detail grid neither starts on rows left in it nor leaves its own rows
    // behind.
    lines().Close();
    auto* detail = new QWidget(this);
    auto* detailLayout = new QVBoxLayout(detail);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QLabel(QStringLiteral("消费明细"), detail);
    bar->setObjectName(QStringLiteral("Panel2"));
    bar->setStyleSheet(QStringLiteral("background: palette(button); padding: 3px; font-weight: bold"));
    detailLayout->addWidget(bar);
    detailLayout->addWidget(DBGridEh1, 1);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(gridArea());
    split->addWidget(detail);
    // The bills get three parts of the extra height and the lines two.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    body()->addWidget(split);
    // Clicking the row that is already current emits no currentRowChanged, so a click reloads that
    // bill's lines too.
    connect(DBGrid1, &QTableView::clicked, this, [this] { showBillLines(); });
}

BillListReport::~BillListReport()
{
    // The grid lets go of the shared dataset before it is closed, so the grid does not follow that
    // close.
    DBGridEh1->setModel(nullptr);
    lines().Close();
}

ClientDataSet& BillListReport::lines() const
{
    return m_data.dataSet(QStringLiteral("Tmpf"));
}

void BillListReport::btnFindClick()
{
    QList<qint64> members;
    if (!reports::isAllChoice(RzButtonEdit_VIP->text()))
        members = reports::memberIdsFromHint(RzButtonEdit_VIP->toolTip());
    runQuery(reports::settledBillsQuery(dateRange(), members, m_kinds));
}

void BillListReport::resultChanged()
{
    TFrmRptModal::resultChanged();
    // A new result may bring a new selection model, and an old one may still be connected.
    // Dropping every link to this window first keeps repeated searches from stacking duplicate
    // handlers.
    DBGrid1->selectionModel()->disconnect(this);
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        // Row changes fired while the result is being requeried do not load lines for a half-built
        // list.
        if (!requerying())
            showBillLines();
    });
    // The first bill is chosen at once, so the lines below always belong to a marked row.
    if (result() && !result()->IsEmpty() && !DBGrid1->currentIndex().isValid())
        DBGrid1->selectRow(0);
    else
        showBillLines();
}

void BillListReport::showBillLines()
{
    ClientDataSet* bills = result();
    ClientDataSet& detail = lines();
    // With no bills the detail grid is unbound and Tmpf closed, so no lines of an earlier bill
    // remain.
    if (!bills || bills->IsEmpty()) {
        DBGridEh1->setModel(nullptr);
        detail.Close();
        return;
    }
    // With no current row, currentIndex().row() is -1 and becomes 0, so the first bill's lines are
    // shown.
    const int row = std::max(0, DBGrid1->currentIndex().row());
    // The bill number is read from the DH column of that row as its edit value.
    const QString billNo =
        bills->data(bills->index(row, bills->FieldIndex(QStringLiteral("DH"))), Qt::EditRole).toString();
    guarded(this, [&] {
        const reports::ReportQuery query = reports::billDetailQuery(billNo);
        // The grid stays on the lines' dataset and follows its reopening: binding a grid to its
        // model anew costs more than the bill's lines take to arrive.
        if (DBGridEh1->model() != &detail)
            DBGridEh1->setModel(&detail);
        // The grid stays bound to detail while openInto reloads it with this bill's lines.
        openInto(detail, query.sql, query.params);
        // Only these ten line fields are shown, with these captions and widths.
        showOnly(DBGridEh1, detail,
                 {{"CTBH", "餐台号", 60},
                  {"aBH", "商品编号", 90},
                  {"aPM", "商品名称", 150},
                  {"aDW", "单位", 50},
                  {"DJ", "单价", 70},
                  {"NSL", "折扣", 50},
                  {"SL", "数量", 60},
                  {"cJE", "金额", 80},
                  {"RQ", "消费时间", 150},
                  {"S1", "备注", 120}});
        for (const char* field : {"DJ", "cJE"}) {
            // A field missing from the lines' result (index below 0) simply keeps no format.
            if (const int index = detail.FieldIndex(QLatin1String(field)); index >= 0)
                detail.FieldDefAt(index).displayFormat = QStringLiteral("#,0.00");
        }
    });
}

TFrmRptXS_JZD::TFrmRptXS_JZD(TData& dataModule, QWidget* parent)
    : BillListReport(dataModule, reports::BillKinds::CheckedOut, parent)
{
    setObjectName(QStringLiteral("TFrmRptXS_JZD"));
    setWindowTitle(QStringLiteral("结账单查询"));
}

TFrmRptXS_GZJS::TFrmRptXS_GZJS(TData& dataModule, QWidget* parent)
    : BillListReport(dataModule, reports::BillKinds::OnAccount, parent)
{
    setObjectName(QStringLiteral("TFrmRptXS_GZJS"));
    setWindowTitle(QStringLiteral("挂账结算"));
    // btnTemp is shown and captioned only in this subclass, as its settle button.
    btnTemp->setText(QStringLiteral("结算"));
    setToolButtonShown(btnTemp, true);
    connect(btnTemp, &QToolButton::clicked, this, [this] { settleCurrentBill(); });
}

bool TFrmRptXS_GZJS::settleCurrentBill()
{
    ClientDataSet* bills = result();
    // With no bills there is nothing to settle, and no dialog opens.
    if (!bills || bills->IsEmpty())
        return false;
    // As in showBillLines, no current row means the first bill.
    const int row = std::max(0, DBGrid1->currentIndex().row());
    // Reads a field of the chosen row by name, as its edit value.
    auto value = [bills, row](const char* field) {
        return bills->data(bills->index(row, bills->FieldIndex(QLatin1String(field))), Qt::EditRole);
    };
    const QString billNo = value("DH").toString();
    std::unique_ptr<TFrmCustJZ> checkout;
    // If guarded ends before make_unique has assigned checkout, checkout stays empty and the check
    // below returns false.
    guarded(this, [&] {
        checkout = std::make_unique<TFrmCustJZ>(m_data, value("CTBH").toString(), billNo, this);
        // The discount is passed rounded to two places, so 0.8849 arrives as 0.88.
        checkout->settleOnAccountBill(value("VIPName").toString(), RoundTo(value("ZK").toDouble(), 2));
    });
    // Only an accepted checkout counts; cancelling leaves the row in place.
    if (!checkout || ModalRunner::exec(*checkout) != QDialog::Accepted)
        return false;
    // The checkout dialog is destroyed before the result is changed.
    checkout.reset();
    // The row leaves this window only; the checkout rewrote the bill's state in the database.
    bills->SetRecNo(row + 1);
    // Delete and MergeChangeLog run back to back, so the removal is folded into the result rather
    // than kept as a pending change.
    bills->Delete();
    bills->MergeChangeLog();
    return true;
}

} // namespace lumo::client
