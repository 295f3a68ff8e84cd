/*
 * Shows each table as a tile, with a legend panel for filtering by room or state, a quick search,
 * and a grid of the selected table's bill lines with a sum footer. LoadBoard runs a query into the
 * shared tables dataset and copies the rows into m_model. The tiles are reused: tile i shows row
 * i, and the tiles past the model's count stay hidden. Selection lives in m_model, and
 * syncSelection mirrors it onto the tiles. The legend counts come from a server recount and are
 * shifted locally by reservation events. setActionHost must run before any action lookup, and the
 * board is first built when it is shown.
 */
#include "client/frontdesk/tables/ui/table_board.h"

#include "client/frontdesk/tables/store/field_columns_model.h"
#include "client/frontdesk/tables/store/table_state.h"
#include "client/frontdesk/tables/store/table_status.h"
#include "client/frontdesk/tables/store/tables_data.h"
#include "client/frontdesk/tables/ui/frame_item.h"
#include "client/frontdesk/tables/ui/sum_footer.h"
#include "client/frontdesk/tables/ui/table_events.h"
#include "client/frontdesk/tables/ui/tile_colours.h"
#include "client/frontdesk/tables/ui/tile_layout.h"
#include "client/session/data_helpers.h"
#include "client/session/server_connection.h"
#include "client/session/tdata.h"
#include "client/ui/guarded_call.h"
#include "client/ui/message_box.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTableView>

namespace lumo::client {

using namespace board;

namespace {

// closeLines restores this caption whenever the grid is emptied.
const QString kLinesCaption = QStringLiteral("消费清单如下：");

// The board reads every table in one round trip; the dataset's own packet size comes back
// afterwards for the windows that share it.
class AllRowsAtOnce {
public:
    // The destructor restores the saved packet size on every way out of the scope, including when
    // Open or the read throws.
    explicit AllRowsAtOnce(ClientDataSet& dataSet)
        : m_dataSet(dataSet)
        , m_packets(dataSet.PacketRecords())
    {
        m_dataSet.SetPacketRecords(-1);
    }
    ~AllRowsAtOnce() { m_dataSet.SetPacketRecords(m_packets); }
    AllRowsAtOnce(const AllRowsAtOnce&) = delete;
    AllRowsAtOnce& operator=(const AllRowsAtOnce&) = delete;

private:
    ClientDataSet& m_dataSet;
    int m_packets;
};

// Field positions are looked up once. A field the query lacks has index -1 and yields empty
// strings, so a query without MasterBH leaves every masterBH empty. The rows are copied out so the
// dataset can be reused at once.
std::vector<TableEntry> readTables(ClientDataSet& ds)
{
    const int id = ds.FieldIndex(QStringLiteral("ID"));
    const int bh = ds.FieldIndex(QStringLiteral("BH"));
    const int master = ds.FieldIndex(QStringLiteral("MasterBH"));
    const int room = ds.FieldIndex(QStringLiteral("housemc"));
    const int status = ds.FieldIndex(QStringLiteral("Status"));
    const int bill = ds.FieldIndex(QStringLiteral("DJBH"));
    const auto text = [&ds](int row, int column) {
        return column < 0 ? QString() : ds.data(ds.index(row, column), Qt::UserRole).toString();
    };
    std::vector<TableEntry> tables;
    tables.reserve(static_cast<std::size_t>(ds.rowCount()));
    for (int row = 0; row < ds.rowCount(); ++row) {
        tables.push_back(
            {text(row, id), text(row, bh), text(row, master), text(row, room), text(row, status), text(row, bill)});
    }
    return tables;
}

// The caption colour is derived from the background so the text stays readable. The pointing
// cursor marks the label as clickable, since a click filters the board.
QLabel* legendLabel(const char* name, const QString& caption, const QColor& colour, QWidget* parent)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignCenter);
    label->setAutoFillBackground(true);
    label->setMinimumHeight(24);
    label->setCursor(Qt::PointingHandCursor);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::WindowText, captionColour(colour));
    label->setPalette(palette);
    return label;
}

} // namespace

