// A large account set: 100,000 goods and 1,000,000 bill lines over a year. Measures the goods
// list's first packet and the daily takings query, each through a session and in-process.
#include "large_account_set.h"

#include "client/session/provider_calls.h"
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

// As the client takes a first packet: its rows decoded into values (as the in-process reference
// reads each row), the cursor let go without waiting for the answer.
void firstPacketThroughSession(benchmark::State& state, const QString& provider, const QString& commandText)
{
    auto& client = *largeAccountSet().client;
    for (auto _ : state) {
        const lumo::client::OpenResult opened = lumo::client::openProvider(client, {provider, commandText, {}, 50});
        const QList<QVariantList> rows = opened.rows.toList();
        benchmark::DoNotOptimize(rows);
        if (rows.size() != 50)
            state.SkipWithError("no full packet");
        lumo::client::releaseCursor(client, opened.cursor);
    }
}

void BM_GoodsFirstPacket_Session(benchmark::State& state)
{
    firstPacketThroughSession(state, QStringLiteral("pHp"), {});
}

void BM_GoodsFirstPacket_InProcess(benchmark::State& state)
{
    engine::Connection db(largeAccountSet().database);
    for (auto _ : state) {
        engine::Statement statement = db.prepare(kGoodsQuery);
        for (int i = 0; i < 50 && statement.step(); ++i)
            benchmark::DoNotOptimize(statement.row());
    }
}

void takingsInProcess(benchmark::State& state, const QString& sql)
{
    engine::Connection db(largeAccountSet().database);
    for (auto _ : state) {
        engine::Statement statement = db.prepare(sql);
        statement.bindAll({largeAccountSet().from, largeAccountSet().to});
        int days = 0;
        while (statement.step())
            ++days;
        if (days != 30)
            state.SkipWithError("wrong number of days");
    }
}

void takingsThroughSession(benchmark::State& state, const QString& sql)
{
    auto& client = *largeAccountSet().client;
    for (auto _ : state) {
        const QCborMap result = client.call(
            op::Open, args({{QStringLiteral("provider"), QStringLiteral("pTmp")},
                            {QStringLiteral("commandText"), sql},
                            {QStringLiteral("params"), QCborArray{largeAccountSet().from, largeAccountSet().to}},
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

// CPU of the whole process (the server's threads too), beside the wall time.
BENCHMARK(BM_GoodsFirstPacket_InProcess)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(BM_GoodsFirstPacket_Session)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(BM_DailyTakings_AsWritten_InProcess)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DailyTakings_AsWritten_Session)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DailyTakings_Indexed_InProcess)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DailyTakings_Indexed_Session)->Unit(benchmark::kMillisecond);
