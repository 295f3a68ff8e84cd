#pragma once

#include "client/frontdesk/members/store/member_rules.h"
#include "client/masterdata/com_jbzl.h"

#include <optional>

class QButtonGroup;

namespace lumo::client {

class TData;

// "会员管理(VIP)": the member cards, a category-style master-data list. A hidden choice of cards
// in use, closed or all (in use at start) decides what is listed; the statistics button opens
// the points setting. In picker mode checkout takes a card from it.
class TfrmVip : public TfrmComLbzl {
    Q_OBJECT
public:
    explicit TfrmVip(TData& dataModule, QWidget* parent = nullptr);
    ~TfrmVip() override;

    QButtonGroup* RadioGroup1 = nullptr;

    // The picked card as checkout takes it; valid after a pick (Selected).
    PickedMember picked() const { return m_picked; }

    void OpenDataSet() override;
    void LoadEditForm(const QString& mode) override;
    void aTotalExecute() override;
    void GetSearchModalValue() override;

protected:
    void FormShow() override;

private:
    void arrangeColumns();

    TData& m_data;
    PickedMember m_picked;
};

// Opens the list as a picker; nothing when no card was chosen.
std::optional<PickedMember> pickMember(TData& data, QWidget* parent);

} // namespace lumo::client
