// Commits made durable together: who waits for which flush, and what a failed flush tells.
#include "test_server.h"

#include "common/protocol.h"
#include "server/database/data_folder.h"
#include "server/database/wal_flush.h"
#include "server/session/session_log.h"

#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using lumo::client::ServerError;
using lumo::server::database::WalFlush;
using lumo::test::args;
namespace op = lumo::protocol::op;
using namespace std::chrono_literals;

namespace {

// A flush that holds until let go, so that commits can pile up behind it.
class HeldFlush {
public:
    void letGo()
    {
        std::lock_guard lock(m_mutex);
        m_held = false;
        m_changed.notify_all();
    }
    void waitWhileHeld()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_held; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = true;
};

template <typename Done> bool waitFor(Done done)
{
    for (int i = 0; i < 2000 && !done(); ++i)
        std::this_thread::sleep_for(1ms);
    return done();
}

} // namespace

class TestWalFlush : public QObject {
    Q_OBJECT

private slots:
    void everyWaiterReturnsAfterAFlushThatBeganAfterItsCommit();
    void commitsDuringAFlushShareTheNextOne();
    void aFailedFlushFailsAllItCoveredAndAllAfter();
    void aSessionNeverReportsAWriteWhoseLogCouldNotBeFlushed();
};

void TestWalFlush::everyWaiterReturnsAfterAFlushThatBeganAfterItsCommit()
{
    std::mutex gate; // commits are written one at a time, as under the write gate
    std::atomic<quint64> written{0};
    std::atomic<quint64> durable{0}; // written before a flush that has ended began
    WalFlush log([&](QString*) {
        const quint64 seen = written.load();
        std::this_thread::sleep_for(200us);
        quint64 before = durable.load();
        while (before < seen && !durable.compare_exchange_weak(before, seen)) {
        }
        return true;
    });
    std::atomic<int> early{0};
    std::vector<std::thread> sessions;
    for (int s = 0; s < 8; ++s) {
        sessions.emplace_back([&] {
            for (int c = 0; c < 40; ++c) {
                quint64 mine = 0;
                quint64 sequence = 0;
                {
                    std::lock_guard lock(gate);
                    mine = ++written;
                    sequence = log.committed();
                }
                QString failure;
                if (!log.waitFlushed(sequence, &failure) || durable.load() < mine)
                    ++early;
            }
        });
    }
    for (std::thread& session : sessions)
        session.join();
    QCOMPARE(early.load(), 0);
}

void TestWalFlush::commitsDuringAFlushShareTheNextOne()
{
    HeldFlush first;
    std::atomic<int> flushes{0};
    WalFlush log([&](QString*) {
        if (++flushes == 1)
            first.waitWhileHeld();
        return true;
    });
    std::vector<std::thread> sessions;
    std::atomic<int> durable{0};
    const auto commitAndWait = [&] {
        const quint64 sequence = log.committed();
        QString failure;
        if (log.waitFlushed(sequence, &failure))
            ++durable;
    };
    sessions.emplace_back(commitAndWait);
    QVERIFY(waitFor([&] { return flushes.load() == 1; }));
    for (int s = 0; s < 6; ++s)
        sessions.emplace_back(commitAndWait);
    QVERIFY(waitFor([&] { return log.lastCommitted() == 7; }));
    first.letGo();
    for (std::thread& session : sessions)
        session.join();
    QCOMPARE(durable.load(), 7);
    QCOMPARE(flushes.load(), 2);
}

void TestWalFlush::aFailedFlushFailsAllItCoveredAndAllAfter()
{
    HeldFlush failing;
    std::atomic<int> flushes{0};
    WalFlush log([&](QString* failure) {
        if (++flushes == 1)
            return true;
        failing.waitWhileHeld();
        *failure = QStringLiteral("fdatasync: Input/output error");
        return false;
    });
    QString failure;
    const quint64 kept = log.committed();
    QVERIFY(log.waitFlushed(kept, &failure));

    // Three commits in the log before the failing flush begins: it covers them all.
    std::vector<quint64> covered = {log.committed(), log.committed(), log.committed()};
    std::vector<QString> told(covered.size());
    std::vector<std::thread> sessions;
    for (std::size_t i = 0; i < covered.size(); ++i) {
        sessions.emplace_back([&, i] {
            if (log.waitFlushed(covered[i], &told[i]))
                told[i] = QStringLiteral("flushed");
        });
    }
    QVERIFY(waitFor([&] { return flushes.load() == 2; }));
    failing.letGo();
    for (std::thread& session : sessions)
        session.join();
    for (const QString& answer : told)
        QCOMPARE(answer, QStringLiteral("fdatasync: Input/output error"));
    QCOMPARE(flushes.load(), 2);

    // A later commit follows the hole in the log: it is not durable either, and no flush says so.
    failure.clear();
    QVERIFY(!log.waitFlushed(log.committed(), &failure));
    QCOMPARE(failure, QStringLiteral("fdatasync: Input/output error"));
    QCOMPARE(flushes.load(), 2);
    QVERIFY(log.waitFlushed(kept, &failure));
}

// The log file swapped for a name that cannot be opened: the engine goes on writing through the
// descriptor it holds, the flush cannot reach the file.
void TestWalFlush::aSessionNeverReportsAWriteWhoseLogCouldNotBeFlushed()
{
    lumo::test::TestServer server;
    auto session = server.signIn();
    const auto touchTables = [&] {
        return session->call(op::Execute,
                             args({{QStringLiteral("sql"), QStringLiteral("update CY_HouseTable set SL = SL + 1")}}));
    };
    touchTables();

    const QString log = lumo::server::database::DataFolder(server.dataFolder()).accountDatabase(QStringLiteral("001")) +
                        QStringLiteral("-wal");
    const QString moved = log + QStringLiteral(".moved");
    QVERIFY(QFile::rename(log, moved));
    QVERIFY(QFile::link(log, log)); // a link to itself: opening it fails
    try {
        touchTables();
        QFAIL("a write whose log could not be flushed was reported as done");
    } catch (const ServerError& e) {
        QVERIFY2(e.message().contains(QStringLiteral("不能确认已存入磁盘")), e.what());
    }
    QVERIFY(server.log().text().contains(QStringLiteral("Flushing the log to the disk failed")));

    // Put back, the log is still not trusted: what the failed flush left out is lost to later ones.
    QVERIFY(QFile::remove(log));
    QVERIFY(QFile::rename(moved, log));
    QVERIFY_THROWS_EXCEPTION(ServerError, touchTables());
    QCOMPARE(lumo::test::queryRows(*session, QStringLiteral("select count(*) from CY_HouseTable")).size(), 1);
}

QTEST_GUILESS_MAIN(TestWalFlush)
#include "test_wal_flush.moc"
