#include "client/documents/ui/purchase_windows.h"

#include <QComboBox>
#include <QLineEdit>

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
    aNewExecute();
}

namespace {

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
    connect(cbbFPLX, &QComboBox::activated, this, [this] { setTaxRates(defaultTaxRate()); });
}

double TfrmPurIn::defaultTaxRate() const
{
    return kTaxOfInvoice[qBound(0, cbbFPLX ? cbbFPLX->currentIndex() : 0, 2)];
}

TfrmPurOut::TfrmPurOut(TData& dataModule, QWidget* parent)
    : PurchaseStockWindow(dataModule, documents::kPurchaseReturn, parent)
{
}

} // namespace lumo::client
