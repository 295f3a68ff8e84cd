#pragma once

#include "client/frontdesk/tables/ui/frm_root.h"

#include "client/frontdesk/members/store/member_rules.h"
#include "client/frontdesk/tables/store/checkout_rules.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QTableView;
class QTreeWidget;

namespace lumo::client {

class ClientDataSet;
class TData;

// "收银结账": totals every line of the bill over all its tables, applies a member's discount,
// takes the payment, and settles the bill, frees its tables and credits the points in one
// transaction. A refused settlement leaves the dialog open with the reason.
class TFrmCustJZ : public TFrmRoot {
    Q_OBJECT
public:
    TFrmCustJZ(TData& dataModule, const QString& table, const QString& billNo, QWidget* parent = nullptr);
    ~TFrmCustJZ() override;

    // Set before showing (the on-account settlement); 0 means none.
    void setDiscountRate(double rate);
    void setAmountPerPoint(double amount) { m_amountPerPoint = amount; }
    // Settling a bill that was charged to an account: its member and rate as the bill carries
    // them, "挂账" off, and the settlement applies only while the bill is still on account.
    void settleOnAccountBill(const QString& member, double rate);

    // The tables of "结账餐台" as shown, and those the settlement freed.
    QStringList tables() const { return m_tables; }
    QStringList freedTables() const { return m_freed; }
    const CheckoutAmounts& amounts() const { return m_amounts; }

    void chooseMember();
    void tickFree(bool ticked);
    void tickOnAccount(bool ticked);
    // "结账": true when the bill was settled.
    bool settle();
    // "打印": the receipt of every line of the bill.
    void printReceipt();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showAmounts();
    void loadBill();

    TData& m_data;
    QString m_table;
    QString m_billNo;
    double m_amountPerPoint = 0;
    QString m_fromStatus = tables::BillOpen;
    CheckoutAmounts m_amounts;
    QStringList m_tables;
    QStringList m_freed;
    ClientDataSet& m_lines;

    QLineEdit* m_member = nullptr;
    QLabel* m_points = nullptr;
    QLabel* m_discount = nullptr;
    QLabel* m_due = nullptr;
    QLabel* m_benefit = nullptr;
    QLineEdit* m_received = nullptr;
    QLineEdit* m_pay = nullptr;
    QLabel* m_change = nullptr;
    QLineEdit* m_note = nullptr;
    QCheckBox* m_onAccount = nullptr;
    QCheckBox* m_free = nullptr;
    QTreeWidget* m_tableTree = nullptr;
    QTableView* m_linesGrid = nullptr;
};

} // namespace lumo::client
