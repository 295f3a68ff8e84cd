/*
 * Holds three small front-desk dialogs that only pick a target and leave the moving itself to the
 * caller: TFrmCustGH takes a free table to move to, TFrmCustHB ticks one other table whose bill is
 * to be merged, and TFrmCustZT takes an occupied table to transfer goods to. Each overrides accept
 * so that the dialog only closes once a valid target is stored in its members. The helpers in the
 * anonymous namespace give them the same labels, edit fields, buttons and refusal handling.
 */
#include "client/frontdesk/tables/ui/frm_cust_moves.h"

#include "client/frontdesk/tables/store/states.h"
#include "client/frontdesk/tables/store/table_moves.h"
#include "client/session/tdata.h"
#include "client/ui/button_row.h"
#include "client/ui/message_box.h"
#include "client/ui/row_list.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace lumo::client {

namespace {

QLabel* valueLabel(const QString& text, const char* name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    // The colour is set through the palette, not a style sheet, so the label's font and other
    // styling stay as they are.
    QPalette blue = label->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    label->setPalette(blue);
    return label;
}

QLineEdit* tableEdit(const char* name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    // Table numbers are limited to the length of bill text fields.
    edit->setMaxLength(tables::BillTextLength);
    edit->setMinimumWidth(180);
    return edit;
}

// "确定" and "取消" under the fields, as every front-desk dialog has them. `fitted`: the dialog
// keeps the size of its few fields.
void addButtons(TFrmRoot* dialog, QVBoxLayout* layout, bool fitted = true)
{
    if (fitted)
        layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* ok = new QPushButton(QStringLiteral("确定"), dialog);
    ok->setObjectName(QStringLiteral("RzBitBtnSave"));
    auto* cancel = new QPushButton(QStringLiteral("取消"), dialog);
    cancel->setObjectName(QStringLiteral("RzBitBtnCancel"));
    // accept is virtual, so these connections reach each dialog's own accept and its checks.
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    layout->addSpacing(8);
    layout->addLayout(rightAlignedButtons({ok, cancel}));
}

void refuse(QWidget* dialog, QLineEdit* edit, const QString& message)
{
    MessageBox::warning(dialog, QStringLiteral("提示"), message);
    // Focus returns to the field with its text selected, so the next entry replaces it.
    edit->setFocus();
    edit->selectAll();
}

// The table typed in `edit` as stored, when it is in `state` now; empty (and said so) otherwise.
QString typedTableInState(TData& data, QWidget* dialog, QLineEdit* edit, const QString& state, const QString& refusal)
{
    QString found;
    try {
        // findTableInState returns the stored table only when it is in `state`; any other outcome
        // leaves found empty.
        found = findTableInState(data.cn(), edit->text(), state);
    } catch (const std::exception& e) {
        // A lookup error is shown as an error and returns empty without the refusal message.
        MessageBox::error(dialog, QString::fromStdString(e.what()));
        return QString();
    }
    if (found.isEmpty())
        refuse(dialog, edit, refusal);
    return found;
}

} // namespace

TFrmCustGH::TFrmCustGH(TData& dataModule, const QString& table, const QString& billNo, QWidget* parent)
    : TFrmRoot(parent)
    , m_data(dataModule)
{
    Q_UNUSED(billNo);
    setObjectName(QStringLiteral("TFrmCustGH"));
    setWindowTitle(QStringLiteral("更换餐台"));
    m_to = tableEdit("RzEdit_xian", this);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("原餐台："), this), 0, 0);
    grid->addWidget(valueLabel(table, "Label_yuan", this), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("调整为："), this), 1, 0);
    grid->addWidget(m_to, 1, 1);
    grid->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    addButtons(this, layout);
    m_to->setFocus();
}

void TFrmCustGH::accept()
{
    // Only a table that is free now can be moved to; an empty m_target keeps the dialog open.
    m_target =
        typedTableInState(m_data, this, m_to, tables::TableFree, QStringLiteral("目标餐台不存在或处于非空闲状态！"));
    if (!m_target.isEmpty())
        TFrmRoot::accept();
}

