// A year of back office: 100,000 goods and 1,000,000 stock ledger rows. Measures saving a
// 200-line purchase receipt, auditing it, and the stock quantity and average purchase price of
// one goods item, each through the client data layer and as the same statements in-process.
#include "test_server.h"

#include "client/documents/store/document_store.h"
#include "client/session/client_dataset.h"
#include "client/session/data_helpers.h"
#include "server/engine/connection.h"

#include <QDate>

#include <benchmark/benchmark.h>

#include <memory>

namespace engine = lumo::server::engine;
using namespace lumo::client;
using namespace lumo::client::documents;

namespace {

// Sizes of the back-office year. A receipt has kLines lines, and each run of kLines ledger rows
// shares one document number, so 1,000,000 rows give 5,000 numbers.
constexpr int kGoods = 100000;
constexpr int kLedgerRows = 1000000;
constexpr int kLines = 200;
constexpr int kWarehouses = 4;
// The goods item whose stock and average price are probed. It lies within 1..kGoods, so the ledger
// holds rows for it.
constexpr qint64 kProbeGoods = 4242;
const QString kUntil = QStringLiteral("2025-12-31");

// Built once and shared by every benchmark below: the server, a signed-in client connection, a Tmp
// work dataset on provider pTmp for the stock helpers, and the database path for the in-process
// connections.
struct BackOfficeYear {
    std::unique_ptr<lumo::test::TestServer> server;
    std::unique_ptr<ServerConnection> client;
    std::unique_ptr<ClientDataSet> work;
    QString database;

