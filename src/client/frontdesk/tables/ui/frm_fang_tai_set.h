#pragma once

#include "client/frontdesk/tables/ui/frm_root.h"

class QTableView;

namespace lumo::client {

class FieldColumnsModel;
class TData;

// "房台设置": the room types on the left, the tables of the chosen room beside them, and the
// buttons that add, change and delete both. The board is not rebuilt from here: closing
// tells the user to sign in again.
class TFrmFangTaiSet : public TFrmRoot {
    Q_OBJECT
public:
    explicit TFrmFangTaiSet(TData& dataModule, QWidget* parent = nullptr);

    void done(int result) override;

    // Button handlers, each pair told apart by the button's name.
    void btnInsertClick(const QString& button);
    void btnEditClick(const QString& button);
    void btnDeleteClick(const QString& button);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void openDataSets();
    void showTablesOfRoom(int row);
    void reopenTables();
    void editRoom(const QString& mode);
    void editTable(const QString& mode);
    void deleteRoom();
    void deleteTable();

    TData& m_data;
    QTableView* m_rooms;
    QTableView* m_tables;
    FieldColumnsModel* m_roomColumns;
    FieldColumnsModel* m_tableColumns;
    bool m_opened = false;
};

} // namespace lumo::client