template <typename Fn> void TableBoard::guarded(Fn&& fn)
{
    lumo::client::guarded(this, std::forward<Fn>(fn));
}

// The board panel takes the spare width. Reservation events from elsewhere update the counts and
// tiles without a reload. Nothing is read from the server until the first show.
TableBoard::TableBoard(TData& dataModule, QWidget* parent)
    : QWidget(parent)
    , m_data(dataModule)
{
    setObjectName(QStringLiteral("TableBoard"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildBoardPanel(), 1);
    layout->addWidget(buildLegendPanel());
    connect(&TableEvents::instance(), &TableEvents::tableReserved, this, &TableBoard::TableReserved);
    connect(&TableEvents::instance(), &TableEvents::tableReleased, this, &TableBoard::TableReleased);
}

TableBoard::~TableBoard() = default;

// Returns the first TableBoard anywhere below the window, or null for a null window or one without
// a board.
TableBoard* TableBoard::find(const QWidget* window)
{
    return window ? window->findChild<TableBoard*>() : nullptr;
}

QWidget* TableBoard::buildBoardPanel()
{
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("PanelRight"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_scroll = new QScrollArea(panel);
    m_scroll->setObjectName(QStringLiteral("ScrollBox1"));
    m_scroll->setWidgetResizable(true);
    m_tileArea = new QWidget;
    m_tileArea->setObjectName(QStringLiteral("ScrollBoxClient"));
    m_tileArea->setAutoFillBackground(true);
    QPalette white = m_tileArea->palette();
    white.setColor(QPalette::Window, Qt::white);
    m_tileArea->setPalette(white);
    m_tileLayout = new TileLayout(m_tileArea);
    m_scroll->setWidget(m_tileArea);
    layout->addWidget(m_scroll, 1);

    auto* centre = new QWidget(panel);
    centre->setObjectName(QStringLiteral("PanelCenter"));
    centre->setFixedHeight(26);
    auto* centreLayout = new QHBoxLayout(centre);
    centreLayout->setContentsMargins(8, 0, 8, 0);
    m_linesCaption = new QLabel(kLinesCaption, centre);
    m_linesCaption->setObjectName(QStringLiteral("Label_XFXX"));
    centreLayout->addWidget(m_linesCaption);
    centreLayout->addStretch();
    layout->addWidget(centre);

    m_grid = new QTableView(panel);
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->setDefaultSectionSize(20);
    QPalette face = m_grid->palette();
    face.setColor(QPalette::Base, face.color(QPalette::Button));
    // The grid's base colour is set to the button colour, so the read-only grid looks like a
    // panel.
    m_grid->setPalette(face);
    // The list order sets the grid's column order. The widths below and the footer cells rely on
    // that order.
    m_lines = new FieldColumnsModel(TablesData(m_data).billLines(),
                                    {
                                        {QStringLiteral("aBH"), QStringLiteral("商品编号")},
                                        {QStringLiteral("aPM"), QStringLiteral("商品名称")},
                                        {QStringLiteral("aDW"), QStringLiteral("单位")},
                                        {QStringLiteral("DJ"), QStringLiteral("单价")},
                                        {QStringLiteral("NSL"), QStringLiteral("折扣")},
                                        {QStringLiteral("SL"), QStringLiteral("数量")},
                                        {QStringLiteral("cJE"), QStringLiteral("金额")},
                                        {QStringLiteral("RQ"), QStringLiteral("消费时间")},
                                        {QStringLiteral("S1"), QStringLiteral("备注")},
                                    },
                                    this);
    m_grid->setModel(m_lines);
    // One width per listed field, in the same order.
    const int widths[] = {80, 160, 50, 70, 50, 60, 80, 140, 160};
    for (int column = 0; column < m_lines->columnCount(); ++column)
        m_grid->setColumnWidth(column, widths[column]);
    // The footer puts the caption under column 0. It sums quantity in the default format and
    // amount with 2 decimals.
    m_footer = new SumFooter(m_grid,
                             {{0, QStringLiteral("合计")},
                              {m_lines->columnOf(QStringLiteral("SL")), QString(), true},
                              {m_lines->columnOf(QStringLiteral("cJE")), QString(), true, 2}},
                             panel);
    auto* gridBox = new QWidget(panel);
    // A fixed height for grid and footer, so the tile area gets the rest of the height.
    gridBox->setFixedHeight(162);
    auto* gridLayout = new QVBoxLayout(gridBox);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setSpacing(0);
    gridLayout->addWidget(m_grid, 1);
    gridLayout->addWidget(m_footer);
    layout->addWidget(gridBox);
    return panel;
}

QWidget* TableBoard::buildLegendPanel()
{
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("PanelLeft"));
    panel->setFixedWidth(167);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(8, 8, 8, 8);

    auto* roomCaption = new QLabel(QStringLiteral("选择房间"), panel);
    layout->addWidget(roomCaption);
    m_rooms = new QComboBox(panel);
    m_rooms->setObjectName(QStringLiteral("RzComboBox_House"));
    m_rooms->setEditable(false);
    layout->addWidget(m_rooms);
    // A room change reloads the board through guarded. fillRooms and the filters block this signal
    // when they set the combo themselves.
    connect(m_rooms, &QComboBox::currentTextChanged, this,
            [this](const QString& room) { guarded([&] { FilterByRoom(room); }); });

    layout->addSpacing(12);
    layout->addWidget(new QLabel(QStringLiteral("速查台位："), panel));
    m_search = new QLineEdit(panel);
    m_search->setObjectName(QStringLiteral("RzEdit_Search"));
    layout->addWidget(m_search);
    // Empty text is ignored. When the search finds no single table, its false result is dropped
    // and the board stays as it was.
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        if (!m_search->text().isEmpty())
            guarded([&] { QuickSearch(m_search->text()); });
    });

    layout->addSpacing(12);
    auto* hint = new QLabel(QStringLiteral("点击状态过滤"), panel);
    QPalette red = hint->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    hint->setPalette(red);
    layout->addWidget(hint);

    // Each row pairs a legend label with its count label and a state. m_legendStates maps the
    // legend to the state for eventFilter, and m_countLabels maps the state to the count label for
    // refreshCounts.
    const struct {
        const char* legend;
        const char* count;
        const char* caption;
        QString state;
        QColor colour;
    } rows[] = {
        {"LabeQB_1", "LabelQB", "全    部", StateAll, QColor(255, 0, 0)},
        {"LabelKX_1", "LabelKX", "空    闲", tables::TableFree, *stateColour(tables::TableFree)},
        {"LabelZY_1", "LabelZY", "占    用", tables::TableOccupied, *stateColour(tables::TableOccupied)},
        {"LabelYD_1", "LabelYD", "预    订", tables::TableReserved, *stateColour(tables::TableReserved)},
    };
    auto* grid = new QGridLayout;
    grid->setColumnStretch(0, 1);
    int line = 0;
    for (const auto& row : rows) {
        QLabel* legend = legendLabel(row.legend, QString::fromUtf8(row.caption), row.colour, panel);
        // Clicks on a legend go through eventFilter, because a plain QLabel has no clicked signal.
        legend->installEventFilter(this);
        m_legendStates.insert(legend, row.state);
        auto* count = new QLabel(QStringLiteral("0"), panel);
        count->setObjectName(QString::fromLatin1(row.count));
        count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        count->setMinimumWidth(36);
        m_countLabels.insert(row.state, count);
        grid->addWidget(legend, line, 0);
        grid->addWidget(count, line, 1);
        ++line;
    }
    layout->addLayout(grid);
    layout->addStretch();
    return panel;
}

