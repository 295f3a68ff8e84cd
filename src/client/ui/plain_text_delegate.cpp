/*
 * Paints single-line, vertically centred text cells itself from glyph runs shaped once and cached
 * per font and text; every other cell goes to QStyledItemDelegate. The cache holds up to four
 * fonts, dropping the one added first, and empties a font's texts wholesale once 4096 are held. It
 * is mutable because paint is const. Entries are keyed by text, not by cell, so the same text in
 * many cells is shaped once.
 */
#include "client/ui/plain_text_delegate.h"

#include <QApplication>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <limits>

namespace lumo::client {

namespace {

// Enough for every distinct text of a few screens of a wide grid; a grid's fonts are few.
constexpr qsizetype kLinesPerFont = 4096;
constexpr std::size_t kFonts = 4;

PlainTextDelegate::ShapedLine shape(const QString& text, const QFont& font)
{
    PlainTextDelegate::ShapedLine shaped;
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setLineWidth(std::numeric_limits<int>::max() / 4);
    layout.endLayout();
    // When no line was created the result stays invalid; paint then draws the panel and focus but
    // no text.
    if (!line.isValid())
        return shaped;
    shaped.valid = true;
    shaped.width = line.naturalTextWidth();
    shaped.height = int(line.height());
    shaped.runs = line.glyphRuns();
    return shaped;
}

} // namespace

const PlainTextDelegate::ShapedLine& PlainTextDelegate::shaped(const QString& text, const QFont& font) const
{
    auto fontLines =
        std::find_if(m_shaped.begin(), m_shaped.end(), [&font](const FontLines& kept) { return kept.font == font; });
    if (fontLines == m_shaped.end()) {
        // A fifth font evicts the font added first, together with all its shaped texts.
        if (m_shaped.size() == kFonts)
            m_shaped.erase(m_shaped.begin());
        m_shaped.push_back({font, {}});
        fontLines = m_shaped.end() - 1;
    }
    QHash<QString, ShapedLine>& lines = fontLines->lines;
    if (const auto found = lines.constFind(text); found != lines.constEnd())
        return found.value();
    // The whole table for this font is dropped at the limit rather than one entry, so later texts
    // refill it from empty.
    if (lines.size() >= kLinesPerFont)
        lines.clear();
    // The returned reference is used by paint before any other text is requested, so a later
    // insert or eviction cannot disturb it while it is in use.
    return lines.insert(text, shape(text, font)).value();
}

void PlainTextDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index); // turns line breaks into line separators
    const Qt::Alignment alignment = QStyle::visualAlignment(item.direction, item.displayAlignment);
    constexpr auto kStyled = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration;
    // Check boxes, icons, an open editor, alignment other than vertical centre and several lines
    // all go to the base class. For example, a top-aligned cell is painted entirely by the style.
    if ((item.features & kStyled) || (item.state & QStyle::State_Editing) || !(alignment & Qt::AlignVCenter) ||
        item.text.contains(QChar::LineSeparator))
        return QStyledItemDelegate::paint(painter, option, index);
    const QWidget* widget = item.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    // Text is inset on both sides by the style's focus-frame margin plus one pixel.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect textRect = item.rect.adjusted(margin, 0, -margin, 0);
    const ShapedLine& line = shaped(item.text, item.font);
    // Fitting is judged against the inset width. For example, a text 120 pixels wide in a
    // 118-pixel text area goes to the base class, which elides it.
    if (line.valid && line.width > textRect.width())
        return QStyledItemDelegate::paint(painter, option, index); // elided the style's way

    const bool selected = item.state & QStyle::State_Selected;
    const QPalette::ColorGroup group = (item.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    painter->save();
    // Clipped to the cell so neither the panel nor the glyph runs paint into neighbouring cells.
    painter->setClipRect(item.rect);
    // The Fusion style paints a cell's panel only for a selection or a background of its own;
    // asking it for nothing costs it a palette's worth of colour arithmetic per cell.
    if (selected || item.backgroundBrush.style() != Qt::NoBrush || !style->inherits("QFusionStyle"))
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &item, painter, widget);
    if (line.valid) {
        QPalette::ColorGroup textGroup = group;
        // An enabled cell in an inactive window takes its text colour from the Inactive group.
        if (textGroup == QPalette::Normal && !(item.state & QStyle::State_Active))
            textGroup = QPalette::Inactive;
        painter->setPen(item.palette.color(textGroup, selected ? QPalette::HighlightedText : QPalette::Text));
        // Placed where the style places a line: its box centred on whole pixels, the text
        // aligned within it.
        qreal x = textRect.x();
        // Right alignment ends the text at the right inset, and centring splits the spare width.
        // For example, a 100-pixel area with a 60-pixel text gives x = left + 20.
        if (alignment & Qt::AlignRight)
            x = textRect.x() + textRect.width() - line.width;
        else if (alignment & Qt::AlignHCenter)
            x = textRect.x() + (textRect.width() - line.width) / 2;
        // Centred vertically: a 24-pixel area and a 16-pixel line give y = top + 4. Each run is
        // drawn relative to this top-left point.
        const QPointF at(x, textRect.y() + (textRect.height() - line.height) / 2);
        for (const QGlyphRun& run : line.runs)
            painter->drawGlyphRun(at, run);
    }
    if (item.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(item);
        focus.rect = style->subElementRect(QStyle::SE_ItemViewItemFocusRect, &item, widget);
        // Setting KeyboardFocusChange makes the style draw the focus frame for the focused cell,
        // not only after a keyboard move.
        focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
        focus.backgroundColor = item.palette.color(group, selected ? QPalette::Highlight : QPalette::Window);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
    // Undoes the clip and pen set above, so the painter returns to the view as it came in.
    painter->restore();
}

} // namespace lumo::client
