// Signs in to the demo account set of a running server (LUMO_SERVER) and saves a picture of the
// screen at each stop of the README's tour: the table board, ordering, checkout and the daily
// takings. Run under an X server (scripts/screenshots); any stop it cannot reach, or any message
// box on the way, fails the tour with exit status 1.
#include "client/frontdesk/reports/ui/frm_rpt_modal.h"
#include "client/frontdesk/tables/ui/frame_item.h"
#include "client/frontdesk/tables/ui/table_board.h"
#include "client/rights/global.h"
#include "client/session/client_settings.h"
#include "client/session/server_connection.h"
#include "client/session/tdata.h"
#include "client/shell/main_window.h"
#include "client/ui/chinese_translations.h"
#include "client/ui/message_box.h"
#include "client/ui/modal_runner.h"
#include "client/ui/short_date_format.h"
#include "common/protocol.h"

#include <QAction>
#include <QApplication>
#include <QCborMap>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>

using namespace lumo::client;

namespace {

// The tour clicks this table's tile first; if the board has no such tile, the tour fails.
constexpr char kTable[] = "D07"; // a demo table with an open bill

// Every failure is thrown; main catches it and exits with status 1.
[[noreturn]] void fail(const QString& why)
{
    throw std::runtime_error(why.toStdString());
}

void settle(int ms = 800)
{
    // qWait keeps processing events while it waits.
    QTest::qWait(ms); // lets the windows lay out, load and paint
}

bool shoot(const QString& path)
{
    settle();
    // grabWindow(0) takes the whole primary screen, not just the client's windows.
    const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
    if (screen.isNull() || !screen.save(path))
        return false;
    // The saved path goes to standard output, one line per picture.
    std::printf("%s\n", qPrintable(path));
    return true;
}

void noMessages(const char* stop)
{
    // Reports the last message box the client showed, if any was shown at all.
    const auto shown = MessageBox::shown();
    if (!shown.isEmpty())
        fail(QStringLiteral("%1: the client said \"%2\"").arg(QLatin1String(stop), shown.last().text));
}

// Runs `open`, which must open the window `expected`; `inside` acts on it before the picture.
// The window is closed again without changing anything.
void pictureOfWindow(const QString& expected, const QString& path, const std::function<void()>& open,
                     const std::function<void(QDialog&)>& inside = {})
{
    // Starts as a failure, so if `open` never brings up a modal window, the tour fails.
    QString problem = QStringLiteral("%1 did not open").arg(expected);
    // The hook stands in for the dialog's modal run; what it returns becomes the dialog's result,
    // and every path returns Rejected so nothing is kept.
    ModalRunner::set([&](QDialog& dialog) {
        // A different window than expected is rejected at once and named in the failure.
        if (dialog.objectName() != expected) {
            problem = QStringLiteral("expected the window %1, the client opened %2").arg(expected, dialog.objectName());
            return int(QDialog::Rejected);
        }
        dialog.show();
        if (!QTest::qWaitForWindowExposed(&dialog)) {
            problem = QStringLiteral("%1 did not appear").arg(expected);
            return int(QDialog::Rejected);
        }
        if (inside)
            inside(dialog);
        // A saved picture clears the problem; only then does the window count as captured.
        problem = shoot(path) ? QString() : QStringLiteral("cannot save %1").arg(path);
        dialog.hide();
        return int(QDialog::Rejected);
    });
    open();
    // Cleared before failing, so no later modal window reaches this hook, whose captures refer to
    // this call's locals.
    ModalRunner::set({});
    if (!problem.isEmpty())
        fail(problem);
}

void signIn(TData& data, const QString& server)
{
    // Signs in by hand on a new connection, as SYS with an empty password, before handing the
    // connection to TData.
    auto connection = std::make_unique<ServerConnection>();
    connection->connectTo(server);
    QCborMap account;
    account.insert(QStringLiteral("dataBaseName"), QStringLiteral("001"));
    connection->callValue(QStringLiteral("ConnectAct"), account);
    QCborMap user;
    user.insert(QStringLiteral("userCode"), QStringLiteral("SYS"));
    user.insert(QStringLiteral("password"), QString());
    if (connection->callValue(QStringLiteral("SignIn"), user).toInteger() != 0)
        fail(QStringLiteral("SYS cannot sign in to account set 001"));
    data.setConnection(std::move(connection));
    // The settings are reset to defaults first, so only the values set here describe the session.
    settings() = ClientSettings();
    settings().CurrentAccountNo = QStringLiteral("001");
    settings().CurrentAccountName = QStringLiteral("演示帐套");
    settings().CurrentUserCode = QStringLiteral("SYS");
    settings().CurrentUserName = QStringLiteral("系统管理员");
    TGlobal::instance().reset();
    SystemFunctionRight().UserCode = QStringLiteral("SYS");
}

void tour(const QString& folder, const QString& server)
{
    TData data;
    signIn(data, server);
    // Message boxes are answered automatically so they cannot block the tour; noMessages still
    // fails on them.
    MessageBox::setAutoAnswer(true);

    TfrmMain main(data);
    main.showMaximized();
    if (!QTest::qWaitForWindowExposed(&main))
        fail(QStringLiteral("the main window did not appear"));
    TableBoard* board = TableBoard::find(&main);
    TFrameItem* tile = board ? board->FindTileByBH(QLatin1String(kTable)) : nullptr;
    if (!tile)
        fail(QStringLiteral("table %1 is not on the board").arg(QLatin1String(kTable)));
    // Clicks the tile's label, as a user would, before the first picture.
    QTest::mouseClick(tile->Label1(), Qt::LeftButton);
    if (!shoot(folder + QStringLiteral("/board.png")))
        fail(QStringLiteral("cannot save the board's picture"));
    noMessages("board");

    // Looks the action up and checks it is enabled now, before the hook is set; the returned
    // closure only triggers it.
    const auto trigger = [&main](const char* action) {
        auto* item = main.findChild<QAction*>(QLatin1String(action));
        if (!item || !item->isEnabled())
            fail(QStringLiteral("%1 cannot be chosen").arg(QLatin1String(action)));
        return [item] { item->trigger(); };
    };
    pictureOfWindow(QStringLiteral("TFrmCustXF"), folder + QStringLiteral("/ordering.png"), trigger("Action_Cust_XF"));
    noMessages("ordering");
    pictureOfWindow(QStringLiteral("TFrmCustJZ"), folder + QStringLiteral("/checkout.png"), trigger("Action_Cust_JZ"));
    noMessages("checkout");
    pictureOfWindow(QStringLiteral("TFrmRptXS_Day"), folder + QStringLiteral("/report.png"), trigger("menuTJ_day"),
                    [](QDialog& dialog) {
                        auto& report = dynamic_cast<TFrmRptModal&>(dialog);
                        // The range runs from 13 days back through today, e.g. 14 days of takings
                        // in all.
                        report.dtpRqa->setDate(QDate::currentDate().addDays(-13));
                        report.dtpRqb->setDate(QDate::currentDate());
                        report.btnFind->click();
                        report.DBGrid1->setFocus();
                    });
    noMessages("report");
    // Ends the session on the server before the windows are destroyed.
    data.signOut();
}

} // namespace

// Exit status 2 for wrong usage, 1 for a failed tour, 0 when every picture was saved.
int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("LumoClient"));
    installChineseTranslations();
    SetShortDateFormat();
    const QString server = qEnvironmentVariable("LUMO_SERVER");
    // Needs exactly one argument, the folder for the pictures, and a server address in
    // LUMO_SERVER.
    if (argc != 2 || server.isEmpty()) {
        std::fputs("usage: LUMO_SERVER=HOST:PORT lumo_screenshot_tour FOLDER\n", stderr);
        return 2;
    }
    try {
        // Creates the folder with any missing parents; a folder that cannot be made surfaces later
        // as a picture that cannot be saved.
        QDir().mkpath(QString::fromLocal8Bit(argv[1]));
        tour(QString::fromLocal8Bit(argv[1]), server);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "screenshot tour: %s\n", e.what());
        return 1;
    }
    return 0;
}