// Builds a name-to-action table from the host's named actions. Unnamed ones are skipped, and for
// duplicate names the last one inserted wins. A null host leaves the table empty, so every action
// lookup returns null.
void TableBoard::setActionHost(QWidget* host, QMenu* tilePopup)
{
    m_actionHost = host;
    m_popup = tilePopup;
    m_actions.clear();
    if (!host)
        return;
    // Looked up once: the tiles make the host's object tree large.
    for (QAction* a : host->findChildren<QAction*>()) {
        if (!a->objectName().isEmpty())
            m_actions.insert(a->objectName(), a);
    }
}

QAction* TableBoard::action(const QString& name) const
{
    return m_actions.value(name);
}

// m_built makes the first show load the board and later shows do nothing.
void TableBoard::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_built)
        guarded([this] { BuildBoard(); });
}

// m_built is set before any query, so a failing build is not retried on the next show. The counts
// are zeroed first, then every table is loaded, the room list is filled with its signal blocked so
// it causes no second load, and the counts are read from the server.
void TableBoard::BuildBoard()
{
    m_built = true;
    m_counts.clear();
    refreshCounts();
    LoadBoard(roomQuery(StateAll));
    fillRooms();
    recount();
}

// Keeps the current filter and the selected table. The selection is found by ID, because the
// reload may put the table at another index or reuse its tile for another table.
void TableBoard::Reload()
{
    if (!m_built) {
        BuildBoard();
        return;
    }
    // Read before LoadBoard resets the model and loses the selection.
    const int selected = m_model.selectedIndex();
    const QString selectedId = selected >= 0 ? m_model.at(selected).id : QString();
    recount();
    LoadBoard(m_query);
    TFrameItem* tile = selectedId.isEmpty() ? nullptr : FindTileById(selectedId);
    if (!tile && !selectedId.isEmpty()) {
        // The table just acted on no longer passes the filter (a free table was opened under
        // "空闲"): every table is shown again, so it stays selected with its lines in view.
        const QSignalBlocker quiet(m_rooms);
        m_rooms->setCurrentIndex(0);
        LoadBoard(roomQuery(StateAll));
        tile = FindTileById(selectedId);
    }
    if (tile)
        SelectTile(tile);
}

