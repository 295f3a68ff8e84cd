/*
 * Runs a record dialog over a dataset it shares with its list. The constructor builds a form page
 * with a hidden code editor and a column of buttons. The first show, or prepare, orders the tab
 * chain and runs FormShow. FormShow opens the dataset, appends or inserts a row when adding, and
 * swaps the dataset's event hooks for the dialog's virtual ds* methods, keeping the old ones in
 * m_savedEvents. Save posts the row and applies it at once, then collects the ID, BH and MC
 * results. FormClose, reached from done or the destructor, restores the saved hooks once, and only
 * after a prepare.
 */
#include "client/masterdata/com_edit.h"

#include "client/masterdata/edit_controls_style.h"
#include "client/masterdata/field_binder.h"
#include "client/session/client_dataset.h"
#include "client/session/data_helpers.h"
#include "client/ui/enter_moves_focus.h"
#include "client/ui/guarded_call.h"
#include "client/ui/message_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace lumo::client {

namespace {

// Auto-default is off so that focusing a button never makes it the Enter target; only 确定 is set as
// the default button.
QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    return button;
}

// Decimals that a display format such as "#,##0.00" shows; -1 without a decimal part.
int formatDecimals(const QString& format)
{
    const qsizetype dot = format.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return -1;
    // Counts the run of '0' or '#' right after the dot: "#,##0.00" gives 2, "0.##%" gives 2, "0."
    // gives 0.
    int count = 0;
    for (qsizetype i = dot + 1; i < format.size() && (format[i] == QLatin1Char('0') || format[i] == QLatin1Char('#'));
         ++i)
        ++count;
    return count;
}

} // namespace

TfrmComEdit::TfrmComEdit(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmBaseEdit"));
    setWindowTitle(QStringLiteral("frmBaseEdit"));
    setFont(QFont(QStringLiteral("SimSun"), 9));
    // Each edit the binder reports goes to the sDataChange hook with the field's name, through
    // guarded as every handler here is.
    m_binder = new FieldBinder(this);
    connect(m_binder, &FieldBinder::fieldEdited, this,
            [this](const QString& field) { guarded(this, [this, &field] { sDataChange(field); }); });

    auto* outer = new QHBoxLayout(this);
    RzPanelClient = new QWidget(this);
    RzPanelClient->setObjectName(QStringLiteral("RzPanelClient"));
    auto* client = new QVBoxLayout(RzPanelClient);
    client->setContentsMargins(0, 0, 0, 0);
    RzPageClient = new QTabWidget(RzPanelClient);
    RzPageClient->setObjectName(QStringLiteral("RzPageClient"));
    TabSheet_JBXX = new QWidget(RzPageClient);
    TabSheet_JBXX->setObjectName(QStringLiteral("TabSheet_JBXX"));
    formLayout = new QFormLayout(TabSheet_JBXX);
    formLayout->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    RzPageClient->addTab(TabSheet_JBXX, QStringLiteral("基本信息"));
    client->addWidget(RzPageClient);
    outer->addWidget(RzPanelClient, 1);

    // The code editor stays hidden unless a derived dialog shows it. FormShow and addNewRow focus
    // it only when it is visible, and orderTabs looks for it in the form layout.
    RzDBEdit_ID = new QLineEdit(TabSheet_JBXX);
    RzDBEdit_ID->setObjectName(QStringLiteral("RzDBEdit_ID"));
    RzDBEdit_ID->hide();

    RzPanelLeft = new QWidget(this);
    RzPanelLeft->setObjectName(QStringLiteral("RzPanelLeft"));
    auto* buttons = new QVBoxLayout(RzPanelLeft);
    btnPrior_New = makeButton(RzPanelLeft, "btnPrior_New", QStringLiteral("前一(&B)"));
    btnNext_New = makeButton(RzPanelLeft, "btnNext_New", QStringLiteral("后一(&N)"));
    btnInsert_New = makeButton(RzPanelLeft, "btnInsert_New", QStringLiteral("新增(&A)"));
    btnOk_New = makeButton(RzPanelLeft, "btnOk_New", QStringLiteral("确定(&O)"));
    btnOk_New->setDefault(true);
    btnCancel_New = makeButton(RzPanelLeft, "btnCancel_New", QStringLiteral("取消(&C)"));
    for (QPushButton* b : {btnPrior_New, btnNext_New, btnInsert_New, btnOk_New, btnCancel_New})
        buttons->addWidget(b);
    buttons->addStretch(1);
    // FormShow shows 新增 only in the adding modes.
    btnInsert_New->hide();
    outer->addWidget(RzPanelLeft);

    // Each button calls a virtual handler, so a derived dialog overrides the handler instead of
    // reconnecting the button.
    connect(btnPrior_New, &QPushButton::clicked, this, [this] { guarded(this, [this] { btnPrior_NewClick(); }); });
    connect(btnNext_New, &QPushButton::clicked, this, [this] { guarded(this, [this] { btnNext_NewClick(); }); });
    connect(btnInsert_New, &QPushButton::clicked, this, [this] { guarded(this, [this] { btnInsert_NewClick(); }); });
    connect(btnOk_New, &QPushButton::clicked, this, [this] { guarded(this, [this] { btnOk_NewClick(); }); });
    connect(btnCancel_New, &QPushButton::clicked, this, [this] { guarded(this, [this] { btnCancel_NewClick(); }); });
    setMinimumSize(496, 204);
}

