#pragma once

#include <QStyledItemDelegate>

namespace lumo::client {

// Paints a cell whose text fits on its one line exactly as the style does, but lays the text out
// once: the style's general path shapes it again for each part of the cell it measures, which
// is most of a grid's repaint. Everything else (text too wide to fit, check boxes, icons, more
// lines) is left to the style.
class PlainTextDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace lumo::client
