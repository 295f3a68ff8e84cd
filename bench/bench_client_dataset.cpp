// A grid's view of 100,000 goods: a client dataset opened on the session and scrolled to the end,
// in packets of 50 and in one packet, against the same statement stepped in-process; and the
// memory the filled dataset holds.
#include "goods_fixture.h"

#include "client/session/client_dataset.h"

#include <QFile>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>

namespace {

double residentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

void BM_ScrollToEnd(benchmark::State& state)
{
    const int packet = static_cast<int>(state.range(0));
    GoodsFixture& fixture = GoodsFixture::instance();
    for (auto _ : state) {
        lumo::client::ClientDataSet goods(QStringLiteral("Goods"));
        goods.SetRemoteServer(fixture.client.get());
        goods.SetProviderName(QStringLiteral("pTmp"));
        goods.SetCommandText(GoodsFixture::Query);
        goods.SetPacketRecords(packet);
        goods.Open();
        // As a grid does it: ask for more while the model has more.
        while (goods.canFetchMore({}))
            goods.fetchMore({});
        if (goods.RecordCount() != GoodsFixture::Rows)
            state.SkipWithError("wrong row count");
    }
    state.counters["rows/s"] =
        benchmark::Counter(double(GoodsFixture::Rows) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// The memory a grid's 100,000 goods hold in the client: heap in use with the dataset open and
// filled, less before it was opened (the in-process server's share is freed by then).
void BM_GoodsHeld(benchmark::State& state)
{
    GoodsFixture& fixture = GoodsFixture::instance();
    for (auto _ : state) {
        const std::size_t before = mallinfo2().uordblks;
        auto goods = std::make_unique<lumo::client::ClientDataSet>(QStringLiteral("Goods"));
        goods->SetRemoteServer(fixture.client.get());
        goods->SetProviderName(QStringLiteral("pTmp"));
        goods->SetCommandText(GoodsFixture::Query);
        goods->SetPacketRecords(-1);
        goods->Open();
        const std::size_t after = mallinfo2().uordblks;
        state.counters["held_MB"] = double(after - before) / (1024.0 * 1024.0);
        state.counters["bytes/row"] = double(after - before) / double(goods->RecordCount());
        state.counters["resident_MB"] = residentMegabytes();
    }
}

} // namespace

// CPU of the whole process (client and server threads), so that a loaded machine does not
// blur the comparison with the in-process reference; the wall time is shown beside it.
BENCHMARK(BM_ScrollToEnd)->Arg(50)->Arg(-1)->Unit(benchmark::kMillisecond)->MinTime(2.0)->MeasureProcessCPUTime();
BENCHMARK(BM_GoodsHeld)->Iterations(1)->Unit(benchmark::kMillisecond);
