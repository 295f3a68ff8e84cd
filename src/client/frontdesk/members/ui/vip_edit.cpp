/*
 * Two edit dialogs built on TfrmComEdit. TfrmVipEdit edits a VIP card: its constructor lays out
 * one bound widget per field, FormShow names the required fields and table, dsOnNewRecord fills
 * defaults for an inserted card, SetDuplicateValue supplies the card-number check, and
 * btnOk_NewClick refuses a zero discount before the base save runs. TfrmVipSetEdit edits the
 * single VipSet row taken from the data module, adding it when the table is empty.
 */
#include "client/frontdesk/members/ui/vip_edit.h"

#include "client/session/client_dataset.h"
#include "client/session/tdata.h"
#include "client/ui/message_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace lumo::client {

TfrmVipEdit::TfrmVipEdit(TData& dataModule, QWidget* parent)
    : TfrmComEdit(parent)
    , m_data(dataModule)
{
    setObjectName(QStringLiteral("frmVipEdit"));
    setWindowTitle(QStringLiteral("会员"));
    EditCaption = QStringLiteral("会员资料");
    // The base form's ID edit is reused for the card number VIPCardID, not the record ID, and
    // shown as the first row.
    RzDBEdit_ID->show();
    addRow(QStringLiteral("卡号编码"), RzDBEdit_ID);
    bind(RzDBEdit_ID, QStringLiteral("VIPCardID"));
    RzDBEdit_Name = addEdit("VIPName", QStringLiteral("名称"));
    addEdit("S1", QStringLiteral("身份证"));
    addEdit("VIPTelphone", QStringLiteral("联系电话"));
    // Points are shown read-only and greyed: this form does not change them.
    QLineEdit* points = addEdit("iBPile", QStringLiteral("积    分"), true);
    points->setStyleSheet(QStringLiteral("background: lightgray"));
    RzDBCheckBox_IsClose = new QCheckBox(QStringLiteral("非使用中"), TabSheet_JBXX);
    RzDBCheckBox_IsClose->setObjectName(QStringLiteral("RzDBCheckBox_IsClose"));
    addRow(QString(), RzDBCheckBox_IsClose);
    bind(RzDBCheckBox_IsClose, QStringLiteral("IsClose"));
    addEdit("nickname", QStringLiteral("昵称"));
    addEdit("dBirthDay", QStringLiteral("出生日期"))->setPlaceholderText(QStringLiteral("yyyy-mm-dd"));
    addEdit("dBeginDate", QStringLiteral("办卡日期"))->setPlaceholderText(QStringLiteral("yyyy-mm-dd"));
    RzDBComboBox_cCardType = new QComboBox(TabSheet_JBXX);
    RzDBComboBox_cCardType->setObjectName(QStringLiteral("RzDBComboBox_cCardType"));
    // Editable, so a card type other than the three offered can be typed.
    RzDBComboBox_cCardType->setEditable(true);
    RzDBComboBox_cCardType->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    RzDBComboBox_cCardType->addItems({QStringLiteral("面值卡"), QStringLiteral("积分卡"), QStringLiteral("折扣卡")});
    addRow(QStringLiteral("卡面类型"), RzDBComboBox_cCardType);
    bind(RzDBComboBox_cCardType, QStringLiteral("cCardType"));
    addEdit("iCardMoney", QStringLiteral("卡面面值"));
    RzDBEdit_iDiscount = addEdit("iDiscount", QStringLiteral("折扣"));
    addEdit("VIPAdress", QStringLiteral("联系地址"));
}

QLineEdit* TfrmVipEdit::addEdit(const char* field, const QString& caption, bool readOnly)
{
    // The object name follows the RzDBEdit_ pattern, e.g. RzDBEdit_iBPile for the points field.
    auto* edit = new QLineEdit(TabSheet_JBXX);
    edit->setObjectName(QStringLiteral("RzDBEdit_") + QLatin1String(field));
    edit->setReadOnly(readOnly);
    addRow(caption, edit);
    bind(edit, QLatin1String(field));
    return edit;
}

