// The four report windows over the large account set: from "统计" to a filled grid (and its
// chart) painted on screen, for a month and for the whole year, each against its bare query run
// in-process; the year's takings chart drawn on its own; the on-account bills' grid painted
// again (what painting the cells costs); the on-account bills through a session alone, without
// the window (what the wire adds to the bare query, apart from the window). Each row gives the
// wall time and the CPU of the whole process (the server's threads too), steadier on a shared
// machine.
#include "large_account_set.h"

#include "client/frontdesk/reports/store/report_queries.h"
#include "client/frontdesk/reports/ui/report_chart.h"
#include "client/frontdesk/reports/ui/report_windows.h"
#include "client/session/client_dataset.h"
#include "client/session/tdata.h"
#include "server/engine/connection.h"

#include <QCoreApplication>
#include <QDateEdit>
#include <QEvent>
#include <QTableView>
#include <QToolButton>
#include <QtCharts/QChartView>

#include <benchmark/benchmark.h>

namespace engine = lumo::server::engine;
namespace reports = lumo::client::reports;
using lumo::client::TData;

namespace {

// June has 30 days and 2025 has 365, so the year is about twelve times the month's span.
const reports::DateRange kMonth{QDate(2025, 6, 1), QDate(2025, 6, 30)};
const reports::DateRange kYear{QDate(2025, 1, 1), QDate(2025, 12, 31)};

// One TData shared by every benchmark in the process. The flag makes it sign in on the first call
// only; later calls reuse that session.
TData& data()
{
    static TData module;
    static bool connected = false;
    if (!connected) {
        module.setConnection(largeAccountSet().server->signIn());
        connected = true;
    }
    return module;
}

// Runs the report's SQL and parameters directly on the database file, with no session and no
// window. Each iteration prepares again, so preparation is part of the time. The rows counter
// holds the count from the last iteration.
void bareQuery(benchmark::State& state, const reports::ReportQuery& query)
{
    engine::Connection db(largeAccountSet().database);
    for (auto _ : state) {
        engine::Statement statement = db.prepare(query.sql);
        statement.bindAll(query.params);
        int rows = 0;
        while (statement.step())
            ++rows;
        benchmark::DoNotOptimize(rows);
        state.counters["rows"] = rows;
    }
}

// Notes which of the watched widgets were painted since the last clear.
class PaintWatch : public QObject {
public:
    // Filters every watched widget without taking it over; in window() it is declared after the
    // report, so it is destroyed first.
    explicit PaintWatch(QList<QWidget*> widgets)
        : m_widgets(std::move(widgets))
    {
        for (QWidget* widget : m_widgets)
            widget->installEventFilter(this);
    }
    void clear() { m_painted.clear(); }
    // Comparing sizes is enough because eventFilter adds each object at most once, and only
    // objects it filters.
    bool allPainted() const { return m_painted.size() == m_widgets.size(); }

protected:
    // Returns false so every paint still reaches its widget; only the first paint per widget since
    // clear() is recorded.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_painted.contains(watched))
            m_painted.append(watched);
        return false;
    }

private:
    QList<QWidget*> m_widgets;
    QList<QObject*> m_painted;
};

// Times one press of the button until the grid's viewport, and the chart's viewport when the
// window has a chart, have both been painted. Window must provide dtpRqa, dtpRqb, DBGrid1,
// btnFind, chart() and result().
template <typename Window> void window(benchmark::State& state, const reports::DateRange& range)
{
    Window report(data());
    report.resize(1200, 800);
    report.show();
    report.dtpRqa->setDate(range.from);
    report.dtpRqb->setDate(range.to);
    // The window is on screen and laid out before its first "统计", as a person meets it.
    QCoreApplication::processEvents();
    QList<QWidget*> shown{report.DBGrid1->viewport()};
    // chart() may be null, and then only the grid is waited for.
    if (lumo::client::ReportChart* chart = report.chart())
        shown.append(chart->template findChild<QChartView*>()->viewport());
    PaintWatch painted(shown);
    for (auto _ : state) {
        painted.clear();
        report.btnFind->click();
        // Until the grid and the chart have been painted with the new result.
        for (int pass = 0; pass < 10 && !painted.allPainted(); ++pass)
            QCoreApplication::processEvents();
        // After ten event passes without both paints, the benchmark reports an error and stops,
        // rather than report a time that leaves painting out.
        if (!painted.allPainted()) {
            state.SkipWithError("the grid or the chart was not painted");
            break;
        }
        // Counts 0 rows when the window holds no result.
        state.counters["rows"] = report.result() ? report.result()->RecordCount() : 0;
    }
}

