/*
 * Builds a modal dialog for one row the server refused. It shows a message line, a table with one
 * row per field (name, original, changed and server value), six radio choices, and OK and Cancel.
 * The choice is read from the button group, whose ids are the ReconcileAction values. Accepting
 * with Correct copies the edited changed values back into the ReconcileError, which the dialog
 * holds by reference. install hands ask to TData as its reconcile prompt.
 */
#include "client/ui/reconcile_dialog.h"

#include "client/ui/modal_runner.h"

#include "client/session/client_dataset.h"
#include "client/session/field.h"
#include "client/session/tdata.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace lumo::client {

namespace {

struct Choice {
    ReconcileAction action;
    const char* caption;
    const char* objectName;
};

// Order of the radio buttons from left to right; each button takes its object name from here.
const Choice kChoices[] = {
    {ReconcileAction::Skip, "跳过", "rbSkip"},         {ReconcileAction::Abort, "中止", "rbAbort"},
    {ReconcileAction::Merge, "合并", "rbMerge"},       {ReconcileAction::Correct, "修正", "rbCorrect"},
    {ReconcileAction::Cancel, "取消修改", "rbCancel"}, {ReconcileAction::Refresh, "刷新", "rbRefresh"},
};

QString kindText(UpdateKind kind)
{
    // Any kind other than Insert and Delete, Modify included, reads as a modification.
    switch (kind) {
    case UpdateKind::Insert:
        return QStringLiteral("新增");
    case UpdateKind::Delete:
        return QStringLiteral("删除");
    case UpdateKind::Modify:
        break;
    }
    return QStringLiteral("修改");
}

} // namespace

ReconcileDialog::ReconcileDialog(const QString& dataSetName, ReconcileError& error, QWidget* parent)
    : QDialog(parent)
    , m_error(error)
{
    setObjectName(QStringLiteral("ReconcileErrorForm"));
    setWindowTitle(QStringLiteral("更新错误"));
    auto* layout = new QVBoxLayout(this);
    // For example, a dataset named Orders with a Modify error reads "Orders（修改）：" followed by the
    // server's message.
    auto* message =
        new QLabel(QStringLiteral("%1（%2）：%3").arg(dataSetName, kindText(error.kind), error.message), this);
    message->setObjectName(QStringLiteral("lblMessage"));
    message->setWordWrap(true);
    layout->addWidget(message);

    // One table row per field name. A value list shorter than the field list gives default values
    // for the rows it lacks.
    m_table = new QTableWidget(static_cast<int>(error.fields.size()), 4, this);
    m_table->setObjectName(QStringLiteral("gridValues"));
    m_table->setHorizontalHeaderLabels(
        {QStringLiteral("字段"), QStringLiteral("原值"), QStringLiteral("修改值"), QStringLiteral("服务器值")});
    m_table->verticalHeader()->hide();
    for (int row = 0; row < error.fields.size(); ++row) {
        const auto cell = [](const QString& text, bool editable) {
            auto* item = new QTableWidgetItem(text);
            if (!editable)
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            return item;
        };
        m_table->setItem(row, 0, cell(error.fields.at(row), false));
        m_table->setItem(row, 1, cell(plainText(error.oldValues.value(row)), false));
        // Only the changed value is editable, and not for a deletion.
        m_table->setItem(row, 2, cell(plainText(error.newValues.value(row)), error.kind != UpdateKind::Delete));
        m_table->setItem(row, 3, cell(plainText(error.serverValues.value(row)), false));
    }
    m_table->resizeColumnsToContents();
    layout->addWidget(m_table);

    auto* choices = new QHBoxLayout;
    m_actions = new QButtonGroup(this);
    for (const Choice& choice : kChoices) {
        auto* button = new QRadioButton(QString::fromUtf8(choice.caption), this);
        button->setObjectName(QLatin1String(choice.objectName));
        // The button id is the action's integer, so checkedId maps straight back to a
        // ReconcileAction.
        m_actions->addButton(button, static_cast<int>(choice.action));
        choices->addWidget(button);
    }
    // Skip is preselected, so the exclusive group always has a checked button for action to
    // report.
    m_actions->button(static_cast<int>(ReconcileAction::Skip))->setChecked(true);
    layout->addLayout(choices);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

ReconcileAction ReconcileDialog::action() const
{
    return static_cast<ReconcileAction>(m_actions->checkedId());
}

void ReconcileDialog::setAction(ReconcileAction action)
{
    // The group is exclusive, so checking this button unchecks the others.
    m_actions->button(static_cast<int>(action))->setChecked(true);
}

void ReconcileDialog::accept()
{
    if (action() == ReconcileAction::Correct) {
        // Bounded by both the table rows and the changed-value list, so the list is never grown.
        // With any choice other than Correct, edits made in the table are discarded.
        for (int row = 0; row < m_table->rowCount() && row < m_error.newValues.size(); ++row)
            m_error.newValues[row] = m_table->item(row, 2)->text();
    }
    // Called after the copy, so the caller only sees Accepted once the corrected values are in
    // place.
    QDialog::accept();
}

ReconcileAction ReconcileDialog::ask(ClientDataSet& dataSet, ReconcileError& error)
{
    // Parented to the active window, which is null when no window of the application is active.
    ReconcileDialog dialog(dataSet.Name(), error, QApplication::activeWindow());
    // Closing the dialog without a choice leaves the row waiting and stops asking.
    return ModalRunner::exec(dialog) == QDialog::Accepted ? dialog.action() : ReconcileAction::Abort;
}

void ReconcileDialog::install()
{
    // From here on, TData's reconcile prompt is ask; calling it again simply sets the same prompt.
    TData::setReconcilePrompt(&ReconcileDialog::ask);
}

} // namespace lumo::client
