#include "client/frontdesk/reports/ui/report_chart.h"

#include <QDateTime>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QHash>
#include <QPainter>
#include <QVBoxLayout>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QHorizontalBarSeries>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include <algorithm>

namespace lumo::client {

namespace {

const QColor kDueColour(0x4E, 0x79, 0xA7);
const QColor kReceivedColour(0xF2, 0x8E, 0x2B);

QFont chartFont(int points, bool bold = false)
{
    QFont font;
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("Noto Sans CJK SC")});
    font.setPointSize(points);
    font.setBold(bold);
    return font;
}

QValueAxis* amountAxis(double top)
{
    auto* axis = new QValueAxis;
    axis->setRange(0, top > 0 ? top * 1.08 : 1);
    axis->setLabelFormat(QStringLiteral("%.0f"));
    axis->applyNiceNumbers();
    axis->setLabelsFont(chartFont(8));
    return axis;
}

double maxOf(const reports::ChartData& data)
{
    double top = 0;
    for (const reports::ChartSeries& series : data.series) {
        for (double value : series.values)
            top = std::max(top, value);
    }
    return top;
}

// "MM-DD" fits under up to 16 bars; more bars get the day of the month, and the axis title
// names the dates. Category labels must differ: a day number met again (the 13th of two
// months) is told apart by invisible zero-width spaces.
QStringList dayLabels(const QStringList& days)
{
    if (days.isEmpty())
        return {QString()};
    QStringList labels;
    QHash<QString, int> seen;
    for (const QString& day : days) {
        QString label = days.size() <= 16 ? day.mid(5) : QString::number(QDate::fromString(day, Qt::ISODate).day());
        label += QString(seen[label]++, QChar(0x200B));
        labels.append(label);
    }
    return labels;
}

} // namespace

