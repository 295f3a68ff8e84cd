#pragma once

#include "client/frontdesk/tables/ui/frm_root.h"

#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;

namespace lumo::client {

class ClientDataSet;
class TData;

// "增加消费": goods on the left (list, search, category tree), this table's lines of the bill on
// the right. Lines stay in CY_KD until "保存" sends them in one apply.
class TFrmCustXF : public TFrmRoot {
    Q_OBJECT
public:
    TFrmCustXF(TData& dataModule, const QString& table, const QString& billNo, QWidget* parent = nullptr);
    ~TFrmCustXF() override;

    void search(const QString& text);
    void showGoodsColumns();
    // Reopening the lines gives the grid fresh columns too.
    void showLineColumns();
    // Adds the current goods row with the quantity typed; false when nothing was added.
    bool addLine();
    void deleteLine();
    void giveAway();
    void editNote();
    // "菜品转台": the current line goes to another occupied table's open bill.
    void moveDish();
    // "保存": one apply of every change; false (dialog stays open) on errors.
    bool save();

    // "取消", Esc or the close box: unsaved lines are offered for saving first.
    void reject() override;
    // A double click on a dish in the category tree adds it, whatever the search shows.
    void treeDoubleClicked(QTreeWidgetItem* item);

protected:
    void done(int result) override;

private:
    void loadTree();

    TData& m_data;
    QString m_table;
    QString m_billNo;
    ClientDataSet& m_goods;
    ClientDataSet& m_lines;
    QLineEdit* m_search = nullptr;
    QLineEdit* m_quantity = nullptr;
    QTabWidget* m_pages = nullptr;
    QTableView* m_goodsGrid = nullptr;
    QTreeWidget* m_tree = nullptr;
    QTableView* m_linesGrid = nullptr;
    QPushButton* m_move = nullptr;
};

// "修改备注": the note of the current line of CY_KD.
class TFrmCustBZ : public TFrmRoot {
    Q_OBJECT
public:
    TFrmCustBZ(ClientDataSet& lines, QWidget* parent = nullptr);
    void accept() override;

private:
    ClientDataSet& m_lines;
    QComboBox* m_note = nullptr;
};

} // namespace lumo::client
