/*
 * Turns documents, each a master row and line rows held as QVariantMaps, into SQL batches for
 * saving and deleting, and reads documents, lists and settlement candidates back through readRows.
 * Every write is a list of BatchStatement sent through runBatch. Guards built with
 * requireCondition come before the changes they protect; a refused guard raises BatchRefused,
 * which is rethrown as DocumentRefused with the same reason. Saving checks the document locally
 * first, then draws a number, writes master and lines, recomputes the total and selects back ID
 * and number. auditDocument and unauditDocument call server operations; auditStatements and
 * unauditStatements build the batches that describe those steps. PaymentAmounts keeps settled,
 * paid, discount and rate consistent to the cent.
 */
#include "client/documents/store/document_store.h"

#include "client/session/client_dataset.h"
#include "client/session/data_helpers.h"
#include "client/session/guarded_batch.h"
#include "client/session/server_connection.h"
#include "common/protocol.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

#include <cmath>

namespace lumo::client::documents {

QString texts::fieldMissing(const QString& label)
{
    return QStringLiteral("'%1'未录入, 请继续录入!").arg(label);
}

QString texts::lineWithoutGoods(int lineNumber)
{
    return QStringLiteral("明细的第%1行货品编号为空，不能保存！").arg(lineNumber);
}

// A single-level setup shows a plain "审核". Otherwise the step picks a numeral clamped to 1..10, so
// step 2 gives "二审" and step 0 gives "一审".
QString texts::auditButtonCaption(int step, int levels)
{
    if (levels <= 1)
        return QStringLiteral("审核");
    static const QStringList numerals = {
        QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"), QStringLiteral("四"), QStringLiteral("五"),
        QStringLiteral("六"), QStringLiteral("七"), QStringLiteral("八"), QStringLiteral("九"), QStringLiteral("十")};
    return numerals.value(qBound(1, step, 10) - 1) + QStringLiteral("审");
}

// The QString is kept next to what(), so callers get the message back without converting it from
// std::string.
DocumentRefused::DocumentRefused(const QString& message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{
}

namespace {

// The company's number of audit steps, read where it is used so that a changed setting counts
// at once; levels outside 1..10 are clamped.
const QString kLevels =
    QStringLiteral("COALESCE((SELECT min(max(COALESCE(fAuditNum, 1), 1), 10) FROM CompanyInfo LIMIT 1), 1)");
// A non-zero fIsFSCK turns on the negative-stock checks; without a CompanyInfo row it counts as 0.
const QString kForbidsNegative = QStringLiteral("COALESCE((SELECT fIsFSCK FROM CompanyInfo LIMIT 1), 0) <> 0");

// Column names are matched ignoring case throughout, so "djbh" and "DJBH" name the same column.
bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Only plain identifiers pass, so a key can never carry other SQL into the column lists built from
// map keys. "aMC" and "cJE" are rejected as joined or calculated, while "a" or "aa" pass. Reserved
// names are rejected ignoring case.
bool isTableColumn(const QString& name, const QStringList& reserved)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_]*$"));
    if (!identifier.match(name).hasMatch())
        return false;
    // aXX joined from another table, cXX calculated.
    if (name.size() > 1 && (name[0] == QLatin1Char('a') || name[0] == QLatin1Char('c')) && name[1].isUpper())
        return false;
    for (const QString& r : reserved) {
        if (sameName(r, name))
            return false;
    }
    return true;
}

// Dates are sent as ISO text. A date-time at midnight is sent as a date alone: 2025-03-01 00:00
// gives "2025-03-01", while other times keep hours, minutes and seconds.
QVariant wireValue(const QVariant& value)
{
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().toString(Qt::ISODate);
    if (value.typeId() == QMetaType::QDateTime) {
        const QDateTime at = value.toDateTime();
        return at.time() == QTime(0, 0) ? at.date().toString(Qt::ISODate)
                                        : at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    return value;
}

QString dateText(const QVariant& value)
{
    // The first ten characters are the date part. A null or empty value gives an empty string,
    // which checkDocument treats as a missing date.
    return wireValue(value).toString().left(10);
}

// A numeric zero counts as empty, so an ID of 0 counts as not entered. Text is empty when blank or
// when it is a plain number equal to zero, such as "0", "0.00" or "-0"; "abc" is not empty.
bool isEmptyValue(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return true;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return value.toDouble() == 0.0;
    default:
        return value.toString().trimmed().isEmpty() ||
               (value.canConvert<double>() && value.toString().toDouble() == 0.0 &&
                value.toString().contains(QRegularExpression(QStringLiteral("^[-+]?[0-9.]+$"))));
    }
}

QVariant valueOf(const QVariantMap& row, const QString& column)
{
    // Returns the first key in map order that matches ignoring case, or an invalid QVariant when
    // none does.
    for (auto it = row.cbegin(); it != row.cend(); ++it) {
        if (sameName(it.key(), column))
            return it.value();
    }
    return {};
}

void setValue(QVariantMap& row, const QString& column, const QVariant& value)
{
    // Overwrites the first case-insensitive match, so a key that differs only in case is not added
    // twice.
    for (auto it = row.begin(); it != row.end(); ++it) {
        if (sameName(it.key(), column)) {
            it.value() = value;
            return;
        }
    }
    row.insert(column, value);
}

void removeValue(QVariantMap& row, const QString& column)
{
    // Removes every case-insensitive match, not just the first.
    for (auto it = row.begin(); it != row.end();) {
        if (sameName(it.key(), column))
            it = row.erase(it);
        else
            ++it;
    }
}

// Empty posting members become SQL NULL in the ledger insert.
QString orNull(const QString& expression)
{
    return expression.isEmpty() ? QStringLiteral("NULL") : expression;
}

// The optional join goes after the master/line join, e.g. the type table of other stock changes.
QString fromMasterAndLines(const DocumentKind& kind, const QString& join)
{
    return QStringLiteral(" FROM %1 M JOIN %2 D ON M.ID = D.ZBID%3").arg(kind.masterTable, kind.lineTable, join);
}

// Goods and warehouses whose stock this document moves in direction `sign` (+1 in, -1 out).
QString movedPairs(const DocumentKind& kind, int sign, QVariantList& params, qint64 id)
{
    // One SELECT per posting: the sign of flag times quantity picks the lines moving stock in or
    // out. An out posting with flag -1 and SL 5 gives -5 < 0, so its warehouse joins the "out"
    // pairs. Each part adds one ID parameter, matching the order of the placeholders.
    QStringList parts;
    for (const LedgerPosting& p : kind.postings) {
        parts << QStringLiteral("SELECT D.HPID AS HPID, %1 AS CKID%2 WHERE M.ID = ? AND (%3) * (%4) %5 0")
                     .arg(p.warehouse, fromMasterAndLines(kind, p.join), p.flag, p.quantity,
                          sign > 0 ? QStringLiteral(">") : QStringLiteral("<"));
        params << id;
    }
    return parts.join(QStringLiteral(" UNION "));
}

BatchStatement stockStaysNonNegative(const DocumentKind& kind, qint64 id, int sign, const QString& onlyWhen,
                                     const QVariantList& onlyWhenParams, const QString& reason)
{
    // onlyWhen's parameters come first because its text comes first in the condition.
    QVariantList params = onlyWhenParams;
    const QString pairs = movedPairs(kind, sign, params, id);
    // The guard passes when onlyWhen is false, when the company allows negative stock, or when no
    // moved goods/warehouse pair sums below -0.000001. The sum reads the ledger as it stands at
    // this point in the batch, so it checks stock after the change; the tolerance absorbs
    // floating-point sums.
    const QString condition =
        QStringLiteral("NOT (%1) OR NOT %2 OR NOT EXISTS (SELECT 1 FROM (%3) X WHERE (SELECT SUM(I.Flag * I.SL) "
                       "FROM Inv_ItemList I WHERE I.HPID = X.HPID AND I.CKID = X.CKID) < -0.000001)")
            .arg(onlyWhen.isEmpty() ? QStringLiteral("1") : onlyWhen, kForbidsNegative, pairs);
    return requireCondition(condition, params, reason);
}

QList<BatchStatement> balanceStatements(const DocumentKind& kind, qint64 id, int sign, const QString& levelCondition)
{
    if (!kind.balance)
        return {};
    const PartnerBalance& b = *kind.balance;
    // The master's amount counts only while levelCondition holds, otherwise 0. A receipt with JE
    // 1000 and XFJE 200 adds 800 to its supplier's GYS.QMJE at the last audit step.
    return {{QStringLiteral("UPDATE %1 SET %2 = COALESCE(%2, 0) + %3 * COALESCE((SELECT %4 FROM %5 M WHERE M.ID = ? "
                            "AND %6), 0) WHERE ID = (SELECT %7 FROM %5 WHERE ID = ?)")
                 .arg(b.table, b.column, QString::number(sign), b.amount, kind.masterTable, levelCondition,
                      b.partnerColumn),
             {id, id}}};
}

double cents(double value)
{
    // Rounds to two decimals with std::round, so halves go away from zero: 1.006 gives 1.01.
    return std::round(value * 100.0) / 100.0;
}

// What is still open on the source document S of a settlement (unsigned): its total less what was
// paid at once.
QString openOfSource(const SettlementLines& settles)
{
    return QStringLiteral("ABS(COALESCE(S.JE, 0)) - ABS(COALESCE(S.%1, 0))").arg(settles.paidAtOnce);
}

// Settlement lines may only name fully audited documents of the document's partner, and may never
// settle more than is open on them, counting every settling document (two workstations paying the
// same receipt at once cannot both take it).
BatchStatement settlementStaysWithinOpen(const DocumentKind& kind, const QString& idExpr, const QVariantList& idParams)
{
    // One subquery per source table finds the named number among fully audited documents of the
    // same partner. COALESCE takes the first source that yields a value, in the order of
    // settles.sources.
    const SettlementLines& settles = *kind.settles;
    QStringList open;
    QVariantList params;
    for (const SettledSource& source : settles.sources) {
        open << QStringLiteral("(SELECT %1 FROM %2 S WHERE S.DJBH = D.SRCBillNo AND S.%3 = (SELECT %3 FROM %4 WHERE "
                               "ID = D.ZBID) AND COALESCE(S.uFlag, 0) >= %5)")
                    .arg(openOfSource(settles), source.table, settles.partnerColumn, kind.masterTable, kLevels);
    }
    const QString openAmount = QStringLiteral("COALESCE(%1)").arg(open.join(QStringLiteral(", ")));
    params += idParams;
    // Refused when a line names a source that none of the subqueries finds, or when all settlement
    // lines naming that number, this document's new lines included, exceed its open amount by more
    // than 0.005. Example: open 800 with 500 already settled elsewhere and 350 on this line gives
    // 850 > 800.005, so the save is refused.
    return requireCondition(
        QStringLiteral("NOT EXISTS (SELECT 1 FROM %1 D WHERE D.ZBID = %2 AND COALESCE(D.SRCBillNo, '') <> '' AND "
                       "(%3 IS NULL OR (SELECT SUM(ABS(COALESCE(P.FKJE, 0))) FROM %1 P WHERE P.SRCBillNo = "
                       "D.SRCBillNo) > %3 + 0.005))")
            .arg(kind.lineTable, idExpr, openAmount),
        params, texts::overSettled);
}

// The server's refusal reason is passed on unchanged as the message.
void throwRefusal(const BatchRefused& refused)
{
    throw DocumentRefused(refused.reason());
}

} // namespace

