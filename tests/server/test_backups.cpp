// Backups taken while sessions write, kept to their number, and put back: against a real
// server and its data folder.
#include "test_server.h"

#include "server/app/backup_scheduler.h"
#include "server/app/server.h"
#include "server/database/backups.h"
#include "server/database/data_folder.h"
#include "server/engine/connection.h"
#include "server/session/session_log.h"

#include <QCborArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>

using lumo::client::ServerConnection;
using lumo::client::ServerError;
using lumo::test::args;
namespace op = lumo::protocol::op;
using namespace lumo::server;

namespace {

// Builds one batch entry; params defaults to an empty array.
QCborMap statement(const QString& sql, const QCborArray& params = {})
{
    return args({{QStringLiteral("sql"), sql}, {QStringLiteral("params"), params}});
}

// A bill and its three lines, written in one batch: a copy of the database that holds a bill
// without all its lines, or lines without their bill, was not taken from one moment.
void writeBill(ServerConnection& session, int n)
{
    // Six digits padded with zeros, so n = 42 gives BK000042.
    const QString bill = QStringLiteral("BK%1").arg(n, 6, 10, QLatin1Char('0'));
    QCborArray statements;
    // The amount 30 equals three lines of quantity 1 at price 10, which billsNotMatchingTheirLines
    // checks.
    statements.append(statement(QStringLiteral("insert into CY_KDZB (DJBH, JE) values (?, 30)"), {bill}));
    for (int line = 0; line < 3; ++line)
        statements.append(statement(QStringLiteral("insert into CY_KD (DJBH, SL, DJ) values (?, 1, 10)"), {bill}));
    session.call(op::ExecuteBatch, args({{QStringLiteral("statements"), statements}}));
}

// Bills whose lines do not add up to their amount in an account set's database file; -1 for
// a file that is not sound.
qint64 billsNotMatchingTheirLines(const QString& database)
{
    // Opened read-only, so a check never changes the file it inspects.
    engine::Connection db(database, engine::Connection::Mode::ReadOnly);
    if (db.queryValue(QStringLiteral("PRAGMA integrity_check")).toString() != QLatin1String("ok"))
        return -1;
    // ifnull turns a bill with no lines into a sum of 0, so it counts as mismatched against 30.
    return db
        .queryValue(QStringLiteral("select count(*) from CY_KDZB h where h.DJBH like 'BK%' and h.JE <> "
                                   "(select ifnull(sum(SL * DJ), 0) from CY_KD l where l.DJBH = h.DJBH)"))
        .toLongLong();
}

qint64 billsIn(const QString& database)
{
    engine::Connection db(database, engine::Connection::Mode::ReadOnly);
    return db.queryValue(QStringLiteral("select count(*) from CY_KDZB where DJBH like 'BK%'")).toLongLong();
}

} // namespace

// Each test builds its own server and temporary folders, so nothing is shared between them.
class TestBackups : public QObject {
    Q_OBJECT

private slots:
    void backupsTakenDuringWritesAreWholeAndRestore();
    void onlyTheNewestAreKept();
    void aDamagedBackupIsNotRestored();
    void backupNowNeedsTheAccountSetRight();
    void theSchedulerReportsInTheLog();
};

void TestBackups::backupsTakenDuringWritesAreWholeAndRestore()
{
    QTemporaryDir backups;
    lumo::test::TestServer server;
    const database::DataFolder data(server.dataFolder());
    std::atomic<bool> writing{true};
    std::atomic<int> written{0};
    // The writer has its own session and keeps writing bills until writing is cleared.
    std::thread writer([&] {
        auto session = server.signIn();
        for (int n = 0; writing; ++n) {
            writeBill(*session, n);
            ++written;
        }
    });
    QStringList taken;
    for (int i = 0; i < 4; ++i) {
        // Each backup waits for a further 20 bills, 20, 40, 60 and then 80, so every later copy
        // must hold more.
        while (written < (i + 1) * 20)
            QThread::msleep(5);
        const database::BackupReport report =
            database::takeBackup(data, backups.path(), 10, QDateTime(QDate(2026, 12, 1), QTime(4, 0, i)));
        QVERIFY2(report.ok, qPrintable(report.message));
        QVERIFY(report.files.contains(QStringLiteral("001/LumoData.db")));
        QVERIFY(report.files.contains(QStringLiteral("LumoSys.db")));
        taken.append(report.folder);
    }
    // The writer is stopped and joined before the copies are read.
    writing = false;
    writer.join();

    qint64 previous = -1;
    for (const QString& folder : taken) {
        const QString copy = folder + QStringLiteral("/001/LumoData.db");
        QCOMPARE(billsNotMatchingTheirLines(copy), 0);
        QVERIFY(billsIn(copy) > previous); // each later backup saw more
        previous = billsIn(copy);
    }
    // listBackups returns the newest first.
    QCOMPARE(database::listBackups(backups.path()), QStringList({taken.at(3), taken.at(2), taken.at(1), taken.at(0)}));

    // Put the second back into a folder of its own: the folder there before is kept aside.
    QTemporaryDir target;
    const database::DataFolder restored(target.path() + QStringLiteral("/data"));
    QDir().mkpath(restored.root());
    // A marker file shows where the folder in use before the restore ends up.
    QFile marker(restored.root() + QStringLiteral("/before.txt"));
    QVERIFY(marker.open(QIODevice::WriteOnly));
    marker.close();
    // The returned path is where the earlier contents of the target were moved.
    const QString aside = database::restoreBackup(taken.at(1), restored);
    QVERIFY(QFile::exists(aside + QStringLiteral("/before.txt")));
    QCOMPARE(billsNotMatchingTheirLines(restored.accountDatabase(QStringLiteral("001"))), 0);
    QCOMPARE(billsIn(restored.accountDatabase(QStringLiteral("001"))),
             billsIn(taken.at(1) + QStringLiteral("/001/LumoData.db")));
}

