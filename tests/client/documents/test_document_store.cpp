/*
 * Checks the document store against a live test server: saving, numbering, totals, auditing,
 * stock, balances, settlements and listing. Each test slot gets a fresh DocumentFixture from init,
 * and cleanup drops it after clearing the batch hook, so no server state or hook carries over to
 * the next slot. Tests call the store functions directly and check the results by querying tables
 * through the fixture's scalar helpers. Data-driven slots pair a _data function with QFETCH.
 */
#include "document_fixture.h"

#include "client/documents/store/document_list.h"

#include "client/session/data_helpers.h"
#include "client/session/guarded_batch.h"
#include "client/session/server_connection.h"

#include <QtTest>

#include <thread>

using namespace lumo::client;
using namespace lumo::client::documents;

// Saving, deleting, auditing and copying documents of every kind against a real server.
class TestDocumentStore : public QObject {
    Q_OBJECT

private slots:
    void init() { m_fx = std::make_unique<DocumentFixture>(); }
    void cleanup()
    {
        // The hook is cleared before the fixture goes. A test that threw before resetting its hook
        // therefore cannot rewrite the next test's batches.
        setBatchTestHook({});
        m_fx.reset();
    }

    void lifecycleOfEveryKind_data();
    void lifecycleOfEveryKind();
    void resavingRenumbersAndTotalsEvenAtZero();
    void failureHalfWayLeavesNothing();
    void twoWorkstationsSavingAtOnce();
    void auditSteps_data();
    void auditSteps();
    void deletingAnAuditedDocumentIsRefused();
    void stockFiguresAfterReceiptsAndReturn();
    void negativeStock_data();
    void negativeStock();
    void supplierBalanceFollowsPurchases();
    void numbersKeepTheirDigitsPastTheFourth();
    void copyIsADraftOfTheCurrentUser();
    void documentRules_data();
    void openSettlementsAndTheirLimit();
    void allocation_data();
    void allocation();
    void paymentAmounts_data();
    void paymentAmounts();
    void listByDateAndState();
    // QtTest pairs documentRules with documentRules_data by name, so the data function need not be
    // declared next to it.
    void documentRules();

private:
    // Counts the ledger rows in Inv_ItemList for a document number. Callers convert the string
    // with toInt.
    QString ledgerCount(const QString& number)
    {
        return m_fx->value(QStringLiteral("SELECT COUNT(*) FROM Inv_ItemList WHERE DJBH = ?"), {number}).toString();
    }
    std::unique_ptr<DocumentFixture> m_fx;
};

void TestDocumentStore::lifecycleOfEveryKind_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("numberStart"); // prefix + yyyymm
    QTest::addColumn<double>("total");        // of lines 1, 2 and 3 at 10.00
    QTest::addColumn<int>("ledgerRows");      // after the audit
    QTest::addColumn<double>("stockIn1");     // stock of goods 1 in warehouse 1 after the audit

    QTest::newRow("purchase receipt") << "frmPurIn"
                                      << "CS202405" << 60.0 << 3 << 6.0;
    QTest::newRow("purchase return") << "frmPurOut"
                                     << "CT202405" << 60.0 << 3 << -6.0;
    // Payment and collection numbers have no prefix, only year and month. These kinds write no
    // ledger rows and move no stock.
    QTest::newRow("purchase payment") << "frmCgfk"
                                      << "202405" << 60.0 << 0 << 0.0;
    QTest::newRow("sale") << "frmSalOunt"
                          << "XS202405" << 60.0 << 3 << -6.0;
    QTest::newRow("sales return") << "frmSalIn"
                                  << "XT202405" << 60.0 << 3 << 6.0;
    QTest::newRow("sales collection") << "frmXssk"
                                      << "202405" << 60.0 << 0 << 0.0;
    QTest::newRow("requisition") << "frmStockLl"
                                 << "LL202405" << 60.0 << 3 << -6.0;
    QTest::newRow("requisition return") << "frmStockTl"
                                        << "TL202405" << 60.0 << 3 << 6.0;
    QTest::newRow("stock take") << "Frmpd"
                                << "PD202405" << 60.0 << 3 << 6.0;
    QTest::newRow("product into warehouse") << "frmProductIn"
                                            << "CP202405" << 60.0 << 3 << 6.0;
    // A transfer writes two ledger rows per line, one out of warehouse 1 and one into warehouse 2.
    // That gives 6 rows, and warehouse 1 ends at −6.
    QTest::newRow("transfer, out of 1 into 2") << "frmStockdb"
                                               << "DB202405" << 60.0 << 6 << -6.0;
    QTest::newRow("other stock change") << "frmQtkcbd"
                                        << "QB202405" << 60.0 << 3 << 6.0;
    QTest::newRow("other income") << "frmQtsr"
                                  << "SR202405" << 60.0 << 0 << 0.0;
    QTest::newRow("expenses") << "frmFykz"
                              << "KZ202405" << 60.0 << 0 << 0.0;
}

