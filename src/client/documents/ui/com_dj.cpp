/*
 * Edits one document of a DocumentKind in a dialog: a header form of bound widgets, a line grid of
 * goods, quantity, price, tax and amount, a footer total, an optional barcode panel, and audit,
 * navigation, copy, print and export actions. The document lives in Current. showDocument pushes
 * it into the widgets with m_loading set, so the fill itself marks nothing changed. User edits go
 * through markChanged, which sets FCanSave. aSaveExecute reads the widgets into a copy, checks it
 * and saves it through the store, then reloads it from the database with openDocument. SetButton
 * derives every action's state from Current, FCanSave, the audit levels and the rights read in the
 * constructor.
 */
#include "client/documents/ui/com_dj.h"

#include "client/documents/store/document_list.h"
#include "client/documents/ui/amount_cells.h"
#include "client/documents/ui/select_item.h"
#include "client/frontdesk/tables/ui/frm_select_price.h"
#include "client/masterdata/grid_column_layout.h"
#include "client/masterdata/grid_output.h"
#include "client/masterdata/parties/party_windows.h"
#include "client/masterdata/table_columns_edit.h"
#include "client/rights/global.h"
#include "client/session/client_settings.h"
#include "client/session/tdata.h"
#include "client/ui/message_box.h"
#include "client/ui/modal_runner.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace lumo::client {

using namespace documents;

namespace {

// Dates are shown and sent in this form; master RQ values are cut to their first 10 characters
// before they are parsed with it.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
// Holds the goods ID on each code cell. Whether it is valid is how readLines, setTaxRates and
// editBarcodeEnter tell a line with goods from an empty one.
constexpr int kGoodsRole = Qt::UserRole + 1;

// Rows of a query selecting a key "k" and an optional name "v".
QList<QPair<QVariant, QString>> readPairs(ServerConnection& connection, const QString& sql, const QVariantList& params)
{
    // A row without a "v" column gets an empty name.
    QList<QPair<QVariant, QString>> result;
    for (const QVariantMap& row : readRows(connection, sql, params))
        result.append({row.value(QStringLiteral("k")), row.value(QStringLiteral("v")).toString()});
    return result;
}

// Quantities and prices typed into the grid.
class NumberDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Quantities, prices and tax rates take four decimals, where amounts and bound header numbers
    // take two.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* edit = new QLineEdit(parent);
        acceptNumbersOnly(edit, 4);
        return edit;
    }
};

double cellNumber(const QTableWidget* grid, int row, int column)
{
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? QLocale::c().toDouble(item->text().trimmed()) : 0.0;
}

} // namespace

// Rounds to cents first, then prints two decimals: 12.3 gives "12.30" and 1.006 gives "1.01".
QString moneyText(double value)
{
    return QString::number(std::round(value * 100.0) / 100.0, 'f', 2);
}

// The name box is read-only, so only the picker button changes the id. The button and name box get
// the field's object name with the suffixes _Pick and _MC.
PickerField::PickerField(const QString& objectName, Picker picker, QWidget* parent)
    : QWidget(parent)
    , m_name(new QLineEdit(this))
    , m_picker(std::move(picker))
{
    setObjectName(objectName);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_name->setReadOnly(true);
    m_name->setObjectName(objectName + QStringLiteral("_MC"));
    // A button the person sees, next to the name it fills.
    m_button = new QAction(QStringLiteral("…"), this);
    m_button->setToolTip(QStringLiteral("选择"));
    connect(m_button, &QAction::triggered, this, &PickerField::pick);
    auto* button = new QToolButton(this);
    button->setObjectName(objectName + QStringLiteral("_Pick"));
    button->setDefaultAction(m_button);
    row->addWidget(m_name);
    row->addWidget(button);
}

QVariant PickerField::id() const
{
    return m_id;
}

// Emits nothing. Only pick() emits changed, so showDocument can fill a picker without marking the
// document edited.
void PickerField::set(const QVariant& id, const QString& name)
{
    m_id = id;
    m_name->setText(name);
}

// The tool button follows its default action, so disabling the action disables the button.
void PickerField::setReadOnly(bool readOnly)
{
    m_button->setEnabled(!readOnly);
}

// Returns at once when the action is disabled. A cancelled picker, or one that returns an empty
// id, leaves the field as it was. Otherwise the id is kept as a 64-bit integer, the same type
// showDocument gives it.
void PickerField::pick()
{
    if (!m_button->isEnabled())
        return;
    QString id;
    QString name;
    if (!m_picker(id, name) || id.isEmpty())
        return;
    set(id.toLongLong(), name);
    emit changed();
}

