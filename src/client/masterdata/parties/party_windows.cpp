/*
 * Builds the customer and supplier master-data windows from one list class and one edit dialog,
 * switched by a configuration record and a customer flag. PartyList queries the partner table
 * filtered by the in-use choice, then hides, relabels and reorders the grid columns from kColumns.
 * Before deleting it consults CheckDeleteReference, and it picks the edit dialog by TableName.
 * PartyEdit lays out bound line edits and, when shown, sets the required fields and the IDTable
 * that the duplicate-name check later uses.
 */
#include "client/masterdata/parties/party_windows.h"

#include "client/masterdata/delete_reference_prompt.h"
#include "client/session/client_dataset.h"
#include "client/session/tdata.h"

#include <QAction>
#include <QButtonGroup>
#include <QFormLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>

namespace lumo::client {

namespace {

// One list column: the field, its caption in the customer and supplier lists, and whether it
// starts visible.
struct Column {
    const char* field;
    const char* customerCaption;
    const char* supplierCaption; // nullptr: the supplier list has no such column
    bool shown;
};

// The row order here is the column order that arrangeColumns gives the grid.
constexpr Column kColumns[] = {
    {"BH", "编号", "编号", true},
    {"MC", "简称", "简称", true},
    {"QC", "全称", "全称", true},
    {"aDQMC", "所属地区", nullptr, true},
    {"LXR", "联系人", "联系人", true},
    {"DH", "电话", "电话", true},
    {"CZ", "传真", "传真", true},
    {"DZ", "通讯地址", "地址", true},
    {"YB", "邮编", "邮编", true},
    {"WZ", "网址", "网址", true},
    {"DY", "电子邮箱", "电子邮箱", true},
    {"KHYH", "开户银行", "开户银行", false},
    {"YHZH", "银行帐号", "银行帐号", false},
    {"NSH", "纳税号", "纳税号", false},
    {"YXJE", "预收金额", "预付金额", false},
    {"QMJE", "应收金额", "应付金额", true},
    {"aSJJE", "实际欠款", "实际欠款", true},
    {"XYED", "信用额度", nullptr, false},
    {"ZT", "非使用中", "非使用中", false},
    {"BZ", "备注", "备注", false},
};

// The customer query joins the region name and computes aSJJE as QMJE minus YXJE; the left join
// keeps customers whose region has no DQ row, and the alias K is why the in-use and order columns
// are qualified.
const PartyListConfig kCustomers{"frmCust",
                                 "客户资料",
                                 "KH",
                                 "Kh",
                                 "Cust",
                                 "select K.*, D.MC as aDQMC, K.QMJE - K.YXJE as aSJJE from KH K left outer join DQ D "
                                 "on K.DQID = D.ID",
                                 "K.ZT",
                                 "K.BH"};
const PartyListConfig kSuppliers{
    "frmVendCust", "供应商资料", "GYS", "Gys", "PUR", "select *, QMJE - YXJE as aSJJE from GYS", "ZT", "BH"};

} // namespace

PartyList::PartyList(const PartyListConfig& config, TData& dataModule, QWidget* parent)
    : TfrmComLbzl(parent)
    , m_config(config)
    , m_data(dataModule)
{
    setObjectName(QLatin1String(config.objectName));
    setWindowTitle(QString::fromUtf8(config.caption));
    TableName = QLatin1String(config.table);
    setGridDataSet(&dataModule.dataSet(QLatin1String(config.dataSet)));

    RadioGroup1 = makeInUseChoice(this);
    // Changing the in-use choice runs the query again straight away.
    connect(RadioGroup1, &QButtonGroup::idClicked, this, [this] { OpenDataSet(); });
}

void PartyList::FormShow()
{
    TfrmComJbzl::FormShow();
    aDel->setVisible(true);
    // Partners have no drafts or audits.
    TabStatus->hide();
}

void PartyList::OpenDataSet()
{
    const QString inUse = QLatin1String(m_config.inUseColumn);
    const int choice = RadioGroup1->checkedId();
    // Button 0 lists rows where the in-use column is false, button 1 rows where it is true, and
    // any other choice lists all rows; for example, customers with choice 0 get "... on K.DQID =
    // D.ID where not K.ZT order by K.BH".
    const QString condition = choice == 0   ? QStringLiteral(" where not ") + inUse
                              : choice == 1 ? QStringLiteral(" where ") + inUse
                                            : QString();
    ListDataSet->SetCommandText(QLatin1String(m_config.baseQuery) + condition + QStringLiteral(" order by ") +
                                QLatin1String(m_config.orderBy));
    ListDataSet->SetParams({});
    TfrmComJbzl::OpenDataSet();
    // Columns are arranged after every open, since the fields exist only once the query has run.
    arrangeColumns();
}

void PartyList::arrangeColumns()
{
    ClientDataSet& list = *ListDataSet;
    const bool customers = TableName == QLatin1String("KH");
    QHeaderView* header = DBGrid1->horizontalHeader();
    // Every field starts hidden, so any field that kColumns does not list never shows.
    for (int i = 0; i < list.FieldCount(); ++i)
        DBGrid1->setColumnHidden(i, true);
    int position = 0;
    for (const Column& column : kColumns) {
        const char* caption = customers ? column.customerCaption : column.supplierCaption;
        const int index = list.FieldIndex(QLatin1String(column.field));
        // Columns with no caption for this kind, or missing from the query, are skipped and take
        // no position; for suppliers aDQMC is skipped, so LXR lands at position 3.
        if (!caption || index < 0)
            continue;
        list.FieldDefAt(index).displayLabel = QString::fromUtf8(caption);
        DBGrid1->setColumnHidden(index, !column.shown);
        // moveSection takes the current visual index, so each listed column is pulled to the next
        // free position in turn.
        header->moveSection(header->visualIndex(index), position++);
    }
    // Tells the header to reread every caption now that the labels have changed.
    emit list.headerDataChanged(Qt::Horizontal, 0, list.FieldCount() - 1);
}

void PartyList::LoadEditForm(const QString& mode)
{
    // Customers get TfrmCustomEdit and suppliers TfrmVendCustEdit, chosen by TableName; the dialog
    // edits the list's own dataset.
    PartyEdit* dialog = TableName == QLatin1String("KH") ? static_cast<PartyEdit*>(new TfrmCustomEdit(this))
                                                         : new TfrmVendCustEdit(this);
    dialog->setDataSet(ListDataSet);
    EditForm = dialog;
    TfrmComJbzl::LoadEditForm(mode);
}

void PartyList::aDelExecute()
{
    // A true result from CheckDeleteReference cancels the delete; an inactive or empty list goes
    // straight to the base delete.
    if (ListDataSet && ListDataSet->Active() && !ListDataSet->IsEmpty() &&
        CheckDeleteReference(this, QLatin1String(m_config.referenceKind),
                             ListDataSet->FieldByName(QStringLiteral("ID")).AsString()))
        return;
    TfrmComJbzl::aDelExecute();
}

void PartyList::GetSearchModalValue()
{
    // An empty list leaves SelectedID and SelectedName as they were.
    if (ListDataSet->IsEmpty())
        return;
    SelectedID = ListDataSet->FieldByName(QStringLiteral("ID")).AsString();
    SelectedName = ListDataSet->FieldByName(QStringLiteral("MC")).AsString();
}

TfrmCust::TfrmCust(TData& dataModule, QWidget* parent)
    : PartyList(kCustomers, dataModule, parent)
{
}

TfrmVendCust::TfrmVendCust(TData& dataModule, QWidget* parent)
    : PartyList(kSuppliers, dataModule, parent)
{
}

PartyEdit::PartyEdit(bool customer, QWidget* parent)
    : TfrmComEdit(parent)
    , m_customer(customer)
{
    setObjectName(customer ? QStringLiteral("frmCustomEdit") : QStringLiteral("frmVendCustEdit"));
    setWindowTitle(customer ? QStringLiteral("客户") : QStringLiteral("供应商"));
    EditCaption = customer ? QStringLiteral("客户资料") : QStringLiteral("供应商资料");
    // Every edit sits on the basic-info page; addEdit names it RzDBEdit_ plus the field name and
    // binds it to that field.
    addEdit("BH", QStringLiteral("编号"), TabSheet_JBXX);
    RzDBEdit_MC = addEdit("MC", QStringLiteral("简称"), TabSheet_JBXX);
    RzDBEdit_QC = addEdit("QC", QStringLiteral("全称"), TabSheet_JBXX);
    addEdit("LXR", QStringLiteral("联系人"), TabSheet_JBXX);
    addEdit("DH", QStringLiteral("电话"), TabSheet_JBXX);
    addEdit("CZ", QStringLiteral("传真"), TabSheet_JBXX);
    addEdit("DZ", customer ? QStringLiteral("通讯地址") : QStringLiteral("地址"), TabSheet_JBXX);
    addEdit("YB", QStringLiteral("邮编"), TabSheet_JBXX);
    addEdit("DY", QStringLiteral("电子邮箱"), TabSheet_JBXX);
    addEdit("KHYH", QStringLiteral("开户银行"), TabSheet_JBXX);
    addEdit("YHZH", QStringLiteral("银行帐号"), TabSheet_JBXX);
    addEdit("NSH", QStringLiteral("纳税号"), TabSheet_JBXX);
    addEdit("BZ", QStringLiteral("备注"), TabSheet_JBXX);
    // The balances are the documents' to keep.
    QLineEdit* owed =
        addEdit("QMJE", customer ? QStringLiteral("应收金额") : QStringLiteral("应付金额"), TabSheet_JBXX);
    owed->setReadOnly(true);
    // Leaving 简称 copies it into an empty 全称, so the short name also fills the full name unless one
    // was typed.
    connect(RzDBEdit_MC, &QLineEdit::editingFinished, this, [this] {
        if (!RzDBEdit_MC->text().trimmed().isEmpty() && RzDBEdit_QC->text().trimmed().isEmpty())
            RzDBEdit_QC->setText(RzDBEdit_MC->text());
    });
}

QLineEdit* PartyEdit::addEdit(const char* field, const QString& caption, QWidget* page)
{
    auto* edit = new QLineEdit(page);
    edit->setObjectName(QStringLiteral("RzDBEdit_") + QLatin1String(field));
    addRow(caption, edit);
    bind(edit, QLatin1String(field));
    return edit;
}

void PartyEdit::FormShow()
{
    // Customers require DQID, which has no edit here and is filled in by dsOnNewRecord; suppliers
    // require the full name, contact, phone and fax instead.
    RequiredFields = m_customer ? QStringLiteral("BH;MC;DQID") : QStringLiteral("BH;MC;QC;LXR;DH;CZ");
    // IDTable is set here, so SetDuplicateValue depends on the form having been shown first.
    IDTable = m_customer ? QStringLiteral("KH") : QStringLiteral("GYS");
    TfrmComEdit::FormShow();
}

void PartyEdit::dsOnNewRecord(ClientDataSet& dataSet)
{
    TfrmComEdit::dsOnNewRecord(dataSet);
    // The dialog offers no region: a new customer starts in the region every account set has.
    if (m_customer && dataSet.State() == DataSetState::Insert)
        dataSet.FieldByName(QStringLiteral("DQID")).SetAsInteger(1);
}

void PartyEdit::SetDuplicateValue()
{
    DuplicateCheck = {m_customer ? QStringLiteral("【客户简称】") : QStringLiteral("【供应商简称】"),
                      QStringLiteral("select MC from %1 where MC = ? and ID <> ?").arg(IDTable),
                      {EditDataSet->FieldByName(QStringLiteral("MC")).AsString(),
                       EditDataSet->FieldByName(QStringLiteral("ID")).AsInteger()}};
}

} // namespace lumo::client
