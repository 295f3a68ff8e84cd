/*
 * A parentless dialog whose only content is a margin-free calendar widget. showCalendar builds one
 * instance on its first call, keeps it in a static pointer and reuses it after that. Each call
 * resets the selection to today and brings the window forward.
 */
#include "client/shell/calendar_window.h"

#include <QCalendarWidget>
#include <QDate>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace lumo::client {

TfrmWnl::TfrmWnl()
    : QDialog(nullptr)
    , m_calendar(new QCalendarWidget(this))
{
    setObjectName(QStringLiteral("frmWnl"));
    setWindowTitle(QStringLiteral("万年历"));
    m_calendar->setObjectName(QStringLiteral("MonthCalendar1"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_calendar);
    // Starts at 338×205 unless the layout's size hint asks for more in either direction.
    resize(QSize(338, 205).expandedTo(sizeHint()));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TfrmWnl* TfrmWnl::showCalendar()
{
    static TfrmWnl* window = nullptr;
    if (!window) {
        window = new TfrmWnl;
        // Lives for the rest of the session; freed with the application.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, window, &QObject::deleteLater);
    }
    window->m_calendar->setSelectedDate(QDate::currentDate());
    window->show();
    window->raise();
    return window;
}

} // namespace lumo::client