void TestDocumentStore::lifecycleOfEveryKind()
{
    QFETCH(QString, kind);
    QFETCH(QString, numberStart);
    QFETCH(double, total);
    QFETCH(int, ledgerRows);
    QFETCH(double, stockIn1);
    // Every row uses quantities 1, 2 and 3 at 10, so each total is 60 and each stock change is ±6.
    const DocumentKind& k = documentKind(kind);

    // Lines come in any order with any numbers; they are stored 1, 2, 3.
    Document document = DocumentFixture::draft(k, {1, 2, 3});
    // Gives the lines HH 9, 8 and 7, so the ordered check below shows they were renumbered.
    for (int i = 0; i < document.lines.size(); ++i)
        document.lines[i].insert(QStringLiteral("HH"), 9 - i);
    const SavedDocument saved = saveDocument(m_fx->cn(), k, document);
    // The first document of the month ends in 0001, because the fixture holds no numbers for
    // 2024-05.
    QCOMPARE(saved.number, numberStart + QStringLiteral("0001"));
    QCOMPARE(m_fx->number(QStringLiteral("SELECT JE FROM %1 WHERE ID = ?").arg(k.masterTable), {saved.id}), total);
    QCOMPARE(m_fx->value(QStringLiteral("SELECT group_concat(HH) FROM (SELECT HH FROM %1 WHERE ZBID = ? ORDER BY HH)")
                             .arg(k.lineTable),
                         {saved.id})
                 .toString(),
             QStringLiteral("1,2,3"));

    // Auditing from level 0 returns the new level 1. Since every row expects ledger rows here, one
    // step completes the audit under the fixture's company settings.
    QCOMPARE(auditDocument(m_fx->cn(), k, saved.id, 0), 1);
    QCOMPARE(ledgerCount(saved.number).toInt(), ledgerRows);
    // Stock of goods 1 in warehouse 1 at year end. It is +6 for inbound kinds and −6 for outbound
    // ones.
    QCOMPARE(StockQty(1, QStringLiteral("2024-12-31"), 1, *m_fx->data().GetTempDataSet()), stockIn1);

    // Unauditing from level 1 removes every ledger row the audit posted. Only then is the document
    // deleted, lines first as checked below.
    unauditDocument(m_fx->cn(), k, saved.id, 1);
    QCOMPARE(ledgerCount(saved.number).toInt(), 0);
    deleteDocument(m_fx->cn(), k, saved.id);
    QCOMPARE(m_fx->count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ZBID = ?").arg(k.lineTable), {saved.id}), 0);
    QCOMPARE(m_fx->count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID = ?").arg(k.masterTable), {saved.id}), 0);
}

void TestDocumentStore::resavingRenumbersAndTotalsEvenAtZero()
{
    const DocumentKind& k = documentKind(kPurchaseReceipt);
    Document document = DocumentFixture::draft(k, {1, 2});
    const SavedDocument saved = saveDocument(m_fx->cn(), k, document);
    // Quantities 1 and 2 at 10.00 total 30.
    QCOMPARE(m_fx->number(QStringLiteral("SELECT JE FROM CGSHZB WHERE ID = ?"), {saved.id}), 30.0);

    // A line dropped, the rest given away at 0.00, and a 17% line: the total follows the lines.
    document = loadDocument(m_fx->cn(), k, saved.id);
    // After the first line is dropped, the remaining line has quantity 2. At price 0 the total is
    // 0, and its HH becomes 1.
    document.lines.removeFirst();
    document.lines[0].insert(QStringLiteral("DJ"), 0.0);
    // Resaving keeps the number the first save assigned.
    QCOMPARE(saveDocument(m_fx->cn(), k, document).number, saved.number);
    QCOMPARE(m_fx->number(QStringLiteral("SELECT JE FROM CGSHZB WHERE ID = ?"), {saved.id}), 0.0);
    QCOMPARE(m_fx->value(QStringLiteral("SELECT HH FROM CGSH WHERE ZBID = ?"), {saved.id}).toInt(), 1);

    document.lines[0].insert(QStringLiteral("DJ"), 3.33);
    document.lines[0].insert(QStringLiteral("NSL"), 17);
    saveDocument(m_fx->cn(), k, document);
    // 7.7922 compared as 7.79 shows the total is rounded to cents.
    QCOMPARE(m_fx->number(QStringLiteral("SELECT JE FROM CGSHZB WHERE ID = ?"), {saved.id}), 7.79); // 6.66 * 1.17
}

void TestDocumentStore::failureHalfWayLeavesNothing()
{
    const DocumentKind& k = documentKind(kPurchaseReceipt);
    // The hook turns any CGSH insert whose parameters contain 2 into an insert naming a column
    // that does not exist. The server then fails partway through the batch.
    setBatchTestHook([](QList<BatchStatement>& statements) {
        for (BatchStatement& s : statements) {
            if (s.sql.startsWith(QLatin1String("INSERT INTO CGSH ")) && s.params.contains(2)) {
                s.sql = QStringLiteral("INSERT INTO CGSH (NoSuchColumn) VALUES (1)");
                s.params.clear();
            }
        }
    });
    // The save has to throw ServerError. The hook is then cleared, so the checks and the final
    // save run unaltered.
    QVERIFY_THROWS_EXCEPTION(ServerError, saveDocument(m_fx->cn(), k, DocumentFixture::draft(k, {1, 2, 3})));
    setBatchTestHook({});
    // Neither a master row with this month's prefix nor an orphaned detail row remains, so the
    // whole batch was rolled back.
    QCOMPARE(m_fx->count(QStringLiteral("SELECT COUNT(*) FROM CGSHZB WHERE DJBH LIKE 'CS202405%'")), 0);
    QCOMPARE(m_fx->count(QStringLiteral("SELECT COUNT(*) FROM CGSH WHERE ZBID NOT IN (SELECT ID FROM CGSHZB)")), 0);
    // The number was not used up either.
    QCOMPARE(saveDocument(m_fx->cn(), k, DocumentFixture::draft(k, {1})).number, QStringLiteral("CS2024050001"));
}

void TestDocumentStore::twoWorkstationsSavingAtOnce()
{
    const DocumentKind& k = documentKind(kPurchaseReceipt);
    constexpr int perStation = 15;
    QStringList numbers[2];
    const auto station = [&](int which) {
        // Each thread signs in on its own connection, so the two save through separate sessions.
        auto connection = m_fx->server().signIn();
        for (int i = 0; i < perStation; ++i) {
            // Each station's lines carry its own price and count, so a mix would show.
            Document d = DocumentFixture::draft(k, QList<double>(which + 1, 1.0), 100.0 + which);
            numbers[which] << saveDocument(*connection, k, d).number;
        }
    };
    std::thread first(station, 0);
    std::thread second(station, 1);
    first.join();
    second.join();

    QSet<QString> all(numbers[0].cbegin(), numbers[0].cend());
    all.unite(QSet<QString>(numbers[1].cbegin(), numbers[1].cend()));
    // Thirty distinct numbers across both lists mean no number was handed out twice.
    QCOMPARE(all.size(), 2 * perStation);
    for (int which = 0; which < 2; ++which) {
        for (const QString& number : numbers[which]) {
            // The string holds the line count, minimum price and maximum price of each document,
            // for example "2/101.0/101.0" for station 1. A line stored under the other station's
            // master would change it.
            const QString lines = m_fx->value(QStringLiteral("SELECT COUNT(*) || '/' || MIN(D.DJ) || '/' || MAX(D.DJ) "
                                                             "FROM CGSH D JOIN CGSHZB M ON M.ID = D.ZBID "
                                                             "WHERE M.DJBH = ?"),
                                              {number})
                                      .toString();
            QCOMPARE(lines, QStringLiteral("%1/%2.0/%2.0").arg(which + 1).arg(100 + which));
        }
    }
}

void TestDocumentStore::auditSteps_data()
{
    QTest::addColumn<int>("levels");
    QTest::newRow("one step") << 1;
    QTest::newRow("two steps") << 2;
    QTest::newRow("ten steps") << 10;
}

void TestDocumentStore::auditSteps()
{
    QFETCH(int, levels);
    // Sets the number of audit steps, and auditLevels reads it back.
    m_fx->setCompany(levels, false);
    QCOMPARE(auditLevels(m_fx->cn()), levels);
    const DocumentKind& k = documentKind(kPurchaseReceipt);
    const SavedDocument saved = m_fx->save(kPurchaseReceipt, {4, 5});

    // Each call passes the level the document is at (step − 1) and returns the new level. The two
    // ledger rows, one per line, appear only at the last step.
    for (int step = 1; step <= levels; ++step) {
        QCOMPARE(auditDocument(m_fx->cn(), k, saved.id, step - 1), step);
        QCOMPARE(ledgerCount(saved.number).toInt(), step == levels ? 2 : 0);
    }
    // The auditor is the user the server signed in, whatever a window would say.
    QCOMPARE(m_fx->value(QStringLiteral("SELECT AuditName FROM CGSHZB WHERE ID = ?"), {saved.id}).toString(),
             QStringLiteral("管理员"));
    try {
        // Auditing when the level already equals the step count is refused with the alreadyAudited
        // text.
        auditDocument(m_fx->cn(), k, saved.id, levels);
        QFAIL("audited past the last step");
    } catch (const DocumentRefused& refused) {
        QCOMPARE(refused.message(), texts::alreadyAudited);
    }
    // A window that still shows an earlier level is told the document changed.
    QVERIFY_THROWS_EXCEPTION(DocumentRefused, unauditDocument(m_fx->cn(), k, saved.id, levels - 1 == 0 ? 7 : 0));
    // Unauditing from the full level resets uFlag to 0 and removes the ledger rows in one call.
    unauditDocument(m_fx->cn(), k, saved.id, levels);
    QCOMPARE(m_fx->count(QStringLiteral("SELECT uFlag FROM CGSHZB WHERE ID = ?"), {saved.id}), 0);
    QCOMPARE(ledgerCount(saved.number).toInt(), 0);
    // For one step the caption for level 2 is the plain audit caption. Otherwise it names the
    // second step, just as level 10 of 10 names the tenth.
    QCOMPARE(texts::auditButtonCaption(2, levels), levels == 1 ? QStringLiteral("审核") : QStringLiteral("二审"));
    QCOMPARE(texts::auditButtonCaption(10, 10), QStringLiteral("十审"));
}

void TestDocumentStore::deletingAnAuditedDocumentIsRefused()
{
    const DocumentKind& k = documentKind(kPurchaseReceipt);
    const SavedDocument saved = m_fx->save(kPurchaseReceipt, {1});
    // Another workstation audits it; this one still shows the draft.
    auto other = m_fx->server().signIn();
    // The audit runs on a second connection, so the first connection's view is out of date.
    auditDocument(*other, k, saved.id, 0);
    try {
        deleteDocument(m_fx->cn(), k, saved.id);
        QFAIL("an audited document was deleted");
    } catch (const DocumentRefused& refused) {
        QCOMPARE(refused.message(), texts::deleteAudited);
    }
    // Even a copy loaded after the audit cannot be resaved, and the single detail row is left in
    // place.
    Document stale = loadDocument(m_fx->cn(), k, saved.id);
    QVERIFY_THROWS_EXCEPTION(DocumentRefused, saveDocument(m_fx->cn(), k, stale));
    QCOMPARE(m_fx->count(QStringLiteral("SELECT COUNT(*) FROM CGSH WHERE ZBID = ?"), {saved.id}), 1);
}

void TestDocumentStore::stockFiguresAfterReceiptsAndReturn()
{
    const DocumentKind& in = documentKind(kPurchaseReceipt);
    const DocumentKind& out = documentKind(kPurchaseReturn);
    // Two receipts, 10 at 5 and 30 at 7, then a return of 15 at 7, each audited in one step.
    auditDocument(m_fx->cn(), in, m_fx->save(kPurchaseReceipt, {10}, 5.0).id, 0);
    auditDocument(m_fx->cn(), in, m_fx->save(kPurchaseReceipt, {30}, 7.0).id, 0);
    auditDocument(m_fx->cn(), out, m_fx->save(kPurchaseReturn, {15}, 7.0).id, 0);
    // The draft receipt of 100 is not counted in the figures below.
    m_fx->save(kPurchaseReceipt, {100}, 1.0); // a draft moves nothing

    ClientDataSet& work = *m_fx->data().GetTempDataSet();
    // 10 + 30 − 15 = 25 in warehouse 1 by the end of the month.
    QCOMPARE(StockQty(1, QStringLiteral("2024-05-31"), 1, work), 25.0);
    // The return does not lower the average in-price, which counts the receipts only.
    QCOMPARE(AvgInPrice(1, QStringLiteral("2024-05-31"), 1, work), 6.5); // (50 + 210) / 40
    // The YDJQPJ cost method gives the same 6.5 here.
    QCOMPARE(CostPrice(QStringLiteral("YDJQPJ"), 1, QStringLiteral("2024-05-31"), work, 1), 6.5);
    // Nothing is in stock before kDate, and warehouse 2 holds nothing.
    QCOMPARE(StockQty(1, QStringLiteral("2024-05-09"), 1, work), 0.0);
    QCOMPARE(StockQty(1, QStringLiteral("2024-05-31"), 2, work), 0.0);
}

void TestDocumentStore::negativeStock_data()
{
    QTest::addColumn<bool>("forbidden");
    QTest::newRow("allowed") << false;
    QTest::newRow("forbidden") << true;
}

void TestDocumentStore::negativeStock()
{
    QFETCH(bool, forbidden);
    // One audit step, with negative stock either forbidden or allowed according to the row.
    m_fx->setCompany(1, forbidden);
    const DocumentKind& in = documentKind(kPurchaseReceipt);
    const DocumentKind& out = documentKind(kPurchaseReturn);
    const SavedDocument receipt = m_fx->save(kPurchaseReceipt, {10});
    auditDocument(m_fx->cn(), in, receipt.id, 0);

    // Returning 4 + 7 of 10 in stock.
    const SavedDocument fits = m_fx->save(kPurchaseReturn, {4});
    const SavedDocument tooMany = m_fx->save(kPurchaseReturn, {7});
    // Returning 4 leaves 6. Returning 7 more would leave −1.
    auditDocument(m_fx->cn(), out, fits.id, 0);
    ClientDataSet& work = *m_fx->data().GetTempDataSet();
    if (forbidden) {
        try {
            auditDocument(m_fx->cn(), out, tooMany.id, 0);
            QFAIL("stock went below zero");
        } catch (const DocumentRefused& refused) {
            QCOMPARE(refused.message(), texts::negativeStock);
        }
        // The refused audit leaves the return as a draft, with uFlag 0.
        QCOMPARE(m_fx->count(QStringLiteral("SELECT uFlag FROM CGTHZB WHERE ID = ?"), {tooMany.id}), 0);
        // Taking the receipt back would leave -4 as well.
        QVERIFY_THROWS_EXCEPTION(DocumentRefused, unauditDocument(m_fx->cn(), in, receipt.id, 1));
        // Stock stays at 10 − 4 = 6.
        QCOMPARE(StockQty(1, QStringLiteral("2024-05-31"), 1, work), 6.0);
    } else {
        // Both go through: 10 − 4 − 7 = −1, and unauditing the receipt brings it to −11.
        auditDocument(m_fx->cn(), out, tooMany.id, 0);
        unauditDocument(m_fx->cn(), in, receipt.id, 1);
        QCOMPARE(StockQty(1, QStringLiteral("2024-05-31"), 1, work), -11.0);
    }
}

void TestDocumentStore::supplierBalanceFollowsPurchases()
{
    // The balance QMJE is measured against its value before the test, so only this test's
    // documents count.
    const double before = m_fx->number(QStringLiteral("SELECT QMJE FROM GYS WHERE ID = 1"));
    const auto payable = [&] { return m_fx->number(QStringLiteral("SELECT QMJE FROM GYS WHERE ID = 1")) - before; };
    // Two audit steps, so a document affects the balance only at its second step.
    m_fx->setCompany(2, false);
    const DocumentKind& in = documentKind(kPurchaseReceipt);
    Document receipt = DocumentFixture::draft(in, {10}, 10.0);
    // A receipt of 10 at 10 = 100, with XFJE 30 paid at once through method 1 and account 1.
    receipt.master.insert(QStringLiteral("XFJE"), 30.0);
    receipt.master.insert(QStringLiteral("SFKFSID"), 1);
    receipt.master.insert(QStringLiteral("ZHID"), 1);
    const SavedDocument r = saveDocument(m_fx->cn(), in, receipt);
    auditDocument(m_fx->cn(), in, r.id, 0);
    QCOMPARE(payable(), 0.0); // only the last step counts
    auditDocument(m_fx->cn(), in, r.id, 1);
    QCOMPARE(payable(), 70.0); // 100 received, 30 paid at once

    const DocumentKind& ret = documentKind(kPurchaseReturn);
    const SavedDocument t = m_fx->save(kPurchaseReturn, {2});
    auditDocument(m_fx->cn(), ret, t.id, 0);
    auditDocument(m_fx->cn(), ret, t.id, 1);
    // The return of 2 at 10 takes 20 off: 70 − 20 = 50.
    QCOMPARE(payable(), 50.0);

    const DocumentKind& pay = documentKind(kPurchasePayment);
    // A payment of 45 with no lines, audited through both steps, lowers the balance to 5.
    Document payment = DocumentFixture::draft(pay, {}, 45.0);
    const SavedDocument p = saveDocument(m_fx->cn(), pay, payment);
    QVERIFY(!p.number.isEmpty());
    auditDocument(m_fx->cn(), pay, p.id, 0);
    auditDocument(m_fx->cn(), pay, p.id, 1);
    QCOMPARE(payable(), 5.0);
    // Unauditing the payment (+45) and then the receipt (−70) gives 5 + 45 − 70 = −20, with the
    // return still counted.
    unauditDocument(m_fx->cn(), pay, p.id, 2);
    unauditDocument(m_fx->cn(), in, r.id, 2);
    QCOMPARE(payable(), -20.0);
}

void TestDocumentStore::numbersKeepTheirDigitsPastTheFourth()
{
    // With MaxNo 9999 under the key CS202405, the next save is numbered 9999 and the one after it
    // 10000. The sequence grows to five digits instead of wrapping.
    m_fx->run(QStringLiteral("INSERT INTO MaxBillNo (TableName, MaxNo) VALUES ('CS202405', 9999)"));
    QCOMPARE(m_fx->save(kPurchaseReceipt, {1}).number, QStringLiteral("CS2024059999"));
    QCOMPARE(m_fx->save(kPurchaseReceipt, {1}).number, QStringLiteral("CS20240510000"));
    // Another prefix and another month count on their own.
    QCOMPARE(m_fx->save(kPurchaseReturn, {1}).number, QStringLiteral("CT2024050001"));
    const DocumentKind& k = documentKind(kPurchaseReceipt);
    // A June date starts its own count at 0001.
    QCOMPARE(saveDocument(m_fx->cn(), k, DocumentFixture::draft(k, {1}, 1, 1, QStringLiteral("2024-06-01"))).number,
             QStringLiteral("CS2024060001"));
}

void TestDocumentStore::copyIsADraftOfTheCurrentUser()
{
    const DocumentKind& k = documentKind(kPurchaseReceipt);
    const SavedDocument saved = m_fx->save(kPurchaseReceipt, {1, 2});
    // Gives the lines a source number and sequence, so the check below can show the copy drops
    // them.
    m_fx->run(QStringLiteral("UPDATE CGSH SET SRCNO = 'CD2024050001', SRCSEQ = HH WHERE ZBID = ?"), {saved.id});
    auditDocument(m_fx->cn(), k, saved.id, 0);

    // copyDocument takes the new date and operator. The copy has no id or number, names the new
    // operator, and has no auditor.
    const Document copy =
        copyDocument(k, loadDocument(m_fx->cn(), k, saved.id), QStringLiteral("2024-05-20"), QStringLiteral("王五"));
    QCOMPARE(copy.id, 0);
    QVERIFY(copy.number.isEmpty());
    QCOMPARE(copy.master.value(QStringLiteral("CZY")).toString(), QStringLiteral("王五"));
    QCOMPARE(copy.master.value(QStringLiteral("AuditName")).toString(), QString());
    const SavedDocument again = saveDocument(m_fx->cn(), k, copy);
    // Saved, the copy takes the next number, 0002. It is a draft (uFlag 0) dated the new date with
    // an empty AuditName. Both lines lose SRCNO and take the new date.
    QCOMPARE(again.number, QStringLiteral("CS2024050002"));
    QCOMPARE(m_fx->value(QStringLiteral("SELECT uFlag || '/' || RQ || '/' || COALESCE(AuditName, '') FROM CGSHZB "
                                        "WHERE ID = ?"),
                         {again.id})
                 .toString(),
             QStringLiteral("0/2024-05-20/"));
    QCOMPARE(m_fx->count(QStringLiteral("SELECT COUNT(*) FROM CGSH WHERE ZBID = ? AND SRCNO IS NULL AND RQ = "
                                        "'2024-05-20'"),
                         {again.id}),
             2);
}

void TestDocumentStore::documentRules_data()
{
    QTest::addColumn<QString>("kind");
    // Every row starts from a valid two-line draft, and the master map overwrites columns in it.
    QTest::addColumn<QVariantMap>("master"); // changes to a valid draft of one line
    QTest::addColumn<bool>("noLines");
    QTest::addColumn<bool>("lineWithoutGoods");
    QTest::addColumn<QString>("message");

    const QVariantMap none;
    QTest::newRow("valid") << "frmPurIn" << none << false << false << QString();
    QTest::newRow("no supplier") << "frmPurIn" << QVariantMap{{"GYSID", 0}} << false << false
                                 << QStringLiteral("'供应商'未录入, 请继续录入!");
    QTest::newRow("no warehouse") << "frmPurOut" << QVariantMap{{"CKID", 0}} << false << false
                                  << QStringLiteral("仓库未录入, 请继续录入!");
    QTest::newRow("no lines") << "frmPurIn" << none << true << false << texts::noLines;
    // Unlike a receipt, a payment with no lines passes the check.
    QTest::newRow("payment without lines") << "frmCgfk" << none << true << false << QString();
    // lineWithoutGoods(2) names the second line, whose HPID the test sets to 0.
    QTest::newRow("second line without goods") << "frmPurIn" << none << false << true << texts::lineWithoutGoods(2);
    // An amount in XFJE needs a settlement method first and then an account. Each missing one has
    // its own message.
    QTest::newRow("paid at once, no method")
        << "frmPurIn" << QVariantMap{{"XFJE", 5}, {"SFKFSID", 0}} << false << false << texts::noSettlement;
    QTest::newRow("paid at once, no account")
        << "frmPurIn" << QVariantMap{{"XFJE", 5}, {"SFKFSID", 1}} << false << false << texts::noAccount;
    // A payment with YFJE 0 is refused with zeroSettled.
    QTest::newRow("payment of nothing") << "frmCgfk" << QVariantMap{{"YFJE", 0}} << false << false
                                        << texts::zeroSettled;
}

void TestDocumentStore::documentRules()
{
    QFETCH(QString, kind);
    QFETCH(QVariantMap, master);
    QFETCH(bool, noLines);
    QFETCH(bool, lineWithoutGoods);
    QFETCH(QString, message);
    const DocumentKind& k = documentKind(kind);
    // The draft gets two lines, so the second line exists for the HPID row.
    Document document = DocumentFixture::draft(k, {1, 1});
    document.master.insert(QStringLiteral("SFKFSID"), 9); // cleared when nothing is paid at once
    for (auto it = master.cbegin(); it != master.cend(); ++it)
        document.master.insert(it.key(), it.value());
    if (noLines)
        document.lines.clear();
    if (lineWithoutGoods)
        document.lines[1].insert(QStringLiteral("HPID"), 0);
    QCOMPARE(checkDocument(k, document), message);
    // For a valid document whose kind has an optional settlement, checkDocument resets the SFKFSID
    // 9 set above to 0. It changes the document as well as checking it.
    if (message.isEmpty() && k.settlement && !k.settlement->amountRequired)
        QCOMPARE(document.master.value(QStringLiteral("SFKFSID")).toInt(), 0);
}

// What a payment may still settle: audited receipts and returns of its supplier, less what was
// paid at once and what every payment line settled; a payment that would settle more is refused
// whole, also when another payment took part of it first.
void TestDocumentStore::openSettlementsAndTheirLimit()
{
    // Supplier 9 starts at balance 0, which keeps these documents apart from those of the demo
    // supplier.
    m_fx->run(QStringLiteral("INSERT INTO GYS (ID, BH, MC, QMJE, ZT) VALUES (9, '0009', '测试', 0, 0)"));
    const auto auditedFor = [&](const QString& key, double quantity, double paidAtOnce) {
        const DocumentKind& kind = documentKind(key);
        Document d = DocumentFixture::draft(kind, {quantity}, 10.0);
        d.master.insert(QStringLiteral("GYSID"), 9);
        if (paidAtOnce != 0) {
            d.master.insert(QStringLiteral("XFJE"), paidAtOnce);
            d.master.insert(QStringLiteral("SFKFSID"), 1);
            d.master.insert(QStringLiteral("ZHID"), 1);
        }
        const SavedDocument saved = saveDocument(m_fx->cn(), kind, d);
        auditDocument(m_fx->cn(), kind, saved.id, 0);
        return saved;
    };
    // The receipt is 10 × 10 = 100 with 20 paid at once, and the return is 3 × 10 = 30.
    const SavedDocument receipt = auditedFor(kPurchaseReceipt, 10, 20.0); // 100, 20 paid at once
    const SavedDocument ret = auditedFor(kPurchaseReturn, 3, 0);          // 30 back
    m_fx->save(kPurchaseReceipt, {5});                                    // a draft: never offered
    const DocumentKind& pay = documentKind(kPurchasePayment);
    // Only the two audited documents of supplier 9 are offered. Each line carries JE as its total
    // and YFJE as already paid, and the return is negative.
    QList<QVariantMap> open = openSettlementLines(m_fx->cn(), pay, 9, 0);
    QCOMPARE(open.size(), 2);
    QMap<QString, QString> byNumber;
    // Adding 0.0 turns a negative zero into 0, so the return prints as "-30/0".
    for (const QVariantMap& line : open)
        byNumber.insert(line.value(QStringLiteral("SRCBillNo")).toString(),
                        QStringLiteral("%1/%2")
                            .arg(line.value(QStringLiteral("JE")).toDouble())
                            .arg(line.value(QStringLiteral("YFJE")).toDouble() + 0.0));
    QCOMPARE(byNumber.value(receipt.number), QStringLiteral("100/20"));
    QCOMPARE(byNumber.value(ret.number), QStringLiteral("-30/0"));

    // Copies the receipt's line from the current open list, which is captured by reference and so
    // reflects the latest query, then sets FKJE to the amount.
    const auto paying = [&](double amount) {
        Document payment = DocumentFixture::draft(pay, {}, amount);
        payment.master.insert(QStringLiteral("GYSID"), 9);
        QVariantMap line;
        for (const QVariantMap& l : open) {
            if (l.value(QStringLiteral("SRCBillNo")) == receipt.number)
                line = l;
        }
        line.insert(QStringLiteral("FKJE"), amount);
        payment.lines = {line};
        return payment;
    };
    // The draft payment of 50 raises the receipt's YFJE to 20 + 50 = 70, leaving 30 open. The list
    // now puts the return first.
    saveDocument(m_fx->cn(), pay, paying(50)); // a draft payment counts too
    open = openSettlementLines(m_fx->cn(), pay, 9, 0);
    QCOMPARE(open.first().value(QStringLiteral("SRCBillNo")).toString(), ret.number); // returns first
    QCOMPARE(open.last().value(QStringLiteral("YFJE")).toDouble(), 70.0);
    const int payments = m_fx->count(QStringLiteral("SELECT COUNT(*) FROM CGFKZB"));
    try {
        // 30.01 is more than the 30 left, so the whole save is refused and CGFKZB keeps the same
        // row count.
        saveDocument(m_fx->cn(), pay, paying(30.01));
        QFAIL("over-settling was saved");
    } catch (const DocumentRefused& refused) {
        QCOMPARE(refused.message(), texts::overSettled);
    }
    QCOMPARE(m_fx->count(QStringLiteral("SELECT COUNT(*) FROM CGFKZB")), payments);
    // Exactly 30 settles the receipt in full.
    saveDocument(m_fx->cn(), pay, paying(30));
    // Settled in full: no longer offered; the return still is.
    open = openSettlementLines(m_fx->cn(), pay, 9, 0);
    QCOMPARE(open.size(), 1);
    QCOMPARE(open.first().value(QStringLiteral("SRCBillNo")).toString(), ret.number);
    // Another supplier's payment cannot name these documents.
    Document foreign = paying(0);
    foreign.master.insert(QStringLiteral("GYSID"), 1);
    foreign.master.insert(QStringLiteral("YFJE"), 5.0);
    foreign.lines.first().insert(QStringLiteral("SRCBillNo"), ret.number);
    foreign.lines.first().insert(QStringLiteral("FKJE"), -5.0);
    QVERIFY_THROWS_EXCEPTION(DocumentRefused, saveDocument(m_fx->cn(), pay, foreign));
}

void TestDocumentStore::allocation_data()
{
    QTest::addColumn<QList<double>>("open");
    QTest::addColumn<double>("amount");
    QTest::addColumn<QList<double>>("paid");
    // The amount is applied to the lines in order, each up to its open amount: 150 pays 100, then
    // 50 of 80, and nothing of 30.
    QTest::newRow("runs out on the second") << QList<double>{100, 80, 30} << 150.0 << QList<double>{100, 50, 0};
    QTest::newRow("more than is open") << QList<double>{100, 80} << 200.0 << QList<double>{100, 80};
    // A negative line is taken in full and adds back to what is left. 100 pays the first line, −30
    // brings 30 back, and 30 of the 50 is paid.
    QTest::newRow("a return gives back") << QList<double>{100, -30, 50} << 100.0 << QList<double>{100, -30, 30};
    // An amount of 0 sets FKJE 0 on every line.
    QTest::newRow("nothing") << QList<double>{100} << 0.0 << QList<double>{0};
}

void TestDocumentStore::allocation()
{
    QFETCH(QList<double>, open);
    QFETCH(double, amount);
    QFETCH(QList<double>, paid);
    QList<QVariantMap> lines;
    for (double o : open)
        lines.append({{QStringLiteral("JE"), o + 5}, {QStringLiteral("YFJE"), 5}});
    allocateSettlement(lines, amount);
    for (int i = 0; i < lines.size(); ++i)
        QCOMPARE(lines[i].value(QStringLiteral("FKJE")).toDouble(), paid[i]);
}

void TestDocumentStore::paymentAmounts_data()
{
    QTest::addColumn<QString>("edited");
    QTest::addColumn<QList<double>>("before"); // settled, paid, discount, rate
    QTest::addColumn<QList<double>>("after");
    QTest::newRow("settled at full rate")
        << "settled" << QList<double>{100, 0, 0, 100} << QList<double>{100, 100, 0, 100};
    // Editing settled at rate 95: paid is 200 × 95% = 190 and the discount is 10.
    QTest::newRow("settled at 95%") << "settled" << QList<double>{200, 0, 0, 95} << QList<double>{200, 190, 10, 95};
    // Editing paid: the discount becomes 100 − 95 = 5 and the rate becomes 95.
    QTest::newRow("paid 95 of 100") << "paid" << QList<double>{100, 95, 0, 100} << QList<double>{100, 95, 5, 95};
    // Editing discount: paid becomes 100 − 12.5 = 87.5, and the rate follows at 87.5.
    QTest::newRow("discount 12.5") << "discount" << QList<double>{100, 0, 12.5, 100}
                                   << QList<double>{100, 87.5, 12.5, 87.5};
    // Editing rate: 33.33% of 33.33 is 11.109, rounded to 11.11 paid, with a discount of 22.22.
    QTest::newRow("rate rounds to cents")
        << "rate" << QList<double>{33.33, 0, 0, 33.33} << QList<double>{33.33, 11.11, 22.22, 33.33};
}

void TestDocumentStore::paymentAmounts()
{
    QFETCH(QString, edited);
    QFETCH(QList<double>, before);
    QFETCH(QList<double>, after);
    // The fields are filled in the order settled, paid, discount, rate. The edited name picks the
    // recalculation, and any unknown name means rate.
    PaymentAmounts a{before[0], before[1], before[2], before[3]};
    if (edited == QLatin1String("settled"))
        a.settledChanged();
    else if (edited == QLatin1String("paid"))
        a.paidChanged();
    else if (edited == QLatin1String("discount"))
        a.discountChanged();
    else
        a.rateChanged();
    QCOMPARE((QList<double>{a.settled, a.paid, a.discount, a.rate}), after);
}

void TestDocumentStore::listByDateAndState()
{
    // With two audit steps, the three receipts end as a draft, one at its first step, and one
    // fully audited.
    m_fx->setCompany(2, false);
    const DocumentKind& k = documentKind(kPurchaseReceipt);
    const SavedDocument draft = m_fx->save(kPurchaseReceipt, {1});
    const SavedDocument half = m_fx->save(kPurchaseReceipt, {1});
    const SavedDocument full = m_fx->save(kPurchaseReceipt, {1});
    auditDocument(m_fx->cn(), k, half.id, 0);
    auditDocument(m_fx->cn(), k, full.id, 0);
    auditDocument(m_fx->cn(), k, full.id, 1);
    // Lists the documents dated from `from` to kDate in the given state, each as
    // "number:state:supplier name".
    const auto states = [&](AuditState state, const QString& from) {
        QStringList result;
        for (const QVariantMap& row : listDocuments(m_fx->cn(), k, {from, DocumentFixture::kDate, state}))
            result << row.value(QStringLiteral("DJBH")).toString() + QLatin1Char(':') +
                          row.value(QStringLiteral("aState")).toString() + QLatin1Char(':') +
                          row.value(QStringLiteral("aMC")).toString();
        return result;
    };
    const QString supplier = m_fx->value(QStringLiteral("SELECT MC FROM GYS WHERE ID = 1")).toString();
    QCOMPARE(states(AuditState::All, DocumentFixture::kDate),
             (QStringList{draft.number + QStringLiteral(":草稿:") + supplier,
                          half.number + QStringLiteral(":一审:") + supplier,
                          full.number + QStringLiteral(":已审核:") + supplier}));
    // NotAudited counts the draft and the one at its first step.
    QCOMPARE(states(AuditState::NotAudited, DocumentFixture::kDate).size(), 2);
    QCOMPARE(states(AuditState::Audited, DocumentFixture::kDate).size(), 1);
    // A start date after kDate finds nothing.
    QCOMPARE(states(AuditState::All, QStringLiteral("2024-05-11")).size(), 0);
    // The three ids just saved sit next to each other in documentIds, in the order they were
    // saved.
    QCOMPARE(documentIds(m_fx->cn(), k).mid(documentIds(m_fx->cn(), k).indexOf(draft.id), 3),
             (QList<qint64>{draft.id, half.id, full.id}));
}

// Runs under QCoreApplication, with no GUI application.
QTEST_GUILESS_MAIN(TestDocumentStore)
#include "test_document_store.moc"
