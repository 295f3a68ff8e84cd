#pragma once

#include <QFrame>

class QLabel;
class QStandardItemModel;
class QTableView;
class QToolButton;
class QTreeView;

namespace lumo::client {

// The panel above a report grid onto which a column title is dragged to group the rows by that
// column. While grouped, `groupedView()` shows one expandable row per value with its count and
// the sums of the amount columns, and the rows under it as the grid shows them.
class GroupPanel : public QFrame {
    Q_OBJECT
public:
    explicit GroupPanel(QTableView* grid, QWidget* parent = nullptr);

    QTreeView* groupedView() const { return m_tree; }
    int groupColumn() const { return m_column; }
    // -1 ends the grouping.
    void groupBy(int column);
    // Rebuilds the grouped rows from the grid's current result.
    void refresh();

    static const char* const kColumnMime;

signals:
    void groupingChanged(int column);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTableView* m_grid;
    QTreeView* m_tree;
    QStandardItemModel* m_model;
    QLabel* m_hint;
    QToolButton* m_chip;
    int m_column = -1;
    int m_pressedSection = -1;
};

} // namespace lumo::client
