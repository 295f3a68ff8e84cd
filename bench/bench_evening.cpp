// The evening at one table — open, eight lines, check out — through the client data layer on
// loopback versus the same statements stepped in-process; and a load run of many workstations
// (`bench_evening --load [seconds] [--pace ms]`, or LUMO_LOAD_SECONDS; 60 s by default) that
// reports flows per second and latency per action, then checks that no bill number repeats, that
// every settled bill's JE is the sum of its lines and that every table of a settled bill is free.
// In the load run each flow is a mixed evening on the workstation's own four tables: besides
// open, order and checkout, the party moves table, a second party merges into its bill and is
// split off again, a dish goes across, and a table is reserved and the booking cancelled.
// Without --pace every workstation starts its next evening at once, which measures the server
// saturated (latency is then mostly queueing); with --pace each starts one every `ms`, closer to
// a waiter at a till.
#include "test_server.h"

#include "client/frontdesk/tables/store/bill_opening.h"
#include "client/frontdesk/tables/store/checkout_rules.h"
#include "client/frontdesk/tables/store/ordering_rules.h"
#include "client/frontdesk/tables/store/reservations.h"
#include "client/frontdesk/tables/store/table_moves.h"
#include "client/session/client_dataset.h"
#include "client/session/server_connection.h"
#include "common/protocol.h"
#include "server/engine/connection.h"
#include "server/session/journal.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <latch>
#include <memory>
#include <mutex>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

using namespace lumo::client;
namespace engine = lumo::server::engine;

