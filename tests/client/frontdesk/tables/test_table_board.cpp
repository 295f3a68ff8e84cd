/*
 * Exercises `TableBoard`, the grid of table tiles: layout, legend counts, room and state filters,
 * quick search, selection and the linked-table marker, the order line list with its footer,
 * main-window action states, status writes and reloads. Each test builds a fresh board on a reset
 * `BoardFixture`, under an `ActionHost` that holds named `QAction`s and a popup menu, and then
 * attaches `ModelTesters` to it. The board is created with the host as its second argument and is
 * never deleted on its own; cleanup drops the testers before the host. Tiles are found by table
 * number, and counts are read from named labels.
 */
#include "board_fixture.h"
#include "model_testers.h"

#include "client/frontdesk/tables/store/board_model.h"
#include "client/frontdesk/tables/store/table_state.h"
#include "client/frontdesk/tables/ui/frame_item.h"
#include "client/frontdesk/tables/ui/sum_footer.h"
#include "client/frontdesk/tables/ui/table_board.h"
#include "client/session/data_helpers.h"
#include "client/session/server_connection.h"
#include "client/session/tdata.h"
#include "client/ui/message_box.h"
#include "common/protocol.h"
#include "test_server.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QtTest>

using namespace lumo::client;
using namespace lumo::client::board;

namespace {

// Collects the tiles' table numbers in board order, for comparing with an expected list.
QStringList numbers(const QList<TFrameItem*>& tiles)
{
    QStringList result;
    for (const TFrameItem* tile : tiles)
        result.append(tile->BH());
    return result;
}

// The main window's table actions and the two menu items the board greys on their own.
class ActionHost : public QWidget {
public:
    ActionHost()
    {
        // One `QAction` per name, with its object name set, because `action()` finds them by
        // object name.
        for (const char* name :
             {"Action_Cust_JZ", "Action_Cust_XF", "Action_Cust_KD", "Action_Cust_Ghct", "Action_Cust_HB",
              "Action_Cust_CF", "Action_Cust_KC", "Action_Cust_GZJS", "menuCust_Xgdj", "menuCust_Ghct"}) {
            auto* action = new QAction(QString::fromLatin1(name), this);
            action->setObjectName(QString::fromLatin1(name));
        }
        // Passed to `setActionHost` together with the host.
        popup = new QMenu(this);
    }
    // Returns null for a name not created in the constructor.
    QAction* action(const QString& name) const { return findChild<QAction*>(name); }
    QMenu* popup;
};

} // namespace

class TestTableBoard : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void tilePositions_data();
    void tilePositions();
    void legendCountsMoveButTheTotalStays();
    void firstBuildShowsEveryTableWithCountsAndRooms();
    void filters_data();
    void filters();
    void quickSearch_data();
    void quickSearch();
    void clickSelectsLinksAndListsTheLines();
    void actionStatesFollowTheSelectedTable_data();
    void actionStatesFollowTheSelectedTable();
    void doubleClickRequestsTheStatesAction();
    void rebuildWhileSelectedForgetsTheSelectionAndReusesTiles();
    void tableStatusIsWrittenAndDrawn();
    void reservedTableMovesTheCount();
    void actedOnTableStaysSelectedThroughAFilter();

private:
    TFrameItem* tile(const QString& bh) const { return m_board->FindTileByBH(bh); }
    QString countText(const char* label) const
    {
        return m_board->findChild<QLabel*>(QString::fromLatin1(label))->text();
    }

    std::unique_ptr<BoardFixture> m_fixture;
    std::unique_ptr<ActionHost> m_host;
    std::unique_ptr<lumo::test::ModelTesters> m_models;
    // Not deleted here; `cleanup` only forgets it.
    TableBoard* m_board = nullptr;
};

void TestTableBoard::initTestCase()
{
    m_fixture = std::make_unique<BoardFixture>();
    // The auto answer is set once for the whole run; `init` only clears the record.
    MessageBox::setAutoAnswer(true);
}

void TestTableBoard::init()
{
    m_fixture->reset();
    m_host = std::make_unique<ActionHost>();
    // The board is built before the model testers attach, so they check models that already hold
    // data; the count check proves at least one model was found.
    m_board = new TableBoard(*m_fixture->data, m_host.get());
    m_board->setActionHost(m_host.get(), m_host->popup);
    m_board->BuildBoard();
    m_models = std::make_unique<lumo::test::ModelTesters>(m_board);
    QVERIFY(m_models->count() > 0);
    MessageBox::clearShown();
}

