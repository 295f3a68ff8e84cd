/*
 * Drives the journal window headless against a fixture's data. Each test builds a TfrmJournal,
 * sets its date range and its user and table filters the way a person would, clicks the find
 * button, and reads back the IDs of the rows in the window's result set. The helpers cell and
 * shownIds read that result through its EditRole data. find sets both combo boxes before the
 * click, so each query sees both filters. Modal dialogs and message boxes are answered
 * automatically from initTestCase, so the last test can open the window through the command
 * registry and inspect it inside a queued modal step.
 */
#include "journal_fixture.h"

#include "../modal_steps.h"
#include "../show_active.h"

#include "client/journal/ui/journal_window.h"
#include "client/journal/ui/register_journal.h"
#include "client/masterdata/file_dialog.h"
#include "client/session/client_dataset.h"
#include "client/session/guarded_batch.h"
#include "client/ui/command_registry.h"
#include "client/ui/message_box.h"

#include <QComboBox>
#include <QDateEdit>
#include <QPlainTextEdit>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using namespace lumo::client;

namespace {

// Looks up the column by field name and reads the EditRole value as text, so comparisons see the
// stored value and not the text a grid delegate paints.
QString cell(const ClientDataSet& rows, int row, const char* field)
{
    return rows.data(rows.index(row, rows.FieldIndex(QLatin1String(field))), Qt::EditRole).toString();
}

// Collects the ID column in row order, so a test checks both which entries were found and their
// order. Before any search has produced a result set, the list stays empty.
QList<qint64> shownIds(const TfrmJournal& window)
{
    QList<qint64> ids;
    if (const ClientDataSet* rows = window.result()) {
        for (int row = 0; row < rows->RecordCount(); ++row)
            ids.append(cell(*rows, row, "ID").toLongLong());
    }
    return ids;
}

// The filters as a person sets them, then 统计.
void find(TfrmJournal& window, const QString& user, const QString& table)
{
    window.CombUser->setCurrentText(user);
    window.CombTable->setCurrentText(table);
    // Both texts are set before the single click, so one query applies both filters together.
    window.btnFind->click();
}

} // namespace

// "操作日志" over a real server: its filters, the chosen entry in full, export, keys, and the
// writes of a session found in it.
class TestJournalWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    // Each test starts with no recorded message boxes, so checks on MessageBox::shown see only the
    // boxes that test raised.
    void init() { MessageBox::clearShown(); }

    void filtersNarrowTheEntries();
    void theChosenEntryShowsWhole();
    void exportKeepsWholeStatements();
    void keysMoveAndClose();
    void writesOfTheSessionAreListed();

private:
    std::unique_ptr<TfrmJournal> openMarch();

    std::unique_ptr<JournalFixture> m_fx;
    // Temporary directory that serves as LUMO_CLIENT_HOME and as the export target. It is removed
    // when the test object is destroyed.
    QTemporaryDir m_dir;
};

void TestJournalWindow::initTestCase()
{
    m_fx = std::make_unique<JournalFixture>();
    // Message boxes are answered with true at once instead of waiting for a person.
    MessageBox::setAutoAnswer(true);
    // LUMO_CLIENT_HOME is set to the temporary directory before any window is created.
    qputenv("LUMO_CLIENT_HOME", m_dir.path().toUtf8());
    // From here on, modal dialogs are run by the steps queued in modalSteps. The last test pushes
    // one step and then checks that the queue is empty.
    lumo::test::answerModalsWithSteps();
}

std::unique_ptr<TfrmJournal> TestJournalWindow::openMarch()
{
    // Returns a window that has already searched the fixed three-day range with both filters left
    // at their defaults. Entries 6 down to 2 fall in that range, newest first.
    auto window = std::make_unique<TfrmJournal>(m_fx->data());
    window->dtpRqa->setDate(QDate(2026, 3, 1));
    window->dtpRqb->setDate(QDate(2026, 3, 3));
    window->btnFind->click();
    return window;
}

