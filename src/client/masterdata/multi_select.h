#pragma once

#include "client/masterdata/choice_texts.h"

#include <QDialog>
#include <QStringList>

class QListWidget;
class QPushButton;

namespace lumo::client {

// "多选": a check list of warehouses, customers, suppliers or user groups, headed by "所有(0)".
class TMultiSelectFrm : public QDialog {
    Q_OBJECT
public:
    explicit TMultiSelectFrm(QWidget* parent = nullptr);

    QListWidget* CheckListBoxItem = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

    QString PresetIDs;
    QString ChosenIDs;   // "(1,3)"
    QString ChosenNames; // "a,b"
    bool Confirmed = false;

    // Kinds STOCK, CUST, GYS, GROUP, VIP (members) and ITEM (goods).
    void FillChoices(const QString& kind);
    void setChecked(int row, bool on);
    void btnOkClick();

private:
    QString m_kind;
    bool m_updating = false;
};

} // namespace lumo::client