void TestTableBoard::cleanup()
{
    // The model testers go first, since the models they watch live inside the board that goes with
    // the host.
    m_models.reset();
    m_host.reset();
    m_board = nullptr;
}

void TestTableBoard::tilePositions_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");
    QTest::newRow("first") << 1 << 5 << 5;
    // Columns advance 83 pixels from a left margin of 5, so the twelfth tile sits at 5 + 11 × 83 =
    // 918, the end of its row.
    QTest::newRow("twelfth ends the row") << 12 << 5 + 11 * 83 << 5;
    // Twelve tiles per row: the thirteenth returns to the left margin at top 87, and the
    // twenty-fifth starts the third row at 170.
    QTest::newRow("thirteenth starts row two") << 13 << 5 << 87;
    QTest::newRow("twenty-fifth starts row three") << 25 << 5 << 170;
}

void TestTableBoard::tilePositions()
{
    QFETCH(int, n);
    QFETCH(int, left);
    QFETCH(int, top);
    // `tilePosition` takes the tile's 1-based number.
    const TilePosition at = tilePosition(n);
    QCOMPARE(at.left, left);
    QCOMPARE(at.top, top);
}

void TestTableBoard::legendCountsMoveButTheTotalStays()
{
    LegendCounts counts;
    // 维修 is none of the known states, so it is left out of the total: 5 + 2 + 1 = 8.
    counts.load(
        {{tables::TableFree, 5}, {tables::TableOccupied, 2}, {tables::TableReserved, 1}, {QStringLiteral("维修"), 9}});
    QCOMPARE(counts.count(StateAll), 8);
    // Opening a reserved table.
    counts.move(tables::TableReserved, tables::TableOccupied);
    // `move` takes one from the first state and adds one to the second.
    QCOMPARE(counts.count(tables::TableReserved), 0);
    QCOMPARE(counts.count(tables::TableOccupied), 3);
    QCOMPARE(counts.count(tables::TableFree), 5);
    counts.move(tables::TableOccupied, tables::TableFree);
    QCOMPARE(counts.count(tables::TableFree), 6);
    // Moves never change the total, which stays at 8.
    QCOMPARE(counts.count(StateAll), 8);
}

void TestTableBoard::firstBuildShowsEveryTableWithCountsAndRooms()
{
    // The fixture has eight tables, shown in table-number order.
    QCOMPARE(numbers(m_board->tiles()), (QStringList{"A01", "A02", "A03", "A04", "A05", "B01", "B02", "B03"}));
    // Tile object names run from tempFrame_1 in board order.
    QCOMPARE(m_board->tiles().first()->objectName(), QStringLiteral("tempFrame_1"));
    QCOMPARE(m_board->tiles().last()->objectName(), QStringLiteral("tempFrame_8"));

    // Free, occupied and reserved tiles are green, blue and light green.
    QCOMPARE(tile("A01")->colour(), QColor(0, 128, 0));
    QCOMPARE(tile("A02")->colour(), QColor(0, 0, 255));
    QCOMPARE(tile("A04")->colour(), QColor(128, 255, 0));
    // Captions stay readable: light text on the dark states, dark text on the light green.
    const auto text = [this](const char* bh) { return tile(bh)->Label1()->palette().color(QPalette::WindowText); };
    QCOMPARE(text("A01"), QColor(Qt::white));
    QCOMPARE(text("A02"), QColor(Qt::white));
    QCOMPARE(text("A04"), QColor(Qt::black));
    // An unknown state keeps the tile's own green and shows its text.
    QCOMPARE(tile("A05")->colour(), QColor(0, 128, 0));
    // `Label1` lists a blank, the number, the room and the state, one per line.
    QCOMPARE(tile("A05")->Label1()->text(), QStringLiteral(" \nA05\n大厅\n维修"));
    // B03 belongs to bill CY1, with A02 as its main table.
    QCOMPARE(tile("B03")->DJBH(), QStringLiteral("CY1"));
    QCOMPARE(tile("B03")->MasterBH(), QStringLiteral("A02"));

    // The unknown state is not counted, not even in the total.
    QCOMPARE(countText("LabelQB"), QStringLiteral("7"));
    // Of the seven counted tables, 2 are free, 4 occupied and 1 reserved.
    QCOMPARE(countText("LabelKX"), QStringLiteral("2"));
    QCOMPARE(countText("LabelZY"), QStringLiteral("4"));
    QCOMPARE(countText("LabelYD"), QStringLiteral("1"));

    auto* rooms = m_board->findChild<QComboBox*>(QStringLiteral("RzComboBox_House"));
    // One entry for all rooms, then one per room.
    QCOMPARE(rooms->count(), 3);
    QCOMPARE(rooms->itemText(0), QStringLiteral("全部"));
    QCOMPARE(rooms->itemText(1), QStringLiteral("大厅"));
    QCOMPARE(rooms->itemText(2), QStringLiteral("包厢"));
    QCOMPARE(rooms->currentIndex(), 0);
    // With nothing selected, the caption names no table.
    QCOMPARE(m_board->findChild<QLabel*>(QStringLiteral("Label_XFXX"))->text(), QStringLiteral("消费清单如下："));
}