void TestJournalWindow::filtersNarrowTheEntries()
{
    TfrmJournal window(m_fx->data());
    QCOMPARE(window.windowTitle(), QStringLiteral("操作日志"));
    // Both dates start at today, so a window opened without changes searches only today's entries.
    QCOMPARE(window.dtpRqa->date(), QDate::currentDate());
    QCOMPARE(window.dtpRqb->date(), QDate::currentDate());
    // 所有 is the first item of each filter and its default, standing for no restriction.
    QCOMPARE(window.CombUser->itemText(0), QStringLiteral("所有"));
    QCOMPARE(window.CombUser->currentText(), QStringLiteral("所有"));
    QVERIFY(window.CombUser->findText(QStringLiteral("CASH")) > 0);
    QVERIFY(window.CombUser->findText(QStringLiteral("SYS")) > 0);
    QCOMPARE(window.CombTable->currentText(), QStringLiteral("所有"));
    QVERIFY(window.CombTable->findText(QStringLiteral("CY_KDZB")) > 0);

    window.dtpRqa->setDate(QDate(2026, 3, 1));
    window.dtpRqb->setDate(QDate(2026, 3, 3));
    window.btnFind->click();
    // IDs descend, so the newest entry is on top.
    QCOMPARE(shownIds(window), (QList<qint64>{6, 5, 4, 3, 2}));
    const ClientDataSet& rows = *window.result();
    QStringList captions;
    // Every journal field must be a visible grid column, each checked with its own name as the
    // failure message. The header captions are collected in the same order.
    for (const char* field : {"ID", "At", "UserCode", "UserName", "Peer", "Action", "Tables", "Statement", "Rows"}) {
        const int column = rows.FieldIndex(QLatin1String(field));
        QVERIFY2(!window.DBGrid1->isColumnHidden(column), field);
        captions.append(rows.headerData(column, Qt::Horizontal).toString());
    }
    QCOMPARE(captions, (QStringList{"序号", "时间", "用户", "姓名", "工作站", "操作", "数据表", "语句", "数据变动"}));

    // The filters combine. CASH alone gives entries 4 and 3. cy_kd matches any part of the table
    // names regardless of case, giving 4, 3 and 2. SYS together with CY_KD leaves only entry 2.
    find(window, QStringLiteral("CASH"), QStringLiteral("所有"));
    QCOMPARE(shownIds(window), (QList<qint64>{4, 3}));
    find(window, QStringLiteral("所有"), QStringLiteral("cy_kd"));
    QCOMPARE(shownIds(window), (QList<qint64>{4, 3, 2}));
    find(window, QStringLiteral("SYS"), QStringLiteral("CY_KD"));
    QCOMPARE(shownIds(window), (QList<qint64>{2}));
    // Empty filter texts act like 所有 and bring back all five entries.
    find(window, QString(), QString());
    QCOMPARE(shownIds(window), (QList<qint64>{6, 5, 4, 3, 2}));
}

void TestJournalWindow::theChosenEntryShowsWhole()
{
    auto window = openMarch();
    const ClientDataSet& rows = *window->result();
    // The newest entry is chosen at once.
    QCOMPARE(window->DBGrid1->currentIndex().row(), 0);
    // The statement memo follows the current row. Row 0 is entry 6, whose statement is the text
    // audit.
    QCOMPARE(window->memStatement->toPlainText(), QStringLiteral("audit"));

    // ID 2: a statement of two lines, on one line in its cell.
    const int two = shownIds(*window).indexOf(2);
    const int statement = rows.FieldIndex(QStringLiteral("Statement"));
    // Moving the current index changes the chosen entry, and both memos below refill from that
    // row.
    window->DBGrid1->setCurrentIndex(rows.index(two, statement));
    QCOMPARE(window->memStatement->toPlainText(), JournalFixture::kTwoLineStatement);
    // Entry 2 changed no rows, so the row-change memo stays empty.
    QVERIFY(window->memRows->toPlainText().isEmpty());
    // The grid's default delegate is asked for the text it would paint. That text must have the
    // statement's newline and its Unicode line separator flattened.
    auto* delegate = qobject_cast<QStyledItemDelegate*>(window->DBGrid1->itemDelegate());
    QVERIFY(delegate);
    const QString shown = delegate->displayText(rows.index(two, statement).data(), QLocale());
    QVERIFY2(!shown.contains(QLatin1Char('\n')) && !shown.contains(QChar::LineSeparator), qPrintable(shown));
    QVERIFY(shown.startsWith(QStringLiteral("insert into CY_KDZB")) && shown.contains(QStringLiteral("update")));

    // ID 3: the rows a checkout changed, as lines to read below and their start in the cell.
    const int three = shownIds(*window).indexOf(3);
    window->DBGrid1->setCurrentIndex(rows.index(three, statement));
    // The memo gives each changed row its own line, starting with the action, the table and the
    // key.
    QVERIFY(window->memRows->toPlainText().startsWith(QStringLiteral("修改 CY_KDZB  DJBH=CY0001\n")));
    QVERIFY(window->memRows->toPlainText().contains(QStringLiteral("删除 VIP")));
    const int changes = rows.FieldIndex(QStringLiteral("Rows"));
    // The Rows column has a delegate of its own. Its display text runs the same changes together
    // with spaces, and joins a field's old and new value with an arrow, for example Status from ''
    // to 已结账单.
    auto* changesDelegate = qobject_cast<QStyledItemDelegate*>(window->DBGrid1->itemDelegateForColumn(changes));
    QVERIFY(changesDelegate);
    QCOMPARE(
        changesDelegate->displayText(rows.index(three, changes).data(), QLocale()),
        QStringLiteral("修改 CY_KDZB DJBH=CY0001 Status: '' → 已结账单 新增 CY_KD ID=9 DJBH: CY0001 SL: 2 删除 VIP "
                       "ID=3 iBPile: 10"));

    // Nothing found: nothing left below from before.
    find(*window, QStringLiteral("NOBODY"), QString());
    QVERIFY(shownIds(*window).isEmpty());
    // An empty result must clear both memos; otherwise the last chosen entry would still be shown
    // below an empty grid.
    QVERIFY(window->memStatement->toPlainText().isEmpty());
    QVERIFY(window->memRows->toPlainText().isEmpty());
}