TFrmCustHB::TFrmCustHB(TData& dataModule, const QString& table, const QString& billNo, QWidget* parent)
    : TFrmRoot(parent)
{
    Q_UNUSED(billNo);
    setObjectName(QStringLiteral("TFrmCustHB"));
    setWindowTitle(QStringLiteral("合并账单"));
    resize(420, 360);
    m_grid = new QTableWidget(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setColumnCount(4);
    m_grid->setHorizontalHeaderLabels(
        {QStringLiteral("选中"), QStringLiteral("餐台号"), QStringLiteral("房间"), QStringLiteral("单号")});
    m_grid->setColumnWidth(0, 38);
    m_grid->setColumnWidth(1, 70);
    m_grid->setColumnWidth(2, 90);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(20);
    setUpRowList(m_grid);
    // Each candidate becomes a row: a tick box that carries the master table in UserRole, then
    // table, room and bill number.
    const QList<MergeCandidate> candidates = mergeCandidates(dataModule.cn(), table);
    m_grid->setRowCount(int(candidates.size()));
    for (int row = 0; row < candidates.size(); ++row) {
        const MergeCandidate& c = candidates.at(row);
        auto* flag = new QTableWidgetItem;
        flag->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        flag->setCheckState(Qt::Unchecked);
        flag->setData(Qt::UserRole, c.masterBH);
        m_grid->setItem(row, 0, flag);
        m_grid->setItem(row, 1, new QTableWidgetItem(c.bh));
        m_grid->setItem(row, 2, new QTableWidgetItem(c.room));
        m_grid->setItem(row, 3, new QTableWidgetItem(c.djbh));
    }
    connect(m_grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // Only a tick, not an untick, triggers ticked, so ticking one row clears the others and at
        // most one row stays ticked.
        if (item->column() == 0 && item->checkState() == Qt::Checked)
            ticked(item->row());
    });
    // A click anywhere on a row ticks it, as a waiter would expect on a touch screen.
    connect(m_grid, &QTableWidget::cellClicked, this, [this](int row, int column) {
        // Column 0 is left alone so the tick box itself can still be unticked.
        if (column != 0)
            m_grid->item(row, 0)->setCheckState(Qt::Checked);
    });

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("当前餐台："), this));
    top->addWidget(valueLabel(table, "Label_From", this));
    top->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(new QLabel(QStringLiteral("请选择需要合并的餐台："), this));
    layout->addWidget(m_grid, 1);
    addButtons(this, layout, false);
}

void TFrmCustHB::ticked(int row)
{
    // Signals are blocked while the other rows are unticked, so itemChanged does not fire again
    // during this loop.
    const QSignalBlocker quiet(m_grid);
    for (int other = 0; other < m_grid->rowCount(); ++other) {
        if (other != row)
            m_grid->item(other, 0)->setCheckState(Qt::Unchecked);
    }
    m_grid->selectRow(row);
}

// Ticks the first row whose table number matches and returns whether one was found; through
// itemChanged this also unticks the other rows.
bool TFrmCustHB::tick(const QString& bh)
{
    for (int row = 0; row < m_grid->rowCount(); ++row) {
        if (m_grid->item(row, 1)->text() == bh) {
            m_grid->item(row, 0)->setCheckState(Qt::Checked);
            return true;
        }
    }
    return false;
}

void TFrmCustHB::accept()
{
    for (int row = 0; row < m_grid->rowCount(); ++row) {
        if (m_grid->item(row, 0)->checkState() != Qt::Checked)
            continue;
        // Because at most one row can be ticked, the values come from that row; if several were
        // ticked, the last one would win.
        m_targetTable = m_grid->item(row, 1)->text();
        m_targetBill = m_grid->item(row, 3)->text();
        m_targetMaster = m_grid->item(row, 0)->data(Qt::UserRole).toString();
    }
    // Nothing ticked would hand back the table's own bill: there is nothing to merge with.
    if (m_targetTable.isEmpty()) {
        MessageBox::warning(this, QStringLiteral("提示"), QStringLiteral("请选择需要合并的餐台！"));
        return;
    }
    TFrmRoot::accept();
}

TFrmCustZT::TFrmCustZT(TData& dataModule, const QString& table, const QString& billNo, const QString& amount,
                       const QString& goods, QWidget* parent)
    : TFrmRoot(parent)
    , m_data(dataModule)
    , m_table(table)
{
    Q_UNUSED(billNo);
    setObjectName(QStringLiteral("TFrmCustZT"));
    setWindowTitle(QStringLiteral("消费转单"));
    m_to = tableEdit("RzEdit_TO", this);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("当前餐台："), this), 0, 0);
    grid->addWidget(valueLabel(table, "Label_From", this), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("转单金额："), this), 1, 0);
    grid->addWidget(valueLabel(amount, "Label_JE", this), 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("转单商品："), this), 2, 0);
    grid->addWidget(valueLabel(goods, "Label_SP", this), 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("目标餐台："), this), 3, 0);
    grid->addWidget(m_to, 3, 1);
    grid->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    addButtons(this, layout);
    m_to->setFocus();
}

void TFrmCustZT::accept()
{
    // The target must be a table that is occupied now, meaning it has an open bill to receive the
    // goods.
    m_target = typedTableInState(m_data, this, m_to, tables::TableOccupied,
                                 QStringLiteral("目标餐台不存在或未开单，不能转入菜品！"));
    if (m_target.isEmpty())
        return;
    // The comparison ignores case, so "a01" and "A01" count as the same table.
    if (m_target.compare(m_table, Qt::CaseInsensitive) == 0) {
        refuse(this, m_to, QStringLiteral("目标餐台不能是当前餐台！"));
        // Cleared so that a caller reading the target after a refusal sees no table.
        m_target.clear();
        return;
    }
    TFrmRoot::accept();
}

} // namespace lumo::client
