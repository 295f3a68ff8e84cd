/*
 * Edits the company settings through a four-page dialog, and also the default date range of the
 * bill lists. Each text and tick editor is made through textEdit or tickBox, which file it under
 * its CompanyInfo column name in m_texts or m_ticks. load and save walk those maps, so every
 * editor must exist before load runs at the end of the constructor. The date range is kept in a
 * file at systemSetPath(), and the rest in one CompanyInfo row. OK calls save, which checks the
 * discount, sends the row to saveSettings and writes the date range file only after that succeeds.
 * The dialog accepts only when save returns true.
 */
#include "client/frontdesk/reports/ui/system_set_frm.h"

#include "client/frontdesk/reports/store/system_settings.h"
#include "client/session/client_dataset.h"
#include "client/session/data_helpers.h"
#include "client/session/guarded_batch.h"
#include "client/session/tdata.h"
#include "client/ui/command_registry.h"
#include "client/ui/enter_moves_focus.h"
#include "client/ui/message_box.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace lumo::client {

namespace {

// The index of each entry is its button id in dateRange and the stored itemIndex. Id 2 carries the
// day count and id 3 the two dates, which applyDateRangeEnabling relies on.
const char* const kDateChoices[] = {"当日", "当月", "当日前", "时间由", "所有"};
// These are top, bottom, left, right, header and footer. Index i pairs with
// systemset::kDefaultMargins.at(i) and with margins[i].
const char* const kMarginCaptions[] = {"上", "下", "左", "右", "页眉", "页脚"};

// Puts the widgets side by side at their natural width, with a trailing stretch that holds them to
// the left.
QWidget* row(QWidget* parent, std::initializer_list<QWidget*> widgets)
{
    auto* box = new QWidget(parent);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* widget : widgets)
        layout->addWidget(widget);
    layout->addStretch();
    return box;
}

} // namespace

