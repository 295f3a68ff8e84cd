// The document windows over the store, headless against a real server: a purchase receipt is
// entered through its pickers, saved, audited and unaudited; a payment settles a supplier's
// receipts; the goods picker shows stock per warehouse; the list opens a document.
#include "dialog_script.h"
#include "document_fixture.h"
#include "show_active.h"
#include "typing.h"

#include "client/documents/ui/document_list_window.h"
#include "client/documents/ui/payment_window.h"
#include "client/documents/ui/purchase_windows.h"
#include "client/documents/ui/select_item.h"
#include "client/documents/ui/srzclb_help.h"
#include "client/masterdata/file_dialog.h"
#include "client/masterdata/goods/item_edit.h"
#include "client/masterdata/grid_output.h"
#include "client/masterdata/parties/party_windows.h"
#include "client/masterdata/table_columns_edit.h"
#include "client/rights/global.h"
#include "client/session/client_dataset.h"
#include "client/session/client_settings.h"
#include "client/ui/message_box.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace lumo::client;

using lumo::test::type;

// Every test slot gets a fresh DocumentFixture from init and loses it in cleanup, so each test
// starts against a new store. The private helpers enter, setCell, value and audited drive the
// windows and read rows back through that one fixture.
class TestDocumentWindows : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls init before every test function, and before every data row of
    // enteredSavedAuditedUnaudited, so all of this state is reset each time.
    void init()
    {
        m_fx = std::make_unique<DocumentFixture>();
        // The windows stamp this session user name as maker, operator and auditor. The tests below
        // compare the saved CZY column and the maker and auditor labels against it.
        settings().CurrentUserName = QStringLiteral("管理员");
        SystemFunctionRight().UserCode = QStringLiteral("SYS");
        // Message boxes answer on their own, so no modal box can block the headless run. The test
        // reads the texts they would have shown from MessageBox::shown() and lastShown().
        MessageBox::setAutoAnswer(true);
        // Clearing the record of shown messages makes each test's later check that
        // MessageBox::shown() is empty mean that no message appeared during that test.
        MessageBox::clearShown();
    }
    // Dropping the fixture after each test releases its store, so no test sees documents saved by
    // another.
    void cleanup() { m_fx.reset(); }

    void enteredSavedAuditedUnaudited_data();
    void enteredSavedAuditedUnaudited();
    void refusalKeepsWhatWasEntered();
    void barcodeAddsALine();
    void opensWithTheCursorInTheDate();
    void invoiceTypeSetsTheTaxRate();
    void copyIsAnUnsavedDraft();
    void stepRightsGovernTheAuditButton();
    void paymentSettlesTheSuppliersDocuments();
    void goodsPickerShowsStockPerWarehouse();
    void listOpensADocumentAndNavigates();
    void columnLayoutShapesTheGrid();
    void goodsPickerAddsAndChangesGoods();
    void categoryPickerListsOneKind();
    void categoryEditRequiresCodeAndName();

private:
    // Picks the first supplier and the goods at `goodsRows` of the goods picker into lines 0, 1 ...
    void enter(PurchaseStockWindow& window, const QList<int>& goodsRows, lumo::test::DialogScript& script)
    {
        // The handler answers the modal supplier dialog by confirming its current row, which is
        // the first supplier. It has to be registered before pick(), because only the script can
        // close the dialog once it opens.
        script.on(QStringLiteral("frmVendCust"),
                  [](QWidget* dialog) { static_cast<TfrmComJbzl*>(dialog)->btnSelectExitClick(); });
        window.edtGYS->pick();
        for (int i = 0; i < goodsRows.size(); ++i) {
            const int goodsRow = goodsRows[i];
            script.on(QStringLiteral("frmSelectItem"), [goodsRow](QWidget* dialog) {
                auto* picker = static_cast<TfrmSelectItem*>(dialog);
                picker->List().SetRecNo(goodsRow + 1);
                picker->btnOk->click();
            });
            // pickGoods(i) opens the goods picker for line i. The handler registered just above is
            // the one that dialog consumes.
            window.pickGoods(i);
        }
        // If any scripted dialog never opened, its handler is left unused and the check fails
        // here.
        QVERIFY(script.finished());
    }
    void setCell(PurchaseStockWindow& window, int row, int column, const QString& text)
    {
        // The item must already exist at (row, column), since item() returns null for an empty
        // cell. Setting its text is enough for the window to recompute the line amount and footer,
        // as the checks on ColAmount and Footer show.
        window.grdLines->item(row, column)->setText(text);
    }
    // Runs a single-value query on the fixture's store, binding params to the ? placeholders in
    // order.
    QVariant value(const QString& sql, const QVariantList& params = {}) { return m_fx->value(sql, params); }
    // A saved and fully audited document of `kindKey` for supplier `supplier` in warehouse `warehouse`.
    qint64 audited(const QString& kindKey, const QList<double>& quantities, double price, int supplier = 1,
                   int warehouse = 1, int goods = 1)
    {
        // Looks up the kind definition by key. The same kind object is used for the draft, the
        // save and the audit.
        const documents::DocumentKind& kind = documents::documentKind(kindKey);
        // Builds a draft with one line per entry of quantities, each at price for the given goods.
        documents::Document d = DocumentFixture::draft(kind, quantities, price, goods);
        // Supplier and warehouse are written into the master fields GYSID and CKID. Only the
        // payment test relies on a non-default supplier (9), and only the stock test on warehouse
        // 2.
        d.master.insert(QStringLiteral("GYSID"), supplier);
        d.master.insert(QStringLiteral("CKID"), warehouse);
        // The id comes from the saved result. The audit on the next line needs a saved document.
        const qint64 id = documents::saveDocument(m_fx->cn(), kind, d).id;
        // Auditing right after saving means stock and the supplier balance already include this
        // document when the window under test opens. For example, receipts of 100 and 80 leave
        // QMJE at 180.
        documents::auditDocument(m_fx->cn(), kind, id, 0);
        return id;
    }

    // m_fx is owned here and rebuilt for every test by init.
    std::unique_ptr<DocumentFixture> m_fx;
};

// Each row names the window kind key, its master and line tables, and the expected change of the
// supplier's QMJE. The receipt adds the total 33.5 (2 × 10 + 3 × 4.5) and the return subtracts it.
void TestDocumentWindows::enteredSavedAuditedUnaudited_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("masterTable");
    QTest::addColumn<QString>("lineTable");
    QTest::addColumn<double>("owedChange"); // of the supplier, after the audit
    QTest::newRow("purchase receipt") << "frmPurIn"
                                      << "CGSHZB"
                                      << "CGSH" << 33.5;
    QTest::newRow("purchase return") << "frmPurOut"
                                     << "CGTHZB"
                                     << "CGTH" << -33.5;
}

