#pragma once

#include "client/documents/ui/com_help.h"

#include <QVariantMap>

#include <functional>

class QStandardItemModel;
class QTableWidget;
class QTreeView;

namespace lumo::client {

class ClientDataSet;

// "选择货品": the goods picker of the document lines. Active goods by category, code or
// mnemonic and name, with the stock of the current goods in each warehouse the user may see up
// to today. 添加到单据 hands goods to the document and stays open; 全添到单据 hands every listed
// goods in order.
class TfrmSelectItem : public TfrmComHelp {
    Q_OBJECT
public:
    using AddToDocument = std::function<void(const QVariantMap& goods)>;
    TfrmSelectItem(TData& dataModule, AddToDocument add, QWidget* parent = nullptr);
    ~TfrmSelectItem() override;

    QTreeView* stDBTree1 = nullptr;
    QCheckBox* IsMaterial = nullptr;
    QCheckBox* IsProduct = nullptr;
    QLineEdit* EditItemNo = nullptr;
    QPushButton* btnOk_All = nullptr;
    QPushButton* btnOK_AlldsHelp = nullptr;
    QTableWidget* grdStock = nullptr;

    // The goods row the list stands on: ID, BH, PM, GG, DW, JJ ...
    QVariantMap currentGoods();
    void btnOkClick() override;
    void btnOk_AllClick();
    void btnOK_AlldsHelpClick();
    // Lists the goods of a category node (its key) and the categories under it.
    void chooseCategory(const QString& key);
    // Starts the list as the person typed `code` in the line's code cell.
    void startWith(const QString& code);

protected:
    QString GetFilter(QVariantList& params) const override;
    void OpenData(const QString& filter, const QVariantList& params) override;
    void dsAfterScroll() override;
    EditableRecords Records() const override;
    TfrmComEdit* NewEditForm() override;
    // Goods saved outside the conditions shown are listed with every goods.
    void relistOn(const QString& id) override;

private:
    AddToDocument m_add;
    QString m_today;
    QString m_category;
    bool m_bulk = false;
    std::unique_ptr<ClientDataSet> m_types;
    QStandardItemModel* m_treeModel = nullptr;
};

} // namespace lumo::client
