#pragma once

#include "client/session/batch.h"

#include <QString>

namespace lumo::client {

class ClientDataSet;
class ServerConnection;

// Document numbers: prefix + yyyy + MM + a running number per month, padded to four digits
// (five for prefix "X"); a month past 9999 keeps counting with more digits, never starting over.
// The counter row in MaxBillNo is keyed counterTable + yyyy + MM and holds the next number.
// Drawing a number is one server transaction, so two workstations never get the same one.
// A preview leaves an existing counter alone; a missing one is created at 1 so that the next
// drawing issues the previewed number.
QString nextBillNo(ServerConnection& connection, const QString& prefix, const QString& date,
                   const QString& counterTable, bool preview);

// A number drawn inside the batch of the action that uses it, so that an action refused half-way
// draws none: `draw` advances the counter and returns the issued number (the first result's only
// row); `numberSql` and `numberParams` stand for the same number, as the client formats it, in
// the batch's later statements.
struct BillNumberDraw {
    BatchStatement draw;
    QString numberSql;
    QVariantList numberParams;
};
BillNumberDraw billNumberDraw(const QString& prefix, const QString& date, const QString& counterTable);
// The number `draw` returned, as nextBillNo gives it.
QString drawnBillNo(const QString& prefix, const QString& date, const QString& counterTable,
                    const QList<BatchResult>& results);

// The form the windows call: the work dataset lends its connection. Errors are thrown.
void NextBillNo(const QString& prefix, const QString& date, const QString& counterTable, QString* result, bool preview,
                ClientDataSet& work);

} // namespace lumo::client
