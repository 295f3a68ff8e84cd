#include "client/frontdesk/reports/ui/report_chart.h"

#include <QDateTime>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QHash>
#include <QPainter>
#include <QVBoxLayout>
#include <QtCharts/QAbstractBarSeries>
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

QValueAxis* amountAxis()
{
    auto* axis = new QValueAxis;
    axis->setLabelFormat(QStringLiteral("%.0f"));
    axis->setLabelsFont(chartFont(8));
    return axis;
}

// From 0 to a little above the top, on round numbers. Worked out on an axis of its own, so that
// the shown axis changes (and lays its labels out again) only when the range does.
void showUpTo(QValueAxis* axis, double top)
{
    QValueAxis nice;
    nice.setRange(0, top > 0 ? top * 1.08 : 1);
    nice.applyNiceNumbers();
    axis->setRange(nice.min(), nice.max());
    axis->setTickCount(nice.tickCount());
}

// Equal categories set again would be laid out again for nothing.
void showCategories(QBarCategoryAxis* axis, const QStringList& labels)
{
    if (axis->categories() != labels)
        axis->setCategories(labels);
}

void showValues(QBarSet* set, const QList<double>& values)
{
    set->remove(0, set->count());
    set->append(values);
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
    , m_chart(new QChart)
{
    setObjectName(QStringLiteral("ReportChart"));
    m_view->setObjectName(QStringLiteral("ChartView"));
    m_chart->setTitleFont(chartFont(10, true));
    m_chart->legend()->setFont(chartFont(9));
    m_chart->legend()->setVisible(kind == Kind::Takings);
    m_chart->setAnimationOptions(QChart::NoAnimation);
    m_chart->setMargins(QMargins(4, 4, 4, 4));
    // The view hands back the chart it was made with, for its owner to delete.
    QChart* made = m_view->chart();
    m_view->setChart(m_chart);
    delete made;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    setMinimumHeight(220);
}

QChart* ReportChart::chart() const
{
    return m_chart;
}

void ReportChart::display(const reports::ChartData& data, const QString& title)
{
    m_data = data;
    m_title = title;
    // Setting even the same title lays the whole chart out again.
    const QString shownTitle = m_data.labels.isEmpty() ? m_title + QStringLiteral("（无数据）") : m_title;
    if (m_chart->title() != shownTitle)
        m_chart->setTitle(shownTitle);
    if (m_kind == Kind::Ranking)
        showRanking();
    else if (m_data.labels.size() <= kMaxDayBars)
        showDayBars();
    else
        showDayLines();
}

void ReportChart::reshape(Shape shape)
{
    if (m_shape == shape)
        return;
    m_chart->removeAllSeries();
    for (QAbstractAxis* axis : m_chart->axes()) {
        m_chart->removeAxis(axis);
        delete axis;
    }
    m_series.clear();
    m_labelAxis = nullptr;
    m_valueAxis = nullptr;
    m_shape = shape;
    // Bars and grid lines run along the pixels: smoothing only blurs their edges and costs
    // most of a repaint. The lines of a long range need it.
    m_view->setRenderHint(QPainter::Antialiasing, shape == Shape::DayLines);
    const QColor colours[] = {kDueColour, kReceivedColour};
    if (shape == Shape::DayBars) {
        auto* series = new QBarSeries;
        for (int s = 0; s < 2; ++s) {
            auto* set = new QBarSet(QString());
            set->setColor(colours[s]);
            series->append(set);
        }
        m_chart->addSeries(series);
        m_series = {series};
        auto* days = new QBarCategoryAxis;
        days->setLabelsFont(chartFont(8));
        days->setTitleFont(chartFont(8));
        m_labelAxis = days;
    } else if (shape == Shape::DayLines) {
        for (int s = 0; s < 2; ++s) {
            auto* line = new QLineSeries;
            line->setColor(colours[s]);
            m_chart->addSeries(line);
            m_series.append(line);
        }
        auto* dates = new QDateTimeAxis;
        dates->setLabelsFont(chartFont(8));
        m_labelAxis = dates;
    } else {
        auto* series = new QHorizontalBarSeries;
        auto* set = new QBarSet(QString());
        set->setColor(kDueColour);
        series->append(set);
        m_chart->addSeries(series);
        m_series = {series};
        auto* names = new QBarCategoryAxis;
        names->setLabelsFont(chartFont(8));
        m_labelAxis = names;
    }
    m_valueAxis = amountAxis();
    const bool ranking = shape == Shape::Ranking;
    m_chart->addAxis(m_labelAxis, ranking ? Qt::AlignLeft : Qt::AlignBottom);
    m_chart->addAxis(m_valueAxis, ranking ? Qt::AlignBottom : Qt::AlignLeft);
    for (QAbstractSeries* series : m_series) {
        series->attachAxis(m_labelAxis);
        series->attachAxis(m_valueAxis);
    }
}

void ReportChart::showDayBars()
{
    reshape(Shape::DayBars);
    const QList<QBarSet*> sets = static_cast<QAbstractBarSeries*>(m_series.first())->barSets();
    for (int s = 0; s < sets.size(); ++s) {
        const reports::ChartSeries series = m_data.series.value(s);
        if (sets.at(s)->label() != series.name)
            sets.at(s)->setLabel(series.name);
        showValues(sets.at(s), series.values);
    }
    auto* days = static_cast<QBarCategoryAxis*>(m_labelAxis);
    showCategories(days, dayLabels(m_data.labels));
    const qsizetype count = m_data.labels.size();
    days->setTitleText(count > 16 ? m_data.labels.first() + QStringLiteral(" 至 ") + m_data.labels.last() : QString());
    showUpTo(static_cast<QValueAxis*>(m_valueAxis), maxOf(m_data));
}

// Longer ranges: one point per day on a date axis, so a year stays a readable line.
void ReportChart::showDayLines()
{
    reshape(Shape::DayLines);
    auto* dates = static_cast<QDateTimeAxis*>(m_labelAxis);
    const QDateTime first(QDate::fromString(m_data.labels.first(), Qt::ISODate), QTime(0, 0));
    const QDateTime last(QDate::fromString(m_data.labels.last(), Qt::ISODate), QTime(0, 0));
    dates->setRange(first, last);
    // A few months are marked by week, longer ranges by month.
    const qint64 span = first.daysTo(last);
    dates->setFormat(span <= 120 ? QStringLiteral("MM-dd") : QStringLiteral("yyyy-MM"));
    dates->setTickCount(std::clamp(static_cast<int>(span <= 120 ? span / 7 : span / 30) + 1, 2, 13));
    showUpTo(static_cast<QValueAxis*>(m_valueAxis), maxOf(m_data));
    // A day without bills took nothing: drawn as 0 rather than as a line straight across it.
    QHash<QDate, int> rowOfDay;
    for (int i = 0; i < m_data.labels.size(); ++i)
        rowOfDay.insert(QDate::fromString(m_data.labels.at(i), Qt::ISODate), i);
    for (int s = 0; s < m_series.size(); ++s) {
        const reports::ChartSeries series = m_data.series.value(s);
        auto* line = static_cast<QLineSeries*>(m_series.at(s));
        if (line->name() != series.name)
            line->setName(series.name);
        QList<QPointF> points;
        for (QDate day = first.date(); day <= last.date(); day = day.addDays(1)) {
            const int row = rowOfDay.value(day, -1);
            points.append(QPointF(static_cast<qreal>(QDateTime(day, QTime(0, 0)).toMSecsSinceEpoch()),
                                  row < 0 ? 0.0 : series.values.value(row)));
        }
        line->replace(points);
    }
}

void ReportChart::showRanking()
{
    reshape(Shape::Ranking);
    const reports::ChartSeries series = m_data.series.value(0);
    QStringList labels;
    QList<double> values;
    // The category axis runs bottom-up: the first of the ranking goes last so it shows on top.
    for (qsizetype i = m_data.labels.size() - 1; i >= 0; --i) {
        labels.append(m_data.labels.at(i));
        values.append(series.values.value(i));
    }
    QBarSet* set = static_cast<QAbstractBarSeries*>(m_series.first())->barSets().first();
    if (set->label() != series.name)
        set->setLabel(series.name);
    showValues(set, values);
    showCategories(static_cast<QBarCategoryAxis*>(m_labelAxis), labels.isEmpty() ? QStringList{QString()} : labels);
    showUpTo(static_cast<QValueAxis*>(m_valueAxis), maxOf(m_data) * 1.1);
}

QImage ReportChart::picture(const QSize& size) const
{
    // Laid out anew at the asked size, so a print or a file gets a whole chart of its own shape
    // rather than the on-screen one stretched; the view lays it out again when it next paints.
    QChart* chart = m_chart;
    const QSizeF shown = chart->size();
    chart->resize(QSizeF(size));
    if (QGraphicsLayout* layout = chart->layout())
        layout->activate();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, m_view->renderHints().testFlag(QPainter::Antialiasing));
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
