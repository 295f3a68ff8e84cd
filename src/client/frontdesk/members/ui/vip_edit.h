#pragma once

#include "client/masterdata/com_edit.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace lumo::client {

class TData;

// "会员资料": one member card. A card number and a name are required, the card number is unique,
// and a discount of 0 is refused. A new card is issued today, at full price (discount 1), in use.
class TfrmVipEdit : public TfrmComEdit {
    Q_OBJECT
public:
    explicit TfrmVipEdit(TData& dataModule, QWidget* parent = nullptr);

    QLineEdit* RzDBEdit_Name = nullptr;
    QLineEdit* RzDBEdit_iDiscount = nullptr;
    QComboBox* RzDBComboBox_cCardType = nullptr;
    QCheckBox* RzDBCheckBox_IsClose = nullptr;

    void btnOk_NewClick() override;
    void dsOnNewRecord(ClientDataSet& dataSet) override;
    void SetDuplicateValue() override;

protected:
    void FormShow() override;

private:
    QLineEdit* addEdit(const char* field, const QString& caption, bool readOnly = false);

    TData& m_data;
};

// "积分设置": the amount spent per point, VipSet.VipJF.
class TfrmVipSetEdit : public TfrmComEdit {
    Q_OBJECT
public:
    explicit TfrmVipSetEdit(TData& dataModule, QWidget* parent = nullptr);

    QLineEdit* RzDBEdit_VipJF = nullptr;
    QCheckBox* RzCheckBox1 = nullptr;

protected:
    void FormShow() override;

private:
    TData& m_data;
};

} // namespace lumo::client
