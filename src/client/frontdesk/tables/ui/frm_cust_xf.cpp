/*
 * Builds the dish-entry dialog, in which goods picked from a list, a search or a category tree
 * become lines of one bill on one table, plus a small dialog that edits one line's note. Adding,
 * gifting, noting and deleting only change the cached dataset m_lines; save() sends them in one
 * ApplyUpdates call, after first writing a take-away header when the table is the take-away table.
 * Moving a dish first saves and rereads the lines so that the line has a server ID, then asks
 * TFrmCustZT for a target and calls transferDish. done() drops any pending edit and cached change
 * on every close path, and reject() offers to save them before that.
 */
#include "client/frontdesk/tables/ui/frm_cust_xf.h"

#include "client/frontdesk/tables/store/states.h"
#include "client/frontdesk/tables/store/table_moves.h"
#include "client/frontdesk/tables/store/tables_data.h"
#include "client/frontdesk/tables/store/typed_numbers.h"
#include "client/frontdesk/tables/ui/frm_cust_moves.h"
#include "client/session/client_settings.h"
#include "client/ui/modal_runner.h"

#include "client/frontdesk/tables/store/ordering_rules.h"
#include "client/frontdesk/tables/ui/grid_setup.h"
#include "client/session/tdata.h"
#include "client/ui/button_row.h"
#include "client/ui/message_box.h"

#include <QComboBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace lumo::client {

