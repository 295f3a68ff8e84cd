/*
 * Turns a report's loaded rows into chart series, reading cells straight from the dataset model by
 * field name. Each function fetches every row first. It then builds one label, and one value per
 * series, for each row in the dataset's order, so the chart matches the grid.
 */
#include "client/frontdesk/reports/store/chart_data.h"

#include "client/session/client_dataset.h"

#include <QHash>

#include <algorithm>

namespace lumo::client::reports {

namespace {

// The value as stored: the grid's text would only be parsed back into a number.
QVariant cell(const ClientDataSet& rows, int row, int column)
{
    // A field the result lacks has a negative index and yields a null value, which reads as 0 or
    // as empty text.
    return column < 0 ? QVariant() : rows.data(rows.index(row, column), Qt::UserRole);
}

} // namespace

ChartData takingsChart(ClientDataSet& rows)
{
    rows.FetchAll();
    const int day = rows.FieldIndex(QStringLiteral("cRQ"));
    const int due = rows.FieldIndex(QStringLiteral("cJE"));
    const int received = rows.FieldIndex(QStringLiteral("cYSJE"));
    ChartData chart;
    // Series 0 holds the amount due and series 1 the amount received; the loop appends to them by
    // these positions.
    chart.series = {{QStringLiteral("应收金额"), {}}, {QStringLiteral("实收金额"), {}}};
    for (int row = 0; row < rows.rowCount(); ++row) {
        chart.labels.append(cell(rows, row, day).toString());
        chart.series[0].values.append(cell(rows, row, due).toDouble());
        chart.series[1].values.append(cell(rows, row, received).toDouble());
    }
    return chart;
}

ChartData rankingChart(ClientDataSet& rows, RankingOrder order, int top)
{
    rows.FetchAll();
    const int name = rows.FieldIndex(QStringLiteral("aPM"));
    const int price = rows.FieldIndex(QStringLiteral("DJ"));
    const int value =
        rows.FieldIndex(order == RankingOrder::ByQuantity ? QStringLiteral("cSL") : QStringLiteral("cJE"));
    // A negative top gives no rows. A top beyond the row count takes them all.
    const int count = std::min(top, rows.rowCount());
    QHash<QString, int> seen;
    // Names are counted only among the rows charted, so a dish whose second price falls below the
    // cut keeps its plain label.
    for (int row = 0; row < count; ++row)
        ++seen[cell(rows, row, name).toString()];
    ChartData chart;
    chart.series = {{order == RankingOrder::ByQuantity ? QStringLiteral("数量") : QStringLiteral("金额"), {}}};
    for (int row = 0; row < count; ++row) {
        QString label = cell(rows, row, name).toString();
        // Example: tea at 5 and at 8 within the top rows becomes "tea (5.00)" and "tea (8.00)". A
        // dish charted once keeps its bare name.
        if (seen.value(label) > 1)
            label += QStringLiteral(" (%1)").arg(cell(rows, row, price).toDouble(), 0, 'f', 2);
        chart.labels.append(label);
        chart.series[0].values.append(cell(rows, row, value).toDouble());
    }
    return chart;
}

} // namespace lumo::client::reports
