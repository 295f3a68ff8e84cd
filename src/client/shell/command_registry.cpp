/*
 * Keeps two name-keyed tables, window factories and plain handlers, in one function-local static.
 * runCommand looks a name up in the handler table first, then in the window table, and shows a
 * notice when neither has it.
 */
#include "client/shell/command_registry.h"

#include "client/ui/message_box.h"

#include <QApplication>
#include <QHash>

namespace lumo::client {

namespace {

struct Registry {
    QHash<QString, CommandWindowFactory> windows;
    QHash<QString, CommandHandler> handlers;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

} // namespace

void registerCommand(const QString& name, CommandWindowFactory factory)
{
    // Registering a name again replaces the earlier factory.
    registry().windows.insert(name, std::move(factory));
}

void registerCommandHandler(const QString& name, CommandHandler handler)
{
    registry().handlers.insert(name, std::move(handler));
}

bool isCommandAvailable(const QString& name)
{
    return registry().windows.contains(name) || registry().handlers.contains(name);
}

bool runCommand(const QString& name, const QString& caption, QWidget* owner, TData& data)
{
    // A handler wins over a window registered under the same name.
    if (const auto handler = registry().handlers.value(name)) {
        handler(owner, data);
        return true;
    }
    const auto factory = registry().windows.value(name);
    if (!factory) {
        MessageBox::information(owner, QStringLiteral("提示"),
                                QStringLiteral("“%1”功能在此版本中尚未提供。").arg(caption));
        return false;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::unique_ptr<QDialog> window;
    // The wait cursor is restored on both paths, so a throwing factory does not leave the
    // hourglass showing; the exception still goes on to the caller.
    try {
        window = factory(owner, data);
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    return window && window->exec() == QDialog::Accepted;
}

} // namespace lumo::client
