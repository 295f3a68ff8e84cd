#pragma once

#include <QStyledItemDelegate>

namespace lumo::client {

// Shows a yes/no column of an editable grid as a check box that a click or the space bar ticks,
// in place of a text editor for "是"/"否". Read-only cells show the box and ignore input.
class CheckBoxDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const override { return nullptr; }
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

} // namespace lumo::client
