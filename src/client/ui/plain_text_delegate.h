#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QStyledItemDelegate>

#include <vector>

namespace lumo::client {

// Paints a cell whose text fits on its one line exactly as the style does, but lays the text out
// once: the style's general path shapes it again for each part of the cell it measures, which
// is most of a grid's repaint. Everything else (text too wide to fit, check boxes, icons, more
// lines) is left to the style. A grid shows the same texts again and again (each repaint, each
// scroll, each new result with the same dates and amounts): their shaped glyphs are kept.
class PlainTextDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // A text laid out on one line of unbounded width.
    struct ShapedLine {
        bool valid = false; // an empty text has no line
        qreal width = 0;
        int height = 0;
        QList<QGlyphRun> runs; // placed from the line's top left
    };

private:
    const ShapedLine& shaped(const QString& text, const QFont& font) const;

    struct FontLines {
        QFont font;
        QHash<QString, ShapedLine> lines;
    };
    mutable std::vector<FontLines> m_shaped;
};

} // namespace lumo::client
