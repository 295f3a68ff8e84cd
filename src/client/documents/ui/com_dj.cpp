#include "client/documents/ui/com_dj.h"

#include "client/masterdata/goods/frm_hp.h"
#include "client/masterdata/parties/party_windows.h"
#include "client/session/client_settings.h"
#include "client/session/tdata.h"
#include "client/ui/message_box.h"
#include "client/ui/modal_runner.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace lumo::client {

using namespace documents;

namespace {

const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
constexpr int kGoodsRole = Qt::UserRole + 1;

// Rows of a query selecting a key "k" and an optional name "v".
QList<QPair<QVariant, QString>> readPairs(ServerConnection& connection, const QString& sql, const QVariantList& params)
{
    QList<QPair<QVariant, QString>> result;
    for (const QVariantMap& row : readRows(connection, sql, params))
        result.append({row.value(QStringLiteral("k")), row.value(QStringLiteral("v")).toString()});
    return result;
}

// Quantities and prices: a number or nothing, so a typed letter never reaches the store.
class NumberDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* edit = new QLineEdit(parent);
        auto* validator = new QDoubleValidator(-1e9, 1e9, 4, edit);
        validator->setLocale(QLocale::c());
        validator->setNotation(QDoubleValidator::StandardNotation);
        edit->setValidator(validator);
        return edit;
    }
};

double cellNumber(const QTableWidget* grid, int row, int column)
{
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? QLocale::c().toDouble(item->text().trimmed()) : 0.0;
}

QString money(double value)
{
    return QString::number(std::round(value * 100.0) / 100.0, 'f', 2);
}

} // namespace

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
    m_button = m_name->addAction(QIcon(), QLineEdit::TrailingPosition);
    m_button->setText(QStringLiteral("…"));
    m_button->setToolTip(QStringLiteral("选择"));
    connect(m_button, &QAction::triggered, this, &PickerField::pick);
    row->addWidget(m_name);
}

QVariant PickerField::id() const
{
    return m_id;
}

void PickerField::set(const QVariant& id, const QString& name)
{
    m_id = id;
    m_name->setText(name);
}

void PickerField::setReadOnly(bool readOnly)
{
    m_button->setEnabled(!readOnly);
}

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
    const auto add = [this](const char* name, const QString& text, void (TfrmComDj::*slot)()) {
        QAction* action = ToolBar1->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    aNew = add("aNew", QStringLiteral("新增"), &TfrmComDj::aNewExecute);
    aSave = ToolBar1->addAction(QStringLiteral("保存"));
    aSave->setObjectName(QStringLiteral("aSave"));
    connect(aSave, &QAction::triggered, this, [this] { aSaveExecute(); });
    aDelete = add("aDelete", QStringLiteral("删除"), &TfrmComDj::aDeleteExecute);
    ToolBar1->addSeparator();
    aAudit = add("aAudit", QStringLiteral("审核"), &TfrmComDj::aAuditExecute);
    aUnaudit = add("aUnaudit", QStringLiteral("弃审"), &TfrmComDj::aUnauditExecute);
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
    addHeaderField(QStringLiteral("状态"), lblState);
    outer->addWidget(headerPanel);

    grdLines = new QTableWidget(0, ColumnCount, this);
    grdLines->setObjectName(QStringLiteral("grdLines"));
    grdLines->setHorizontalHeaderLabels({QStringLiteral("货品编号"), QStringLiteral("货品名称"), QStringLiteral("单位"),
                                         QStringLiteral("数量"), QStringLiteral("单价"), QStringLiteral("金额")});
    grdLines->horizontalHeader()->setSectionResizeMode(ColName, QHeaderView::Stretch);
    auto* numbers = new NumberDelegate(grdLines);
    grdLines->setItemDelegateForColumn(ColQuantity, numbers);
    grdLines->setItemDelegateForColumn(ColPrice, numbers);
    connect(grdLines, &QTableWidget::cellChanged, this, &TfrmComDj::lineChanged);
    connect(grdLines, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        if (column == ColCode || column == ColName)
            pickGoods(row);
    });
    outer->addWidget(grdLines, 1);

    Footer = new QLabel(this);
    Footer->setObjectName(QStringLiteral("Footer"));
    Footer->setAlignment(Qt::AlignRight);
    outer->addWidget(Footer);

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
        m_levels = 1; // the audit itself reads the levels again inside its transaction
    }
}