// Builds the toolbar, header, line grid, footer, barcode panel and people labels, then reads the
// company's audit levels and this window's rights. The rights are copied into members so later
// changes to the shared rights object do not affect this window.
TfrmComDj::TfrmComDj(TData& dataModule, const DocumentKind& kind, QWidget* parent)
    : QDialog(parent)
    , m_data(dataModule)
    , m_kind(kind)
{
    setObjectName(kind.key);
    setWindowTitle(kind.caption);
    resize(900, 600);
    auto* outer = new QVBoxLayout(this);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Adds a toolbar action with an object name, connected to a member slot that takes and returns
    // nothing.
    const auto add = [this](const char* name, const QString& text, void (TfrmComDj::*slot)()) {
        QAction* action = ToolBar1->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    aPrior = add("aPrior", QStringLiteral("前单"), &TfrmComDj::aPriorExecute);
    aPrior->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Up));
    aNext = add("aNext", QStringLiteral("后单"), &TfrmComDj::aNextExecute);
    aNext->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Down));
    // The first and last document: keys only, as on the grid's menu.
    aFirst = new QAction(QStringLiteral("第一张单(&F)"), this);
    aFirst->setObjectName(QStringLiteral("aFirst"));
    aFirst->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Home));
    connect(aFirst, &QAction::triggered, this, &TfrmComDj::aFirstExecute);
    aLast = new QAction(QStringLiteral("最后一张单(&L)"), this);
    aLast->setObjectName(QStringLiteral("aLast"));
    aLast->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_End));
    connect(aLast, &QAction::triggered, this, &TfrmComDj::aLastExecute);
    addAction(aFirst);
    addAction(aLast);
    ToolBar1->addSeparator();
    aNew = add("aNew", QStringLiteral("新增"), &TfrmComDj::aNewExecute);
    aSave = ToolBar1->addAction(QStringLiteral("保存"));
    aSave->setObjectName(QStringLiteral("aSave"));
    // Connected through a lambda because aSaveExecute returns bool and so does not fit the
    // helper's void slot type.
    connect(aSave, &QAction::triggered, this, [this] { aSaveExecute(); });
    aDelete = add("aDelete", QStringLiteral("删除"), &TfrmComDj::aDeleteExecute);
    ToolBar1->addSeparator();
    aAudit = add("aAudit", QStringLiteral("审核"), &TfrmComDj::aAuditExecute);
    aUnaudit = add("aUnaudit", QStringLiteral("弃审"), &TfrmComDj::aUnauditExecute);
    ToolBar1->addSeparator();
    aFormat = add("aFormat", QStringLiteral("格式"), &TfrmComDj::aFormatExecute);
    // "操作": copy and export; then print.
    auto* operations = new QMenu(this);
    operations->setObjectName(QStringLiteral("PopupOpt"));
    aCopyBill = operations->addAction(QStringLiteral("复制单据"));
    aCopyBill->setObjectName(QStringLiteral("Menu_CopyBill"));
    connect(aCopyBill, &QAction::triggered, this, &TfrmComDj::Menu_CopyBillClick);
    aExportExcel = operations->addAction(QStringLiteral("导出Excel"));
    aExportExcel->setObjectName(QStringLiteral("Menu_ExportExcel"));
    connect(aExportExcel, &QAction::triggered, this, &TfrmComDj::Menu_ExportExcelClick);
    auto* refer = new QToolButton(ToolBar1);
    refer->setObjectName(QStringLiteral("btnRefer"));
    refer->setText(QStringLiteral("操作"));
    refer->setMenu(operations);
    refer->setPopupMode(QToolButton::InstantPopup);
    refer->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar1->addWidget(refer);
    aPrint = add("aPrint", QStringLiteral("打印"), &TfrmComDj::aPrintExecute);
    aPrint->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    ToolBar1->addSeparator();
    aExit = add("aExit", QStringLiteral("退出"), &TfrmComDj::aExitExecute);
    outer->addWidget(ToolBar1);

    auto* title = new QLabel(kind.caption, this);
    QFont font = title->font();
    font.setPointSize(font.pointSize() + 6);
    font.setBold(true);
    title->setFont(font);
    title->setAlignment(Qt::AlignCenter);
    outer->addWidget(title);

    auto* headerPanel = new QWidget(this);
    headerPanel->setObjectName(QStringLiteral("PanelHead"));
    m_header = new QFormLayout(headerPanel);
    edtDJBH = new QLineEdit(headerPanel);
    edtDJBH->setObjectName(QStringLiteral("edtDJBH"));
    edtDJBH->setReadOnly(true); // numbers are drawn by the store when the document is saved
    edtDJBH->setPlaceholderText(QStringLiteral("保存时生成"));
    addHeaderField(QStringLiteral("单号"), edtDJBH);
    edtRQ = new QDateEdit(headerPanel);
    edtRQ->setObjectName(QStringLiteral("edtRQ"));
    edtRQ->setCalendarPopup(true);
    edtRQ->setDisplayFormat(kDateFormat);
    connect(edtRQ, &QDateEdit::dateChanged, this, [this] { markChanged(); });
    addHeaderField(QStringLiteral("日期"), edtRQ);
    lblState = new QLabel(headerPanel);
    lblState->setObjectName(QStringLiteral("lblState"));
    lblState->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    addHeaderField(QStringLiteral("状态"), lblState);
    outer->addWidget(headerPanel);

    // The tax column is hidden for kinds without tax, and the amount column header then says 金额
    // instead of 价税合计.
    grdLines = new QTableWidget(0, ColumnCount, this);
    grdLines->setObjectName(QStringLiteral("grdLines"));
    grdLines->setHorizontalHeaderLabels({QStringLiteral("货品编号"), QStringLiteral("货品名称"), QStringLiteral("单位"),
                                         QStringLiteral("数量"), QStringLiteral("单价"), QStringLiteral("税率%"),
                                         taxed() ? QStringLiteral("价税合计") : QStringLiteral("金额")});
    grdLines->setColumnHidden(ColTax, !taxed());
    grdLines->horizontalHeader()->setSectionResizeMode(ColName, QHeaderView::Stretch);
    auto* numbers = new NumberDelegate(grdLines);
    grdLines->setItemDelegateForColumn(ColQuantity, numbers);
    grdLines->setItemDelegateForColumn(ColPrice, numbers);
    grdLines->setItemDelegateForColumn(ColTax, numbers);
    grdLines->setItemDelegateForColumn(ColAmount, new AmountCellsDelegate(grdLines));
    // Eleven digit cells fit 999,999,999.99, or a minus sign with eight integer digits.
    grdLines->setColumnWidth(ColAmount, AmountCellsDelegate::widthFor(grdLines->fontMetrics(), 11));
    // Gives each column the field name used by the layout and print helpers. An untaxed kind's tax
    // column gets an empty field.
    setLineFields({QStringLiteral("aBH"), QStringLiteral("aPM"), QStringLiteral("aDW"), QStringLiteral("SL"),
                   QStringLiteral("DJ"), taxed() ? QStringLiteral("NSL") : QString(), QStringLiteral("cJE")});
    m_columnLayout = std::make_unique<GridColumnLayout>(grdLines);
    connect(grdLines, &QTableWidget::cellChanged, this, &TfrmComDj::lineChanged);
    connect(grdLines, &QTableWidget::cellDoubleClicked, this, &TfrmComDj::lineActivated);
    // Lets eventFilter catch F4 and Alt+Down on the grid to open the pickers.
    grdLines->installEventFilter(this);
    outer->addWidget(grdLines, 1);

    Footer = new QLabel(this);
    Footer->setObjectName(QStringLiteral("Footer"));
    Footer->setAlignment(Qt::AlignRight);
    outer->addWidget(Footer);

    // Goods by barcode: the code and the quantity, Enter adds the line.
    PanelBottom = new QWidget(this);
    PanelBottom->setObjectName(QStringLiteral("PanelBottom"));
    auto* bottom = new QHBoxLayout(PanelBottom);
    bottom->setContentsMargins(0, 0, 0, 0);
    editBarcode = new QLineEdit(PanelBottom);
    editBarcode->setObjectName(QStringLiteral("editBarcode"));
    editNum = new QLineEdit(QStringLiteral("1"), PanelBottom);
    editNum->setObjectName(QStringLiteral("editNum"));
    acceptNumbersOnly(editNum, 4);
    editNum->setMaximumWidth(80);
    bottom->addWidget(new QLabel(QStringLiteral("条形码："), PanelBottom));
    bottom->addWidget(editBarcode);
    bottom->addWidget(new QLabel(QStringLiteral("数量："), PanelBottom));
    bottom->addWidget(editNum);
    bottom->addStretch();
    connect(editBarcode, &QLineEdit::returnPressed, this, &TfrmComDj::editBarcodeEnter);
    // The barcode panel is shown only for kinds whose lines are keyed by HPID.
    PanelBottom->setVisible(kind.lineKey == QLatin1String("HPID"));
    outer->addWidget(PanelBottom);

    auto* people = new QHBoxLayout;
    lblMaker = new QLabel(this);
    lblMaker->setObjectName(QStringLiteral("lblMaker"));
    lblAuditor = new QLabel(this);
    lblAuditor->setObjectName(QStringLiteral("lblAuditor"));
    people->addWidget(lblMaker);
    people->addStretch();
    people->addWidget(lblAuditor);
    outer->addLayout(people);

    try {
        m_levels = auditLevels(m_data.cn());
    } catch (const std::exception&) {
        // Audit levels fall back to 1 here only for the button caption and the enabled state.
        m_levels = 1; // the audit itself reads the levels again inside its transaction
    }
    // The function items of this kind's rights object; the rights are the last window's, so
    // the window keeps its own copy.
    TSystemFunctionRight& rights = SystemFunctionRight();
    try {
        rights.LoadWindowRights(rights.UserGroups, rights.UserCode, m_data.Tmp(), kind.objectName);
    } catch (const std::exception& e) {
        // When the rights cannot be loaded, every action right is withdrawn and no audit step is
        // allowed.
        rights.CanInsert = rights.CanDelete = rights.CanAudit = rights.CanUnAudit = rights.CanPrint = false;
        rights.AllowedAuditLevels.clear();
        MessageBox::error(this, QString::fromUtf8(e.what()));
    }
    m_canInsert = rights.CanInsert;
    m_canDelete = rights.CanDelete;
    m_canUnaudit = rights.CanUnAudit;
    m_canPrint = rights.CanPrint;
    // An administrator may audit any step. Other users only the step numbers listed, as strings,
    // in AllowedAuditLevels.
    m_allLevels = rights.isAdministrator();
    m_auditLevels = rights.AllowedAuditLevels;
}