// One document is taken through entry, save, audit and unaudit in the window. After each step the
// test checks both the window's actions and the rows in the store.
void TestDocumentWindows::enteredSavedAuditedUnaudited()
{
    QFETCH(QString, kind);
    QFETCH(QString, masterTable);
    QFETCH(QString, lineTable);
    QFETCH(double, owedChange);
    // The company setting is applied before the window is built.
    m_fx->setCompany(1, false);
    // The lambda re-runs the count every time it is called, so the count before saving and after
    // saving can be compared.
    const auto count = [&] { return value(QStringLiteral("SELECT COUNT(*) FROM %1").arg(masterTable)).toInt(); };
    const int before = count();
    std::unique_ptr<PurchaseStockWindow> made;
    // The kind key picks the concrete window. Both windows are handled through the
    // PurchaseStockWindow base, so the rest of the test is shared by the two data rows.
    if (kind == QLatin1String("frmPurIn"))
        made = std::make_unique<TfrmPurIn>(m_fx->data());
    else
        made = std::make_unique<TfrmPurOut>(m_fx->data());
    PurchaseStockWindow& window = *made;
    lumo::test::DialogScript script;
    enter(window, {0, 1}, script);
    // In Qt, setCurrentIndex does not emit activated, which only fires on user interaction. The
    // test therefore emits activated itself so the window's warehouse handler runs.
    window.cbbCK->setCurrentIndex(1);
    emit window.cbbCK->activated(1);
    window.edtYWY->insert(QStringLiteral("张三"));
    setCell(window, 0, TfrmComDj::ColQuantity, QStringLiteral("2"));
    setCell(window, 0, TfrmComDj::ColPrice, QStringLiteral("10"));
    setCell(window, 1, TfrmComDj::ColQuantity, QStringLiteral("3"));
    setCell(window, 1, TfrmComDj::ColPrice, QStringLiteral("4.5"));
    QCOMPARE(window.grdLines->item(1, TfrmComDj::ColAmount)->text(), QStringLiteral("13.50"));
    QVERIFY(window.Footer->text().contains(QStringLiteral("33.50")));
    QVERIFY(window.aSave->isEnabled());
    QVERIFY(!window.aAudit->isEnabled()); // unsaved changes are saved before an audit

    window.aSave->trigger();
    // QVERIFY2 prints the last message text if any message was shown, so a refused save shows its
    // reason in the failure.
    QVERIFY2(MessageBox::shown().isEmpty(), qPrintable(MessageBox::lastShown().text));
    QCOMPARE(count(), before + 1);
    // A successful save fills Current.id with the new master row's id.
    const qint64 id = window.Current.id;
    QVERIFY(id > 0);
    // The saved number begins with the prefix of the kind definition.
    QVERIFY(window.edtDJBH->text().startsWith(documents::documentKind(kind).prefix));
    // After a successful save the window's FBillMode is "B".
    QCOMPARE(window.FBillMode, QStringLiteral("B"));
    QCOMPARE(value(QStringLiteral("SELECT JE FROM %1 WHERE ID = ?").arg(masterTable), {id}).toDouble(), 33.5);
    QCOMPARE(value(QStringLiteral("SELECT CZY FROM %1 WHERE ID = ?").arg(masterTable), {id}).toString(),
             QStringLiteral("管理员"));
    // Lines are numbered from 1 in entry order. GROUP_CONCAT over the ordered subquery gives
    // "1,2".
    QCOMPARE(value(QStringLiteral("SELECT GROUP_CONCAT(HH) FROM (SELECT HH FROM %1 WHERE ZBID = ? ORDER BY HH)")
                       .arg(lineTable),
                   {id})
                 .toString(),
             QStringLiteral("1,2"));
    // The saved quantities add up to 2 + 3 = 5.
    QCOMPARE(value(QStringLiteral("SELECT SUM(SL) FROM %1 WHERE ZBID = ?").arg(lineTable), {id}).toDouble(), 5.0);
    // With nothing changed since the save, saving is off and auditing is on.
    QVERIFY(!window.aSave->isEnabled());
    QVERIFY(window.aAudit->isEnabled());

    // The supplier's id is read from the picker field, so the balance check needs no fixed
    // supplier id.
    const QVariant supplier = window.edtGYS->id();
    // The lambda reads QMJE fresh on every call, so the same lambda gives the balance before and
    // after each step.
    const auto owed = [&] { return value(QStringLiteral("SELECT QMJE FROM GYS WHERE ID = ?"), {supplier}).toDouble(); };
    const double owedBefore = owed();
    window.aAudit->trigger();
    // The audit moves the supplier's balance by exactly this row's owedChange.
    QCOMPARE(owed(), owedBefore + owedChange);
    QVERIFY2(MessageBox::shown().isEmpty(), qPrintable(MessageBox::lastShown().text));
    QCOMPARE(window.Current.auditLevel, 1);
    // The audit writes one Inv_ItemList row per document line, found by the document number. Two
    // lines give two rows.
    QCOMPARE(
        value(QStringLiteral("SELECT COUNT(*) FROM Inv_ItemList WHERE DJBH = ?"), {window.edtDJBH->text()}).toInt(), 2);
    // An audited document is read-only: no save, no delete, no editing; only the unaudit.
    QVERIFY(!window.aDelete->isEnabled());
    QVERIFY(!window.aAudit->isEnabled());
    QVERIFY(window.aUnaudit->isEnabled());
    // The grid can no longer be edited, and both lines are still shown.
    QCOMPARE(window.grdLines->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(window.grdLines->rowCount(), 2);
    // The auditor label names the current session user.
    QVERIFY(window.lblAuditor->text().contains(QStringLiteral("管理员")));

    // Unaudit undoes all of the audit: the level goes back to 0, the Inv_ItemList rows are
    // removed, the balance returns to its value before the audit, and delete is possible again.
    window.aUnaudit->trigger();
    QCOMPARE(window.Current.auditLevel, 0);
    QCOMPARE(
        value(QStringLiteral("SELECT COUNT(*) FROM Inv_ItemList WHERE DJBH = ?"), {window.edtDJBH->text()}).toInt(), 0);
    QCOMPARE(owed(), owedBefore);
    QVERIFY(window.aDelete->isEnabled());
}

// A rule the store refuses is shown as it stands, and the entry stays in the window.
void TestDocumentWindows::refusalKeepsWhatWasEntered()
{
    // The count before the attempt shows later that the refused save wrote no master row.
    const int before = value(QStringLiteral("SELECT COUNT(*) FROM CGSHZB")).toInt();
    TfrmPurIn window(m_fx->data());
    lumo::test::DialogScript script;
    enter(window, {0}, script);
    window.edtYWY->insert(QStringLiteral("张三"));
    setCell(window, 0, TfrmComDj::ColQuantity, QStringLiteral("1"));
    window.aSave->trigger(); // no warehouse chosen
    // The window shows the store's message text unchanged.
    QCOMPARE(MessageBox::lastShown().text, QStringLiteral("仓库未录入, 请继续录入!"));
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM CGSHZB")).toInt(), before);
    // FCanSave stays true and the entered quantity and goods code remain, so the user can choose a
    // warehouse and save again.
    QVERIFY(window.FCanSave);
    QCOMPARE(window.grdLines->item(0, TfrmComDj::ColQuantity)->text(), QStringLiteral("1"));
    QVERIFY(window.grdLines->item(0, TfrmComDj::ColCode)->text().size() > 0);
}

// A scanned barcode puts its goods, in the quantity given, on the empty last line.
void TestDocumentWindows::barcodeAddsALine()
{
    // The goods code, price and barcode are all read from goods 1, so the test depends on no fixed
    // values of those columns.
    TfrmPurIn window(m_fx->data());
    const QString code = value(QStringLiteral("SELECT BarCode FROM HP WHERE ID = 1")).toString();
    // An unknown barcode only shows the error message and adds no line.
    window.editBarcode->setText(QStringLiteral("no such code"));
    window.editBarcodeEnter();
    QCOMPARE(MessageBox::lastShown().text, QStringLiteral("输入的货品条码不正确，请重新输入！"));
    // editNum is not reset by a scan. The second scan of the same code below also uses quantity 3
    // and starts a new line rather than adding to the first.
    window.editBarcode->setText(code);
    window.editNum->setText(QStringLiteral("3"));
    window.editBarcodeEnter();
    window.editBarcode->setText(code);
    window.editBarcodeEnter();
    QCOMPARE(window.grdLines->rowCount(), 3); // two lines and the empty one
    QCOMPARE(window.grdLines->item(0, TfrmComDj::ColCode)->text(),
             value(QStringLiteral("SELECT BH FROM HP WHERE ID = 1")).toString());
    QCOMPARE(window.grdLines->item(1, TfrmComDj::ColQuantity)->text(), QStringLiteral("3"));
    // The price cell is read with the C locale and must equal the goods' JQJ.
    QCOMPARE(QLocale::c().toDouble(window.grdLines->item(0, TfrmComDj::ColPrice)->text()),
             value(QStringLiteral("SELECT JQJ FROM HP WHERE ID = 1")).toDouble());
    QVERIFY(window.FCanSave);
}

// A document is begun at its date, where the keyboard finds the cursor on opening.
void TestDocumentWindows::opensWithTheCursorInTheDate()
{
    TfrmPurIn window(m_fx->data());
    // showActive shows and activates the window, so the focus check reflects a real opening.
    QVERIFY(lumo::test::showActive(window));
    QCOMPARE(QApplication::focusWidget(), window.edtRQ);
}

// 增值税发票 puts 17% on every line; the amount and the saved total include it.
void TestDocumentWindows::invoiceTypeSetsTheTaxRate()
{
    TfrmPurIn window(m_fx->data());
    // The tax column is visible from the start on a receipt.
    QVERIFY(!window.grdLines->isColumnHidden(TfrmComDj::ColTax));
    lumo::test::DialogScript script;
    enter(window, {0}, script);
    window.cbbCK->setCurrentIndex(1);
    window.edtYWY->insert(QStringLiteral("张三"));
    setCell(window, 0, TfrmComDj::ColQuantity, QStringLiteral("10"));
    setCell(window, 0, TfrmComDj::ColPrice, QStringLiteral("10"));
    // Before an invoice type is chosen, the line's tax rate is 0.
    QCOMPARE(window.grdLines->item(0, TfrmComDj::ColTax)->text(), QStringLiteral("0"));
    // As with the warehouse combo, activated is emitted by hand so the invoice-type handler runs.
    // Combo index 2 is saved as FPLX 3.
    window.cbbFPLX->setCurrentIndex(2);
    emit window.cbbFPLX->activated(2);
    QCOMPARE(window.grdLines->item(0, TfrmComDj::ColTax)->text(), QStringLiteral("17"));
    // The amount includes the rate: 10 × 10 × 1.17 = 117.00.
    QCOMPARE(window.grdLines->item(0, TfrmComDj::ColAmount)->text(), QStringLiteral("117.00"));
    window.aSave->trigger();
    QVERIFY2(MessageBox::shown().isEmpty(), qPrintable(MessageBox::lastShown().text));
    // SQLite turns the real JE into the text "117.0" when concatenating.
    QCOMPARE(value(QStringLiteral("SELECT JE || '/' || FPLX FROM CGSHZB WHERE ID = ?"), {window.Current.id}).toString(),
             QStringLiteral("117.0/3"));
    // The rate is still shown after the save reloads the lines.
    QCOMPARE(window.grdLines->item(0, TfrmComDj::ColTax)->text(), QStringLiteral("17"));
    // A return carries its tax rate too, typed on the line.
    TfrmPurOut back(m_fx->data());
    // The return window also keeps its tax column visible.
    QVERIFY(!back.grdLines->isColumnHidden(TfrmComDj::ColTax));
}

// 复制单据 gives a new draft of the current user with the lines, saved only when saved.
void TestDocumentWindows::copyIsAnUnsavedDraft()
{
    // An audited receipt with two lines at 10 serves as the source of the copy.
    const qint64 id = audited(documents::kPurchaseReceipt, {2, 3}, 10.0);
    const int before = value(QStringLiteral("SELECT COUNT(*) FROM CGSHZB")).toInt();
    // Switching the session user after the source is saved shows that the copy is stamped with the
    // user who copies it.
    settings().CurrentUserName = QStringLiteral("王五");
    TfrmPurIn window(m_fx->data());
    // Copying from a window still in insert mode with no document open is refused with a message.
    window.Menu_CopyBillClick();
    QCOMPARE(MessageBox::lastShown().text, QStringLiteral("单据处于插入状态，不能复制！"));
    window.openDocument(id);
    window.Menu_CopyBillClick();
    // The copy has no id, no audit level and no number, so it is a new draft.
    QCOMPARE(window.Current.id, 0);
    QCOMPARE(window.Current.auditLevel, 0);
    QVERIFY(window.edtDJBH->text().isEmpty());
    QVERIFY(window.lblMaker->text().contains(QStringLiteral("王五")));
    // Three rows: the two copied lines and the empty last line.
    QCOMPARE(window.grdLines->rowCount(), 3);
    // Copying alone writes nothing to the store.
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM CGSHZB")).toInt(), before);
    QVERIFY(window.aSave->isEnabled());
    window.aSave->trigger();
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM CGSHZB")).toInt(), before + 1);
    // Once saved, the copy has the new user as operator and uFlag 0.
    QCOMPARE(
        value(QStringLiteral("SELECT CZY || '/' || uFlag FROM CGSHZB WHERE ID = ?"), {window.Current.id}).toString(),
        QStringLiteral("王五/0"));
}

// A user whose groups grant only the first audit step cannot give the second.
void TestDocumentWindows::stepRightsGovernTheAuditButton()
{
    m_fx->setCompany(2, false);
    // Group 77 is granted Insert, Auditing1 and UnAudit on mnuCgsh. It has no Delete item and no
    // second audit step.
    m_fx->run(QStringLiteral("INSERT INTO Sys_GroupFuncRight (CompanyCode, UserGroupNo, FuncNodeNo, ObjectName, "
                             "FuncItems) VALUES ('LUMO', 77, '1', 'mnuCgsh', 'Insert,Auditing1,UnAudit')"));
    TSystemFunctionRight& rights = SystemFunctionRight();
    // UserGroups takes a parenthesised list of group numbers.
    rights.UserCode = QStringLiteral("CASH");
    rights.UserGroups = QStringLiteral("(77)");
    const qint64 id = m_fx->save(documents::kPurchaseReceipt, {1}).id;
    TfrmPurIn window(m_fx->data());
    // The groups are cleared after the window is built, yet auditing is still allowed below. The
    // test expects the window to keep the rights it read when it was constructed.
    rights.UserGroups.clear();
    window.openDocument(id);
    QVERIFY(window.aAudit->isEnabled());
    QVERIFY(!window.aDelete->isEnabled()); // no Delete item
    window.aAudit->trigger();
    QCOMPARE(window.Current.auditLevel, 1);
    // After the first step, the audit action's caption becomes the second step's caption. The
    // action is disabled because the group lacks that step.
    QCOMPARE(window.aAudit->text(), QStringLiteral("二审"));
    QVERIFY(!window.aAudit->isEnabled());
    QVERIFY(window.aUnaudit->isEnabled());
}

// The payment lists what is still open on the supplier's audited receipts, spreads the settled
// amount over them in order, and moves the supplier's balance when audited.
void TestDocumentWindows::paymentSettlesTheSuppliersDocuments()
{
    m_fx->setCompany(1, false);
    // Supplier 9 starts with a zero balance, so QMJE shows only what this test's documents add and
    // remove.
    m_fx->run(QStringLiteral("INSERT INTO GYS (ID, BH, MC, QMJE, ZT) VALUES (9, '0009', '测试供应商', 0, 0)"));
    const qint64 first = audited(documents::kPurchaseReceipt, {10}, 10.0, 9); // 100.00
    const qint64 second = audited(documents::kPurchaseReceipt, {8}, 10.0, 9); // 80.00
    const auto owed = [&] { return value(QStringLiteral("SELECT QMJE FROM GYS WHERE ID = 9")).toDouble(); };
    // The two audited receipts, 100 and 80, raise the supplier's balance to 180.
    QCOMPARE(owed(), 180.0);

    TfrmCgfk window(m_fx->data());
    QCOMPARE(window.grdLines->rowCount(), 0);
    // Fetching the open documents with no supplier chosen only shows a message.
    window.aReferExecute();
    QCOMPARE(MessageBox::lastShown().text, QStringLiteral("请先录入供应商资料。"));
    window.edtGYS->set(9, QStringLiteral("测试供应商"));
    // Emitting changed runs the window's load of the supplier's open receipts: one row per
    // receipt, with the total still due in edtYFJE.
    emit window.edtGYS->changed();
    QCOMPARE(window.grdLines->rowCount(), 2);
    QCOMPARE(window.grdLines->item(0, TfrmCgfk::PayOpen)->text(), QStringLiteral("100.00"));
    QCOMPARE(window.edtYFJE->text(), QStringLiteral("180.00"));
    // Before any spreading, each row's amount to pay now is its full open amount, here 80.00 on
    // the second receipt.
    QCOMPARE(window.grdLines->item(1, TfrmCgfk::PayNow)->text(), QStringLiteral("80.00"));

    window.edtYFJE->setText(QStringLiteral("150"));
    // The amount due is lowered to 150. aZdfk then spreads it over the rows in order: 100 settles
    // the first receipt fully and the remaining 50 goes to the second.
    emit window.edtYFJE->editingFinished();
    window.aZdfk->trigger();
    QCOMPARE(window.grdLines->item(0, TfrmCgfk::PayNow)->text(), QStringLiteral("100.00"));
    QCOMPARE(window.grdLines->item(1, TfrmCgfk::PayNow)->text(), QStringLiteral("50.00"));
    window.edtFKJE->setText(QStringLiteral("145"));
    emit window.edtFKJE->editingFinished();
    // Paying 145 against 150 due leaves a discount of 150 − 145 = 5.00 in edtZKJE.
    QCOMPARE(window.edtZKJE->text(), QStringLiteral("5.00"));

    window.aSave->trigger();
    // A payment with no settlement method is refused.
    QCOMPARE(MessageBox::lastShown().text, QStringLiteral("结算方式不能为空！"));
    window.cbbSFKFS->setCurrentIndex(1);
    emit window.cbbSFKFS->activated(1);
    // Choosing a settlement method selects that method's own account in cbbZH.
    QCOMPARE(window.cbbZH->currentData().toInt(), 1); // the method's own account
    // Clearing the messages leaves the check two lines below to look at this save alone.
    MessageBox::clearShown();
    window.aSave->trigger();
    QVERIFY2(MessageBox::shown().isEmpty(), qPrintable(MessageBox::lastShown().text));
    const qint64 id = window.Current.id;
    QVERIFY(id > 0);
    // The master row stores the amount due, the amount paid and the discount as reals: 150/145/5.
    QCOMPARE(
        value(QStringLiteral("SELECT YFJE || '/' || FKJE || '/' || ZKJE FROM CGFKZB WHERE ID = ?"), {id}).toString(),
        QStringLiteral("150.0/145.0/5.0"));
    // One line per receipt in HH order, each holding its receipt id and settled amount: 100 on the
    // first and 50 on the second.
    QCOMPARE(value(QStringLiteral("SELECT GROUP_CONCAT(DDID || ':' || FKJE) FROM (SELECT * FROM CGFK WHERE ZBID = ? "
                                  "ORDER BY HH)"),
                   {id})
                 .toString(),
             QStringLiteral("%1:100.0,%2:50.0").arg(first).arg(second));

    window.aAudit->trigger();
    QCOMPARE(window.Current.auditLevel, 1);
    // The audit lowers the balance by the 150 due, not by the 145 paid, so the discount also
    // counts as settled: 180 − 150 = 30.
    QCOMPARE(owed(), 30.0);
    // What is left open: 30.00 of the second receipt only.
    TfrmCgfk next(m_fx->data());
    next.edtGYS->set(9, QStringLiteral("测试供应商"));
    emit next.edtGYS->changed();
    // The first receipt is fully settled and no longer listed. The second shows 50.00 already paid
    // and 30.00 still due.
    QCOMPARE(next.grdLines->rowCount(), 1);
    QCOMPARE(next.grdLines->item(0, TfrmCgfk::PayPaid)->text(), QStringLiteral("50.00"));
    QCOMPARE(next.edtYFJE->text(), QStringLiteral("30.00"));

    // 付款过程 of the second receipt lists this payment's 50.00 of it; 查看购进单 on the first
    // line opens the first receipt to look at.
    TfrmPurIn receipt(m_fx->data());
    receipt.openDocument(second);
    lumo::test::DialogScript script;
    QStringList history;
    // The handler reads the history grid's columns 0 and 3 as number/amount before the dialog
    // closes.
    script.on(QStringLiteral("frmFkgc"), [&history](QWidget* dialog) {
        auto* grid = static_cast<TfrmFkgc*>(dialog)->grdHistory;
        for (int row = 0; row < grid->rowCount(); ++row)
            history << grid->item(row, 0)->text() + QLatin1Char('/') + grid->item(row, 3)->text();
    });
    receipt.aFkgc->trigger();
    // Exactly one entry: this payment's number with the 50.00 it settled on the second receipt.
    QCOMPARE(history, QStringList{window.Current.number + QStringLiteral("/50.00")});
    qint64 shown = 0;
    // The receipt opened from the payment is read-only. It cannot be saved or moved to a next
    // document.
    script.on(QStringLiteral("frmPurIn"), [&shown](QWidget* dialog) {
        auto* opened = static_cast<TfrmPurIn*>(dialog);
        shown = opened->Current.id;
        QVERIFY(!opened->aSave->isEnabled());
        QVERIFY(!opened->aNext->isEnabled());
    });
    // With the payment's current row at 0, aCKGJD opens the first receipt.
    window.aCKGJD->trigger();
    QVERIFY(script.finished());
    QCOMPARE(shown, first);

    window.aUnaudit->trigger();
    QCOMPARE(window.Current.auditLevel, 0);
    // Unauditing the payment restores the full 180 owed.
    QCOMPARE(owed(), 180.0);
}

// The goods picker: active goods only, the typed code as a condition of its own, the stock of
// the current goods in each warehouse, and 全添到单据 filling lines in order.
void TestDocumentWindows::goodsPickerShowsStockPerWarehouse()
{
    // Goods 1 gets 6 in warehouse 1 and 4 in warehouse 2 through two audited receipts.
    audited(documents::kPurchaseReceipt, {6}, 10.0, 1, 1, 1);
    audited(documents::kPurchaseReceipt, {4}, 10.0, 1, 2, 1);
    const QString code = value(QStringLiteral("SELECT BH FROM HP WHERE ID = 1")).toString();
    // An inactive goods whose code starts like goods 1's, and whose name matches too.
    m_fx->run(QStringLiteral("UPDATE HP SET ZT = 0, BH = ? || 'X', ZJM = ? WHERE ID = 2"), {code, code});

    QList<QVariantMap> added;
    // The callback collects each goods the picker adds, in the order it adds them.
    TfrmSelectItem picker(m_fx->data(), [&added](const QVariantMap& goods) { added.append(goods); });
    picker.startWith(code);
    // Only goods 1 is listed. Goods 2 matches the typed code by both BH and ZJM but is inactive
    // (ZT = 0).
    QCOMPARE(picker.List().RecordCount(), 1);
    QCOMPARE(picker.currentGoods().value(QStringLiteral("ID")).toInt(), 1);
    QMap<QString, QString> stock;
    // Stock grid column 0 holds the warehouse name and column 1 the quantity, mapped here by name.
    for (int row = 0; row < picker.grdStock->rowCount(); ++row)
        stock.insert(picker.grdStock->item(row, 0)->text(), picker.grdStock->item(row, 1)->text());
    QCOMPARE(stock.value(QStringLiteral("二号仓")), QStringLiteral("4"));
    QCOMPARE(stock.value(value(QStringLiteral("SELECT MC FROM CK WHERE ID = 1")).toString()), QStringLiteral("6"));
    // A quote in the search is text, not SQL.
    picker.startWith(QStringLiteral("' OR 1=1 --"));
    // The quote is matched as text, so nothing is listed and OK cannot be pressed.
    QCOMPARE(picker.List().RecordCount(), 0);
    QVERIFY(!picker.btnOk->isEnabled());

    // With CbItem checked, the list is no longer limited to the search, so more than three goods
    // are listed.
    picker.CbItem->setChecked(true);
    const int listed = picker.List().RecordCount();
    QVERIFY(listed > 3);
    // Adding all passes every listed record to the callback in BH order. Inactive goods 2 is never
    // among them.
    picker.btnOK_AlldsHelpClick();
    QCOMPARE(added.size(), listed);
    QVERIFY(added.first().value(QStringLiteral("BH")).toString() < added.last().value(QStringLiteral("BH")).toString());
    for (const QVariantMap& goods : added)
        QVERIFY(goods.value(QStringLiteral("ID")).toInt() != 2);

    // In the window, the goods added one after the other fill the lines in turn.
    TfrmPurIn window(m_fx->data());
    lumo::test::DialogScript script;
    script.on(QStringLiteral("frmSelectItem"), [](QWidget* dialog) {
        auto* p = static_cast<TfrmSelectItem*>(dialog);
        p->CbItem->setChecked(true);
        p->List().SetRecNo(1);
        p->btnOk_All->click();
        p->List().SetRecNo(2);
        p->btnOk_All->click();
        p->btnOk->click(); // the goods just added: nothing more
    });
    // From the keyboard, as in every picker field.
    window.grdLines->setCurrentCell(0, TfrmComDj::ColCode);
    // F4 on the code cell opens the goods picker, as in the other picker fields.
    QTest::keyClick(window.grdLines, Qt::Key_F4);
    QVERIFY(script.finished());
    // Two filled lines plus the empty last line.
    QCOMPARE(window.grdLines->rowCount(), 3);
    QVERIFY(!window.grdLines->item(1, TfrmComDj::ColName)->text().isEmpty());
    QVERIFY(window.grdLines->item(2, TfrmComDj::ColName)->text().isEmpty());
}

// The list shows the documents of the chosen kind and state and opens one in its window,
// where 前单/后单 move through the listed documents.
void TestDocumentWindows::listOpensADocumentAndNavigates()
{
    m_fx->setCompany(1, false);
    // One draft and one audited receipt, both on the fixture's date.
    const qint64 first = m_fx->save(documents::kPurchaseReceipt, {1}).id;
    const qint64 second = audited(documents::kPurchaseReceipt, {2}, 10.0);
    TfrmDjList list(m_fx->data());
    // Both ends of the date range are set to the fixture's date, so both documents fall inside it.
    list.dtpFrom->setDate(QDate::fromString(DocumentFixture::kDate, Qt::ISODate));
    list.dtpTo->setDate(QDate::fromString(DocumentFixture::kDate, Qt::ISODate));
    list.btnFindClick();
    QCOMPARE(list.grdList->rowCount(), 2);
    // Column 4 holds the state text. The draft is listed first and the audited receipt second.
    QCOMPARE(list.grdList->item(0, 4)->text(), documents::texts::draft);
    QCOMPARE(list.grdList->item(1, 4)->text(), documents::texts::audited);
    // State index 2 limits the list to audited documents. Index 0 lists all again before the
    // document is opened.
    list.cbbState->setCurrentIndex(2); // 已审核
    list.btnFindClick();
    QCOMPARE(list.grdList->rowCount(), 1);
    list.cbbState->setCurrentIndex(0);
    list.btnFindClick();

    lumo::test::DialogScript script;
    QList<qint64> seen;
    bool priorAtFirst = true;
    script.on(QStringLiteral("frmPurIn"), [&](QWidget* dialog) {
        auto* window = static_cast<TfrmComDj*>(dialog);
        seen << window->Current.id;
        // At the first listed document the prior action is disabled.
        priorAtFirst = window->aPrior->isEnabled();
        window->aNext->trigger();
        seen << window->Current.id;
        // After moving to the second, last listed document, next is disabled and the state label
        // reads audited.
        QVERIFY(!window->aNext->isEnabled());
        QCOMPARE(window->lblState->text(), documents::texts::audited);
    });
    list.openRow(0);
    QVERIFY(script.finished());
    QCOMPARE(seen, (QList<qint64>{first, second}));
    QVERIFY(!priorAtFirst);
}

// The saved layout of the kind's object name renames, resizes, hides and orders the line grid's
// columns; print and export show the columns the layout prints; 格式 edits it and the grid
// follows at once, and 恢复 gives back the grid as built.
void TestDocumentWindows::columnLayoutShapesTheGrid()
{
    // Each call inserts one layout row for object mnuCgsh: caption, width, shown on screen,
    // printed, and position XH.
    const auto layoutRow = [this](const QString& field, const QString& caption, int width, bool shown, bool printed,
                                  int position) {
        m_fx->run(QStringLiteral("INSERT INTO TableColumns (TableName, FieldName, FieldCaption, Width, IsShow, "
                                 "PrintIsShow, XH) VALUES ('mnuCgsh', ?, ?, ?, ?, ?, ?)"),
                  {field, caption, width, shown, printed, position});
    };
    // The name column is shown but not printed, at position 1. Its width 0 does not hide it.
    layoutRow(QStringLiteral("aPM"), QStringLiteral("品名"), 0, true, false, 1);
    layoutRow(QStringLiteral("dj"), QStringLiteral("进价"), 123, true, true, 2);
    // The unit column is hidden on screen but printed, at position 3.
    layoutRow(QStringLiteral("aDW"), QStringLiteral("单位"), 60, false, true, 3);
    // The grid still builds and every check below passes with this unknown field in the layout.
    layoutRow(QStringLiteral("NoSuchField"), QStringLiteral("无"), 50, true, true, 4);

    TfrmPurIn window(m_fx->data());
    // The window is shown so the header's order and widths apply.
    window.show();
    QTableWidget* grid = window.grdLines;
    QHeaderView* header = grid->horizontalHeader();
    const auto title = [grid](int column) { return grid->horizontalHeaderItem(column)->text(); };
    QCOMPARE(header->logicalIndex(0), int(TfrmComDj::ColName));
    QCOMPARE(title(TfrmComDj::ColName), QStringLiteral("品名"));
    QCOMPARE(header->logicalIndex(1), int(TfrmComDj::ColPrice));
    QCOMPARE(title(TfrmComDj::ColPrice), QStringLiteral("进价"));
    QCOMPARE(header->sectionSize(TfrmComDj::ColPrice), 123);
    QVERIFY(grid->isColumnHidden(TfrmComDj::ColUnit));
    // The hidden unit column keeps visual index 2, so the code column follows at visual index 3.
    QCOMPARE(header->logicalIndex(3), int(TfrmComDj::ColCode));

    window.setLineGoods(0, {{QStringLiteral("ID"), 1},
                            {QStringLiteral("BH"), QStringLiteral("G1")},
                            {QStringLiteral("PM"), QStringLiteral("面粉")},
                            {QStringLiteral("DW"), QStringLiteral("袋")},
                            {QStringLiteral("JJ"), 5}});
    // Print and export: the unit prints although hidden on screen, the name does not.
    QStringList printed;
    // ModalRunner replaces the run of the print dialog. The handler records the headers as
    // tableFromGrid builds them and rejects the dialog; the runner is reset after the call.
    lumo::client::ModalRunner::set([&](QDialog&) {
        printed = tableFromGrid(grid, QString()).headers;
        return int(QDialog::Rejected);
    });
    window.aPrintExecute();
    lumo::client::ModalRunner::set({});
    // Printed columns follow the layout's print flags: price, unit, then code. The unit is
    // included though hidden on screen, and the name is left out.
    QCOMPARE(printed.mid(0, 3),
             (QStringList{QStringLiteral("进价"), QStringLiteral("单位"), QStringLiteral("货品编号")}));
    QVERIFY(!printed.contains(QStringLiteral("品名")));
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("lines.csv"));
    // The next file dialog returns this path, so the export writes the CSV without asking.
    FileDialog::setNextAnswer(csv, 1);
    window.Menu_ExportExcelClick();
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString exported = QString::fromUtf8(file.readAll());
    QVERIFY(exported.contains(QStringLiteral("单位")));
    QVERIFY(exported.contains(QStringLiteral("袋")));
    QVERIFY(!exported.contains(QStringLiteral("品名")));
    // Printing and exporting leave the screen columns as they were.
    QVERIFY(grid->isColumnHidden(TfrmComDj::ColUnit));
    QVERIFY(!grid->isColumnHidden(TfrmComDj::ColName));

    // 格式: a caption changed in the dialog shows at once.
    lumo::test::DialogScript script;
    // The handler edits the aPM caption in the dialog's dataset and confirms. The window applies
    // the new caption at once.
    script.on(QStringLiteral("frmTableColumnsEdit"), [](QWidget* dialog) {
        auto* edit = static_cast<TfrmTableColumnsEdit*>(dialog);
        ClientDataSet& columns = *edit->EditDataSet;
        QVERIFY(columns.Locate(QStringLiteral("FieldName"), QStringLiteral("aPM")));
        columns.Edit();
        columns.FieldByName(QStringLiteral("FieldCaption")).SetAsString(QStringLiteral("货品"));
        columns.Post();
        edit->btnOk_New->click();
    });
    window.aFormatExecute();
    QCOMPARE(title(TfrmComDj::ColName), QStringLiteral("货品"));
    // 恢复: the grid as built, and the dialog then seeds the layout from it.
    script.on(QStringLiteral("frmTableColumnsEdit"),
              [](QWidget* dialog) { static_cast<TfrmTableColumnsEdit*>(dialog)->btnRestore->click(); });
    window.aFormatExecute();
    QVERIFY(script.finished());
    // Restore removes every saved layout row for mnuCgsh.
    QCOMPARE(m_fx->count(QStringLiteral("SELECT COUNT(*) FROM TableColumns WHERE TableName = 'mnuCgsh'")), 0);
    // The grid returns to its built order, caption, visibility and widths.
    QCOMPARE(header->logicalIndex(0), int(TfrmComDj::ColCode));
    QCOMPARE(title(TfrmComDj::ColName), QStringLiteral("货品名称"));
    QVERIFY(!grid->isColumnHidden(TfrmComDj::ColUnit));
    QVERIFY(header->sectionSize(TfrmComDj::ColPrice) != 123);
    // Confirming the dialog after restore seeds a full layout from the built grid: seven fields in
    // built order.
    script.on(QStringLiteral("frmTableColumnsEdit"),
              [](QWidget* dialog) { static_cast<TfrmTableColumnsEdit*>(dialog)->btnOk_New->click(); });
    window.aFormatExecute();
    QCOMPARE(m_fx->value(QStringLiteral("SELECT GROUP_CONCAT(FieldName, ',') FROM (SELECT FieldName FROM TableColumns "
                                        "WHERE TableName = 'mnuCgsh' ORDER BY XH)"))
                 .toString(),
             QStringLiteral("aBH,aPM,aDW,SL,DJ,NSL,cJE"));
}

