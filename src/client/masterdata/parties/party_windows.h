#pragma once

#include "client/masterdata/com_edit.h"
#include "client/masterdata/com_jbzl.h"

class QButtonGroup;

namespace lumo::client {

class TData;

// What tells the customer list from the supplier list: table, dataset, query and columns.
struct PartyListConfig {
    const char* objectName;
    const char* caption;
    const char* table;         // KH, GYS
    const char* dataSet;       // Kh, Gys
    const char* referenceKind; // the delete check: "Cust", "PUR"
    const char* baseQuery;     // followed by the in-use condition and the order
    const char* inUseColumn;   // ZT, or K.ZT
    const char* orderBy;
};

// The category-style list of business partners; as a picker it returns ID and short name.
// A hidden choice of partners in use, no longer in use or all (in use at start) decides what is
// listed.
class PartyList : public TfrmComLbzl {
    Q_OBJECT
public:
    PartyList(const PartyListConfig& config, TData& dataModule, QWidget* parent);

    QButtonGroup* RadioGroup1 = nullptr;

    void OpenDataSet() override;
    void LoadEditForm(const QString& mode) override;
    void aDelExecute() override;
    void GetSearchModalValue() override;

protected:
    void FormShow() override;

private:
    void arrangeColumns();

    PartyListConfig m_config;
    TData& m_data;
};

// "客户资料"
class TfrmCust : public PartyList {
    Q_OBJECT
public:
    explicit TfrmCust(TData& dataModule, QWidget* parent = nullptr);
};

// "供应商资料"
class TfrmVendCust : public PartyList {
    Q_OBJECT
public:
    explicit TfrmVendCust(TData& dataModule, QWidget* parent = nullptr);
};

// One partner: the short name is unique and gives the full name when that is left empty.
class PartyEdit : public TfrmComEdit {
    Q_OBJECT
public:
    PartyEdit(bool customer, QWidget* parent);

    QLineEdit* RzDBEdit_MC = nullptr;
    QLineEdit* RzDBEdit_QC = nullptr;

    void SetDuplicateValue() override;
    void dsOnNewRecord(ClientDataSet& dataSet) override;

protected:
    void FormShow() override;

private:
    QLineEdit* addEdit(const char* field, const QString& caption, QWidget* page);

    bool m_customer;
};

class TfrmCustomEdit : public PartyEdit {
    Q_OBJECT
public:
    explicit TfrmCustomEdit(QWidget* parent = nullptr)
        : PartyEdit(true, parent)
    {
    }
};

class TfrmVendCustEdit : public PartyEdit {
    Q_OBJECT
public:
    explicit TfrmVendCustEdit(QWidget* parent = nullptr)
        : PartyEdit(false, parent)
    {
    }
};

} // namespace lumo::client
