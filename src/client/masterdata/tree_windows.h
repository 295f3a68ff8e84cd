#pragma once

#include "client/masterdata/tree_model_frm.h"

#include <initializer_list>
#include <memory>
#include <utility>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace lumo::client {

// Shared by the three tree windows: the window's own dataset, the key/name editors and the
// parent picker button.
class TreeWindowBase : public TTreeModelFrm {
    Q_OBJECT
public:
    explicit TreeWindowBase(QWidget* parent = nullptr);
    ~TreeWindowBase() override;

    QLineEdit* edNo = nullptr;
    QLineEdit* edName = nullptr;
    QLineEdit* RzDBButtonEdit1 = nullptr;
    QPushButton* parentButton = nullptr;
    QCheckBox* ZT = nullptr;

    // The parent picker's choice, as the button would set it.
    void setParentNode(const QString& key, const QString& name);

protected:
    void createDataSet(const QString& name, const QString& provider, const QString& commandText);
    void newKey(const QString& sql, const QString& field);
    // True (and the message shown) when another row already uses the key.
    bool keyTaken(const QString& sql, const QString& message);
    // Before posting: key and name filled in and the key not taken; aborts the post otherwise.
    void checkKeyAndName(const QString& keyField, const QString& nameField, const QString& keySql,
                         const QString& takenMessage);
    // Before deleting: true for a row without children, now located; a node with children
    // goes to the base, which refuses it.
    bool leafToDelete();
    void AfterInsert(ClientDataSet& dataSet) override;
    // The list page shows only these fields, in this order, under these captions.
    void showGridColumns(std::initializer_list<std::pair<const char*, const char*>> columns);
    virtual QString pickerKind() const = 0;

    std::unique_ptr<ClientDataSet> m_own;
    QWidget* m_parentBox = nullptr;
};

class TDepartFrm : public TreeWindowBase {
    Q_OBJECT
public:
    explicit TDepartFrm(QWidget* parent = nullptr);
    void acInsertExecute() override;
    void acDeleteExecute() override;

protected:
    void FormShow() override;
    void BeforePost(ClientDataSet& dataSet) override;
    QString pickerKind() const override { return QStringLiteral("Depart"); }
};

class TItemTypeFrm : public TreeWindowBase {
    Q_OBJECT
public:
    explicit TItemTypeFrm(QWidget* parent = nullptr);
    void acInsertExecute() override;
    void acDeleteExecute() override;

protected:
    void FormShow() override;
    void BeforeEdit(ClientDataSet& dataSet) override;
    void BeforePost(ClientDataSet& dataSet) override;
    QString pickerKind() const override { return QStringLiteral("ItemType"); }
};

// The code lists ("基本资料"): groups and lists come with the database; values are added
// under a list (level 2) and their names are unique across all lists.
class TPub_ProjectFrm : public TreeWindowBase {
    Q_OBJECT
public:
    explicit TPub_ProjectFrm(QWidget* parent = nullptr);
    void acInsertExecute() override;

protected:
    void FormShow() override;
    void BeforePost(ClientDataSet& dataSet) override;
    QString pickerKind() const override { return QStringLiteral("pub_project"); }
};

} // namespace lumo::client