void TestTableBoard::filters_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("room") << "RzComboBox_House"
                          << "包厢" << QStringList{"B01", "B02", "B03"};
    QTest::newRow("room all") << "RzComboBox_House"
                              << "全部" << QStringList{"A01", "A02", "A03", "A04", "A05", "B01", "B02", "B03"};
    QTest::newRow("state occupied") << "LabelZY_1"
                                    << "" << QStringList{"A02", "A03", "B01", "B03"};
    QTest::newRow("state reserved") << "LabelYD_1"
                                    << "" << QStringList{"A04"};
    QTest::newRow("state all") << "LabeQB_1"
                               << "" << QStringList{"A01", "A02", "A03", "A04", "A05", "B01", "B02", "B03"};
}

void TestTableBoard::filters()
{
    QFETCH(QString, control);
    QFETCH(QString, value);
    QFETCH(QStringList, expected);
    auto* rooms = m_board->findChild<QComboBox*>(QStringLiteral("RzComboBox_House"));
    if (control == QLatin1String("RzComboBox_House")) {
        rooms->setCurrentIndex(1); // start from another choice, so that "全部" is a change too
        rooms->setCurrentText(value);
    } else {
        // For state rows the room is set to 包厢 first, so the last check proves the state filter
        // resets it.
        rooms->setCurrentIndex(2);
        // The state filters are labels that react to a mouse click.
        QTest::mouseClick(m_board->findChild<QLabel*>(control), Qt::LeftButton);
    }
    QStringList shown = numbers(m_board->tiles());
    // A state filter keeps the server's order; compare as sets there.
    if (control != QLatin1String("RzComboBox_House"))
        shown.sort();
    QCOMPARE(shown, expected);
    // No filter may show a message.
    QCOMPARE(MessageBox::shown().size(), 0);
    if (control != QLatin1String("RzComboBox_House"))
        QCOMPARE(rooms->currentText(), QStringLiteral("全部")); // a state filter spans every room
}

void TestTableBoard::quickSearch_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("room");
    QTest::addColumn<int>("lines");
    // Quick search ignores letter case and switches the room filter to the found table's room.
    QTest::newRow("occupied, any letter case") << "b03" << true << "包厢" << 0;
    QTest::newRow("occupied with lines") << "A03" << true << "大厅" << 1;
    QTest::newRow("free") << "B02" << true << "包厢" << 0;
    // An unknown number leaves the filter on 全部 with every tile shown.
    QTest::newRow("unknown") << "Z99" << false << "全部" << 0;
    // The typed text holds a quote and a condition; it must be taken as a table number and match
    // nothing.
    QTest::newRow("typed quote stays a value") << "x' or a.BH='A01" << false << "全部" << 0;
}

void TestTableBoard::quickSearch()
{
    QFETCH(QString, text);
    QFETCH(bool, found);
    QFETCH(QString, room);
    QFETCH(int, lines);
    QCOMPARE(m_board->QuickSearch(text), found);
    auto* rooms = m_board->findChild<QComboBox*>(QStringLiteral("RzComboBox_House"));
    QCOMPARE(rooms->currentText(), room);
    ClientDataSet& kd = m_fixture->data->dataSet(QStringLiteral("CY_KD"));
    // CY_KD holds the selected table's order lines; an inactive data set counts as none.
    QCOMPARE(kd.Active() ? kd.RecordCount() : 0, lines);
    if (!found) {
        QCOMPARE(m_board->tiles().size(), 8);
        QVERIFY(!m_board->SelectedTile());
        return;
    }
    // Only tiles from the found table's room stay on the board.
    for (const TFrameItem* t : m_board->tiles())
        QCOMPARE(t->housemc(), room);
    TFrameItem* selected = m_board->SelectedTile();
    QVERIFY(selected);
    QCOMPARE(selected->BH().toUpper(), text.toUpper());
    // The search leaves the caption alone.
    QCOMPARE(m_board->findChild<QLabel*>(QStringLiteral("Label_XFXX"))->text(), QStringLiteral("消费清单如下："));
}

