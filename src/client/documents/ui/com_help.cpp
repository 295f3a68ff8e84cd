/*
 * A modal pick list over customers whose ZT is null or zero. btnFindClick builds its conditions
 * from GetFilter and then SetFilter and hands them to OpenData, which reopens the list dataset and
 * leaves 选中退出 enabled only when rows came back. 选中退出 copies the current row's ID, BH and MC into
 * the result fields and accepts. 增加 and 修改 open a second dataset on the editable table, holding
 * one record or none, run the edit dialog on it, drop it and relist on the saved ID. 删除 asks,
 * checks references, deletes through that same dataset and reloads.
 */
#include "client/documents/ui/com_help.h"

#include "client/frontdesk/tables/ui/grid_setup.h"
#include "client/masterdata/delete_reference_prompt.h"
#include "client/masterdata/parties/party_windows.h"
#include "client/session/client_dataset.h"
#include "client/session/tdata.h"
#include "client/ui/enter_moves_focus.h"
#include "client/ui/message_box.h"
#include "client/ui/modal_runner.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace lumo::client {

namespace {

// Dynamic property holding the column an edit searches; SetFilter skips any edit that lacks it.
const char* const kSearchField = "searchField";

} // namespace

TfrmComHelp::TfrmComHelp(TData& dataModule, QWidget* parent)
    : QDialog(parent)
    , m_data(dataModule)
    , m_list(std::make_unique<ClientDataSet>(QStringLiteral("cdsHelp")))
{
    setObjectName(QStringLiteral("frmComHelp"));
    m_list->SetRemoteServer(&m_data.cn());
    m_list->SetProviderName(QStringLiteral("pTmp"));
    m_list->SetPacketRecords(-1);

    m_searchRow = new QWidget(this);
    auto* search = new QHBoxLayout(m_searchRow);
    search->setContentsMargins(0, 0, 0, 0);
    Edit1 = new QLineEdit(m_searchRow);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit2 = new QLineEdit(m_searchRow);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    // Edit1 matches the code from its start; the "%" on Edit2's column makes the name match
    // anywhere.
    setSearchField(Edit1, QStringLiteral("K.BH"));
    setSearchField(Edit2, QStringLiteral("%K.MC"));
    search->addWidget(new QLabel(QStringLiteral("编号"), m_searchRow));
    search->addWidget(Edit1);
    search->addWidget(new QLabel(QStringLiteral("名称"), m_searchRow));
    search->addWidget(Edit2);
    CbItem = new QCheckBox(QStringLiteral("显示全部货品"), m_searchRow);
    CbItem->setObjectName(QStringLiteral("CbItem"));
    CbItem->hide();
    search->addWidget(CbItem);
    btnFind = new QPushButton(QStringLiteral("查找"), m_searchRow);
    btnFind->setObjectName(QStringLiteral("btnFind"));
    // With auto-default off, Enter never clicks a focused button; keyPressEvent and eventFilter
    // decide what Enter does.
    btnFind->setAutoDefault(false);
    search->addWidget(btnFind);
    search->addStretch();

    DBGrid1 = makeGrid(this, "DBGrid1");
    DBGrid1->setModel(m_list.get());
    followCursor(DBGrid1, *m_list);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);

    m_buttonRow = new QWidget(this);
    auto* buttons = new QHBoxLayout(m_buttonRow);
    buttons->setContentsMargins(0, 0, 0, 0);
    const auto button = [this, buttons](const char* name, const QString& text) {
        auto* b = new QPushButton(text, m_buttonRow);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    btnNew = button("btnNew", QStringLiteral("增加(&A)"));
    btnModify = button("btnModify", QStringLiteral("修改(&E)"));
    btnDel = button("btnDel", QStringLiteral("删除(&D)"));
    buttons->addStretch();
    btnOk = button("btnOk", QStringLiteral("选中退出"));
    btnCancel = button("btnCancel", QStringLiteral("取消"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_searchRow);
    layout->addWidget(DBGrid1, 1);
    layout->addWidget(m_buttonRow);

    connect(btnFind, &QPushButton::clicked, this, &TfrmComHelp::btnFindClick);
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnNew, &QPushButton::clicked, this, &TfrmComHelp::btnNewClick);
    connect(btnModify, &QPushButton::clicked, this, &TfrmComHelp::btnModifyClick);
    connect(btnDel, &QPushButton::clicked, this, &TfrmComHelp::btnDelClick);
    connect(DBGrid1, &QTableView::doubleClicked, this, [this] { btnOkClick(); });
    // dsAfterScroll runs on every change of the current row; the base does nothing there, so
    // derived lists can react to the row without wiring a signal.
    connect(m_list.get(), &ClientDataSet::currentRowChanged, this, [this] { dsAfterScroll(); });
    // Both search edits route their keys through eventFilter, which turns Enter into a search and
    // passes scrolling keys to the grid.
    for (QLineEdit* edit : {Edit1, Edit2})
        edit->installEventFilter(this);
    resize(720, 460);
}