// The first entry is StateAll, meaning every room. The blocker stops the combo's signal from
// reloading the board while it is refilled.
void TableBoard::fillRooms()
{
    QStringList rooms;
    FillStringsFromSQL(rooms, roomNamesSql(), TablesData(m_data).scratch());
    const QSignalBlocker quiet(m_rooms);
    m_rooms->clear();
    m_rooms->addItem(StateAll);
    m_rooms->addItems(rooms);
    m_rooms->setCurrentIndex(0);
}

// Runs the recount statement on the scratch dataset. Column 0 is a state and column 1 its count,
// and they replace every count at once.
void TableBoard::recount()
{
    ClientDataSet& tmp = TablesData(m_data).scratch();
    tmp.Close();
    tmp.SetCommandText(recountSql());
    tmp.SetParams({});
    tmp.Open();
    QList<QPair<QString, qint64>> rows;
    for (int row = 0; row < tmp.rowCount(); ++row) {
        rows.append({tmp.data(tmp.index(row, 0), Qt::UserRole).toString(),
                     tmp.data(tmp.index(row, 1), Qt::UserRole).toLongLong()});
    }
    tmp.Close();
    m_counts.load(rows);
    refreshCounts();
}

// Each count label, including the one for all tables, shows m_counts' count for its state.
void TableBoard::refreshCounts()
{
    for (auto it = m_countLabels.cbegin(); it != m_countLabels.cend(); ++it)
        it.value()->setText(QString::number(m_counts.count(it.key())));
}

// Shifts one table between two states locally, without asking the server.
void TableBoard::MoveLegendCount(const QString& from, const QString& to)
{
    m_counts.move(from, to);
    refreshCounts();
}