TfrmComDj::~TfrmComDj() = default;

// Rows added here also feed headerText, which builds the title of printouts and exports.
void TfrmComDj::addHeaderField(const QString& label, QWidget* field)
{
    m_header->addRow(label, field);
}

// The action is placed just before Exit and is not connected; the caller connects it.
QAction* TfrmComDj::addToolAction(const char* name, const QString& text)
{
    auto* action = new QAction(text, this);
    action->setObjectName(QString::fromLatin1(name));
    ToolBar1->insertAction(aExit, action);
    return action;
}

// textEdited fires only on typing, not on setText, so filling the field in showDocument does not
// mark a change.
void TfrmComDj::bindLineEdit(QLineEdit* edit, const QString& column)
{
    m_bindings.append({edit, column, {}});
    connect(edit, &QLineEdit::textEdited, this, [this] { markChanged(); });
}

// The number flag makes showDocument show the value with two decimals and readInto read it back as
// a double, with empty text read as 0.
void TfrmComDj::bindNumber(QLineEdit* edit, const QString& column)
{
    acceptNumbersOnly(edit, 2);
    m_bindings.append({edit, column, {}, true});
    connect(edit, &QLineEdit::textEdited, this, [this] { markChanged(); });
}

// The first choice is blank with a null value, so a null column selects it and picking it writes
// null. If the query fails, only the blank choice is offered.
void TfrmComDj::bindLookup(QComboBox* combo, const QString& column, const QString& sql)
{
    QList<QPair<QVariant, QString>> choices{{QVariant(), QString()}};
    try {
        for (const auto& [id, name] : readPairs(m_data.cn(), sql, {}))
            choices.append({id, name});
    } catch (const std::exception& e) {
        MessageBox::error(this, QString::fromUtf8(e.what()));
    }
    bindChoices(combo, column, choices);
}

// activated fires only on a user's choice, not on setCurrentIndex. showDocument finds the item by
// the column value as a 64-bit integer, so choice values should compare equal to that.
void TfrmComDj::bindChoices(QComboBox* combo, const QString& column, const QList<QPair<QVariant, QString>>& choices)
{
    for (const auto& [value, name] : choices)
        combo->addItem(name, value);
    m_bindings.append({combo, column, {}});
    connect(combo, &QComboBox::activated, this, [this] { markChanged(); });
}

// nameSql gets the stored id as its only parameter. showDocument shows the column aliased "k" of
// its first row as the name.
void TfrmComDj::bindPicker(PickerField* field, const QString& column, const QString& nameSql)
{
    m_bindings.append({field, column, nameSql});
    connect(field, &PickerField::changed, this, [this] { markChanged(); });
}

