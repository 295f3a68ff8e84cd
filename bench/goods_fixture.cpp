/*
 * Builds, once per process, a data folder with a 100,000-row table. The constructor creates
 * BenchGoods in account set 001, fills it in one transaction, then signs a client in. The
 * in-process benchmark opens its own connection to the same file and times stepping through every
 * row.
 */
#include "goods_fixture.h"

#include "server/engine/connection.h"

#include <benchmark/benchmark.h>

namespace engine = lumo::server::engine;

const QString GoodsFixture::Query = QStringLiteral("select * from BenchGoods order by ID");

GoodsFixture::GoodsFixture()
{
    server = std::make_unique<lumo::test::TestServer>(true);
    database = server->dataFolder() + QStringLiteral("/001/LumoData.db");
    engine::Connection db(database);
    db.executeScript(QStringLiteral(
        "create table BenchGoods (ID integer primary key, BH text(20), PM text(50), GG text(30), DW text(10), "
        "HPLBID integer, JJ real, SJ real, ZJM text(20), ZT boolean not null default 1, BZ text(100))"));
    engine::Transaction transaction(db);
    engine::Statement insert = db.prepare(QStringLiteral("insert into BenchGoods values (?,?,?,?,?,?,?,?,?,?,?)"));
    for (int i = 1; i <= Rows; ++i) {
        insert.reset();
        // For i = 7: BH "HP000007", HPLBID 7, JJ 12.5, SJ 28 + 7 = 35.0.
        insert.bindAll({i, QStringLiteral("HP%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("宫保鸡丁%1").arg(i),
                        QStringLiteral("500克"), QStringLiteral("份"), i % 40, 12.5 + i % 7, 28.0 + i % 11,
                        QStringLiteral("GBJD%1").arg(i), 1, QStringLiteral("招牌菜")});
        insert.step();
    }
    transaction.commit();
    client = server->signIn();
}

GoodsFixture& GoodsFixture::instance()
{
    // A function-local static: built on first call and shared by every benchmark afterwards.
    static GoodsFixture fixture;
    return fixture;
}

namespace {

// The reference of every goods benchmark: the same statement stepped on the engine itself.
void BM_FetchInProcess(benchmark::State& state)
{
    engine::Connection db(GoodsFixture::instance().database);
    for (auto _ : state) {
        // Prepared inside the loop so each iteration also pays for preparing the statement.
        engine::Statement statement = db.prepare(GoodsFixture::Query);
        qint64 rows = 0;
        while (statement.step()) {
            benchmark::DoNotOptimize(statement.row());
            ++rows;
        }
        if (rows != GoodsFixture::Rows)
            state.SkipWithError("wrong row count");
    }
    // A rate counter: total rows stepped divided by elapsed time.
    state.counters["rows/s"] =
        benchmark::Counter(double(GoodsFixture::Rows) * double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_FetchInProcess)->Unit(benchmark::kMillisecond)->MinTime(2.0)->MeasureProcessCPUTime();
