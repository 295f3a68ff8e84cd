#pragma once

#include <QString>
#include <QStringList>

namespace lumo::client {

class ServerConnection;

// The database side of room and table setup. Deletes are refused for a room or table that
// carries an open bill, and the refusal is decided inside the deleting transaction, so a
// bill opened at another desk meanwhile cannot lose its table.
class RoomSetup {
public:
    explicit RoomSetup(ServerConnection& connection)
        : m_connection(connection)
    {
    }

    enum class Outcome { Deleted, OpenBill, NotFound };
    struct DeleteResult {
        Outcome outcome = Outcome::NotFound;
        QStringList openTables; // numbers of the tables whose open bill stopped the delete
    };

    // The room and every table of it, in one transaction.
    DeleteResult deleteRoom(qint64 roomId);
    DeleteResult deleteTable(qint64 tableId);

    // Another table (not tableId) already has this number.
    bool tableCodeTaken(const QString& bh, qint64 tableId);

    static QString refusalText(const DeleteResult& result, bool room);

private:
    QStringList openTables(const QString& where, qint64 key);

    ServerConnection& m_connection;
};

} // namespace lumo::client
