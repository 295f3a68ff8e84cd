/*
 * Builds and runs the guarded batches that move bills between dining tables: changing a table,
 * merging two bills, splitting a linked table off its bill, moving one dish line to another
 * table's bill, and the take-away header. Tables linked on a bill share its DJBH, and MasterBH
 * names the main table. Each batch starts with requireCondition checks that re-read table and bill
 * state inside the transaction, then the changes; moveRefusalMessage maps a refusal reason to
 * text. The read-only lookups go through openFirstPacket on the pTmp provider instead.
 */
#include "client/frontdesk/tables/store/table_moves.h"

#include "client/frontdesk/tables/store/states.h"
#include "client/session/bill_number.h"
#include "client/session/provider_calls.h"
#include "client/session/server_connection.h"

namespace lumo::client {

namespace {

// The table still carries the open bill the dialog saw.
BatchStatement requireSourceUnchanged(const QString& table, const QString& billNo)
{
    // The table must be occupied under this bill number, and the header's status, with null read
    // as empty, must equal BillOpen.
    return requireCondition(
        QStringLiteral("EXISTS (SELECT 1 FROM CY_HouseTable WHERE BH = ? AND Status = ? AND DJBH = ?) "
                       "AND EXISTS (SELECT 1 FROM CY_KDZB WHERE DJBH = ? AND ifnull(Status, '') = ?)"),
        {table, tables::TableOccupied, billNo, billNo, tables::BillOpen}, kSourceChangedReason);
}

// The occupied table carries an open bill (its own now, whatever the dialog saw).
BatchStatement requireTargetOpen(const QString& table)
{
    // The target is joined to its header through the table's DJBH, so it is checked against
    // whatever bill it holds now.
    return requireCondition(QStringLiteral("EXISTS (SELECT 1 FROM CY_HouseTable t INNER JOIN CY_KDZB z ON "
                                           "z.DJBH = t.DJBH WHERE t.BH = ? AND t.Status = ? AND "
                                           "ifnull(z.Status, '') = ?)"),
                            {table, tables::TableOccupied, tables::BillOpen}, kTargetNotOpenReason);
}

// The number of tables on a bill, bound to the bill number: 1 when the table is alone, more than 1
// when linked.
const QString kTablesOfBill = QStringLiteral("(SELECT count(*) FROM CY_HouseTable WHERE DJBH = ?)");

} // namespace

QList<BatchStatement> tableChangeStatements(const TableChange& c)
{
    // The source is freed last. The line move's count and the MasterBH subquery both read the
    // source while it still holds the bill. If the target joined the bill first, a lone bill would
    // count 2, and only the lines with CTBH equal to the source would move. MasterBH: moving main
    // A1 of A1,A2 to B5 makes B5 its own main, and A2 and the header follow to B5. Moving A2 to B6
    // leaves B6 pointing at A1.
    return {
        requireSourceUnchanged(c.from, c.billNo),
        requireCondition(QStringLiteral("EXISTS (SELECT 1 FROM CY_HouseTable WHERE BH = ? AND Status = ?)"),
                         {c.to, tables::TableFree}, kTargetNotFreeReason),
        // Alone on its bill the table takes every line along; linked, only those served to it.
        {QStringLiteral("UPDATE CY_KD SET CTBH = ? WHERE DJBH = ? AND (CTBH = ? OR %1 = 1)").arg(kTablesOfBill),
         {c.to, c.billNo, c.from, c.billNo}},
        {QStringLiteral("UPDATE CY_HouseTable SET Status = ?, DJBH = ?, MasterBH = (SELECT CASE WHEN "
                        "ifnull(MasterBH, '') IN ('', ?) THEN ? ELSE MasterBH END FROM CY_HouseTable WHERE BH = ?) "
                        "WHERE BH = ?"),
         {tables::TableOccupied, c.billNo, c.from, c.to, c.from, c.to}},
        // The main table moved: its partners and the header follow it.
        {QStringLiteral("UPDATE CY_HouseTable SET MasterBH = ? WHERE DJBH = ? AND MasterBH = ?"),
         {c.to, c.billNo, c.from}},
        {QStringLiteral("UPDATE CY_KDZB SET CTBH = ? WHERE DJBH = ? AND CTBH = ?"), {c.to, c.billNo, c.from}},
        {QStringLiteral("UPDATE CY_HouseTable SET Status = ?, DJBH = '', MasterBH = '' WHERE BH = ?"),
         {tables::TableFree, c.from}},
    };
}

QList<BatchStatement> billMergeStatements(const BillMerge& m)
{
    // The checks, in order: the source is unchanged, it is alone on its bill, the bills differ,
    // the target table holds targetBill, and that bill is open.
    return {
        requireSourceUnchanged(m.table, m.billNo),
        requireCondition(kTablesOfBill + QStringLiteral(" = 1"), {m.billNo}, kLinkedReason),
        requireCondition(QStringLiteral("? <> ?"), {m.targetBill, m.billNo}, kSameBillReason),
        requireCondition(QStringLiteral("EXISTS (SELECT 1 FROM CY_HouseTable WHERE BH = ? AND DJBH = ?)"),
                         {m.targetTable, m.targetBill}, kTargetNotOpenReason),
        requireTargetOpen(m.targetTable),
        // Every line of the bill, whichever table it was served at: nothing is left without a header.
        {QStringLiteral("UPDATE CY_KD SET DJBH = ? WHERE DJBH = ?"), {m.targetBill, m.billNo}},
        {QStringLiteral("DELETE FROM CY_KDZB WHERE DJBH = ?"), {m.billNo}},
        {QStringLiteral("UPDATE CY_HouseTable SET DJBH = ?, MasterBH = (SELECT coalesce(nullif(MasterBH, ''), BH) "
                        "FROM CY_HouseTable WHERE BH = ?) WHERE BH = ?"),
         {m.targetBill, m.targetTable, m.table}},
    };
}

namespace {

// The split's statements with the new bill's number written as `newBill` (SQL standing for one
// value) bound to `newBillParams`; it is the first placeholder of each statement that names it.
QList<BatchStatement> splitStatements(const BillSplit& s, const QString& newBill, const QVariantList& newBillParams)
{
    // The lowest table number still on the old bill. It is evaluated after the split table has
    // moved to the new bill, so that table is never chosen.
    const QString firstRemaining = QStringLiteral("(SELECT min(BH) FROM CY_HouseTable WHERE DJBH = ?)");
    const auto numbered = [&](const QString& sql, const QVariantList& rest) {
        // newBillParams go first because %1 is the first placeholder in each statement that uses
        // this helper.
        return BatchStatement{sql.arg(newBill), newBillParams + rest};
    };
    // The split creates a new header, moves the lines served at this table, and makes the table
    // its own main on the new bill. The last two statements re-point the remaining tables and the
    // old header only when the split table was their main.
    return {
        requireSourceUnchanged(s.table, s.billNo),
        requireCondition(kTablesOfBill + QStringLiteral(" > 1"), {s.billNo}, kNotLinkedReason),
        numbered(QStringLiteral("INSERT INTO CY_KDZB (DJBH, RQ, CTBH, JSR) VALUES (%1, ?, ?, ?)"),
                 {s.openedAt, s.table, s.operatorName}),
        numbered(QStringLiteral("UPDATE CY_KD SET DJBH = %1 WHERE DJBH = ? AND CTBH = ?"), {s.billNo, s.table}),
        numbered(QStringLiteral("UPDATE CY_HouseTable SET DJBH = %1, MasterBH = ? WHERE BH = ?"), {s.table, s.table}),
        // The main table left: the tables that stay, and the old header, name the first of them.
        {QStringLiteral("UPDATE CY_HouseTable SET MasterBH = %1 WHERE DJBH = ? AND MasterBH = ?").arg(firstRemaining),
         {s.billNo, s.billNo, s.table}},
        {QStringLiteral("UPDATE CY_KDZB SET CTBH = %1 WHERE DJBH = ? AND CTBH = ?").arg(firstRemaining),
         {s.billNo, s.billNo, s.table}},
    };
}

} // namespace

QList<BatchStatement> billSplitStatements(const BillSplit& s)
{
    // The caller's own number binds to a plain placeholder.
    return splitStatements(s, QStringLiteral("?"), {s.newBill});
}

QList<BatchStatement> numberedSplitStatements(const BillSplit& s)
{
    // The draw comes first, and its number is bound as SQL inside the same transaction.
    // drawnBillNo then reads it from the batch results.
    const BillNumberDraw number = billNumberDraw(QStringLiteral("CY"), s.openedAt, QStringLiteral("CYKD"));
    return QList<BatchStatement>{number.draw} + splitStatements(s, number.numberSql, number.numberParams);
}

QList<BatchStatement> dishTransferStatements(const DishTransfer& t)
{
    const QString targetBill = QStringLiteral("(SELECT DJBH FROM CY_HouseTable WHERE BH = ?)");
    // The checks: the line is still on this bill and the bill is open, the target holds an open
    // bill, and that bill is another one. RETURNING DJBH gives the bill the line moved to.
    return {
        requireCondition(QStringLiteral("EXISTS (SELECT 1 FROM CY_KD WHERE ID = ? AND DJBH = ?) AND EXISTS "
                                        "(SELECT 1 FROM CY_KDZB WHERE DJBH = ? AND ifnull(Status, '') = ?)"),
                         {t.lineId, t.billNo, t.billNo, tables::BillOpen}, kLineGoneReason),
        requireTargetOpen(t.targetTable),
        requireCondition(targetBill + QStringLiteral(" <> ?"), {t.targetTable, t.billNo}, kSameBillReason),
        {QStringLiteral("UPDATE CY_KD SET DJBH = %1 WHERE ID = ? AND DJBH = ? RETURNING DJBH").arg(targetBill),
         {t.targetTable, t.lineId, t.billNo}},
    };
}

void changeTable(ServerConnection& connection, const TableChange& change)
{
    runBatch(connection, tableChangeStatements(change));
}

void mergeBills(ServerConnection& connection, const BillMerge& merge)
{
    runBatch(connection, billMergeStatements(merge));
}

void splitBill(ServerConnection& connection, const BillSplit& split)
{
    runBatch(connection, billSplitStatements(split));
}

QString splitBillNumbered(ServerConnection& connection, const BillSplit& split)
{
    return drawnBillNo(QStringLiteral("CY"), split.openedAt, QStringLiteral("CYKD"),
                       runBatch(connection, numberedSplitStatements(split)));
}

QString transferDish(ServerConnection& connection, const DishTransfer& transfer)
{
    const QList<BatchResult> results = runBatch(connection, dishTransferStatements(transfer));
    const BatchResult& moved = results.last();
    // The last result is the update; with no row returned, the result is an empty string.
    return moved.rows.isEmpty() ? QString() : moved.rows.first().value(0).toString();
}

QString moveRefusalMessage(const QString& reason)
{
    if (reason == kSourceChangedReason)
        return QStringLiteral("当前餐台的账单已被其他工作站修改，本次操作未保存！请刷新台位后重试。");
    if (reason == kTargetNotFreeReason)
        return QStringLiteral("目标餐台不存在或处于非空闲状态！");
    if (reason == kTargetNotOpenReason)
        return QStringLiteral("目标餐台不存在或未开单（或其账单已结账）！");
    if (reason == kSameBillReason)
        return QStringLiteral("目标餐台与当前餐台属于同一账单！");
    if (reason == kLinkedReason)
        return QStringLiteral("此餐台已联单，不能合并账单！");
    if (reason == kNotLinkedReason)
        return QStringLiteral("该餐台未联单，不能拆分账单！");
    if (reason == kLineGoneReason)
        return QStringLiteral("该菜品已不在本账单中或账单已结账，本次转台未保存！");
    // Any other reason is passed through as it is.
    return reason;
}

namespace {

QList<QVariantList> queryRows(ServerConnection& connection, const QString& sql, const QVariantList& params)
{
    OpenRequest query;
    query.provider = QStringLiteral("pTmp");
    query.commandText = sql;
    query.params = params;
    return openFirstPacket(connection, query).rows.toList();
}

} // namespace

QString findTableInState(ServerConnection& connection, const QString& typed, const QString& state)
{
    const QList<QVariantList> rows =
        queryRows(connection, QStringLiteral("select BH from CY_HouseTable where Status = ? and BH = ?"),
                  {state, typed.trimmed()});
    // The typed number is trimmed. If no table in that state has the number, the result is an
    // empty string.
    return rows.isEmpty() ? QString() : rows.first().value(0).toString();
}

bool billIsLinked(ServerConnection& connection, const QString& billNo)
{
    const QList<QVariantList> rows =
        queryRows(connection, QStringLiteral("select count(*) from CY_HouseTable where DJBH = ?"), {billNo});
    // An empty bill number gives false whatever the count, since many free tables share an empty
    // DJBH.
    return !billNo.isEmpty() && !rows.isEmpty() && rows.first().value(0).toLongLong() > 1;
}

QList<MergeCandidate> mergeCandidates(ServerConnection& connection, const QString& currentTable)
{
    QList<MergeCandidate> candidates;
    const QList<QVariantList> rows =
        queryRows(connection,
                  QStringLiteral("select a.bh, a.djbh, a.masterbh, b.mc from CY_HouseTable a inner join CY_House b "
                                 "on a.HouseID = b.id where a.status = ? and a.bh <> ? order by b.id, a.bh"),
                  {tables::TableOccupied, currentTable});
    // The fields are taken by position, in the select's column order; the current table is left
    // out, and the list runs by room and then by table number.
    for (const QVariantList& row : rows)
        candidates.append(
            {row.value(0).toString(), row.value(1).toString(), row.value(2).toString(), row.value(3).toString()});
    return candidates;
}

QList<BatchStatement> takeAwayHeaderStatements(const QString& billNo, const QString& openedAt,
                                               const QString& operatorName)
{
    // INSERT…SELECT with NOT EXISTS adds a header only when none has this number, so a repeated
    // call inserts nothing. TakeAwayTable stands in as the header's table.
    return {{QStringLiteral("INSERT INTO CY_KDZB (DJBH, RQ, CTBH, JSR) SELECT ?, ?, ?, ? "
                            "WHERE NOT EXISTS (SELECT 1 FROM CY_KDZB WHERE DJBH = ?)"),
             {billNo, openedAt, TakeAwayTable, operatorName, billNo}}};
}

QList<BatchStatement> dropTakeAwayStatements(const QString& billNo)
{
    // The lines are deleted unless a header for the bill has a status other than open. The header
    // is deleted only while it is open. A settled bill keeps both its lines and its header.
    return {
        {QStringLiteral("DELETE FROM CY_KD WHERE DJBH = ? AND NOT EXISTS (SELECT 1 FROM CY_KDZB WHERE DJBH = ? "
                        "AND ifnull(Status, '') <> ?)"),
         {billNo, billNo, tables::BillOpen}},
        {QStringLiteral("DELETE FROM CY_KDZB WHERE DJBH = ? AND ifnull(Status, '') = ?"), {billNo, tables::BillOpen}},
    };
}

} // namespace lumo::client
