#pragma once

#include "client/frontdesk/reports/ui/frm_rpt_modal.h"

class QComboBox;
class QLineEdit;
class QRadioButton;

namespace lumo::client {

class ClientDataSet;

// "日营业统计": takings per opening day, with the chart of 应收 and 实收 above the grid.
class TFrmRptXS_Day : public TFrmRptModal {
    Q_OBJECT
public:
    explicit TFrmRptXS_Day(TData& dataModule, QWidget* parent = nullptr);
    void btnFindClick() override;

protected:
    void resultChanged() override;
};

// "菜品消费排行": quantity and amount per dish and price, with the top dishes as bars.
class TFrmRptXS_CPPH : public TFrmRptModal {
    Q_OBJECT
public:
    explicit TFrmRptXS_CPPH(TData& dataModule, QWidget* parent = nullptr);
    void btnFindClick() override;

    QComboBox* CombItemType = nullptr;
    QComboBox* CombItem = nullptr;
    QRadioButton* byAmount = nullptr;
    QRadioButton* byQuantity = nullptr;

protected:
    void resultChanged() override;

private:
    reports::RankingOrder m_rankedBy = reports::RankingOrder::ByAmount;
};

// The bill lists: the bills above, "消费明细" with the lines of the bill chosen above below.
class BillListReport : public TFrmRptModal {
    Q_OBJECT
public:
    BillListReport(TData& dataModule, reports::BillKinds kinds, QWidget* parent = nullptr);
    ~BillListReport() override;
    void btnFindClick() override;
    // The lines of the grid's current bill in DBGridEh1.
    void showBillLines();

    QLineEdit* RzButtonEdit_VIP = nullptr;
    QTableView* DBGridEh1 = nullptr;

protected:
    void resultChanged() override;
    ClientDataSet& lines() const;

private:
    reports::BillKinds m_kinds;
};

// "结账单查询": every bill that went through checkout.
class TFrmRptXS_JZD : public BillListReport {
    Q_OBJECT
public:
    explicit TFrmRptXS_JZD(TData& dataModule, QWidget* parent = nullptr);
};

// "挂账结算": the bills charged to an account, each of which "结算" settles through checkout.
class TFrmRptXS_GZJS : public BillListReport {
    Q_OBJECT
public:
    explicit TFrmRptXS_GZJS(TData& dataModule, QWidget* parent = nullptr);
    // True when the current bill was settled (its row leaves the grid).
    bool settleCurrentBill();
};

} // namespace lumo::client