// Tiles are created lazily and never destroyed, so m_tiles only grows. Asking for index 5 with 3
// tiles creates tiles 3, 4 and 5, each hidden and wired once.
TFrameItem* TableBoard::tileAt(int index)
{
    while (static_cast<int>(m_tiles.size()) <= index) {
        auto* tile = new TFrameItem(m_tileArea);
        tile->hide();
        m_tileLayout->addWidget(tile);
        connect(tile, &TFrameItem::clicked, this, [this](TFrameItem* t) { guarded([&] { SelectTile(t); }); });
        connect(tile, &TFrameItem::doubleClicked, this, [this](TFrameItem* t) {
            // An empty name means a double click on a tile in that state does nothing.
            const QString name = doubleClickAction(t->Status());
            if (!name.isEmpty())
                requestAction(name);
        });
        connect(tile, &TFrameItem::menuRequested, this, [this](TFrameItem*, const QPoint& at) {
            if (m_popup)
                m_popup->popup(at);
        });
        m_tiles.push_back(tile);
    }
    return m_tiles[static_cast<std::size_t>(index)];
}

// Only the first m_model.count() tiles are searched, so a hidden leftover tile gives -1 and is
// ignored by every caller.
int TableBoard::indexOf(const TFrameItem* tile) const
{
    if (!tile)
        return -1;
    for (int i = 0; i < m_model.count(); ++i) {
        if (m_tiles[static_cast<std::size_t>(i)] == tile)
            return i;
    }
    return -1;
}

QList<TFrameItem*> TableBoard::tiles() const
{
    QList<TFrameItem*> shown;
    for (int i = 0; i < m_model.count(); ++i)
        shown.append(m_tiles[static_cast<std::size_t>(i)]);
    return shown;
}

// Updates are off while every tile is hidden, so the area repaints once rather than once per tile.
void TableBoard::ClearBoard()
{
    m_tileArea->setUpdatesEnabled(false);
    for (TFrameItem* tile : m_tiles) {
        tile->hide();
        tile->setObjectName(QString());
    }
    m_model.reset({});
    m_rememberedId.clear();
    closeLines();
    m_tileArea->setUpdatesEnabled(true);
}

// m_query is stored only after the rows were read, so a failing query keeps the last filter for
// Reload. The remembered table and the lines are cleared because the old tile indices now point at
// other tables.
void TableBoard::LoadBoard(const BoardQuery& query)
{
    ClientDataSet& ds = TablesData(m_data).tables();
    std::vector<TableEntry> tables;
    {
        AllRowsAtOnce whole(ds);
        ds.Close();
        ds.SetCommandText(query.sql);
        ds.SetParams(query.params);
        ds.Open();
        tables = readTables(ds);
    }
    m_query = query;
    // Tiles of the last build are reused in place; only the ones left over are hidden.
    m_tileArea->setUpdatesEnabled(false);
    m_model.reset(std::move(tables));
    m_rememberedId.clear();
    closeLines();
    for (int i = 0; i < m_model.count(); ++i) {
        TFrameItem* tile = tileAt(i);
        // Names run from tempFrame_1, following the model order.
        tile->setObjectName(QStringLiteral("tempFrame_%1").arg(i + 1));
        tile->assign(m_model.at(i));
        tile->setSelected(false);
        tile->setLinked(false);
        tile->show();
    }
    for (std::size_t i = static_cast<std::size_t>(m_model.count()); i < m_tiles.size(); ++i) {
        m_tiles[i]->hide();
        m_tiles[i]->setObjectName(QString());
    }
    // The reused tiles kept their old geometry, so the layout is invalidated to place the new set.
    m_tileLayout->invalidate();
    m_tileArea->setUpdatesEnabled(true);
}

void TableBoard::FilterByRoom(const QString& room)
{
    LoadBoard(roomQuery(room));
}

