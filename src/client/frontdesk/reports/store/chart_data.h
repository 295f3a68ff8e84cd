#pragma once

#include "client/frontdesk/reports/store/report_queries.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace lumo::client {
class ClientDataSet;
}

namespace lumo::client::reports {

// What a chart draws, taken from a report's rows in the grid's order: one label per row and one
// value per row and series. Nulls count 0.
struct ChartSeries {
    QString name;
    QList<double> values;
};
struct ChartData {
    QStringList labels;
    QList<ChartSeries> series;
};

// The daily report: 应收 (cJE) and 实收 (cYSJE) per day.
ChartData takingsChart(ClientDataSet& rows);
// The dish ranking: the first `top` rows, by amount or by quantity as ranked. A dish sold at
// two prices is labelled with its price so that its two bars can be told apart.
ChartData rankingChart(ClientDataSet& rows, RankingOrder order, int top);

inline constexpr int kRankingChartTop = 15;

} // namespace lumo::client::reports