TfrmComEdit::~TfrmComEdit()
{
    // The destructor also runs FormClose, so the dataset gets its own hooks back even when done
    // never ran; m_closed keeps it from running twice.
    FormClose();
}

void TfrmComEdit::setDataSet(ClientDataSet* dataSet)
{
    // Save, navigation and the hooks all work on EditDataSet, and the binder is pointed at the
    // same dataset.
    EditDataSet = dataSet;
    m_binder->setDataSet(dataSet);
}

void TfrmComEdit::bind(QWidget* editor, const QString& field)
{
    m_binder->bind(editor, field);
}

void TfrmComEdit::addRow(const QString& label, QWidget* editor)
{
    auto* caption = new QLabel(label, TabSheet_JBXX);
    // The label becomes the editor's buddy, so the label's mnemonic focuses the editor.
    caption->setBuddy(editor);
    formLayout->addRow(caption, editor);
}

QVariant TfrmComEdit::OldValue(const QString& field) const
{
    if (!EditDataSet)
        return {};
    const int index = EditDataSet->FieldIndex(field);
    // Looks the value up by field index in the snapshot taken by rememberOldValues; an unknown
    // field, an index beyond the snapshot or no dataset gives a null QVariant.
    return index >= 0 ? OldValues.value(index) : QVariant();
}

void TfrmComEdit::prepare()
{
    // Runs once: later shows or calls return here, so the tab order and the hook swap happen only
    // once.
    if (m_prepared)
        return;
    m_prepared = true;
    orderTabs();
    FormShow();
}

namespace {

// The last control in `widget` (or the widget itself) that Tab stops at, along its window's
// focus chain.
QWidget* lastTabStop(QWidget* widget)
{
    QWidget* window = widget->window();
    QWidget* last = nullptr;
    QWidget* next = window;
    // Walks the whole focus chain from the window back round to it, keeping the last tab-focusable
    // widget inside `widget`; returns null when none qualifies.
    do {
        if ((next == widget || widget->isAncestorOf(next)) && (next->focusPolicy() & Qt::TabFocus))
            last = next;
        next = next->nextInFocusChain();
    } while (next && next != window);
    return last;
}

} // namespace

