/*
 * Draws amounts in grid cells like accounting paper and limits typed input to numbers. cellText
 * turns the display text into one character per cell. paint first draws the item background
 * without text, then the vertical cell lines counted from the right edge, then each character
 * centred in its cell. widthFor uses the same cell width, so a column sized with it lines up with
 * what paint draws.
 */
#include "client/documents/ui/amount_cells.h"

#include <QApplication>
#include <QDoubleValidator>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>

#include <cmath>

namespace lumo::client {

namespace {

// A cell is the width of the font's '8' plus 4 pixels of padding. paint and widthFor both use
// this, so column widths and drawn cells agree.
int cellWidth(const QFontMetrics& metrics)
{
    return metrics.horizontalAdvance(QLatin1Char('8')) + 4;
}

} // namespace

QString AmountCellsDelegate::cellText(const QString& text)
{
    bool ok = false;
    // Commas are removed and the C locale is used, so "1,234.5" reads as 1234.5 whatever the
    // system locale is.
    const double value = QLocale::c().toDouble(text.trimmed().remove(QLatin1Char(',')), &ok);
    if (!ok || text.trimmed().isEmpty())
        return {};
    // The value is rounded to cents, made positive and stripped of its point: -123.456 becomes
    // 123.46, then "12346".
    const QString digits =
        QString::number(std::abs(std::round(value * 100.0) / 100.0), 'f', 2).remove(QLatin1Char('.'));
    // The minus is added only below -0.004, so -0.003, which rounds to 0.00, shows as "000" with
    // no sign.
    return (value < -0.004 ? QStringLiteral("-") : QString()) + digits;
}

int AmountCellsDelegate::widthFor(const QFontMetrics& metrics, int cells)
{
    return cellWidth(metrics) * cells + 2;
}

void acceptNumbersOnly(QLineEdit* edit, int decimals)
{
    auto* validator = new QDoubleValidator(-1e12, 1e12, decimals, edit);
    validator->setLocale(QLocale::c());
    validator->setNotation(QDoubleValidator::StandardNotation);
    edit->setValidator(validator);
    edit->setAlignment(Qt::AlignRight);
}

QWidget* AmountCellsDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* edit = new QLineEdit(parent);
    acceptNumbersOnly(edit, 2);
    return edit;
}

void AmountCellsDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The style draws the selection and background from a copy whose text is cleared, so the
    // digits drawn below are the only text.
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

    const QString chars = cellText(index.data(Qt::DisplayRole).toString());
    const bool negative = chars.startsWith(QLatin1Char('-'));
    const int w = cellWidth(option.fontMetrics);
    const QRect r = option.rect;
    painter->save();
    // The lines of the paper, from the right edge leftwards.
    for (int cell = 0; r.right() - cell * w >= r.left(); ++cell) {
        const int x = r.right() - cell * w;
        // Cell 0 is the right edge and cell 2 lies between the units digit and the decimals. Cells
        // 5, 8, 11 … fall after every third integer digit.
        QColor colour = Qt::lightGray;
        if (cell == 2)
            colour = Qt::red; // before the two decimals
        else if (cell == 0 || (cell > 2 && (cell - 2) % 3 == 0))
            colour = QColor(0, 128, 0);
        painter->setPen(colour);
        painter->drawLine(x, r.top(), x, r.bottom());
    }
    const bool selected = option.state & QStyle::State_Selected;
    // A negative amount stays red even when selected. Other amounts use the palette's text or
    // highlighted-text colour.
    painter->setPen(negative ? QColor(Qt::red)
                             : option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    for (int i = 0; i < chars.size(); ++i) {
        const int fromRight = chars.size() - 1 - i;
        // Character i sits fromRight cells in from the right edge: in "12346" the "6" fills the
        // rightmost cell and the "1" the fifth.
        const QRect cell(r.right() - (fromRight + 1) * w + 1, r.top(), w - 1, r.height());
        if (cell.left() < r.left())
            break;
        painter->drawText(cell, Qt::AlignCenter, chars.mid(i, 1));
    }
    painter->restore();
}

} // namespace lumo::client