TSystemSetFrm::TSystemSetFrm(TData& dataModule, QWidget* parent)
    : QDialog(parent)
    , m_data(dataModule)
{
    setObjectName(QStringLiteral("TSystemSetFrm"));
    setWindowTitle(QStringLiteral("系统设置"));
    // Only the system menu and the close button are in the title bar.
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("PageControl1"));

    // 基本信息: the labels do not follow the usual pairing of the columns (postcode edits
    // fWhich, fax edits fPostCode, e-mail edits fHomePage); the account sets were kept so.
    auto* basic = new QWidget(pages);
    auto* basicForm = new QFormLayout(basic);
    const std::pair<const char*, const char*> basicFields[] = {
        {"企业名称：", "fCompanyName"}, {"联系人：", "fLawMan"}, {"联系地址：", "fAddress"},  {"邮政编码：", "fWhich"},
        {"联系电话：", "fTel"},         {"传真：", "fPostCode"}, {"电子信箱：", "fHomePage"},
    };
    for (const auto& [caption, field] : basicFields) {
        // The captions are narrow UTF-8 literals decoded here. fHomePage allows 200 characters and
        // the other fields 50.
        basicForm->addRow(
            QString::fromUtf8(caption),
            textEdit(QLatin1String(field), QLatin1String(field) == QLatin1String("fHomePage") ? 200 : 50));
    }
    pages->addTab(basic, QStringLiteral("基本信息"));

    // 单据
    auto* bills = new QWidget(pages);
    auto* billsLayout = new QGridLayout(bills);
    auto* stock = new QGroupBox(QStringLiteral("影响库存单据设置"), bills);
    (new QVBoxLayout(stock))->addWidget(tickBox(QStringLiteral("fIsOrderKC"), QStringLiteral("销售订单影响库存")));
    auto* audit = new QGroupBox(QStringLiteral("多层审核"), bills);
    // The combo is not in m_texts or m_ticks; load and save handle fAuditNum on their own.
    fAuditNum = new QComboBox(audit);
    fAuditNum->setObjectName(QStringLiteral("fAuditNum"));
    // Item index is level minus 1, so level 3 sits at index 2; load and save convert on that rule.
    for (int level = 1; level <= 10; ++level)
        fAuditNum->addItem(QString::number(level), level);
    (new QHBoxLayout(audit))->addWidget(row(audit, {fAuditNum, new QLabel(QStringLiteral("重审核"), audit)}));
    auto* discount = new QGroupBox(QStringLiteral("统一折扣"), bills);
    (new QHBoxLayout(discount))->addWidget(textEdit(QStringLiteral("fZK"), 20));
    auto* sale = new QGroupBox(QStringLiteral("销售出库"), bills);
    (new QVBoxLayout(sale))->addWidget(tickBox(QStringLiteral("fIsFSCK"), QStringLiteral("不允许负库存")));
    auto* signIn = new QGroupBox(QStringLiteral("登陆软件"), bills);
    auto* signInLayout = new QVBoxLayout(signIn);
    // Three generic flag columns, each given its meaning only by its caption.
    signInLayout->addWidget(tickBox(QStringLiteral("fBoolean1"), QStringLiteral("库存报警")));
    signInLayout->addWidget(tickBox(QStringLiteral("fBoolean2"), QStringLiteral("启用数据权限")));
    signInLayout->addWidget(tickBox(QStringLiteral("fBoolean3"), QStringLiteral("单号连续")));
    auto* range = new QGroupBox(QStringLiteral("单据总表默认日期范围设置"), bills);
    range->setObjectName(QStringLiteral("RadioGroup1"));
    auto* rangeLayout = new QVBoxLayout(range);
    dateRange = new QButtonGroup(range);
    edtDay = new QSpinBox(range);
    edtDay->setObjectName(QStringLiteral("edtDay"));
    // The "当日前" choice takes a count of 1 to 30 days.
    edtDay->setRange(1, 30);
    dtpRqb = new QDateEdit(range);
    dtpRqb->setObjectName(QStringLiteral("dtpRqb"));
    dtpRqa = new QDateEdit(range);
    dtpRqa->setObjectName(QStringLiteral("dtpRqa"));
    for (QDateEdit* date : {dtpRqb, dtpRqa}) {
        date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        date->setCalendarPopup(true);
    }
    for (int i = 0; i < 5; ++i) {
        auto* choice = new QRadioButton(QString::fromUtf8(kDateChoices[i]), range);
        // Button ids 0 to 4 follow kDateChoices, so checkedId() gives the same index that is
        // stored in the file.
        dateRange->addButton(choice, i);
        if (i == 2)
            rangeLayout->addWidget(row(range, {choice, edtDay, new QLabel(QStringLiteral("天"), range)}));
        else if (i == 3)
            rangeLayout->addWidget(row(range, {choice, dtpRqb, new QLabel(QStringLiteral("至"), range), dtpRqa}));
        else
            rangeLayout->addWidget(choice);
    }
    // idClicked comes only from the user; when load sets the button itself, it calls
    // applyDateRangeEnabling directly.
    connect(dateRange, &QButtonGroup::idClicked, this, [this] { applyDateRangeEnabling(); });
    billsLayout->addWidget(stock, 0, 0);
    billsLayout->addWidget(audit, 0, 1);
    billsLayout->addWidget(discount, 1, 0);
    billsLayout->addWidget(sale, 1, 1);
    billsLayout->addWidget(signIn, 2, 0);
    billsLayout->addWidget(range, 2, 1);
    // An empty fourth row takes any spare height, so the group boxes stay at the top.
    billsLayout->setRowStretch(3, 1);
    pages->addTab(bills, QStringLiteral("单据"));

    // 打印设置
    auto* printing = new QWidget(pages);
    auto* printLayout = new QVBoxLayout(printing);
    auto* marginBox = new QGroupBox(QStringLiteral("页边距"), printing);
    auto* marginGrid = new QGridLayout(marginBox);
    // Six edits fill three rows of two label and edit pairs. Row is i/2, and the label column is
    // (i%2)*2. For example, i=3 (右) has its label in row 1, column 2 and its edit in column 3.
    for (int i = 0; i < 6; ++i) {
        // The defaults stay shown unless load finds a page setup in the record that it can read.
        auto* edit = new QLineEdit(systemset::kDefaultMargins.at(i), marginBox);
        edit->setObjectName(QStringLiteral("edtMargin%1").arg(i + 1));
        margins.append(edit);
        marginGrid->addWidget(new QLabel(QString::fromUtf8(kMarginCaptions[i]), marginBox), i / 2, (i % 2) * 2);
        marginGrid->addWidget(edit, i / 2, (i % 2) * 2 + 1);
    }
    auto* templates = new QPushButton(QStringLiteral("设置打印模板"), printing);
    templates->setObjectName(QStringLiteral("btnPrintModal"));
    connect(templates, &QPushButton::clicked, this, &TSystemSetFrm::setPrintTemplates);
    printLayout->addWidget(marginBox);
    printLayout->addWidget(row(printing, {templates}));
    printLayout->addStretch();
    pages->addTab(printing, QStringLiteral("打印设置"));

    // 货品属性
    auto* attributes = new QWidget(pages);
    auto* attributeGrid = new QGridLayout(attributes);
    // Attributes 1 to 3 are captioned as text and 4 and 5 as numbers. Their HP_SX1 to HP_SX5
    // editors take at most 20 characters.
    for (int i = 1; i <= 5; ++i) {
        attributeGrid->addWidget(new QLabel(QStringLiteral("货品属性%1").arg(i), attributes), i - 1, 0);
        attributeGrid->addWidget(textEdit(QStringLiteral("HP_SX%1").arg(i), 20), i - 1, 1);
        attributeGrid->addWidget(
            new QLabel(i <= 3 ? QStringLiteral("(字符类型)") : QStringLiteral("(数字类型)"), attributes), i - 1, 2);
    }
    attributeGrid->setRowStretch(5, 1);
    pages->addTab(attributes, QStringLiteral("货品属性"));

    auto* ok = new QPushButton(QStringLiteral("确定(&O)"), this);
    ok->setObjectName(QStringLiteral("RzBitBtnSave"));
    auto* cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    cancel->setObjectName(QStringLiteral("RzBitBtnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    layout->addLayout(buttons);
    // A failed save leaves the dialog open with the user's input kept.
    connect(ok, &QPushButton::clicked, this, [this] {
        if (save())
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(560, 430);
    // load comes last, once every editor is in m_texts and m_ticks.
    load();
    installEnterMovesFocus(this);
    m_texts.value(QStringLiteral("fCompanyName"))->setFocus(); // the record's key editor
}

QLineEdit* TSystemSetFrm::textEdit(const QString& field, int maxLength)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(field);
    edit->setMaxLength(maxLength);
    // A second editor for the same field would replace the first in the map, and only the last one
    // would be loaded and saved.
    m_texts.insert(field, edit);
    return edit;
}

QCheckBox* TSystemSetFrm::tickBox(const QString& field, const QString& caption)
{
    auto* box = new QCheckBox(caption, this);
    box->setObjectName(field);
    m_ticks.insert(field, box);
    return box;
}

void TSystemSetFrm::load()
{
    const systemset::DocumentDateRange range =
        systemset::readDocumentDateRange(systemset::systemSetPath(), QDate::currentDate());
    // The date range is read before the database, so it is shown even when the company record
    // cannot be read.
    dateRange->button(range.itemIndex)->setChecked(true);
    edtDay->setValue(range.day);
    // dateA goes to dtpRqa, shown after 至, and dateB to dtpRqb, shown after 时间由.
    dtpRqa->setDate(range.dateA);
    dtpRqb->setDate(range.dateB);
    // setChecked above emits no idClicked, so the editors are enabled here by hand.
    applyDateRangeEnabling();

    ClientDataSet* work = m_data.GetTempDataSet();
    // If the open fails or finds no row, a warning is shown and the editors keep their empty or
    // default values.
    if (!OpenSQL(*work, QStringLiteral("select * from CompanyInfo limit 1"), true) || work->IsEmpty()) {
        MessageBox::warning(this, QStringLiteral("提示"), QStringLiteral("读取系统设置失败，请稍后重试！"));
        return;
    }
    for (auto it = m_texts.begin(); it != m_texts.end(); ++it) {
        const Field field = work->FindField(it.key());
        // Editors whose column the row lacks are left as built.
        if (!field.isValid())
            continue;
        const QVariant value = field.Value();
        // Double columns go through VarToNumText; any other type goes in as the field's string.
        it.value()->setText(value.typeId() == QMetaType::Double ? VarToNumText(value) : field.AsString());
    }
    for (auto it = m_ticks.begin(); it != m_ticks.end(); ++it) {
        const Field field = work->FindField(it.key());
        // A missing column or a zero value leaves the box unticked.
        it.value()->setChecked(field.isValid() && field.Value().toInt() != 0);
    }
    // Stored values outside 1 to 10 are pulled in: 0 or null becomes 1 and 15 becomes 10. The
    // level is kept so that save can tell whether it changed.
    m_loadedAuditLevels = std::clamp(work->FieldByName(QStringLiteral("fAuditNum")).Value().toInt(), 1, 10);
    fAuditNum->setCurrentIndex(m_loadedAuditLevels - 1);
    // Margins change only when the stored page setup yields all six values; otherwise the defaults
    // stay.
    if (const std::optional<QStringList> six =
            systemset::marginsFromPageSetup(work->FieldByName(QStringLiteral("fExcelPageSetup")).AsString())) {
        for (int i = 0; i < 6; ++i)
            margins[i]->setText(six->at(i));
    }
    work->Close();
}

void TSystemSetFrm::applyDateRangeEnabling()
{
    const int choice = dateRange->checkedId();
    // With no button checked, checkedId() is -1 and all three editors stay disabled.
    edtDay->setEnabled(choice == 2);
    dtpRqa->setEnabled(choice == 3);
    dtpRqb->setEnabled(choice == 3);
}

bool TSystemSetFrm::save()
{
    bool number = false;
    // The discount is trimmed and must parse as a number: "0.9 " gives 0.9, while an empty box
    // fails.
    const double discount = m_texts.value(QStringLiteral("fZK"))->text().trimmed().toDouble(&number);
    if (!number) {
        MessageBox::warning(this, QStringLiteral("录入错误"), QStringLiteral("统一折扣必须是数字！"));
        // Page 1 is 单据, where the discount editor sits.
        pages->setCurrentIndex(1);
        return false;
    }
    QVariantMap company;
    // Every text editor goes in as a string; fZK is then replaced by the parsed number.
    for (auto it = m_texts.begin(); it != m_texts.end(); ++it)
        company.insert(it.key(), it.value()->text());
    company.insert(QStringLiteral("fZK"), discount);
    for (auto it = m_ticks.begin(); it != m_ticks.end(); ++it)
        company.insert(it.key(), it.value()->isChecked() ? 1 : 0);
    const int levels = fAuditNum->currentIndex() + 1;
    company.insert(QStringLiteral("fAuditNum"), levels);
    QStringList texts;
    // The six trimmed margin texts are joined into one value by pageSetupText, in caption order.
    for (QLineEdit* edit : margins)
        texts.append(edit->text().trimmed());
    company.insert(QStringLiteral("fExcelPageSetup"), systemset::pageSetupText(texts));
    try {
        // The audit level is passed only when it differs from the loaded one; otherwise nullopt is
        // sent.
        systemset::saveSettings(m_data.cn(), company,
                                levels != m_loadedAuditLevels ? std::optional<int>(levels) : std::nullopt);
    } catch (const BatchRefused& refused) {
        MessageBox::warning(this, QStringLiteral("提示"), refused.reason());
        return false;
    } catch (const std::exception& error) {
        MessageBox::error(this,
                          QStringLiteral("系统设置未保存！") + QLatin1Char('\n') + QString::fromUtf8(error.what()));
        return false;
    }
    // Later saves from this dialog compare against the level just stored.
    m_loadedAuditLevels = levels;
    // The folder of the settings file is created first, since writing the date range needs it to
    // exist.
    QDir().mkpath(QFileInfo(systemset::systemSetPath()).path());
    systemset::writeDocumentDateRange(systemset::systemSetPath(),
                                      {dateRange->checkedId(), edtDay->value(), dtpRqa->date(), dtpRqb->date()});
    // The user is told that the new settings apply only after closing the program and logging in
    // again.
    MessageBox::information(this, QStringLiteral("提示"), QStringLiteral("修改系统设置后，请关闭软件重新登录！"));
    return true;
}

void TSystemSetFrm::setPrintTemplates()
{
    // The list of print templates belongs to the staff and office records; until they are in
    // this build the registry answers with its notice.
    runCommand(QStringLiteral("OpenRecordWindow:Pub_PrintModal"), QStringLiteral("打印模板设置"), this, m_data);
}

} // namespace lumo::client
