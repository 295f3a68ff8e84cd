#pragma once

#include "client/documents/ui/com_help.h"
#include "client/masterdata/com_edit.h"

class QGroupBox;
class QRadioButton;

namespace lumo::client {

// Income and expense categories (SRZCLB) of the other-income and expense documents.
namespace srzclb {
inline const QString kCaption = QStringLiteral("选择收支类别");
inline const QString kIncomeCaption = QStringLiteral("选择收支类别 - 收入类");
inline const QString kExpenseCaption = QStringLiteral("选择收支类别 - 支出类");
} // namespace srzclb

// "选择收支类别": the categories by code. Captioned for income or expenses, it lists that kind
// only, whatever the document cell held; 增加/修改/删除 work on the categories themselves.
class TfrmSrzclbHelp : public TfrmComHelp {
    Q_OBJECT
public:
    explicit TfrmSrzclbHelp(TData& dataModule, QWidget* parent = nullptr);

    // True or false for the captions of one kind; invalid for the plain caption.
    QVariant kindOfCaption() const;

protected:
    QString GetFilter(QVariantList& params) const override;
    void OpenData(const QString& filter, const QVariantList& params) override;
    EditableRecords Records() const override;
    TfrmComEdit* NewEditForm() override;
    void showEvent(QShowEvent* event) override;

private:
    bool m_listed = false;
};

// One category: 编号 and 名称 required, 类别 收入类 or 支出类.
class TfrmSrzclbEdit : public TfrmComEdit {
    Q_OBJECT
public:
    // A new category starts in `newKind` (收入类 true, 支出类 false or invalid).
    explicit TfrmSrzclbEdit(const QVariant& newKind = {}, QWidget* parent = nullptr);

    QLineEdit* RzDBEdit_BH = nullptr;
    QLineEdit* RzDBEdit_MC = nullptr;
    QLineEdit* RzDBEdit_BZ = nullptr;
    QGroupBox* RadioGroup1 = nullptr;
    QRadioButton* rbIncome = nullptr;
    QRadioButton* rbExpense = nullptr;

    void dsOnNewRecord(ClientDataSet& dataSet) override;
    void SetDuplicateValue() override;

protected:
    void FormShow() override;

private:
    QVariant m_newKind;
};

} // namespace lumo::client
