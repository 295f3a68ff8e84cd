#pragma once

#include <QList>
#include <QString>
#include <QVariantList>

namespace lumo::client {

class ServerConnection;

struct BatchStatement {
    QString sql;
    QVariantList params;
};

struct BatchResult {
    qint64 rowsAffected = 0;
    QList<QVariantList> rows;
};

// Runs the statements in one server transaction, all or nothing; one result per statement.
// Throws ServerError for anything the server refused.
QList<BatchResult> executeBatch(ServerConnection& connection, const QList<BatchStatement>& statements);

} // namespace lumo::client