QString checkDocument(const DocumentKind& kind, Document& document)
{
    // A non-zero amount needs a settlement method and an account. A zero amount clears both,
    // unless the rule requires an amount. In that case the method and account are checked first
    // and then the zero amount is refused.
    if (kind.settlement) {
        const SettlementRule& rule = *kind.settlement;
        const bool paid = !isEmptyValue(valueOf(document.master, rule.amountColumn));
        if (!paid && !rule.amountRequired) {
            setValue(document.master, QStringLiteral("SFKFSID"), 0);
            setValue(document.master, QStringLiteral("ZHID"), 0);
        } else {
            if (isEmptyValue(valueOf(document.master, QStringLiteral("SFKFSID"))))
                return texts::noSettlement;
            if (isEmptyValue(valueOf(document.master, QStringLiteral("ZHID"))))
                return texts::noAccount;
            if (!paid)
                return texts::zeroSettled;
        }
    }
    // The date must give a full "YYYY-MM-DD"; anything shorter, including a missing date, is
    // refused.
    if (dateText(valueOf(document.master, QStringLiteral("RQ"))).size() != 10)
        return texts::fieldMissing(QStringLiteral("日期"));
    for (const RequiredField& field : kind.required) {
        if (!isEmptyValue(valueOf(document.master, field.column)))
            continue;
        // A missing warehouse has its own message; other required fields use their label.
        return field.column == QLatin1String("CKID") ? texts::warehouseMissing : texts::fieldMissing(field.label);
    }
    // The first failing check wins, and an empty string means the document may be saved.
    if (kind.linesRequired && document.lines.isEmpty())
        return texts::noLines;
    if (!kind.lineKey.isEmpty()) {
        for (int i = 0; i < document.lines.size(); ++i) {
            if (isEmptyValue(valueOf(document.lines[i], kind.lineKey)))
                return texts::lineWithoutGoods(i + 1);
        }
    }
    return {};
}

