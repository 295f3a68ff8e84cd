#pragma once

#include "client/session/guarded_batch.h"

#include <QString>

namespace lumo::client {

class ServerConnection;

// Moving a party, merging and splitting bills, and moving one dish. Each is one transaction that
// first checks the states the dialog saw (another workstation may have acted since) and whether
// a table is linked, read from the tables carrying the bill rather than from the board.

inline const QString kSourceChangedReason = QStringLiteral("source-changed");
inline const QString kTargetNotFreeReason = QStringLiteral("target-not-free");
inline const QString kTargetNotOpenReason = QStringLiteral("target-not-open");
inline const QString kSameBillReason = QStringLiteral("same-bill");
inline const QString kLinkedReason = QStringLiteral("linked");
inline const QString kNotLinkedReason = QStringLiteral("not-linked");
inline const QString kLineGoneReason = QStringLiteral("line-gone");

// "房台更换": the party at `from` (on `billNo`) moves to the free table `to`. A table alone on its
// bill takes every line and the header along; a linked table takes its own lines, and when it was
// the main table its partners and the header follow it to the new number.
struct TableChange {
    QString billNo;
    QString from;
    QString to;
};
QList<BatchStatement> tableChangeStatements(const TableChange& change);

// "合并账单": the table alone on its bill joins the open bill of another table; all its lines go
// along and its own header is removed.
struct BillMerge {
    QString table;
    QString billNo;
    QString targetTable;
    QString targetBill;
};
QList<BatchStatement> billMergeStatements(const BillMerge& merge);

// "拆分账单": a linked table leaves its bill with its own lines under a new header. When it was the
// main table, the remaining tables and the old header name the first remaining table instead.
struct BillSplit {
    QString table;
    QString billNo;
    QString newBill;
    QString openedAt; // RQ of the new header
    QString operatorName;
};
QList<BatchStatement> billSplitStatements(const BillSplit& split);
// The same split with the new bill's number drawn in its own transaction (`newBill` unused), so
// that a refused split draws no number: the counter's statement first, then the split's.
QList<BatchStatement> numberedSplitStatements(const BillSplit& split);

// "菜品转台": one saved line of an open bill goes to the open bill of another occupied table, the
// one that table carries now. The line keeps the table it was served at.
struct DishTransfer {
    qint64 lineId = 0;
    QString billNo;
    QString targetTable;
};
QList<BatchStatement> dishTransferStatements(const DishTransfer& transfer);

// Run the batches above. Throw BatchRefused (reasons above) or ServerError; nothing is written then.
void changeTable(ServerConnection& connection, const TableChange& change);
void mergeBills(ServerConnection& connection, const BillMerge& merge);
void splitBill(ServerConnection& connection, const BillSplit& split);
// Splits under a new number of `split.openedAt`'s month, drawn with the split; returns it.
QString splitBillNumbered(ServerConnection& connection, const BillSplit& split);
// The bill the dish went to.
QString transferDish(ServerConnection& connection, const DishTransfer& transfer);

QString moveRefusalMessage(const QString& reason);

// The stored number of table `typed` (any letter case) while it is in `state`; empty when there
// is no such table in that state. The dialogs' check before they close.
QString findTableInState(ServerConnection& connection, const QString& typed, const QString& state);
// Whether the bill is carried by more than one table.
bool billIsLinked(ServerConnection& connection, const QString& billNo);

// The tables a bill may be merged into: every other occupied table, by room and number.
struct MergeCandidate {
    QString bh;
    QString djbh;
    QString masterBH;
    QString room;
};
QList<MergeCandidate> mergeCandidates(ServerConnection& connection, const QString& currentTable);

// A sale with no table: its header carries this word as the table.
inline const QString TakeAwayTable = QStringLiteral("外卖");

// The take-away header, written once (a second save finds it and adds nothing).
QList<BatchStatement> takeAwayHeaderStatements(const QString& billNo, const QString& openedAt,
                                               const QString& operatorName);
// A take-away that was not settled: its header and lines go together; a settled one is kept.
QList<BatchStatement> dropTakeAwayStatements(const QString& billNo);

} // namespace lumo::client
