/*
 * Runs the checkout dialog for one bill. The constructor builds the member row, the amounts grid,
 * the table list and the line grid; loadBill then seeds CheckoutAmounts with the bill's due amount
 * and opens the bill's lines into a shared scratch dataset. Every change (member pick, free,
 * on-account, typed payment) goes into m_amounts first, and showAmounts copies its texts back, so
 * the widgets hold no figures of their own. settle sends the last typed payment and note, refuses
 * a short payment, then hands a Settlement to settleBill and keeps the tables it freed;
 * printReceipt prints the loaded lines on a worker thread.
 */
#include "client/frontdesk/tables/ui/frm_cust_jz.h"

#include "client/frontdesk/members/ui/vip_window.h"
#include "client/frontdesk/tables/store/ordering_rules.h"
#include "client/frontdesk/tables/store/receipt_printer.h"
#include "client/frontdesk/tables/store/states.h"
#include "client/frontdesk/tables/store/tables_data.h"
#include "client/frontdesk/tables/ui/grid_setup.h"
#include "client/rights/global.h"
#include "client/session/client_settings.h"
#include "client/session/tdata.h"
#include "client/ui/button_row.h"
#include "client/ui/message_box.h"
#include "client/ui/picker_keys.h"
#include "client/ui/typed_key.h"

#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

