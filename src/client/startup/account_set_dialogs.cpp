/*
 * Holds the pieces shared by the account-set windows: the grid setup, the two visible fields of
 * the account list and the opening of that list into a grid. It also defines two small input
 * dialogs. TNewZTFrm collects the code, name and company of a new account set, and TEditZTFrm
 * collects a new name. Each accepts only when its required fields are non-empty after trimming,
 * and the caller reads the values after the modal run and sends them to the server.
 */
#include "client/startup/account_set_dialogs.h"

#include "client/session/client_dataset.h"
#include "client/ui/enter_moves_focus.h"
#include "client/ui/message_box.h"
#include "client/ui/row_list.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace lumo::client {

void setUpAccountGrid(QTableView* grid)
{
    grid->setObjectName(QStringLiteral("DBGrid1"));
    setUpRowList(grid);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
}

void declareAccountListFields(ClientDataSet& accounts)
{
    // Only these two fields are declared; any other column in the opened list is hidden by
    // openAccountList.
    FieldDef code;
    code.name = QStringLiteral("AccountNo");
    code.displayLabel = QStringLiteral("帐套编码");
    accounts.AddFieldDef(code);
    FieldDef name;
    name.name = QStringLiteral("AccountName");
    name.displayLabel = QStringLiteral("帐套名称");
    accounts.AddFieldDef(name);
}

bool openAccountList(QWidget* parent, ClientDataSet& accounts, QTableView* grid)
{
    try {
        // If Open fails, the grid keeps its old model and the caller gets false.
        accounts.Open();
    } catch (const std::exception& e) {
        MessageBox::error(parent, QString::fromUtf8(e.what()));
        return false;
    }
    // The dataset itself becomes the grid's model, so callers must detach it before the dataset is
    // closed or destroyed.
    grid->setModel(&accounts);
    for (int column = 0; column < accounts.FieldCount(); ++column) {
        const QString field = accounts.FieldDefAt(column).name;
        // Columns are hidden by field name rather than position, so the order in which the list
        // delivers its columns does not matter.
        grid->setColumnHidden(column, field != QLatin1String("AccountNo") && field != QLatin1String("AccountName"));
    }
    return true;
}

namespace {

QLineEdit* addEdit(QWidget* owner, const char* name)
{
    auto* edit = new QLineEdit(owner);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMinimumWidth(220);
    return edit;
}

QPushButton* addButton(QWidget* owner, const QString& caption, const char* name)
{
    auto* button = new QPushButton(caption, owner);
    button->setObjectName(QString::fromLatin1(name));
    // With autoDefault off, the button never becomes the default button that Enter would press.
    button->setAutoDefault(false);
    return button;
}

QHBoxLayout* buttonRow(QPushButton* ok, QPushButton* cancel)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

} // namespace

TNewZTFrm::TNewZTFrm(QWidget* parent)
    : QDialog(parent)
    , m_code(addEdit(this, "edtAccountNo"))
    , m_name(addEdit(this, "edtAccountName"))
    , m_company(addEdit(this, "edtCompanyName"))
{
    setObjectName(QStringLiteral("NewZTFrm"));
    setWindowTitle(QStringLiteral("新建帐套"));

    auto* codeRow = new QHBoxLayout;
    codeRow->addWidget(m_code);
    auto* note = new QLabel(QStringLiteral("（字母或数字）"), this);
    note->setObjectName(QStringLiteral("Label4"));
    codeRow->addWidget(note);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("帐套代码"), codeRow);
    form->addRow(QStringLiteral("帐套名称"), m_name);
    form->addRow(QStringLiteral("单位名称"), m_company);

    auto* create = addButton(this, QStringLiteral("创建"), "btnCreate");
    auto* cancel = addButton(this, QStringLiteral("取消"), "btnCancel");
    connect(create, &QPushButton::clicked, this, &TNewZTFrm::btnCreateClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttonRow(create, cancel));
    installEnterMovesFocus(this);
}

QString TNewZTFrm::accountNo() const
{
    // Trimmed, so a code of only spaces counts as empty; "  A01 " gives "A01".
    return m_code->text().trimmed();
}

QString TNewZTFrm::accountName() const
{
    return m_name->text().trimmed();
}

QString TNewZTFrm::companyName() const
{
    return m_company->text().trimmed();
}

void TNewZTFrm::btnCreateClick()
{
    // Code and name are required, but the company name may be left empty; focus returns to the
    // empty field and the dialog stays open.
    if (accountNo().isEmpty()) {
        MessageBox::warning(this, windowTitle(), QStringLiteral("帐套代码不能为空"));
        m_code->setFocus();
        return;
    }
    if (accountName().isEmpty()) {
        MessageBox::warning(this, windowTitle(), QStringLiteral("帐套名称不能为空"));
        m_name->setFocus();
        return;
    }
    accept();
}

TEditZTFrm::TEditZTFrm(const QString& accountName, QWidget* parent)
    : QDialog(parent)
    , m_name(addEdit(this, "edtAccountName"))
{
    setObjectName(QStringLiteral("EditZTFrm"));
    setWindowTitle(QStringLiteral("修改帐套"));
    // Starts with the current name, so the user edits it rather than retyping it.
    m_name->setText(accountName);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("帐套名称"), m_name);
    auto* ok = addButton(this, QStringLiteral("确定"), "btnOK");
    auto* cancel = addButton(this, QStringLiteral("取消"), "btnCancel");
    connect(ok, &QPushButton::clicked, this, &TEditZTFrm::btnOKClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttonRow(ok, cancel));
    installEnterMovesFocus(this);
}

QString TEditZTFrm::accountName() const
{
    return m_name->text().trimmed();
}

void TEditZTFrm::btnOKClick()
{
    // An empty or all-space name keeps the dialog open and puts focus back in the field.
    if (accountName().isEmpty()) {
        MessageBox::warning(this, windowTitle(), QStringLiteral("帐套名称不能为空"));
        m_name->setFocus();
        return;
    }
    accept();
}

} // namespace lumo::client
