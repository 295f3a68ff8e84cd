#pragma once

#include "client/documents/ui/com_dj.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace lumo::client {

// Goods between a supplier and a warehouse: the header both purchase stock documents share.
class PurchaseStockWindow : public TfrmComDj {
    Q_OBJECT
public:
    PurchaseStockWindow(TData& dataModule, const QString& kindKey, QWidget* parent);

    PickerField* edtGYS = nullptr;
    QComboBox* cbbCK = nullptr;
    QLineEdit* edtYWY = nullptr;
    QLineEdit* edtBZ = nullptr;
};

// "采购入库单": goods received from a supplier.
class TfrmPurIn : public PurchaseStockWindow {
    Q_OBJECT
public:
    explicit TfrmPurIn(TData& dataModule, QWidget* parent = nullptr);

    // "发票类型": 收据, 普通发票 or 增值税发票, which give the lines' tax rate 0, 3 or 17.
    QComboBox* cbbFPLX = nullptr;
    QAction* aFkgc = nullptr;

    // "付款过程": the payments that settled this receipt.
    void aFkgcExecute();

protected:
    double defaultTaxRate() const override;
};

// "采购退货单": goods sent back to a supplier.
class TfrmPurOut : public PurchaseStockWindow {
    Q_OBJECT
public:
    explicit TfrmPurOut(TData& dataModule, QWidget* parent = nullptr);
};

// "付款过程": the payments of one document, with the part each paid of it.
class TfrmFkgc : public QDialog {
    Q_OBJECT
public:
    TfrmFkgc(const QString& number, const QList<QVariantMap>& payments, QWidget* parent = nullptr);

    QTableWidget* grdHistory = nullptr;
    QLabel* Footer = nullptr;
};

} // namespace lumo::client
