#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

namespace lumo::client {

class TData;

// Commands of the main window by name: a window class ("TfrmYD") or an action
// ("Action_Cust_KD"). A later window plugs in with one registerCommand call; a command with
// nothing registered says so instead of opening anything.
using CommandWindowFactory = std::function<std::unique_ptr<QDialog>(QWidget* owner, TData& data)>;
// An action that is not simply "open a window" (the table board's handlers).
using CommandHandler = std::function<void(QWidget* owner, TData& data)>;

void registerCommand(const QString& name, CommandWindowFactory factory);
void registerCommandHandler(const QString& name, CommandHandler handler);
bool isCommandAvailable(const QString& name);

// Creates the window with the hourglass showing, shows it modally and frees it; true when it
// closed with OK. Without a registration: the "not available yet" notice, false.
bool runCommand(const QString& name, const QString& caption, QWidget* owner, TData& data);

} // namespace lumo::client
