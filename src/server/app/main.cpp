/*
 * Program entry of the server. It parses the command line and may run one task that exits at once:
 * printing help or version, creating a data folder, verifying journals, restoring a backup, or
 * publishing an update. Otherwise it claims the data folder for this process, sets up the server
 * with backups and statement limits, listens, and runs the event loop. The log goes to the window,
 * or to stdout when headless. Restore runs before the system-database check, so a backup can fill
 * an empty folder.
 */
#include "server/app/backup_scheduler.h"
#include "server/app/data_folder_init.h"
#include "server/app/journal_check.h"
#include "server/app/options.h"
#include "server/app/server.h"
#include "server/app/signal_watcher.h"
#include "server/app/single_instance.h"
#include "server/app/update_publisher.h"
#include "server/database/backups.h"
#include "server/database/data_folder.h"
#include "server/engine/connection.h"
#include "server/session/session_log.h"

#ifdef LUMO_SERVER_GUI
#include "server/app/log_window.h"
#include <QApplication>
#endif

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>
#include <memory>

using namespace lumo::server;

namespace {

// Any one-shot option or --headless means no window; otherwise a window is used only when a
// display variable is set.
bool wantsHeadless(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--headless") == 0 || qstrcmp(argv[i], "--init") == 0 ||
            qstrcmp(argv[i], "--publish-update") == 0 || qstrcmp(argv[i], "--help") == 0 ||
            qstrcmp(argv[i], "--version") == 0 || qstrcmp(argv[i], "--verify-journal") == 0)
            return true;
    }
    // True when neither DISPLAY nor WAYLAND_DISPLAY is set, as on a server without a desktop.
    return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