// 增加 in the goods picker opens the goods dialog; the goods saved is listed and current even
// when the search shown would not list it, and 修改 changes the goods the list stands on.
void TestDocumentWindows::goodsPickerAddsAndChangesGoods()
{
    // With no callback the picker is used only to list, add and change goods.
    TfrmSelectItem picker(m_fx->data(), {});
    picker.startWith(QStringLiteral("no such code"));
    QCOMPARE(picker.List().RecordCount(), 0);
    // With no goods listed, adding is still possible but deleting is not.
    QVERIFY(picker.btnNew->isEnabled());
    QVERIFY(!picker.btnDel->isEnabled());
    lumo::test::DialogScript script;
    // The handler enters a name, category and unit in the goods dialog, then saves.
    script.on(QStringLiteral("frmItemEdit"), [](QWidget* dialog) {
        auto* edit = static_cast<TfrmItemEdit*>(dialog);
        type(edit->RzDBEdit_Name, QStringLiteral("新到面粉"));
        edit->RzDBEdit_NameExit();
        edit->setCategory(QStringLiteral("1"), QStringLiteral("某类"));
        edit->DW->setCurrentText(QStringLiteral("袋"));
        edit->btnOk_NewClick();
    });
    picker.btnNew->click();
    // The new goods becomes current although the typed search would not list it. The list is
    // widened and the search field emptied.
    const QVariantMap added = picker.currentGoods();
    QCOMPARE(added.value(QStringLiteral("PM")).toString(), QStringLiteral("新到面粉"));
    QVERIFY(picker.List().RecordCount() > 1);
    QVERIFY(picker.EditItemNo->text().isEmpty());
    // The grid stands on it, in a column it shows (a hidden one would not scroll there).
    QCOMPARE(picker.DBGrid1->currentIndex().row(), picker.List().RecNo() - 1);
    // The current cell must be in a visible column, because the grid would not scroll to a hidden
    // one.
    QVERIFY(!picker.DBGrid1->isColumnHidden(picker.DBGrid1->currentIndex().column()));
    const QVariant id = added.value(QStringLiteral("ID"));

    // The dialog opens on the current goods. RzDBEdit7 is saved as the goods' JJ, as the query
    // below shows.
    script.on(QStringLiteral("frmItemEdit"), [](QWidget* dialog) {
        auto* edit = static_cast<TfrmItemEdit*>(dialog);
        QCOMPARE(edit->RzDBEdit_Name->text(), QStringLiteral("新到面粉"));
        type(edit->RzDBEdit_Name, QStringLiteral("精制面粉"));
        type(edit->RzDBEdit7, QStringLiteral("7.5"));
        edit->btnOk_NewClick();
    });
    picker.btnModify->click();
    QVERIFY(script.finished());
    // After the change the picker still stands on the same goods, in the grid and in the list, now
    // with the new name.
    QCOMPARE(picker.currentGoods().value(QStringLiteral("ID")), id);
    QCOMPARE(picker.DBGrid1->currentIndex().row(), picker.List().RecNo() - 1);
    QCOMPARE(picker.currentGoods().value(QStringLiteral("PM")).toString(), QStringLiteral("精制面粉"));
    QCOMPARE(value(QStringLiteral("SELECT PM || '|' || JJ FROM HP WHERE ID = ?"), {id}).toString(),
             QStringLiteral("精制面粉|7.5"));
    QCOMPARE(MessageBox::shown().size(), 0);

    // Without the goods list among the user's menus the picker only picks.
    SystemFunctionRight().UserCode = QStringLiteral("U1");
    SystemFunctionRight().EnabledMenus.clear();
    TfrmSelectItem clerk(m_fx->data(), {});
    QVERIFY(!clerk.btnNew->isEnabled());
    QVERIFY(!clerk.btnModify->isEnabled());
}