TfrmComDj::~TfrmComDj() = default;

void TfrmComDj::addHeaderField(const QString& label, QWidget* field)
{
    m_header->addRow(label, field);
}

void TfrmComDj::bindLineEdit(QLineEdit* edit, const QString& column)
{
    m_bindings.append({edit, column, {}});
    connect(edit, &QLineEdit::textEdited, this, [this] { markChanged(); });
}

void TfrmComDj::bindPicker(PickerField* field, const QString& column, const QString& nameSql)
{
    m_bindings.append({field, column, nameSql});
    connect(field, &PickerField::changed, this, [this] { markChanged(); });
}

void TfrmComDj::bindWarehouse(QComboBox* combo, const QString& column)
{
    combo->addItem(QString(), QVariant());
    try {
        for (const auto& [id, name] :
             readPairs(m_data.cn(), QStringLiteral("SELECT ID AS k, MC AS v FROM CK ORDER BY ID"), {}))
            combo->addItem(name, id);
    } catch (const std::exception& e) {
        MessageBox::error(this, QString::fromUtf8(e.what()));
    }
    m_bindings.append({combo, column, {}});
    connect(combo, &QComboBox::activated, this, [this] { markChanged(); });
}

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

bool TfrmComDj::readOnly() const
{
    return Current.auditLevel > 0;
}