QString counterKey(const DocumentKind& kind, const QString& date)
{
    // Prefix "CS" with date "2025-03-15" gives "CS202503". Kinds with an empty prefix share one
    // counter per month, such as "202503".
    return kind.prefix + date.left(4) + date.mid(5, 2);
}

QList<BatchStatement> saveStatements(const DocumentKind& kind, const Document& document)
{
    // ID, number, audit level and auditor are set by the store itself and never taken from the
    // master map.
    const QStringList masterReserved = {QStringLiteral("ID"), QStringLiteral("DJBH"), QStringLiteral("uFlag"),
                                        QStringLiteral("AuditName")};
    // Line columns the store fills itself: the master link, the line number and every copied
    // master field.
    QStringList lineReserved = {QStringLiteral("ZBID"), QStringLiteral("HH"), QStringLiteral("ID")};
    for (const auto& pair : kind.copyFields)
        lineReserved << pair.second;

    QList<BatchStatement> statements;
    const bool isNew = document.id <= 0;
    QVariantList idParams;
    // For a new document the later statements refer to it through MAX(ID). That holds because the
    // master INSERT before them gave it MAX(ID) + 1.
    const QString idExpr =
        isNew ? QStringLiteral("(SELECT MAX(ID) FROM %1)").arg(kind.masterTable) : QStringLiteral("?");
    if (!isNew)
        idParams << document.id;

    QStringList columns;
    QVariantList values;
    for (auto it = document.master.cbegin(); it != document.master.cend(); ++it) {
        // Keys that are not plain table columns, such as aXX display fields, are silently left out
        // of the save.
        if (isTableColumn(it.key(), masterReserved)) {
            columns << it.key();
            values << wireValue(it.value());
        }
    }

    if (isNew) {
        QString numberExpr = QStringLiteral("?");
        QVariantList numberParams{document.number};
        if (document.number.isEmpty()) {
            // Drawn here, in the transaction that saves the document: a counter row per prefix
            // and month holds the next number; past 9999 the number keeps its digits.
            const QString date = dateText(valueOf(document.master, QStringLiteral("RQ")));
            const QString key = counterKey(kind, date);
            // The first document of a month inserts MaxNo 2 and later ones raise it by 1; the
            // number used is MaxNo - 1. The first number is "0001", giving "CS2025030001". When
            // MaxNo - 1 reaches 10000 the number is "CS20250310000".
            statements.append({QStringLiteral("INSERT INTO MaxBillNo (TableName, MaxNo) VALUES (?, 2) "
                                              "ON CONFLICT(TableName) DO UPDATE SET MaxNo = "
                                              "max(ifnull(MaxNo, 0), 1) + 1"),
                               {key}});
            numberExpr = QStringLiteral("? || (SELECT CASE WHEN MaxNo - 1 > 9999 THEN CAST(MaxNo - 1 AS TEXT) "
                                        "ELSE substr('0000' || (MaxNo - 1), -4) END FROM MaxBillNo WHERE "
                                        "TableName = ?)");
            // The key is bound twice: once as the number's text prefix and once to find the
            // counter row.
            numberParams = {key, key};
        }
        QStringList placeholders;
        for (int i = 0; i < columns.size(); ++i)
            placeholders << QStringLiteral("?");
        // Number parameters go first because the DJBH expression comes before the column values in
        // the VALUES list.
        QVariantList params = numberParams;
        params += values;
        // The new master gets MAX(ID) + 1 as its ID (1 in an empty table) and starts unaudited at
        // uFlag 0.
        statements.append(
            {QStringLiteral("INSERT INTO %1 (ID, DJBH, uFlag%2) VALUES ((SELECT COALESCE(MAX(ID), 0) + 1 "
                            "FROM %1), %3, 0%4)")
                 .arg(kind.masterTable,
                      columns.isEmpty() ? QString() : QStringLiteral(", ") + columns.join(QStringLiteral(", ")),
                      numberExpr,
                      placeholders.isEmpty() ? QString()
                                             : QStringLiteral(", ") + placeholders.join(QStringLiteral(", "))),
             params});
    } else {
        // Saving an existing document is refused unless it is still at uFlag 0. Its lines are then
        // deleted and rewritten whole.
        statements.append(requireCondition(
            QStringLiteral("EXISTS (SELECT 1 FROM %1 WHERE ID = ? AND COALESCE(uFlag, 0) = 0)").arg(kind.masterTable),
            {document.id}, texts::savedAudited));
        if (!columns.isEmpty()) {
            QStringList sets;
            for (const QString& c : columns)
                sets << c + QStringLiteral(" = ?");
            QVariantList params = values;
            params << document.id;
            statements.append(
                {QStringLiteral("UPDATE %1 SET %2 WHERE ID = ?").arg(kind.masterTable, sets.join(QStringLiteral(", "))),
                 params});
        }
        statements.append({QStringLiteral("DELETE FROM %1 WHERE ZBID = ?").arg(kind.lineTable), {document.id}});
    }

    int lineNumber = 0;
    for (const QVariantMap& line : document.lines) {
        QStringList lineColumns{QStringLiteral("ZBID"), QStringLiteral("HH")};
        QStringList exprs{idExpr, QStringLiteral("?")};
        QVariantList params = idParams;
        // Line numbers HH are renumbered 1, 2, … in the order of document.lines.
        params << ++lineNumber;
        for (const auto& pair : kind.copyFields) {
            lineColumns << pair.second;
            // Copied fields are read from the master as just written; each subquery uses idExpr,
            // so each needs its own ID parameters.
            exprs << QStringLiteral("(SELECT %1 FROM %2 WHERE ID = %3)").arg(pair.first, kind.masterTable, idExpr);
            params += idParams;
        }
        for (auto it = line.cbegin(); it != line.cend(); ++it) {
            if (!isTableColumn(it.key(), lineReserved))
                continue;
            lineColumns << it.key();
            exprs << QStringLiteral("?");
            params << wireValue(it.value());
        }
        statements.append(
            {QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                 .arg(kind.lineTable, lineColumns.join(QStringLiteral(", ")), exprs.join(QStringLiteral(", "))),
             params});
    }

    // Runs after the lines are inserted, so this document's own lines count in the settled sum.
    if (kind.settles)
        statements.append(settlementStaysWithinOpen(kind, idExpr, idParams));

    // The total is always the lines' sum, worked out from the rows just written.
    QVariantList totalParams = idParams;
    // A document with no lines gets JE 0. A taxed line with DJ 10, SL 3 and NSL 13 contributes
    // 33.9.
    statements.append({QStringLiteral("UPDATE %1 SET JE = (SELECT round(COALESCE(SUM(%3), 0), 2) FROM %2 "
                                      "WHERE ZBID = %1.ID) WHERE ID = %4")
                           .arg(kind.masterTable, kind.lineTable, kind.lineAmount, idExpr),
                       totalParams});
    // This must stay the batch's last statement: saveDocument reads the ID and number from the
    // last result.
    statements.append(
        {QStringLiteral("SELECT ID, DJBH FROM %1 WHERE ID = %2").arg(kind.masterTable, idExpr), idParams});
    return statements;
}

