#pragma once

#include "client/session/guarded_batch.h"

#include <QString>
#include <QStringList>
#include <QVariant>

namespace lumo::client {

class ServerConnection;

// What "确定" of the open-table dialog writes: the bill header and every table of the bill.
struct BillOpening {
    QString billNo;
    bool newBill = true; // false: the header exists and is only edited
    QString openedAt;    // RQ, the server's "YYYY-MM-DD HH:MM:SS"
    QString mainTable;
    QStringList tables; // every table of the bill, the main one included
    QVariant guests;    // BKSL; null when not entered
    QString waiter;
    QString note;
    QString operatorName; // JSR
};

inline const QString kTableTakenReason = QStringLiteral("table-taken");

// One transaction: the header, the booking of a reserved main table taken up, then each table set
// occupied with this bill, but only while it is still free or reserved (another workstation may
// have opened it meanwhile), and a check that every table took the bill; otherwise nothing is
// written.
QList<BatchStatement> billOpeningStatements(const BillOpening& opening);
// Throws BatchRefused(kTableTakenReason) when a table was taken, ServerError otherwise.
void openBill(ServerConnection& connection, const BillOpening& opening);

// Shown when an opening was refused because a table is no longer free.
QString tableTakenMessage();

// "CY" + yyyy + MM + running number, from the counter "CYKD" + yyyy + MM (the counter advances).
QString newBillNumber(ServerConnection& connection, const QString& openedAt);

} // namespace lumo::client