void TestTableBoard::clickSelectsLinksAndListsTheLines()
{
    // Clicking the caption label selects the tile.
    QTest::mouseClick(tile("A02")->Label1(), Qt::LeftButton);
    for (const TFrameItem* t : m_board->tiles()) {
        // Exactly one tile is selected, and only tiles whose main table is A02 show the link
        // marker.
        QCOMPARE(t->isSelected(), t->BH() == QLatin1String("A02"));
        QCOMPARE(t->isLinked(), t->MasterBH() == QLatin1String("A02"));
    }
    QCOMPARE(m_board->findChild<QLabel*>(QStringLiteral("Label_XFXX"))->text(),
             QStringLiteral("A02 餐台消费清单如下："));
    auto* grid = m_board->findChild<QTableView*>(QStringLiteral("DBGrid1"));
    // A02 has two order lines; the first has goods code 0001.
    QCOMPARE(grid->model()->rowCount(), 2);
    QCOMPARE(grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("商品编号"));
    QCOMPARE(grid->model()->data(grid->model()->index(0, 0)).toString(), QStringLiteral("0001"));
    // The footer sums the grid: column 0 holds the label, 5 the quantity and 6 the amount with two
    // decimals.
    auto* footer = m_board->findChild<SumFooter*>();
    QCOMPARE(footer->text(0), QStringLiteral("合计"));
    QCOMPARE(footer->text(5), QStringLiteral("3"));     // quantity
    QCOMPARE(footer->text(6), QStringLiteral("35.00")); // 2 × 10 × 1 + 1 × 30 × 0.5

    // A single table of its bill has no marker; the partner in another room is off the board.
    QTest::mouseClick(tile("B01")->Label1(), Qt::LeftButton);
    // B01 is the only table of its bill on the board, so neither it nor A02 shows a marker.
    QVERIFY(!tile("B01")->isLinked());
    QVERIFY(!tile("A02")->isLinked());
    // Filtering to 包厢 takes B03's main table A02 off the board, so B03 shows no marker.
    m_board->FilterByRoom(QStringLiteral("包厢"));
    QTest::mouseClick(tile("B03")->Label1(), Qt::LeftButton);
    QVERIFY(!tile("B03")->isLinked());
    // B03 has no order lines.
    QCOMPARE(grid->model()->rowCount(), 0);

    // Lines that cannot be read are said to be missing, not shown as a bill without lines.
    lumo::client::ServerConnection& cn = m_fixture->data->cn();
    // Disconnecting makes the next read of order lines fail.
    cn.disconnect();
    // The click tries to read B03's lines again, and the caption reports that they could not be
    // read.
    QTest::mouseClick(tile("B03")->Label1(), Qt::LeftButton);
    QCOMPARE(m_board->findChild<QLabel*>(QStringLiteral("Label_XFXX"))->text(),
             QStringLiteral("B03 餐台消费清单没有读到（服务器没有回答），请稍后再点一次该餐台"));
    // Reconnects, opens database 001 and signs in as SYS, so the fixture's connection works again
    // for the tests that follow.
    cn.connectTo(m_fixture->server->address());
    cn.callValue(lumo::protocol::op::ConnectAct,
                 lumo::test::args({{QStringLiteral("dataBaseName"), QStringLiteral("001")}}));
    cn.callValue(lumo::protocol::op::SignIn, lumo::test::args({{QStringLiteral("userCode"), QStringLiteral("SYS")}}));
}

void TestTableBoard::actionStatesFollowTheSelectedTable_data()
{
    QTest::addColumn<QString>("bh");
    QTest::addColumn<bool>("occupiedEnabled");
    // Only an occupied table enables the actions for occupied tables, and opening a table (KD)
    // follows the opposite rule.
    QTest::newRow("free") << "A01" << false;
    QTest::newRow("occupied") << "A02" << true;
    QTest::newRow("reserved") << "A04" << false;
}