// Captioned for income or expenses the category picker lists that kind only, whatever the cell
// held; the plain caption lists both.
void TestDocumentWindows::categoryPickerListsOneKind()
{
    // Adds an income category (SRL 1) and an expense category (SRL 0) next to the expense category
    // with code 01 that the expected lists also show.
    m_fx->run(QStringLiteral("INSERT INTO SRZCLB (ID, BH, MC, SRL) VALUES (2, '02', '租金收入', 1), "
                             "(3, '03', '办公用品', 0)"));
    // Each case pairs a window caption with the names expected, in list order.
    const QList<QPair<QString, QStringList>> cases = {
        {srzclb::kIncomeCaption, {QStringLiteral("租金收入")}},
        {srzclb::kExpenseCaption, {QStringLiteral("水电费"), QStringLiteral("办公用品")}},
        {srzclb::kCaption, {QStringLiteral("水电费"), QStringLiteral("租金收入"), QStringLiteral("办公用品")}},
    };
    for (const auto& [caption, names] : cases) {
        TfrmSrzclbHelp picker(m_fx->data());
        picker.setWindowTitle(caption);
        // The cell holds an expense code, yet the income picker still lists income only. The
        // caption decides the kind, not the text.
        picker.Edit1->setText(QStringLiteral("01")); // the code of an expense category
        picker.show();
        QStringList listed;
        for (picker.List().First(); !picker.List().Eof(); picker.List().Next())
            listed << picker.List().FieldByName(QStringLiteral("MC")).AsString();
        QCOMPARE(listed, names);
        // The find button is hidden in every case.
        QVERIFY(!picker.btnFind->isVisible());
    }
    TfrmSrzclbHelp picker(m_fx->data());
    picker.setWindowTitle(srzclb::kIncomeCaption);
    picker.show();
    // OK takes the current record, the first and only income category, and fills Chosen, ResultID
    // and ResultMC.
    picker.btnOkClick();
    QVERIFY(picker.Chosen);
    QCOMPARE(picker.ResultID, QStringLiteral("2"));
    QCOMPARE(picker.ResultMC, QStringLiteral("租金收入"));
}

