#pragma once

#include <QList>
#include <QString>
#include <QVariantList>

#include <vector>

// The table board without its widgets: the tables of the current build, which one is
// selected, which are linked to it, where each tile goes, and the legend counts.
namespace lumo::client::board {

// One row of the board query.
struct TableEntry {
    QString id;
    QString bh;
    QString masterBH;
    QString housemc;
    QString status;
    QString djbh;
};

// Tiles run twelve to a row; n counts from 1.
inline constexpr int TilesPerRow = 12;
inline constexpr int TileWidth = 83;
inline constexpr int TileHeight = 83;
struct TilePosition {
    int left;
    int top;
};
TilePosition tilePosition(int n);

class BoardModel {
public:
    // A new build: every selection and link of the previous one is gone.
    void reset(std::vector<TableEntry> tables);

    int count() const { return static_cast<int>(m_tables.size()); }
    const TableEntry& at(int index) const { return m_tables.at(static_cast<std::size_t>(index)); }
    TableEntry& at(int index) { return m_tables.at(static_cast<std::size_t>(index)); }

    // The last table with exactly that number or ID; -1 for none.
    int indexOfBH(const QString& bh) const;
    int indexOfId(const QString& id) const;

    // A click: selects the table and marks the tables that share its bill (same non-empty
    // MasterBH, another number); the clicked one is marked too when it has a partner.
    void select(int index);
    // Selection alone, as the quick search does: the link markers stay as they were.
    void setSelected(int index) { m_selected = index; }
    void clearSelection();
    int selectedIndex() const { return m_selected; }
    bool isLinked(int index) const { return m_linked.at(static_cast<std::size_t>(index)); }

    // Stores a new state; a free table forgets its bill and its link.
    void setStatus(int index, const QString& status);

private:
    std::vector<TableEntry> m_tables;
    std::vector<bool> m_linked;
    int m_selected = -1;
};

// The counts beside the legend. Loaded once from the database; afterwards each operation
// moves one count per table it changes, and the total stays as loaded.
class LegendCounts {
public:
    void clear();
    // Rows of (state, count); states other than the three are ignored.
    void load(const QList<QPair<QString, qint64>>& rows);
    void move(const QString& from, const QString& to);
    qint64 count(const QString& state) const;

private:
    qint64* slot(const QString& state);
    qint64 m_free = 0;
    qint64 m_occupied = 0;
    qint64 m_reserved = 0;
    qint64 m_total = 0;
};

// The statements behind the board; values go as parameters.
struct BoardQuery {
    QString sql;
    QVariantList params;
};
// Every table, or those of one room, by room and number.
BoardQuery roomQuery(const QString& room);
// Every table, or those in one state, in the order the server returns them.
BoardQuery stateQuery(const QString& state);
BoardQuery quickSearchQuery(const QString& bh);
BoardQuery tableLinesQuery(const QString& billNo, const QString& bh);
QString recountSql();
QString roomNamesSql();

} // namespace lumo::client::board
