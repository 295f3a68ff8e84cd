#pragma once

#include <QDialog>
#include <QString>

#include <map>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace lumo::client {

class ClientDataSet;
class TData;

// The card dialog ("会员资料"): works on the members list's current row of VIP, saves with an
// immediate apply. Plain widgets until the shared master-data dialog exists.
class TfrmVipEdit : public QDialog {
    Q_OBJECT
public:
    // mode "A" appends a new card, "M" edits the current one.
    TfrmVipEdit(TData& data, ClientDataSet& vip, const QString& mode, QWidget* parent = nullptr);

    QString EditMode() const { return m_mode; }
    // "确定(&O)": checks, posts and applies; false (dialog stays open) when refused.
    bool save();

protected:
    void reject() override;

private:
    void loadFromRow();
    bool writeToRow();

    TData& m_data;
    ClientDataSet& m_vip;
    QString m_mode;
    std::map<QString, QLineEdit*> m_edits; // field name -> editor
    QComboBox* m_cardType = nullptr;
    QCheckBox* m_isClose = nullptr;
};

// "积分设置": the amount spent per point, VipSet.VipJF.
class TfrmVipSetEdit : public QDialog {
    Q_OBJECT
public:
    explicit TfrmVipSetEdit(TData& data, QWidget* parent = nullptr);
    bool save();

private:
    ClientDataSet& m_vipSet;
    QLineEdit* m_amount = nullptr;
};

} // namespace lumo::client
