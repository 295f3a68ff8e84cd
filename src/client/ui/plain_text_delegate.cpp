#include "client/ui/plain_text_delegate.h"

#include <QApplication>
#include <QPainter>
#include <QTextLayout>

#include <limits>

namespace lumo::client {

void PlainTextDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index); // turns line breaks into line separators
    const Qt::Alignment alignment = QStyle::visualAlignment(item.direction, item.displayAlignment);
    constexpr auto kStyled = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration;
    if ((item.features & kStyled) || (item.state & QStyle::State_Editing) || !(alignment & Qt::AlignVCenter) ||
        item.text.contains(QChar::LineSeparator))
        return QStyledItemDelegate::paint(painter, option, index);
    const QWidget* widget = item.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect textRect = item.rect.adjusted(margin, 0, -margin, 0);
    QTextLayout layout(item.text, item.font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setLineWidth(std::numeric_limits<int>::max() / 4);
    layout.endLayout();
    if (line.isValid() && line.naturalTextWidth() > textRect.width())
        return QStyledItemDelegate::paint(painter, option, index); // elided the style's way

    const bool selected = item.state & QStyle::State_Selected;
    const QPalette::ColorGroup group = (item.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    painter->save();
    painter->setClipRect(item.rect);
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &item, painter, widget);
    if (line.isValid()) {
        QPalette::ColorGroup textGroup = group;
        if (textGroup == QPalette::Normal && !(item.state & QStyle::State_Active))
            textGroup = QPalette::Inactive;
        painter->setPen(item.palette.color(textGroup, selected ? QPalette::HighlightedText : QPalette::Text));
        // Placed where the style places a line: its box centred on whole pixels, the text
        // aligned within it.
        const qreal width = line.naturalTextWidth();
        qreal x = textRect.x();
        if (alignment & Qt::AlignRight)
            x = textRect.x() + textRect.width() - width;
        else if (alignment & Qt::AlignHCenter)
            x = textRect.x() + (textRect.width() - width) / 2;
        const int height = int(line.height());
        layout.draw(painter, QPointF(x, textRect.y() + (textRect.height() - height) / 2));
    }
    if (item.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(item);
        focus.rect = style->subElementRect(QStyle::SE_ItemViewItemFocusRect, &item, widget);
        focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
        focus.backgroundColor = item.palette.color(group, selected ? QPalette::Highlight : QPalette::Window);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
    painter->restore();
}

} // namespace lumo::client
