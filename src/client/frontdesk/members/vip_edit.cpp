/*
 * Builds the two member dialogs: the card editor, which edits one row of the VIP dataset in place,
 * and the points setting, which edits the single VipSet row. Both get their 确定 and 取消 buttons from
 * okCancelButtons, whose OK button calls the dialog's save and closes only when it returns true.
 * The card editor's constructor puts the row into append or edit state before loadFromRow fills
 * the widgets. Its save copies the widgets back with writeToRow, checks them, then posts and
 * applies at once. Its reject undoes whatever was left unposted or unapplied.
 */
#include "client/frontdesk/members/vip_edit.h"

#include "client/session/data_helpers.h"
#include "client/session/tdata.h"
#include "client/ui/message_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>
#include <utility>

namespace lumo::client {

namespace {

// One editor row: the VIP field it shows, its caption, and whether the person may type in it.
// Read-only fields are shown but writeToRow never writes them back.
struct EditField {
    const char* field;
    const char* caption;
    bool readOnly;
};

// In the dialog's order; the first is the key editor.
constexpr EditField kFields[] = {
    {"VIPCardID", "卡号编码", false},   {"VIPName", "名称", false},        {"S1", "身份证", false},
    {"VIPTelphone", "联系电话", false}, {"iBPile", "积    分", true},      {"nickname", "昵称", false},
    {"dBirthDay", "出生日期", false},   {"dBeginDate", "办卡日期", false}, {"iCardMoney", "卡面面值", false},
    {"iDiscount", "折扣", false},       {"VIPAdress", "联系地址", false},
};

// Caption as shown in the form, with a full-width colon appended, e.g. "名称" becomes "名称：".
QString label(const char* caption)
{
    return QString::fromUtf8(caption) + QStringLiteral("：");
}

// "确定(&O)" saves and closes when the save succeeds; "取消(&C)" closes without saving.
std::pair<QPushButton*, QPushButton*> okCancelButtons(QDialog* dialog, std::function<bool()> save)
{
    // OK is the default button, so Enter in any line edit runs save.
    auto* ok = new QPushButton(QStringLiteral("确定(&O)"), dialog);
    ok->setObjectName(QStringLiteral("btnOk_New"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消(&C)"), dialog);
    cancel->setObjectName(QStringLiteral("btnCancel_New"));
    // save decides whether the dialog closes; on false it stays open with the typed values so they
    // can be corrected.
    QObject::connect(ok, &QPushButton::clicked, dialog, [dialog, save = std::move(save)] {
        if (save())
            dialog->accept();
    });
    // Connected through the virtual QDialog::reject, so a subclass override such as
    // TfrmVipEdit::reject runs here too.
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return {ok, cancel};
}

} // namespace

TfrmVipEdit::TfrmVipEdit(TData& dataModule, ClientDataSet& vip, const QString& mode, QWidget* parent)
    : QDialog(parent)
    , m_data(dataModule)
    , m_vip(vip)
    , m_mode(mode)
{
    setObjectName(QStringLiteral("TfrmVipEdit"));
    setWindowTitle(QStringLiteral("会员资料"));
    auto* form = new QFormLayout;
    // Rows follow kFields, with two extra widgets slotted in: the closed checkbox right after the
    // points row, and the card-type combo right after the card-date row. Each editor is registered
    // under its field name in m_edits, which drives both loadFromRow and writeToRow.
    for (const EditField& f : kFields) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("RzDBEdit_") + QLatin1String(f.field));
        edit->setReadOnly(f.readOnly);
        if (f.readOnly)
            edit->setStyleSheet(QStringLiteral("background: lightgray"));
        m_edits[QLatin1String(f.field)] = edit;
        form->addRow(label(f.caption), edit);
        if (QLatin1String(f.field) == QLatin1String("iBPile")) {
            m_isClose = new QCheckBox(QStringLiteral("非使用中"), this);
            m_isClose->setObjectName(QStringLiteral("RzDBCheckBox_IsClose"));
            form->addRow(QString(), m_isClose);
        }
        if (QLatin1String(f.field) == QLatin1String("dBeginDate")) {
            m_cardType = new QComboBox(this);
            m_cardType->setObjectName(QStringLiteral("RzDBComboBox_cCardType"));
            // Editable, so a card type outside the three listed can be typed and is saved as text.
            m_cardType->setEditable(true);
            m_cardType->addItems({QStringLiteral("面值卡"), QStringLiteral("积分卡"), QStringLiteral("折扣卡")});
            form->addRow(QStringLiteral("卡面类型："), m_cardType);
        }
    }
    // Renamed after the loop, which had named it after its field.
    m_edits[QStringLiteral("VIPCardID")]->setObjectName(QStringLiteral("RzDBEdit_ID"));

    auto [ok, cancel] = okCancelButtons(this, [this] { return save(); });
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(form, 1);
    layout->addLayout(buttons);

