// A large account set: 100,000 goods and 1,000,000 bill lines over a year. Measures the goods
// list's first packet and the daily takings query, each through a session and in-process.
#include "test_server.h"

#include "common/protocol.h"
#include "server/engine/connection.h"

#include <QCborArray>
#include <QDate>

#include <benchmark/benchmark.h>

#include <memory>

using lumo::test::args;
namespace op = lumo::protocol::op;
namespace engine = lumo::server::engine;

namespace {

constexpr int kGoods = 100000;
constexpr int kBills = 125000; // eight lines each
constexpr int kLinesPerBill = 8;

const QString kGoodsQuery = QStringLiteral(
    "select H.*, L.TypeName as aHPLBMC from HP H left outer join Pub_ItemType L on H.HPLBID = L.ItemType "
    "order by H.BH");
// The daily takings as the report writes them: the date cut from RQ before comparing.
const QString kTakingsAsWritten = QStringLiteral(
    "select cRQ, sum(JE) as cJE, sum(YSJE) as cYSJE from (select format(RQ, 'yyyy-mm-dd') as cRQ, JE, YSJE from "
    "CY_KDZB) where cRQ >= ? and cRQ <= ? group by cRQ");
// The same result compared on RQ itself, so that the index on RQ bounds the scan.
const QString kTakingsIndexed = QStringLiteral(
    "select substr(RQ, 1, 10) as cRQ, sum(JE) as cJE, sum(YSJE) as cYSJE from CY_KDZB where RQ >= ? and RQ < "
    "date(?, '+1 day') group by substr(RQ, 1, 10)");

struct LargeAccountSet {
    std::unique_ptr<lumo::test::TestServer> server;
    std::unique_ptr<lumo::client::ServerConnection> client;
    QString database;
    QString from;
    QString to;

    LargeAccountSet()
    {
        server = std::make_unique<lumo::test::TestServer>(true);
        database = server->dataFolder() + QStringLiteral("/001/LumoData.db");
        engine::Connection db(database);
        engine::Transaction transaction(db);
        db.executeScript(QStringLiteral("delete from HP; delete from CY_KD; delete from CY_KDZB;"));
        engine::Statement goods = db.prepare(
            QStringLiteral("insert into HP (ID, BH, PM, DW, HPLBID, JJ, ZJM, ZT) values (?, ?, ?, ?, ?, ?, ?, 1)"));
        for (int i = 1; i <= kGoods; ++i) {
            goods.reset();
            goods.bindAll({i, QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("菜品%1").arg(i),
                           QStringLiteral("份"), 1 + i % 8, 10.0 + i % 30, QStringLiteral("CP%1").arg(i)});
            goods.step();
        }
        engine::Statement bill = db.prepare(QStringLiteral(
            "insert into CY_KDZB (DJBH, RQ, CTBH, ZK, JE, YSJE, Status) values (?, ?, 'D01', 1, ?, ?, '已结账单')"));
        engine::Statement line = db.prepare(
            QStringLiteral("insert into CY_KD (DJBH, HH, RQ, HPID, SL, DJ, NSL, CTBH) values (?, ?, ?, ?, ?, "
                           "?, 1, 'D01')"));
        const QDate first(2025, 1, 1);
        for (int b = 0; b < kBills; ++b) {
            const QDate day = first.addDays(b * 365 / kBills);
            const QString stamp =
                day.toString(Qt::ISODate) + QStringLiteral(" 19:%1:00").arg(b % 60, 2, 10, QLatin1Char('0'));
            const QString number =
                QStringLiteral("CY%1%2").arg(day.toString(QStringLiteral("yyyyMM"))).arg(b, 6, 10, QLatin1Char('0'));
            double total = 0;
            for (int l = 0; l < kLinesPerBill; ++l) {
                const double price = 8.0 + (b + l) % 40;
                total += price * 2;
                line.reset();
                line.bindAll({number, l + 1, stamp, 1 + (b * kLinesPerBill + l) % kGoods, 2.0, price});
                line.step();
            }
            bill.reset();
            bill.bindAll({number, stamp, total, total});
            bill.step();
        }
        transaction.commit();
        from = QStringLiteral("2025-06-01");
        to = QStringLiteral("2025-06-30");
        client = server->signIn();
    }
};

LargeAccountSet& large()
{
    static LargeAccountSet set;
    return set;
}

void firstPacketThroughSession(benchmark::State& state, const QString& provider, const QString& commandText)
{
    auto& client = *large().client;
    for (auto _ : state) {
        QCborMap opened = args({{QStringLiteral("provider"), provider}, {QStringLiteral("packetRecords"), 50}});
        if (!commandText.isEmpty())
            opened.insert(QStringLiteral("commandText"), commandText);
        const QCborMap result = client.call(op::Open, opened);
        if (result.value(QStringLiteral("rows")).toArray().size() != 50)
            state.SkipWithError("no full packet");
        client.call(op::Close, args({{QStringLiteral("cursor"), result.value(QStringLiteral("cursor"))}}));
    }
}

void BM_GoodsFirstPacket_Session(benchmark::State& state)
{
    firstPacketThroughSession(state, QStringLiteral("pHp"), {});
}

void BM_GoodsFirstPacket_InProcess(benchmark::State& state)
{
    engine::Connection db(large().database);
    for (auto _ : state) {
        engine::Statement statement = db.prepare(kGoodsQuery);
        for (int i = 0; i < 50 && statement.step(); ++i)
            benchmark::DoNotOptimize(statement.row());
    }
}

void takingsInProcess(benchmark::State& state, const QString& sql)
{
    engine::Connection db(large().database);
    for (auto _ : state) {
        engine::Statement statement = db.prepare(sql);
        statement.bindAll({large().from, large().to});
        int days = 0;
        while (statement.step())
            ++days;
        if (days != 30)
            state.SkipWithError("wrong number of days");
    }
}

void takingsThroughSession(benchmark::State& state, const QString& sql)
{
    auto& client = *large().client;
    for (auto _ : state) {
        const QCborMap result =
            client.call(op::Open, args({{QStringLiteral("provider"), QStringLiteral("pTmp")},
                                        {QStringLiteral("commandText"), sql},
                                        {QStringLiteral("params"), QCborArray{large().from, large().to}},
                                        {QStringLiteral("packetRecords"), -1}}));
        if (result.value(QStringLiteral("rows")).toArray().size() != 30)
            state.SkipWithError("wrong number of days");
    }
}

void BM_DailyTakings_AsWritten_InProcess(benchmark::State& state)
{
    takingsInProcess(state, kTakingsAsWritten);
}
void BM_DailyTakings_AsWritten_Session(benchmark::State& state)
{
    takingsThroughSession(state, kTakingsAsWritten);
}
void BM_DailyTakings_Indexed_InProcess(benchmark::State& state)
{
    takingsInProcess(state, kTakingsIndexed);
}
void BM_DailyTakings_Indexed_Session(benchmark::State& state)
{
    takingsThroughSession(state, kTakingsIndexed);
}

} // namespace

BENCHMARK(BM_GoodsFirstPacket_InProcess)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GoodsFirstPacket_Session)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DailyTakings_AsWritten_InProcess)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DailyTakings_AsWritten_Session)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DailyTakings_Indexed_InProcess)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DailyTakings_Indexed_Session)->Unit(benchmark::kMillisecond);
