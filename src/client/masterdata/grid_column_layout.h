#pragma once

#include "client/masterdata/column_layouts.h"

#include <QHeaderView>
#include <QList>

#include <functional>

class QTableView;

namespace lumo::client {

// A grid that is not over a dataset names each column's field in this header role.
inline constexpr int kColumnFieldRole = Qt::UserRole + 40;

// The field a grid column shows: the dataset's field, else the header's field role.
QString gridColumnField(const QTableView* grid, int logical);

// A saved layout on a grid: titles, widths, visibility and order of the columns whose field a
// layout row names. The grid as built is kept, so a changed or forgotten layout is undone.
class GridColumnLayout {
public:
    explicit GridColumnLayout(QTableView* grid);

    // The grid as built, then the rows.
    void apply(const QList<ColumnLayout>& layout);
    // Runs `action` (print, export) with the columns the layout prints, then shows the screen's again.
    void withPrintColumns(const std::function<void()>& action) const;

private:
    struct BuiltColumn {
        QString caption;
        int width = 0;
        bool hidden = false;
        QHeaderView::ResizeMode mode = QHeaderView::Interactive;
        int visual = 0;
    };
    int columnOf(const QString& field) const;

    QTableView* m_grid;
    QList<BuiltColumn> m_built;
    QList<ColumnLayout> m_layout;
};

} // namespace lumo::client
