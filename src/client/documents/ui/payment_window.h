#pragma once

#include "client/documents/ui/com_dj.h"

#include <QHash>

class QComboBox;
class QLineEdit;

namespace lumo::client {

// "采购付款单": pays a supplier against its audited receipts and returns. Its lines are the
// documents it settles, not goods: choosing the supplier lists what is still open on them.
class TfrmCgfk : public TfrmComDj {
    Q_OBJECT
public:
    explicit TfrmCgfk(TData& dataModule, QWidget* parent = nullptr);

    enum PayColumn { PayNumber, PayDate, PayTotal, PayPaid, PayOpen, PayNow, PayColumnCount };

    PickerField* edtGYS = nullptr;
    QComboBox* cbbSFKFS = nullptr;
    QComboBox* cbbZH = nullptr;
    QLineEdit* edtPH = nullptr;
    QLineEdit* edtYFJE = nullptr; // 结算金额: what the debt falls by
    QLineEdit* edtFKJE = nullptr; // 实付金额
    QLineEdit* edtZKJE = nullptr; // 折扣额
    QAction* aRefer = nullptr;
    QAction* aZdfk = nullptr;
    QAction* aDeleteLine = nullptr;
    QAction* aCKGJD = nullptr;

    // "选择单据": the supplier's open documents become the lines; the amounts take their sum.
    void aReferExecute();
    // "付款": spreads 结算金额 over the lines in order.
    void aZdfkExecute();
    void aDeleteLineExecute();
    // "查看购进单": the document the current line settles, in its own window, to look at.
    void aCKGJDExecute();

protected:
    void showLines() override;
    void readLines(documents::Document& document) const override;
    void lineChanged(int row, int column) override;
    void updateFooter() override;
    void lineActivated(int row, int column) override;

private:
    enum class Edited { Settled, Paid, Discount };
    void amountEdited(Edited which);
    void showAmounts();
    void methodChosen();
    documents::PaymentAmounts amounts() const;
    double settledOfLines() const;

    QList<QVariantMap> m_lines;                // the settled documents shown in the grid
    QHash<qint64, QVariant> m_accountOfMethod; // settlement method -> its default account
    double m_rate = 100;
};

} // namespace lumo::client
