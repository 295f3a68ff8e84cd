#include "client/session/bill_number.h"

#include "client/session/batch.h"
#include "client/session/client_dataset.h"
#include "client/session/data_helpers.h"
#include "client/session/dataset_error.h"
#include "client/session/server_connection.h"

namespace lumo::client {

QString nextBillNo(ServerConnection& connection, const QString& prefix, const QString& date,
                   const QString& counterTable, bool preview)
{
    const QString year = date.left(4);
    const QString month = date.mid(5, 2);
    const QString stamp = prefix + year + month;
    const QString key = counterTable + year + month;

    QList<BatchStatement> statements;
    if (preview) {
        statements.append({QStringLiteral("INSERT INTO MaxBillNo (TableName, MaxNo) VALUES (?, 1) "
                                          "ON CONFLICT(TableName) DO NOTHING"),
                           {key}});
        statements.append({QStringLiteral("SELECT MaxNo FROM MaxBillNo WHERE TableName = ?"), {key}});
    } else {
        // A new counter issues 1 and keeps 2; an existing one issues MaxNo (0 counts as 1)
        // and keeps the next; read and advance happen in the same statement.
        statements.append({QStringLiteral("INSERT INTO MaxBillNo (TableName, MaxNo) VALUES (?, 2) "
                                          "ON CONFLICT(TableName) DO UPDATE SET MaxNo = "
                                          "max(ifnull(MaxNo, 0), 1) + 1 RETURNING MaxNo - 1"),
                           {key}});
    }
    const QList<BatchResult> results = executeBatch(connection, statements);
    const QList<QVariantList> rows = results.isEmpty() ? QList<QVariantList>() : results.last().rows;
    if (rows.isEmpty())
        throw DataSetError(QStringLiteral("单据编号计数器%1无法读取").arg(key));
    qint64 number = qRound64(rows.first().value(0).toDouble());
    if (number <= 0)
        number = 1;
    const int width = prefix == QLatin1String("X") ? 5 : 4;
    // Past the width the number keeps all its digits: cutting it to the last ones would issue
    // a number of this month again.
    const QString digits = QString::number(number);
    return stamp + (digits.size() > width ? digits : ZeroPad(digits, width));
}

void NextBillNo(const QString& prefix, const QString& date, const QString& counterTable, QString* result, bool preview,
                ClientDataSet& work)
{
    if (!work.RemoteServer())
        throw DataSetError(QStringLiteral("数据集%1没有连接服务器").arg(work.Name()));
    *result = nextBillNo(*work.RemoteServer(), prefix, date, counterTable, preview);
}

} // namespace lumo::client
