/*
 * Builds the purchase payment window, whose grid lines are the supplier's open receipts and
 * returns rather than goods. Choosing a supplier loads those open documents, puts their open total
 * into 结算金额, and aZdfkExecute spreads that amount over the lines through allocateSettlement.
 * Typing a payment on a line works the other way: the header takes the sum of the lines, and
 * PaymentAmounts works out the paid amount and the discount again. m_loading is raised whenever
 * the code writes cells or fields itself, so lineChanged and amountEdited ignore those writes.
 * readLines hands m_lines to the document on save and allocates again only when the header and the
 * lines disagree.
 */
#include "client/documents/ui/payment_window.h"

#include "client/documents/ui/amount_cells.h"
#include "client/documents/ui/purchase_windows.h"

#include "client/session/tdata.h"
#include "client/ui/message_box.h"
#include "client/ui/modal_runner.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>

#include <cmath>
#include <memory>

namespace lumo::client {

using namespace documents;

namespace {

// Key of this payment's amount in each line map; the PayNow column shows it, and settledOfLines
// and allocateSettlement work on it.
const QString kPaidNow = QStringLiteral("FKJE");

// Reads with the C locale, so "1234.5" parses the same whatever the system locale is; empty or
// unreadable text gives 0.
double number(const QLineEdit* edit)
{
    return QLocale::c().toDouble(edit->text().trimmed());
}

// The part of a settled document still unpaid: its total JE less its paid YFJE, so JE 1000 with
// YFJE 400 gives 600.
double openOf(const QVariantMap& line)
{
    return line.value(QStringLiteral("JE")).toDouble() - line.value(QStringLiteral("YFJE")).toDouble();
}

} // namespace

TfrmCgfk::TfrmCgfk(TData& dataModule, QWidget* parent)
    : TfrmComDj(dataModule, documentKind(kPurchasePayment), parent)
{
    // A changed supplier runs aReferExecute, so the lines always belong to the supplier now shown.
    edtGYS = supplierField();
    addHeaderField(QStringLiteral("供应商"), edtGYS);
    bindPicker(edtGYS, QStringLiteral("GYSID"), QStringLiteral("SELECT MC AS k FROM GYS WHERE ID = ?"));
    connect(edtGYS, &PickerField::changed, this, &TfrmCgfk::aReferExecute);

    cbbSFKFS = new QComboBox(this);
    cbbSFKFS->setObjectName(QStringLiteral("cbbSFKFS"));
    addHeaderField(QStringLiteral("结算方式"), cbbSFKFS);
    bindLookup(cbbSFKFS, QStringLiteral("SFKFSID"), QStringLiteral("SELECT ID AS k, MC AS v FROM SFKFS ORDER BY ID"));
    cbbZH = new QComboBox(this);
    cbbZH->setObjectName(QStringLiteral("cbbZH"));
    addHeaderField(QStringLiteral("付款账户"), cbbZH);
    bindLookup(cbbZH, QStringLiteral("ZHID"), QStringLiteral("SELECT ID AS k, MC AS v FROM ZH ORDER BY ID"));
    // The default account of each settlement method is read once here; methodChosen looks it up
    // when the user picks a method.
    try {
        for (const QVariantMap& row : readRows(m_data.cn(), QStringLiteral("SELECT ID, ZHID FROM SFKFS"), {}))
            m_accountOfMethod.insert(row.value(QStringLiteral("ID")).toLongLong(), row.value(QStringLiteral("ZHID")));
    } catch (const std::exception&) {
        // without the default accounts the user picks the account by hand
    }
    // activated fires only on a user pick, so loading a saved document keeps its stored account.
    connect(cbbSFKFS, &QComboBox::activated, this, &TfrmCgfk::methodChosen);

    edtPH = new QLineEdit(this);
    edtPH->setObjectName(QStringLiteral("edtPH"));
    addHeaderField(QStringLiteral("摘要"), edtPH);
    bindLineEdit(edtPH, QStringLiteral("PH"));
    // Each amount edit is bound to its master column and reports which of the three amounts the
    // user changed, so amountEdited keeps that one and derives the other two.
    const auto amountEdit = [this](const char* name, const QString& label, const QString& column, Edited which) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        addHeaderField(label, edit);
        bindNumber(edit, column);
        connect(edit, &QLineEdit::editingFinished, this, [this, which] {
            amountEdited(which);
            // A new settled amount is spread over the documents at once, as 付款 would.
            if (which == Edited::Settled && !m_lines.isEmpty())
                aZdfkExecute();
        });
        return edit;
    };
    edtYFJE = amountEdit("edtYFJE", QStringLiteral("结算金额"), QStringLiteral("YFJE"), Edited::Settled);
    edtFKJE = amountEdit("edtFKJE", QStringLiteral("实付金额"), QStringLiteral("FKJE"), Edited::Paid);
    edtZKJE = amountEdit("edtZKJE", QStringLiteral("折扣额"), QStringLiteral("ZKJE"), Edited::Discount);