void TfrmComDj::bindWarehouse(QComboBox* combo, const QString& column)
{
    bindLookup(combo, column, QStringLiteral("SELECT ID AS k, MC AS v FROM CK ORDER BY ID"));
}

// Opens the vendor and customer list in select mode. The pick counts only when the list reports
// Selected and the id is not empty.
PickerField* TfrmComDj::supplierField()
{
    return new PickerField(
        QStringLiteral("edtGYS"),
        [this](QString& id, QString& name) {
            TfrmVendCust list(m_data, this);
            list.SetSelectMode(true);
            ModalRunner::exec(list);
            id = list.SelectedID;
            name = list.SelectedName;
            return list.Selected;
        },
        this);
}

// Any audit step locks the document, although the state label says 已审核 only after the last step:
// with 2 levels, level 1 is locked but still 草稿.
bool TfrmComDj::readOnly() const
{
    return Current.auditLevel > 0;
}

// Writes Current into every widget with m_loading set. A combo whose value is null or not found
// falls back to index 0, the blank choice. A picker whose name lookup fails shows the raw id as
// its name.
void TfrmComDj::showDocument()
{
    m_loading = true;
    edtDJBH->setText(Current.number);
    edtRQ->setDate(QDate::fromString(Current.master.value(QStringLiteral("RQ")).toString().left(10), kDateFormat));
    for (const Binding& binding : m_bindings) {
        const QVariant value = Current.master.value(binding.column);
        if (auto* edit = qobject_cast<QLineEdit*>(binding.widget)) {
            edit->setText(binding.number && !value.isNull() ? moneyText(value.toDouble()) : value.toString());
        } else if (auto* combo = qobject_cast<QComboBox*>(binding.widget)) {
            // findData returns -1 for an unknown id; qMax turns that into 0.
            combo->setCurrentIndex(value.isNull() ? 0 : qMax(0, combo->findData(value.toLongLong())));
        } else if (auto* picker = qobject_cast<PickerField*>(binding.widget)) {
            QString name;
            if (!value.isNull() && !value.toString().isEmpty()) {
                try {
                    const auto rows = readPairs(m_data.cn(), binding.nameSql, {value});
                    name = rows.isEmpty() ? QString() : rows.first().first.toString();
                } catch (const std::exception&) {
                    name = value.toString();
                }
            }
            picker->set(value.isNull() ? QVariant() : QVariant(value.toLongLong()), name);
        }
    }
    showLines();
    lblMaker->setText(QStringLiteral("制单人：") + Current.master.value(QStringLiteral("CZY")).toString());
    lblAuditor->setText(QStringLiteral("审核人：") + Current.master.value(QStringLiteral("AuditName")).toString());
    // Read-only from the first step; audited only after the last.
    lblState->setText(Current.auditLevel >= m_levels ? texts::audited : texts::draft);
    // m_loading is cleared before the footer and buttons are updated, so those two see the final
    // widget state.
    m_loading = false;
    updateFooter();
    SetButton();
}

// Rebuilds the grid from Current.lines and computes each amount through lineChanged. That call
// runs under showDocument's m_loading, so it marks nothing changed. An editable document ends with
// one empty line for typing.
void TfrmComDj::showLines()
{
    grdLines->setRowCount(0);
    for (const QVariantMap& line : Current.lines) {
        const int row = grdLines->rowCount();
        appendEmptyLine();
        grdLines->item(row, ColCode)->setText(line.value(QStringLiteral("aBH")).toString());
        grdLines->item(row, ColCode)->setData(kGoodsRole, line.value(QStringLiteral("HPID")));
        grdLines->item(row, ColName)->setText(line.value(QStringLiteral("aPM")).toString());
        grdLines->item(row, ColUnit)->setText(line.value(QStringLiteral("aDW")).toString());
        grdLines->item(row, ColQuantity)->setText(line.value(QStringLiteral("SL")).toString());
        grdLines->item(row, ColPrice)->setText(line.value(QStringLiteral("DJ")).toString());
        // The tax rate is printed with up to 6 significant digits; a missing NSL shows 0.
        grdLines->item(row, ColTax)->setText(QString::number(line.value(QStringLiteral("NSL")).toDouble(), 'g', 6));
        lineChanged(row, ColQuantity);
    }
    if (!readOnly())
        appendEmptyLine();
}

// The code and name columns open the goods picker and the price column the price picker. Other
// columns do nothing.
void TfrmComDj::lineActivated(int row, int column)
{
    if (column == ColCode || column == ColName)
        pickGoods(row);
    else if (column == ColPrice)
        pickPrice(row);
}