void TestTableBoard::actionStatesFollowTheSelectedTable()
{
    QFETCH(QString, bh);
    QFETCH(bool, occupiedEnabled);
    // Nothing selected: nothing changes.
    m_board->UpdateActionStates();
    QVERIFY(m_host->action(QStringLiteral("Action_Cust_JZ"))->isEnabled());
    QVERIFY(m_host->action(QStringLiteral("Action_Cust_KD"))->isEnabled());

    QTest::mouseClick(tile(bh)->Label1(), Qt::LeftButton);
    for (const QString& name : occupiedTableActions())
        QCOMPARE(m_host->action(name)->isEnabled(), occupiedEnabled);
    QCOMPARE(m_host->action(QStringLiteral("Action_Cust_KD"))->isEnabled(), !occupiedEnabled);
    // KC and GZJS stay enabled whatever the table's state.
    QVERIFY(m_host->action(QStringLiteral("Action_Cust_KC"))->isEnabled());
    QVERIFY(m_host->action(QStringLiteral("Action_Cust_GZJS"))->isEnabled());

    // A table in an unknown state leaves them as they were.
    QTest::mouseClick(tile("A05")->Label1(), Qt::LeftButton);
    // After a click on A05, the states from the previous selection remain.
    QCOMPARE(m_host->action(QStringLiteral("Action_Cust_JZ"))->isEnabled(), occupiedEnabled);
    QCOMPARE(m_host->action(QStringLiteral("Action_Cust_KD"))->isEnabled(), !occupiedEnabled);
}

void TestTableBoard::doubleClickRequestsTheStatesAction()
{
    QSignalSpy open(m_host->action(QStringLiteral("Action_Cust_KD")), &QAction::triggered);
    QSignalSpy order(m_host->action(QStringLiteral("Action_Cust_XF")), &QAction::triggered);
    // Each tile is clicked before the double click so that it is selected. Free A01 and reserved
    // A04 request opening (KD), occupied A02 requests ordering (XF), and A05 requests nothing: 2
    // and 1.
    for (const char* bh : {"A01", "A04", "A02", "A05"}) {
        QTest::mouseClick(tile(QString::fromLatin1(bh))->Label1(), Qt::LeftButton);
        QTest::mouseDClick(tile(QString::fromLatin1(bh))->Label1(), Qt::LeftButton);
    }
    QCOMPARE(open.count(), 2);
    QCOMPARE(order.count(), 1);

    // Without the main window's actions the board says the action is not there yet.
    m_board->setActionHost(nullptr, nullptr);
    // With no host, the double click shows one message naming 顾客开单 instead of triggering an
    // action.
    QTest::mouseDClick(tile("A01")->Label1(), Qt::LeftButton);
    QCOMPARE(MessageBox::shown().size(), 1);
    QVERIFY(MessageBox::lastShown().text.contains(QStringLiteral("顾客开单")));
}

void TestTableBoard::rebuildWhileSelectedForgetsTheSelectionAndReusesTiles()
{
    QTest::mouseClick(tile("A02")->Label1(), Qt::LeftButton);
    QCOMPARE(m_board->SelectedTile()->BH(), QStringLiteral("A02"));
    // Selecting a tile also makes it the remembered tile.
    QCOMPARE(m_board->RememberedTile()->BH(), QStringLiteral("A02"));

    // Filtering rebuilds the board: the selection and the remembered tile are cleared, the line
    // data set is closed and the caption is reset.
    m_board->FilterByState(tables::TableFree);
    QVERIFY(!m_board->SelectedTile());
    QVERIFY(!m_board->RememberedTile());
    QVERIFY(!m_fixture->data->dataSet(QStringLiteral("CY_KD")).Active());
    QCOMPARE(m_board->findChild<QLabel*>(QStringLiteral("Label_XFXX"))->text(), QStringLiteral("消费清单如下："));
    // The tile that showed A02 now shows another table, or none: acting on it is harmless.
    for (const TFrameItem* t : m_board->tiles())
        QVERIFY(!t->isSelected() && !t->isLinked());

    // `StateAll` shows every table again without bringing back the selection.
    m_board->FilterByRoom(StateAll);
    QVERIFY(!m_board->RememberedTile());
    // Tiles are reused across rebuilds: there are still eight, and no tempFrame_9 was created.
    QCOMPARE(m_board->findChildren<TFrameItem*>().size(), 8);
    QVERIFY(!m_board->findChild<TFrameItem*>(QStringLiteral("tempFrame_9")));
}

