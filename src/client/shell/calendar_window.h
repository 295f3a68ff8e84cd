#pragma once

#include <QDialog>

class QCalendarWidget;

namespace lumo::client {

// "万年历": a modeless month calendar, created on first use and kept for the session.
class TfrmWnl : public QDialog {
    Q_OBJECT
public:
    // Shows the calendar set to today.
    static TfrmWnl* showCalendar();
    QCalendarWidget* calendar() const { return m_calendar; }

private:
    TfrmWnl();
    QCalendarWidget* m_calendar;
};

} // namespace lumo::client