SavedDocument saveDocument(ServerConnection& connection, const DocumentKind& kind, Document document)
{
    // Local checks run before anything is sent; checkDocument may also clear settlement fields in
    // this copy.
    const QString problem = checkDocument(kind, document);
    if (!problem.isEmpty())
        throw DocumentRefused(problem);
    QList<BatchResult> results;
    try {
        results = runBatch(connection, saveStatements(kind, document));
    } catch (const BatchRefused& refused) {
        throwRefusal(refused);
    }
    // With no row returned, value(0) gives an empty list, so the result is ID 0 and an empty
    // number.
    const QVariantList row = results.last().rows.value(0);
    return {row.value(0).toLongLong(), row.value(1).toString()};
}

QList<BatchStatement> deleteStatements(const DocumentKind& kind, qint64 id)
{
    // Deleting any audited document is refused. The master delete repeats the uFlag = 0 condition.
    return {requireCondition(QStringLiteral("NOT EXISTS (SELECT 1 FROM %1 WHERE ID = ? AND COALESCE(uFlag, 0) <> 0)")
                                 .arg(kind.masterTable),
                             {id}, texts::deleteAudited),
            {QStringLiteral("DELETE FROM %1 WHERE ZBID = ?").arg(kind.lineTable), {id}},
            {QStringLiteral("DELETE FROM %1 WHERE ID = ? AND COALESCE(uFlag, 0) = 0").arg(kind.masterTable), {id}}};
}

