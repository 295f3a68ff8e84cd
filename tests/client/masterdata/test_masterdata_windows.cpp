// The list, edit and tree windows against the real server, headless: a small configured
// customer list shows how a master-data window is put together.
#include "modal_steps.h"
#include "show_active.h"
#include "test_server.h"

#include "client/masterdata/check_box_delegate.h"
#include "client/masterdata/com_edit.h"
#include "client/masterdata/com_jbzl.h"
#include "client/masterdata/delete_reference_prompt.h"
#include "client/masterdata/file_dialog.h"
#include "client/masterdata/filter_conditions.h"
#include "client/masterdata/find_dialog.h"
#include "client/masterdata/grid_output.h"
#include "client/masterdata/grid_tools.h"
#include "client/masterdata/king_filter.h"
#include "client/masterdata/multi_select.h"
#include "client/masterdata/proc_all_button.h"
#include "client/masterdata/reference_checks.h"
#include "client/masterdata/table_columns_edit.h"
#include "client/masterdata/tree_windows.h"
#include "client/masterdata/users/sys_user.h"
#include "client/session/data_helpers.h"
#include "client/session/tdata.h"
#include "client/ui/message_box.h"
#include "client/ui/modal_runner.h"
#include "client/ui/short_date_format.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

using namespace lumo::client;

namespace {

// A customer list configured the way every master-data window is.
class CustomerEdit : public TfrmComEdit {
public:
    QLineEdit* name = new QLineEdit(TabSheet_JBXX);
    QComboBox* kind = new QComboBox(TabSheet_JBXX);
    explicit CustomerEdit(QWidget* parent)
        : TfrmComEdit(parent)
    {
        setWindowTitle(QStringLiteral("客户"));
        name->setObjectName(QStringLiteral("RzDBEdit_MC"));
        addRow(QStringLiteral("客户简称"), name);
        // RzDBEdit_ID belongs to the base frame and is shown here. Adding its row between the name
        // and the kind fixes the Enter order that enterGoesDownTheFieldsBeforeTheButtons expects:
        // RzDBEdit_ID, then KHFL, then btnOk_New. Moving these addRow calls changes that expected
        // walk.
        RzDBEdit_ID->show();
        addRow(QStringLiteral("编号"), RzDBEdit_ID);
        kind->setObjectName(QStringLiteral("KHFL"));
        kind->setEditable(true);
        addRow(QStringLiteral("客户分类"), kind);
        // Each bind ties a widget to a column of the edit data set: the name to MC, the code to BH
        // and the kind to Fenl. listAddsEditsDeletesAndPicks reads MC and BH back from table KH by
        // these names.
        bind(name, QStringLiteral("MC"));
        bind(RzDBEdit_ID, QStringLiteral("BH"));
        bind(kind, QStringLiteral("Fenl"));
    }
    // RequiredFields and IDTable are assigned before the base FormShow runs, so the base call
    // already sees them. With MC listed first, a save with no name is refused with the "'简称'未录入"
    // message. With IDTable KH, a new record's BH is expected to be PadNumber(4, newId).
    void FormShow() override
    {
        RequiredFields = QStringLiteral("MC;BH");
        IDTable = QStringLiteral("KH");
        TfrmComEdit::FormShow();
    }
    // The customer list joins regions, so a customer needs one to be listed.
    void dsOnNewRecord(ClientDataSet& dataSet) override
    {
        // The base call runs first, then DQID is filled from the smallest region ID. Without this,
        // a new customer would not appear in the joined list, and the RecordCount check after
        // adding would fail.
        TfrmComEdit::dsOnNewRecord(dataSet);
        FillFieldsFromSQL(QStringLiteral("select min(ID) from DQ"), dataSet, QStringLiteral("DQID"), false);
    }
    void SetDuplicateValue() override
    {
        // The caption is shown in the duplicate message; the query gets the current name and ID as
        // bound parameters. "ID <> ?" keeps a record that is edited without renaming from matching
        // itself. Binding means a name like O'Neil is compared exactly as typed.
        DuplicateCheck = {QStringLiteral("【客户简称】"),
                          QStringLiteral("select MC from KH where MC = ? and ID <> ?"),
                          {EditDataSet->FieldByName(QStringLiteral("MC")).AsString(),
                           EditDataSet->FieldByName(QStringLiteral("ID")).AsInteger()}};
    }
};

// A list over table KH whose grid shows the session data set named "Kh". Its Enter, delete and
// pick behaviour are overridden below.
class CustomerList : public TfrmComLbzl {
public:
    explicit CustomerList(const QString& caption)
    {
        // The caption is more than a title. captionSelectsFooterAndExport shows that a caption
        // without "资料" gets a summed footer and a status tab, and is refused the text export.
        setWindowTitle(caption);
        TableName = QStringLiteral("KH");
        // The grid data set comes from TData::current(), so a list can only be built after
        // initTestCase has created the session and signed it in.
        setGridDataSet(&TData::current()->dataSet(QStringLiteral("Kh")));
    }
    void LoadEditForm(const QString& mode) override
    {
        // A fresh dialog is made for each add or modify, parented to the list and working on
        // ListDataSet itself. Edits therefore land in the same records the list shows. EditForm is
        // set before the base LoadEditForm is called.
        auto* dialog = new CustomerEdit(this);
        dialog->setDataSet(ListDataSet);
        EditForm = dialog;
        TfrmComJbzl::LoadEditForm(mode);
    }
    void aDelExecute() override
    {
        // The current row's ID goes to the reference check as text under the key "CUST". The base
        // delete runs only when the check returns false. For row 802, which an XSDDZB row points
        // at, the delete is refused and the row stays.
        if (!CheckDeleteReference(this, QStringLiteral("CUST"),
                                  ListDataSet->FieldByName(QStringLiteral("ID")).AsString()))
            TfrmComJbzl::aDelExecute();
    }
    void GetSearchModalValue() override
    {
        // Copies the current row's ID and MC into SelectedID and SelectedName. The picker part of
        // listAddsEditsDeletesAndPicks reads SelectedName after Enter.
        SelectedID = ListDataSet->FieldByName(QStringLiteral("ID")).AsString();
        SelectedName = ListDataSet->FieldByName(QStringLiteral("MC")).AsString();
    }
};

// Types as a person would (the line edit reports the change as an edit); QTest's key clicks
// carry Latin-1 only.
void typeInto(QLineEdit* edit, const QString& text)
{
    // insert() replaces any selected text. A selectAll first therefore overwrites the old value,
    // as the rename step does.
    edit->insert(text);
}

// One queue of steps shared by all test functions. Each pushed lambda handles the next modal
// dialog that opens and returns that dialog's result code. cleanup checks that every step a test
// pushed was used.
auto& g_modal = lumo::test::modalSteps();

} // namespace

