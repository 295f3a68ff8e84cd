/*
 * Looks up a command by name in two maps held by the one process-wide registry. It either calls
 * the command's handler or builds its window and runs it modally, and shows a notice when the name
 * has no registration. run only sees what was added before it is called.
 */
#include "client/ui/command_registry.h"

#include "client/ui/busy_cursor.h"
#include "client/ui/message_box.h"
#include "client/ui/modal_runner.h"

namespace lumo::client {

CommandRegistry& CommandRegistry::instance()
{
    static CommandRegistry registry;
    return registry;
}

void CommandRegistry::addWindow(const QString& name, CommandWindowFactory factory)
{
    m_windows.insert(name, std::move(factory));
}

void CommandRegistry::addHandler(const QString& name, CommandHandler handler)
{
    m_handlers.insert(name, std::move(handler));
}

bool CommandRegistry::isAvailable(const QString& name) const
{
    return m_windows.contains(name) || m_handlers.contains(name);
}

bool CommandRegistry::run(const QString& name, const QString& caption, QWidget* owner, TData& data) const
{
    // A handler wins over a window registered under the same name. Its outcome is not reported, so
    // run returns true whenever a handler exists.
    if (const auto handler = m_handlers.value(name)) {
        handler(owner, data);
        return true;
    }
    const auto factory = m_windows.value(name);
    if (!factory) {
        MessageBox::information(owner, QStringLiteral("提示"),
                                QStringLiteral("“%1”功能在此版本中尚未提供。").arg(caption));
        return false;
    }
    std::unique_ptr<QDialog> window;
    {
        // The busy cursor is scoped to the window's construction only, so it is gone before the
        // modal loop starts.
        const BusyCursor busy;
        window = factory(owner, data);
    }
    // A factory that returns null counts as not accepted. The window is destroyed when run
    // returns, because the unique_ptr goes out of scope.
    return window && ModalRunner::exec(*window) == QDialog::Accepted;
}

} // namespace lumo::client