// 增加 from the income list makes an income category with code and name required and the code
// unique; 修改 can move it to expenses; 删除 keeps categories the documents use.
void TestDocumentWindows::categoryEditRequiresCodeAndName()
{
    TfrmSrzclbHelp income(m_fx->data());
    income.setWindowTitle(srzclb::kIncomeCaption);
    income.show();
    // At the start no income category exists.
    QCOMPARE(income.List().RecordCount(), 0);
    lumo::test::DialogScript script;
    script.on(QStringLiteral("frmSrzclbEdit"), [](QWidget* dialog) {
        auto* edit = static_cast<TfrmSrzclbEdit*>(dialog);
        // Opened from the income list, the dialog starts as income with a code already filled in.
        QVERIFY(edit->rbIncome->isChecked());
        QVERIFY(!edit->RzDBEdit_BH->text().isEmpty()); // numbered from the table
        // A save with no name is refused and the dialog stays open.
        edit->btnOk_NewClick();
        QCOMPARE(MessageBox::lastShown().text, QStringLiteral("'名称'未录入, 请继续录入!"));
        QVERIFY(edit->isVisible());
        type(edit->RzDBEdit_MC, QStringLiteral("利息收入"));
        type(edit->RzDBEdit_BH, QStringLiteral("01")); // the expense category's code
        // Code 01 is already used by an expense category, so the save is refused and the dialog
        // stays open.
        edit->btnOk_NewClick();
        QVERIFY(MessageBox::lastShown().text.contains(QStringLiteral("不能重复")));
        QVERIFY(edit->isVisible());
        type(edit->RzDBEdit_BH, QStringLiteral("11"));
        type(edit->RzDBEdit_BZ, QStringLiteral("银行利息"));
        edit->btnOk_NewClick();
    });
    income.btnNewClick();
    QVERIFY(script.finished());
    QCOMPARE(income.List().RecordCount(), 1);
    QCOMPARE(income.List().FieldByName(QStringLiteral("MC")).AsString(), QStringLiteral("利息收入"));
    const QVariant id = income.List().FieldByName(QStringLiteral("ID")).Value();
    // The stored code, kind (SRL 1 for income) and note are exactly those entered.
    QCOMPARE(value(QStringLiteral("SELECT BH || '|' || SRL || '|' || BZ FROM SRZCLB WHERE ID = ?"), {id}).toString(),
             QStringLiteral("11|1|银行利息"));

    script.on(QStringLiteral("frmSrzclbEdit"), [](QWidget* dialog) {
        auto* edit = static_cast<TfrmSrzclbEdit*>(dialog);
        QVERIFY(edit->rbIncome->isChecked());
        // Switching to expense and saving sets SRL to 0, so the category leaves the income list.
        edit->rbExpense->click();
        edit->btnOk_NewClick();
    });
    income.btnModifyClick();
    QVERIFY(script.finished());
    QCOMPARE(value(QStringLiteral("SELECT SRL FROM SRZCLB WHERE ID = ?"), {id}).toInt(), 0);
    QCOMPARE(income.List().RecordCount(), 0);

    // The expense category a saved expense document uses stays; the one just moved goes.
    m_fx->save(QStringLiteral("frmFykz"), {1});
    TfrmSrzclbHelp expenses(m_fx->data());
    expenses.setWindowTitle(srzclb::kExpenseCaption);
    expenses.show();
    QVERIFY(expenses.List().Locate(QStringLiteral("BH"), QStringLiteral("01")));
    // The next confirmation answers Yes, so the delete goes ahead to the store.
    MessageBox::setNextAnswer(QMessageBox::Yes);
    expenses.btnDelClick();
    // The store refuses to delete the category in use, the failure is shown under this title, and
    // its row stays.
    QCOMPARE(MessageBox::lastShown().title, QStringLiteral("资料删除失败"));
    QCOMPARE(m_fx->count(QStringLiteral("SELECT COUNT(*) FROM SRZCLB WHERE ID = 1")), 1);
    QVERIFY(expenses.List().Locate(QStringLiteral("ID"), id));
    MessageBox::setNextAnswer(QMessageBox::Yes);
    expenses.btnDelClick();
    QCOMPARE(m_fx->count(QStringLiteral("SELECT COUNT(*) FROM SRZCLB WHERE ID = ?"), {id}), 0);
    // The unused, moved category is deleted, leaving only code 01 in the expense list.
    QCOMPARE(expenses.List().RecordCount(), 1);
}

// QTEST_MAIN builds the QApplication and runs every slot. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestDocumentWindows)
#include "test_document_windows.moc"
