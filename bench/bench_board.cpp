// The table board at restaurant scale: 500 tables in 20 rooms. A board build (query, rows,
// tiles, layout) against the bare query it stands on, the first build that creates the tiles,
// and a room filter that rebuilds from reused tiles.
#include "test_server.h"

#include "client/frontdesk/tables/store/board_model.h"
#include "client/frontdesk/tables/ui/table_board.h"
#include "client/session/data_helpers.h"
#include "client/session/tdata.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace lumo::client;

namespace {

constexpr int kRooms = 20;
constexpr int kTablesPerRoom = 25;

struct Fixture {
    std::unique_ptr<lumo::test::TestServer> server;
    std::unique_ptr<TData> data;

    Fixture()
    {
        server = std::make_unique<lumo::test::TestServer>(true);
        data = std::make_unique<TData>();
        data->setConnection(server->signIn());
        ExecSQL(QStringLiteral("delete from CY_HouseTable"));
        ExecSQL(QStringLiteral("delete from CY_House"));
        const char* states[] = {"空闲", "空闲", "占用", "预订"};
        int id = 0;
        for (int room = 1; room <= kRooms; ++room) {
            ExecSQL(QStringLiteral("insert into CY_House (ID, MC, ParentCode) values (?, ?, 0)"),
                    {room, QStringLiteral("房间%1").arg(room)});
            for (int n = 1; n <= kTablesPerRoom; ++n) {
                ++id;
                const QString bh =
                    QStringLiteral("R%1-%2").arg(room, 2, 10, QLatin1Char('0')).arg(n, 2, 10, QLatin1Char('0'));
                const QString state = QString::fromUtf8(states[id % 4]);
                const bool occupied = id % 4 == 2;
                ExecSQL(
                    QStringLiteral("insert into CY_HouseTable (ID, HouseID, BH, Status, LowAmount, SL, DJBH, MasterBH) "
                                   "values (?, ?, ?, ?, 0, 4, ?, ?)"),
                    {id, room, bh, state, occupied ? QStringLiteral("CY%1").arg(id) : QString(),
                     occupied ? bh : QString()});
            }
        }
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// What every build costs at least: the board query and its rows in the client.
void BM_BareQuery(benchmark::State& state)
{
    ClientDataSet& ds = fixture().data->dataSet(QStringLiteral("CY_HouseTable"));
    const board::BoardQuery query = board::roomQuery(QString());
    ds.SetPacketRecords(-1);
    for (auto _ : state) {
        ds.Close();
        ds.SetCommandText(query.sql);
        ds.SetParams(query.params);
        ds.Open();
        benchmark::DoNotOptimize(ds.RecordCount());
    }
    ds.SetPacketRecords(50);
    state.counters["tables"] = ds.RecordCount();
}

// A board of all the tables, shown and laid out.
std::unique_ptr<TableBoard> builtBoard()
{
    auto board = std::make_unique<TableBoard>(*fixture().data);
    board->resize(1200, 700);
    board->show();
    board->BuildBoard();
    settle();
    return board;
}

// A rebuild of all 500 tiles from reused tiles, laid out.
void BM_BoardBuild(benchmark::State& state)
{
    const auto board = builtBoard();
    for (auto _ : state) {
        board->FilterByRoom(QStringLiteral("全部"));
        settle();
    }
    state.counters["tiles"] = static_cast<double>(board->tiles().size());
}

// The first build: every tile created.
void BM_BoardFirstBuild(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(builtBoard()->tiles().size());
}

// Filtering to one room and back, as staff do through the evening.
void BM_RoomFilterAndBack(benchmark::State& state)
{
    const auto board = builtBoard();
    for (auto _ : state) {
        board->FilterByRoom(QStringLiteral("房间7"));
        settle();
        board->FilterByRoom(QStringLiteral("全部"));
        settle();
    }
}

} // namespace

BENCHMARK(BM_BareQuery)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoardBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoardFirstBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoomFilterAndBack)->Unit(benchmark::kMillisecond);