    aRefer = addToolAction("aRefer", QStringLiteral("选择单据"));
    connect(aRefer, &QAction::triggered, this, &TfrmCgfk::aReferExecute);
    aZdfk = addToolAction("aZdfk", QStringLiteral("付款"));
    aZdfk->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    connect(aZdfk, &QAction::triggered, this, &TfrmCgfk::aZdfkExecute);
    aDeleteLine = addToolAction("aDeleteLine", QStringLiteral("删行"));
    connect(aDeleteLine, &QAction::triggered, this, &TfrmCgfk::aDeleteLineExecute);
    aCKGJD = addToolAction("aCKGJD", QStringLiteral("查看购进单(&H)"));
    aCKGJD->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    connect(aCKGJD, &QAction::triggered, this, &TfrmCgfk::aCKGJDExecute);

    // Column order must match PayColumn, because code elsewhere addresses cells by PayTotal and
    // PayNow.
    grdLines->setColumnCount(PayColumnCount);
    grdLines->setHorizontalHeaderLabels({QStringLiteral("采购单号"), QStringLiteral("发生日期"),
                                         QStringLiteral("总金额"), QStringLiteral("已付金额"),
                                         QStringLiteral("未付金额"), QStringLiteral("本次付款")});
    // One field name per grid column, in the same order as the labels above.
    setLineFields({QStringLiteral("SRCBillNo"), QStringLiteral("SRCRQ"), QStringLiteral("JE"), QStringLiteral("YFJE"),
                   QStringLiteral("aWFJE"), QStringLiteral("FKJE")});
    // Every amount on accounting paper; 本次付款 is the one typed in.
    auto* amounts = new AmountCellsDelegate(grdLines);
    // Columns from PayTotal onward (total, paid, open, this payment) get the amount delegate;
    // number and date keep the default one.
    for (int column = 0; column < PayColumnCount; ++column)
        grdLines->setItemDelegateForColumn(column, column >= PayTotal ? amounts : nullptr);
    grdLines->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Runs last, once every field, action and grid column exists, so the new empty document fills
    // a complete window.
    aNewExecute();
}

// Rebuilds the grid from Current.lines and keeps a copy in m_lines, which the grid rows then
// mirror index for index; only the PayNow cells can be edited.
void TfrmCgfk::showLines()
{
    m_lines = Current.lines;
    // A missing ZK, or a ZK of 0, becomes 100, so m_rate is never 0 when PaymentAmounts receives
    // it.
    m_rate =
        Current.master.contains(QStringLiteral("ZK")) ? Current.master.value(QStringLiteral("ZK")).toDouble() : 100;
    if (m_rate == 0)
        m_rate = 100;
    grdLines->setRowCount(0);
    for (const QVariantMap& line : m_lines) {
        const int row = grdLines->rowCount();
        grdLines->insertRow(row);
        // The first ten characters of SRCRQ, which keeps only the date part of a date-time text.
        const QStringList cells{line.value(QStringLiteral("SRCBillNo")).toString(),
                                line.value(QStringLiteral("SRCRQ")).toString().left(10),
                                moneyText(line.value(QStringLiteral("JE")).toDouble()),
                                moneyText(line.value(QStringLiteral("YFJE")).toDouble()),
                                moneyText(openOf(line)),
                                moneyText(line.value(kPaidNow).toDouble())};
        for (int column = 0; column < PayColumnCount; ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            if (column != PayNow)
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            if (column >= PayTotal)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grdLines->setItem(row, column, item);
        }
    }
    // Choosing, allocating and deleting lines are turned off for a read-only document; viewing the
    // settled document stays possible.
    aRefer->setEnabled(!readOnly());
    aZdfk->setEnabled(!readOnly());
    aDeleteLine->setEnabled(!readOnly());
}