void TestBackups::onlyTheNewestAreKept()
{
    QTemporaryDir backups;
    lumo::test::TestServer server(false);
    const database::DataFolder data(server.dataFolder());
    // A folder left by an interrupted backup; afterwards only two entries may remain.
    QDir().mkpath(backups.path() + QStringLiteral("/20261130-040000.partial")); // a backup cut short
    QStringList taken;
    for (int day = 1; day <= 4; ++day) {
        const database::BackupReport report =
            database::takeBackup(data, backups.path(), 2, QDateTime(QDate(2026, 12, day), QTime(4, 0)));
        QVERIFY2(report.ok, qPrintable(report.message));
        taken.append(report.folder);
    }
    QCOMPARE(database::listBackups(backups.path()), QStringList({taken.at(3), taken.at(2)}));
    QCOMPARE(QDir(backups.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 2);
}

void TestBackups::aDamagedBackupIsNotRestored()
{
    QTemporaryDir backups;
    lumo::test::TestServer server;
    const database::BackupReport report =
        database::takeBackup(database::DataFolder(server.dataFolder()), backups.path(), 3);
    QVERIFY(report.ok);
    QFile copy(report.folder + QStringLiteral("/001/LumoData.db"));
    QVERIFY(copy.open(QIODevice::ReadWrite));
    // 8 KiB in the middle of the copy is overwritten, so the integrity check fails.
    copy.seek(copy.size() / 2);
    copy.write(QByteArray(8192, '\x5a'));
    copy.close();

    QTemporaryDir target;
    const database::DataFolder restored(target.path() + QStringLiteral("/data"));
    QDir().mkpath(restored.root());
    QVERIFY_THROWS_EXCEPTION(std::exception, database::restoreBackup(report.folder, restored));
    QVERIFY(QDir(restored.root()).exists()); // the folder in use was not touched
    // No aside folder was made next to data, so the restore stopped before moving anything.
    QCOMPARE(QDir(target.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{QStringLiteral("data")});
}

void TestBackups::backupNowNeedsTheAccountSetRight()
{
    QTemporaryDir backups;
    database::DataFolder* data = nullptr;
    // The backup callback reads data through a pointer, which is set after the server exists and
    // before BackupNow calls it.
    lumo::test::TestServer server(true, [&](app::Server& s) {
        s.setBackup([&](QString* report) {
            const database::BackupReport taken = database::takeBackup(*data, backups.path(), 3);
            *report = taken.message;
            return taken.ok;
        });
    });
    database::DataFolder folder(server.dataFolder());
    data = &folder;
    auto admin = server.signIn();
    // W2 in group (20), which the refusal below shows has no right to back up.
    admin->call(op::Execute,
                args({{QStringLiteral("sql"), QStringLiteral("insert into AppUser (ID, uCode, uName, gID, "
                                                             "gName) values (21, 'W2', '服务员', '(20)', '服务')")}}));
    const QString answer = admin->callValue(op::BackupNow, {}).toString();
    QVERIFY2(answer.startsWith(QStringLiteral("备份完成")), qPrintable(answer));
    QCOMPARE(database::listBackups(backups.path()).size(), 1);
    auto waiter = server.signIn(QStringLiteral("001"), QStringLiteral("W2"));
    // The refused request adds no backup; the count stays 1.
    QVERIFY_THROWS_EXCEPTION(ServerError, waiter->call(op::BackupNow, {}));
    QCOMPARE(database::listBackups(backups.path()).size(), 1);
}

// The log window's 立即备份 starts one off the event loop; its report reaches the server's log.
void TestBackups::theSchedulerReportsInTheLog()
{
    QTemporaryDir backups;
    lumo::test::TestServer server(false);
    session::SessionLog log;
    {
        app::BackupScheduler scheduler(database::DataFolder(server.dataFolder()), backups.path(), 3, QTime(), log);
        // The scheduler's scope ends here, and the backup has finished by the time it is left.
        scheduler.takeSoon();
    } // waits for it
    QCOMPARE(database::listBackups(backups.path()).size(), 1);
    QVERIFY2(log.text().contains(QStringLiteral("备份完成")), qPrintable(log.text()));
}

QTEST_GUILESS_MAIN(TestBackups)
#include "test_backups.moc"
