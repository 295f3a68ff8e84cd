#pragma once

#include "client/masterdata/com_jbzl.h"

class QMenu;

namespace lumo::client {

class TData;

// "货品资料" (frmHp): the goods with the goods-category tree on the left. Choosing a category
// lists its goods and those of its direct sub-categories. In picker mode (SetSelectMode) it
// hands back the article: SelectedID, SelectedName (name), SelectedValue1 (sales price),
// SelectedValue2 (unit).
class TfrmHp : public TfrmComJbzl {
    Q_OBJECT
public:
    explicit TfrmHp(TData& dataModule, QWidget* parent = nullptr);
    ~TfrmHp() override;

    QMenu* PopTree = nullptr;

    void LoadEditForm(const QString& mode) override;
    void OpenDataSet() override;
    void aDelExecute() override;
    void SetTreeParam() override;
    void FilterByTree(bool all) override;
    void GetSearchModalValue() override;

    void pmnType_NewClick();
    void pmnType_ModifyClick();
    void pmnType_DeleteClick();

    // Lists the goods whose mnemonic code starts with what was typed (all for nothing).
    void FilterByMnemonic(const QString& typed);

    // The goods statement for a category node ("" for all).
    static QString goodsSql(const QString& categoryKey);
    // The goods statement without condition and order; its ID column is H.ID.
    static QString goodsSelect();

protected:
    void FormCreate() override;
    void FormShow() override;

private:
    void arrangeColumns();
    void reloadTree();

    TData& m_data;
};

} // namespace lumo::client
