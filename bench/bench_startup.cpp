// Start-up of the client, timed as a cashier meets it: from starting the program to the table board
// drawn, against LumoServer running as a process of its own; once on the demo account set as
// shipped and once with 500 tables in 20 rooms. Each run is a new client process that goes the
// program's way (splash, server address, account set, sign-in, main window) and presses OK in each
// start-up window, as Enter does; the address comes from LUMO_SERVER. The program's deliberate
// 2.5 s splash pause is the one step left out, and said so. Goals: start to board under 1 s; the
// main window under 0.5 s after sign-in.
//   bench_startup [RUNS]        (5 runs of each by default)
#include "server_process.h"

#include "client/session/client_settings.h"
#include "client/session/tdata.h"
#include "client/shell/main_window.h"
#include "client/startup/startup.h"
#include "client/ui/chinese_translations.h"
#include "client/ui/modal_runner.h"
#include "client/ui/short_date_format.h"
#include "server/app/data_folder_init.h"
#include "server/engine/connection.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

using namespace lumo::client;
namespace engine = lumo::server::engine;

namespace {

const char* const kSteps[] = {"qt", "splash", "signed-in", "main-window", "board-drawn"};

qint64 monotonicNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The steps of the program's start-up, each time told to the parent on stdout.
void mark(const char* step)
{
    std::printf("mark %s %lld\n", step, static_cast<long long>(monotonicNs()));
    std::fflush(stdout);
}

// Watches the board's tile area: once it has been painted and the paint pass is over, the board
// is on the screen.
class BoardDrawn : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            QTimer::singleShot(0, this, [] {
                mark("board-drawn");
                QCoreApplication::exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_seen = false;
};

// The client's main routine, with OK pressed in each start-up window and without the splash pause.
int clientRun(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("LumoClient"));
    QApplication::setQuitOnLastWindowClosed(false);
    installChineseTranslations();
    SetShortDateFormat();
    mark("qt");
    auto splash = std::make_unique<TfrmStart>();
    splash->show();
    QApplication::processEvents();
    mark("splash");
    // LumoClient waits 2500 ms here, by design.

    ModalRunner::set([](QDialog& dialog) {
        dialog.setResult(QDialog::Rejected);
        dialog.show();
        QApplication::processEvents();
        auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("btnOK"));
        if (!ok || !ok->isEnabled()) {
            std::fprintf(stderr, "%s: OK cannot be pressed\n", qPrintable(dialog.objectName()));
            return int(QDialog::Rejected);
        }
        ok->click();
        return dialog.result();
    });
    auto data = std::make_unique<TData>();
    if (runStartupDialogs(*data) != StartupResult::SignedIn)
        return 2;
    mark("signed-in");
    ModalRunner::set({});

    splash->repaint();
    TfrmMain main(*data);
    splash.reset();
    main.showMaximized();
    mark("main-window");
    QWidget* tiles = main.findChild<QWidget*>(QStringLiteral("ScrollBoxClient"));
    if (!tiles) {
        std::fprintf(stderr, "no table board in the main window\n");
        return 3;
    }
    BoardDrawn drawn;
    tiles->installEventFilter(&drawn);
    tiles->update();
    QTimer::singleShot(60000, &app, [] { QCoreApplication::exit(4); });
    const int result = QApplication::exec();
    data->signOut();
    return result;
}

// One start of a client process; the times of its steps from the start, in ms.
std::map<QString, double> startClient(const QString& address, const QString& home)
{
    QProcess client;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LUMO_SERVER"), address);
    environment.insert(QStringLiteral("LUMO_CLIENT_HOME"), home);
    if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    client.setProcessEnvironment(environment);
    client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const qint64 started = monotonicNs();
    client.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--client")});
    if (!client.waitForFinished(90000) || client.exitCode() != 0)
        throw std::runtime_error("the client did not reach its board");
    std::map<QString, double> steps;
    for (const QByteArray& line : client.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (words.size() == 3 && words[0] == "mark")
            steps[QString::fromLatin1(words[1])] = double(words[2].toLongLong() - started) / 1e6;
    }
    return steps;
}

void fiveHundredTables(const QString& database)
{
    engine::Connection db(database);
    engine::Transaction transaction(db);
    db.execute(QStringLiteral("delete from CY_HouseTable"));
    db.execute(QStringLiteral("delete from CY_House"));
    const char* states[] = {"空闲", "空闲", "占用", "预订"};
    int id = 0;
    for (int room = 1; room <= 20; ++room) {
        db.execute(QStringLiteral("insert into CY_House (ID, MC, ParentCode) values (?, ?, 0)"),
                   {room, QStringLiteral("房间%1").arg(room)});
        for (int n = 1; n <= 25; ++n) {
            ++id;
            const QString bh =
                QStringLiteral("R%1-%2").arg(room, 2, 10, QLatin1Char('0')).arg(n, 2, 10, QLatin1Char('0'));
            const bool occupied = id % 4 == 2;
            db.execute(QStringLiteral("insert into CY_HouseTable (ID, HouseID, BH, Status, LowAmount, SL, DJBH, "
                                      "MasterBH) values (?, ?, ?, ?, 0, 4, ?, ?)"),
                       {id, room, bh, QString::fromUtf8(states[id % 4]),
                        occupied ? QStringLiteral("CY%1").arg(id) : QString(), occupied ? bh : QString()});
        }
    }
    transaction.commit();
}

void runs(const char* title, const QString& address, int count)
{
    QTemporaryDir home;
    std::printf("%s (ms from the start; the 2.5 s splash pause left out)\n", title);
    std::printf("  %-6s %8s %8s %10s %12s %12s %14s\n", "run", "qt", "splash", "signed-in", "main-window",
                "board-drawn", "sign-in→main");
    std::vector<double> total, afterSignIn;
    for (int run = 0; run <= count; ++run) {
        std::map<QString, double> steps = startClient(address, home.path() + QLatin1Char('/'));
        const double main = steps[QStringLiteral("main-window")] - steps[QStringLiteral("signed-in")];
        std::printf("  %-6s", run == 0 ? "first" : qPrintable(QString::number(run)));
        for (const char* step : kSteps)
            std::printf(" %*.1f", step == kSteps[2] ? 10 : (step == kSteps[3] || step == kSteps[4] ? 12 : 8),
                        steps[QString::fromLatin1(step)]);
        std::printf(" %14.1f\n", main);
        // The first start also loads the demonstration data and makes the settings folder.
        if (run > 0) {
            total.push_back(steps[QStringLiteral("board-drawn")]);
            afterSignIn.push_back(main);
        }
    }
    std::sort(total.begin(), total.end());
    std::sort(afterSignIn.begin(), afterSignIn.end());
    std::printf("  start to board drawn: %.0f–%.0f ms (goal < 1000); sign-in to main window: %.0f–%.0f ms "
                "(goal < 500)\n\n",
                total.front(), total.back(), afterSignIn.front(), afterSignIn.back());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--client") == 0)
        return clientRun(argc, argv);
    QCoreApplication app(argc, argv);
    const int count = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 5;
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/data");
    lumo::server::app::initDataFolder(folder, true);
    lumo::test::ServerProcess server(folder);
    const QString address = QStringLiteral("127.0.0.1:%1").arg(server.port());
    runs("demo account set", address, count);
    fiveHundredTables(folder + QStringLiteral("/001/LumoData.db"));
    runs("500 tables in 20 rooms", address, count);
    return 0;
}
