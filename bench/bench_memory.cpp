// Memory at restaurant scale, as the system counts it (/proc: VmRSS now, VmHWM the peak): the
// client with the goods list open on 100,000 goods and scrolled to the end, and LumoServer, a
// process of its own, with 50 signed-in workstations each holding a list open. Goals: the
// client under 150 MB, the server under 200 MB. One run: `bench_memory`.
#include "resident.h"
#include "server_process.h"

#include "client/masterdata/goods/frm_hp.h"
#include "client/session/client_dataset.h"
#include "client/session/server_connection.h"
#include "client/session/tdata.h"
#include "common/protocol.h"
#include "server/app/data_folder_init.h"
#include "server/engine/connection.h"

#include <QApplication>
#include <QCborArray>
#include <QCborMap>
#include <QTemporaryDir>

#include <cstdio>
#include <malloc.h>
#include <memory>
#include <vector>

using namespace lumo::client;
namespace engine = lumo::server::engine;

namespace {

// Rows inserted on top of whatever the new account set already holds; main exits with 1 unless the
// goods list then shows at least this many.
constexpr int kGoods = 100000;
// Sessions opened against the server after the client part has finished; each stays in the vector
// until main returns, so all of them are live when the server is measured.
constexpr int kWorkstations = 50;
// Both goals are checked against the peak (VmHWM), not the current figure, in report.
constexpr double kClientGoalMb = 150;
constexpr double kServerGoalMb = 200;

// Writes straight to the database file in one transaction, so all kGoods inserts commit once. IDs
// continue after the largest existing ID (1 on an empty table), so seeded rows keep theirs: with
// max(ID) 12, the rows get 13 to 100012.
void addGoods(const QString& database)
{
    engine::Connection db(database);
    engine::Transaction transaction(db);
    engine::Statement goods = db.prepare(
        QStringLiteral("insert into HP (ID, BH, PM, GG, DW, HPLBID, JJ, ZJM, ZT) values (?, ?, ?, ?, ?, ?, ?, ?, 1)"));
    const qint64 first = db.queryValue(QStringLiteral("select ifnull(max(ID), 0) + 1 from HP")).toLongLong();
    for (int i = 0; i < kGoods; ++i) {
        // One prepared insert serves every row, so it is reset before each new binding.
        goods.reset();
        // BH is zero-padded to six digits (i = 42 gives B000042), so ordering by BH keeps
        // insertion order. HPLBID cycles 1 to 8 and JJ runs 12.5 to 18.5 in steps of 1; i = 9
        // gives HPLBID 2 and JJ 14.5.
        goods.bindAll({first + i, QStringLiteral("B%1").arg(i, 6, 10, QLatin1Char('0')),
                       QStringLiteral("宫保鸡丁%1").arg(i), QStringLiteral("500克"), QStringLiteral("份"), 1 + i % 8,
                       12.5 + i % 7, QStringLiteral("GBJD%1").arg(i)});
        goods.step();
    }
    transaction.commit();
}

// Selects account set 001 and signs in as SYS with an empty password. Only the SignIn value is
// checked: a non-zero value throws, so nothing is measured on a session that is not signed in.
std::unique_ptr<ServerConnection> signIn(const QString& address)
{
    namespace key = lumo::protocol::key;
    auto connection = std::make_unique<ServerConnection>();
    connection->connectTo(address);
    QCborMap account;
    account.insert(QStringLiteral("dataBaseName"), QStringLiteral("001"));
    connection->callValue(lumo::protocol::op::ConnectAct, account);
    QCborMap user;
    user.insert(QStringLiteral("userCode"), QStringLiteral("SYS"));
    user.insert(QStringLiteral("password"), QString());
    if (connection->callValue(lumo::protocol::op::SignIn, user).toInteger() != 0)
        throw std::runtime_error("sign-in failed");
    return connection;
}

// The verdict uses the peak only, so a passing spike over the goal fails even when the current
// figure is lower.
void report(const char* what, const Resident& r, double goal)
{
    std::printf("%-58s %7.1f MB resident, %7.1f MB peak  (goal < %.0f MB: %s)\n", what, r.nowMb, r.peakMb, goal,
                r.peakMb < goal ? "met" : "NOT met");
}

} // namespace

