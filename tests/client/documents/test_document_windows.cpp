// The document windows over the store, headless against a real server: a purchase receipt is
// entered through its pickers, saved, audited and unaudited; a payment settles a supplier's
// receipts; the goods picker shows stock per warehouse; the list opens a document.
#include "dialog_script.h"
#include "document_fixture.h"

#include "client/documents/ui/document_list_window.h"
#include "client/documents/ui/payment_window.h"
#include "client/documents/ui/purchase_windows.h"
#include "client/documents/ui/select_item.h"
#include "client/masterdata/parties/party_windows.h"
#include "client/rights/global.h"
#include "client/session/client_dataset.h"
#include "client/session/client_settings.h"
#include "client/ui/message_box.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include <memory>

using namespace lumo::client;

class TestDocumentWindows : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_fx = std::make_unique<DocumentFixture>();
        settings().CurrentUserName = QStringLiteral("管理员");
        SystemFunctionRight().UserCode = QStringLiteral("SYS");
        MessageBox::setAutoAnswer(true);
        MessageBox::clearShown();
    }
    void cleanup() { m_fx.reset(); }

    void enteredSavedAuditedUnaudited_data();
    void enteredSavedAuditedUnaudited();
    void refusalKeepsWhatWasEntered();
    void barcodeAddsALine();
    void invoiceTypeSetsTheTaxRate();
    void copyIsAnUnsavedDraft();
    void stepRightsGovernTheAuditButton();
    void paymentSettlesTheSuppliersDocuments();
    void goodsPickerShowsStockPerWarehouse();
    void listOpensADocumentAndNavigates();

private:
    // Picks the first supplier and the goods at `goodsRows` of the goods picker into lines 0, 1 ...
    void enter(PurchaseStockWindow& window, const QList<int>& goodsRows, lumo::test::DialogScript& script)
    {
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
            window.pickGoods(i);
        }
        QVERIFY(script.finished());
    }
    void setCell(PurchaseStockWindow& window, int row, int column, const QString& text)
    {
        window.grdLines->item(row, column)->setText(text);
    }
    QVariant value(const QString& sql, const QVariantList& params = {}) { return m_fx->value(sql, params); }
    // A saved and fully audited document of `kindKey` for supplier `supplier` in warehouse `warehouse`.
    qint64 audited(const QString& kindKey, const QList<double>& quantities, double price, int supplier = 1,
                   int warehouse = 1, int goods = 1)
    {
        const documents::DocumentKind& kind = documents::documentKind(kindKey);
        documents::Document d = DocumentFixture::draft(kind, quantities, price, goods);
        d.master.insert(QStringLiteral("GYSID"), supplier);
        d.master.insert(QStringLiteral("CKID"), warehouse);
        const qint64 id = documents::saveDocument(m_fx->cn(), kind, d).id;
        documents::auditDocument(m_fx->cn(), kind, id, 0, QStringLiteral("管理员"));
        return id;
    }

    std::unique_ptr<DocumentFixture> m_fx;
};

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