// QtTest runs these slots in declaration order against one database, and later functions rely on
// earlier ones. Rows 801 and 802, inserted in requiredFieldsAndDuplicates and
// deleteRefusedByReference, are updated by captionSelectsFooterAndExport and counted by
// filterDialogStoresConditions. Reordering the slots breaks those tests.
class TestMasterDataWindows : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void listAddsEditsDeletesAndPicks();
    void enterGoesDownTheFieldsBeforeTheButtons();
    void requiredFieldsAndDuplicates();
    void deleteRefusedByReference();
    void captionSelectsFooterAndExport();
    void findInGrid_data();
    void findInGrid();
    void findOffersTheShownColumns();
    void filterDialogStoresConditions();
    void filterDialogEmptyListNo();
    void columnLayoutSeededFromGrid();
    void treeMoveRefusedWhenItMakesACycle();
    void treeSaveRefusedKeepsTypedEdits();
    void codeComboFillsOnDropDown();
    void dateEditorsShowIsoDates();
    void warehouseButtonEditKeepsChosenIdsInItsHint();
    void userInTwoGroups();

private:
    // The server, the signed-in session and the temporary export directory live for the whole run
    // rather than per test function.
    std::unique_ptr<lumo::test::TestServer> m_server;
    std::unique_ptr<TData> m_data;
    QTemporaryDir m_dir;
};

void TestMasterDataWindows::initTestCase()
{
    // The order matters: the server starts, the session connects by signing in, and only then are
    // modal dialogs routed to the g_modal steps. Every window built later depends on all three.
    m_server = std::make_unique<lumo::test::TestServer>();
    m_data = std::make_unique<TData>();
    m_data->setConnection(m_server->signIn());
    lumo::test::answerModalsWithSteps();
}

void TestMasterDataWindows::init()
{
    // Before each test function, the recorded message-box state is reset and automatic answers are
    // switched back on. A test that set a one-off answer does not leak it into the next test.
    MessageBox::clearShown();
    MessageBox::setAutoAnswer(true);
}

void TestMasterDataWindows::cleanup()
{
    // A step still queued means a dialog the test expected never opened.
    QVERIFY(g_modal.empty());
    g_modal.clear();
    FileDialog::clear();
}