// F4 or Alt+Down acts like a double click on the current cell. The key is consumed only when a row
// is current.
bool TfrmComDj::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == grdLines && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool pickerKey = (key->key() == Qt::Key_F4 && key->modifiers() == Qt::NoModifier) ||
                               (key->key() == Qt::Key_Down && key->modifiers() == Qt::AltModifier);
        if (pickerKey && grdLines->currentRow() >= 0) {
            lineActivated(grdLines->currentRow(), grdLines->currentColumn());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Keeps the caller's m_loading and sets it during the insert, so cellChanged from setItem does not
// mark a change. Only quantity, price and tax cells can be edited; they are right-aligned.
void TfrmComDj::appendEmptyLine()
{
    const bool loading = m_loading;
    m_loading = true;
    const int row = grdLines->rowCount();
    grdLines->insertRow(row);
    for (int column = 0; column < ColumnCount; ++column) {
        auto* item = new QTableWidgetItem;
        if (column != ColQuantity && column != ColPrice && column != ColTax)
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        else
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grdLines->setItem(row, column, item);
    }
    m_loading = loading;
}

// Amount = quantity × price × (1 + tax / 100), with tax taken as 0 for untaxed kinds. For example,
// 2 × 10 × 1.13 = 22.6, shown as "22.60". Writing the amount fires cellChanged again for
// ColAmount, which returns at the first check. The footer and changed mark follow only outside
// loading.
void TfrmComDj::lineChanged(int row, int column)
{
    if (column != ColQuantity && column != ColPrice && column != ColTax)
        return;
    const bool loading = m_loading;
    m_loading = true;
    if (QTableWidgetItem* amount = grdLines->item(row, ColAmount)) {
        const double tax = taxed() ? cellNumber(grdLines, row, ColTax) : 0.0;
        amount->setText(moneyText(cellNumber(grdLines, row, ColQuantity) * cellNumber(grdLines, row, ColPrice) *
                                  (1 + tax / 100.0)));
        amount->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    m_loading = loading;
    if (!m_loading) {
        updateFooter();
        markChanged();
    }
}

// Sums every row, including the empty last one, which adds 0. Quantity shows up to 12 significant
// digits.
void TfrmComDj::updateFooter()
{
    double quantity = 0;
    double amount = 0;
    for (int row = 0; row < grdLines->rowCount(); ++row) {
        quantity += cellNumber(grdLines, row, ColQuantity);
        amount += cellNumber(grdLines, row, ColAmount);
    }
    Footer->setText(
        QStringLiteral("合计  数量：%1    金额：%2").arg(QString::number(quantity, 'g', 12), moneyText(amount)));
}

// The picker may add several goods in a row. Each goes on the next row, and rows are appended once
// target passes the end. The same goods reported twice in a row are added once. The picker opens
// filtered by the row's current code.
void TfrmComDj::pickGoods(int row)
{
    if (readOnly() || row < 0 || row >= grdLines->rowCount())
        return;
    int target = row;
    QVariant lastAdded;
    TfrmSelectItem picker(
        m_data,
        [this, &target, &lastAdded](const QVariantMap& goods) {
            // Goods just added again (选中退出 after 添加到单据) change nothing.
            const QVariant id = goods.value(QStringLiteral("ID"));
            if (lastAdded.isValid() && lastAdded == id)
                return;
            lastAdded = id;
            if (target >= grdLines->rowCount())
                appendEmptyLine();
            setLineGoods(target++, goods);
        },
        this);
    picker.startWith(grdLines->item(row, ColCode)->text().trimmed());
    ModalRunner::exec(picker);
}

// Quantity is set to 1 only if empty, and the price is always replaced by the goods' JJ. Tax gets
// the default rate only if empty. m_loading is cleared before lineChanged so the amount, footer
// and changed mark are all updated. Filling the last row appends a new empty one.
void TfrmComDj::setLineGoods(int row, const QVariantMap& goods)
{
    m_loading = true;
    grdLines->item(row, ColCode)->setText(goods.value(QStringLiteral("BH")).toString());
    grdLines->item(row, ColCode)->setData(kGoodsRole, goods.value(QStringLiteral("ID")).toLongLong());
    grdLines->item(row, ColName)->setText(goods.value(QStringLiteral("PM")).toString());
    grdLines->item(row, ColUnit)->setText(goods.value(QStringLiteral("DW")).toString());
    if (grdLines->item(row, ColQuantity)->text().trimmed().isEmpty())
        grdLines->item(row, ColQuantity)->setText(QStringLiteral("1"));
    // The goods' purchase price, as a starting point.
    grdLines->item(row, ColPrice)->setText(QString::number(goods.value(QStringLiteral("JJ")).toDouble(), 'g', 12));
    if (grdLines->item(row, ColTax)->text().trimmed().isEmpty())
        grdLines->item(row, ColTax)->setText(QString::number(defaultTaxRate(), 'g', 6));
    m_loading = false;
    lineChanged(row, ColPrice);
    if (row == grdLines->rowCount() - 1)
        appendEmptyLine();
    markChanged();
}

// A row without a goods code has no price list. A chosen price that does not parse leaves the cell
// alone. One that parses fires cellChanged, which recomputes the amount.
void TfrmComDj::pickPrice(int row)
{
    if (readOnly() || row < 0 || row >= grdLines->rowCount())
        return;
    const QString code = grdLines->item(row, ColCode)->text().trimmed();
    if (code.isEmpty())
        return;
    TFrmSelectPrice dialog(
        code, grdLines->item(row, ColPrice)->text(),
        [this, row](const QString&, const QString& price) {
            bool ok = false;
            const double value = QLocale::c().toDouble(price.trimmed(), &ok);
            if (ok)
                grdLines->item(row, ColPrice)->setText(QString::number(value, 'g', 12));
        },
        this);
    ModalRunner::exec(dialog);
}

// FBillMode is "A" after new or copy and "B" after opening. The first edit of an opened document
// turns "B" into "E".
void TfrmComDj::markChanged()
{
    if (m_loading || readOnly())
        return;
    FCanSave = true;
    if (FBillMode == QLatin1String("B"))
        FBillMode = QStringLiteral("E");
    SetButton();
}

// A bound number that is empty or unparsable is read as 0. Empty text is read as null, and combos
// and pickers give their stored value.
void TfrmComDj::readInto(Document& document) const
{
    document.master.insert(QStringLiteral("RQ"), edtRQ->date().toString(kDateFormat));
    for (const Binding& binding : m_bindings) {
        QVariant value;
        if (auto* edit = qobject_cast<QLineEdit*>(binding.widget)) {
            const QString text = edit->text().trimmed();
            if (binding.number)
                value = QLocale::c().toDouble(text);
            else
                value = text.isEmpty() ? QVariant() : QVariant(text);
        } else if (auto* combo = qobject_cast<QComboBox*>(binding.widget))
            value = combo->currentData();
        else if (auto* picker = qobject_cast<PickerField*>(binding.widget))
            value = picker->id();
        document.master.insert(binding.column, value);
    }
    readLines(document);
}

// Rows without goods, quantity and price are skipped. A row with a quantity or price but no goods
// is kept with an invalid HPID.
void TfrmComDj::readLines(Document& document) const
{
    document.lines.clear();
    for (int row = 0; row < grdLines->rowCount(); ++row) {
        const QVariant goods =
            grdLines->item(row, ColCode) ? grdLines->item(row, ColCode)->data(kGoodsRole) : QVariant();
        const QString quantity =
            grdLines->item(row, ColQuantity) ? grdLines->item(row, ColQuantity)->text() : QString();
        const QString price = grdLines->item(row, ColPrice) ? grdLines->item(row, ColPrice)->text() : QString();
        if (!goods.isValid() && quantity.trimmed().isEmpty() && price.trimmed().isEmpty())
            continue; // the empty line at the end
        QVariantMap line{{QStringLiteral("HPID"), goods},
                         {QStringLiteral("SL"), cellNumber(grdLines, row, ColQuantity)},
                         {QStringLiteral("DJ"), cellNumber(grdLines, row, ColPrice)}};
        if (taxed())
            line.insert(QStringLiteral("NSL"), cellNumber(grdLines, row, ColTax));
        document.lines.append(line);
    }
}

// A kind is taxed when its line amount expression refers to NSL.
bool TfrmComDj::taxed() const
{
    return m_kind.lineAmount.contains(QLatin1String("NSL"));
}

// Only rows holding goods get the rate. Each setText fires cellChanged, which recomputes that
// row's amount, the footer and the changed mark.
void TfrmComDj::setTaxRates(double rate)
{
    if (readOnly())
        return;
    for (int row = 0; row < grdLines->rowCount(); ++row) {
        if (grdLines->item(row, ColCode)->data(kGoodsRole).isValid())
            grdLines->item(row, ColTax)->setText(QString::number(rate, 'g', 6)); // recomputes the amount
    }
}

// Returns true when the action threw, so callers write if (refuse(...)) return. A DocumentRefused
// is shown as a warning and any other exception as an error.
bool TfrmComDj::refuse(const std::function<void()>& action)
{
    try {
        action();
        return false;
    } catch (const DocumentRefused& refused) {
        MessageBox::warning(this, QStringLiteral("提示"), refused.message());
    } catch (const std::exception& e) {
        MessageBox::error(this, QString::fromUtf8(e.what()));
    }
    return true;
}

// True means the caller may go on. Yes saves and No drops the edits; Cancel, or a save that fails,
// keeps the window where it is.
bool TfrmComDj::saveQuery()
{
    if (!FCanSave || readOnly())
        return true;
    const auto answer = MessageBox::question(this, QStringLiteral("提示"), QStringLiteral("单据已修改，是否保存？"),
                                             QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Cancel || (answer == QMessageBox::Yes && !aSaveExecute()))
        return false;
    FCanSave = false;
    return true;
}

// Goes through saveQuery first. FCanSave stays false so an untouched new document is not offered
// for saving.
void TfrmComDj::aNewExecute()
{
    if (!saveQuery())
        return;
    QString today;
    try {
        today = m_data.GetServerDate(); // the server's date, not this workstation's
    } catch (const std::exception&) {
        today = QDate::currentDate().toString(kDateFormat);
    }
    Current = Document{};
    Current.master.insert(QStringLiteral("RQ"), today.left(10));
    Current.master.insert(QStringLiteral("CZY"), settings().CurrentUserName);
    FBillMode = QStringLiteral("A");
    FCanSave = false;
    showDocument();
}

// The widgets are read into a copy, so a refused or failed save leaves Current and the screen as
// they were. After a save, the document is reloaded to show the drawn number, the ID and the
// totals as stored.
bool TfrmComDj::aSaveExecute()
{
    if (readOnly() || !FCanSave)
        return false;
    Document document = Current;
    readInto(document);
    const QString problem = checkDocument(m_kind, document);
    if (!problem.isEmpty()) {
        MessageBox::warning(this, QStringLiteral("提示"), problem);
        return false;
    }
    SavedDocument saved;
    if (refuse([&] { saved = saveDocument(m_data.cn(), m_kind, document); }))
        return false; // the window keeps what was entered
    FCanSave = false;
    // A new ID joins the navigation list only if that list was already loaded; otherwise it will
    // come with the first load.
    if (m_navLoaded && !m_navIds.contains(saved.id))
        m_navIds.append(saved.id);
    openDocument(saved.id);
    return true;
}

// If loading fails, Current and the screen stay as they were.
void TfrmComDj::openDocument(qint64 id)
{
    Document loaded;
    if (refuse([&] { loaded = loadDocument(m_data.cn(), m_kind, id); }))
        return;
    Current = loaded;
    FBillMode = QStringLiteral("B");
    FCanSave = false;
    showDocument();
}

// After the delete, FCanSave is cleared so aNewExecute starts a blank document without asking to
// save the deleted one.
void TfrmComDj::aDeleteExecute()
{
    if (Current.id == 0)
        return;
    if (MessageBox::question(this, QStringLiteral("提示"), QStringLiteral("确定要删除本单据吗？")) != QMessageBox::Yes)
        return;
    if (refuse([&] { deleteDocument(m_data.cn(), m_kind, Current.id); }))
        return;
    m_navIds.removeAll(Current.id);
    FCanSave = false;
    aNewExecute();
}

// No audit while there are unsaved edits. The level passed is the one on screen, and the reload
// afterwards shows the database's level whether the step succeeded or not.
void TfrmComDj::aAuditExecute()
{
    if (Current.id == 0 || FCanSave)
        return;
    const qint64 id = Current.id;
    refuse([&] { auditDocument(m_data.cn(), m_kind, id, Current.auditLevel); });
    openDocument(id); // shows the level in the database, also after a refusal
}

// Passes the shown level as well and reloads afterwards, so a refusal still shows the document as
// stored.
void TfrmComDj::aUnauditExecute()
{
    if (Current.id == 0 || Current.auditLevel == 0)
        return;
    const qint64 id = Current.id;
    refuse([&] { unauditDocument(m_data.cn(), m_kind, id, Current.auditLevel); });
    openDocument(id);
}

void TfrmComDj::aExitExecute()
{
    close();
}

// Stops at whichever is shorter, the columns or the field names.
void TfrmComDj::setLineFields(const QStringList& fields)
{
    for (int column = 0; column < grdLines->columnCount() && column < fields.size(); ++column)
        if (QTableWidgetItem* title = grdLines->horizontalHeaderItem(column))
            title->setData(kColumnFieldRole, fields[column]);
}

// Only the first show loads the saved column layout and puts the focus on the date.
void TfrmComDj::showEvent(QShowEvent* event)
{
    if (!m_layoutLoaded) {
        m_layoutLoaded = true;
        LoadColumnLayout();
        // A document is begun at its date.
        if (edtRQ->isVisibleTo(this) && edtRQ->isEnabled())
            edtRQ->setFocus();
    }
    QDialog::showEvent(event);
}

// If the layout cannot be read, an empty layout is applied.
void TfrmComDj::LoadColumnLayout()
{
    QList<ColumnLayout> layout;
    try {
        layout = loadColumnLayout(m_data.cn(), m_kind.objectName);
    } catch (const std::exception&) {
        // without its saved layout the grid shows as built
    }
    m_columnLayout->apply(layout);
}

// The dialog edits the stored layout, so it is read again and applied when the dialog closes.
void TfrmComDj::aFormatExecute()
{
    TfrmTableColumnsEdit dialog(m_kind.objectName, grdLines, this);
    ModalRunner::exec(dialog);
    LoadColumnLayout();
}

void TfrmComDj::reject()
{
    // Esc and the window's close button leave through here: pending changes are asked about.
    if (saveQuery())
        QDialog::reject();
}

// The close is ignored when saveQuery says stay.
void TfrmComDj::closeEvent(QCloseEvent* event)
{
    if (!saveQuery()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Loads the saved IDs once, on first use, unless FNavLocked is set. m_navLoaded is set before the
// query, so a failure leaves an empty list that is never retried.
QList<qint64>& TfrmComDj::navigation()
{
    if (!m_navLoaded && !FNavLocked) {
        m_navLoaded = true;
        try {
            m_navIds = documentIds(m_data.cn(), m_kind);
        } catch (const std::exception&) {
            m_navIds.clear(); // no navigation rather than a message on every button state
        }
    }
    return m_navIds;
}

// A list supplied from outside replaces the stored one and counts as loaded, so navigation() will
// not query.
void TfrmComDj::setNavigation(const QList<qint64>& ids)
{
    m_navIds = ids;
    m_navLoaded = true;
    SetButton();
}

// The range is checked before saveQuery, so an impossible move never asks about saving.
void TfrmComDj::moveTo(int position)
{
    const QList<qint64>& ids = navigation();
    if (FNavLocked || position < 0 || position >= ids.size() || !saveQuery())
        return;
    openDocument(ids[position]);
}

void TfrmComDj::aFirstExecute()
{
    moveTo(0);
}

void TfrmComDj::aLastExecute()
{
    // With an empty list this asks for -1, which moveTo rejects.
    moveTo(int(navigation().size()) - 1);
}

// With IDs [5, 9, 12] and 9 shown, at is 1 and the move goes to 5. From the first document, at - 1
// is -1 and nothing happens.
void TfrmComDj::aPriorExecute()
{
    const int at = int(navigation().indexOf(Current.id));
    // From a new document the one before is the last saved one.
    moveTo(at < 0 ? int(navigation().size()) - 1 : at - 1);
}

// A document that is not in the list, such as a new one, has no next.
void TfrmComDj::aNextExecute()
{
    const int at = int(navigation().indexOf(Current.id));
    if (at >= 0)
        moveTo(at + 1);
}

// Only a saved document can be copied, and pending edits are settled first. The copy takes the
// server's date and the current user as maker.
void TfrmComDj::Menu_CopyBillClick()
{
    if (Current.id == 0) {
        MessageBox::warning(this, QStringLiteral("提示"), QStringLiteral("单据处于插入状态，不能复制！"));
        return;
    }
    if (!saveQuery())
        return;
    QString today;
    try {
        today = m_data.GetServerDate().left(10);
    } catch (const std::exception&) {
        today = QDate::currentDate().toString(kDateFormat);
    }
    Current = copyDocument(m_kind, Current, today, settings().CurrentUserName);
    FBillMode = QStringLiteral("A");
    showDocument();
    FCanSave = true; // the copy is kept only when it is saved
    SetButton();
}

// Gives "label：value" for each header row that has text, joined by four spaces. A PickerField
// contributes the text of its inner name box.
QString TfrmComDj::headerText() const
{
    QStringList parts;
    for (int row = 0; row < m_header->rowCount(); ++row) {
        auto* label = qobject_cast<QLabel*>(m_header->itemAt(row, QFormLayout::LabelRole)
                                                ? m_header->itemAt(row, QFormLayout::LabelRole)->widget()
                                                : nullptr);
        QWidget* field = m_header->itemAt(row, QFormLayout::FieldRole)
                             ? m_header->itemAt(row, QFormLayout::FieldRole)->widget()
                             : nullptr;
        QString text;
        if (auto* edit = qobject_cast<QLineEdit*>(field))
            text = edit->text();
        else if (auto* date = qobject_cast<QDateEdit*>(field))
            text = date->date().toString(kDateFormat);
        else if (auto* combo = qobject_cast<QComboBox*>(field))
            text = combo->currentText();
        else if (auto* shown = qobject_cast<QLabel*>(field))
            text = shown->text();
        else if (field)
            if (auto* inner = field->findChild<QLineEdit*>())
                text = inner->text();
        if (label && !text.isEmpty())
            parts << label->text() + QStringLiteral("：") + text;
    }
    return parts.join(QStringLiteral("    "));
}

// If the last row is blank in every column, it is removed while action runs and added back
// afterwards if the document is editable, so prints and exports leave it out.
void TfrmComDj::withoutEmptyLine(const std::function<void()>& action)
{
    const int last = grdLines->rowCount() - 1;
    bool empty = last >= 0;
    for (int column = 0; empty && column < grdLines->columnCount(); ++column)
        empty = !grdLines->item(last, column) || grdLines->item(last, column)->text().trimmed().isEmpty();
    const bool loading = m_loading;
    m_loading = true;
    if (empty)
        grdLines->removeRow(last);
    m_loading = loading;
    action();
    if (empty && !readOnly())
        appendEmptyLine();
}

// Nothing is exported from an empty grid. The title is the window title plus the header text, with
// the footer line below.
void TfrmComDj::Menu_ExportExcelClick()
{
    withoutEmptyLine([this] {
        if (grdLines->rowCount() == 0)
            return;
        m_columnLayout->withPrintColumns([this] {
            exportGridToFile(this, grdLines, windowTitle() + QStringLiteral("  ") + headerText(), {Footer->text()});
        });
    });
}

void TfrmComDj::aPrintExecute()
{
    withoutEmptyLine([this] {
        if (grdLines->rowCount() == 0)
            return; // a document without lines prints nothing
        m_columnLayout->withPrintColumns([this] {
            previewGrid(this, grdLines, windowTitle() + QStringLiteral("  ") + headerText(), {Footer->text()});
        });
    });
}

// The document needs a barcode and a quantity. The goods are looked up by barcode among rows with
// a non-zero ZT, and the first match is used.
void TfrmComDj::editBarcodeEnter()
{
    const QString barcode = editBarcode->text().trimmed();
    if (barcode.isEmpty()) {
        MessageBox::warning(this, QStringLiteral("提示"), QStringLiteral("条码不能为空！"));
        return;
    }
    if (editNum->text().trimmed().isEmpty()) {
        MessageBox::warning(this, QStringLiteral("提示"), QStringLiteral("数量不能为空！"));
        return;
    }
    if (readOnly())
        return;
    QList<QVariantMap> goods;
    if (refuse([&] {
            goods = readRows(m_data.cn(),
                             QStringLiteral("SELECT ID, BH, PM, GG, DW, JJ, JQJ FROM HP WHERE BarCode = ? AND "
                                            "COALESCE(ZT, 0) <> 0"),
                             {barcode});
        }))
        return;
    if (goods.isEmpty()) {
        MessageBox::warning(this, QStringLiteral("提示"), QStringLiteral("输入的货品条码不正确，请重新输入！"));
        return;
    }
    // The goods go on the empty last line, which opens a new one.
    int row = grdLines->rowCount() - 1;
    // A last row that already holds goods is not reused; a new row is appended.
    if (row < 0 || grdLines->item(row, ColCode)->data(kGoodsRole).isValid()) {
        appendEmptyLine();
        row = grdLines->rowCount() - 1;
    }
    QVariantMap line = goods.first();
    // A barcode line is priced from JQJ instead of JJ, because setLineGoods reads JJ.
    line.insert(QStringLiteral("JJ"), line.value(QStringLiteral("JQJ")));
    m_loading = true;
    // The quantity is written under m_loading before setLineGoods, so setLineGoods keeps it
    // instead of defaulting to 1.
    grdLines->item(row, ColQuantity)->setText(editNum->text().trimmed());
    m_loading = false;
    setLineGoods(row, line);
    editBarcode->clear();
    editBarcode->setFocus();
}

void TfrmComDj::SetAuditButton()
{
    // The caption names the next step: level 0 of 2 levels asks auditButtonCaption for step 1.
    aAudit->setText(texts::auditButtonCaption(Current.auditLevel + 1, m_levels));
}

// Audit needs a saved document with no pending edits, a next step within m_levels, and the right
// for that step. For example, with 2 levels at level 1, step "2" must be allowed. Delete needs a
// draft. Prior is enabled for a new document too, because its index is -1, not 0. Locked line
// edits become read-only, pickers lose their button, and other bound widgets are disabled.
void TfrmComDj::SetButton()
{
    const bool saved = Current.id != 0;
    const bool locked = readOnly();
    const int step = Current.auditLevel + 1;
    const bool mayAuditStep = m_allLevels || m_auditLevels.contains(QString::number(step));
    aNew->setEnabled(m_canInsert);
    aSave->setEnabled(!locked && FCanSave);
    aDelete->setEnabled(saved && !locked && m_canDelete && !FCanSave);
    aAudit->setEnabled(saved && !FCanSave && Current.auditLevel < m_levels && mayAuditStep);
    aUnaudit->setEnabled(saved && !FCanSave && Current.auditLevel > 0 && m_canUnaudit);
    aCopyBill->setEnabled(saved && m_canInsert);
    aPrint->setEnabled(m_canPrint);
    aExportExcel->setEnabled(m_canPrint);
    const QList<qint64>& ids = FNavLocked ? m_navIds : navigation();
    const int at = int(ids.indexOf(Current.id));
    aPrior->setEnabled(!FNavLocked && !ids.isEmpty() && at != 0);
    aNext->setEnabled(!FNavLocked && at >= 0 && at < ids.size() - 1);
    aFirst->setEnabled(!FNavLocked && !ids.isEmpty());
    aLast->setEnabled(!FNavLocked && !ids.isEmpty());
    SetAuditButton();
    edtRQ->setReadOnly(locked);
    for (const Binding& binding : m_bindings) {
        if (auto* edit = qobject_cast<QLineEdit*>(binding.widget))
            edit->setReadOnly(locked);
        else if (auto* picker = qobject_cast<PickerField*>(binding.widget))
            picker->setReadOnly(locked);
        else
            binding.widget->setEnabled(!locked);
    }
    PanelBottom->setEnabled(!locked);
    // A double click opens the goods or the price picker; typing edits.
    grdLines->setEditTriggers(locked ? QAbstractItemView::NoEditTriggers
                                     : QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed |
                                           QAbstractItemView::SelectedClicked);
}

} // namespace lumo::client
