#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

class QMenu;

namespace lumo::client {

class TData;

// Commands of the main window by name: a window class ("TfrmYD") or an action
// ("Action_Cust_KD"). Each feature adds its commands through its register function; the main
// window knows the names only. A command with nothing registered says so instead of opening
// anything.
using CommandWindowFactory = std::function<std::unique_ptr<QDialog>(QWidget* owner, TData& data)>;
// An action that is not simply "open a window" (the table board's handlers).
using CommandHandler = std::function<void(QWidget* owner, TData& data)>;

// What fills the main window's centre (the table board): the widget, and how the table actions'
// enabled states follow its selection.
struct CentreView {
    QWidget* widget = nullptr;
    std::function<void()> updateActionStates;
};
using CentreFactory = std::function<CentreView(QWidget* host, QMenu* tilePopup, TData& data)>;

class CommandRegistry {
public:
    static CommandRegistry& instance();

    void addWindow(const QString& name, CommandWindowFactory factory);
    void addHandler(const QString& name, CommandHandler handler);
    void setCentre(CentreFactory factory) { m_centre = std::move(factory); }

    // A window constructed as Window(TData&, QWidget* owner).
    template <typename Window> void addWindowOf(const QString& name)
    {
        addWindow(name, [](QWidget* owner, TData& data) -> std::unique_ptr<QDialog> {
            return std::make_unique<Window>(data, owner);
        });
    }
    // A window that finds the data module itself: Window(QWidget* owner).
    template <typename Window> void addWindowWithoutData(const QString& name)
    {
        addWindow(name,
                  [](QWidget* owner, TData&) -> std::unique_ptr<QDialog> { return std::make_unique<Window>(owner); });
    }

    bool isAvailable(const QString& name) const;
    const CentreFactory& centre() const { return m_centre; }

    // Creates the window with the hourglass showing, shows it modally and frees it; true when it
    // closed with OK. Without a registration: the "not available yet" notice, false.
    bool run(const QString& name, const QString& caption, QWidget* owner, TData& data) const;

private:
    CommandRegistry() = default;
    QHash<QString, CommandWindowFactory> m_windows;
    QHash<QString, CommandHandler> m_handlers;
    CentreFactory m_centre;
};

// The process's registry, for callers that name one command.
inline void registerCommand(const QString& name, CommandWindowFactory factory)
{
    CommandRegistry::instance().addWindow(name, std::move(factory));
}
inline bool isCommandAvailable(const QString& name)
{
    return CommandRegistry::instance().isAvailable(name);
}
inline bool runCommand(const QString& name, const QString& caption, QWidget* owner, TData& data)
{
    return CommandRegistry::instance().run(name, caption, owner, data);
}

} // namespace lumo::client