void TfrmVipEdit::FormShow()
{
    RequiredFields = QStringLiteral("VIPCardID;VIPName");
    IDTable = QStringLiteral("VIP");
    TfrmComEdit::FormShow();
}

void TfrmVipEdit::dsOnNewRecord(ClientDataSet& dataSet)
{
    TfrmComEdit::dsOnNewRecord(dataSet);
    // Defaults apply only to an inserted record.
    if (dataSet.State() != DataSetState::Insert)
        return;
    // The issue date comes from the server's date rather than the local clock.
    dataSet.FieldByName(QStringLiteral("dBeginDate")).SetAsString(m_data.GetServerDate());
    dataSet.FieldByName(QStringLiteral("iDiscount")).SetAsFloat(1);
    dataSet.FieldByName(QStringLiteral("IsClose")).SetAsBoolean(false);
}

void TfrmVipEdit::SetDuplicateValue()
{
    // The ID <> ? term keeps the edited card from matching itself.
    DuplicateCheck = {QStringLiteral("【卡号编码】"),
                      QStringLiteral("select VIPCardID from VIP where VIPCardID = ? and ID <> ?"),
                      {EditDataSet->FieldByName(QStringLiteral("VIPCardID")).AsString(),
                       EditDataSet->FieldByName(QStringLiteral("ID")).AsInteger()}};
}

void TfrmVipEdit::btnOk_NewClick()
{
    // With no dataset the check is skipped and the base save decides; a zero discount stops here
    // with focus back on the discount edit, and nothing is saved.
    if (EditDataSet && EditDataSet->FieldByName(QStringLiteral("iDiscount")).AsFloat() == 0) {
        MessageBox::warning(this, QStringLiteral("录入错误"), QStringLiteral("折扣不能为零！"));
        RzDBEdit_iDiscount->setFocus();
        return;
    }
    TfrmComEdit::btnOk_NewClick();
}

TfrmVipSetEdit::TfrmVipSetEdit(TData& dataModule, QWidget* parent)
    : TfrmComEdit(parent)
    , m_data(dataModule)
{
    setObjectName(QStringLiteral("frmVipSetEdit"));
    setWindowTitle(QStringLiteral("积分设置"));
    EditCaption = QStringLiteral("积分设置");
    auto* row = new QWidget(TabSheet_JBXX);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    RzDBEdit_VipJF = new QLineEdit(row);
    RzDBEdit_VipJF->setObjectName(QStringLiteral("RzDBEdit_VipJF"));
    layout->addWidget(new QLabel(QStringLiteral("每消费"), row));
    layout->addWidget(RzDBEdit_VipJF, 1);
    layout->addWidget(new QLabel(QStringLiteral("元积一分"), row));
    addRow(QString(), row);
    RzCheckBox1 = new QCheckBox(QStringLiteral("根据消费额自动增加会员积分"), TabSheet_JBXX);
    RzCheckBox1->setObjectName(QStringLiteral("RzCheckBox1"));
    // Starts ticked each time the dialog is built.
    RzCheckBox1->setChecked(true);
    addRow(QString(), RzCheckBox1);
    bind(RzDBEdit_VipJF, QStringLiteral("VipJF"));
    // Prior, next and insert are hidden because the dialog only ever edits the one setting row.
    for (QPushButton* button : {btnPrior_New, btnNext_New, btnInsert_New})
        button->setVisible(false);
}

void TfrmVipSetEdit::FormShow()
{
    ClientDataSet& setting = m_data.dataSet(QStringLiteral("VipSet"));
    // The shared VipSet dataset is opened on first use and not closed here.
    if (!setting.Active())
        setting.Open();
    setDataSet(&setting);
    // The one setting row is edited; an account set without it gets it now.
    EditMode = setting.IsEmpty() ? QStringLiteral("A") : QStringLiteral("M");
    IDTable = QStringLiteral("VipSet");
    TfrmComEdit::FormShow();
    // Hidden again after the base FormShow, so it stays hidden whatever that call sets.
    btnInsert_New->setVisible(false);
}

} // namespace lumo::client
