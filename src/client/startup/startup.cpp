/*
 * Paints the splash picture and runs the three start-up dialogs in order through ModalRunner, each
 * in its own scope so that it is destroyed before the next one is built.
 */
#include "client/startup/startup.h"

#include "client/ui/modal_runner.h"

#include "client/session/client_settings.h"
#include "client/startup/account_login_dialog.h"
#include "client/startup/login_dialog.h"
#include "client/startup/server_address_dialog.h"

#include <QLinearGradient>
#include <QPainter>

namespace lumo::client {

TfrmStart::TfrmStart(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmStart"));
    setFixedSize(480, 280);
}

void TfrmStart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The gradient runs along the diagonal. The name's rectangle loses 40 pixels at the bottom,
    // which centres the name 20 pixels above the middle; the version's rectangle loses 80 at the
    // top, which centres it 40 below.
    QLinearGradient gradient(0, 0, width(), height());
    gradient.setColorAt(0, QColor(0x8b, 0x1a, 0x1a));
    gradient.setColorAt(1, QColor(0xe0, 0x8a, 0x2c));
    painter.fillRect(rect(), gradient);
    painter.setPen(Qt::white);
    QFont title = font();
    title.setPointSize(26);
    title.setBold(true);
    painter.setFont(title);
    painter.drawText(rect().adjusted(0, 0, 0, -40), Qt::AlignCenter, ProductName);
    QFont small = font();
    small.setPointSize(12);
    painter.setFont(small);
    painter.drawText(rect().adjusted(0, 80, 0, 0), Qt::AlignCenter, ProductVersion);
}

StartupResult runStartupDialogs(TData& data)
{
    {
        TFrmSeverAdress address;
        if (ModalRunner::exec(address) != QDialog::Accepted)
            return StartupResult::Cancelled;
    }
    {
        TfrmZTLogin accounts(data);
        // usable() is checked first, so a dialog whose account set could not be bound is never
        // shown; an update started from this dialog ends the start-up before sign-in.
        if (!accounts.usable() || ModalRunner::exec(accounts) != QDialog::Accepted)
            return StartupResult::Cancelled;
        if (accounts.updateStarted())
            return StartupResult::UpdateStarted;
    }
    TfrmLogin login(data);
    if (!login.usable() || ModalRunner::exec(login) != QDialog::Accepted)
        return StartupResult::Cancelled;
    return StartupResult::SignedIn;
}

} // namespace lumo::client
