/*
 * Puts saved column layouts onto a table view and restores the grid as first built.
 * gridColumnField gives each logical column a field name: the dataset field at that index, or a
 * header role for other models. Layout rows are matched to columns by that name, ignoring case;
 * rows whose field no grid column shows are skipped. apply first resets every column to a snapshot
 * of the built grid, then applies the rows. withPrintColumns later reuses the last applied rows'
 * printed flags.
 */
#include "client/masterdata/grid_column_layout.h"

#include "client/session/client_dataset.h"

#include <QTableView>

#include <algorithm>

namespace lumo::client {

QString gridColumnField(const QTableView* grid, int logical)
{
    // A null grid, or a grid without a model, has no field names.
    const QAbstractItemModel* model = grid ? grid->model() : nullptr;
    if (!model)
        return QString();
    if (const auto* dataSet = qobject_cast<const ClientDataSet*>(model))
        return logical < dataSet->FieldCount() ? dataSet->FieldDefAt(logical).name : QString();
    return model->headerData(logical, Qt::Horizontal, kColumnFieldRole).toString();
}

GridColumnLayout::GridColumnLayout(QTableView* grid)
    : m_grid(grid)
{
}

int GridColumnLayout::columnOf(const QString& field) const
{
    // An empty field name never matches. Otherwise the scan returns the lowest logical column
    // whose field matches.
    if (field.isEmpty())
        return -1;
    for (int logical = 0; logical < m_grid->horizontalHeader()->count(); ++logical)
        if (gridColumnField(m_grid, logical).compare(field, Qt::CaseInsensitive) == 0)
            return logical;
    return -1;
}

void GridColumnLayout::apply(const QList<ColumnLayout>& layout)
{
    QHeaderView* header = m_grid->horizontalHeader();
    QAbstractItemModel* model = m_grid->model();
    if (!model)
        return;
    // The snapshot is taken on the first call, while m_built is still empty, and again whenever
    // the column count has changed. Later calls compare against the same built state, so they do
    // not snapshot a layout applied earlier.
    if (m_built.size() != header->count()) {
        m_built.clear();
        for (int logical = 0; logical < header->count(); ++logical)
            m_built.append({model->headerData(logical, Qt::Horizontal).toString(), header->sectionSize(logical),
                            m_grid->isColumnHidden(logical), header->sectionResizeMode(logical),
                            header->visualIndex(logical)});
    }
    // Resetting every column to the snapshot before applying rows means a column that the new
    // layout leaves out goes back to its built caption, width, visibility and place.
    QList<int> byVisual;
    for (int logical = 0; logical < m_built.size(); ++logical) {
        const BuiltColumn& built = m_built[logical];
        model->setHeaderData(logical, Qt::Horizontal, built.caption);
        header->setSectionResizeMode(logical, built.mode);
        if (built.mode == QHeaderView::Interactive && built.width > 0)
            header->resizeSection(logical, built.width);
        m_grid->setColumnHidden(logical, built.hidden);
        byVisual.append(logical);
    }
    // Columns are placed left to right in their built visual order, so each move leaves the
    // earlier ones in place. For example, a built order of logical 2, 0, 1 moves 2 to visual 0,
    // then 0 to 1, then 1 to 2.
    std::sort(byVisual.begin(), byVisual.end(), [this](int a, int b) { return m_built[a].visual < m_built[b].visual; });
    for (int visual = 0; visual < byVisual.size(); ++visual)
        header->moveSection(header->visualIndex(byVisual[visual]), visual);

    m_layout = layout;
    // The rows are sorted by position so that each move lands where its row asks. stable_sort
    // keeps the saved order for rows with equal positions.
    std::stable_sort(m_layout.begin(), m_layout.end(),
                     [](const ColumnLayout& a, const ColumnLayout& b) { return a.position < b.position; });
    for (const ColumnLayout& row : m_layout) {
        const int logical = columnOf(row.field);
        if (logical < 0)
            continue;
        if (!row.caption.isEmpty())
            model->setHeaderData(logical, Qt::Horizontal, row.caption);
        // A column built to stretch keeps filling the grid: its saved width is what it had then.
        if (row.width > 0 && m_built[logical].mode == QHeaderView::Interactive)
            header->resizeSection(logical, row.width);
        m_grid->setColumnHidden(logical, !row.shown);
        // Positions are 1-based and clamped to the header. With 5 columns, position 0 goes to
        // visual 0 and position 99 goes to visual 4.
        header->moveSection(header->visualIndex(logical), qBound(0, row.position - 1, header->count() - 1));
    }
}

void GridColumnLayout::withPrintColumns(const std::function<void()>& action) const
{
    // Records every column's current hidden state, including columns no layout row names, so all
    // of them can be restored.
    QList<bool> screen;
    for (int logical = 0; logical < m_grid->horizontalHeader()->count(); ++logical)
        screen.append(m_grid->isColumnHidden(logical));
    for (const ColumnLayout& row : m_layout) {
        const int logical = columnOf(row.field);
        // Only columns matched by a layout row change; each is shown exactly when its row's
        // printed flag is set.
        if (logical >= 0)
            m_grid->setColumnHidden(logical, !row.printed);
    }
    // The screen's columns come back also when the print or export throws.
    struct Restore {
        QTableView* grid;
        // hidden refers to screen, which is declared before restore and so outlives it until the
        // destructor has run.
        const QList<bool>& hidden;
        ~Restore()
        {
            for (int logical = 0; logical < hidden.size(); ++logical)
                grid->setColumnHidden(logical, hidden[logical]);
        }
    } restore{m_grid, screen};
    action();
}

} // namespace lumo::client
