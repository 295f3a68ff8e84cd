// The document window over the store, headless against a real server: a purchase receipt is
// entered through its pickers, saved, audited and unaudited.
#include "dialog_script.h"
#include "document_fixture.h"

#include "client/documents/ui/purchase_windows.h"
#include "client/masterdata/goods/frm_hp.h"
#include "client/masterdata/parties/party_windows.h"
#include "client/session/client_dataset.h"
#include "client/session/client_settings.h"
#include "client/ui/message_box.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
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
        MessageBox::setAutoAnswer(true);
        MessageBox::clearShown();
    }
    void cleanup() { m_fx.reset(); }

    void enteredSavedAuditedUnaudited_data();
    void enteredSavedAuditedUnaudited();
    void refusalKeepsWhatWasEntered();

private:
    // Picks the first supplier and the goods at `goodsRows` of the goods picker into lines 0, 1 ...
    void enter(PurchaseStockWindow& window, const QList<int>& goodsRows, lumo::test::DialogScript& script)
    {
        script.on(QStringLiteral("frmVendCust"),
                  [](QWidget* dialog) { static_cast<TfrmComJbzl*>(dialog)->btnSelectExitClick(); });
        window.edtGYS->pick();
        for (int i = 0; i < goodsRows.size(); ++i) {
            const int goodsRow = goodsRows[i];
            script.on(QStringLiteral("frmHp"), [goodsRow](QWidget* dialog) {
                auto* list = static_cast<TfrmComJbzl*>(dialog);
                list->ListDataSet->First();
                for (int n = 0; n < goodsRow && !list->ListDataSet->Eof(); ++n)
                    list->ListDataSet->Next();
                list->btnSelectExitClick();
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

QTEST_MAIN(TestDocumentWindows)
#include "test_document_windows.moc"