void TestMasterDataWindows::listAddsEditsDeletesAndPicks()
{
    CustomerList list(QStringLiteral("客户资料"));
    list.prepare();
    // A toolbar button shows only while its action does: 统计 stays hidden on a plain list.
    list.show();
    QVERIFY(!list.btnTotal->isVisible());
    QVERIFY(list.btnSearch->isVisible());
    list.hide();
    ClientDataSet& kh = *list.ListDataSet;
    kh.FetchAll();
    const int before = kh.RecordCount();
    // ifnull gives 0 on an empty table, so the predicted first ID is then 1.
    const qint64 maxId = QueryValue(QStringLiteral("select ifnull(max(ID), 0) from KH")).toLongLong();

    // QCOMPARE ends its enclosing function with a plain return on failure. A step must return an
    // int, so checks inside a step are wrapped in an immediately called void lambda. A failed
    // check leaves only that lambda, and the step still clicks and returns a result.
    g_modal.push_back([](QDialog& d) {
        auto& edit = static_cast<CustomerEdit&>(d);
        // The test expects the dialog's own title, "客户", extended with the add-mode suffix.
        [&] { QCOMPARE(edit.windowTitle(), QStringLiteral("客户基础资料增加")); }();
        typeInto(edit.name, QStringLiteral("新客户"));
        edit.btnOk_New->click();
        return d.result();
    });
    // Triggering aNew opens the edit dialog modally. The step above runs inside it, and trigger
    // returns after the dialog has closed.
    list.aNew->trigger();
    QCOMPARE(kh.RecordCount(), before + 1);
    // The new record is expected to take the next ID. For example, if the largest ID was 10, the
    // new ID is 11 and its BH must equal PadNumber(4, 11).
    const qint64 newId = maxId + 1;
    QCOMPARE(QueryValue(QStringLiteral("select BH from KH where ID = ?"), {newId}).toString(), PadNumber(4, newId));

    g_modal.push_back([](QDialog& d) {
        auto& edit = static_cast<CustomerEdit&>(d);
        edit.name->selectAll();
        typeInto(edit.name, QStringLiteral("改名客户"));
        edit.btnOk_New->click();
        return d.result();
    });
    // Locate makes the new row current, so aModify opens the dialog on it.
    QVERIFY(kh.Locate(QStringLiteral("ID"), newId));
    list.aModify->trigger();
    QCOMPARE(QueryValue(QStringLiteral("select MC from KH where ID = ?"), {newId}).toString(),
             QStringLiteral("改名客户"));

    // Picker mode returns the chosen row; Enter on the list chooses as a double click does.
    list.SetSelectMode(true);
    // The picker must be shown and active for the key click to reach the grid, and the grid is
    // expected to hold focus at once. Return must then pick the current row just as a double click
    // would.
    list.show();
    list.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&list));
    QVERIFY(list.DBGrid1->hasFocus());
    QTest::keyClick(list.DBGrid1, Qt::Key_Return);
    QVERIFY(list.Selected);
    QCOMPARE(list.SelectedName, QStringLiteral("改名客户"));

    // A second list is built over the same session to delete the renamed row. The Yes answer is
    // queued for the delete confirmation. No other table refers to this customer, so the reference
    // check lets the base delete run.
    CustomerList again(QStringLiteral("客户资料"));
    again.prepare();
    again.ListDataSet->FetchAll();
    QVERIFY(again.ListDataSet->Locate(QStringLiteral("ID"), newId));
    MessageBox::setNextAnswer(QMessageBox::Yes);
    again.aDel->trigger();
    QCOMPARE(QueryValue(QStringLiteral("select count(*) from KH where ID = ?"), {newId}).toInt(), 0);
}

// A record is typed from the top: Enter goes down the fields in the order they stand (the code in
// its row between the name and the kind) and only then to "确定", though each dialog adds its
// fields after the frame made its buttons.
void TestMasterDataWindows::enterGoesDownTheFieldsBeforeTheButtons()
{
    CustomerList list(QStringLiteral("客户资料"));
    list.prepare();
    QStringList walked;
    // The step records the focused widget's object name after each of three Return presses,
    // starting from the name. If showActive cannot make the dialog active, nothing is recorded and
    // the comparison below fails. Cancel keeps the test from adding a record.
    g_modal.push_back([&walked](QDialog& d) {
        auto& edit = static_cast<CustomerEdit&>(d);
        if (lumo::test::showActive(d)) {
            edit.name->setFocus();
            for (int press = 0; press < 3; ++press) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                walked.append(QApplication::focusWidget()->objectName());
            }
        }
        edit.btnCancel_New->click();
        return d.result();
    });
    list.aNew->trigger();
    QCOMPARE(walked, (QStringList{QStringLiteral("RzDBEdit_ID"), QStringLiteral("KHFL"), QStringLiteral("btnOk_New")}));
}

void TestMasterDataWindows::requiredFieldsAndDuplicates()
{
    // The name is bound as a parameter, so the apostrophe reaches the table unchanged. Row 801
    // stays for the later tests.
    QVERIFY(
        ExecSQL(QStringLiteral("insert into KH (ID, BH, MC, DQID) values (801, '0801', ?, (select min(ID) from DQ))"),
                {QStringLiteral("O'Neil")}));
    CustomerList list(QStringLiteral("客户资料"));
    list.prepare();
    list.ListDataSet->FetchAll();
    const int before = list.ListDataSet->RecordCount();
    g_modal.push_back([](QDialog& d) {
        auto& edit = static_cast<CustomerEdit&>(d);
        // An OK click with an empty name must show the input-error message and keep the dialog
        // open. The second click, with the taken name, must show the duplicate message with the
        // dialog still visible, and Cancel then closes it.
        edit.btnOk_New->click(); // name missing
        const auto missing = MessageBox::lastShown();
        [&] {
            QCOMPARE(missing.title, QStringLiteral("录入错误"));
            QCOMPARE(missing.text, QStringLiteral("'简称'未录入, 请继续录入!"));
        }();
        typeInto(edit.name, QStringLiteral("O'Neil"));
        edit.btnOk_New->click(); // taken, apostrophe and all
        [&] { QCOMPARE(MessageBox::lastShown().text, QStringLiteral("【客户简称】不能重复，请重新输入！")); }();
        [&] { QVERIFY(d.isVisible()); }();
        edit.btnCancel_New->click();
        return d.result();
    });
    list.aNew->trigger();
    // The record count is unchanged and exactly one O'Neil exists, which proves that neither
    // refused save wrote anything.
    QCOMPARE(list.ListDataSet->RecordCount(), before);
    QCOMPARE(QueryValue(QStringLiteral("select count(*) from KH where MC = ?"), {QStringLiteral("O'Neil")}).toInt(), 1);
}