int main(int argc, char** argv)
{
    // An offscreen platform lets the window be shown without a display; a platform the caller set
    // is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/data");
    lumo::server::app::initDataFolder(folder, true);
    // The goods are written before the server process starts, so the server opens a database that
    // already holds them.
    addGoods(folder + QStringLiteral("/001/LumoData.db"));
    lumo::test::ServerProcess server(folder);
    const QString address = QStringLiteral("127.0.0.1:%1").arg(server.port());
    // The server's own baseline, taken before any session signs in.
    const Resident serverIdle = residentOf(server.pid());

    // The client: this process, the server being elsewhere. Heap in use (mallinfo) tells what each
    // part holds; resident memory only grows.
    const Resident clientBare = residentOf();
    TData data;
    data.setConnection(signIn(address));
    const Resident signedIn = residentOf();
    // Reads glibc's count of bytes in allocated chunks as MB (bytes / 1048576).
    const auto heapMb = [] { return double(mallinfo2().uordblks) / (1024.0 * 1024.0); };
    // Pass -1 takes every row in one packet, pass 50 in packets of 50. The heap is read while the
    // dataset is still alive; it is then destroyed at the end of the pass, so the second pass
    // starts from freed memory.
    for (const int packet : {-1, 50}) {
        const double before = heapMb();
        ClientDataSet rows(QStringLiteral("Goods"));
        rows.SetRemoteServer(&data.cn());
        rows.SetProviderName(QStringLiteral("pTmp"));
        rows.SetCommandText(TfrmHp::goodsSql(QString()));
        rows.SetPacketRecords(packet);
        rows.Open();
        rows.FetchAll();
        std::printf("%-58s %7.1f MB heap\n",
                    packet < 0 ? "  the same rows in a bare dataset, one packet" : "  ... in packets of 50",
                    heapMb() - before);
    }
    // Declared outside the block so the count survives the window's destruction and decides the
    // exit status.
    int listed = 0;
    {
        const double before = heapMb();
        TfrmHp goods(data);
        goods.resize(1200, 700);
        goods.show();
        // Events are processed after prepare so the window lays out and paints its first packet;
        // FetchAll then loads the rest, as scrolling to the end would, and the second pass paints
        // them.
        goods.prepare();
        QApplication::processEvents();
        goods.ListDataSet->FetchAll();
        QApplication::processEvents();
        listed = goods.ListDataSet->RecordCount();
        // Taken while the window and its rows are still alive, before the block ends.
        const Resident open = residentOf();
        std::printf("client: %d goods listed\n", listed);
        std::printf("%-58s %7.1f MB resident\n", "client, Qt started, nothing open", clientBare.nowMb);
        std::printf("%-58s %7.1f MB resident\n", "client, signed in", signedIn.nowMb);
        report("client, goods list open on every goods item", open, kClientGoalMb);
        // Covers the window together with its fully fetched dataset, both freed only when the
        // block closes.
        std::printf("%-58s %7.1f MB heap\n", "  of which the goods list window", heapMb() - before);
    }

    // The server: every workstation signed in with the goods list's first packet open, its cursor
    // held as a list window holds it.
    std::vector<std::unique_ptr<ServerConnection>> workstations;
    // Each session opens the goods SQL with packets of 50 through a raw Open and discards the
    // reply. The connection is kept, so the server goes on holding the session and its cursor.
    for (int i = 0; i < kWorkstations; ++i) {
        workstations.push_back(signIn(address));
        QCborMap open;
        open.insert(lumo::protocol::key::Provider, QStringLiteral("pTmp"));
        open.insert(lumo::protocol::key::CommandText, TfrmHp::goodsSql(QString()));
        open.insert(lumo::protocol::key::PacketRecords, 50);
        workstations.back()->call(lumo::protocol::op::Open, open);
    }
    std::printf("%-58s %7.1f MB resident\n", "server, started", serverIdle.nowMb);
    report("server, 50 workstations signed in, a list open on each", residentOf(server.pid()), kServerGoalMb);
    // The exit status reflects only the row count; a missed memory goal shows in the printout
    // alone.
    return listed >= kGoods ? 0 : 1;
}
