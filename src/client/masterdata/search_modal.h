#pragma once

#include "client/masterdata/dataset_tree.h"

#include <QDialog>

#include <memory>

class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTreeView;

namespace lumo::client {

class ClientDataSet;

// "查找模板": picks a node of a tree dataset; ResultKey / ResultText on OK.
class TSearchModalFrm : public QDialog {
    Q_OBJECT
public:
    explicit TSearchModalFrm(QWidget* parent = nullptr);
    ~TSearchModalFrm() override;

    QTreeView* stDBTree1 = nullptr;
    QStandardItemModel* treeModel = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    QString ResultKey;
    QString ResultText;

    // Fills the tree now (showing the dialog does it too).
    void prepare();
    void btnOkClick();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

    ClientDataSet* cdsSearch = nullptr; // not owned when borrowed from TData
    std::unique_ptr<ClientDataSet> m_own;
    TreeFields m_fields{QStringLiteral("ItemType"), QStringLiteral("ParentCode"), QStringLiteral("TypeName")};
    void useProvider(const QString& provider);
};

// "选择货品类别", or another tree by kind: itemtype, depart, pub_project, dq.
class TSearchItemTypeFrm : public TSearchModalFrm {
    Q_OBJECT
public:
    explicit TSearchItemTypeFrm(QWidget* parent = nullptr);
    void SetSearchKind(const QString& kind);
};

// "编辑商品类型": a top-level goods category is added ("I") or renamed ("E").
class TfrmItemTypeEdit : public QDialog {
    Q_OBJECT
public:
    TfrmItemTypeEdit(const QString& mode, const QString& key, const QString& text, QWidget* parent = nullptr);
    QLineEdit* RzEdit_Name = nullptr;
    QPushButton* btnOk_New = nullptr;
    QPushButton* btnCancel_New = nullptr;
    void btnOk_NewClick();

private:
    QString m_mode;
    QString m_key;
};

} // namespace lumo::client