void TestJournalWindow::exportKeepsWholeStatements()
{
    auto window = openMarch();
    // The dialog's answer has no extension. The chosen filter, index 1, decides the format, and
    // the writer adds .csv.
    const QString chosen = m_dir.filePath(QStringLiteral("操作日志"));
    FileDialog::setNextAnswer(chosen, 1); // Comma separated values
    window->exportExcel();
    QFile file(chosen + QStringLiteral(".csv"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // The first CSV line is the grid's captions in column order.
    QVERIFY(text.startsWith(QStringLiteral("序号,时间,用户,姓名,工作站,操作,数据表,语句,数据变动")));
    // The whole statement, its break kept inside the quoted field.
    QVERIFY(text.contains(QLatin1Char('"') + JournalFixture::kTwoLineStatement + QLatin1Char('"')));

    const QString pdf = m_dir.filePath(QStringLiteral("journal.pdf"));
    QVERIFY(window->printToPdf(pdf));
    // A PDF of more than 1000 bytes is taken as a page that has content.
    QVERIFY(QFileInfo(pdf).size() > 1000);
}

void TestJournalWindow::keysMoveAndClose()
{
    auto window = openMarch();
    // Focus and key checks need the window shown and active. If showActive cannot achieve that,
    // the test fails here.
    QVERIFY(lumo::test::showActive(*window));
    // Tab: the filters in the order they stand, the toolbar, the grid, the boxes below it.
    window->CombUser->setFocus();
    QStringList stops;
    // Records the focused widget's name before each of ten Tab presses. The last name recorded is
    // dtpRqa, which shows that Tab leaves memRows rather than being typed into it, and that the
    // cycle wraps to the first date filter.
    for (int i = 0; i < 10; ++i) {
        stops.append(QApplication::focusWidget()->objectName());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(stops, (QStringList{"CombUser", "CombTable", "btnFind", "btnPrint", "btnExport", "btnExit", "DBGrid1",
                                 "memStatement", "memRows", "dtpRqa"}));
    // Esc from a filter being typed in leaves the window.
    window->CombTable->setFocus();
    // Text is typed into the editable combo first, to show that Esc still closes the dialog while
    // a filter is being edited.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("HP"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!window->isVisible());
    // QDialog::result is called explicitly because TfrmJournal's own result() returns the data
    // set.
    QCOMPARE(window->QDialog::result(), int(QDialog::Rejected));
}

// Through the registered command, as the 文件 menu opens it: the writes of this session are in
// today's journal, each under its user and tables. Passes once the server journals every write.
void TestJournalWindow::writesOfTheSessionAreListed()
{
    // Two writes in this session: the first binds both of its values, the second writes its type
    // number into the statement. Both are expected in today's journal.
    runBatch(m_fx->data().cn(),
             {{QStringLiteral("insert into Pub_Project (ItemType, TypeName, ParentCode) values (?, ?, 0)"),
               {9101, QStringLiteral("日志测试")}}});
    runBatch(m_fx->data().cn(),
             {{QStringLiteral("insert into Pub_ItemType (ItemType, TypeName, ParentCode) values (9102, ?, 0)"),
               {QStringLiteral("日志类别")}}});
    // Registers the journal command so that runCommand below can find it by its class name.
    registerJournal(CommandRegistry::instance());
    QList<qint64> all;
    QList<qint64> ofTheTable;
    QList<qint64> ofAnotherUser;
    QString statement;
    // The step runs inside runCommand's modal call. The lists are captured by reference and
    // checked only after runCommand returns. It searches with today's defaults, then with SYS and
    // pub_project, then with CASH, and finally rejects the dialog.
    lumo::test::modalSteps().push_back([&](QDialog& dialog) {
        auto& window = dynamic_cast<TfrmJournal&>(dialog);
        window.btnFind->click();
        all = shownIds(window);
        // Only the first write touched Pub_Project, and the table filter ignores case, so exactly
        // one entry is expected.
        find(window, QStringLiteral("SYS"), QStringLiteral("pub_project"));
        ofTheTable = shownIds(window);
        // A new search chooses the first row, so the memo holds that single entry's statement.
        statement = window.memStatement->toPlainText();
        find(window, QStringLiteral("CASH"), QString());
        ofAnotherUser = shownIds(window);
        return int(QDialog::Rejected);
    });
    runCommand(QStringLiteral("TfrmJournal"), QStringLiteral("操作日志"), nullptr, m_fx->data());
    // An empty queue shows that the dialog was opened and consumed the step.
    QVERIFY(lumo::test::modalSteps().empty());
    QVERIFY(MessageBox::shown().isEmpty());
    QVERIFY2(all.size() >= 2, "the server journalled fewer than the two writes");
    QCOMPARE(ofTheTable.size(), 1);
    QVERIFY(statement.contains(QStringLiteral("Pub_Project")) && statement.contains(QStringLiteral("日志测试")));
    QVERIFY(ofAnotherUser.isEmpty());
}

QTEST_MAIN(TestJournalWindow)
#include "test_journal_window.moc"