// Works on copies of the lines with ZBID, HH and DJBH removed, so the saved lines carry none of
// those fields.
void TfrmCgfk::readLines(Document& document) const
{
    document.lines.clear();
    for (QVariantMap line : m_lines) {
        for (const QString& column : {QStringLiteral("ZBID"), QStringLiteral("HH"), QStringLiteral("DJBH")})
            line.remove(column);
        document.lines.append(line);
    }
    // Saving settles what the header says: unless the user spread it over the lines by hand,
    // it goes to the documents in order.
    const double settled = number(edtYFJE);
    // Half a cent of tolerance: lines summing to 600.00 under a header of 600.004 are kept as
    // typed, while a header of 800 reallocates all 800 over the lines in order.
    if (std::abs(settledOfLines() - settled) > 0.005)
        allocateSettlement(document.lines, settled);
    document.master.insert(QStringLiteral("ZK"), m_rate);
    // A missing or zero FKLX becomes 1, so every saved payment has a type.
    if (document.master.value(QStringLiteral("FKLX")).toInt() == 0)
        document.master.insert(QStringLiteral("FKLX"), 1); // 应付款
}

double TfrmCgfk::settledOfLines() const
{
    double sum = 0;
    for (const QVariantMap& line : m_lines)
        sum += line.value(kPaidNow).toDouble();
    return sum;
}

// Ignores the code's own writes (m_loading), any column but PayNow, and rows outside m_lines.
void TfrmCgfk::lineChanged(int row, int column)
{
    if (m_loading || column != PayNow || row < 0 || row >= m_lines.size())
        return;
    // A payment typed on a line: the header settles what the lines now settle.
    m_lines[row].insert(kPaidNow, QLocale::c().toDouble(grdLines->item(row, PayNow)->text().trimmed()));
    // The header follows the lines, e.g. lines of 300 and 200 set 结算金额 to 500; amountEdited then
    // derives 实付 and 折扣 from it.
    edtYFJE->setText(moneyText(settledOfLines()));
    amountEdited(Edited::Settled);
    updateFooter();
}

void TfrmCgfk::updateFooter()
{
    // Totals the document amounts and their open parts over all lines, next to the sum of this
    // payment's amounts.
    double total = 0;
    double open = 0;
    for (const QVariantMap& line : m_lines) {
        total += line.value(QStringLiteral("JE")).toDouble();
        open += openOf(line);
    }
    Footer->setText(QStringLiteral("合计  总金额：%1    未付金额：%2    本次付款：%3")
                        .arg(moneyText(total), moneyText(open), moneyText(settledOfLines())));
}

// Double-clicking a settled document does nothing here; aCKGJDExecute is the way to open it.
void TfrmCgfk::lineActivated(int, int) {}

PaymentAmounts TfrmCgfk::amounts() const
{
    // Collects the three header amounts and the rate; the PaymentAmounts methods called later
    // derive the amounts from these.
    PaymentAmounts a;
    a.settled = number(edtYFJE);
    a.paid = number(edtFKJE);
    a.discount = number(edtZKJE);
    a.rate = m_rate;
    return a;
}

void TfrmCgfk::amountEdited(Edited which)
{
    // Skips while the code fills the fields itself and for read-only documents, so a loaded
    // document keeps its stored amounts.
    if (m_loading || readOnly())
        return;
    PaymentAmounts a = amounts();
    switch (which) {
    case Edited::Settled:
        a.settledChanged();
        break;
    case Edited::Paid:
        a.paidChanged();
        break;
    case Edited::Discount:
        a.discountChanged();
        break;
    }
    // The rate can change here, and readLines saves it as ZK.
    m_rate = a.rate;
    edtYFJE->setText(moneyText(a.settled));
    edtFKJE->setText(moneyText(a.paid));
    edtZKJE->setText(moneyText(a.discount));
    markChanged();
}

