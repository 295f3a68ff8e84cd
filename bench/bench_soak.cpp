// The soak: workstations run evenings (open a table, order, move to another table, check out)
// against LumoServer as a process of its own, for `--seconds` (600 by default). With --faults a
// supervisor meanwhile kills the server with SIGKILL every so often and starts it again, loses
// workstations' connections right after a request went through, fills the server's disk for a
// while and takes backups. Every workstation logs each checkout the server acknowledged. At the
// end every acknowledged checkout must be settled in the database exactly once and for the
// amount acknowledged; no bill number may repeat, every settled bill must equal its lines, no
// table may be held by a settled bill, integrity_check must be ok, and every backup taken during
// the run must restore and pass the same checks. Exit status 0 only when nothing was violated.
//
//   bench_soak [--seconds N] [--faults] [--workstations N]
#include "fault_proxy.h"
#include "server_process.h"
#include "test_server.h"

#include "client/frontdesk/tables/store/bill_opening.h"
#include "client/frontdesk/tables/store/checkout_rules.h"
#include "client/frontdesk/tables/store/table_moves.h"
#include "client/session/batch.h"
#include "client/session/guarded_batch.h"
#include "client/session/server_connection.h"
#include "common/protocol.h"
#include "server/app/data_folder_init.h"
#include "server/database/backups.h"
#include "server/database/data_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <latch>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

using namespace lumo::client;
using lumo::test::ServerProcess;
namespace op = lumo::protocol::op;
using Clock = std::chrono::steady_clock;

namespace {

// act() compares a server error's message with this text verbatim; only this message makes it wait
// and press again.
const QString kDiskFull = QStringLiteral("服务器磁盘已满，本次保存没有执行，数据没有改动；请通知管理员");

// Counters shared by every workstation thread and the supervisor, so each one is atomic.
struct Figures {
    std::atomic<int> evenings{0};
    std::atomic<int> actions{0};         // acknowledged by the server
    std::atomic<int> unknownOutcomes{0}; // the connection went and stayed gone within the action
    std::atomic<int> refusedDiskFull{0};
    std::atomic<int> reconnects{0};
    std::atomic<int> failures{0}; // anything the server refused that it should not have
    std::atomic<int> kills{0};
    std::atomic<int> backupsTaken{0};
    std::atomic<int> backupsRefused{0};
};

// A checkout the server confirmed. The amount is the due text parsed as a double, and at the end
// it must match the settled JE within 0.005.
struct Acknowledged {
    QString billNo;
    double amount = 0;
};

// Thrown from act() and reconnect() once stop is set, to unwind any nested action up to run(),
// which swallows it.
struct Stop {};

// Selects account set 001 and signs in as SYS, sending only userCode; the SignIn reply is not
// checked. The resume token is returned only when a place for it is given.
std::unique_ptr<ServerConnection> signedIn(quint16 port, QString* resumeToken = nullptr)
{
    auto cn = std::make_unique<ServerConnection>();
    cn->connectTo(QStringLiteral("127.0.0.1:%1").arg(port), 5000);
    cn->callValue(op::ConnectAct, lumo::test::args({{QStringLiteral("dataBaseName"), QStringLiteral("001")}}));
    const QCborMap reply =
        cn->call(op::SignIn, lumo::test::args({{QStringLiteral("userCode"), QStringLiteral("SYS")}}));
    if (resumeToken)
        *resumeToken = reply.value(QStringLiteral("resumeToken")).toString();
    return cn;
}

// One till: its own two tables, an evening after another, and after an action whose outcome it
// could not learn, a look at its tables to settle whatever is still open there.
class Workstation {
public:
    // Table numbers come from the index zero-padded to two digits (7 gives S07 and T07), matching
    // the rows addTables creates; main clamps the count to 99 so that two digits suffice.
    Workstation(int index, Figures& figures, const std::atomic<bool>& stop)
        : m_tables{QStringLiteral("S%1").arg(index, 2, 10, QLatin1Char('0')),
                   QStringLiteral("T%1").arg(index, 2, 10, QLatin1Char('0'))}
        , m_figures(figures)
        , m_stop(stop)
    {
    }