void TestDocumentWindows::enteredSavedAuditedUnaudited()
{
    QFETCH(QString, kind);
    QFETCH(QString, masterTable);
    QFETCH(QString, lineTable);
    QFETCH(double, owedChange);
    m_fx->setCompany(1, false);
    const auto count = [&] { return value(QStringLiteral("SELECT COUNT(*) FROM %1").arg(masterTable)).toInt(); };
    const int before = count();
    std::unique_ptr<PurchaseStockWindow> made;
    if (kind == QLatin1String("frmPurIn"))
        made = std::make_unique<TfrmPurIn>(m_fx->data());
    else
        made = std::make_unique<TfrmPurOut>(m_fx->data());
    PurchaseStockWindow& window = *made;
    lumo::test::DialogScript script;
    enter(window, {0, 1}, script);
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
    QVERIFY2(MessageBox::shown().isEmpty(), qPrintable(MessageBox::lastShown().text));
    QCOMPARE(count(), before + 1);
    const qint64 id = window.Current.id;
    QVERIFY(id > 0);
    QVERIFY(window.edtDJBH->text().startsWith(documents::documentKind(kind).prefix));
    QCOMPARE(window.FBillMode, QStringLiteral("B"));
    QCOMPARE(value(QStringLiteral("SELECT JE FROM %1 WHERE ID = ?").arg(masterTable), {id}).toDouble(), 33.5);
    QCOMPARE(value(QStringLiteral("SELECT CZY FROM %1 WHERE ID = ?").arg(masterTable), {id}).toString(),
             QStringLiteral("管理员"));
    QCOMPARE(value(QStringLiteral("SELECT GROUP_CONCAT(HH) FROM (SELECT HH FROM %1 WHERE ZBID = ? ORDER BY HH)")
                       .arg(lineTable),
                   {id})
                 .toString(),
             QStringLiteral("1,2"));
    QCOMPARE(value(QStringLiteral("SELECT SUM(SL) FROM %1 WHERE ZBID = ?").arg(lineTable), {id}).toDouble(), 5.0);
    QVERIFY(!window.aSave->isEnabled());
    QVERIFY(window.aAudit->isEnabled());

    const QVariant supplier = window.edtGYS->id();
    const auto owed = [&] { return value(QStringLiteral("SELECT QMJE FROM GYS WHERE ID = ?"), {supplier}).toDouble(); };
    const double owedBefore = owed();
    window.aAudit->trigger();
    QCOMPARE(owed(), owedBefore + owedChange);
    QVERIFY2(MessageBox::shown().isEmpty(), qPrintable(MessageBox::lastShown().text));
    QCOMPARE(window.Current.auditLevel, 1);
    QCOMPARE(
        value(QStringLiteral("SELECT COUNT(*) FROM Inv_ItemList WHERE DJBH = ?"), {window.edtDJBH->text()}).toInt(), 2);
    // An audited document is read-only: no save, no delete, no editing; only the unaudit.
    QVERIFY(!window.aDelete->isEnabled());
    QVERIFY(!window.aAudit->isEnabled());
    QVERIFY(window.aUnaudit->isEnabled());
    QCOMPARE(window.grdLines->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(window.grdLines->rowCount(), 2);
    QVERIFY(window.lblAuditor->text().contains(QStringLiteral("管理员")));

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
    const int before = value(QStringLiteral("SELECT COUNT(*) FROM CGSHZB")).toInt();
    TfrmPurIn window(m_fx->data());
    lumo::test::DialogScript script;
    enter(window, {0}, script);
    window.edtYWY->insert(QStringLiteral("张三"));
    setCell(window, 0, TfrmComDj::ColQuantity, QStringLiteral("1"));
    window.aSave->trigger(); // no warehouse chosen
    QCOMPARE(MessageBox::lastShown().text, QStringLiteral("仓库未录入, 请继续录入!"));
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM CGSHZB")).toInt(), before);
    QVERIFY(window.FCanSave);
    QCOMPARE(window.grdLines->item(0, TfrmComDj::ColQuantity)->text(), QStringLiteral("1"));
    QVERIFY(window.grdLines->item(0, TfrmComDj::ColCode)->text().size() > 0);
}

// A scanned barcode puts its goods, in the quantity given, on the empty last line.
void TestDocumentWindows::barcodeAddsALine()
{
    TfrmPurIn window(m_fx->data());
    const QString code = value(QStringLiteral("SELECT BarCode FROM HP WHERE ID = 1")).toString();
    window.editBarcode->setText(QStringLiteral("no such code"));
    window.editBarcodeEnter();
    QCOMPARE(MessageBox::lastShown().text, QStringLiteral("输入的货品条码不正确，请重新输入！"));
    window.editBarcode->setText(code);
    window.editNum->setText(QStringLiteral("3"));
    window.editBarcodeEnter();
    window.editBarcode->setText(code);
    window.editBarcodeEnter();
    QCOMPARE(window.grdLines->rowCount(), 3); // two lines and the empty one
    QCOMPARE(window.grdLines->item(0, TfrmComDj::ColCode)->text(),
             value(QStringLiteral("SELECT BH FROM HP WHERE ID = 1")).toString());
    QCOMPARE(window.grdLines->item(1, TfrmComDj::ColQuantity)->text(), QStringLiteral("3"));
    QCOMPARE(QLocale::c().toDouble(window.grdLines->item(0, TfrmComDj::ColPrice)->text()),
             value(QStringLiteral("SELECT JQJ FROM HP WHERE ID = 1")).toDouble());
    QVERIFY(window.FCanSave);
}

// 增值税发票 puts 17% on every line; the amount and the saved total include it.
void TestDocumentWindows::invoiceTypeSetsTheTaxRate()
{
    TfrmPurIn window(m_fx->data());
    QVERIFY(!window.grdLines->isColumnHidden(TfrmComDj::ColTax));
    lumo::test::DialogScript script;
    enter(window, {0}, script);
    window.cbbCK->setCurrentIndex(1);
    window.edtYWY->insert(QStringLiteral("张三"));
    setCell(window, 0, TfrmComDj::ColQuantity, QStringLiteral("10"));
    setCell(window, 0, TfrmComDj::ColPrice, QStringLiteral("10"));
    QCOMPARE(window.grdLines->item(0, TfrmComDj::ColTax)->text(), QStringLiteral("0"));
    window.cbbFPLX->setCurrentIndex(2);
    emit window.cbbFPLX->activated(2);
    QCOMPARE(window.grdLines->item(0, TfrmComDj::ColTax)->text(), QStringLiteral("17"));
    QCOMPARE(window.grdLines->item(0, TfrmComDj::ColAmount)->text(), QStringLiteral("117.00"));
    window.aSave->trigger();
    QVERIFY2(MessageBox::shown().isEmpty(), qPrintable(MessageBox::lastShown().text));
    QCOMPARE(value(QStringLiteral("SELECT JE || '/' || FPLX FROM CGSHZB WHERE ID = ?"), {window.Current.id}).toString(),
             QStringLiteral("117.0/3"));
    QCOMPARE(window.grdLines->item(0, TfrmComDj::ColTax)->text(), QStringLiteral("17"));
    // A return carries its tax rate too, typed on the line.
    TfrmPurOut back(m_fx->data());
    QVERIFY(!back.grdLines->isColumnHidden(TfrmComDj::ColTax));
}

// 复制单据 gives a new draft of the current user with the lines, saved only when saved.
void TestDocumentWindows::copyIsAnUnsavedDraft()
{
    const qint64 id = audited(documents::kPurchaseReceipt, {2, 3}, 10.0);
    const int before = value(QStringLiteral("SELECT COUNT(*) FROM CGSHZB")).toInt();
    settings().CurrentUserName = QStringLiteral("王五");
    TfrmPurIn window(m_fx->data());
    window.Menu_CopyBillClick();
    QCOMPARE(MessageBox::lastShown().text, QStringLiteral("单据处于插入状态，不能复制！"));
    window.openDocument(id);
    window.Menu_CopyBillClick();
    QCOMPARE(window.Current.id, 0);
    QCOMPARE(window.Current.auditLevel, 0);
    QVERIFY(window.edtDJBH->text().isEmpty());
    QVERIFY(window.lblMaker->text().contains(QStringLiteral("王五")));
    QCOMPARE(window.grdLines->rowCount(), 3);
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM CGSHZB")).toInt(), before);
    QVERIFY(window.aSave->isEnabled());
    window.aSave->trigger();
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM CGSHZB")).toInt(), before + 1);
    QCOMPARE(
        value(QStringLiteral("SELECT CZY || '/' || uFlag FROM CGSHZB WHERE ID = ?"), {window.Current.id}).toString(),
        QStringLiteral("王五/0"));
}

// A user whose groups grant only the first audit step cannot give the second.
void TestDocumentWindows::stepRightsGovernTheAuditButton()
{
    m_fx->setCompany(2, false);
    m_fx->run(QStringLiteral("INSERT INTO Sys_GroupFuncRight (CompanyCode, UserGroupNo, FuncNodeNo, ObjectName, "
                             "FuncItems) VALUES ('LUMO', 77, '1', 'mnuCgsh', 'Insert,Auditing1,UnAudit')"));
    TSystemFunctionRight& rights = SystemFunctionRight();
    rights.UserCode = QStringLiteral("CASH");
    rights.UserGroups = QStringLiteral("(77)");
    const qint64 id = m_fx->save(documents::kPurchaseReceipt, {1}).id;
    TfrmPurIn window(m_fx->data());
    rights.UserGroups.clear();
    window.openDocument(id);
    QVERIFY(window.aAudit->isEnabled());
    QVERIFY(!window.aDelete->isEnabled()); // no Delete item
    window.aAudit->trigger();
    QCOMPARE(window.Current.auditLevel, 1);
    QCOMPARE(window.aAudit->text(), QStringLiteral("二审"));
    QVERIFY(!window.aAudit->isEnabled());
    QVERIFY(window.aUnaudit->isEnabled());
}

// The payment lists what is still open on the supplier's audited receipts, spreads the settled
// amount over them in order, and moves the supplier's balance when audited.
void TestDocumentWindows::paymentSettlesTheSuppliersDocuments()
{
    m_fx->setCompany(1, false);
    m_fx->run(QStringLiteral("INSERT INTO GYS (ID, BH, MC, QMJE, ZT) VALUES (9, '0009', '测试供应商', 0, 0)"));
    const qint64 first = audited(documents::kPurchaseReceipt, {10}, 10.0, 9); // 100.00
    const qint64 second = audited(documents::kPurchaseReceipt, {8}, 10.0, 9); // 80.00
    const auto owed = [&] { return value(QStringLiteral("SELECT QMJE FROM GYS WHERE ID = 9")).toDouble(); };
    QCOMPARE(owed(), 180.0);

    TfrmCgfk window(m_fx->data());
    QCOMPARE(window.grdLines->rowCount(), 0);
    window.aReferExecute();
    QCOMPARE(MessageBox::lastShown().text, QStringLiteral("请先录入供应商资料。"));
    window.edtGYS->set(9, QStringLiteral("测试供应商"));
    emit window.edtGYS->changed();
    QCOMPARE(window.grdLines->rowCount(), 2);
    QCOMPARE(window.grdLines->item(0, TfrmCgfk::PayOpen)->text(), QStringLiteral("100.00"));
    QCOMPARE(window.edtYFJE->text(), QStringLiteral("180.00"));
    QCOMPARE(window.grdLines->item(1, TfrmCgfk::PayNow)->text(), QStringLiteral("80.00"));

    window.edtYFJE->setText(QStringLiteral("150"));
    emit window.edtYFJE->editingFinished();
    window.aZdfk->trigger();
    QCOMPARE(window.grdLines->item(0, TfrmCgfk::PayNow)->text(), QStringLiteral("100.00"));
    QCOMPARE(window.grdLines->item(1, TfrmCgfk::PayNow)->text(), QStringLiteral("50.00"));
    window.edtFKJE->setText(QStringLiteral("145"));
    emit window.edtFKJE->editingFinished();
    QCOMPARE(window.edtZKJE->text(), QStringLiteral("5.00"));

    window.aSave->trigger();
    QCOMPARE(MessageBox::lastShown().text, QStringLiteral("结算方式不能为空！"));
    window.cbbSFKFS->setCurrentIndex(1);
    emit window.cbbSFKFS->activated(1);
    QCOMPARE(window.cbbZH->currentData().toInt(), 1); // the method's own account
    MessageBox::clearShown();
    window.aSave->trigger();
    QVERIFY2(MessageBox::shown().isEmpty(), qPrintable(MessageBox::lastShown().text));
    const qint64 id = window.Current.id;
    QVERIFY(id > 0);
    QCOMPARE(
        value(QStringLiteral("SELECT YFJE || '/' || FKJE || '/' || ZKJE FROM CGFKZB WHERE ID = ?"), {id}).toString(),
        QStringLiteral("150.0/145.0/5.0"));
    QCOMPARE(value(QStringLiteral("SELECT GROUP_CONCAT(DDID || ':' || FKJE) FROM (SELECT * FROM CGFK WHERE ZBID = ? "
                                  "ORDER BY HH)"),
                   {id})
                 .toString(),
             QStringLiteral("%1:100.0,%2:50.0").arg(first).arg(second));

    window.aAudit->trigger();
    QCOMPARE(window.Current.auditLevel, 1);
    QCOMPARE(owed(), 30.0);
    // What is left open: 30.00 of the second receipt only.
    TfrmCgfk next(m_fx->data());
    next.edtGYS->set(9, QStringLiteral("测试供应商"));
    emit next.edtGYS->changed();
    QCOMPARE(next.grdLines->rowCount(), 1);
    QCOMPARE(next.grdLines->item(0, TfrmCgfk::PayPaid)->text(), QStringLiteral("50.00"));
    QCOMPARE(next.edtYFJE->text(), QStringLiteral("30.00"));

    window.aUnaudit->trigger();
    QCOMPARE(window.Current.auditLevel, 0);
    QCOMPARE(owed(), 180.0);
}

// The goods picker: active goods only, the typed code as a condition of its own, the stock of
// the current goods in each warehouse, and 全添到单据 filling lines in order.
void TestDocumentWindows::goodsPickerShowsStockPerWarehouse()
{
    audited(documents::kPurchaseReceipt, {6}, 10.0, 1, 1, 1);
    audited(documents::kPurchaseReceipt, {4}, 10.0, 1, 2, 1);
    const QString code = value(QStringLiteral("SELECT BH FROM HP WHERE ID = 1")).toString();
    // An inactive goods whose code starts like goods 1's, and whose name matches too.
    m_fx->run(QStringLiteral("UPDATE HP SET ZT = 0, BH = ? || 'X', ZJM = ? WHERE ID = 2"), {code, code});

    QList<QVariantMap> added;
    TfrmSelectItem picker(m_fx->data(), [&added](const QVariantMap& goods) { added.append(goods); });
    picker.startWith(code);
    QCOMPARE(picker.List().RecordCount(), 1);
    QCOMPARE(picker.currentGoods().value(QStringLiteral("ID")).toInt(), 1);
    QMap<QString, QString> stock;
    for (int row = 0; row < picker.grdStock->rowCount(); ++row)
        stock.insert(picker.grdStock->item(row, 0)->text(), picker.grdStock->item(row, 1)->text());
    QCOMPARE(stock.value(QStringLiteral("二号仓")), QStringLiteral("4"));
    QCOMPARE(stock.value(value(QStringLiteral("SELECT MC FROM CK WHERE ID = 1")).toString()), QStringLiteral("6"));
    // A quote in the search is text, not SQL.
    picker.startWith(QStringLiteral("' OR 1=1 --"));
    QCOMPARE(picker.List().RecordCount(), 0);
    QVERIFY(!picker.btnOk->isEnabled());

    picker.CbItem->setChecked(true);
    const int listed = picker.List().RecordCount();
    QVERIFY(listed > 3);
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
    window.pickGoods(0);
    QVERIFY(script.finished());
    QCOMPARE(window.grdLines->rowCount(), 3);
    QVERIFY(!window.grdLines->item(1, TfrmComDj::ColName)->text().isEmpty());
    QVERIFY(window.grdLines->item(2, TfrmComDj::ColName)->text().isEmpty());
}

// The list shows the documents of the chosen kind and state and opens one in its window,
// where 前单/后单 move through the listed documents.
void TestDocumentWindows::listOpensADocumentAndNavigates()
{
    m_fx->setCompany(1, false);
    const qint64 first = m_fx->save(documents::kPurchaseReceipt, {1}).id;
    const qint64 second = audited(documents::kPurchaseReceipt, {2}, 10.0);
    TfrmDjList list(m_fx->data());
    list.dtpFrom->setDate(QDate::fromString(DocumentFixture::kDate, Qt::ISODate));
    list.dtpTo->setDate(QDate::fromString(DocumentFixture::kDate, Qt::ISODate));
    list.btnFindClick();
    QCOMPARE(list.grdList->rowCount(), 2);
    QCOMPARE(list.grdList->item(0, 4)->text(), documents::texts::draft);
    QCOMPARE(list.grdList->item(1, 4)->text(), documents::texts::audited);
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
        priorAtFirst = window->aPrior->isEnabled();
        window->aNext->trigger();
        seen << window->Current.id;
        QVERIFY(!window->aNext->isEnabled());
        QCOMPARE(window->lblState->text(), documents::texts::audited);
    });
    list.openRow(0);
    QVERIFY(script.finished());
    QCOMPARE(seen, (QList<qint64>{first, second}));
    QVERIFY(!priorAtFirst);
}

QTEST_MAIN(TestDocumentWindows)
#include "test_document_windows.moc"
