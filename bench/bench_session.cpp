// Session throughput against the engine itself: fetching a goods-like table of 100,000 rows
// through a session on loopback versus stepping the same statement in-process, and the round
// trip of a one-row Execute and of a call that touches no table. The in-process reference is registered with the
// fixture.
#include "goods_fixture.h"

#include "common/protocol.h"
#include "server/engine/connection.h"

#include <QCborArray>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

using lumo::test::args;
namespace op = lumo::protocol::op;
namespace engine = lumo::server::engine;

namespace {

constexpr int kRows = GoodsFixture::Rows;
const QString& kQuery = GoodsFixture::Query;

GoodsFixture& fixture()
{
    return GoodsFixture::instance();
}

void BM_FetchThroughSession(benchmark::State& state)
{
    const qint64 packet = state.range(0);
    auto& client = *fixture().client;
    for (auto _ : state) {
        QCborMap result = client.call(op::Open, args({{QStringLiteral("provider"), QStringLiteral("pTmp")},
                                                      {QStringLiteral("commandText"), kQuery},
                                                      {QStringLiteral("packetRecords"), packet}}));
        qint64 rows = result.value(QStringLiteral("rows")).toArray().size();
        const qint64 cursor = result.value(QStringLiteral("cursor")).toInteger();
        while (!result.value(QStringLiteral("eof")).toBool()) {
            result =
                client.call(op::Fetch, args({{QStringLiteral("cursor"), cursor}, {QStringLiteral("count"), packet}}));
            rows += result.value(QStringLiteral("rows")).toArray().size();
        }
        if (rows != kRows)
            state.SkipWithError("wrong row count");
    }
    state.counters["rows/s"] =
        benchmark::Counter(double(kRows) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ExecuteRoundTrip(benchmark::State& state)
{
    auto& client = *fixture().client;
    QList<double> micros;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        client.call(op::Execute,
                    args({{QStringLiteral("sql"), QStringLiteral("update BenchGoods set SJ = SJ where ID = ?")},
                          {QStringLiteral("params"), QCborArray{1}}}));
        micros.append(double(timer.nsecsElapsed()) / 1000.0);
    }
    std::sort(micros.begin(), micros.end());
    if (!micros.isEmpty()) {
        state.counters["p50_us"] = micros.at(micros.size() / 2);
        state.counters["p99_us"] = micros.at(std::min<qsizetype>(micros.size() - 1, micros.size() * 99 / 100));
    }
}

// A call that reads nothing and writes nothing: the wire, the two wake-ups and the session's own
// work, with the CPU of both ends.
void BM_ServerTimeRoundTrip(benchmark::State& state)
{
    auto& client = *fixture().client;
    for (auto _ : state)
        benchmark::DoNotOptimize(client.callValue(op::GetServerDateTime));
}

} // namespace

BENCHMARK(BM_FetchThroughSession)->Arg(-1)->Arg(1000)->Arg(50)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ExecuteRoundTrip)->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ServerTimeRoundTrip)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