// The blocker stops the room reset from triggering a second load by room.
void TableBoard::FilterByState(const QString& state)
{
    // A state filter shows every room: the room choice says so rather than keep an old room.
    const QSignalBlocker quiet(m_rooms);
    m_rooms->setCurrentIndex(0);
    LoadBoard(stateQuery(state));
}

// Exactly one matching row is needed; zero or several return false and leave the board untouched.
// The result's column 0 is the number, column 1 the bill and column 3 the room. The board then
// switches to that room so the table's tile is shown, selects it and lists its bill's lines.
bool TableBoard::QuickSearch(const QString& bh)
{
    const BoardQuery query = quickSearchQuery(bh);
    ClientDataSet& tmp = TablesData(m_data).scratch();
    tmp.Close();
    tmp.SetCommandText(query.sql);
    tmp.SetParams(query.params);
    tmp.Open();
    if (tmp.rowCount() != 1) {
        tmp.Close();
        return false;
    }
    const auto value = [&tmp](int column) { return tmp.data(tmp.index(0, column), Qt::UserRole).toString(); };
    const QString foundBH = value(0);
    const QString bill = value(1);
    const QString room = value(3);
    tmp.Close();

    {
        const QSignalBlocker quiet(m_rooms);
        // When the room is not in the list, findText gives -1 and the combo shows nothing.
        m_rooms->setCurrentIndex(m_rooms->findText(room));
    }
    FilterByRoom(room);
    const int index = m_model.indexOfBH(foundBH);
    if (index >= 0) {
        m_model.setSelected(index);
        syncSelection();
    }
    if (!bill.isEmpty())
        LoadTableLines(bill, foundBH);
    return true;
}

// Each shown tile takes its selected and linked marks from the model.
void TableBoard::syncSelection()
{
    for (int i = 0; i < m_model.count(); ++i) {
        TFrameItem* tile = m_tiles[static_cast<std::size_t>(i)];
        tile->setSelected(i == m_model.selectedIndex());
        tile->setLinked(m_model.isLinked(i));
    }
}

// Tiles outside the current model are ignored. The caption reports whether the lines loaded, and
// the action states follow the new table's status.
void TableBoard::SelectTile(TFrameItem* tile)
{
    const int index = indexOf(tile);
    if (index < 0)
        return;
    m_model.select(index);
    syncSelection();
    // An occupied table shown without its lines would look like a lost order: say they are missing.
    m_linesCaption->setText(tile->BH() +
                            (LoadTableLines(tile->DJBH(), tile->BH())
                                 ? QStringLiteral(" 餐台消费清单如下：")
                                 : QStringLiteral(" 餐台消费清单没有读到（服务器没有回答），请稍后再点一次该餐台")));
    UpdateActionStates();
}

// Returns false when the statement could not be opened. When FetchAll throws, the rows already
// received stay in the grid.
bool TableBoard::LoadTableLines(const QString& billNo, const QString& bh)
{
    const BoardQuery query = tableLinesQuery(billNo, bh);
    ClientDataSet& lines = TablesData(m_data).billLines();
    if (!OpenSQL(lines, query.sql, true, query.params))
        return false;
    try {
        lines.FetchAll();
    } catch (const std::exception&) {
        return false; // what arrived stays listed; the footer sums it
    }
    return true;
}

void TableBoard::closeLines()
{
    TablesData(m_data).billLines().Close();
    m_linesCaption->setText(kLinesCaption);
}

// Also records the tile's ID in m_rememberedId. RememberedTile therefore returns the table last
// handed out here, including by UpdateActionStates.
TFrameItem* TableBoard::SelectedTile()
{
    const int index = m_model.selectedIndex();
    if (index < 0)
        return nullptr;
    TFrameItem* tile = m_tiles[static_cast<std::size_t>(index)];
    m_rememberedId = tile->ID();
    return tile;
}