ReportChart::ReportChart(Kind kind, QWidget* parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_view(new QChartView(this))
{
    setObjectName(QStringLiteral("ReportChart"));
    m_view->setObjectName(QStringLiteral("ChartView"));
    m_view->setRenderHint(QPainter::Antialiasing);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    setMinimumHeight(220);
}

QChart* ReportChart::chart() const
{
    return m_view->chart();
}

void ReportChart::display(const reports::ChartData& data, const QString& title)
{
    m_data = data;
    m_title = title;
    auto* chart = new QChart;
    chart->setTitleFont(chartFont(10, true));
    chart->legend()->setFont(chartFont(9));
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setMargins(QMargins(4, 4, 4, 4));
    QChart* old = m_view->chart();
    m_view->setChart(chart);
    delete old;
    if (m_kind == Kind::Takings)
        showTakings();
    else
        showRanking();
}

void ReportChart::showTakings()
{
    QChart* chart = m_view->chart();
    chart->setTitle(m_data.labels.isEmpty() ? m_title + QStringLiteral("（无数据）") : m_title);
    const int days = static_cast<int>(m_data.labels.size());
    if (days <= kMaxDayBars) {
        auto* series = new QBarSeries;
        const QColor colours[] = {kDueColour, kReceivedColour};
        for (int s = 0; s < m_data.series.size(); ++s) {
            auto* set = new QBarSet(m_data.series.at(s).name);
            set->setColor(colours[s % 2]);
            for (double value : m_data.series.at(s).values)
                set->append(value);
            series->append(set);
        }
        chart->addSeries(series);
        auto* dayAxis = new QBarCategoryAxis;
        const QStringList labels = dayLabels(m_data.labels);
        dayAxis->append(labels);
        dayAxis->setLabelsFont(chartFont(8));
        if (days > 16) {
            dayAxis->setTitleText(m_data.labels.first() + QStringLiteral(" 至 ") + m_data.labels.last());
            dayAxis->setTitleFont(chartFont(8));
        }
        chart->addAxis(dayAxis, Qt::AlignBottom);
        series->attachAxis(dayAxis);
        QValueAxis* amounts = amountAxis(maxOf(m_data));
        chart->addAxis(amounts, Qt::AlignLeft);
        series->attachAxis(amounts);
        return;
    }
    // Longer ranges: one point per day on a date axis, so a year stays a readable line.
    const QColor colours[] = {kDueColour, kReceivedColour};
    auto* dates = new QDateTimeAxis;
    dates->setLabelsFont(chartFont(8));
    const QDateTime first(QDate::fromString(m_data.labels.first(), Qt::ISODate), QTime(0, 0));
    const QDateTime last(QDate::fromString(m_data.labels.last(), Qt::ISODate), QTime(0, 0));
    dates->setRange(first, last);
    // A few months are marked by week, longer ranges by month.
    const qint64 span = first.daysTo(last);
    dates->setFormat(span <= 120 ? QStringLiteral("MM-dd") : QStringLiteral("yyyy-MM"));
    dates->setTickCount(std::clamp(static_cast<int>(span <= 120 ? span / 7 : span / 30) + 1, 2, 13));
    chart->addAxis(dates, Qt::AlignBottom);
    QValueAxis* amounts = amountAxis(maxOf(m_data));
    chart->addAxis(amounts, Qt::AlignLeft);
    // A day without bills took nothing: drawn as 0 rather than as a line straight across it.
    QHash<QDate, int> rowOfDay;
    for (int i = 0; i < days; ++i)
        rowOfDay.insert(QDate::fromString(m_data.labels.at(i), Qt::ISODate), i);
    for (int s = 0; s < m_data.series.size(); ++s) {
        auto* line = new QLineSeries;
        line->setName(m_data.series.at(s).name);
        line->setColor(colours[s % 2]);
        QList<QPointF> points;
        for (QDate day = first.date(); day <= last.date(); day = day.addDays(1)) {
            const int row = rowOfDay.value(day, -1);
            points.append(QPointF(static_cast<qreal>(QDateTime(day, QTime(0, 0)).toMSecsSinceEpoch()),
                                  row < 0 ? 0.0 : m_data.series.at(s).values.value(row)));
        }
        line->replace(points);
        chart->addSeries(line);
        line->attachAxis(dates);
        line->attachAxis(amounts);
    }
}

void ReportChart::showRanking()
{
    QChart* chart = m_view->chart();
    chart->setTitle(m_data.labels.isEmpty() ? m_title + QStringLiteral("（无数据）") : m_title);
    chart->legend()->hide();
    auto* series = new QHorizontalBarSeries;
    auto* set = new QBarSet(m_data.series.isEmpty() ? QString() : m_data.series.first().name);
    set->setColor(kDueColour);
    QStringList labels;
    // The category axis runs bottom-up: the first of the ranking goes last so it shows on top.
    for (qsizetype i = m_data.labels.size() - 1; i >= 0; --i) {
        labels.append(m_data.labels.at(i));
        set->append(m_data.series.isEmpty() ? 0 : m_data.series.first().values.value(i));
    }
    series->append(set);
    chart->addSeries(series);
    auto* names = new QBarCategoryAxis;
    names->append(labels.isEmpty() ? QStringList{QString()} : labels);
    names->setLabelsFont(chartFont(8));
    chart->addAxis(names, Qt::AlignLeft);
    series->attachAxis(names);
    QValueAxis* values = amountAxis(maxOf(m_data) * 1.1);
    chart->addAxis(values, Qt::AlignBottom);
    series->attachAxis(values);
}

QImage ReportChart::picture(const QSize& size) const
{
    // Laid out anew at the asked size, so a print or a file gets a whole chart of its own shape
    // rather than the on-screen one stretched; the view lays it out again when it next paints.
    QChart* chart = m_view->chart();
    const QSizeF shown = chart->size();
    chart->resize(QSizeF(size));
    if (QGraphicsLayout* layout = chart->layout())
        layout->activate();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    chart->scene()->render(&painter, QRectF(QPointF(0, 0), QSizeF(size)), chart->sceneBoundingRect());
    painter.end();
    chart->resize(shown);
    if (QGraphicsLayout* layout = chart->layout())
        layout->activate();
    return image;
}

bool ReportChart::savePng(const QString& path) const
{
    return picture(QSize(1200, 600)).save(path, "PNG");
}

} // namespace lumo::client
