#pragma once

#include "client/frontdesk/reports/store/chart_data.h"

#include <QImage>
#include <QWidget>

class QAbstractAxis;
class QAbstractSeries;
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
    // What the chart shows now; a new result of the same shape updates it in place.
    enum class Shape { None, DayBars, DayLines, Ranking };

    void reshape(Shape shape);
    void showDayBars();
    void showDayLines();
    void showRanking();

    Kind m_kind;
    QChartView* m_view;
    QChart* m_chart;
    Shape m_shape = Shape::None;
    QList<QAbstractSeries*> m_series;
    QAbstractAxis* m_labelAxis = nullptr; // days or dish names
    QAbstractAxis* m_valueAxis = nullptr;
    reports::ChartData m_data;
    QString m_title;
};

} // namespace lumo::client
