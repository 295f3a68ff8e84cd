/*
 * Offers a check list of records of one kind, headed by the catch-all entry 所有(0), and hands back
 * the checked ones as an ID list and a name list. FillChoices loads the rows for a kind and checks
 * those whose IDs appear in PresetIDs. btnOkClick collects the checked entries into ChosenIDs and
 * ChosenNames and sets Confirmed. The m_updating flag silences the exclusion handler while the
 * code itself sets check states.
 */
#include "client/masterdata/multi_select.h"

#include "client/session/client_dataset.h"
#include "client/session/data_helpers.h"
#include "client/ui/message_box.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumo::client {

namespace {

// One selectable kind: the code FillChoices matches, the noun for the window title, and a query
// yielding the columns id and mc.
struct ChoiceKind {
    const char* kind;
    const char* noun;
    const char* sql;
};

const ChoiceKind kinds[] = {
    {"STOCK", "仓库", " select id,mc from ck order by id"},
    {"CUST", "客户", " select id,mc from kh order by id"},
    {"GYS", "供应商", " select id,mc from gys order by id"},
    {"GROUP", "用户组", " select id,gName as mc from AppUserGroup order by id"},
    // Not listed originally: members and goods by ID and name.
    {"VIP", "会员", " select id,VIPName as mc from VIP order by id"},
    {"ITEM", "货品", " select id,PM as mc from HP order by id"},
};

// This entry is row 0 of the list; entries added by FillChoices follow it.
const QString AllEntry = QStringLiteral("所有(0)");

} // namespace

TMultiSelectFrm::TMultiSelectFrm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("MultiSelectFrm"));
    setWindowTitle(QStringLiteral("多选"));
    auto* outer = new QVBoxLayout(this);
    CheckListBoxItem = new QListWidget(this);
    CheckListBoxItem->setObjectName(QStringLiteral("CheckListBoxItem"));
    outer->addWidget(CheckListBoxItem, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOk = new QPushButton(QStringLiteral("确定(&O)"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(QStringLiteral("退出(&C)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    outer->addLayout(buttons);
    auto* all = new QListWidgetItem(AllEntry, CheckListBoxItem);
    all->setFlags(all->flags() | Qt::ItemIsUserCheckable);
    all->setCheckState(Qt::Unchecked);
    connect(CheckListBoxItem, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        // Only a newly checked item triggers the exclusion; unchecking does nothing, and changes
        // made during filling or by this handler itself are ignored.
        if (m_updating || item->checkState() != Qt::Checked)
            return;
        // "所有(0)" and the single entries exclude each other.
        m_updating = true;
        const int row = CheckListBoxItem->row(item);
        for (int i = 0; i < CheckListBoxItem->count(); ++i) {
            // For example, checking row 0 unchecks rows 1 and up, while checking row 3 unchecks
            // only row 0.
            if (row == 0 ? i != 0 : i == 0)
                CheckListBoxItem->item(i)->setCheckState(Qt::Unchecked);
        }
        m_updating = false;
    });
    connect(btnOk, &QPushButton::clicked, this, &TMultiSelectFrm::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(452, 454);
}

void TMultiSelectFrm::FillChoices(const QString& kind)
{
    // The kind is uppercased, so "cust" selects the same entry as "CUST"; an unknown kind leaves
    // only 所有(0) in the list.
    m_kind = kind.toUpper();
    const QStringList preset = presetIds(PresetIDs);
    m_updating = true;
    // Preset checks are set while m_updating is on, so a preset holding both 0 and other IDs ends
    // with all of them checked.
    CheckListBoxItem->item(0)->setCheckState(preset.contains(QStringLiteral("0")) ? Qt::Checked : Qt::Unchecked);
    for (const ChoiceKind& k : kinds) {
        if (m_kind != QLatin1String(k.kind))
            continue;
        setWindowTitle(QStringLiteral("请选择") + QString::fromUtf8(k.noun));
        ClientDataSet* work = GetTempDataSet();
        if (work && OpenSQL(*work, QString::fromUtf8(k.sql), true)) {
            for (work->First(); !work->Eof(); work->Next()) {
                const QString id = work->FieldByName(QStringLiteral("id")).AsString();
                // Each entry reads "name(id)", the form that splitChoice takes apart in
                // btnOkClick.
                auto* item = new QListWidgetItem(work->FieldByName(QStringLiteral("mc")).AsString() + QLatin1Char('(') +
                                                     id + QLatin1Char(')'),
                                                 CheckListBoxItem);
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                item->setCheckState(preset.contains(id) ? Qt::Checked : Qt::Unchecked);
            }
        }
        if (work)
            work->Close();
    }
    m_updating = false;
}

void TMultiSelectFrm::setChecked(int row, bool on)
{
    // This goes through the normal itemChanged path, so checking an entry here also unchecks the
    // ones it excludes.
    CheckListBoxItem->item(row)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

void TMultiSelectFrm::btnOkClick()
{
    // User groups cannot be chosen all at once through 所有(0).
    if (m_kind == QLatin1String("GROUP") && CheckListBoxItem->item(0)->checkState() == Qt::Checked) {
        MessageBox::warning(this, windowTitle(), QStringLiteral("不能选择【所有(0)】"));
        return;
    }
    QStringList ids;
    QStringList names;
    for (int i = 0; i < CheckListBoxItem->count(); ++i) {
        if (CheckListBoxItem->item(i)->checkState() != Qt::Checked)
            continue;
        QString name, id;
        splitChoice(CheckListBoxItem->item(i)->text(), &name, &id);
        ids.append(id);
        names.append(name);
    }
    if (ids.isEmpty()) {
        // When nothing is checked the dialog stays open and shows the window title as the message.
        MessageBox::information(this, QStringLiteral("信息"), windowTitle());
        return;
    }
    // IDs are comma-joined in list order inside parentheses, so IDs 1 and 3 give "(1,3)"; names
    // are comma-joined without parentheses.
    ChosenIDs = QLatin1Char('(') + ids.join(QLatin1Char(',')) + QLatin1Char(')');
    ChosenNames = names.join(QLatin1Char(','));
    Confirmed = true;
    accept();
}

} // namespace lumo::client