// Each _Bare runs a report_queries query over the same range as its _Window partner; the JZD and
// GZJS pairs differ only in the BillKinds passed.
void BM_Day_Bare(benchmark::State& state, reports::DateRange range)
{
    bareQuery(state, reports::dailyTakingsQuery(range));
}
void BM_Day_Window(benchmark::State& state, reports::DateRange range)
{
    window<lumo::client::TFrmRptXS_Day>(state, range);
}
void BM_JZD_Bare(benchmark::State& state, reports::DateRange range)
{
    bareQuery(state, reports::settledBillsQuery(range, {}, reports::BillKinds::CheckedOut));
}
void BM_JZD_Window(benchmark::State& state, reports::DateRange range)
{
    window<lumo::client::TFrmRptXS_JZD>(state, range);
}
void BM_CPPH_Bare(benchmark::State& state, reports::DateRange range)
{
    bareQuery(state, reports::dishRankingQuery(range, {}));
}
void BM_CPPH_Window(benchmark::State& state, reports::DateRange range)
{
    window<lumo::client::TFrmRptXS_CPPH>(state, range);
}
void BM_GZJS_Bare(benchmark::State& state, reports::DateRange range)
{
    bareQuery(state, reports::settledBillsQuery(range, {}, reports::BillKinds::OnAccount));
}
void BM_GZJS_Window(benchmark::State& state, reports::DateRange range)
{
    window<lumo::client::TFrmRptXS_GZJS>(state, range);
}

// The on-account bills' query through a client dataset on the shared session, with no window.
// Reopen runs the query again each iteration, and FetchAll makes every row cross the wire before
// the count.
void BM_GZJS_Session(benchmark::State& state, reports::DateRange range)
{
    const reports::ReportQuery query = reports::settledBillsQuery(range, {}, reports::BillKinds::OnAccount);
    lumo::client::ClientDataSet rows(QStringLiteral("cdsQry"));
    rows.SetRemoteServer(&data().cn());
    rows.SetProviderName(QStringLiteral("pQryPub"));
    // 10000 rows a packet, set once; the SQL and parameters are set again each iteration, before
    // Reopen.
    rows.SetPacketRecords(10000);
    for (auto _ : state) {
        rows.SetCommandText(query.sql);
        rows.SetParams(query.params);
        rows.Reopen();
        rows.FetchAll();
        state.counters["rows"] = rows.RecordCount();
    }
}
BENCHMARK_CAPTURE(BM_GZJS_Session, month, kMonth)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// The month's result is loaded once before the loop. repaint() paints synchronously, unlike
// update(), so each iteration's cells are drawn inside the timed loop.
void BM_GZJS_GridRepaint(benchmark::State& state)
{
    lumo::client::TFrmRptXS_GZJS report(data());
    report.resize(1200, 800);
    report.show();
    report.dtpRqa->setDate(kMonth.from);
    report.dtpRqb->setDate(kMonth.to);
    QCoreApplication::processEvents();
    report.btnFind->click();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        report.DBGrid1->viewport()->repaint();
    }
}
BENCHMARK(BM_GZJS_GridRepaint)->Unit(benchmark::kMicrosecond);

// A synthetic year, with no database involved: one label and two values per day. Day 1 gives 30500
// and 27500; day 17 gives 30000 and 29000.
void BM_YearChartDrawn(benchmark::State& state)
{
    reports::ChartData year;
    year.series = {{QStringLiteral("应收金额"), {}}, {QStringLiteral("实收金额"), {}}};
    for (QDate day = kYear.from; day <= kYear.to; day = day.addDays(1)) {
        year.labels.append(day.toString(Qt::ISODate));
        year.series[0].values.append(30000 + day.dayOfYear() % 17 * 500);
        year.series[1].values.append(27000 + day.dayOfYear() % 13 * 500);
    }
    lumo::client::ReportChart chart(lumo::client::ReportChart::Kind::Takings);
    chart.resize(1000, 500);
    chart.show();
    for (auto _ : state) {
        chart.display(year, QStringLiteral("每日营业额"));
        // Keeping the picture's result stops the render from being optimized away.
        benchmark::DoNotOptimize(chart.picture(QSize(1000, 500)));
    }
}

} // namespace

// Runs in registration order: BM_GZJS_Session and BM_GZJS_GridRepaint, registered above, come
// first; then each report's month and year pairs, bare before window.
BENCHMARK_CAPTURE(BM_Day_Bare, month, kMonth)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_Day_Window, month, kMonth)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_Day_Bare, year, kYear)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_Day_Window, year, kYear)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_JZD_Bare, month, kMonth)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_JZD_Window, month, kMonth)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_JZD_Bare, year, kYear)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_JZD_Window, year, kYear)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_CPPH_Bare, month, kMonth)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_CPPH_Window, month, kMonth)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_CPPH_Bare, year, kYear)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_CPPH_Window, year, kYear)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_GZJS_Bare, month, kMonth)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_GZJS_Window, month, kMonth)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_GZJS_Bare, year, kYear)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_GZJS_Window, year, kYear)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_YearChartDrawn)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