namespace {

constexpr int kLines = 8;
const QString kLineTime = QStringLiteral("2024-03-05 18:00:00");
const QString kCounterSql =
    QStringLiteral("INSERT INTO MaxBillNo (TableName, MaxNo) VALUES (?, 2) ON CONFLICT(TableName) "
                   "DO UPDATE SET MaxNo = max(ifnull(MaxNo, 0), 1) + 1 RETURNING MaxNo - 1");

struct Timings {
    std::vector<double> open, order, checkout; // ms
    std::vector<double> change, merge, split, dish, reserve, cancel;
};

// Runs `step` and adds its duration to `into` (ms).
template <typename Fn> void timed(std::vector<double>* into, Fn&& step)
{
    QElapsedTimer clock;
    clock.start();
    step();
    if (into)
        into->push_back(double(clock.nsecsElapsed()) / 1e6);
}

QString openSingle(ServerConnection& cn, const QString& table)
{
    BillOpening opening;
    opening.openedAt = cn.callValue(lumo::protocol::op::GetServerDateTime).toString();
    opening.billNo = newBillNumber(cn, opening.openedAt);
    opening.mainTable = table;
    opening.tables = {table};
    openBill(cn, opening);
    return opening.billNo;
}

void settle(ServerConnection& cn, const QString& billNo)
{
    CheckoutAmounts amounts;
    amounts.start(amountDueText(cn, billNo));
    settleBill(cn, settlementOf(billNo, amounts, 0));
}

// The tables of workstation i: the party's, the second party's, the one they move to, the booked.
QStringList groupOf(int i)
{
    QStringList group;
    for (const char* prefix : {"L", "M", "N", "P"})
        group.append(QLatin1String(prefix) + QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')));
    return group;
}

// A mixed evening over the group: open and order at A; B opens; A's party moves to C; B merges
// into their bill and is split off again; a dish of the party goes to B; D is reserved and the
// booking cancelled; both bills are settled.
void mixedEvening(ServerConnection& cn, const QStringList& group, Timings* t)
{
    const QString& a = group.at(0);
    const QString& b = group.at(1);
    const QString& c = group.at(2);
    const QString& d = group.at(3);
    QString party;
    QString second;
    timed(t ? &t->open : nullptr, [&] { party = openSingle(cn, a); });
    timed(t ? &t->open : nullptr, [&] { second = openSingle(cn, b); });
    timed(t ? &t->order : nullptr, [&] {
        QList<BatchStatement> lines;
        for (int i = 0; i < kLines; ++i) {
            const QString& table = i < kLines - 2 ? a : b;
            lines.append({QStringLiteral("INSERT INTO CY_KD (DJBH, CTBH, RQ, HPID, SL, DJ, NSL) "
                                         "VALUES (?, ?, ?, ?, ?, ?, 1)"),
                          {table == a ? party : second, table, kLineTime, i + 1, 1 + i % 3, 12.5 + i}});
        }
        runBatch(cn, lines);
    });
    timed(t ? &t->change : nullptr, [&] { changeTable(cn, {party, a, c}); });
    timed(t ? &t->merge : nullptr, [&] { mergeBills(cn, {b, second, c, party}); });
    timed(t ? &t->split : nullptr, [&] {
        const BillSplit split{b, party, QString(), cn.callValue(lumo::protocol::op::GetServerDateTime).toString(), {}};
        second = splitBillNumbered(cn, split);
    });
    timed(t ? &t->dish : nullptr, [&] {
        const QCborArray rows =
            lumo::test::queryRows(cn, QStringLiteral("select min(ID) from CY_KD where DJBH = ?"), {party});
        transferDish(cn, {rows.at(0).toArray().at(0).toInteger(), party, b});
    });
    qint64 booking = 0;
    timed(t ? &t->reserve : nullptr, [&] {
        Reservation r;
        r.name = QStringLiteral("压测");
        r.table = d;
        booking = saveReservation(cn, r, QString()).id;
    });
    timed(t ? &t->cancel : nullptr, [&] { cancelReservation(cn, booking); });
    timed(t ? &t->checkout : nullptr, [&] { settle(cn, party); });
    timed(t ? &t->checkout : nullptr, [&] { settle(cn, second); });
}

// One evening through the client's data layer; `lines` is a CY_KD dataset on this connection.
void clientEvening(ServerConnection& cn, ClientDataSet& lines, const QString& table, Timings* timings)
{
    QElapsedTimer clock;
    clock.start();
    const QString billNo = openSingle(cn, table);
    const qint64 opened = clock.nsecsElapsed();

    lines.Close();
    lines.SetCommandText(tableLinesSql());
    lines.SetParams({billNo, table});
    lines.Open();
    for (int i = 0; i < kLines; ++i) {
        lines.Append();
        lines.FieldByName(QStringLiteral("DJBH")).SetAsString(billNo);
        lines.FieldByName(QStringLiteral("CTBH")).SetAsString(table);
        lines.FieldByName(QStringLiteral("RQ")).SetAsString(kLineTime);
        lines.FieldByName(QStringLiteral("HPID")).SetAsInteger(i + 1);
        lines.FieldByName(QStringLiteral("SL")).SetAsFloat(1 + i % 3);
        lines.FieldByName(QStringLiteral("DJ")).SetAsFloat(12.5 + i);
        lines.FieldByName(QStringLiteral("NSL")).SetAsFloat(i == 7 ? 0 : 1);
        lines.Post();
    }
    if (lines.ApplyUpdates(0) != 0)
        throw std::runtime_error("lines refused");
    const qint64 ordered = clock.nsecsElapsed();

    settle(cn, billNo);
    const qint64 settled = clock.nsecsElapsed();
    if (timings) {
        timings->open.push_back(double(opened) / 1e6);
        timings->order.push_back(double(ordered - opened) / 1e6);
        timings->checkout.push_back(double(settled - ordered) / 1e6);
    }
}

void runInTransaction(engine::Connection& db, const QList<BatchStatement>& statements)
{
    engine::Transaction transaction(db);
    for (const BatchStatement& s : statements) {
        engine::Statement statement = db.prepare(s.sql);
        statement.bindAll(s.params);
        while (statement.step()) {
        }
    }
    transaction.commit();
}

// The same statements, each transaction as the server runs it, stepped on SQLite directly.
void inProcessEvening(engine::Connection& db, const QString& table, int n)
{
    const QString openedAt = QStringLiteral("2024-03-05 18:00:00");
    QString billNo;
    {
        engine::Transaction transaction(db);
        engine::Statement counter = db.prepare(kCounterSql);
        counter.bindAll({QStringLiteral("BENCH202403")});
        counter.step();
        billNo = QStringLiteral("BX%1-%2").arg(counter.value(0).toLongLong()).arg(n);
        while (counter.step()) {
        }
        transaction.commit();
    }
    BillOpening opening;
    opening.billNo = billNo;
    opening.openedAt = openedAt;
    opening.mainTable = table;
    opening.tables = {table};
    runInTransaction(db, billOpeningStatements(opening));
    QList<BatchStatement> lines;
    for (int i = 0; i < kLines; ++i) {
        lines.append(
            {QStringLiteral("INSERT INTO CY_KD (DJBH, CTBH, RQ, HPID, SL, DJ, NSL) VALUES (?, ?, ?, ?, ?, ?, ?)"),
             {billNo, table, openedAt, i + 1, 1 + i % 3, 12.5 + i, i == 7 ? 0 : 1}});
    }
    runInTransaction(db, lines);
    engine::Statement due =
        db.prepare(QStringLiteral("SELECT sum(M.DJ*M.SL*M.NSL) from CY_KD M where M.DJBH=? group by DJBH"));
    due.bindAll({billNo});
    CheckoutAmounts amounts;
    amounts.start(due.step() ? floatText(due.value(0).toDouble()) : QStringLiteral("0"));
    runInTransaction(db, settlementStatements(settlementOf(billNo, amounts, 0)));
}

void BM_EveningThroughClient(benchmark::State& state)
{
    lumo::test::TestServer server;
    auto cn = server.signIn();
    ClientDataSet lines(QStringLiteral("CY_KD"));
    lines.SetRemoteServer(cn.get());
    lines.SetProviderName(QStringLiteral("pCY_KD"));
    for (auto _ : state)
        clientEvening(*cn, lines, QStringLiteral("D01"), nullptr);
}
// CPU of the whole process (the server's threads too), beside the wall time.
BENCHMARK(BM_EveningThroughClient)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_EveningInProcess(benchmark::State& state)
{
    lumo::test::TestServer server;
    engine::Connection db(server.dataFolder() + QStringLiteral("/001/LumoData.db"));
    int n = 0;
    for (auto _ : state)
        inProcessEvening(db, QStringLiteral("D01"), n++);
}
BENCHMARK(BM_EveningInProcess)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

struct CpuSeconds {
    double processUser = 0;
    double processSystem = 0;
    double machineBusy = 0; // every core, every process: all but idle and I/O wait
};

CpuSeconds cpuNow()
{
    CpuSeconds now;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    now.processUser = double(usage.ru_utime.tv_sec) + double(usage.ru_utime.tv_usec) / 1e6;
    now.processSystem = double(usage.ru_stime.tv_sec) + double(usage.ru_stime.tv_usec) / 1e6;
    QFile stat(QStringLiteral("/proc/stat"));
    if (stat.open(QIODevice::ReadOnly)) {
        // "cpu  user nice system idle iowait irq softirq steal guest ..." in clock ticks; guest
        // time is counted in user already.
        const QList<QByteArray> ticks = stat.readLine().simplified().split(' ');
        double busy = 0;
        for (const qsizetype i : {1, 2, 3, 6, 7, 8})
            busy += ticks.value(i).toDouble();
        now.machineBusy = busy / double(sysconf(_SC_CLK_TCK));
    }
    return now;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

// Each action's timings in `to` beside the same action's in `from`, in the order they are reported.
std::vector<std::pair<std::vector<double>*, std::vector<double>*>> actionsOf(Timings& to, Timings& from)
{
    return {{&to.open, &from.open},       {&to.order, &from.order},   {&to.change, &from.change},
            {&to.merge, &from.merge},     {&to.split, &from.split},   {&to.dish, &from.dish},
            {&to.reserve, &from.reserve}, {&to.cancel, &from.cancel}, {&to.checkout, &from.checkout}};
}

int loadRun(int seconds, int workstations, int paceMs)
{
    lumo::test::TestServer server;
    auto admin = server.signIn();
    QList<BatchStatement> tables;
    for (int i = 1; i <= workstations; ++i) {
        const QStringList group = groupOf(i);
        for (int k = 0; k < group.size(); ++k) {
            tables.append({QStringLiteral("INSERT INTO CY_HouseTable (ID, HouseID, BH, Status, LowAmount, SL) "
                                          "VALUES (?, 1, ?, '空闲', 0, 4)"),
                           {1000 + i * 4 + k, group.at(k)}});
        }
    }
    runBatch(*admin, tables);

    std::mutex merge;
    Timings all;
    std::atomic<int> flows{0}, failures{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    // Everyone signs in first: sign-in hashes a password on purpose slowly, and is no part of an
    // evening.
    std::latch signedIn(workstations + 1);
    for (int i = 1; i <= workstations; ++i) {
        threads.emplace_back([&, i] {
            Timings mine;
            std::unique_ptr<ServerConnection> cn;
            // The server admits only so many guests at once: a till that is turned away tries again.
            for (int attempt = 1; !cn; ++attempt) {
                try {
                    cn = server.signIn();
                } catch (const std::exception& e) {
                    if (attempt < 100) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(50 * (1 + i % 5)));
                        continue;
                    }
                    ++failures;
                    std::fprintf(stderr, "workstation %d cannot connect: %s\n", i, e.what());
                    break;
                }
            }
            signedIn.arrive_and_wait();
            if (!cn)
                return;
            const QStringList group = groupOf(i);
            // Paced workstations start at different moments, as tills do.
            auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(paceMs * i / workstations);
            while (!stop.load()) {
                if (paceMs > 0) {
                    std::this_thread::sleep_until(next);
                    next += std::chrono::milliseconds(paceMs);
                }
                try {
                    mixedEvening(*cn, group, &mine);
                    ++flows;
                } catch (const std::exception& e) {
                    ++failures;
                    std::fprintf(stderr, "workstation %d: %s\n", i, e.what());
                }
            }
            std::lock_guard lock(merge);
            for (auto [to, from] : actionsOf(all, mine))
                to->insert(to->end(), from->begin(), from->end());
        });
    }
    signedIn.arrive_and_wait();
    QElapsedTimer wall;
    wall.start();
    const CpuSeconds cpuBefore = cpuNow();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    stop = true;
    for (std::thread& t : threads)
        t.join();
    const double elapsed = double(wall.elapsed()) / 1000;
    const CpuSeconds cpuAfter = cpuNow();

    std::printf("load: %d workstations, %s, %.1f s, %d flows (%.1f flows/s), %d failures\n", workstations,
                paceMs > 0 ? qPrintable(QStringLiteral("one evening each every %1 ms").arg(paceMs)) : "no pause",
                elapsed, flows.load(), flows.load() / elapsed, failures.load());
    // Where the time went: this process (workstations and server alike) against the whole machine.
    std::printf("  cpu: this process %.1f s (user %.1f, system %.1f), the machine %.1f s busy of %.1f s on %d cores\n",
                cpuAfter.processUser + cpuAfter.processSystem - cpuBefore.processUser - cpuBefore.processSystem,
                cpuAfter.processUser - cpuBefore.processUser, cpuAfter.processSystem - cpuBefore.processSystem,
                cpuAfter.machineBusy - cpuBefore.machineBusy, elapsed * std::thread::hardware_concurrency(),
                int(std::thread::hardware_concurrency()));
    static const char* const names[] = {"open", "order",   "change", "merge",   "split",
                                        "dish", "reserve", "cancel", "checkout"};
    int n = 0;
    for (auto [values, unused] : actionsOf(all, all)) {
        std::printf("  %-8s p50 %7.1f ms   p99 %7.1f ms\n", names[n++], percentile(*values, 0.5),
                    percentile(*values, 0.99));
    }

    const auto count = [&](const char* sql) {
        return lumo::test::queryRows(*admin, QString::fromUtf8(sql)).at(0).toArray().at(0).toInteger();
    };
    const qint64 repeated = count("select count(*) - count(distinct DJBH) from CY_KDZB");
    const qint64 wrongTotals =
        count("select count(*) from CY_KDZB z where Status <> '' and abs(ifnull(JE, 0) - "
              "ifnull((select sum(DJ*SL*NSL) from CY_KD k where k.DJBH = z.DJBH), 0)) > 0.000001");
    const qint64 heldTables = count("select count(*) from CY_HouseTable t inner join CY_KDZB z on z.DJBH = t.DJBH "
                                    "where z.Status <> ''");
    const qint64 openLoadTables = count("select count(*) from CY_HouseTable where ID > 1000 and Status <> '空闲'");
    const qint64 orphanLines =
        count("select count(*) from CY_KD k where not exists (select 1 from CY_KDZB z where z.DJBH = k.DJBH)");
    const qint64 strayTables =
        count("select count(*) from CY_HouseTable t where (t.Status = '占用' and (not exists (select 1 from CY_KDZB z "
              "where z.DJBH = t.DJBH and ifnull(z.Status, '') = '') or not exists (select 1 from CY_HouseTable m "
              "where m.BH = t.MasterBH and m.DJBH = t.DJBH))) or (t.Status <> '占用' and ifnull(t.DJBH, '') <> '')");
    const qint64 bookedWithoutBooking =
        count("select count(*) from CY_HouseTable t where t.Status = '预订' and not exists (select 1 from CY_YD y "
              "where y.F_HouseTableName = t.BH and y.S1 = '预订')");
    // Every write of the evening is in the journal, and its chain holds.
    engine::Connection file(server.dataFolder() + QStringLiteral("/001/LumoData.db"));
    const lumo::server::session::JournalCheck journal = lumo::server::session::verifyJournal(file);
    std::printf("checks: repeated bill numbers %lld, settled bills with JE other than their lines %lld, tables still "
                "held by settled bills %lld, load tables not free %lld, lines without a bill %lld, tables outside "
                "their bill %lld, reserved tables without a booking %lld, journal entries %lld (%s)\n",
                static_cast<long long>(repeated), static_cast<long long>(wrongTotals),
                static_cast<long long>(heldTables), static_cast<long long>(openLoadTables),
                static_cast<long long>(orphanLines), static_cast<long long>(strayTables),
                static_cast<long long>(bookedWithoutBooking), static_cast<long long>(journal.entries),
                journal.firstBadId ? "the chain breaks" : "the chain verifies");
    const bool whole = orphanLines == 0 && strayTables == 0 && bookedWithoutBooking == 0 && !journal.firstBadId;
    return repeated == 0 && wrongTotals == 0 && heldTables == 0 && openLoadTables == 0 && whole && failures == 0 ? 0
                                                                                                                 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bool load = false;
    int seconds =
        qEnvironmentVariableIsSet("LUMO_LOAD_SECONDS") ? qEnvironmentVariableIntValue("LUMO_LOAD_SECONDS") : 60;
    int paceMs = 0;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc && argv[i + 1][0] != '-';
        if (std::strcmp(argv[i], "--load") == 0) {
            load = true;
            if (hasValue)
                seconds = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--pace") == 0 && hasValue) {
            paceMs = std::max(0, std::atoi(argv[++i]));
        }
    }
    if (load)
        return loadRun(std::max(1, seconds), 50, paceMs);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
