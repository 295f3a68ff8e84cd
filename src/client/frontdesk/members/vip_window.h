#pragma once

#include "client/frontdesk/members/member_rules.h"

#include <QDialog>

#include <functional>
#include <optional>

class QButtonGroup;
class QPushButton;
class QTableView;

namespace lumo::client {

class ClientDataSet;
class TData;

// The members list "会员管理(VIP)" on VIP; in picker mode checkout takes a card from it.
// Plain widgets until the shared master-data list exists; component names follow it.
class TfrmVip : public QDialog {
    Q_OBJECT
public:
    explicit TfrmVip(TData& data, QWidget* parent = nullptr);
    ~TfrmVip() override;

    void SetSelectMode(bool select);
    bool Selected() const { return m_selected; }
    QString SelectedID() const { return m_picked.id; }
    QString SelectedName() const { return m_picked.name; }
    PickedMember picked() const { return m_picked; }

    void OpenDataSet();
    void aNewExecute();
    void aModifyExecute();
    void aDelExecute();
    void aTotalExecute();
    void selectAndExit();

private:
    void setButtons();
    void showColumns();

    TData& m_data;
    ClientDataSet& m_vip;
    QTableView* m_grid = nullptr;
    QButtonGroup* m_cards = nullptr;
    QPushButton* m_modify = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_selectExit = nullptr;
    QPushButton* m_exit = nullptr;
    bool m_selectMode = false;
    bool m_selected = false;
    PickedMember m_picked;
};

// Opens the list as a picker; nothing when no card was chosen.
std::optional<PickedMember> pickMember(TData& data, QWidget* parent);

} // namespace lumo::client
