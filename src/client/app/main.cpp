/*
 * Starts the client program. It answers --version without creating any window, and shows a splash
 * for a fixed 2.5 seconds. It runs the startup dialogs and opens the maximised main window only if
 * they end in a sign-in. It signs out once the event loop returns.
 */
#include "client/session/client_settings.h"
#include "client/session/tdata.h"
#include "client/shell/main_window.h"
#include "client/startup/startup.h"
#include "client/ui/chinese_translations.h"
#include "client/ui/short_date_format.h"

#include <QApplication>
#include <QThread>
#include <QToolTip>

#include <cstdio>
#include <cstring>
#include <memory>

int main(int argc, char* argv[])
{
    using namespace lumo::client;
    // Answered before any window: it must work where there is no display.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::puts("LumoClient " LUMO_VERSION);
        return 0;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("LumoClient"));
    // With this off, closing the last visible window does not end the event loop by itself.
    QApplication::setQuitOnLastWindowClosed(false);
    installChineseTranslations();
    SetShortDateFormat();

    auto splash = std::make_unique<TfrmStart>();
    splash->show();
    // Lets the splash paint before the blocking sleep below, which holds the GUI thread.
    QApplication::processEvents();
    QThread::msleep(2500);

    auto data = std::make_unique<TData>();
    if (runStartupDialogs(*data) != StartupResult::SignedIn)
        return 0;

    splash->repaint();
    TfrmMain main(*data);
    // The splash is destroyed only after the main window has been constructed, so some window
    // stays on screen throughout.
    splash.reset();
    main.showMaximized();
    const int result = QApplication::exec();
    // Sign-out runs after the event loop ends, whatever code it returned.
    data->signOut();
    return result;
}