void TestTableBoard::tableStatusIsWrittenAndDrawn()
{
    // Reads one table's Status, DJBH and MasterBH joined with |, with nulls shown as empty text.
    const auto row = [this](const QString& bh) {
        return m_fixture->queryText(
            QStringLiteral("select Status || '|' || ifnull(DJBH, '') || '|' || ifnull(MasterBH, '') "
                           "from CY_HouseTable where BH = ?"),
            {bh});
    };
    // Occupying a table with a bill number writes the state and the bill, and makes the table its
    // own main table.
    QVERIFY(m_board->SetTableStatus(tile("A01"), tables::TableOccupied, QStringLiteral("CY9")));
    QCOMPARE(row(QStringLiteral("A01")), QStringLiteral("占用|CY9|A01"));
    // The tile is recoloured and takes the new bill at once.
    QCOMPARE(tile("A01")->colour(), QColor(0, 0, 255));
    QCOMPARE(tile("A01")->DJBH(), QStringLiteral("CY9"));

    // Freeing a linked table clears its bill, its main table and its marker.
    QTest::mouseClick(tile("A03")->Label1(), Qt::LeftButton);
    QVERIFY(tile("A03")->isLinked());
    // Freeing the table also clears DJBH and MasterBH in the database.
    QVERIFY(m_board->SetTableStatus(tile("A03"), tables::TableFree, QString()));
    QCOMPARE(row(QStringLiteral("A03")), QStringLiteral("空闲||"));
    QVERIFY(!tile("A03")->isLinked());
    QVERIFY(tile("A03")->MasterBH().isEmpty());
    // The caption shows the new state.
    QCOMPARE(tile("A03")->Label1()->text(), QStringLiteral(" \nA03\n大厅\n空闲"));

    // Reserving writes only the state; the bill and the main table stay empty.
    QVERIFY(m_board->SetTableStatus(tile("B02"), tables::TableReserved, QString()));
    QCOMPARE(row(QStringLiteral("B02")), QStringLiteral("预订||"));
}

void TestTableBoard::reservedTableMovesTheCount()
{
    // `TableReserved` takes the table ID, not a tile, and updates both the tile and the counts.
    m_board->TableReserved(m_fixture->tableId(QStringLiteral("B02")));
    QCOMPARE(tile("B02")->Status(), tables::TableReserved);
    QCOMPARE(tile("B02")->colour(), QColor(128, 255, 0));
    // One table moves from free to reserved: free goes from 2 to 1, reserved from 1 to 2, and the
    // total stays at 7.
    QCOMPARE(countText("LabelKX"), QStringLiteral("1"));
    QCOMPARE(countText("LabelYD"), QStringLiteral("2"));
    QCOMPARE(countText("LabelQB"), QStringLiteral("7"));
    // A table not on the board still moves the count.
    m_board->FilterByRoom(QStringLiteral("包厢"));
    // A01 is off the board after the 包厢 filter, yet the free count still drops from 1 to 0.
    m_board->TableReserved(m_fixture->tableId(QStringLiteral("A01")));
    QCOMPARE(countText("LabelKX"), QStringLiteral("0"));
}

// Under the "空闲" filter a table is opened: the board shows every table again, so the one
// just opened stays selected and its lines stay listed.
void TestTableBoard::actedOnTableStaysSelectedThroughAFilter()
{
    m_board->FilterByState(tables::TableFree);
    QTest::mouseClick(tile("A01")->Label1(), Qt::LeftButton);
    QVERIFY(m_board->SelectedTile());
    // The table is opened by writing to the database directly, and `Reload` then has to pick up
    // the change.
    QVERIFY(ExecSQL(QStringLiteral("update CY_HouseTable set Status = ?, DJBH = 'CY-T1', MasterBH = BH where BH = ?"),
                    {tables::TableOccupied, QStringLiteral("A01")}));
    // `Reload` shows every table, so A01 is still on the board and stays selected with its lines
    // listed.
    m_board->Reload();
    TFrameItem* selected = m_board->SelectedTile();
    QVERIFY(selected);
    QCOMPARE(selected->BH(), QStringLiteral("A01"));
    QCOMPARE(selected->Status(), tables::TableOccupied);
    QCOMPARE(m_board->findChild<QLabel*>(QStringLiteral("Label_XFXX"))->text(),
             QStringLiteral("A01 餐台消费清单如下："));
    // The room filter is back on its first entry, 全部.
    QCOMPARE(m_board->findChild<QComboBox*>(QStringLiteral("RzComboBox_House"))->currentIndex(), 0);
    QCOMPARE(m_board->tiles().size(), 8); // every table
}

QTEST_MAIN(TestTableBoard)
#include "test_table_board.moc"
