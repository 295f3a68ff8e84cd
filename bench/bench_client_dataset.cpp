// A grid's view of 100,000 goods: a client dataset opened on the session and scrolled to the end,
// in packets of 50 and in one packet, against the session's own rate (bench_session).
#include "goods_fixture.h"

#include "client/session/client_dataset.h"

#include <benchmark/benchmark.h>

namespace {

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

} // namespace

BENCHMARK(BM_ScrollToEnd)->Arg(50)->Arg(-1)->Unit(benchmark::kMillisecond)->MinTime(2.0);