void TestMasterDataWindows::deleteRefusedByReference()
{
    QVERIFY(ExecSQL(
        QStringLiteral("insert into KH (ID, BH, MC, DQID) values (802, '0802', '被引用', (select min(ID) from DQ))")));
    // The order row's KHID points at customer 802, which is what makes the delete below refused.
    QVERIFY(ExecSQL(QStringLiteral("insert into XSDDZB (ID, KHID) values (802, 802)")));
    CustomerList list(QStringLiteral("客户资料"));
    list.prepare();
    list.ListDataSet->FetchAll();
    QVERIFY(list.ListDataSet->Locate(QStringLiteral("ID"), 802));
    list.aDel->trigger();
    QCOMPARE(MessageBox::lastShown().title, QStringLiteral("资料删除失败"));
    QCOMPARE(MessageBox::lastShown().text, QStringLiteral("该数据已被引用,不能删除！"));
    QCOMPARE(QueryValue(QStringLiteral("select count(*) from KH where ID = 802")).toInt(), 1);
}

void TestMasterDataWindows::captionSelectsFooterAndExport()
{
    // Amounts are set on the two known rows so the footer total is not zero.
    QVERIFY(ExecSQL(QStringLiteral("update KH set QMJE = 10.5 where ID = 801")));
    QVERIFY(ExecSQL(QStringLiteral("update KH set QMJE = 2 where ID = 802")));
    // A register (no "资料" in the caption) sums its amount columns; the SQL export is refused.
    CustomerList registerList(QStringLiteral("客户登记"));
    registerList.prepare();
    const QStringList footer = registerList.footerTexts();
    const int qmje = registerList.ListDataSet->FieldIndex(QStringLiteral("QMJE"));
    QVERIFY(footer.contains(QStringLiteral("合计")));
    // The expected sum joins DQ just as the list does. A customer without a region would be in the
    // table but not in the footer.
    const double total =
        QueryValue(QStringLiteral("select sum(K.QMJE) from KH K inner join DQ D on K.DQID = D.ID")).toDouble();
    // The footer is indexed by field position. Thousands separators are stripped before parsing,
    // so "1,012.50" compares as 1012.5. An index out of range gives an empty string, which parses
    // as 0.
    QCOMPARE(footer.value(qmje).remove(QLatin1Char(',')).toDouble(), total);
    QVERIFY(registerList.TabStatus->isVisibleTo(&registerList));
    registerList.pmnTextClick();
    QCOMPARE(MessageBox::lastShown().text, QStringLiteral("只有基础资料才能导出为文本文件！"));

    CustomerList masterList(QStringLiteral("客户资料"));
    masterList.prepare();
    QVERIFY(masterList.footerTexts().isEmpty());
    QVERIFY(!masterList.TabStatus->isVisibleTo(&masterList));
    const QString csv = m_dir.filePath(QStringLiteral("list"));
    // The next save dialog is answered with this path and the second argument. With that answer,
    // the test expects the export at the path plus ".csv".
    FileDialog::setNextAnswer(csv, 1);
    masterList.pmnExcelClick();
    QFile file(csv + QStringLiteral(".csv"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(file.readAll()).contains(QStringLiteral("O'Neil")));
    const QString sql = m_dir.filePath(QStringLiteral("script.txt"));
    FileDialog::setNextAnswer(sql);
    masterList.pmnTextClick();
    QFile script(sql + QStringLiteral(".txt"));
    QVERIFY(script.open(QIODevice::ReadOnly));
    // In the text export the name appears with its apostrophe doubled, as an SQL string literal
    // needs.
    QVERIFY(QString::fromUtf8(script.readAll()).contains(QStringLiteral("'O''Neil'")));
    QVERIFY(printGridToPdf(tableFromGrid(masterList.DBGrid1, masterList.windowTitle()), masterList.windowTitle(),
                           m_dir.filePath(QStringLiteral("list.pdf"))));
    QFile pdf(m_dir.filePath(QStringLiteral("list.pdf")));
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    // Every PDF file starts with the four bytes "%PDF".
    QVERIFY(pdf.read(4) == "%PDF");
}

void TestMasterDataWindows::findInGrid_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("expected");
    // Rows: "Alpha", "beta", "ALPHABET"
    QTest::newRow("part, any case") << "ph" << false << false << 0 << 0;
    QTest::newRow("part, from next row") << "ph" << false << false << 1 << 2;
    // Case-sensitive "PH" misses the lowercase "ph" in "Alpha" and hits row 2. A whole, caseless
    // "alpha" equals row 0.
    QTest::newRow("case sensitive") << "PH" << false << true << 0 << 2;
    QTest::newRow("whole match") << "alpha" << true << false << 0 << 0;
    // "alphabe" equals no whole value. Start 3 lies past the last row, 2. Both give -1.
    QTest::newRow("whole match misses longer") << "alphabe" << true << false << 0 << -1;
    QTest::newRow("below the last row") << "beta" << false << false << 3 << -1;
}

void TestMasterDataWindows::findInGrid()
{
    QFETCH(QString, text);
    QFETCH(bool, whole);
    QFETCH(bool, caseSensitive);
    QFETCH(int, start);
    QFETCH(int, expected);
    // Tmp is one data set shared by the session. It is closed before the new query is set and
    // after the check, so no test leaves it open on its own rows.
    ClientDataSet& ds = m_data->Tmp();
    ds.Close();
    ds.SetCommandText(QStringLiteral("select 'Alpha' as MC union all select 'beta' union all select 'ALPHABET'"));
    ds.Open();
    QCOMPARE(findRow(ds, QStringLiteral("MC"), text, {whole, caseSensitive}, start), expected);
    ds.Close();
}