namespace lumo::client {

namespace {

// Sets the object name and returns the widget so creation and naming fit in one expression;
// printReceipt later finds the print button by the name given here.
template <typename W> W* named(W* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

TFrmCustJZ::TFrmCustJZ(TData& dataModule, const QString& table, const QString& billNo, QWidget* parent)
    : TFrmRoot(parent)
    , m_data(dataModule)
    , m_table(table)
    , m_billNo(billNo)
    , m_lines(TablesData(dataModule).scratch())
{
    setObjectName(QStringLiteral("TFrmCustJZ"));
    setWindowTitle(QStringLiteral("收银结账"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(764, 519);

    // Read-only: a member is only chosen through the picker, so the name always matches the
    // discount and points in m_amounts.
    m_member = named(new QLineEdit(kOrdinaryGuest, this), "RzButtonEdit_VIP");
    m_member->setReadOnly(true);
    auto* pick = named(new QPushButton(QStringLiteral("..."), this), "RzButtonEdit_VIP_Button");
    // Keyboard handling of the picker comes from openPickerByKeyboard; the mouse path is the
    // clicked connection further down.
    openPickerByKeyboard(m_member, pick);
    m_points = named(new QLabel(kNone, this), "Label_JF");
    m_discount = named(new QLabel(kNone, this), "Label_ZK");
    auto* memberBox = new QGroupBox(this);
    auto* memberRow = new QHBoxLayout(memberBox);
    memberRow->addWidget(new QLabel(QStringLiteral("会员姓名："), this));
    memberRow->addWidget(m_member);
    memberRow->addWidget(pick);
    memberRow->addWidget(new QLabel(QStringLiteral("当前积分："), this));
    memberRow->addWidget(m_points);
    memberRow->addWidget(new QLabel(QStringLiteral("打折比率："), this));
    memberRow->addWidget(m_discount);
    memberRow->addStretch();

    auto* billLabel = named(new QLabel(billNo, this), "Label_DJBH");
    auto* tableLabel = named(new QLabel(table, this), "Label_CTBH");
    m_due = named(new QLabel(this), "Label_ysje");
    m_benefit = named(new QLabel(QStringLiteral("0"), this), "Label_yhje");
    // Read-only because the received amount is computed by m_amounts and shown through
    // showAmounts.
    m_received = named(new QLineEdit(this), "RzEdit_ssje");
    m_received->setReadOnly(true);
    m_pay = named(new QLineEdit(this), "RzEdit_bkzf");
    // The filter lets only digits and '.' into the payment field and recomputes the change on
    // every key release.
    m_pay->installEventFilter(this);
    m_change = named(new QLabel(QStringLiteral("0.00"), this), "Label_zl");
    m_note = named(new QLineEdit(this), "RzEdit_BZ");
    m_note->setMaxLength(tables::BillTextLength);
    m_onAccount = named(new QCheckBox(QStringLiteral("挂账"), this), "RzCheckBox_gz");
    m_free = named(new QCheckBox(QStringLiteral("免费"), this), "RzCheckBox_mf");
    auto* amountBox = new QGroupBox(this);
    auto* amounts = new QGridLayout(amountBox);
    // Each pair becomes one grid row, caption in column 0 and widget in column 1; with these 8
    // pairs, row ends at 8, so the two check boxes sit on the ninth row.
    const std::pair<const char*, QWidget*> rows[] = {
        {"单    号：", billLabel},  {"餐桌编号：", tableLabel}, {"应收金额：", m_due}, {"优惠金额：", m_benefit},
        {"实收金额：", m_received}, {"宾客支付：", m_pay},      {"找零：", m_change},  {"结账备注：", m_note},
    };
    int row = 0;
    for (const auto& [caption, widget] : rows) {
        amounts->addWidget(new QLabel(QString::fromUtf8(caption), this), row, 0);
        amounts->addWidget(widget, row++, 1);
    }
    amounts->addWidget(m_onAccount, row, 0);
    amounts->addWidget(m_free, row, 1);

    auto* settleButton = named(new QPushButton(QStringLiteral("结账"), this), "RzBitBtnSave");
    auto* print = named(new QPushButton(QStringLiteral("打印"), this), "RzBitBtn_Print");
    auto* cancel = named(new QPushButton(QStringLiteral("取消"), this), "RzBitBtnCancel");
    auto* buttons = rightAlignedButtons({settleButton, print, cancel});

    m_tableTree = named(new QTreeWidget(this), "stDBTree1");
    m_tableTree->setHeaderHidden(true);
    auto* tablesBox = new QGroupBox(QStringLiteral("结账餐台"), this);
    (new QVBoxLayout(tablesBox))->addWidget(m_tableTree);
    m_linesGrid = makeGrid(this, "DBGridEh1");
    auto* linesBox = new QGroupBox(QStringLiteral("消费明细"), this);
    (new QVBoxLayout(linesBox))->addWidget(m_linesGrid);

    auto* left = new QVBoxLayout;
    left->addWidget(memberBox);
    left->addWidget(amountBox);
    left->addLayout(buttons);
    auto* top = new QHBoxLayout;
    // The form and buttons take three parts of the width and the table list one part; the line
    // grid below takes all spare height.
    top->addLayout(left, 3);
    top->addWidget(tablesBox, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(linesBox, 1);

    connect(pick, &QPushButton::clicked, this, &TFrmCustJZ::chooseMember);
    connect(m_free, &QCheckBox::clicked, this, &TFrmCustJZ::tickFree);
    connect(m_onAccount, &QCheckBox::clicked, this, &TFrmCustJZ::tickOnAccount);
    connect(m_note, &QLineEdit::textChanged, this, [this](const QString& text) { m_amounts.setNote(text); });
    // The dialog closes only when settle reports success; on failure it stays open with the
    // message settle already showed.
    connect(settleButton, &QPushButton::clicked, this, [this] {
        if (settle())
            accept();
    });
    connect(print, &QPushButton::clicked, this, &TFrmCustJZ::printReceipt);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Filled last, because loadBill and showAmounts write into widgets that must already exist.
    loadBill();
    m_pay->setFocus();
}

TFrmCustJZ::~TFrmCustJZ()
{
    // The grid is detached before the shared dataset is closed, so it stops reading a set that is
    // being shut.
    m_linesGrid->setModel(nullptr);
    m_lines.Close();
}

void TFrmCustJZ::loadBill()
{
    // The due amount is read for the whole bill number, so the totals cover every table on the
    // bill, not just m_table.
    m_amounts.start(amountDueText(m_data.cn(), m_billNo));
    ClientDataSet* work = m_data.GetTempDataSet();
    // Lists every table carrying this bill number in table order; m_tables keeps them in the same
    // order as the tree.
    openInto(*work, QStringLiteral(" select BH,MasterBH from CY_HouseTable where DJBH=? order by BH"), {m_billNo});
    for (work->First(); !work->Eof(); work->Next()) {
        const QString bh = work->FieldByName(QStringLiteral("BH")).AsString();
        m_tables.append(bh);
        new QTreeWidgetItem(m_tableTree, {bh});
    }
    work->Close();
    // The bill's lines go into the scratch dataset m_lines, which is the same set printReceipt
    // later reads.
    openInto(m_lines, billLinesSql(), {m_billNo});
    m_linesGrid->setModel(&m_lines);
    followCursor(m_linesGrid, m_lines);
    showOnly(m_linesGrid, m_lines,
             {{"CTBH", "餐台号", 56},
              {"aPM", "商品名称", 130},
              {"DJ", "单价", 56},
              {"NSL", "折扣", 44},
              {"SL", "数量", 44},
              {"cJE", "金额", 64},
              {"RQ", "消费时间", 140},
              {"S1", "备注", 120}});
    // Runs only after the lines are loaded, so the first display already shows the due figures.
    showAmounts();
}

void TFrmCustJZ::setDiscountRate(double rate)
{
    // A rate of 0 means no rate was given, so the current discount is kept.
    if (rate == 0)
        return;
    // Re-applies the current member and points label with the new rate; only the rate changes.
    m_amounts.chooseMember(m_amounts.member(), rate, m_amounts.pointsLabel());
    showAmounts();
}

void TFrmCustJZ::settleOnAccountBill(const QString& member, double rate)
{
    // Marks the settlement as coming from an on-account bill. settle passes this status on, and
    // showAmounts uses it to keep the on-account box disabled.
    m_fromStatus = tables::BillOnAccount;
    // An empty member keeps the one already shown, and a rate of 0 becomes 1 (no discount). For
    // example, ("", 0) keeps the current member at full price.
    m_amounts.chooseMember(member.isEmpty() ? m_amounts.member() : member, rate == 0 ? 1 : rate,
                           m_amounts.pointsLabel());
    showAmounts();
    m_onAccount->setEnabled(false);
}

void TFrmCustJZ::showAmounts()
{
    m_member->setText(m_amounts.member());
    m_points->setText(m_amounts.pointsLabel());
    m_discount->setText(m_amounts.discountLabel());
    m_due->setText(m_amounts.due());
    m_benefit->setText(m_amounts.benefit());
    m_received->setText(m_amounts.received());
    m_pay->setText(m_amounts.pay());
    m_change->setText(m_amounts.change());
    m_free->setEnabled(m_amounts.freeEnabled());
    // The on-account box follows m_amounts, but it is never enabled for a bill that is already on
    // account.
    m_onAccount->setEnabled(m_amounts.onAccountEnabled() && m_fromStatus != tables::BillOnAccount);
}

void TFrmCustJZ::chooseMember()
{
    const std::optional<PickedMember> member = pickMember(m_data, this);
    // A cancelled picker leaves the member and amounts unchanged.
    if (!member)
        return;
    m_amounts.chooseMember(member->name, member->discount, member->points);
    showAmounts();
    // On to what the guest pays: Enter on the picker button would only open the list again.
    m_pay->setFocus();
    m_pay->selectAll();
}

void TFrmCustJZ::tickFree(bool ticked)
{
    // The box state is set from the argument as well, so calling this from code, not a click,
    // keeps the box and m_amounts in step.
    m_free->setChecked(ticked);
    m_amounts.setFree(ticked);
    showAmounts();
}

void TFrmCustJZ::tickOnAccount(bool ticked)
{
    // As in tickFree: the box is set explicitly so calls from code match m_amounts.
    m_onAccount->setChecked(ticked);
    m_amounts.setOnAccount(ticked);
    showAmounts();
}

bool TFrmCustJZ::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pay && event->type() == QEvent::KeyPress) {
        // Only typed characters are judged: Tab, Enter, Esc, arrows and Ctrl shortcuts keep working.
        const QChar typed = typedCharacter(static_cast<QKeyEvent*>(event));
        // Only digits and '.' count as allowed characters; a '.' is accepted even if one is
        // already there.
        const bool allowed = typed == QLatin1Char('.') || (typed >= QLatin1Char('0') && typed <= QLatin1Char('9'));
        if (!typed.isNull() && !allowed) {
            QApplication::beep();
            // Swallowing the event keeps the rejected character out of the field; for example,
            // typing "1a" leaves "1".
            return true;
        }
    } else if (watched == m_pay && event->type() == QEvent::KeyRelease) {
        // On release the text already includes the typed key, so the change shown is always
        // computed from the current field. Only the change label is refreshed here, not the other
        // amounts.
        m_amounts.setPayText(m_pay->text());
        m_change->setText(m_amounts.change());
    }
    return TFrmRoot::eventFilter(watched, event);
}

bool TFrmCustJZ::settle()
{
    // The last typed payment and note are pushed again, so the check and the settlement do not
    // depend on a key release having been seen.
    m_amounts.setPayText(m_pay->text());
    m_amounts.setNote(m_note->text());
    if (!m_amounts.paymentSufficient()) {
        // Shown before the warning so the figures the refusal is based on are visible behind it.
        showAmounts();
        MessageBox::warning(this, QStringLiteral("提示"), QStringLiteral("付款金额不足，不能付账！"));
        return false;
    }
    showAmounts();
    try {
        // settlementOf derives the stored figures from m_amounts and the amount-per-point rate set
        // by the caller (0 unless setAmountPerPoint was called).
        Settlement settlement = settlementOf(m_billNo, m_amounts, m_amountPerPoint);
        settlement.fromStatus = m_fromStatus;
        // m_freed is assigned only when settleBill returns; on an exception it keeps its previous
        // contents.
        m_freed = settleBill(m_data.cn(), settlement);
    } catch (const BatchRefused& refused) {
        // A refused batch gets a specific reason text, and the dialog stays open so the cashier
        // can react.
        MessageBox::warning(this, QStringLiteral("提示"), settlementRefusalMessage(refused.reason()));
        return false;
    } catch (const std::exception& e) {
        MessageBox::error(this, QStringLiteral("结账失败，账单未保存！") + QLatin1Char('\n') +
                                    QString::fromStdString(e.what()));
        return false;
    }
    // Closed only after a successful settlement, so a failed attempt leaves the bill-lines dataset
    // as it was.
    TablesData(m_data).billLines().Close();
    return true;
}

void TFrmCustJZ::printReceipt()
{
    std::unique_ptr<TXiaoPiaoPrint> printer;
    try {
        // Any failure to build the printer (items, company name or config) is reported and nothing
        // is printed.
        printer = std::make_unique<TXiaoPiaoPrint>(TXiaoPiaoPrint::itemsOf(m_lines), SystemFunctionRight().CompanyName,
                                                   sysConfigPath());
    } catch (const std::exception& e) {
        MessageBox::error(this, QString::fromStdString(e.what()));
        return;
    }
    // The printer takes a tenth of a second a line: the port is written from a thread of its own
    // while the window goes on painting and says that it prints; clicks wait until it is done.
    auto* button = findChild<QPushButton*>(QStringLiteral("RzBitBtn_Print"));
    const QString caption = button->text();
    // The button is disabled and relabelled for the whole print; the caption is saved to be put
    // back afterwards.
    button->setEnabled(false);
    button->setText(QStringLiteral("正在打印…"));
    QString failure;
    QEventLoop printing;
    // The lambda captures printer and failure by reference; this holds because the function waits
    // for the thread before either goes out of scope.
    const std::unique_ptr<QThread> worker(QThread::create([&printer, &failure] {
        try {
            printer->Print();
        } catch (const std::exception& e) {
            failure = QString::fromStdString(e.what());
        }
    }));
    // Ending the thread ends the local loop, so exec below returns once printing is over.
    connect(worker.get(), &QThread::finished, &printing, &QEventLoop::quit);
    worker->start();
    // The window keeps painting, but clicks and keys are held back until the loop quits, so no
    // second print or settle can start meanwhile.
    printing.exec(QEventLoop::ExcludeUserInputEvents);
    // Joins the thread before the QThread and the printer are destroyed; failure is read only
    // after this.
    worker->wait();
    button->setText(caption);
    button->setEnabled(true);
    // The thread's error text is shown on the GUI thread, after the button has been restored.
    if (!failure.isEmpty())
        MessageBox::error(this, failure);
}

} // namespace lumo::client