    // The server admits only so many sign-ins at once: a till that is turned away tries again.
    bool signIn(quint16 proxyPort)
    {
        QString token;
        // Loops until a connection exists. A ServerError retries after 100 ms; the 100th
        // consecutive refusal counts a failure and gives up.
        for (int attempt = 1; !m_cn; ++attempt) {
            try {
                m_cn = signedIn(proxyPort, &token);
            } catch (const ServerError& e) {
                if (attempt == 100) {
                    ++m_figures.failures;
                    std::fprintf(stderr, "%s cannot sign in: %s\n", qPrintable(m_tables.at(0)),
                                 qPrintable(e.message()));
                    return false;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
        m_cn->setTimeout(20000);
        const QString address = QStringLiteral("127.0.0.1:%1").arg(proxyPort);
        // Captures the address and token by value. It rejoins account 001 and resumes the same
        // session rather than signing in anew, and succeeds only when Resume returns 0; a missing
        // value reads as -1. It goes through the proxy, so it too can be cut.
        m_cn->setReconnect([address, token](ServerConnection& connection) {
            connection.connectTo(address, 5000);
            connection.callValue(op::ConnectAct,
                                 lumo::test::args({{QStringLiteral("dataBaseName"), QStringLiteral("001")}}));
            return connection.callValue(op::Resume, lumo::test::args({{QStringLiteral("resumeToken"), token}}))
                       .toInteger(-1) == 0;
        });
        m_cn->setNotice([this](ServerConnection::Link link) {
            if (link == ServerConnection::Link::Back)
                ++m_figures.reconnects;
        });
        return true;
    }

    // Leftovers on its tables are settled before the first evening, and again after every evening
    // that did not finish. Stop ends the thread quietly; any other std::exception counts one
    // failure and also ends the thread.
    void run()
    {
        try {
            settleWhatIsOpen();
            while (!m_stop.load()) {
                if (!evening())
                    settleWhatIsOpen();
            }
        } catch (const Stop&) {
        } catch (const std::exception& e) {
            ++m_figures.failures;
            std::fprintf(stderr, "%s stopped: %s\n", qPrintable(m_tables.at(0)), e.what());
        }
    }

    const std::vector<Acknowledged>& acknowledged() const { return m_acknowledged; }

private:
    // True when the server acknowledged the action; false when the outcome is unknown.
    template <typename Fn> bool act(Fn&& action)
    {
        // Stop is checked before every attempt. A full disk means another try after 500 ms; a lost
        // connection counts an unknown outcome, reconnects and returns false; any other
        // ServerError is rethrown to evening().
        for (;;) {
            if (m_stop.load())
                throw Stop();
            try {
                action();
                ++m_figures.actions;
                return true;
            } catch (const ServerError& e) {
                if (e.connectionLost()) {
                    ++m_figures.unknownOutcomes;
                    reconnect();
                    return false;
                }
                if (e.message() != kDiskFull)
                    throw;
                // Nothing was written: press again a little later, as the cashier would.
                ++m_figures.refusedDiskFull;
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
            }
        }
    }

    void reconnect()
    {
        // Retries recover() with no pause between attempts, until it succeeds or stop is set.
        while (!m_cn->recover()) {
            if (m_stop.load())
                throw Stop();
        }
    }

    // The acknowledgment is recorded only after settleBill returns, so a settlement whose answer
    // was lost is never counted as acknowledged. The amount is the due text as a number.
    void settle(const QString& billNo)
    {
        CheckoutAmounts amounts;
        const QString due = amountDueText(*m_cn, billNo);
        amounts.start(due);
        settleBill(*m_cn, settlementOf(billNo, amounts, 0));
        m_acknowledged.push_back({billNo, due.toDouble()});
    }

    bool evening()
    {
        const QString& first = m_tables.at(0);
        const QString& second = m_tables.at(1);
        QString billNo;
        bool done = false;
        try {
            // Chained with &&: the first action with an unknown outcome ends the evening with
            // false, and the later ones are skipped. billNo is set only once openBill has
            // returned.
            done = act([&] {
                       BillOpening opening;
                       opening.openedAt = m_cn->callValue(op::GetServerDateTime).toString();
                       opening.billNo = newBillNumber(*m_cn, opening.openedAt);
                       opening.mainTable = first;
                       opening.tables = {first};
                       openBill(*m_cn, opening);
                       billNo = opening.billNo;
                   }) &&
                   act([&] {
                       QList<BatchStatement> lines;
                       // Six lines with HPID 1 to 6, SL cycling 1, 2, 3 and DJ from 12.5 to 17.5
                       // (i = 4 gives HPID 5, SL 2, DJ 16.5); their DJ*SL*NSL sum is 184. RQ is a
                       // fixed timestamp, not the opening time.
                       for (int i = 0; i < 6; ++i) {
                           lines.append(
                               {QStringLiteral("INSERT INTO CY_KD (DJBH, CTBH, RQ, HPID, SL, DJ, NSL) "
                                               "VALUES (?, ?, ?, ?, ?, ?, 1)"),
                                {billNo, first, QStringLiteral("2024-03-05 18:00:00"), i + 1, 1 + i % 3, 12.5 + i}});
                       }
                       runBatch(*m_cn, lines);
                   }) &&
                   act([&] {
                       // Moves the bill from the first table to the second, so the checkout
                       // happens on the second table.
                       changeTable(*m_cn, {billNo, first, second});
                   }) &&
                   act([&] { settle(billNo); });
        } catch (const BatchRefused& e) {
            ++m_figures.failures;
            std::fprintf(stderr, "%s: refused %s\n", qPrintable(first), qPrintable(e.reason()));
            done = false;
        } catch (const ServerError& e) {
            ++m_figures.failures;
            std::fprintf(stderr, "%s: %s\n", qPrintable(first), qPrintable(e.message()));
            done = false;
        }
        if (done)
            ++m_figures.evenings;
        return done;
    }

    // After an unknown outcome: whatever bill holds one of the tables is settled now.
    void settleWhatIsOpen()
    {
        // Looks again after each round, until no bill holds either table. If the look itself has
        // an unknown outcome, it simply looks again.
        for (;;) {
            QCborArray held;
            if (!act([&] {
                    held = lumo::test::queryRows(*m_cn,
                                                 QStringLiteral("select distinct DJBH from CY_HouseTable where BH in "
                                                                "(?, ?) and ifnull(DJBH, '') <> ''"),
                                                 {m_tables.at(0), m_tables.at(1)});
                }))
                continue;
            if (held.isEmpty())
                return;
            for (const QCborValue& row : held) {
                const QString billNo = row.toArray().at(0).toString();
                try {
                    act([&] { settle(billNo); });
                } catch (const BatchRefused&) {
                    // Settled meanwhile by the attempt whose answer was lost: the next look shows it.
                }
            }
        }
    }

    QStringList m_tables;
    Figures& m_figures;
    const std::atomic<bool>& m_stop;
    // Null until signIn succeeds; the thread calls run() only after a successful sign-in.
    std::unique_ptr<ServerConnection> m_cn;
    // Written only by this workstation's thread; the supervisor reads it after every thread has
    // been joined.
    std::vector<Acknowledged> m_acknowledged;
};

qint64 countOf(ServerConnection& cn, const QString& sql)
{
    // Expects a single-row count query and returns its first column.
    return lumo::test::queryRows(cn, sql).at(0).toArray().at(0).toInteger();
}

// The checks every state of the database must pass, live or restored; returns the violations.
int consistencyViolations(ServerConnection& cn, const QString& what)
{
    const struct {
        const char* name;
        const char* sql;
    } checks[] = {
        {"repeated bill numbers", "select count(*) - count(distinct DJBH) from CY_KDZB"},
        {"settled bills other than their lines",
         "select count(*) from CY_KDZB z where Status <> '' and abs(ifnull(JE, 0) - ifnull((select sum(DJ*SL*NSL) "
         "from CY_KD k where k.DJBH = z.DJBH), 0)) > 0.000001"},
        {"tables held by settled bills",
         "select count(*) from CY_HouseTable t inner join CY_KDZB z on z.DJBH = t.DJBH where z.Status <> ''"},
        {"lines without a bill",
         "select count(*) from CY_KD k where not exists (select 1 from CY_KDZB z where z.DJBH = k.DJBH)"},
    };
    // Each check adds its whole count, so three repeated bill numbers add 3; an integrity_check
    // other than ok adds 1.
    int violations = 0;
    for (const auto& check : checks) {
        const qint64 found = countOf(cn, QString::fromUtf8(check.sql));
        if (found != 0) {
            std::printf("  %s: %s %lld\n", qPrintable(what), check.name, static_cast<long long>(found));
            violations += static_cast<int>(found);
        }
    }
    const QString integrity =
        lumo::test::queryRows(cn, QStringLiteral("pragma integrity_check")).at(0).toArray().at(0).toString();
    if (integrity != QLatin1String("ok")) {
        std::printf("  %s: integrity_check %s\n", qPrintable(what), qPrintable(integrity));
        ++violations;
    }
    return violations;
}

// Every acknowledged checkout is settled exactly once, for the amount acknowledged.
int acknowledgedViolations(ServerConnection& cn, const std::vector<std::unique_ptr<Workstation>>& workstations,
                           int* checkouts)
{
    // One row per settled bill number: how many settled rows carry it, and their largest JE.
    const QCborArray rows =
        lumo::test::queryRows(cn, QStringLiteral("select DJBH, count(*), max(JE) from CY_KDZB where Status <> '' "
                                                 "group by DJBH"));
    QHash<QString, std::pair<qint64, double>> settled;
    for (const QCborValue& row : rows) {
        const QCborArray values = row.toArray();
        settled.insert(values.at(0).toString(), {values.at(1).toInteger(), values.at(2).toDouble()});
    }
    int violations = 0;
    QSet<QString> seen;
    for (const auto& workstation : workstations) {
        for (const Acknowledged& ack : workstation->acknowledged()) {
            // Every acknowledgment counts as a checkout, whether or not it passes.
            ++*checkouts;
            const auto found = settled.constFind(ack.billNo);
            // Passes only if the bill was found, settled in exactly one row, and not already met
            // in an earlier acknowledgment from any workstation.
            const bool once = found != settled.constEnd() && found->first == 1 && !seen.contains(ack.billNo);
            if (!once || std::abs(found->second - ack.amount) > 0.005) {
                std::printf("  acknowledged checkout %s: %s\n", qPrintable(ack.billNo),
                            found == settled.constEnd() ? "missing" : "not once or another amount");
                ++violations;
            }
            seen.insert(ack.billNo);
        }
    }
    return violations;
}

void addTables(const QString& dataFolder, int workstations)
{
    QString script;
    // Two tables per workstation: IDs 3000 + 2i for S and 3001 + 2i for T, so workstation 1 gets
    // 3002 S01 and 3003 T01. All share HouseID 1, the same Status literal, LowAmount 0 and SL 4.
    for (int i = 1; i <= workstations; ++i) {
        for (const char* prefix : {"S", "T"}) {
            script += QStringLiteral("INSERT INTO CY_HouseTable (ID, HouseID, BH, Status, LowAmount, SL) VALUES "
                                     "(%1, 1, '%2%3', '空闲', 0, 4);")
                          .arg(3000 + i * 2 + (prefix[0] == 'T'))
                          .arg(QLatin1String(prefix))
                          .arg(i, 2, 10, QLatin1Char('0'));
        }
    }
    lumo::test::runOnAccountDatabase(dataFolder, script);
}

// Starts the server on `port`, tries a few times while the old one's port is released.
std::unique_ptr<ServerProcess> startServer(const QString& dataFolder, quint16 port)
{
    // Up to 21 starts, 250 ms apart, while the port reads 0. The last attempt is returned even
    // with port 0, so callers must check it.
    for (int attempt = 0;; ++attempt) {
        auto server = std::make_unique<ServerProcess>(
            dataFolder, port, QStringList{QStringLiteral("--backup-at"), QStringLiteral("off")});
        if (server->port() != 0 || attempt == 20)
            return server;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
}

int soak(int seconds, bool faults, int workstationCount)
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    lumo::server::app::initDataFolder(data, true);
    addTables(data, workstationCount);
    // Port 0 lets the first server pick its port; restarts ask for that same port, so the proxy
    // keeps forwarding to it.
    auto server = startServer(data, 0);
    const quint16 port = server->port();
    if (port == 0) {
        std::fprintf(stderr, "the server did not start\n");
        return 1;
    }
    // Tills connect through the proxy; the admin and final checks go direct to the server's port,
    // so cuts reach only the tills.
    lumo::bench::FaultProxy proxy(port);
    Figures figures;
    std::atomic<bool> stop{false};
    std::vector<std::unique_ptr<Workstation>> workstations;
    for (int i = 1; i <= workstationCount; ++i)
        workstations.push_back(std::make_unique<Workstation>(i, figures, stop));
    // Each till signs in on its own thread (a socket serves the thread that made it), all before
    // the clock starts.
    std::latch ready(workstationCount + 1);
    std::vector<std::thread> threads;
    for (auto& workstation : workstations) {
        threads.emplace_back([&, &w = *workstation] {
            const bool signedIn = w.signIn(proxy.port());
            ready.arrive_and_wait();
            if (signedIn)
                w.run();
        });
    }
    // The main thread is the extra latch member. A till whose sign-in failed still arrives, so the
    // clock starts once every till has tried.
    ready.arrive_and_wait();

    // The supervisor. Kills come every one to two minutes, and proportionally sooner in a short run.
    std::mt19937 random(42);
    const auto between = [&](double low, double high) {
        return std::chrono::milliseconds(
            static_cast<qint64>(std::uniform_real_distribution<double>(low, high)(random)));
    };
    // At most 60 s, otherwise a quarter of the run: 600 s gives 60000 ms, 40 s gives 10000 ms. The
    // first kill falls 1 to 1.5 gaps in, and each later one 1 to 2 gaps after the previous.
    const double killGap = std::min(60000.0, seconds * 1000.0 / 4);
    const auto start = Clock::now();
    const auto end = start + std::chrono::seconds(seconds);
    auto nextKill = start + between(killGap, killGap * 1.5);
    auto nextCut = start + between(500, 3000);
    // A backup every fifth of the run: every 120 s when the run is 600 s.
    auto nextBackup = start + std::chrono::milliseconds(seconds * 1000 / 5);
    // The disk is full from 45% of the run for min(30 s, an eighth of it): 600 s gives 270 s to
    // 300 s, and 40 s gives 18 s to 23 s.
    const auto fillFrom = start + std::chrono::milliseconds(seconds * 1000 * 45 / 100);
    const auto fillUntil = fillFrom + std::chrono::milliseconds(std::min(30000, seconds * 1000 / 8));
    qint64 deduplicated = 0;
    std::unique_ptr<ServerConnection> admin;
    bool full = false;
    while (faults && Clock::now() < end) {
        const auto now = Clock::now();
        const bool fillTime = now >= fillFrom && now < fillUntil;
        if (now >= nextKill) {
            // Counted on each process before it is replaced, and once more on the last one after
            // the run.
            deduplicated += server->logLinesWith(QStringLiteral("Answered from its record"));
            server->kill();
            ++figures.kills;
            // The admin session belonged to the killed server, so the next backup signs in again.
            admin.reset();
            std::this_thread::sleep_for(between(200, 1500));
            server = startServer(data, port);
            full = false;
            // A server that comes back on another port stops the whole run, since the proxy still
            // forwards to the old one.
            if (server->port() != port) {
                std::fprintf(stderr, "the server did not come back on port %u\n", port);
                stop = true;
                break;
            }
            nextKill = now + between(killGap, killGap * 2);
        }
        if (now >= nextCut) {
            proxy.cutOne();
            nextCut = now + between(300, 2000);
        }
        // A restarted server has room again until it is filled anew.
        if (fillTime && !full) {
            // full stays false when the limit does not take, so the next 50 ms pass tries again.
            full = server->limitFileSize(0);
        } else if (!fillTime && full) {
            server->limitFileSize(-1);
            full = false;
        }
        if (now >= nextBackup) {
            // Scheduled before the attempt, so a refused backup waits a whole interval.
            nextBackup = now + std::chrono::milliseconds(seconds * 1000 / 5);
            try {
                if (!admin)
                    admin = signedIn(port);
                admin->callValue(op::BackupNow);
                ++figures.backupsTaken;
            } catch (const ServerError&) {
                // Refused on a full disk, or lost with a kill: a later one is taken.
                ++figures.backupsRefused;
                admin.reset();
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Without --faults the supervisor loop never runs; the main thread just waits out the run.
    if (!faults)
        std::this_thread::sleep_until(end);
    // Lifted whether or not it is set, before the tills stop and the checks run.
    server->limitFileSize(-1);
    // Each till leaves at its next stop check in act() or reconnect(); the joins wait for every
    // one.
    stop = true;
    for (std::thread& thread : threads)
        thread.join();
    deduplicated += server->logLinesWith(QStringLiteral("Answered from its record"));

    int checkouts = 0;
    int violations = 0;
    {
        // A direct session in its own scope, closed before the server is stopped.
        auto cn = signedIn(port);
        violations += acknowledgedViolations(*cn, workstations, &checkouts);
        violations += consistencyViolations(*cn, QStringLiteral("database"));
    }
    // The live server stops before the backups are checked. Each backup is restored into a new
    // folder and checked by its own server process; a backup that cannot be restored, started or
    // signed in counts one violation.
    server.reset();
    const QStringList backups = lumo::server::database::listBackups(data + QStringLiteral("/backups"));
    int restored = 0;
    for (const QString& backup : backups) {
        QTemporaryDir target;
        const QString folder = target.filePath(QStringLiteral("data"));
        try {
            lumo::server::app::initDataFolder(folder, false);
            lumo::server::database::restoreBackup(backup, lumo::server::database::DataFolder(folder));
            ServerProcess check(folder);
            auto cn = signedIn(check.port());
            violations += consistencyViolations(*cn, QStringLiteral("backup %1").arg(QDir(backup).dirName()));
            ++restored;
        } catch (const std::exception& e) {
            std::printf("  backup %s does not restore: %s\n", qPrintable(backup), e.what());
            ++violations;
        }
    }
    std::printf("soak: %d workstations, %d s%s\n", workstationCount, seconds, faults ? ", with faults" : "");
    std::printf("  evenings %d, actions acknowledged %d, checkouts acknowledged %d\n", figures.evenings.load(),
                figures.actions.load(), checkouts);
    std::printf("  kills %d, connections cut %d, reconnects %d, outcomes unknown to the till %d, retries answered "
                "from the record %lld\n",
                figures.kills.load(), proxy.cuts(), figures.reconnects.load(), figures.unknownOutcomes.load(),
                static_cast<long long>(deduplicated));
    // Shows 0 without --faults; with 600 s it shows 30.
    std::printf("  disk full for %lld s: writes refused %d; backups taken %d (refused %d), restored and checked %d\n",
                static_cast<long long>(
                    faults ? std::chrono::duration_cast<std::chrono::seconds>(fillUntil - fillFrom).count() : 0),
                figures.refusedDiskFull.load(), figures.backupsTaken.load(), figures.backupsRefused.load(), restored);
    std::printf("  failures %d, violations %d\n", figures.failures.load(), violations);
    // Needs no violations, no failures and at least one acknowledged checkout; with --faults also
    // at least one kill and one backup restored and checked.
    const bool sound =
        violations == 0 && figures.failures == 0 && checkouts > 0 && (!faults || (figures.kills > 0 && restored > 0));
    return sound ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int seconds = 600;
    int workstations = 50;
    bool faults = false;
    // --seconds is at least 10 and --workstations is clamped to 1 to 99. A flag without a value,
    // and any unknown argument, is ignored; a non-numeric value reads as 0 and so becomes 10 or 1.
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--seconds") == 0 && hasValue)
            seconds = std::max(10, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--workstations") == 0 && hasValue)
            workstations = std::clamp(std::atoi(argv[++i]), 1, 99);
        else if (std::strcmp(argv[i], "--faults") == 0)
            faults = true;
    }
    return soak(seconds, faults, workstations);
}