namespace {

QPushButton* button(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

} // namespace

// m_goods and m_lines are datasets held by reference from TablesData, not owned by this dialog,
// which is why the destructor detaches the grids from them.
TFrmCustXF::TFrmCustXF(TData& dataModule, const QString& table, const QString& billNo, QWidget* parent)
    : TFrmRoot(parent)
    , m_data(dataModule)
    , m_table(table)
    , m_billNo(billNo)
    , m_goods(TablesData(dataModule).scratch())
    , m_lines(TablesData(dataModule).billLines())
{
    setObjectName(QStringLiteral("TFrmCustXF"));
    // The take-away table gets its own title here and its own caption on the save button below;
    // both paths still run the same save().
    setWindowTitle(table == TakeAwayTable ? QStringLiteral("快餐外卖") : QStringLiteral("增加消费"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // Wide enough for every column of the lines, 备注 included, on a 1024-pixel screen.
    resize(980, 560);

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("RzEditSearch"));
    m_search->setPlaceholderText(QStringLiteral("编号/助记码"));
    m_search->setToolTip(QStringLiteral("编号/助记码"));
    // The quantity starts at 1 and is set back to 1 after every added line.
    m_quantity = new QLineEdit(QStringLiteral("1"), this);
    m_quantity->setObjectName(QStringLiteral("RzSpinEditSL"));
    auto* add = button(this, "RzButtonAdd", QStringLiteral("增加"));
    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QStringLiteral("项目搜索："), this));
    // The width is the placeholder's drawn width plus 16 pixels, so the hint is not cut off.
    m_search->setMinimumWidth(m_search->fontMetrics().horizontalAdvance(m_search->placeholderText()) + 16);
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(new QLabel(QStringLiteral("消费数量："), this));
    m_quantity->setMaximumWidth(60);
    // The validator only limits typing to 0 through 1e6 with three decimals; addLine still passes
    // the text through lineQuantity, which can refuse it.
    m_quantity->setValidator(new QDoubleValidator(0, 1e6, 3, m_quantity));
    searchRow->addWidget(m_quantity);
    searchRow->addWidget(add);
    m_goodsGrid = makeGrid(this, "GridXF");
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("stDBTree1"));
    m_tree->setHeaderHidden(true);
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("RzPageClient"));
    m_pages->addTab(m_goodsGrid, QStringLiteral("消费项目（列表）"));
    m_pages->addTab(m_tree, QStringLiteral("消费项目（分类）"));
    auto* left = new QVBoxLayout;
    left->addLayout(searchRow);
    left->addWidget(m_pages, 1);

    auto* tableLabel = new QLabel(QStringLiteral("餐台号：") + table, this);
    tableLabel->setObjectName(QStringLiteral("Label4"));
    auto* remove = button(this, "RzBitBtn_Delete", QStringLiteral("删除菜品"));
    auto* gift = button(this, "RzBitBtn_ZS", QStringLiteral("顾客赠菜"));
    m_move = button(this, "RzBitBtn_ZT", QStringLiteral("菜品转台"));
    auto* note = button(this, "RzBitBtn_BZ", QStringLiteral("菜品备注"));
    auto* lineButtons = new QHBoxLayout;
    lineButtons->addWidget(tableLabel);
    lineButtons->addStretch();
    for (QPushButton* b : {remove, gift, m_move, note})
        lineButtons->addWidget(b);
    m_linesGrid = makeGrid(this, "DBGridEh1");
    auto* ok = button(this, "RzBitBtnSave", table == TakeAwayTable ? QStringLiteral("结账") : QStringLiteral("保存"));
    auto* cancel = button(this, "RzBitBtnCancel", QStringLiteral("取消"));
    auto* closeRow = new QHBoxLayout;
    closeRow->addStretch();
    closeRow->addWidget(ok);
    closeRow->addWidget(cancel);
    auto* right = new QVBoxLayout;
    right->addLayout(lineButtons);
    right->addWidget(m_linesGrid, 1);
    right->addLayout(closeRow);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 2);
    layout->addLayout(right, 3);

    // textEdited fires on user typing only, not on setText or clear, so each keystroke reruns the
    // search.
    connect(m_search, &QLineEdit::textEdited, this, &TFrmCustXF::search);
    connect(add, &QPushButton::clicked, this, [this] {
        // Back to the search for the next dish, its code selected: a second Enter does not add
        // this one again.
        if (addLine()) {
            m_search->setFocus(Qt::OtherFocusReason);
            m_search->selectAll();
        }
    });
    // A double click adds the current goods row; the bool result of addLine is not needed here.
    connect(m_goodsGrid, &QTableView::doubleClicked, this, &TFrmCustXF::addLine);
    connect(remove, &QPushButton::clicked, this, &TFrmCustXF::deleteLine);
    connect(gift, &QPushButton::clicked, this, &TFrmCustXF::giveAway);
    connect(note, &QPushButton::clicked, this, &TFrmCustXF::editNote);
    connect(m_move, &QPushButton::clicked, this, &TFrmCustXF::moveDish);
    connect(m_linesGrid, &QTableView::doubleClicked, this, &TFrmCustXF::editNote);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, &TFrmCustXF::treeDoubleClicked);
    // The category tree is loaded lazily on the first visit to its tab; if the query gave no
    // categories, it is loaded again on each later visit.
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int page) {
        if (page == 1 && m_tree->topLevelItemCount() == 0)
            loadTree();
    });
    // The dialog closes as accepted only when the save succeeded; on failure save() has already
    // shown why.
    connect(ok, &QPushButton::clicked, this, [this] {
        if (save())
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Goods are opened with no parameters; the lines take the bill number first and then the
    // table, in the order tableLinesSql expects.
    openInto(m_goods, goodsListSql(), {});
    m_goodsGrid->setModel(&m_goods);
    followCursor(m_goodsGrid, m_goods);
    showGoodsColumns();
    openInto(m_lines, tableLinesSql(), {m_billNo, m_table});
    m_linesGrid->setModel(&m_lines);
    followCursor(m_linesGrid, m_lines);
    // A take-away's dishes have no table to leave; a table's can go once there is one.
    const auto updateMove = [this] { m_move->setEnabled(m_table != TakeAwayTable && m_lines.RecordCount() > 0); };
    connect(&m_lines, &QAbstractItemModel::rowsInserted, this, updateMove);
    connect(&m_lines, &QAbstractItemModel::rowsRemoved, this, updateMove);
    connect(&m_lines, &QAbstractItemModel::modelReset, this, updateMove);
    updateMove();
    showLineColumns();
}

TFrmCustXF::~TFrmCustXF()
{
    // The grids let go of the datasets before the goods set is closed.
    m_goodsGrid->setModel(nullptr);
    m_linesGrid->setModel(nullptr);
    m_goods.Close();
}

void TFrmCustXF::showLineColumns()
{
    // Each entry is field name, caption and column width in pixels; showOnly shows just these.
    showOnly(m_linesGrid, m_lines,
             {{"CTBH", "餐台号", 50},
              {"aPM", "商品名称", 100},
              {"aDW", "单位", 36},
              {"DJ", "单价", 46},
              {"NSL", "折扣", 36},
              {"SL", "数量", 36},
              {"cJE", "金额", 52},
              {"RQ", "消费时间", 132},
              {"S1", "备注", 64}});
}

// Reopening the goods gives the grid a fresh set of columns: they are chosen and captioned again.
void TFrmCustXF::showGoodsColumns()
{
    showOnly(
        m_goodsGrid, m_goods,
        {{"BH", "编号", 50}, {"PM", "名称", 120}, {"aZJM", "助记码", 56}, {"JJJ", "价格", 56}, {"DW", "单位", 40}});
}

void TFrmCustXF::search(const QString& text)
{
    try {
        // goodsSearchParams turns the typed text into the parameters of goodsSearchSql; an empty
        // text is used to show every dish again.
        openInto(m_goods, goodsSearchSql(), goodsSearchParams(text));
        showGoodsColumns();
    } catch (const std::exception& e) {
        MessageBox::error(this, QString::fromStdString(e.what()));
    }
}

void TFrmCustXF::loadTree()
{
    // Categories and dishes come from the same query: a row whose name equals its parent name is a
    // category, and every other row is a dish under the category named by its parent.
    m_tree->clear();
    ClientDataSet* work = m_data.GetTempDataSet();
    try {
        openInto(*work, goodsTreeSql(), {});
        QMap<QString, QTreeWidgetItem*> categories;
        QList<QPair<QString, QString>> goods;
        // Two passes are needed: categories are collected first, so a dish row may come before its
        // category row, e.g. rows (B, A), (A, A) still put B under A.
        for (work->First(); !work->Eof(); work->Next()) {
            const QString name = work->FieldByName(QStringLiteral("Xiaoq_Name")).AsString();
            const QString parentName = work->FieldByName(QStringLiteral("ParentName")).AsString();
            if (name == parentName)
                categories.insert(name, new QTreeWidgetItem(m_tree, {name}));
            else
                goods.append({name, parentName});
        }
        for (const auto& [name, parentName] : goods) {
            // A dish whose parent name is not a category is left out of the tree.
            if (QTreeWidgetItem* parentItem = categories.value(parentName))
                new QTreeWidgetItem(parentItem, {name});
        }
        // Sorting orders categories and, within each, their dishes by name; only the first
        // category is opened.
        m_tree->sortItems(0, Qt::AscendingOrder);
        if (m_tree->topLevelItemCount() > 0)
            m_tree->topLevelItem(0)->setExpanded(true);
    } catch (const std::exception& e) {
        MessageBox::error(this, QString::fromStdString(e.what()));
    }
    // The temporary dataset is closed whether the load worked or failed.
    work->Close();
}

void TFrmCustXF::treeDoubleClicked(QTreeWidgetItem* item)
{
    // Only leaves are dishes; a category with no dishes has no children either, so it ends in the
    // not-found warning below.
    if (!item || item->childCount() > 0)
        return;
    const QString name = item->text(0);
    // The dish is found by name (PM) in the goods list as the search left it; only when a search
    // is active is the list reset.
    if (!m_goods.Locate(QStringLiteral("PM"), name) && !m_search->text().isEmpty()) {
        // The search hid the dish: the list shows every dish again, and the dish is added.
        m_search->clear();
        // clear() does not emit textEdited, so the full list has to be requested here explicitly.
        search(QString());
    }
    if (m_goods.Locate(QStringLiteral("PM"), name))
        addLine();
    else
        MessageBox::warning(this, QStringLiteral("提示"), QStringLiteral("没有找到商品“%1”！").arg(name));
}

bool TFrmCustXF::addLine()
{
    // Without an open, non-empty goods list there is no current dish to copy.
    if (!m_goods.Active() || m_goods.IsEmpty())
        return false;
    try {
        const TypedNumber typed = lineQuantity(m_quantity->text());
        // A non-empty refusal means lineQuantity rejected the text; focus goes back to the
        // quantity so it can be corrected.
        if (!typed.refusal.isEmpty()) {
            MessageBox::warning(this, QStringLiteral("录入错误"), typed.refusal);
            m_quantity->setFocus();
            return false;
        }
        const double quantity = typed.value.toDouble();
        // The time stamp comes from the server, so lines from different terminals compare on one
        // clock.
        const QString at = m_data.GetServerDateTime();
        // Append and Post put the line only in the dataset's cache; nothing reaches the server
        // until save().
        m_lines.Append();
        m_lines.FieldByName(QStringLiteral("DJBH")).SetAsString(m_billNo);
        m_lines.FieldByName(QStringLiteral("CTBH")).SetAsString(m_table);
        m_lines.FieldByName(QStringLiteral("RQ")).SetAsString(at);
        m_lines.FieldByName(QStringLiteral("HPID")).SetValue(m_goods.FieldByName(QStringLiteral("ID")).Value());
        m_lines.FieldByName(QStringLiteral("aBH")).SetAsString(m_goods.FieldByName(QStringLiteral("BH")).AsString());
        m_lines.FieldByName(QStringLiteral("aPM")).SetAsString(m_goods.FieldByName(QStringLiteral("PM")).AsString());
        m_lines.FieldByName(QStringLiteral("aDW")).SetAsString(m_goods.FieldByName(QStringLiteral("DW")).AsString());
        // The dish's price JJJ becomes the line's unit price DJ.
        m_lines.FieldByName(QStringLiteral("DJ")).SetAsFloat(m_goods.FieldByName(QStringLiteral("JJJ")).AsFloat());
        m_lines.FieldByName(QStringLiteral("SL")).SetAsFloat(quantity);
        m_lines.Post();
        // A quantity counts for the dish it was typed for; the next one starts from 1 again.
        m_quantity->setText(QStringLiteral("1"));
        return true;
    } catch (const std::exception& e) {
        // A failure after Append leaves a half-filled row in insert state; cancelling it keeps
        // that row out of the cache.
        if (m_lines.State() == DataSetState::Insert)
            m_lines.Cancel();
        MessageBox::error(this, QString::fromStdString(e.what()));
        return false;
    }
}

void TFrmCustXF::deleteLine()
{
    if (!m_lines.Active() || m_lines.IsEmpty())
        return;
    // No is the default answer, so Enter alone does not delete the line.
    if (MessageBox::question(this, QStringLiteral("资料删除"), QStringLiteral("确定要删除吗?"),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes)
        m_lines.Delete();
}

void TFrmCustXF::giveAway()
{
    if (!m_lines.Active() || m_lines.IsEmpty())
        return;
    if (MessageBox::question(this, QStringLiteral("询问"), QStringLiteral("确定要赠送吗？")) != QMessageBox::Yes)
        return;
    // The current line is marked as a gift: its 折扣 column NSL becomes 0 and its note becomes 赠品,
    // all in the cache until save().
    m_lines.Edit();
    m_lines.FieldByName(QStringLiteral("NSL")).SetAsFloat(0);
    m_lines.FieldByName(QStringLiteral("S1")).SetAsString(QStringLiteral("赠品"));
    m_lines.Post();
}

void TFrmCustXF::editNote()
{
    if (!m_lines.Active() || m_lines.IsEmpty())
        return;
    // The note dialog edits the current row of this same dataset directly.
    TFrmCustBZ note(m_lines, this);
    ModalRunner::exec(note);
}

bool TFrmCustXF::save()
{
    try {
        // The header goes first: lines never wait on the server without their bill.
        if (m_table == TakeAwayTable) {
            // For a take-away the header batch runs before the lines are applied, with the server
            // time and the logged-in user.
            runBatch(m_data.cn(),
                     takeAwayHeaderStatements(m_billNo, m_data.GetServerDateTime(), settings().CurrentUserName));
        }
        // ApplyUpdates(0) returns how many changes the server refused; any count above zero counts
        // as a failed save.
        if (m_lines.ChangeCount() > 0 && m_lines.ApplyUpdates(0) > 0) {
            MessageBox::warning(this, QStringLiteral("提示"), QStringLiteral("保存失败！"));
            return false;
        }
    } catch (const std::exception& e) {
        MessageBox::warning(this, QStringLiteral("提示"),
                            QStringLiteral("保存失败！") + QLatin1Char('\n') + QString::fromStdString(e.what()));
        return false;
    }
    return true;
}

void TFrmCustXF::moveDish()
{
    if (!m_lines.Active() || m_lines.IsEmpty())
        return;
    // The dish must be on the server before it can move; what was added meanwhile is kept too.
    const bool unsaved = m_lines.State() != DataSetState::Browse || m_lines.ChangeCount() > 0;
    if (unsaved) {
        // A pending edit is posted first so that save() includes it.
        if (m_lines.State() != DataSetState::Browse)
            m_lines.Post();
        // The record number is kept so that after the reread the cursor returns to the same
        // position.
        const int current = m_lines.RecNo();
        if (!save())
            return;
        // Read back as stored, so the line carries the ID the server gave it.
        openInto(m_lines, tableLinesSql(), {m_billNo, m_table});
        showLineColumns();
        m_lines.SetRecNo(current);
    }
    // An ID of zero or less means the line has no server ID, so transferDish would have nothing to
    // move.
    const qint64 lineId = m_lines.FieldByName(QStringLiteral("ID")).AsInteger();
    if (lineId <= 0) {
        MessageBox::warning(this, QStringLiteral("提示"), QStringLiteral("请先保存该菜品，再转台！"));
        return;
    }
    // The line's amount and dish name are passed to the target dialog together with this table and
    // bill.
    TFrmCustZT dialog(m_data, m_table, m_billNo, m_lines.FieldByName(QStringLiteral("cJE")).AsString(),
                      m_lines.FieldByName(QStringLiteral("aPM")).AsString(), this);
    if (ModalRunner::exec(dialog) != QDialog::Accepted)
        return;
    try {
        transferDish(m_data.cn(), {lineId, m_billNo, dialog.target()});
    } catch (const BatchRefused& refused) {
        MessageBox::warning(this, QStringLiteral("提示"), moveRefusalMessage(refused.reason()));
        return;
    } catch (const std::exception& e) {
        MessageBox::error(this, QString::fromStdString(e.what()));
        return;
    }
    // The lines are read again so the grid shows the bill as it stands after the move.
    openInto(m_lines, tableLinesSql(), {m_billNo, m_table});
    showLineColumns();
}

void TFrmCustXF::reject()
{
    // Unsaved has the same meaning as in moveDish, but only for an open dataset.
    const bool unsaved = m_lines.Active() && (m_lines.State() != DataSetState::Browse || m_lines.ChangeCount() > 0);
    if (unsaved) {
        const auto answer =
            MessageBox::question(this, QStringLiteral("资料保存"), QStringLiteral("是否保存对当前资料的修改?"),
                                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
        if (answer == QMessageBox::Cancel)
            return;
        // Yes saves and closes as accepted; a failed save keeps the dialog open. No falls through
        // and done() drops the changes.
        if (answer == QMessageBox::Yes) {
            if (save())
                accept();
            return;
        }
    }
    TFrmRoot::reject();
}

void TFrmCustXF::done(int result)
{
    // However the dialog closes, what was not saved is dropped.
    if (m_lines.Active()) {
        // An edit in progress is cancelled first, then any cached changes are dropped with
        // CancelUpdates.
        if (m_lines.State() != DataSetState::Browse)
            m_lines.Cancel();
        if (m_lines.ChangeCount() > 0)
            m_lines.CancelUpdates();
    }
    QDialog::done(result);
}

TFrmCustBZ::TFrmCustBZ(ClientDataSet& lines, QWidget* parent)
    : TFrmRoot(parent)
    , m_lines(lines)
{
    setObjectName(QStringLiteral("TFrmCustBZ"));
    setWindowTitle(QStringLiteral("修改备注"));
    auto* name = new QLabel(lines.FieldByName(QStringLiteral("aPM")).AsString(), this);
    name->setObjectName(QStringLiteral("DBText_aPM"));
    m_note = new QComboBox(this);
    m_note->setObjectName(QStringLiteral("DBComboBox_S1"));
    m_note->setEditable(true);
    // The note is limited to tables::BillTextLength characters, whether typed or picked from the
    // three presets.
    m_note->lineEdit()->setMaxLength(tables::BillTextLength);
    m_note->addItems({QStringLiteral("微辣"), QStringLiteral("少辣"), QStringLiteral("多辣")});
    // The box opens with the line's current note, which need not be one of the presets.
    m_note->setCurrentText(lines.FieldByName(QStringLiteral("S1")).AsString());
    auto* ok = button(this, "RzBitBtnSave", QStringLiteral("确定"));
    auto* cancel = button(this, "RzBitBtnCancel", QStringLiteral("取消"));
    connect(ok, &QPushButton::clicked, this, &TFrmCustBZ::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("商品名称："), this), 0, 0);
    grid->addWidget(name, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("备注："), this), 1, 0);
    grid->addWidget(m_note, 1, 1);
    auto* buttons = rightAlignedButtons({ok, cancel});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
}

void TFrmCustBZ::accept()
{
    // The note goes into the current row of the shared dataset and stays in its cache until the
    // parent dialog saves.
    m_lines.Edit();
    m_lines.FieldByName(QStringLiteral("S1")).SetAsString(m_note->currentText());
    m_lines.Post();
    QDialog::accept();
}

} // namespace lumo::client
