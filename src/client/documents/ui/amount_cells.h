#pragma once

#include <QStyledItemDelegate>

namespace lumo::client {

// Amounts drawn like accounting paper: one digit per cell counted from the right, the decimal
// point left out, a negative amount in red with its minus sign in a cell of its own; red lines
// before the two decimals, green every third digit further left, silver elsewhere.
class AmountCellsDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The characters of an amount, one per cell from the left: "-12345" for -123.45; empty for
    // a cell that holds no number.
    static QString cellText(const QString& text);
    // The width that shows `cells` digit cells.
    static int widthFor(const QFontMetrics& metrics, int cells);
};

} // namespace lumo::client