    // Any mode other than "A" edits the current row. A new row gets its ID from SetID, the server
    // date as card date, a discount of 1 and the in-use state before loadFromRow runs, so these
    // show as defaults.
    if (m_mode == QLatin1String("A")) {
        m_vip.Append();
        m_data.SetID(m_vip);
        m_vip.FieldByName(QStringLiteral("dBeginDate")).SetAsString(m_data.GetServerDate());
        m_vip.FieldByName(QStringLiteral("iDiscount")).SetAsFloat(1);
        m_vip.FieldByName(QStringLiteral("IsClose")).SetAsBoolean(false);
    } else {
        m_vip.Edit();
    }
    loadFromRow();
}

void TfrmVipEdit::loadFromRow()
{
    // Every registered editor, read-only ones included, shows its field's current text.
    for (const auto& [field, edit] : m_edits)
        edit->setText(m_vip.FieldByName(field).AsString());
    m_cardType->setCurrentText(m_vip.FieldByName(QStringLiteral("cCardType")).AsString());
    m_isClose->setChecked(m_vip.FieldByName(QStringLiteral("IsClose")).AsBoolean());
}

bool TfrmVipEdit::writeToRow()
{
    // Read-only editors are skipped, so the points field is never changed from this dialog.
    for (const auto& [field, edit] : m_edits) {
        if (!edit->isReadOnly())
            m_vip.FieldByName(field).SetAsString(edit->text());
    }
    m_vip.FieldByName(QStringLiteral("cCardType")).SetAsString(m_cardType->currentText());
    m_vip.FieldByName(QStringLiteral("IsClose")).SetAsBoolean(m_isClose->isChecked());
    return true;
}

bool TfrmVipEdit::save()
{
    try {
        // The widgets are written first so that every check below reads the row as it will be
        // posted. A refused save leaves the row in edit or insert state holding these values.
        writeToRow();
        // A zero discount is refused before the required fields are checked.
        if (m_vip.FieldByName(QStringLiteral("iDiscount")).AsFloat() == 0) {
            MessageBox::warning(this, QStringLiteral("录入错误"), QStringLiteral("折扣不能为零！"));
            return false;
        }
        // Card number and name must not be empty. The first one missing gets a warning naming it
        // and takes the focus.
        for (const auto& [field, caption] : {std::pair{"VIPCardID", "卡号编码"}, std::pair{"VIPName", "名称"}}) {
            if (m_vip.FieldByName(QLatin1String(field)).AsString().isEmpty()) {
                MessageBox::warning(this, QStringLiteral("录入错误"),
                                    QStringLiteral("'%1'未录入, 请继续录入!").arg(QString::fromUtf8(caption)));
                m_edits[QLatin1String(field)]->setFocus();
                return false;
            }
        }
        // Looks for another row with the same card number. Excluding the row's own ID lets an
        // edited card keep its number; any non-empty card number in the result means a clash.
        const QVariant clash = QueryValue(QStringLiteral("select VIPCardID from VIP where  VIPCardID= ? and id <> ?"),
                                          {m_vip.FieldByName(QStringLiteral("VIPCardID")).AsString(),
                                           m_vip.FieldByName(QStringLiteral("ID")).AsInteger()});
        if (!clash.toString().isEmpty()) {
            MessageBox::warning(this, QStringLiteral("录入错误"), QStringLiteral("【卡号编码】不能重复，请重新输入！"));
            return false;
        }
        // Post ends the edit, then pending changes are applied at once. A positive result from
        // ApplyUpdates keeps the dialog open, and the change stays in the log until reject cancels
        // it.
        m_vip.Post();
        if (m_vip.ChangeCount() > 0 && m_vip.ApplyUpdates(0) > 0)
            return false;
        return true;
    } catch (const std::exception& e) {
        MessageBox::error(this, QString::fromStdString(e.what()));
        return false;
    }
}

// Runs on 取消, on Escape and when the window is closed. It first cancels an unposted append or
// edit, then drops posted changes that were never applied.
void TfrmVipEdit::reject()
{
    if (m_vip.State() != DataSetState::Browse)
        m_vip.Cancel();
    if (m_vip.ChangeCount() > 0)
        m_vip.CancelUpdates();
    QDialog::reject();
}

// Works on the shared VipSet dataset, opening it if it is not active. The amount box starts empty
// when the table has no row yet.
TfrmVipSetEdit::TfrmVipSetEdit(TData& dataModule, QWidget* parent)
    : QDialog(parent)
    , m_vipSet(dataModule.dataSet(QStringLiteral("VipSet")))
{
    setObjectName(QStringLiteral("TfrmVipSetEdit"));
    setWindowTitle(QStringLiteral("积分设置"));
    if (!m_vipSet.Active())
        m_vipSet.Open();
    m_amount = new QLineEdit(this);
    m_amount->setObjectName(QStringLiteral("RzDBEdit_VipJF"));
    m_amount->setText(m_vipSet.IsEmpty() ? QString() : m_vipSet.FieldByName(QStringLiteral("VipJF")).AsString());
    auto* automatic = new QCheckBox(QStringLiteral("根据消费额自动增加会员积分"), this);
    automatic->setChecked(true);
    auto [ok, cancel] = okCancelButtons(this, [this] { return save(); });
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("每消费"), this));
    row->addWidget(m_amount);
    row->addWidget(new QLabel(QStringLiteral("元积一分"), this));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(automatic);
    layout->addLayout(buttons);
}

// Creates the single settings row with ID 1 when the table is empty, and otherwise edits the
// current row. The typed amount goes through TextToFloat, then the row is posted and applied. The
// result is true only when ApplyUpdates returns 0.
bool TfrmVipSetEdit::save()
{
    try {
        if (m_vipSet.IsEmpty()) {
            m_vipSet.Append();
            m_vipSet.FieldByName(QStringLiteral("ID")).SetAsInteger(1);
        } else {
            m_vipSet.Edit();
        }
        m_vipSet.FieldByName(QStringLiteral("VipJF")).SetAsFloat(TextToFloat(m_amount->text()));
        m_vipSet.Post();
        return m_vipSet.ApplyUpdates(0) == 0;
    } catch (const std::exception& e) {
        MessageBox::error(this, QString::fromStdString(e.what()));
        return false;
    }
}

} // namespace lumo::client