// 查找 offers the columns the grid shows, in their order, under their captions.
void TestMasterDataWindows::findOffersTheShownColumns()
{
    ClientDataSet& ds = m_data->Tmp();
    ds.Close();
    ds.SetCommandText(QStringLiteral("select 1 as ID, 'Alpha' as MC, 'x' as BZ"));
    ds.Open();
    // Only MC gets a caption. BZ has none and is expected to be offered under its field name,
    // while the hidden ID column is not offered at all.
    ds.FieldDefAt(1).displayLabel = QStringLiteral("名称");
    QTableView grid;
    grid.setModel(&ds);
    grid.setColumnHidden(0, true); // the raw ID
    QStringList offered;
    g_modal.push_back([&offered](QDialog& d) {
        auto& find = static_cast<TfrmFindPublic&>(d);
        for (int i = 0; i < find.edtCaption->count(); ++i)
            offered.append(find.edtCaption->itemText(i));
        // The dialog is rejected, so FindInGrid returns without searching. Only the offered
        // captions are checked.
        return int(QDialog::Rejected);
    });
    QString text;
    int column = 0;
    FindInGrid(&grid, ds, &text, &column);
    QCOMPARE(offered, QStringList({QStringLiteral("名称"), QStringLiteral("BZ")}));
    // The view is detached before the shared data set is closed, so it no longer points at Tmp
    // when later tests reopen it.
    grid.setModel(nullptr);
    ds.Close();
}

void TestMasterDataWindows::filterDialogStoresConditions()
{
    // Stored conditions are cleared so the dialog opens empty, whatever earlier functions left
    // behind.
    FilterStore::clear();
    CustomerList list(QStringLiteral("客户资料"));
    list.prepare();
    ClientDataSet& kh = *list.ListDataSet;
    g_modal.push_back([](QDialog& d) {
        auto& form = static_cast<TKingFilter&>(d);
        form.cbFields->setCurrentIndex(form.cbFields->findData(QStringLiteral("ID")));
        // Text that is not an integer, given for the ID field, must be refused by addCurrent.
        // After the operator is switched to OpGreaterEqual, the value 801 is accepted.
        form.cbValue->setCurrentText(QStringLiteral("abc")); // not an integer: refused now
        [&] { QVERIFY(!form.addCurrent()); }();
        form.cbConditions->setCurrentIndex(form.cbConditions->findData(OpGreaterEqual));
        form.cbValue->setCurrentText(QStringLiteral("801"));
        [&] { QVERIFY(form.addCurrent()); }();
        form.btOk->click();
        return d.result();
    });
    list.aAll->trigger();
    // Exactly 2 rows are expected: 801 and 802, inserted by earlier functions.
    QCOMPARE(kh.RecordCount(), 2);
    // Reopened, the dialog offers the same conditions.
    g_modal.push_back([](QDialog& d) {
        auto& form = static_cast<TKingFilter&>(d);
        // The reopened dialog must list the one stored condition with its operator text and value.
        // The step then rejects the dialog so nothing changes.
        [&] { QCOMPARE(form.lbFilter->count(), 1); }();
        [&] { QVERIFY(form.lbFilter->item(0)->text().contains(QStringLiteral("大于或等于 801"))); }();
        return int(QDialog::Rejected);
    });
    list.aAll->trigger();
}

void TestMasterDataWindows::filterDialogEmptyListNo()
{
    CustomerList list(QStringLiteral("客户资料"));
    list.prepare();
    ClientDataSet& kh = *list.ListDataSet;
    // The parsed line is applied straight to the data set, and one record is expected to remain.
    // The stored list for this data set's key is then set empty, so the dialog opens with no
    // conditions.
    applyFilterConditions(kh, parseFilterLines({QStringLiteral("0;ID;0;801;")}));
    QCOMPARE(kh.RecordCount(), 1);
    FilterStore::setLines(FilterStore::keyFor(kh), {});
    g_modal.push_back([](QDialog& d) {
        auto& form = static_cast<TKingFilter&>(d);
        // OK with an empty list asks whether to add the defined condition. Answering No must still
        // lift the earlier filter, which the count check after the dialog shows.
        MessageBox::setNextAnswer(QMessageBox::No);
        form.btOk->click();
        return d.result();
    });
    list.aAll->trigger();
    QCOMPARE(MessageBox::lastShown().text, QStringLiteral("是否将定义的条件添加至列表？"));
    QVERIFY(kh.RecordCount() > 1);
}