void TfrmComEdit::orderTabs()
{
    // Each dialog adds its fields after the frame made the code editor and the buttons, so the
    // focus would go from the code to the buttons and from the first field past the code: the
    // code takes its row's place among the fields, and the buttons come after every field,
    // "确定" first, where Enter from the last field is expected to land.
    int row = -1;
    QFormLayout::ItemRole role;
    // getWidgetPosition leaves row at -1 when the code editor is not in the form, so the loop
    // below does not run.
    formLayout->getWidgetPosition(RzDBEdit_ID, &row, &role);
    // Walks up from the row above the code editor to the nearest field with a tab stop, and puts
    // the code editor right after it in the chain.
    for (int above = row - 1; above >= 0; --above) {
        QLayoutItem* item = formLayout->itemAt(above, QFormLayout::FieldRole);
        if (QWidget* stop = item && item->widget() ? lastTabStop(item->widget()) : nullptr) {
            setTabOrder(stop, RzDBEdit_ID);
            break;
        }
    }
    // A button beside a field (a picker, which F4 opens from the field, or "新增…") is for the
    // mouse: walking the fields with Enter would otherwise stop on it and press it.
    for (QPushButton* button : RzPanelClient->findChildren<QPushButton*>()) {
        // A button counts as beside a field when a direct child of its parent is a non-button that
        // takes Tab; a row of buttons alone keeps its focus.
        const QList<QWidget*> beside = button->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        if (std::any_of(beside.begin(), beside.end(), [](QWidget* w) {
                return !qobject_cast<QAbstractButton*>(w) && (w->focusPolicy() & Qt::TabFocus);
            }))
            button->setFocusPolicy(Qt::NoFocus);
    }
    // A text of several lines takes Enter for itself: it moves on from there too (the dialog sees
    // keys first), and Ctrl+Enter starts a new line.
    for (QPlainTextEdit* text : RzPanelClient->findChildren<QPlainTextEdit*>())
        text->installEventFilter(this);
    // Chains 确定, 取消, 前一, 后一 and 新增 after the panel's last tab stop; when the panel has none, the
    // chain starts at 确定.
    QWidget* last = lastTabStop(RzPanelClient);
    for (QPushButton* button : {btnOk_New, btnCancel_New, btnPrior_New, btnNext_New, btnInsert_New}) {
        if (last)
            setTabOrder(last, button);
        last = button;
    }
}

void TfrmComEdit::showEvent(QShowEvent* event)
{
    // prepare runs before the base show, so the tab order and the data are in place when the
    // dialog first appears.
    guarded(this, [this] { prepare(); });
    QDialog::showEvent(event);
}

void TfrmComEdit::FormShow()
{
    // Styling runs even without a dataset; everything after it needs one.
    StyleEditControls(this);
    if (!EditDataSet)
        return;
    ClientDataSet& ds = *EditDataSet;
    if (!ds.Active())
        ds.Open();
    // The snapshot is cleared to one null per field until an insert or edit fills it.
    OldValues = QVariantList(ds.FieldCount());
    // The list is uppercased and ends in ';' so that checkRequiredFields can look for "NAME;" in
    // it: "bh;mc" becomes "BH;MC;".
    RequiredFields = RequiredFields.toUpper();
    if (!RequiredFields.isEmpty() && !RequiredFields.endsWith(QLatin1Char(';')))
        RequiredFields += QLatin1Char(';');
    // A title still equal to the object name counts as unset, so the generated title has no
    // prefix. A derived dialog's own title prefixes 基础资料增加 or 基础资料修改, and EditCaption replaces
    // both.
    const QString own = windowTitle() == objectName() ? QString() : windowTitle();
    const bool adding = EditMode == QLatin1String("A") || EditMode == QLatin1String("I");
    if (adding) {
        setWindowTitle(!EditCaption.isEmpty() ? EditCaption : own + QStringLiteral("基础资料增加"));
        btnInsert_New->show();
    } else {
        setWindowTitle(!EditCaption.isEmpty() ? EditCaption : own + QStringLiteral("基础资料修改"));
    }
    if (adding) {
        if (EditMode == QLatin1String("A"))
            ds.Append();
        else
            ds.Insert();
    }
    // The dataset's current hooks go into m_savedEvents for FormClose to restore. Each hook set
    // below forwards to a virtual method, so a derived dialog overrides the method, not the hook.
    SaveDataSetEvents(ds, m_savedEvents);
    DataSetEvents& events = ds.Events();
    events.OnNewRecord = [this](ClientDataSet& d) { dsOnNewRecord(d); };
    events.AfterInsert = [this](ClientDataSet& d) { dsAfterInsert(d); };
    events.BeforeEdit = [this](ClientDataSet& d) { dsBeforeEdit(d); };
    events.BeforePost = [this](ClientDataSet& d) { dsBeforePost(d); };
    events.AfterPost = [this](ClientDataSet& d) { dsAfterPost(d); };
    events.BeforeScroll = [this](ClientDataSet& d) { dsBeforeScroll(d); };
    events.AfterScroll = [this](ClientDataSet& d) { dsAfterScroll(d); };
    events.AfterApplyUpdates = [this](ClientDataSet& d) { dsAfterApplyUpdates(d); };
    if (adding) {
        // The row was added before the hooks existed.
        dsOnNewRecord(ds);
        // The snapshot is taken after dsOnNewRecord, so OldValues holds the assigned ID and BH.
        rememberOldValues(ds);
    }
    // The refresh comes after the row and its ID are in place.
    m_binder->refresh();
    if (RzDBEdit_ID->isVisible())
        RzDBEdit_ID->setFocus();
    RzPageClient->setCurrentIndex(0);
}

