#pragma once

#include <QList>
#include <QWidget>

class QAbstractItemModel;
class QTableView;

namespace lumo::client {

// The sum of a column's values as stored (Qt::UserRole), nulls counting 0.
double columnSum(const QAbstractItemModel& model, int column);

// A footer row under a grid: fixed texts and column sums, kept under their columns when
// the grid scrolls or a column is resized.
class SumFooter : public QWidget {
    Q_OBJECT
public:
    struct Cell {
        int column;
        QString text; // shown as is when not a sum
        bool sum = false;
        int decimals = -1; // -1: as many as the value needs
    };

    SumFooter(QTableView* grid, QList<Cell> cells, QWidget* parent = nullptr);

    // The footer's text under a column ("" when it shows nothing there).
    QString text(int column) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void recompute();

    QTableView* m_grid;
    QList<Cell> m_cells;
    QList<QString> m_texts;
};

} // namespace lumo::client
