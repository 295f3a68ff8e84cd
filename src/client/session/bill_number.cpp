/*
 * Issues document numbers made of prefix, year, month and a zero-padded counter, with one
 * MaxBillNo row per counter table and month. nextBillNo runs either a preview or an advance as its
 * own batch. billNumberDraw returns the advance statement plus an SQL expression for the number,
 * so a caller can place them in its own batch and read the number afterwards with drawnBillNo.
 * NextBillNo reaches the server through the dataset's connection.
 */
#include "client/session/bill_number.h"

#include "client/session/batch.h"
#include "client/session/client_dataset.h"
#include "client/session/data_helpers.h"
#include "client/session/dataset_error.h"
#include "client/session/server_connection.h"

namespace lumo::client {

namespace {

QString stampOf(const QString& prefix, const QString& date)
{
    // Takes characters 1–4 and 6–7 of the date, so a yyyy-MM-dd date gives prefix, year and month
    // without the separator.
    return prefix + date.left(4) + date.mid(5, 2);
}

QString keyOf(const QString& counterTable, const QString& date)
{
    return counterTable + date.left(4) + date.mid(5, 2);
}

int widthOf(const QString& prefix)
{
    // Prefix "X" gets five digits; every other prefix gets four.
    return prefix == QLatin1String("X") ? 5 : 4;
}

// A new counter issues 1 and keeps 2; an existing one issues MaxNo (0 counts as 1) and keeps the
// next; read and advance happen in the same statement.
BatchStatement advanceCounter(const QString& key)
{
    // RETURNING hands the issued number back in this statement's result, which numberFrom reads.
    return {QStringLiteral("INSERT INTO MaxBillNo (TableName, MaxNo) VALUES (?, 2) "
                           "ON CONFLICT(TableName) DO UPDATE SET MaxNo = "
                           "max(ifnull(MaxNo, 0), 1) + 1 RETURNING MaxNo - 1"),
            {key}};
}

QString numberFrom(const QString& prefix, const QString& date, const QString& key, const QList<BatchResult>& results,
                   int index)
{
    const QList<QVariantList> rows =
        index >= 0 && results.size() > index ? results.at(index).rows : QList<QVariantList>();
    if (rows.isEmpty())
        throw DataSetError(QStringLiteral("单据编号计数器%1无法读取").arg(key));
    // The value is rounded because MaxNo may be stored as a real; zero or a negative value is
    // issued as 1.
    qint64 number = qRound64(rows.first().value(0).toDouble());
    if (number <= 0)
        number = 1;
    // Past the width the number keeps all its digits: cutting it to the last ones would issue
    // a number of this month again.
    const QString digits = QString::number(number);
    const int width = widthOf(prefix);
    // With width 4, 7 gives "0007" and 12345 stays "12345".
    return stampOf(prefix, date) + (digits.size() > width ? digits : ZeroPad(digits, width));
}

} // namespace

QString nextBillNo(ServerConnection& connection, const QString& prefix, const QString& date,
                   const QString& counterTable, bool preview)
{
    const QString key = keyOf(counterTable, date);
    QList<BatchStatement> statements;
    if (preview) {
        // The preview creates a missing counter at 1 but never advances an existing one, so a new
        // month shows 1 and an existing counter shows its MaxNo.
        statements.append({QStringLiteral("INSERT INTO MaxBillNo (TableName, MaxNo) VALUES (?, 1) "
                                          "ON CONFLICT(TableName) DO NOTHING"),
                           {key}});
        statements.append({QStringLiteral("SELECT MaxNo FROM MaxBillNo WHERE TableName = ?"), {key}});
    } else {
        statements.append(advanceCounter(key));
    }
    const QList<BatchResult> results = executeBatch(connection, statements);
    // The number comes from the last result: the SELECT for a preview, or the advance statement
    // otherwise.
    return numberFrom(prefix, date, key, results, int(results.size()) - 1);
}

BillNumberDraw billNumberDraw(const QString& prefix, const QString& date, const QString& counterTable)
{
    const QString key = keyOf(counterTable, date);
    // The counter keeps the next number once drawn: the issued one is MaxNo - 1, never below 1.
    return {advanceCounter(key),
            QStringLiteral("(SELECT ? || printf('%0") + QString::number(widthOf(prefix)) +
                QStringLiteral("d', round(MaxNo - 1)) FROM MaxBillNo WHERE TableName = ?)"),
            {stampOf(prefix, date), key}};
}

QString drawnBillNo(const QString& prefix, const QString& date, const QString& counterTable,
                    const QList<BatchResult>& results)
{
    // The advance statement's result is read at index 0, so the caller's batch must start with it.
    return numberFrom(prefix, date, keyOf(counterTable, date), results, 0);
}

void NextBillNo(const QString& prefix, const QString& date, const QString& counterTable, QString* result, bool preview,
                ClientDataSet& work)
{
    // A dataset without a server connection cannot draw a number and throws instead.
    if (!work.RemoteServer())
        throw DataSetError(QStringLiteral("数据集%1没有连接服务器").arg(work.Name()));
    *result = nextBillNo(*work.RemoteServer(), prefix, date, counterTable, preview);
}

} // namespace lumo::client
