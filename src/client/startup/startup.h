#pragma once

#include <QWidget>

namespace lumo::client {

class TData;

// The borderless splash picture that stays up behind the start-up dialogs.
class TfrmStart : public QWidget {
    Q_OBJECT
public:
    explicit TfrmStart(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

enum class StartupResult { SignedIn, Cancelled, UpdateStarted };

// Server address, account set (with the update offer) and sign-in, in order; every step
// that does not end with OK ends the start-up. On SignedIn the session is bound to the
// account set and the settings hold the user.
StartupResult runStartupDialogs(TData& data);

} // namespace lumo::client
