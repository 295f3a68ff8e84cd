/*
 * Keeps the board's state as plain values. BoardModel holds the tables of one build, the selected
 * index, and a link flag per table. LegendCounts holds the per-state counts, and free functions
 * give tile positions and the SQL behind each refresh. reset must come before select or setStatus,
 * because both index the flag vector that reset sizes. The counts are loaded once from
 * recountSql's rows and afterwards only adjusted by move.
 */
#include "client/frontdesk/tables/store/board_model.h"

#include "client/frontdesk/tables/store/table_state.h"

namespace lumo::client::board {

namespace {

const QString kBoardSelect =
    QStringLiteral("select a.*, b.mc as housemc from CY_HouseTable a inner join CY_House b on a.HouseID = b.id");

} // namespace

TilePosition tilePosition(int n)
{
    // Worked: n = 13 gives row 1, column 0, so (5, 87); n = 1 gives (5, 5); n = 12 gives (918, 5).
    const int row = (n - 1) / TilesPerRow;
    const int column = (n - 1) % TilesPerRow;
    // The first row sits at 5; later rows one pixel higher than a plain pitch would put them.
    const int top = row == 0 ? 5 : TileHeight * row + 4;
    return {5 + column * TileWidth, top};
}

void BoardModel::reset(std::vector<TableEntry> tables)
{
    m_tables = std::move(tables);
    // One flag per table, in the same order, so at and isLinked address the same table after every
    // reset.
    m_linked.assign(m_tables.size(), false);
    m_selected = -1;
}

int BoardModel::indexOfBH(const QString& bh) const
{
    for (int i = count() - 1; i >= 0; --i) {
        if (at(i).bh == bh)
            return i;
    }
    return -1;
}

int BoardModel::indexOfId(const QString& id) const
{
    for (int i = count() - 1; i >= 0; --i) {
        if (at(i).id == id)
            return i;
    }
    return -1;
}

void BoardModel::select(int index)
{
    m_selected = index;
    // The flags of the previous click are cleared first, so only the new table's partners end up
    // marked; a table without MasterBH leaves none marked.
    std::fill(m_linked.begin(), m_linked.end(), false);
    if (index < 0)
        return;
    const TableEntry& clicked = at(index);
    if (clicked.masterBH.isEmpty())
        return;
    bool partner = false;
    for (int i = 0; i < count(); ++i) {
        // A row with the clicked table's own number is not a partner, even at another index.
        if (i != index && at(i).masterBH == clicked.masterBH && at(i).bh != clicked.bh) {
            m_linked[static_cast<std::size_t>(i)] = true;
            partner = true;
        }
    }
    // Set after the loop and only when a partner was found, so a single-table bill shows no marker
    // on its tile.
    m_linked[static_cast<std::size_t>(index)] = partner;
}

void BoardModel::clearSelection()
{
    m_selected = -1;
    std::fill(m_linked.begin(), m_linked.end(), false);
}

void BoardModel::setStatus(int index, const QString& status)
{
    TableEntry& table = at(index);
    table.status = status;
    // Only the free state drops the bill fields. This tile's flag is reset, but its former
    // partners keep theirs until the next select or reset.
    if (status == tables::TableFree) {
        table.djbh.clear();
        table.masterBH.clear();
        m_linked[static_cast<std::size_t>(index)] = false;
    }
}

void LegendCounts::clear()
{
    m_free = m_occupied = m_reserved = m_total = 0;
}

void LegendCounts::load(const QList<QPair<QString, qint64>>& rows)
{
    clear();
    // A state that appears twice keeps the last count given, not the sum.
    for (const auto& [state, count] : rows) {
        if (qint64* target = slot(state))
            *target = count;
    }
    // Only the three known states add up to the total; move never changes it afterwards.
    m_total = m_free + m_occupied + m_reserved;
}

void LegendCounts::move(const QString& from, const QString& to)
{
    // A state outside the three is skipped on its side, so a move from an unknown state only
    // raises the target count.
    if (qint64* source = slot(from))
        --*source;
    if (qint64* target = slot(to))
        ++*target;
}

qint64 LegendCounts::count(const QString& state) const
{
    if (state == StateAll)
        return m_total;
    if (state == tables::TableFree)
        return m_free;
    if (state == tables::TableOccupied)
        return m_occupied;
    if (state == tables::TableReserved)
        return m_reserved;
    return 0;
}

qint64* LegendCounts::slot(const QString& state)
{
    if (state == tables::TableFree)
        return &m_free;
    if (state == tables::TableOccupied)
        return &m_occupied;
    if (state == tables::TableReserved)
        return &m_reserved;
    return nullptr;
}

BoardQuery roomQuery(const QString& room)
{
    const QString order = QStringLiteral(" order by b.id, a.bh");
    // A blank name or StateAll lists every room; otherwise the trimmed name is bound, so
    // surrounding spaces do not make the filter miss.
    if (room.trimmed().isEmpty() || room == StateAll)
        return {kBoardSelect + order, {}};
    return {kBoardSelect + QStringLiteral(" where b.mc = ?") + order, {room.trimmed()}};
}

BoardQuery stateQuery(const QString& state)
{
    if (state == StateAll)
        return {kBoardSelect, {}};
    return {kBoardSelect + QStringLiteral(" where a.Status = ?"), {state}};
}

BoardQuery quickSearchQuery(const QString& bh)
{
    return {QStringLiteral("select a.BH, a.DJBH, b.ID, b.MC from CY_HouseTable a inner join CY_House b "
                           "on a.HouseID = b.ID where a.BH = ?"),
            {bh}};
}

BoardQuery tableLinesQuery(const QString& billNo, const QString& bh)
{
    // The item columns come under a-prefixed names next to M.*, and the lines are limited to both
    // this bill and this table.
    return {QStringLiteral("select M.*, H.BH as aBH, H.PM as aPM, H.DW as aDW, H.GG as aGG, H.JJJ from CY_KD M "
                           "inner join HP H on M.HPID = H.ID where M.DJBH = ? and M.CTBH = ?"),
            {billNo, bh}};
}

QString recountSql()
{
    return QStringLiteral("select Status, count(*) as SL from CY_HouseTable group by Status");
}

QString roomNamesSql()
{
    return QStringLiteral("select mc from CY_House order by id");
}

} // namespace lumo::client::board
