#pragma once

#include "client/frontdesk/tables/store/board_model.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QScrollArea;
class QTableView;

namespace lumo::client {

class FieldColumnsModel;
class SumFooter;
class TData;
class TFrameItem;
class TileLayout;

// The centre of the main window: a tile for every dining table coloured by its state, the
// room choice, the quick search and the state legend with its counts on the right, and the
// consumption list of the selected table below. The board reads the tables with one query
// per build and reuses its tiles; it holds the selected table by its place in the current
// build and the remembered table by its key, so no caller keeps a tile across a rebuild.
//
// The table actions live in an action host (the main window), found by object name; a
// double click triggers them, and without a host the board says the action is not there.
// An action that changed tables asks for Reload(): the board reads counts and tables again.
class TableBoard : public QWidget {
    Q_OBJECT
public:
    explicit TableBoard(TData& dataModule, QWidget* parent = nullptr);
    ~TableBoard() override;

    // The board inside a window, for the dialogs that act on tables.
    static TableBoard* find(const QWidget* window);

    // Where the table actions and menu items live, and the pop-up menu of every tile.
    void setActionHost(QWidget* host, QMenu* tilePopup);

    // The first build: counts, every table, the room list. Runs on first show unless called.
    void BuildBoard();
    bool isBuilt() const { return m_built; }
    // After an action changed tables: recounts, repeats the current build (same room or state
    // filter) and selects the table that was selected, if it is still shown.
    void Reload();

    // --- operations the table dialogs use
    // The tile whose selection frame shows; it also becomes the remembered table.
    TFrameItem* SelectedTile();
    // The table the last scan found, while it is on the board.
    TFrameItem* RememberedTile() const;
    TFrameItem* FindTileByBH(const QString& bh) const;
    TFrameItem* FindTileById(const QString& id) const;
    QList<TFrameItem*> tiles() const;

    // Redraws the tile in `state` (no database access).
    void ShowTableStatus(TFrameItem* tile, const QString& state);
    // Writes the state (with the bill number for an occupied table) in one statement, then
    // redraws; false when the statement failed (the tile is redrawn all the same).
    bool SetTableStatus(TFrameItem* tile, const QString& state, const QString& billNo);
    // The tile's bill and main table, as a merge or move leaves them.
    void SetTileBill(TFrameItem* tile, const QString& billNo, const QString& masterBH);
    // False when the lines could not be read (or only some of them).
    bool LoadTableLines(const QString& billNo, const QString& bh);
    void SelectTile(TFrameItem* tile);
    void UpdateActionStates();
    void MoveLegendCount(const QString& from, const QString& to);
    const board::LegendCounts& legendCounts() const { return m_counts; }

    // --- builds
    void LoadBoard(const board::BoardQuery& query);
    void ClearBoard();
    void FilterByRoom(const QString& room);
    void FilterByState(const QString& state);
    // Finds a table by its number: true when exactly one table matched.
    bool QuickSearch(const QString& bh);

public slots:
    // The reservation dialog set this table to reserved, or gave it back.
    void TableReserved(qint64 tableId);
    void TableReleased(qint64 tableId);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildLegendPanel();
    QWidget* buildBoardPanel();
    TFrameItem* tileAt(int index);
    int indexOf(const TFrameItem* tile) const;
    void syncSelection();
    void refreshCounts();
    void recount();
    void fillRooms();
    void requestAction(const QString& name);
    QAction* action(const QString& name) const;
    void closeLines();
    // Runs a handler of the user's, showing what it throws in the standard error box.
    template <typename Fn> void guarded(Fn&& fn);

    TData& m_data;
    board::BoardModel m_model;
    board::BoardQuery m_query; // of the current build
    board::LegendCounts m_counts;
    std::vector<TFrameItem*> m_tiles;
    QString m_rememberedId;
    bool m_built = false;

    QScrollArea* m_scroll = nullptr;
    QWidget* m_tileArea = nullptr;
    TileLayout* m_tileLayout = nullptr;
    QComboBox* m_rooms = nullptr;
    QLineEdit* m_search = nullptr;
    QHash<QString, QLabel*> m_countLabels; // by state
    QHash<QObject*, QString> m_legendStates;
    QLabel* m_linesCaption = nullptr;
    QTableView* m_grid = nullptr;
    FieldColumnsModel* m_lines = nullptr;
    SumFooter* m_footer = nullptr;

    QPointer<QWidget> m_actionHost;
    QPointer<QMenu> m_popup;
    QHash<QString, QPointer<QAction>> m_actions;
};

} // namespace lumo::client