void deleteDocument(ServerConnection& connection, const DocumentKind& kind, qint64 id)
{
    try {
        runBatch(connection, deleteStatements(kind, id));
    } catch (const BatchRefused& refused) {
        throwRefusal(refused);
    }
}

QList<BatchStatement> auditStatements(const DocumentKind& kind, qint64 id, int fromLevel, const QString& auditor)
{
    const QString& m = kind.masterTable;
    // The level must still equal fromLevel, so a step taken elsewhere since loading is refused.
    // fromLevel must also be below the company's number of steps.
    QList<BatchStatement> statements{
        requireCondition(QStringLiteral("EXISTS (SELECT 1 FROM %1 WHERE ID = ? AND COALESCE(uFlag, 0) = ?)").arg(m),
                         {id, fromLevel}, texts::changedElsewhere),
        requireCondition(QStringLiteral("? < %1").arg(kLevels), {fromLevel}, texts::alreadyAudited)};
    if (kind.hasAuditName)
        statements.append(
            {QStringLiteral("UPDATE %1 SET uFlag = COALESCE(uFlag, 0) + 1, AuditName = ? WHERE ID = ?").arg(m),
             {auditor, id}});
    else
        statements.append({QStringLiteral("UPDATE %1 SET uFlag = COALESCE(uFlag, 0) + 1 WHERE ID = ?").arg(m), {id}});

    // Checked after the uFlag increment above, so postings and balance apply only on the step that
    // reaches the last level. With 2 levels, going from 0 to 1 posts nothing and going from 1 to 2
    // posts.
    const QString lastStep = QStringLiteral("M.uFlag = %1").arg(kLevels);
    for (const LedgerPosting& p : kind.postings) {
        // One ledger row per line and posting, dated by the line's RQ or else the master's. The
        // row's amount is the posted quantity times DJ.
        statements.append(
            {QStringLiteral("INSERT INTO Inv_ItemList (RQ, BillType, Flag, DJBH, HPID, HH, SL, DJ, JE, CustVendID, "
                            "Employee, CKID, F1) SELECT COALESCE(D.RQ, M.RQ), %1, %2, M.DJBH, D.HPID, D.HH, %3, D.DJ, "
                            "(%3) * D.DJ, %4, %5, %6, %7%8 WHERE M.ID = ? AND %9%10")
                 .arg(p.billType, p.flag, p.quantity, orNull(p.partner), orNull(p.employee), p.warehouse, orNull(p.f1),
                      fromMasterAndLines(kind, p.join), lastStep,
                      p.skipZeroQuantity ? QStringLiteral(" AND (%1) <> 0").arg(p.quantity) : QString()),
             {id}});
    }
    statements += balanceStatements(kind, id, 1, lastStep);
    if (!kind.postings.isEmpty()) {
        // Only goods moving out are checked, and only once the document is fully audited.
        statements.append(stockStaysNonNegative(
            kind, id, -1, QStringLiteral("(SELECT uFlag FROM %1 WHERE ID = ?) = %2").arg(m, kLevels), {id},
            texts::negativeStock));
    }
    // The final row is the document's new level.
    statements.append({QStringLiteral("SELECT uFlag FROM %1 WHERE ID = ?").arg(m), {id}});
    return statements;
}

