/*
 * Draws one table tile of the board. A fixed-size white frame holds a square caption label; a red
 * selection ring shares the label's grid cell, and a link marker sits in the label's top line.
 * refresh stores the table entry, recolours it by state and rewrites the caption. assign first
 * resets to the default colour, so a reused tile loses the old colour when the new state has none.
 * An event filter on the label turns mouse presses into the clicked, menuRequested and
 * doubleClicked signals.
 */
#include "client/frontdesk/tables/ui/frame_item.h"

#include "client/frontdesk/tables/store/table_state.h"
#include "client/frontdesk/tables/ui/tile_colours.h"

#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace lumo::client {

namespace {

// The selection frame: a red square ring drawn over the tile, blind to the mouse.
class SelectionFrame : public QWidget {
public:
    explicit SelectionFrame(QWidget* parent)
        : QWidget(parent)
    {
        // Mouse events fall through to the label beneath, so clicks on the ring still reach the
        // event filter.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(81, 81);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(QPen(Qt::red, 3));
        // Insetting by half the 3-pixel pen keeps the whole stroke inside the 81×81 widget instead
        // of clipping its outer half.
        painter.drawRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
    }
};

// Two interlocking rings: tables that eat on one bill.
const QPixmap& linkPicture()
{
    // Drawn once on first use and shared by every tile.
    static const QPixmap picture = [] {
        QPixmap pixmap(19, 17);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(255, 215, 0), 2.5));
        painter.drawEllipse(QRectF(1.5, 4.5, 9, 8));
        painter.setPen(QPen(Qt::white, 2.5));
        // The white ring is drawn second, so it lies over the gold one where they cross.
        painter.drawEllipse(QRectF(8.5, 4.5, 9, 8));
        return pixmap;
    }();
    return picture;
}

} // namespace

TFrameItem::TFrameItem(QWidget* parent)
    : QFrame(parent)
    , m_label(new QLabel(this))
    , m_shape(new SelectionFrame(this))
    , m_marker(new QLabel(m_label))
{
    setFixedSize(board::TileWidth, board::TileHeight);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    m_label->setObjectName(QStringLiteral("Label1"));
    m_label->setFixedSize(75, 75);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setAutoFillBackground(true);
    QFont face = m_label->font();
    // Families are tried in order, ending with the label's own family when neither CJK face is
    // installed.
    face.setFamilies({QStringLiteral("宋体"), QStringLiteral("Noto Sans CJK SC"), face.family()});
    face.setPixelSize(12);
    m_label->setFont(face);
    // Presses are caught on the label rather than on the frame; eventFilter handles them.
    m_label->installEventFilter(this);

    m_shape->setObjectName(QStringLiteral("ShapeMove"));
    m_shape->hide();

    m_marker->setObjectName(QStringLiteral("Image1"));
    m_marker->setPixmap(linkPicture());
    m_marker->setFixedSize(19, 17);
    m_marker->hide();
    // The marker takes the caption's blank first line, centred, clear of the text.
    auto* labelLayout = new QVBoxLayout(m_label);
    labelLayout->setContentsMargins(0, 2, 0, 0);
    labelLayout->addWidget(m_marker, 0, Qt::AlignHCenter);
    labelLayout->addStretch();

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_label, 0, 0, Qt::AlignCenter);
    layout->addWidget(m_shape, 0, 0, Qt::AlignCenter);
    // Raised so the ring paints over the label in the same cell.
    m_shape->raise();

    setColour(board::defaultTileColour());
}

void TFrameItem::assign(const board::TableEntry& table)
{
    setColour(board::defaultTileColour());
    refresh(table);
}

void TFrameItem::refresh(const board::TableEntry& table)
{
    m_table = table;
    // A state with no colour keeps the current one, which is why assign resets to the default
    // first.
    if (const auto colour = board::stateColour(table.status))
        setColour(*colour);
    // Only a free table clears the marker here. Showing it is left to callers of setLinked.
    if (table.status == tables::TableFree)
        setLinked(false);
    m_label->setText(board::tileCaption(table.bh, table.housemc, table.status));
}

void TFrameItem::setSelected(bool selected)
{
    m_shape->setVisible(selected);
}

bool TFrameItem::isSelected() const
{
    // Uses isHidden rather than isVisible, so the answer holds even while the tile itself is not
    // shown.
    return !m_shape->isHidden();
}

void TFrameItem::setLinked(bool linked)
{
    m_marker->setVisible(linked);
}

bool TFrameItem::isLinked() const
{
    return !m_marker->isHidden();
}

QColor TFrameItem::colour() const
{
    return m_label->palette().color(QPalette::Window);
}

void TFrameItem::setColour(const QColor& colour)
{
    // An unchanged colour returns early, so repeated refreshes do not reset the palette.
    if (m_label->palette().color(QPalette::Window) == colour)
        return;
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::Window, colour);
    // The caption's text colour is derived from the new background through captionColour.
    palette.setColor(QPalette::WindowText, board::captionColour(colour));
    m_label->setPalette(palette);
}

bool TFrameItem::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_label)
        return QFrame::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            // Returning true consumes the press, so the label does nothing more with it.
            emit clicked(this);
            return true;
        }
        // A right press selects first, so the pop-up menu acts on this tile.
        if (mouse->button() == Qt::RightButton) {
            emit clicked(this);
            // The menu position is the press point in screen coordinates.
            emit menuRequested(this, mouse->globalPosition().toPoint());
            return true;
        }
        break;
    }
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            emit doubleClicked(this);
            return true;
        }
        break;
    default:
        break;
    }
    // Other buttons and event types go on to the frame's normal filtering.
    return QFrame::eventFilter(watched, event);
}

} // namespace lumo::client
