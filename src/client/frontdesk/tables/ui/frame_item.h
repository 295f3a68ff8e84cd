#pragma once

#include "client/frontdesk/tables/store/board_model.h"

#include <QFrame>

class QLabel;

namespace lumo::client {

// One table on the board: a coloured square with the table's number, room and state, a red
// frame when selected and a small marker when the table shares its bill with others. The
// tile keeps a copy of its row; the board owns tiles and reuses them from build to build.
class TFrameItem : public QFrame {
    Q_OBJECT
public:
    explicit TFrameItem(QWidget* parent = nullptr);

    QLabel* Label1() const { return m_label; }
    QWidget* ShapeMove() const { return m_shape; }
    QLabel* Image1() const { return m_marker; }

    const board::TableEntry& table() const { return m_table; }
    QString ID() const { return m_table.id; }
    QString BH() const { return m_table.bh; }
    QString MasterBH() const { return m_table.masterBH; }
    QString housemc() const { return m_table.housemc; }
    QString Status() const { return m_table.status; }
    QString DJBH() const { return m_table.djbh; }

    // A row of a new build: the colour starts from the tile's own green.
    void assign(const board::TableEntry& table);
    // A change of the same table: an unknown state keeps the colour the tile has.
    void refresh(const board::TableEntry& table);
    void setSelected(bool selected);
    bool isSelected() const;
    void setLinked(bool linked);
    bool isLinked() const;
    QColor colour() const;

signals:
    void clicked(lumo::client::TFrameItem* tile);
    void doubleClicked(lumo::client::TFrameItem* tile);
    void menuRequested(lumo::client::TFrameItem* tile, const QPoint& globalPos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setColour(const QColor& colour);

    QLabel* m_label;
    QWidget* m_shape;
    QLabel* m_marker;
    board::TableEntry m_table;
};

} // namespace lumo::client