    BackOfficeYear()
    {
        server = std::make_unique<lumo::test::TestServer>(true);
        database = server->dataFolder() + QStringLiteral("/001/LumoData.db");
        engine::Connection db(database);
        // One transaction around all 1.1 million inserts, committed only after both loops finish.
        engine::Transaction transaction(db);
        // Clears existing goods and ledger rows so the tables hold exactly the rows generated
        // here.
        db.executeScript(QStringLiteral("delete from HP; delete from Inv_ItemList;"));
        engine::Statement goods = db.prepare(QStringLiteral(
            "insert into HP (ID, BH, PM, DW, HPLBID, JJ, ZT, IsMaterial) values (?, ?, ?, ?, 1, ?, 1, 1)"));
        for (int i = 1; i <= kGoods; ++i) {
            // Each statement is prepared once and reset before every rebind, so the loop never
            // prepares again.
            goods.reset();
            // BH is i zero-padded to six digits, e.g. 42 gives "000042". JJ cycles through 5 to
            // 24.
            goods.bindAll({i, QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("原料%1").arg(i),
                           QStringLiteral("斤"), 5.0 + i % 20});
            goods.step();
        }
        engine::Statement ledger =
            db.prepare(QStringLiteral("insert into Inv_ItemList (RQ, BillType, Flag, DJBH, HPID, HH, SL, DJ, JE, CKID) "
                                      "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        const QDate first(2025, 1, 1);
        for (int r = 0; r < kLedgerRows; ++r) {
            // Two rows in three are receipts (CS, flag 1), and every third is an issue (LL, flag
            // -1), so flag*SL nets stock out.
            const bool in = r % 3 != 2;
            const double quantity = 1 + r % 9;
            const double price = 4.0 + r % 11;
            // r = 450 is a receipt (450 % 3 == 0) in run 450 / 200 = 2, giving "CS0000000002".
            const QString number = QStringLiteral("%1%2")
                                       .arg(in ? QStringLiteral("CS") : QStringLiteral("LL"))
                                       .arg(r / kLines, 10, 10, QLatin1Char('0'));
            ledger.reset();
            // The date spreads rows evenly over 2025: r = 500000 gives day 182, that is
            // 2025-07-02. HPID widens r to qint64 because r*7919 passes the int range past about
            // 271,000, then scatters rows over all goods.
            ledger.bindAll({first.addDays(r * 365 / kLedgerRows).toString(Qt::ISODate), in ? "CS" : "LL", in ? 1 : -1,
                            number, 1 + (static_cast<qint64>(r) * 7919) % kGoods, 1 + r % kLines, quantity, price,
                            quantity * price, 1 + r % kWarehouses});
            ledger.step();
        }
        transaction.commit();
        // Signs in only once the generated data is committed.
        client = server->signIn();
        work = std::make_unique<ClientDataSet>(QStringLiteral("Tmp"));
        work->SetRemoteServer(client.get());
        work->SetProviderName(QStringLiteral("pTmp"));
    }
};

// Function-local static, so the costly setup runs on the first benchmark that calls it and is
// reused after.
BackOfficeYear& year()
{
    static BackOfficeYear set;
    return set;
}

Document receipt()
{
    Document document;
    document.master = {{QStringLiteral("RQ"), QStringLiteral("2025-12-20")},
                       {QStringLiteral("GYSID"), 1},
                       {QStringLiteral("CKID"), 1},
                       {QStringLiteral("YWY"), QStringLiteral("王强")},
                       {QStringLiteral("CZY"), QStringLiteral("管理员")}};
    for (int i = 0; i < kLines; ++i) {
        document.lines.append({{QStringLiteral("HPID"), 1 + (i * 37) % kGoods},
                               {QStringLiteral("SL"), 1.0 + i % 5},
                               {QStringLiteral("DJ"), 6.5},
                               {QStringLiteral("NSL"), 0}});
    }
    return document;
}

// Runs a batch in one transaction. prepareCached reuses prepared statements across iterations, and
// stepping to the end drains any rows a statement returns.
void runInProcess(engine::Connection& db, const QList<BatchStatement>& statements)
{
    engine::Transaction transaction(db);
    for (const BatchStatement& s : statements) {
        engine::Statement statement = db.prepareCached(s.sql);
        statement.bindAll(s.params);
        while (statement.step()) {
        }
    }
    transaction.commit();
}

// Takes the highest CGSHZB ID as the receipt just saved in-process.
qint64 lastReceiptId(engine::Connection& db)
{
    return db.queryValue(QStringLiteral("SELECT MAX(ID) FROM CGSHZB")).toLongLong();
}

void BM_SaveReceipt200_Session(benchmark::State& state)
{
    const DocumentKind& kind = documentKind(kPurchaseReceipt);
    const Document document = receipt();
    // Each iteration saves a new receipt, so the document tables grow as the benchmark runs.
    for (auto _ : state)
        benchmark::DoNotOptimize(saveDocument(*year().client, kind, document));
}

void BM_SaveReceipt200_InProcess(benchmark::State& state)
{
    const DocumentKind& kind = documentKind(kPurchaseReceipt);
    engine::Connection db(year().database);
    const Document document = receipt();
    for (auto _ : state)
        runInProcess(db, saveStatements(kind, document));
}

void BM_AuditReceipt200_Session(benchmark::State& state)
{
    const DocumentKind& kind = documentKind(kPurchaseReceipt);
    const Document document = receipt();
    for (auto _ : state) {
        // The save is untimed, so only the audit is measured, and each audit gets a receipt of its
        // own.
        state.PauseTiming();
        const qint64 id = saveDocument(*year().client, kind, document).id;
        state.ResumeTiming();
        auditDocument(*year().client, kind, id, 0);
    }
}

void BM_AuditReceipt200_InProcess(benchmark::State& state)
{
    const DocumentKind& kind = documentKind(kPurchaseReceipt);
    engine::Connection db(year().database);
    const Document document = receipt();
    for (auto _ : state) {
        state.PauseTiming();
        runInProcess(db, saveStatements(kind, document));
        const qint64 id = lastReceiptId(db);
        state.ResumeTiming();
        // Passes an auditor name, while the session path passes only the id and 0.
        runInProcess(db, auditStatements(kind, id, 0, QStringLiteral("审核员")));
    }
}

void BM_StockQtyAndAvgPrice_Session(benchmark::State& state)
{
    for (auto _ : state) {
        // Stock and average price of the probe item in warehouse 1 up to kUntil, through the work
        // dataset.
        benchmark::DoNotOptimize(StockQty(kProbeGoods, kUntil, 1, *year().work));
        benchmark::DoNotOptimize(AvgInPrice(kProbeGoods, kUntil, 1, *year().work));
    }
}

void BM_StockQtyAndAvgPrice_InProcess(benchmark::State& state)
{
    engine::Connection db(year().database);
    for (auto _ : state) {
        // Quantity on hand: receipts add and issues subtract through flag.
        benchmark::DoNotOptimize(db.queryValue(
            QStringLiteral(
                "select sum(flag*sl) as qty from Inv_ItemList where 1=1 and hpid = ? and RQ <= ? and CKID = ?"),
            {kProbeGoods, kUntil, 1}));
        // Average purchase price weighted by quantity over receipts only (flag=1).
        benchmark::DoNotOptimize(db.queryValue(QStringLiteral("select sum(sl*dj)/sum(sl) from Inv_ItemList where "
                                                              "flag=1 and hpid = ? and RQ <= ? and CKID = ?"),
                                               {kProbeGoods, kUntil, 1}));
    }
}

} // namespace

BENCHMARK(BM_SaveReceipt200_InProcess)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveReceipt200_Session)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AuditReceipt200_InProcess)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AuditReceipt200_Session)->Unit(benchmark::kMillisecond);
// CPU of the whole process (client and server threads) beside the wall time: a shared machine's
// load blurs the wall time of so short a call.
BENCHMARK(BM_StockQtyAndAvgPrice_InProcess)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(BM_StockQtyAndAvgPrice_Session)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