void TfrmComEdit::rememberOldValues(ClientDataSet& dataSet)
{
    OldValues = QVariantList(dataSet.FieldCount());
    for (int i = 0; i < dataSet.FieldCount(); ++i)
        OldValues[i] = dataSet.Fields(i).Value();
}

void TfrmComEdit::dsOnNewRecord(ClientDataSet& dataSet)
{
    // Only a row being inserted, with IDTable set and an ID field, gets a new ID; an edited row
    // keeps its own.
    if (dataSet.State() != DataSetState::Insert || IDTable.isEmpty() ||
        !dataSet.FindField(QStringLiteral("ID")).isValid())
        return;
    // IDTable is the dialog's configuration, never typed by a person.
    FillFieldsFromSQL(QStringLiteral("select ifnull(max(ID), 0) + 1 from ") + IDTable, dataSet, QStringLiteral("ID"),
                      false);
    // The query gives one more than the largest ID in IDTable, or 1 for an empty table; BH, when
    // the dataset has it, is then filled from that ID.
    const Field bh = dataSet.FindField(QStringLiteral("BH"));
    if (bh.isValid())
        bh.SetAsString(PadNumber(4, dataSet.FieldByName(QStringLiteral("ID")).AsInteger()));
}

void TfrmComEdit::dsAfterInsert(ClientDataSet& dataSet)
{
    // The snapshot is taken after the insert, so it includes whatever the new row already holds.
    rememberOldValues(dataSet);
}

void TfrmComEdit::dsBeforeEdit(ClientDataSet& dataSet)
{
    // The snapshot is taken before the edit starts, so OldValues keeps the row's values as they
    // were before it.
    rememberOldValues(dataSet);
}

void TfrmComEdit::dsBeforePost(ClientDataSet& dataSet)
{
    // Each stored, non-key numeric field has null turned into 0. A display format with a comma and
    // a decimal part also rounds it to that many decimals, which is 2 for "#,##0.00".
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        const FieldDef& def = dataSet.FieldDefAt(i);
        if (!def.isNumeric() || def.isCalculated() || def.key)
            continue;
        const Field field = dataSet.Fields(i);
        if (field.IsNull()) {
            field.SetValue(0);
        } else if (def.displayFormat.contains(QLatin1Char(',')) && formatDecimals(def.displayFormat) >= 0) {
            field.SetAsFloat(RoundTo(field.AsFloat(), formatDecimals(def.displayFormat)));
        }
    }
    // Required fields are checked after the fix-up, so a null number that just became 0 still
    // counts as missing.
    checkRequiredFields(dataSet);
}

void TfrmComEdit::checkRequiredFields(ClientDataSet& dataSet)
{
    if (RequiredFields.isEmpty())
        return;
    // Only bound fields are checked, in binding order, matched case-insensitively against the
    // ';'-terminated list.
    for (const FieldBinder::Binding& binding : m_binder->bindings()) {
        const Field field = dataSet.FindField(binding.field);
        if (!binding.editor || !field.isValid() ||
            !RequiredFields.contains(field.FieldName().toUpper() + QLatin1Char(';')))
            continue;
        bool missing = false;
        // Numbers count as missing when null or zero, dates only when null, and text of any other
        // type when blank; booleans never count as missing.
        switch (field.DataType()) {
        case FieldType::Integer:
        case FieldType::Float:
            missing = field.IsNull() || field.AsFloat() == 0;
            break;
        case FieldType::DateTime:
            missing = field.IsNull();
            break;
        case FieldType::Boolean:
            break;
        default:
            missing = field.AsString().trimmed().isEmpty();
            break;
        }
        if (missing) {
            MessageBox::warning(this, QStringLiteral("录入错误"),
                                QStringLiteral("'") + field.DisplayLabel() + QStringLiteral("'未录入, 请继续录入!"));
            if (binding.editor->isVisible())
                binding.editor->setFocus();
            // Abort is called on the first missing field, after the warning and the focus move.
            // Save and confirmPendingChanges treat an AbortOperation from Post as a stop and
            // return false.
            Abort();
        }
    }
}

