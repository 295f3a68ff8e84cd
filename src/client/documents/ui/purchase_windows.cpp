/*
 * Builds the purchase receipt and return windows on one shared header, plus the dialog that lists
 * a receipt's payments. PurchaseStockWindow adds supplier, warehouse, clerk and note fields and
 * starts a new document. TfrmPurIn adds the invoice type, which sets the lines' default tax rate
 * through defaultTaxRate, and a 付款过程 action that reads the payments of the saved receipt and shows
 * them in TfrmFkgc. TfrmPurOut adds nothing to the shared header.
 */
#include "client/documents/ui/purchase_windows.h"

#include "client/session/tdata.h"
#include "client/ui/modal_runner.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace lumo::client {

PurchaseStockWindow::PurchaseStockWindow(TData& dataModule, const QString& kindKey, QWidget* parent)
    : TfrmComDj(dataModule, documents::documentKind(kindKey), parent)
{
    edtGYS = supplierField();
    addHeaderField(QStringLiteral("供应商"), edtGYS);
    bindPicker(edtGYS, QStringLiteral("GYSID"), QStringLiteral("SELECT MC AS k FROM GYS WHERE ID = ?"));
    cbbCK = new QComboBox(this);
    cbbCK->setObjectName(QStringLiteral("cbbCK"));
    addHeaderField(QStringLiteral("仓库"), cbbCK);
    bindWarehouse(cbbCK, QStringLiteral("CKID"));
    edtYWY = new QLineEdit(this);
    edtYWY->setObjectName(QStringLiteral("edtYWY"));
    addHeaderField(QStringLiteral("业务员"), edtYWY);
    bindLineEdit(edtYWY, QStringLiteral("YWY"));
    edtBZ = new QLineEdit(this);
    edtBZ->setObjectName(QStringLiteral("edtBZ"));
    addHeaderField(QStringLiteral("备注"), edtBZ);
    bindLineEdit(edtBZ, QStringLiteral("BZ"));
    // Runs before a subclass constructor adds its own fields, so defaultTaxRate has to cope with
    // cbbFPLX still being null.
    aNewExecute();
}

namespace {

// Indexed by the position of the chosen invoice type: 收据 at 0, 普通发票 at 1, 增值税发票 at 2.
const double kTaxOfInvoice[] = {0, 3, 17};

} // namespace

TfrmPurIn::TfrmPurIn(TData& dataModule, QWidget* parent)
    : PurchaseStockWindow(dataModule, documents::kPurchaseReceipt, parent)
{
    cbbFPLX = new QComboBox(this);
    cbbFPLX->setObjectName(QStringLiteral("cbbFPLX"));
    addHeaderField(QStringLiteral("发票类型"), cbbFPLX);
    bindChoices(cbbFPLX, QStringLiteral("FPLX"),
                {{1, QStringLiteral("收据")}, {2, QStringLiteral("普通发票")}, {3, QStringLiteral("增值税发票")}});
    // A user pick of invoice type sends that type's rate to setTaxRates for the lines.
    connect(cbbFPLX, &QComboBox::activated, this, [this] { setTaxRates(defaultTaxRate()); });
    aFkgc = addToolAction("aFkgc", QStringLiteral("付款过程(&H)"));
    aFkgc->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    connect(aFkgc, &QAction::triggered, this, &TfrmPurIn::aFkgcExecute);
}

void TfrmPurIn::aFkgcExecute()
{
    // An id of 0 means the receipt has not been saved yet.
    if (Current.id == 0)
        return; // a receipt not yet saved has no payments
    QList<QVariantMap> payments;
    if (refuse([&] {
            // Payments are looked up by the receipt's document number, among documents of the
            // purchase payment kind.
            payments = documents::settlementHistory(m_data.cn(), documents::documentKind(documents::kPurchasePayment),
                                                    Current.number);
        }))
        return;
    TfrmFkgc history(Current.number, payments, this);
    ModalRunner::exec(history);
}

// The table is read-only and sized to the payment list; BCJE, the part of each payment that went
// to this document, is summed for the footer.
TfrmFkgc::TfrmFkgc(const QString& number, const QList<QVariantMap>& payments, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmFkgc"));
    setWindowTitle(QStringLiteral("付款过程 - ") + number);
    auto* layout = new QVBoxLayout(this);
    grdHistory = new QTableWidget(int(payments.size()), 4, this);
    grdHistory->setObjectName(QStringLiteral("grdHistory"));
    grdHistory->setHorizontalHeaderLabels({QStringLiteral("付款单号"), QStringLiteral("付款日期"),
                                           QStringLiteral("结算金额"), QStringLiteral("本单付款")});
    grdHistory->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdHistory->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdHistory->verticalHeader()->hide();
    grdHistory->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    double paid = 0;
    for (int row = 0; row < payments.size(); ++row) {
        const QVariantMap& payment = payments[row];
        paid += payment.value(QStringLiteral("BCJE")).toDouble();
        const QStringList cells{payment.value(QStringLiteral("DJBH")).toString(),
                                payment.value(QStringLiteral("RQ")).toString().left(10),
                                moneyText(payment.value(QStringLiteral("ZJE")).toDouble()),
                                moneyText(payment.value(QStringLiteral("BCJE")).toDouble())};
        for (int column = 0; column < cells.size(); ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            if (column >= 2)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grdHistory->setItem(row, column, item);
        }
    }
    layout->addWidget(grdHistory, 1);
    // An empty list shows a note in place of a zero total.
    Footer = new QLabel(payments.isEmpty() ? QStringLiteral("本单还没有付款。")
                                           : QStringLiteral("合计  本单付款：%1").arg(moneyText(paid)),
                        this);
    Footer->setObjectName(QStringLiteral("Footer"));
    Footer->setAlignment(Qt::AlignRight);
    layout->addWidget(Footer);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("关闭"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(520, 300);
}

double TfrmPurIn::defaultTaxRate() const
{
    // The index is clamped to 0..2, so an empty combo (index -1) or a null one gives rate 0.
    return kTaxOfInvoice[qBound(0, cbbFPLX ? cbbFPLX->currentIndex() : 0, 2)];
}

// Uses the shared purchase header unchanged; only the document kind differs.
TfrmPurOut::TfrmPurOut(TData& dataModule, QWidget* parent)
    : PurchaseStockWindow(dataModule, documents::kPurchaseReturn, parent)
{
}

} // namespace lumo::client