namespace {

QCborMap documentStep(const DocumentKind& kind, qint64 id, int fromLevel)
{
    QCborMap args;
    args.insert(protocol::key::Document, kind.key);
    args.insert(protocol::key::DocumentId, id);
    args.insert(protocol::key::FromLevel, fromLevel);
    return args;
}

} // namespace

int auditDocument(ServerConnection& connection, const DocumentKind& kind, qint64 id, int fromLevel)
{
    try {
        // The server's reply carries the level the document reached.
        return int(callOperation(connection, protocol::op::AuditDocument, documentStep(kind, id, fromLevel))
                       .value(protocol::key::Level)
                       .toInteger());
    } catch (const BatchRefused& refused) {
        throwRefusal(refused);
    }
    return fromLevel;
}

QList<BatchStatement> unauditStatements(const DocumentKind& kind, qint64 id, int fromLevel)
{
    const QString& m = kind.masterTable;
    QList<BatchStatement> statements{
        requireCondition(QStringLiteral("EXISTS (SELECT 1 FROM %1 WHERE ID = ? AND COALESCE(uFlag, 0) = ?)").arg(m),
                         {id, fromLevel}, texts::changedElsewhere),
        requireCondition(QStringLiteral("? > 0"), {fromLevel}, texts::alreadyUnaudited)};
    // Reversed only for a document that was fully audited; this runs before uFlag is reset below.
    statements += balanceStatements(kind, id, -1, QStringLiteral("M.uFlag >= %1").arg(kLevels));
    if (!kind.postings.isEmpty()) {
        // Ledger rows are removed by document number. The stock that came in through this document
        // is then checked for negative stock.
        statements.append(
            {QStringLiteral("DELETE FROM Inv_ItemList WHERE DJBH = (SELECT DJBH FROM %1 WHERE ID = ?)").arg(m), {id}});
        statements.append(stockStaysNonNegative(kind, id, 1, QString(), {}, texts::negativeStockUnaudit));
    }
    // Unauditing returns the document to 0 from any level, not one step back.
    statements.append({QStringLiteral("UPDATE %1 SET uFlag = 0 WHERE ID = ?").arg(m), {id}});
    return statements;
}