bool TfrmComEdit::Save(const QString& mode)
{
    if (!EditDataSet)
        return false;
    ClientDataSet& ds = *EditDataSet;
    // Duplicates are checked only while a row is being inserted or edited; a row that is only
    // being browsed goes straight to applying pending changes.
    const bool editing = ds.State() == DataSetState::Insert || ds.State() == DataSetState::Edit;
    if (editing) {
        // The rule is cleared before each save so that SetDuplicateValue fills it from the current
        // values; an empty statement means no check.
        DuplicateCheck = {};
        SetDuplicateValue();
        if (DuplicateCheck.isSet()) {
            ClientDataSet* work = GetTempDataSet();
            // Any row returned means the value is already taken; without a temporary dataset, no
            // duplicate is found.
            const bool found =
                work && OpenSQL(*work, DuplicateCheck.sql, true, DuplicateCheck.params) && !work->IsEmpty();
            if (work)
                work->Close();
            if (found) {
                MessageBox::warning(this, QStringLiteral("录入错误"),
                                    DuplicateCheck.label + QStringLiteral("不能重复，请重新输入！"));
                return false;
            }
        }
        try {
            // An AbortOperation from Post ends the save with false and nothing applied.
            ds.Post();
        } catch (const AbortOperation&) {
            return false;
        }
    }
    // Applied is false while the apply is attempted; a positive result from ApplyUpdates(0) counts
    // as failure, leaving Applied false and the dialog open.
    if (ds.ChangeCount() > 0) {
        Applied = false;
        if (ds.ApplyUpdates(0) > 0)
            return false;
        Applied = true;
    }
    // MyAfterApplyUpdates runs even when nothing was pending.
    MyAfterApplyUpdates();
    // Each result is the field's text on the current row, or empty when the field is missing or
    // the dataset is empty.
    auto result = [&ds](const char* name) {
        const Field field = ds.FindField(QLatin1String(name));
        return field.isValid() && !ds.IsEmpty() ? field.AsString() : QString();
    };
    ResultID = result("ID");
    ResultBH = result("BH");
    ResultMC = result("MC");
    // Mode "1" (新增) keeps the dialog open on a fresh row; any other mode closes with OK.
    if (mode == QLatin1String("1")) {
        addNewRow();
        return true;
    }
    OkPressed = true;
    accept();
    return true;
}

void TfrmComEdit::addNewRow()
{
    // Follows EditMode: "A" appends, and any other value inserts, modify mode included.
    if (EditMode == QLatin1String("A"))
        EditDataSet->Append();
    else
        EditDataSet->Insert();
    RzPageClient->setCurrentIndex(0);
    if (RzDBEdit_ID->isVisible() && RzDBEdit_ID->isEnabled())
        RzDBEdit_ID->setFocus();
}

void TfrmComEdit::btnOk_NewClick()
{
    Save(QStringLiteral("0"));
}

void TfrmComEdit::btnInsert_NewClick()
{
    Save(QStringLiteral("1"));
}

void TfrmComEdit::btnCancel_NewClick()
{
    // Drops the unposted edit and any changes not yet applied before closing.
    if (EditDataSet && EditDataSet->Active()) {
        EditDataSet->Cancel();
        if (EditDataSet->ChangeCount() > 0)
            EditDataSet->CancelUpdates();
    }
    reject();
}