void TestMasterDataWindows::columnLayoutSeededFromGrid()
{
    CustomerList list(QStringLiteral("客户资料"));
    list.prepare();
    // Only the first three columns stay shown, and moving section 2 to the front gives the visual
    // order field 2, field 0, field 1. The dialog is expected to list the shown columns in that
    // order.
    for (int i = 3; i < list.ListDataSet->FieldCount(); ++i)
        list.DBGrid1->setColumnHidden(i, true);
    list.DBGrid1->horizontalHeader()->moveSection(2, 0);
    g_modal.push_back([](QDialog& d) {
        auto& layout = static_cast<TfrmTableColumnsEdit&>(d);
        // The "显示" column is a check box: the space bar on the second row clears it.
        QAbstractItemModel* model = layout.GridPX->model();
        // This cast relies on the dialog's grid model being a ClientDataSet, so FieldIndex can
        // find the IsShow column.
        const auto* columns = static_cast<ClientDataSet*>(model);
        const QModelIndex shown = model->index(1, columns->FieldIndex(QStringLiteral("IsShow")));
        [&] {
            QVERIFY(qobject_cast<CheckBoxDelegate*>(layout.GridPX->itemDelegateForIndex(shown)));
            // The space key goes straight to the delegate's editorEvent with a default style
            // option. True means the delegate handled it and cleared the check on the second
            // listed column, field 0.
            QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
            QStyleOptionViewItem option;
            QVERIFY(layout.GridPX->itemDelegateForIndex(shown)->editorEvent(&space, model, option, shown));
        }();
        layout.btnOk_New->click();
        return d.result();
    });
    // The layout is saved under the key "frmTest". ModalRunner::exec runs the queued step, which
    // clicks OK.
    TfrmTableColumnsEdit layout(QStringLiteral("frmTest"), list.DBGrid1, &list);
    ModalRunner::exec(layout);
    QCOMPARE(MessageBox::lastShown().title, QStringLiteral("格式设置成功"));
    ClientDataSet* work = GetTempDataSet();
    QVERIFY(OpenSQL(
        *work, QStringLiteral("select FieldName, XH, IsShow from TableColumns where TableName = 'frmTest' order by XH"),
        true));
    QStringList fields;
    for (work->First(); !work->Eof(); work->Next())
        fields.append(work->Fields(0).AsString() + QLatin1Char('=') + work->Fields(1).AsString() +
                      (work->Fields(2).AsBoolean() ? QString() : QStringLiteral(" hidden")));
    work->Close();
    const auto name = [&list](int i) { return list.ListDataSet->FieldDefAt(i).name; };
    // Only the three shown columns are stored, numbered from 1 in visual order. Field 0 carries "
    // hidden" because of the space press.
    QCOMPARE(fields, (QStringList{name(2) + "=1", name(0) + "=2 hidden", name(1) + "=3"}));
    // With three entries, position 4 is past the count. In the second case, 0 is below the first
    // allowed position, 1.
    QCOMPARE(TfrmTableColumnsEdit::positionError({1, 2, 4}), QStringLiteral("序号不能大于3"));
    QCOMPARE(TfrmTableColumnsEdit::positionError({0, 1}), QStringLiteral("序号不能小于1"));
}

void TestMasterDataWindows::treeMoveRefusedWhenItMakesACycle()
{
    // The chain is 61 under 1, 62 under 61 and 63 under 62.
    QVERIFY(ExecSQL(QStringLiteral("insert into BM (ID, ParentCode, MC, ZT) values (61, 1, '餐饮部', 0), "
                                   "(62, 61, '前厅', 0), (63, 62, '吧台', 0)")));
    TDepartFrm window;
    window.prepare();
    window.selectNode(QStringLiteral("61"));
    QCOMPARE(window.dsMast->FieldByName(QStringLiteral("MC")).AsString(), QStringLiteral("餐饮部"));
    // Making 63 the parent of 61 would close the loop 61, 63, 62, 61, so the save must fail.
    // Cancel discards the edit, and ParentCode in the table stays 1.
    window.setParentNode(QStringLiteral("63"), QStringLiteral("吧台"));
    QVERIFY(!window.acSaveExecute());
    QCOMPARE(MessageBox::lastShown().text, QStringLiteral("上级不能是本节点或它的下级节点！"));
    window.asCancelDSExecute();
    QCOMPARE(QueryValue(QStringLiteral("select ParentCode from BM where ID = 61")).toInt(), 1);
    // A node with children is not deleted; a leaf is.
    window.acDeleteExecute();
    QCOMPARE(MessageBox::lastShown().text, QStringLiteral("存在子节点，不能删除！"));
    window.selectNode(QStringLiteral("63"));
    // Leaf 63 has no descendants, so moving it under 61 is accepted and written to the table.
    window.setParentNode(QStringLiteral("61"), QStringLiteral("餐饮部"));
    QVERIFY(window.acSaveExecute());
    QCOMPARE(QueryValue(QStringLiteral("select ParentCode from BM where ID = 63")).toInt(), 61);

    // The tree shows fully expanded; after that one branch is open at a time: opening 厨房
    // closes its sibling 餐饮部.
    QVERIFY(ExecSQL(QStringLiteral("insert into BM (ID, ParentCode, MC, ZT) values (71, 1, '厨房', 0), "
                                   "(72, 71, '热菜间', 0)")));
    window.show();
    // The window is shown and the master set refreshed before the tree is rebuilt, so the new
    // kitchen rows appear. Pending events are processed before the expansion state is read.
    window.dsMast->Refresh();
    window.rebuildTree();
    QCoreApplication::processEvents();
    const QModelIndex dining = findTreeItem(*window.treeModel, QStringLiteral("61"))->index();
    const QModelIndex kitchen = findTreeItem(*window.treeModel, QStringLiteral("71"))->index();
    QVERIFY(window.stDBTree1->isExpanded(dining));
    QVERIFY(window.stDBTree1->isExpanded(kitchen));
    window.stDBTree1->collapse(kitchen);
    window.stDBTree1->expand(kitchen);
    QVERIFY(window.stDBTree1->isExpanded(kitchen));
    QVERIFY(!window.stDBTree1->isExpanded(dining));
    // The kitchen rows are removed only when every check above passed.
    QVERIFY(ExecSQL(QStringLiteral("delete from BM where ID in (71, 72)")));
}