// Derives 实付 and 折扣 from 结算金额 without writing 结算金额 back or marking the document changed;
// aReferExecute uses it while m_loading is set.
void TfrmCgfk::showAmounts()
{
    PaymentAmounts a = amounts();
    a.settledChanged();
    edtFKJE->setText(moneyText(a.paid));
    edtZKJE->setText(moneyText(a.discount));
}

void TfrmCgfk::methodChosen()
{
    // A method with no default account, or a null one, leaves the account as it is.
    const QVariant account = m_accountOfMethod.value(cbbSFKFS->currentData().toLongLong());
    if (account.isValid() && !account.isNull())
        cbbZH->setCurrentIndex(qMax(0, cbbZH->findData(account.toLongLong())));
}

void TfrmCgfk::aReferExecute()
{
    if (readOnly())
        return;
    // Without a supplier there is nothing to list, so the lines are left untouched.
    if (edtGYS->id().isNull() || !edtGYS->id().isValid()) {
        MessageBox::warning(this, QStringLiteral("提醒你"), QStringLiteral("请先录入供应商资料。"));
        return;
    }
    QList<QVariantMap> open;
    // When refuse returns true, the lines and amounts stay as they were.
    if (refuse([&] { open = openSettlementLines(m_data.cn(), m_kind, edtGYS->id(), Current.id); }))
        return;
    double sum = 0;
    // Every open document starts with nothing paid by this payment; their open parts add up, so
    // open parts of 600 and 400 give 1000.
    for (QVariantMap& line : open) {
        line.insert(kPaidNow, 0.0);
        sum += openOf(line);
    }
    Current.lines = open;
    m_loading = true;
    showLines();
    // A sum of 0 or less keeps whatever 结算金额 was there before.
    if (sum > 0)
        edtYFJE->setText(moneyText(sum));
    showAmounts();
    m_loading = false;
    // Spreads the new 结算金额 over the fresh lines at once.
    aZdfkExecute();
}

void TfrmCgfk::aZdfkExecute()
{
    if (readOnly())
        return;
    // allocateSettlement fills each line's FKJE from the header amount in line order.
    allocateSettlement(m_lines, number(edtYFJE));
    Current.lines = m_lines;
    m_loading = true;
    // Relies on showLines having built one grid row for each entry in m_lines; m_loading keeps
    // lineChanged from turning these writes into new header changes.
    for (int row = 0; row < m_lines.size(); ++row)
        grdLines->item(row, PayNow)->setText(moneyText(m_lines[row].value(kPaidNow).toDouble()));
    m_loading = false;
    updateFooter();
    markChanged();
}

// The grid is rebuilt from the shortened list; 结算金额 is left as it is, and readLines reallocates it
// on save if the lines no longer match.
void TfrmCgfk::aDeleteLineExecute()
{
    const int row = grdLines->currentRow();
    if (readOnly() || row < 0 || row >= m_lines.size())
        return;
    m_lines.removeAt(row);
    Current.lines = m_lines;
    m_loading = true;
    showLines();
    m_loading = false;
    updateFooter();
    markChanged();
}

void TfrmCgfk::aCKGJDExecute()
{
    if (m_lines.isEmpty())
        return;
    // The row is clamped, so with no current row (-1) the first line is opened.
    const int row = qBound(0, grdLines->currentRow(), int(m_lines.size()) - 1);
    const QVariantMap& line = m_lines[row];
    // A line settles a receipt or a return; its number's prefix tells which.
    const bool isReturn = line.value(QStringLiteral("SRCBillNo"))
                              .toString()
                              .startsWith(documentKind(kPurchaseReturn).prefix, Qt::CaseInsensitive);
    std::unique_ptr<TfrmComDj> window;
    if (isReturn)
        window = std::make_unique<TfrmPurOut>(m_data, this);
    else
        window = std::make_unique<TfrmPurIn>(m_data, this);
    window->FNavLocked = true;
    // The settled document is opened by the DDID the line carries.
    window->openDocument(line.value(QStringLiteral("DDID")).toLongLong());
    ModalRunner::exec(*window);
}

} // namespace lumo::client