bool TfrmComEdit::confirmPendingChanges()
{
    // EditDataSet is dereferenced unchecked; both callers test it first.
    ClientDataSet& ds = *EditDataSet;
    const bool editing = ds.State() == DataSetState::Insert || ds.State() == DataSetState::Edit;
    // Nothing pending means no prompt.
    if (!editing && ds.ChangeCount() == 0)
        return true;
    const auto answer =
        MessageBox::question(this, QStringLiteral("资料保存"), QStringLiteral("是否保存对当前资料的修改?"),
                             QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    // Cancel keeps the person on the record. No discards the changes the way 取消 does and lets the
    // move go ahead. Yes posts and applies, and a failure there also keeps the person on the
    // record.
    if (answer == QMessageBox::Cancel)
        return false;
    if (answer == QMessageBox::No) {
        ds.Cancel();
        if (ds.ChangeCount() > 0)
            ds.CancelUpdates();
        return true;
    }
    try {
        if (editing)
            ds.Post();
    } catch (const AbortOperation&) {
        return false;
    }
    if (ds.ChangeCount() > 0 && ds.ApplyUpdates(0) > 0)
        return false;
    MyAfterApplyUpdates();
    return true;
}

void TfrmComEdit::btnPrior_NewClick()
{
    if (!EditDataSet || !confirmPendingChanges())
        return;
    EditDataSet->Prior();
    // After stepping back, 前一 stays enabled only above the first record, and 后一 is enabled again
    // because a record now follows.
    btnPrior_New->setEnabled(!EditDataSet->Bof() && EditDataSet->RecNo() > 1);
    btnNext_New->setEnabled(true);
}

void TfrmComEdit::btnNext_NewClick()
{
    if (!EditDataSet || !confirmPendingChanges())
        return;
    EditDataSet->Next();
    // 后一 stays enabled only while RecNo is below RecordCount: on record 4 of 5 it stays on, on 5
    // of 5 it goes off.
    btnNext_New->setEnabled(!EditDataSet->Eof() && EditDataSet->RecNo() < EditDataSet->RecordCount());
    btnPrior_New->setEnabled(true);
}

void TfrmComEdit::keyPressEvent(QKeyEvent* event)
{
    // The keypad Enter carries KeypadModifier, which is masked off so that it acts like Return.
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    // Ctrl+PageUp and Ctrl+PageDown step between records; any other Ctrl key stops here and never
    // reaches the base handler.
    if (mods == Qt::ControlModifier) {
        if (event->key() == Qt::Key_PageUp)
            guarded(this, [this] { btnPrior_NewClick(); });
        else if (event->key() == Qt::Key_PageDown)
            guarded(this, [this] { btnNext_NewClick(); });
        return;
    }
    // Enter on a field moves the focus forward and Shift+Enter moves it back; on a button, Enter
    // goes on to the QDialog handling.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !qobject_cast<QPushButton*>(focusWidget())) {
        showKeyboardFocus(this);
        focusNextPrevChild(!(mods & Qt::ShiftModifier));
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TfrmComEdit::eventFilter(QObject* watched, QEvent* event)
{
    auto* text = qobject_cast<QPlainTextEdit*>(watched);
    if (!text || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return QDialog::eventFilter(watched, event);
    // Only Enter is taken here: Ctrl inserts a line break, no modifier or Shift moves the focus
    // through keyPressEvent, and any other modifier is left to the text.
    const auto mods = key->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::ControlModifier)
        text->insertPlainText(QStringLiteral("\n"));
    else if (mods == Qt::NoModifier || mods == Qt::ShiftModifier)
        keyPressEvent(key); // as from any other field
    else
        return QDialog::eventFilter(watched, event);
    // Returning true keeps the text from also inserting its own line.
    return true;
}

void TfrmComEdit::done(int result)
{
    // Closing by Esc or the window frame is a cancel.
    if (result != QDialog::Accepted && EditDataSet && EditDataSet->Active() && !m_closed) {
        EditDataSet->Cancel();
        if (EditDataSet->ChangeCount() > 0)
            EditDataSet->CancelUpdates();
    }
    // FormClose runs before the base done, so the hooks are restored before the result reaches the
    // caller.
    FormClose();
    QDialog::done(result);
}

void TfrmComEdit::FormClose()
{
    // A dialog that was never prepared never swapped the hooks, so there is nothing to restore;
    // m_closed turns later calls into no-ops.
    if (m_closed || !m_prepared)
        return;
    m_closed = true;
    if (EditDataSet) {
        // The dataset is reopened if it was closed, then given back the hooks saved in FormShow.
        if (!EditDataSet->Active())
            EditDataSet->Open();
        RestoreDataSetEvents(*EditDataSet, m_savedEvents);
    }
    m_binder->setDataSet(nullptr);
}

} // namespace lumo::client
