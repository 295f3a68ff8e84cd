/*
 * Draws a footer strip under a QTableView with fixed texts and column sums. The model's reset,
 * layout, row and data signals recompute the texts. Header resizes and moves, and horizontal
 * scrolling, only repaint them. m_texts is rebuilt in m_cells order, so index i of one list
 * matches index i of the other. The grid must have its model before the footer is built, because
 * the constructor connects to that model once.
 */
#include "client/frontdesk/tables/ui/sum_footer.h"

#include "client/session/client_dataset.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>

namespace lumo::client {

// A ClientDataSet supplies its own fieldSum. Any other model is summed row by row from
// Qt::UserRole, where a null value converts to 0. For example 2, null and 3.5 sum to 5.5.
double columnSum(const QAbstractItemModel& model, int column)
{
    if (const auto* rows = qobject_cast<const ClientDataSet*>(&model))
        return rows->fieldSum(column);
    double sum = 0;
    for (int row = 0; row < model.rowCount(); ++row)
        sum += model.data(model.index(row, column), Qt::UserRole).toDouble();
    return sum;
}

SumFooter::SumFooter(QTableView* grid, QList<Cell> cells, QWidget* parent)
    : QWidget(parent)
    , m_grid(grid)
    , m_cells(std::move(cells))
{
    setObjectName(grid->objectName() + QStringLiteral("Footer"));
    setAutoFillBackground(true);
    QAbstractItemModel* model = grid->model();
    connect(model, &QAbstractItemModel::modelReset, this, &SumFooter::recompute);
    connect(model, &QAbstractItemModel::layoutChanged, this, &SumFooter::recompute);
    connect(model, &QAbstractItemModel::rowsInserted, this, &SumFooter::recompute);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &SumFooter::recompute);
    connect(model, &QAbstractItemModel::dataChanged, this, &SumFooter::recompute);
    connect(grid->horizontalHeader(), &QHeaderView::sectionResized, this, qOverload<>(&QWidget::update));
    connect(grid->horizontalHeader(), &QHeaderView::sectionMoved, this, qOverload<>(&QWidget::update));
    connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
    recompute();
}

// Returns the text of the first cell set on that column, found by the index shared between m_cells
// and m_texts.
QString SumFooter::text(int column) const
{
    for (int i = 0; i < m_cells.size(); ++i) {
        if (m_cells.at(i).column == column)
            return m_texts.value(i);
    }
    return QString();
}

QSize SumFooter::sizeHint() const
{
    // The height of one line of text plus 8 pixels of padding.
    return {QWidget::sizeHint().width(), fontMetrics().height() + 8};
}

// Runs on every model change, so a long model without a fieldSum is re-summed each time.
void SumFooter::recompute()
{
    m_texts.clear();
    const QAbstractItemModel& model = *m_grid->model();
    for (const Cell& cell : m_cells) {
        if (!cell.sum) {
            m_texts.append(cell.text);
            continue;
        }
        const double sum = columnSum(model, cell.column);
        // With decimals set to 2, a sum of 1234.5 shows "1234.50". With -1, QString::number's
        // default format is used.
        m_texts.append(cell.decimals < 0 ? QString::number(sum) : QString::number(sum, 'f', cell.decimals));
    }
    update();
}

void SumFooter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0xE7, 0xEE, 0xEF));
    const QHeaderView* header = m_grid->horizontalHeader();
    // Grid cells start after the frame and the row header.
    const int offset =
        m_grid->frameWidth() + (m_grid->verticalHeader()->isVisible() ? m_grid->verticalHeader()->width() : 0);
    for (int i = 0; i < m_cells.size(); ++i) {
        const int column = m_cells.at(i).column;
        if (header->isSectionHidden(column))
            continue;
        // sectionViewportPosition already reflects scrolling and moved sections, so each text
        // stays under its column. Hidden columns are skipped.
        const QRect cell(offset + header->sectionViewportPosition(column), 0, header->sectionSize(column), height());
        const Qt::Alignment align = m_cells.at(i).sum ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignCenter;
        // Inset by 3 pixels on each side so the text does not touch the grid lines.
        painter.drawText(cell.adjusted(3, 0, -3, 0), align, m_texts.value(i));
    }
}

} // namespace lumo::client