void unauditDocument(ServerConnection& connection, const DocumentKind& kind, qint64 id, int fromLevel)
{
    try {
        callOperation(connection, protocol::op::UnauditDocument, documentStep(kind, id, fromLevel));
    } catch (const BatchRefused& refused) {
        throwRefusal(refused);
    }
}

Document copyDocument(const DocumentKind& kind, const Document& source, const QString& date, const QString& maker)
{
    // Removing ID, number and auditor makes saveDocument treat the copy as new and draw a fresh
    // number.
    Document copy;
    copy.master = source.master;
    for (const QString& c : {QStringLiteral("ID"), QStringLiteral("DJBH"), QStringLiteral("AuditName")})
        removeValue(copy.master, c);
    setValue(copy.master, QStringLiteral("RQ"), date);
    setValue(copy.master, QStringLiteral("uFlag"), 0);
    setValue(copy.master, QStringLiteral("CZY"), maker);
    if (kind.hasAuditName)
        setValue(copy.master, QStringLiteral("AuditName"), QString());
    // Lines lose their source references and master link; the rest of each line is copied as is.
    for (QVariantMap line : source.lines) {
        for (const QString& c :
             {QStringLiteral("SRCNO"), QStringLiteral("SRCSEQ"), QStringLiteral("ZBID"), QStringLiteral("DJBH")})
            removeValue(line, c);
        copy.lines.append(line);
    }
    return copy;
}

QString linesQuery(const DocumentKind& kind)
{
    // The joined display columns aBH, aPM and so on are skipped again on save by isTableColumn.
    if (kind.lineKey == QLatin1String("HPID"))
        return QStringLiteral("SELECT M.*, H.BH AS aBH, H.PM AS aPM, H.DW AS aDW, H.GG AS aGG FROM %1 M LEFT JOIN HP H "
                              "ON M.HPID = H.ID WHERE M.ZBID = ? ORDER BY M.HH")
            .arg(kind.lineTable);
    if (kind.lineKey == QLatin1String("SRZCLBID"))
        return QStringLiteral("SELECT M.*, L.BH AS aBH, L.MC AS aMC FROM %1 M LEFT JOIN SRZCLB L ON M.SRZCLBID = L.ID "
                              "WHERE M.ZBID = ? ORDER BY M.HH")
            .arg(kind.lineTable);
    return QStringLiteral("SELECT M.* FROM %1 M WHERE M.ZBID = ? ORDER BY M.HH").arg(kind.lineTable);
}

QList<QVariantMap> openSettlementLines(ServerConnection& connection, const DocumentKind& kind, const QVariant& partner,
                                       qint64 excludeId)
{
    if (!kind.settles)
        return {};
    const SettlementLines& settles = *kind.settles;
    // Counts what other documents settled, leaving out the document being edited, so its own lines
    // do not reduce what it may settle.
    const QString settled =
        QStringLiteral("COALESCE((SELECT SUM(ABS(COALESCE(P.FKJE, 0))) FROM %1 P WHERE P.SRCBillNo = S.DJBH AND "
                       "P.ZBID <> ?), 0)")
            .arg(kind.lineTable);
    // In the order of the sources (returns first, so that what they give back is spread over the
    // receipts), then by date and number.
    QStringList parts;
    QVariantList params;
    for (int i = 0; i < settles.sources.size(); ++i) {
        const SettledSource& source = settles.sources[i];
        // JE and YFJE carry the source's sign, and YFJE adds what was paid at once to what was
        // settled elsewhere. A receipt with JE 1000, XFJE 200 and 300 settled elsewhere gives JE
        // 1000 and YFJE 500, open 500. Only rows still open after rounding are listed.
        parts << QStringLiteral("SELECT %8 AS aOrder, S.ID AS DDID, S.DJBH AS SRCBillNo, S.DJBH AS SRCNO, S.RQ AS "
                                "SRCRQ, %1 * ABS(COALESCE(S.JE, 0)) AS JE, %1 * (ABS(COALESCE(S.%2, 0)) + %3) AS YFJE "
                                "FROM %4 S WHERE S.%5 = ? AND COALESCE(S.uFlag, 0) >= %6 AND round(%7 - %3, 2) > 0")
                     .arg(QString::number(source.sign), settles.paidAtOnce, settled, source.table,
                          settles.partnerColumn, kLevels, openOfSource(settles), QString::number(i));
        // Three parameters per part, in placeholder order: the excluded ID in the YFJE subquery,
        // the partner, and the excluded ID in the WHERE.
        params << excludeId << partner << excludeId;
    }
    return readRows(connection,
                    QStringLiteral("SELECT * FROM (%1) ORDER BY aOrder, SRCRQ, SRCBillNo")
                        .arg(parts.join(QStringLiteral(" UNION ALL "))),
                    params);
}

