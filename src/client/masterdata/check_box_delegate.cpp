/*
 * Draws a boolean cell as a bare check indicator and flips it on input. initStyleOption turns the
 * cell's edit value into the indicator state and drops the text. editorEvent rebuilds that same
 * option to find where the indicator sits, then writes the negated value back through the model.
 */
#include "client/masterdata/check_box_delegate.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>

namespace lumo::client {

void CheckBoxDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    option->features |= QStyleOptionViewItem::HasCheckIndicator;
    option->checkState = index.data(Qt::EditRole).toBool() ? Qt::Checked : Qt::Unchecked;
    option->text.clear();
}

bool CheckBoxDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                   const QModelIndex& index)
{
    // A cell without the editable flag gets default handling, so it never toggles.
    if (!(index.flags() & Qt::ItemIsEditable))
        return false;
    bool toggle = false;
    switch (event->type()) {
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        QStyleOptionViewItem box(option);
        initStyleOption(&box, index);
        const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
        const QRect indicator = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &box, option.widget);
        // Only a left-button release inside the indicator's rectangle counts; a click elsewhere in
        // the cell does nothing.
        toggle = mouse->button() == Qt::LeftButton && indicator.contains(mouse->position().toPoint());
        break;
    }
    case QEvent::MouseButtonDblClick:
        return true; // no text editor to open
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        toggle = key == Qt::Key_Space || key == Qt::Key_Select;
        break;
    }
    default:
        break;
    }
    // Returns false when no toggle applies or the model refuses the write, so the event goes on to
    // default handling.
    return toggle && model->setData(index, !index.data(Qt::EditRole).toBool(), Qt::EditRole);
}

} // namespace lumo::client
