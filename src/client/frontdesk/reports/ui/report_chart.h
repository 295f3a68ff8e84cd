#pragma once

#include "client/frontdesk/reports/store/chart_data.h"

#include <QImage>
#include <QWidget>

class QChart;
class QChartView;

namespace lumo::client {

// A report's chart: the takings per day as bars (up to a month) or as lines over a date axis
// (longer ranges stay readable), or the top dishes as horizontal bars, biggest on top.
class ReportChart : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Takings, Ranking };
    explicit ReportChart(Kind kind, QWidget* parent = nullptr);

    void display(const reports::ChartData& data, const QString& title);
    const reports::ChartData& data() const { return m_data; }
    QChart* chart() const;

    // The chart drawn at the given size, for printing and saving.
    QImage picture(const QSize& size) const;
    bool savePng(const QString& path) const;

    // Up to this many days the takings are bars, one group per day.
    static constexpr int kMaxDayBars = 31;

private:
    void showTakings();
    void showRanking();

    Kind m_kind;
    QChartView* m_view;
    reports::ChartData m_data;
    QString m_title;
};

} // namespace lumo::client