void TestMasterDataWindows::treeSaveRefusedKeepsTypedEdits()
{
    QVERIFY(ExecSQL(QStringLiteral("insert into BM (ID, ParentCode, MC, ZT) values (81, 1, '仓库', 0)")));
    TDepartFrm window;
    window.prepare();
    window.selectNode(QStringLiteral("81"));
    window.dsMast->Edit();
    // The name is changed in the edit buffer only. The row is then deleted directly in the table,
    // so the save finds no record to update.
    window.dsMast->FieldByName(QStringLiteral("MC")).SetAsString(QStringLiteral("中心仓库"));
    // Another workstation removes the department before this one saves.
    QVERIFY(ExecSQL(QStringLiteral("delete from BM where ID = 81")));
    QVERIFY(!window.acSaveExecute());
    QCOMPARE(MessageBox::lastShown().text, QStringLiteral("记录未找到或已被其他用户修改"));
    // A refused save must keep the data set in Edit, with the typed name, the old key and an
    // enabled save action, so the user can retry or cancel. Cancel returns to Browse with no
    // pending changes.
    QCOMPARE(window.dsMast->State(), DataSetState::Edit);
    QCOMPARE(window.dsMast->FieldByName(QStringLiteral("MC")).AsString(), QStringLiteral("中心仓库"));
    QCOMPARE(window.OldKey, QStringLiteral("81"));
    QVERIFY(window.acSave->isEnabled());
    window.asCancelDSExecute();
    QCOMPARE(window.dsMast->State(), DataSetState::Browse);
    QCOMPARE(window.dsMast->ChangeCount(), 0);
}

void TestMasterDataWindows::codeComboFillsOnDropDown()
{
    CustomerList list(QStringLiteral("客户资料"));
    list.prepare();
    ClientDataSet& kh = *list.ListDataSet;
    QVERIFY(!kh.IsEmpty());
    const qint64 id = kh.FieldByName(QStringLiteral("ID")).AsInteger();
    // The category is set straight in the table and the list refreshed. Locate then puts the
    // cursor back on that row for aModify.
    QVERIFY(ExecSQL(QStringLiteral("update KH set Fenl = '老客户' where ID = ?"), {id}));
    kh.Refresh();
    QVERIFY(kh.Locate(QStringLiteral("ID"), id));

    g_modal.push_back([](QDialog& d) {
        auto& edit = static_cast<CustomerEdit&>(d);
        // The combo starts empty. Only opening its list with F4 fills it from the code table.
        [&] { QCOMPARE(edit.kind->count(), 0); }();
        // Opening the list reads the code table but leaves the record's own value alone.
        QTest::keyClick(edit.kind, Qt::Key_F4);
        edit.kind->hidePopup();
        [&] {
            // After filling, the combo holds two items, and the record's own value stays shown
            // even though it is not among them. The data set stays in Browse, so the filling did
            // not start an edit.
            QCOMPARE(edit.kind->count(), 2);
            QCOMPARE(edit.kind->itemText(0), QStringLiteral("企业客户"));
            QCOMPARE(edit.kind->currentText(), QStringLiteral("老客户"));
            QCOMPARE(edit.EditDataSet->State(), DataSetState::Browse);
        }();
        // Picking index 1 and saving must write the second item to Fenl.
        edit.kind->setCurrentIndex(1);
        edit.btnOk_New->click();
        return d.result();
    });
    list.aModify->trigger();
    QCOMPARE(QueryValue(QStringLiteral("select Fenl from KH where ID = ?"), {id}).toString(),
             QStringLiteral("个人客户"));
}

void TestMasterDataWindows::dateEditorsShowIsoDates()
{
    // After SetShortDateFormat, a date editor with its default format must show year-month-day
    // with dashes. An editor given its own display format keeps it.
    SetShortDateFormat();
    QDateEdit plain(QDate(2026, 3, 5));
    QDateEdit own(QDate(2026, 3, 5));
    own.setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    plain.show();
    own.show();
    QCOMPARE(plain.text(), QStringLiteral("2026-03-05"));
    QCOMPARE(own.text(), QStringLiteral("05.03.2026"));
}

void TestMasterDataWindows::warehouseButtonEditKeepsChosenIdsInItsHint()
{
    // These two warehouses are inserted only for this test and deleted before the comparisons, so
    // a failed comparison does not leave them in CK.
    QVERIFY(
        ExecSQL(QStringLiteral("insert into CK (ID, XH, MC, BMID) values (52, 52, '冷库', 1), (53, 53, '酒库', 1)")));
    QLineEdit edit;
    edit.setObjectName(QStringLiteral("RzButtonEdit_Stock"));
    // The tooltip holds the IDs already chosen, in parentheses. The dialog is expected to
    // pre-check exactly the rows named "总仓库(1)" and "酒库(53)".
    edit.setToolTip(QStringLiteral("(1,53)"));
    QString caption;
    QStringList preChecked;
    g_modal.push_back([&](QDialog& d) {
        auto& multi = static_cast<TMultiSelectFrm&>(d);
        caption = multi.windowTitle();
        for (int row = 0; row < multi.CheckListBoxItem->count(); ++row) {
            if (multi.CheckListBoxItem->item(row)->checkState() == Qt::Checked)
                preChecked.append(multi.CheckListBoxItem->item(row)->text());
        }
        // The second-last row is checked. The expected text and tooltip show that this row is 冷库,
        // ID 52.
        multi.setChecked(multi.CheckListBoxItem->count() - 2, true);
        multi.btnOkClick();
        return int(QDialog::Accepted);
    });
    // For an edit with this object name, the test expects the warehouse caption. The chosen names
    // go to the edit's text and the IDs to its tooltip.
    TProcAllButtonObj::instance().ButtonEditClick(&edit);
    QVERIFY(ExecSQL(QStringLiteral("delete from CK where ID in (52, 53)")));
    QCOMPARE(caption, QStringLiteral("请选择仓库"));
    QCOMPARE(preChecked, (QStringList{"总仓库(1)", "酒库(53)"}));
    QCOMPARE(edit.text(), QStringLiteral("总仓库,冷库,酒库"));
    QCOMPARE(edit.toolTip(), QStringLiteral("(1,52,53)"));
}