// Looked up by ID because a reload can move the table to another tile. It is empty after any
// LoadBoard or ClearBoard.
TFrameItem* TableBoard::RememberedTile() const
{
    return m_rememberedId.isEmpty() ? nullptr : FindTileById(m_rememberedId);
}

TFrameItem* TableBoard::FindTileByBH(const QString& bh) const
{
    const int index = m_model.indexOfBH(bh);
    return index < 0 ? nullptr : m_tiles[static_cast<std::size_t>(index)];
}

TFrameItem* TableBoard::FindTileById(const QString& id) const
{
    const int index = m_model.indexOfId(id);
    return index < 0 ? nullptr : m_tiles[static_cast<std::size_t>(index)];
}

// With no selection, or a status for which occupiedActionsEnabled gives no answer, the actions
// keep their current state. Otherwise the occupied-table actions follow the answer and the
// open-table action gets the opposite.
void TableBoard::UpdateActionStates()
{
    TFrameItem* tile = SelectedTile();
    if (!tile)
        return;
    const std::optional<bool> occupied = occupiedActionsEnabled(tile->Status());
    if (!occupied)
        return;
    for (const QString& name : occupiedTableActions()) {
        if (QAction* a = action(name))
            a->setEnabled(*occupied);
    }
    if (QAction* open = action(OpenTableAction))
        open->setEnabled(!*occupied);
}

// Triggers the host's action of that name. When the host has none, a message names the function
// instead.
void TableBoard::requestAction(const QString& name)
{
    if (QAction* a = action(name)) {
        a->trigger();
        return;
    }
    const QString caption = name == OpenTableAction ? QStringLiteral("顾客开单") : QStringLiteral("增加消费");
    MessageBox::information(this, QStringLiteral("提示"), QStringLiteral("“%1”功能在此版本中尚未提供。").arg(caption));
}

// Updates only the model and the tile; nothing is written to the server.
void TableBoard::ShowTableStatus(TFrameItem* tile, const QString& state)
{
    const int index = indexOf(tile);
    if (index < 0)
        return;
    m_model.setStatus(index, state);
    tile->refresh(m_model.at(index));
}

// The bill number goes into the model before the server write. The tile shows the new state even
// when writeTableStatus fails, and the caller learns of the failure from the returned result.
bool TableBoard::SetTableStatus(TFrameItem* tile, const QString& state, const QString& billNo)
{
    const int index = indexOf(tile);
    if (index < 0)
        return false;
    m_model.at(index).djbh = billNo;
    const TableEntry& table = m_model.at(index);
    const bool written = writeTableStatus(table.id.toLongLong(), table.bh, state, billNo);
    ShowTableStatus(tile, state);
    return written;
}

// Updates only the model and the tile; nothing is written to the server.
void TableBoard::SetTileBill(TFrameItem* tile, const QString& billNo, const QString& masterBH)
{
    const int index = indexOf(tile);
    if (index < 0)
        return;
    m_model.at(index).djbh = billNo;
    m_model.at(index).masterBH = masterBH;
    tile->refresh(m_model.at(index));
}

// The legend count moves even when the table is filtered out of view. The tile changes only when
// it is shown.
void TableBoard::TableReserved(qint64 tableId)
{
    MoveLegendCount(tables::TableFree, tables::TableReserved);
    if (TFrameItem* tile = FindTileById(QString::number(tableId)))
        ShowTableStatus(tile, tables::TableReserved);
}

void TableBoard::TableReleased(qint64 tableId)
{
    MoveLegendCount(tables::TableReserved, tables::TableFree);
    if (TFrameItem* tile = FindTileById(QString::number(tableId)))
        ShowTableStatus(tile, tables::TableFree);
}

// A left press on a legend filters by its state and is consumed. Other buttons and other objects
// pass on unchanged.
bool TableBoard::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && m_legendStates.contains(watched)) {
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            const QString state = m_legendStates.value(watched);
            guarded([&] { FilterByState(state); });
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace lumo::client
