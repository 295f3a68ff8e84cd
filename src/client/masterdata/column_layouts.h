#pragma once

#include <QList>
#include <QString>

namespace lumo::client {

class ServerConnection;

// One row of a window's saved column layout (TableColumns).
struct ColumnLayout {
    QString field;
    QString caption;
    int width = 0;
    bool shown = true;   // on screen
    bool printed = true; // in print and export
    int position = 1;    // 1-based
};

// The layout saved for a table, in position order; empty when none is saved.
QList<ColumnLayout> loadColumnLayout(ServerConnection& connection, const QString& tableName);

// "恢复": forgets the column layout saved for a table, so its window shows the default again.
// A refusal throws with the server's message.
void resetColumnLayout(ServerConnection& connection, const QString& tableName);

} // namespace lumo::client