void TfrmComDj::showDocument()
{
    m_loading = true;
    edtDJBH->setText(Current.number);
    edtRQ->setDate(QDate::fromString(Current.master.value(QStringLiteral("RQ")).toString().left(10), kDateFormat));
    for (const Binding& binding : m_bindings) {
        const QVariant value = Current.master.value(binding.column);
        if (auto* edit = qobject_cast<QLineEdit*>(binding.widget)) {
            edit->setText(value.toString());
        } else if (auto* combo = qobject_cast<QComboBox*>(binding.widget)) {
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
        lineChanged(row, ColQuantity);
    }
    if (!readOnly())
        appendEmptyLine();
    lblMaker->setText(QStringLiteral("制单人：") + Current.master.value(QStringLiteral("CZY")).toString());
    lblAuditor->setText(QStringLiteral("审核人：") + Current.master.value(QStringLiteral("AuditName")).toString());
    lblState->setText(Current.auditLevel > 0 ? texts::audited : texts::draft);
    m_loading = false;
    updateFooter();
    SetButton();
}

void TfrmComDj::appendEmptyLine()
{
    const bool loading = m_loading;
    m_loading = true;
    const int row = grdLines->rowCount();
    grdLines->insertRow(row);
    for (int column = 0; column < ColumnCount; ++column) {
        auto* item = new QTableWidgetItem;
        if (column != ColQuantity && column != ColPrice)
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        grdLines->setItem(row, column, item);
    }
    m_loading = loading;
}

void TfrmComDj::lineChanged(int row, int column)
{
    if (column != ColQuantity && column != ColPrice)
        return;
    const bool loading = m_loading;
    m_loading = true;
    if (QTableWidgetItem* amount = grdLines->item(row, ColAmount)) {
        amount->setText(money(cellNumber(grdLines, row, ColQuantity) * cellNumber(grdLines, row, ColPrice)));
        amount->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    m_loading = loading;
    if (!m_loading) {
        updateFooter();
        markChanged();
    }
}

void TfrmComDj::updateFooter()
{
    double quantity = 0;
    double amount = 0;
    for (int row = 0; row < grdLines->rowCount(); ++row) {
        quantity += cellNumber(grdLines, row, ColQuantity);
        amount += cellNumber(grdLines, row, ColAmount);
    }
    Footer->setText(
        QStringLiteral("合计  数量：%1    金额：%2").arg(QString::number(quantity, 'g', 12), money(amount)));
}

void TfrmComDj::pickGoods(int row)
{
    if (readOnly() || row < 0 || row >= grdLines->rowCount())
        return;
    TfrmHp list(m_data, this);
    list.SetSelectMode(true);
    ModalRunner::exec(list);
    if (!list.Selected || list.SelectedID.isEmpty())
        return;
    QVariant code;
    try {
        const auto rows = readPairs(m_data.cn(), QStringLiteral("SELECT BH AS k, DW AS v FROM HP WHERE ID = ?"),
                                    {list.SelectedID.toLongLong()});
        if (!rows.isEmpty()) {
            code = rows.first().first;
            grdLines->item(row, ColUnit)->setText(rows.first().second);
        }
    } catch (const std::exception& e) {
        MessageBox::error(this, QString::fromUtf8(e.what()));
        return;
    }
    m_loading = true;
    grdLines->item(row, ColCode)->setText(code.toString());
    grdLines->item(row, ColCode)->setData(kGoodsRole, list.SelectedID.toLongLong());
    grdLines->item(row, ColName)->setText(list.SelectedName);
    m_loading = false;
    if (row == grdLines->rowCount() - 1)
        appendEmptyLine();
    markChanged();
}

void TfrmComDj::markChanged()
{
    if (m_loading || readOnly())
        return;
    FCanSave = true;
    if (FBillMode == QLatin1String("B"))
        FBillMode = QStringLiteral("E");
    SetButton();
}

void TfrmComDj::readInto(Document& document) const
{
    document.master.insert(QStringLiteral("RQ"), edtRQ->date().toString(kDateFormat));
    for (const Binding& binding : m_bindings) {
        QVariant value;
        if (auto* edit = qobject_cast<QLineEdit*>(binding.widget))
            value = edit->text().trimmed().isEmpty() ? QVariant() : QVariant(edit->text().trimmed());
        else if (auto* combo = qobject_cast<QComboBox*>(binding.widget))
            value = combo->currentData();
        else if (auto* picker = qobject_cast<PickerField*>(binding.widget))
            value = picker->id();
        document.master.insert(binding.column, value);
    }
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
        if (m_kind.lineAmount.contains(QLatin1String("NSL")))
            line.insert(QStringLiteral("NSL"), 0);
        document.lines.append(line);
    }
}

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

void TfrmComDj::aNewExecute()
{
    if (FCanSave && !readOnly()) {
        const auto answer = MessageBox::question(this, QStringLiteral("提示"), QStringLiteral("单据已修改，是否保存？"),
                                                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (answer == QMessageBox::Cancel || (answer == QMessageBox::Yes && !aSaveExecute()))
            return;
    }
    Current = Document{};
    Current.master.insert(QStringLiteral("RQ"), QDate::currentDate().toString(kDateFormat));
    Current.master.insert(QStringLiteral("CZY"), settings().CurrentUserName);
    FBillMode = QStringLiteral("A");
    FCanSave = false;
    showDocument();
}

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
    openDocument(saved.id);
    return true;
}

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

void TfrmComDj::aDeleteExecute()
{
    if (Current.id == 0)
        return;
    if (MessageBox::question(this, QStringLiteral("提示"), QStringLiteral("确定要删除本单据吗？")) != QMessageBox::Yes)
        return;
    if (refuse([&] { deleteDocument(m_data.cn(), m_kind, Current.id); }))
        return;
    FCanSave = false;
    aNewExecute();
}

void TfrmComDj::aAuditExecute()
{
    if (Current.id == 0 || FCanSave)
        return;
    const qint64 id = Current.id;
    refuse([&] { auditDocument(m_data.cn(), m_kind, id, Current.auditLevel, settings().CurrentUserName); });
    openDocument(id); // shows the level in the database, also after a refusal
}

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

void TfrmComDj::closeEvent(QCloseEvent* event)
{
    if (FCanSave && !readOnly()) {
        const auto answer = MessageBox::question(this, QStringLiteral("提示"), QStringLiteral("单据已修改，是否保存？"),
                                                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (answer == QMessageBox::Cancel || (answer == QMessageBox::Yes && !aSaveExecute())) {
            event->ignore();
            return;
        }
    }
    QDialog::closeEvent(event);
}

void TfrmComDj::SetAuditButton()
{
    aAudit->setText(texts::auditButtonCaption(Current.auditLevel + 1, m_levels));
}

void TfrmComDj::SetButton()
{
    const bool saved = Current.id != 0;
    const bool locked = readOnly();
    aSave->setEnabled(!locked && FCanSave);
    aDelete->setEnabled(saved && !locked);
    aAudit->setEnabled(saved && !FCanSave && Current.auditLevel < m_levels);
    aUnaudit->setEnabled(saved && Current.auditLevel > 0);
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
    grdLines->setEditTriggers(locked ? QAbstractItemView::NoEditTriggers : QAbstractItemView::AllEditTriggers);
}

} // namespace lumo::client