TfrmComHelp::~TfrmComHelp() = default;

void TfrmComHelp::setSearchField(QLineEdit* edit, const QString& field)
{
    edit->setProperty(kSearchField, field);
}

QString TfrmComHelp::SetFilter(QVariantList& params) const
{
    QString filter;
    // Walks every child QLineEdit, including ones a derived list adds, so a new search edit only
    // needs setSearchField. Conditions follow findChildren order, and each parameter is appended
    // in that same order.
    for (const QLineEdit* edit : findChildren<QLineEdit*>()) {
        QString field = edit->property(kSearchField).toString();
        const QString text = edit->text().trimmed();
        // An edit is skipped when it has no column, its trimmed text is empty, or it is hidden
        // inside this dialog. With nothing typed, the filter is empty and the whole list loads.
        if (field.isEmpty() || text.isEmpty() || !edit->isVisibleTo(this))
            continue;
        const bool anywhere = field.startsWith(QLatin1Char('%'));
        if (anywhere)
            field.remove(0, 1);
        // Only the column name goes into the SQL text; the typed text always travels as a
        // parameter. Example: "01" in Edit1 gives " and (K.BH like ?)" with "01%", and "茶" in
        // Edit2 gives " and (K.MC like ?)" with "%茶%".
        filter += QStringLiteral(" and (%1 like ?)").arg(field);
        params << (anywhere ? QStringLiteral("%") : QString()) + text + QStringLiteral("%");
    }
    return filter;
}

QString TfrmComHelp::GetFilter(QVariantList&) const
{
    // The base adds no conditions and leaves params untouched.
    return {};
}

void TfrmComHelp::btnFindClick()
{
    QVariantList params;
    // GetFilter runs first, so its parameters come before the search edits' parameters, in the
    // same order as their placeholders in the joined text.
    QString filter = GetFilter(params);
    filter += SetFilter(params);
    OpenData(filter, params);
}

void TfrmComHelp::OpenData(const QString& filter, const QVariantList& params)
{
    // The filter is appended after the ZT condition, which is why each part starts with " and".
    // The LEFT JOIN keeps customers without a region, and aSJJE is QMJE minus YXJE.
    openList(QStringLiteral("SELECT K.*, D.MC AS aDQMC, K.QMJE - K.YXJE AS aSJJE FROM KH K LEFT JOIN DQ D ON "
                            "K.DQID = D.ID WHERE (COALESCE(K.ZT, 0) = 0)%1 ORDER BY K.BH")
                 .arg(filter),
             params);
    showOnly(DBGrid1, List(), {{"BH", "编号"}, {"MC", "名称"}, {"aDQMC", "地区"}, {"aSJJE", "应收款"}});
}

void TfrmComHelp::openList(const QString& sql, const QVariantList& params)
{
    try {
        openInto(*m_list, sql, params);
    } catch (const std::exception& e) {
        // The error is shown and the method carries on, so 选中退出 is still reset and dsAfterScroll
        // still runs after a failed open.
        MessageBox::error(this, QString::fromUtf8(e.what()));
    }
    btnOk->setEnabled(m_list->Active() && !m_list->IsEmpty());
    dsAfterScroll();
}

void TfrmComHelp::dsAfterScroll() {}

void TfrmComHelp::btnOkClick()
{
    // The double-click and Enter paths reach here as well, so they are refused while the button is
    // disabled or the list is empty.
    if (!btnOk->isEnabled() || m_list->IsEmpty())
        return;
    const auto text = [this](const char* name) {
        const Field field = m_list->FindField(QString::fromLatin1(name));
        // A column the list lacks gives an empty result rather than an error.
        return field.isValid() ? field.AsString() : QString();
    };
    ResultID = text("ID");
    ResultBH = text("BH");
    ResultMC = text("MC");
    Chosen = true;
    accept();
}

TfrmComHelp::EditableRecords TfrmComHelp::Records() const
{
    // The referenceKind "Cust" is what btnDelClick passes to CheckDeleteReference.
    return {QStringLiteral("pKh"),
            QStringLiteral("select K.*, D.MC as aDQMC, K.QMJE - K.YXJE as aSJJE from KH K inner join DQ D on K.DQID "
                           "= D.ID"),
            QStringLiteral("K.ID"), QStringLiteral("Cust")};
}

TfrmComEdit* TfrmComHelp::NewEditForm()
{
    return new TfrmCustomEdit(this);
}