QList<QVariantMap> settlementHistory(ServerConnection& connection, const DocumentKind& settling, const QString& number)
{
    // Every non-zero settlement line that names this number, with its settling document's number,
    // date and total.
    return readRows(connection,
                    QStringLiteral("SELECT Z.DJBH, Z.RQ, Z.YFJE AS ZJE, M.FKJE AS BCJE FROM %1 Z, %2 M WHERE Z.ID = "
                                   "M.ZBID AND COALESCE(M.FKJE, 0) <> 0 AND M.SRCBillNo = ? ORDER BY Z.DJBH")
                        .arg(settling.masterTable, settling.lineTable),
                    {number});
}

// Lines take their share in list order. A return's negative open adds back to what is left: amount
// 500 over a return of -100 and receipts of 400 and 300 gives -100, 400 and 200, and any further
// lines get 0.
void allocateSettlement(QList<QVariantMap>& lines, double amount)
{
    double left = cents(amount);
    for (QVariantMap& line : lines) {
        const double open =
            cents(line.value(QStringLiteral("JE")).toDouble() - line.value(QStringLiteral("YFJE")).toDouble());
        const double share = open > left ? left : open;
        line.insert(QStringLiteral("FKJE"), share);
        left = cents(left - share);
    }
}

void PaymentAmounts::settledChanged()
{
    // Settled 200 at rate 95 gives paid 190 and discount 10.
    paid = cents(settled * rate / 100.0);
    discount = cents(settled - paid);
}

void PaymentAmounts::paidChanged()
{
    discount = cents(settled - paid);
    // The rate is recomputed only when both amounts are non-zero, which avoids dividing by zero
    // and a meaningless rate of 0.
    if (settled != 0 && paid != 0)
        rate = cents(paid / settled * 100.0);
}

void PaymentAmounts::rateChanged()
{
    // A new rate recomputes paid and discount from the settled amount.
    settledChanged();
}

void PaymentAmounts::discountChanged()
{
    // Paid follows from settled less discount: settled 200 with discount 15 gives paid 185 and
    // rate 92.5.
    paid = cents(settled - discount);
    if (settled != 0 && paid != 0)
        rate = cents(paid / settled * 100.0);
}

QList<QVariantMap> readRows(ServerConnection& connection, const QString& sql, const QVariantList& params)
{
    ClientDataSet rows;
    rows.SetRemoteServer(&connection);
    rows.SetProviderName(QStringLiteral("pTmp"));
    rows.SetCommandText(sql);
    rows.SetParams(params);
    rows.SetPacketRecords(-1);
    rows.Open();
    QList<QVariantMap> result;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        QVariantMap row;
        for (int i = 0; i < rows.FieldCount(); ++i)
            row.insert(rows.Fields(i).FieldName(), rows.Fields(i).Value());
        result.append(row);
    }
    return result;
}

Document loadDocument(ServerConnection& connection, const DocumentKind& kind, qint64 id)
{
    const QList<QVariantMap> masters =
        readRows(connection, QStringLiteral("SELECT * FROM %1 WHERE ID = ?").arg(kind.masterTable), {id});
    // A document deleted since the list was read gives a refusal rather than an empty document.
    if (masters.isEmpty())
        throw DocumentRefused(QStringLiteral("单据不存在，可能已被其他用户删除。"));
    Document document;
    document.id = id;
    document.master = masters.first();
    document.number = valueOf(document.master, QStringLiteral("DJBH")).toString();
    // A NULL uFlag reads as level 0.
    document.auditLevel = valueOf(document.master, QStringLiteral("uFlag")).toInt();
    document.lines = readRows(connection, linesQuery(kind), {id});
    return document;
}

int auditLevels(ServerConnection& connection)
{
    const QList<QVariantMap> rows = readRows(connection, QStringLiteral("SELECT %1 AS n").arg(kLevels), {});
    // Without a result row one level is assumed, and the value is clamped to 1..10 as in the SQL.
    return rows.isEmpty() ? 1 : qBound(1, rows.first().value(QStringLiteral("n")).toInt(), 10);
}

} // namespace lumo::client::documents