void TestMasterDataWindows::userInTwoGroups()
{
    // Groups get IDs above every ID issued before, so a deleted group's ID is not reused.
    const qint64 first = nextGroupId(m_data->cn());
    QVERIFY(ExecSQL(QStringLiteral("insert into AppUserGroup (ID, gName, bmid) values (?, '晚班', 1)"), {first}));
    QVERIFY(ExecSQL(QStringLiteral("delete from AppUserGroup where ID = ?"), {first}));
    const qint64 second = nextGroupId(m_data->cn());
    QVERIFY(second > first);
    QVERIFY(ExecSQL(QStringLiteral("insert into AppUserGroup (ID, gName, bmid) values (?, '早班', 1), (?, '夜班', 1)"),
                    {second, second + 100}));

    TfrmSysUser users;
    users.prepare();
    MessageBox::clearShown();
    // The SYS user must be refused for modification with a message naming it.
    QVERIFY(users.ListDataSet->Locate(QStringLiteral("uCode"), QStringLiteral("SYS")));
    users.aModifyExecute();
    QCOMPARE(MessageBox::lastShown().text, QStringLiteral("不能修改 'SYS - 管理员' 的资料!"));

    g_modal.push_back([second](QDialog& d) {
        auto& edit = static_cast<TfrmSysUserEdit&>(d);
        typeInto(edit.RzDBEdit_ID, QStringLiteral("w2"));
        typeInto(edit.RzDBEdit1, QStringLiteral("两组"));
        // A step pushed from inside a step answers the group picker that groupButton opens. The
        // picker runs while the outer dialog is still open. Items are matched by their "name(ID)"
        // text.
        g_modal.push_back([second](QDialog& pick) {
            auto& multi = static_cast<TMultiSelectFrm&>(pick);
            for (int i = 0; i < multi.CheckListBoxItem->count(); ++i) {
                const QString text = multi.CheckListBoxItem->item(i)->text();
                if (text == QStringLiteral("早班(%1)").arg(second) ||
                    text == QStringLiteral("夜班(%1)").arg(second + 100))
                    multi.setChecked(i, true);
            }
            multi.btnOk->click();
            return pick.result();
        });
        edit.groupButton->click();
        edit.btnOk_New->click();
        return d.result();
    });
    users.aNew->trigger();
    ClientDataSet* work = GetTempDataSet();
    // The code was typed as "w2", but the row is looked up as 'W2'. The test expects the stored
    // user code in upper case.
    QVERIFY(OpenSQL(*work, QStringLiteral("select ID, gID, gName, uPassword from AppUser where uCode = 'W2'"), true));
    QVERIFY(!work->IsEmpty());
    const qint64 userId = work->Fields(0).AsInteger();
    // Both group IDs are stored in parentheses in gID, and their names comma-joined in gName.
    QCOMPARE(work->Fields(1).AsString(), QStringLiteral("(%1,%2)").arg(second).arg(second + 100));
    QCOMPARE(work->Fields(2).AsString(), QStringLiteral("早班,夜班"));
    QVERIFY(work->Fields(3).IsNull()); // the password never reaches the client
    work->Close();
    // Both groups are protected by the one user.
    QVERIFY(IsReferenced(QStringLiteral("YHZ"), QStringLiteral("早班")));
    QVERIFY(IsReferenced(QStringLiteral("YHZ"), QStringLiteral("夜班")));
    // The user code is unique in any letter case.
    g_modal.push_back([](QDialog& d) {
        auto& edit = static_cast<TfrmSysUserEdit&>(d);
        // "W2" collides with the stored "w2" user, so the duplicate message must appear. RzBitBtn1
        // then closes the dialog without a save.
        typeInto(edit.RzDBEdit_ID, QStringLiteral("W2"));
        edit.btnOk_New->click();
        [&] { QCOMPARE(MessageBox::lastShown().text, QStringLiteral("【用户代码】不能重复，请重新输入！")); }();
        edit.RzBitBtn1->click();
        return d.result();
    });
    users.aNew->trigger();
    // Setting the new user's password goes through the server, which signs the user in with it.
    setUserPassword(m_data->cn(), userId, QStringLiteral("k3y"));
    // Signing in as w2 succeeds with the password set through the connection, which shows that the
    // server stored it.
    QVERIFY(m_server->signIn(QStringLiteral("001"), QStringLiteral("w2"), QStringLiteral("k3y")));
}

QTEST_MAIN(TestMasterDataWindows)
#include "test_masterdata_windows.moc"