ClientDataSet& TfrmComHelp::openRecords(const QVariant& id)
{
    const EditableRecords records = Records();
    // Each call replaces the previous edit dataset, so only one is open at a time.
    m_records = std::make_unique<ClientDataSet>(QStringLiteral("cdsEdit"));
    m_records->SetRemoteServer(&m_data.cn());
    m_records->SetProviderName(records.provider);
    m_records->SetPacketRecords(-1);
    if (id.isValid()) {
        m_records->SetCommandText(records.select + QStringLiteral(" where ") + records.key + QStringLiteral(" = ?"));
        m_records->SetParams({id});
    } else {
        // "1 = 0" opens the statement's columns with no rows, giving the edit dialog an empty
        // dataset to add a record to.
        m_records->SetCommandText(records.select + QStringLiteral(" where 1 = 0"));
    }
    m_records->Open();
    return *m_records;
}

void TfrmComHelp::LoadEditForm(const QString& mode)
{
    const bool adding = mode == QLatin1String("A");
    // Any mode other than "A" needs a current row in an open list.
    if (!adding && (!m_list->Active() || m_list->IsEmpty()))
        return;
    QString saved;
    try {
        ClientDataSet& records = openRecords(adding ? QVariant() : m_list->FieldByName(QStringLiteral("ID")).Value());
        // The row was listed but its record no longer exists, so the list is read again instead of
        // opening an empty edit.
        if (!adding && records.IsEmpty()) {
            MessageBox::warning(this, QStringLiteral("提示"), QStringLiteral("该资料已被其他用户删除！"));
            btnFindClick();
            return;
        }
        std::unique_ptr<TfrmComEdit> dialog(NewEditForm());
        dialog->setDataSet(&records);
        dialog->EditMode = mode;
        ModalRunner::exec(*dialog);
        // An empty ResultID leaves the list as it stands.
        saved = dialog->ResultID;
    } catch (const std::exception& e) {
        MessageBox::error(this, QString::fromUtf8(e.what()));
    }
    // Runs on every path, including after an exception, and before relistOn, which uses only the
    // list dataset.
    m_records.reset();
    if (!saved.isEmpty())
        relistOn(saved);
    // Focus returns to the code search edit so the next search can be typed at once.
    if (Edit1->isVisible() && Edit1->isEnabled())
        Edit1->setFocus();
}

void TfrmComHelp::relistOn(const QString& id)
{
    btnFindClick();
    // Locate moves to the saved record when the current search still lists it; otherwise the
    // cursor stays where the reload put it.
    if (m_list->Active() && !m_list->IsEmpty())
        m_list->Locate(QStringLiteral("ID"), id.toLongLong());
}

void TfrmComHelp::btnNewClick()
{
    if (btnNew->isEnabled())
        LoadEditForm(QStringLiteral("A"));
}

void TfrmComHelp::btnModifyClick()
{
    if (btnModify->isEnabled())
        LoadEditForm(QStringLiteral("M"));
}

void TfrmComHelp::btnDelClick()
{
    if (!btnDel->isEnabled() || !m_list->Active() || m_list->IsEmpty())
        return;
    if (MessageBox::question(this, QStringLiteral("资料删除"), QStringLiteral("确定要删除此项资料吗?"),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    const QVariant id = m_list->FieldByName(QStringLiteral("ID")).Value();
    const QString kind = Records().referenceKind;
    // A true result from the reference check cancels the delete, and the list is not reloaded.
    if (!kind.isEmpty() && CheckDeleteReference(this, kind, id.toString()))
        return;
    try {
        ClientDataSet& records = openRecords(id);
        // A record already gone leaves nothing to delete, but the list is still reloaded.
        if (!records.IsEmpty()) {
            records.Delete();
            records.ApplyUpdates(0);
        }
    } catch (const std::exception& e) {
        MessageBox::error(this, QString::fromUtf8(e.what()));
    }
    m_records.reset();
    btnFindClick();
}

void TfrmComHelp::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Focus moves to Edit1 only on the first show, so showing the dialog again keeps the person's
    // focus.
    if (m_shown)
        return;
    m_shown = true;
    if (Edit1->isVisible() && Edit1->isEnabled())
        Edit1->setFocus();
}

bool TfrmComHelp::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            // Ctrl+Enter moves to the next control and Shift+Enter to the previous one, with the
            // focus shown; a plain Enter searches. In each case the key is consumed.
            if (key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier))
                showKeyboardFocus(this);
            if (key->modifiers() & Qt::ControlModifier)
                focusNextChild();
            else if (key->modifiers() & Qt::ShiftModifier)
                focusPreviousChild();
            else
                btnFindClick();
            return true;
        }
        switch (key->key()) {
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Up:
        case Qt::Key_Down:
            // The list scrolls while the person types in a search edit.
            QCoreApplication::sendEvent(DBGrid1, event);
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmComHelp::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter in the grid picks the current row; anywhere else it is swallowed.
        if (DBGrid1->hasFocus())
            btnOkClick();
        return; // Enter never closes the dialog by itself
    }
    QDialog::keyPressEvent(event);
}

} // namespace lumo::client
