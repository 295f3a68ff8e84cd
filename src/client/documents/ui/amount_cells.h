#pragma once

#include <QStyledItemDelegate>

class QLineEdit;

namespace lumo::client {

// Quantities, prices and amounts: a number or nothing, so a typed letter never reaches the store.
void acceptNumbersOnly(QLineEdit* edit, int decimals);

// Amounts drawn like accounting paper: one digit per cell counted from the right, the decimal
// point left out, a negative amount in red with its minus sign in a cell of its own; red lines
// before the two decimals, green every third digit further left, silver elsewhere.
class AmountCellsDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // An amount typed into an editable cell: a number or nothing.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The characters of an amount, one per cell from the left: "-12345" for -123.45; empty for
    // a cell that holds no number.
    static QString cellText(const QString& text);
    // The width that shows `cells` digit cells.
    static int widthFor(const QFontMetrics& metrics, int cells);
};

} // namespace lumo::client