void printLine(const QString& line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    // Flushed after each line so that output piped to another program arrives line by line.
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    // Decided from raw argv because QApplication or QCoreApplication must be chosen before either
    // exists.
    const bool headless = wantsHeadless(argc, argv);
    std::unique_ptr<QCoreApplication> application;
#ifdef LUMO_SERVER_GUI
    if (!headless) {
        auto* gui = new QApplication(argc, argv);
        // Quitting comes from closeRequested, the termination signals or the single-instance
        // request, never from the last window closing.
        gui->setQuitOnLastWindowClosed(false);
        application.reset(gui);
    }
#endif
    // Headless runs, and builds without GUI support, get a plain core application.
    if (!application)
        application = std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Lumo进销存服务器"));
    QCoreApplication::setApplicationVersion(QStringLiteral(LUMO_VERSION));

    const app::ServerOptions options =
        app::parseOptions(QCoreApplication::arguments(), QCoreApplication::applicationDirPath());
    // Help and version text end with 0; an option error ends with 2.
    if (!options.output.isEmpty()) {
        printLine(options.output.trimmed());
        return 0;
    }
    if (!options.error.isEmpty()) {
        std::fputs(options.error.toUtf8().constData(), stderr);
        std::fputc('\n', stderr);
        return 2;
    }

    if (!options.initFolder.isEmpty()) {
        try {
            // Existing databases are kept, so --init can run again on a folder already in use.
            app::initDataFolder(options.initFolder, options.demo);
            if (!options.accountSet.isEmpty()) {
                const QString passwordFile =
                    app::addFirstAccountSet(options.initFolder, options.accountSet, options.accountName);
                // An empty path means the set already existed; the folder is still reported ready.
                if (!passwordFile.isEmpty())
                    printLine(QStringLiteral("account set %1 added; the first password of its SYS user is in %2")
                                  .arg(options.accountSet, passwordFile));
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "cannot create the data folder: %s\n", e.what());
            return 1;
        }
        printLine(QStringLiteral("data folder ready: %1").arg(QFileInfo(options.initFolder).absoluteFilePath()));
        return 0;
    }

    if (!options.verifyJournal.isEmpty()) {
        QString report;
        const bool sound = app::verifyJournals(database::DataFolder(options.verifyJournal), &report);
        // The whole report goes to stderr, and the exit code is 1, when any set fails.
        std::fputs(report.toUtf8().constData(), sound ? stdout : stderr);
        return sound ? 0 : 1;
    }

    const database::DataFolder folder(options.dataFolder);
    if (!options.restoreFrom.isEmpty()) {
        // Restoring replaces the folder, so it is refused while another process holds it.
        if (app::SingleInstance::isHeld(folder.root())) {
            std::fprintf(stderr, "a server is running on %s; stop it before restoring\n", qPrintable(folder.root()));
            return 1;
        }
        try {
            const QString aside = database::restoreBackup(options.restoreFrom, folder);
            printLine(
                QStringLiteral("restored %1 into %2%3")
                    .arg(options.restoreFrom, folder.root(),
                         aside.isEmpty() ? QString() : QStringLiteral("; the folder as it was is in %1").arg(aside)));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "cannot restore: %s\n", e.what());
            return 1;
        }
        return 0;
    }
    // The server and update publishing both need the system database, so they stop here without
    // one.
    if (!QFileInfo::exists(folder.systemDatabase())) {
        std::fprintf(stderr, "no system database in %s; create the folder with --init %s\n", qPrintable(folder.root()),
                     qPrintable(folder.root()));
        return 1;
    }

    if (!options.publishProgram.isEmpty()) {
        try {
            app::publishUpdate(folder, options.publishProgram, options.updateVersion, options.updateProduct);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "cannot publish the update: %s\n", e.what());
            return 1;
        }
        printLine(QStringLiteral("update %1 published").arg(options.updateVersion));
        return 0;
    }

    // Claimed only after the one-shot tasks. A failed claim with an error string means the mark
    // could not be made; without one, another server kept the folder.
    app::SingleInstance instance(folder.root());
    if (!instance.claim()) {
        if (!instance.errorString().isEmpty())
            std::fprintf(stderr, "cannot mark %s as served (%s); check that TMPDIR or /tmp can be written\n",
                         qPrintable(folder.root()), qPrintable(instance.errorString()));
        else
            std::fprintf(stderr, "another server on %s did not let go of it\n", qPrintable(folder.root()));
        return 1;
    }

    session::SessionLog log;
    app::Server server(folder, log);
    app::BackupScheduler backups(folder, options.backupFolder, options.backupKeep, options.backupAt, log);
    // takeNow blocks the calling thread until the backup ends; its message and ok flag go back to
    // the server.
    server.setBackup([&backups](QString* report) {
        const database::BackupReport taken = backups.takeNow();
        *report = taken.message;
        return taken.ok;
    });
    session::SessionLimits limits;
    limits.statementTime = options.statementTimeout;
    limits.statementTimeBeforeSignIn = options.guestStatementTimeout;
    server.setLimits(limits);
    // Port 0 lets the system choose; serverPort below then prints the chosen port.
    if (!server.listen(options.listen, options.port)) {
        std::fprintf(stderr, "cannot listen on port %u: %s\n", options.port, qPrintable(server.errorString()));
        return 1;
    }
    const QHostAddress address = server.serverAddress();
    // Either any-address form is shown as 0.0.0.0.
    const QString shown = (address == QHostAddress::Any || address == QHostAddress::AnyIPv4) ? QStringLiteral("0.0.0.0")
                                                                                             : address.toString();
    printLine(QStringLiteral("listening on %1:%2").arg(shown).arg(server.serverPort()));

    app::SignalWatcher signals_;
    QObject::connect(&signals_, &app::SignalWatcher::terminationRequested, application.get(), &QCoreApplication::quit);
    QObject::connect(&instance, &app::SingleInstance::exitRequested, application.get(), &QCoreApplication::quit);
    // The listener is cleared first, so closing sessions logs nothing more to the window or
    // stdout.
    QObject::connect(application.get(), &QCoreApplication::aboutToQuit, &server, [&server, &log] {
        log.setListener({});
        server.closeAllSessions();
    });

#ifdef LUMO_SERVER_GUI
    std::unique_ptr<app::TfrmMains> window;
    if (!headless) {
        window = std::make_unique<app::TfrmMains>(log, server);
        window->setBackup([&backups] { backups.takeSoon(); });
        // The listener runs on session threads; logChanged only queues a refresh on the window's
        // thread.
        log.setListener([w = window.get()](const QString&) { w->logChanged(); });
        QObject::connect(window.get(), &app::TfrmMains::closeRequested, application.get(), &QCoreApplication::quit);
    }
#endif
    // Headless, each entry is printed as soon as it is logged.
    if (headless)
        log.setListener([](const QString& entry) { printLine(entry); });

    // After exec, locals go in reverse order: window, watcher, scheduler, server, and log last, so
    // the log outlives everything that writes to it.
    return application->exec();
}
