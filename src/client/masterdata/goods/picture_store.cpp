#include "client/masterdata/goods/picture_store.h"

#include "client/session/server_connection.h"
#include "common/protocol.h"

#include <QCborArray>
#include <QFile>
#include <QFileInfo>

namespace lumo::client {

namespace {

QCborMap statement(const QString& sql, const QVariantList& params)
{
    QCborMap map;
    map.insert(QStringLiteral("sql"), sql);
    map.insert(QStringLiteral("params"), protocol::toCborArray(params));
    return map;
}

QCborArray run(ServerConnection& connection, const QCborArray& statements)
{
    QCborMap args;
    args.insert(QStringLiteral("statements"), statements);
    return connection.call(protocol::op::ExecuteBatch, args).value(QStringLiteral("results")).toArray();
}

QCborArray rowsOf(const QCborArray& results, int index)
{
    return results.at(index).toMap().value(QStringLiteral("rows")).toArray();
}

} // namespace

TProcBlobObj::TProcBlobObj(ServerConnection& connection, QString table)
    : m_connection(connection)
    , m_table(std::move(table))
{
}

qint64 TProcBlobObj::NextPictureID()
{
    const QCborArray rows = rowsOf(
        run(m_connection, {statement(QStringLiteral("select ifnull(max(ID), 0) + 1 from %1").arg(m_table), {})}), 0);
    return rows.isEmpty() ? 1 : rows.first().toArray().first().toInteger();
}

void TProcBlobObj::DeletePicture(const QString& owner)
{
    if (owner.isEmpty())
        return;
    run(m_connection, {statement(QStringLiteral("delete from %1 where ygid = ?").arg(m_table), {owner.toLongLong()})});
}

bool TProcBlobObj::SavePicture(const QString& owner, const QString& fileName)
{
    QFile file(fileName);
    if (owner.isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    const QString ext = QLatin1Char('.') + QFileInfo(fileName).suffix().toLower();
    // The new key is drawn inside the transaction that stores the row.
    run(m_connection, {statement(QStringLiteral("delete from %1 where ygid = ?").arg(m_table), {owner.toLongLong()}),
                       statement(QStringLiteral("insert into %1 (ID, pict, Ext, ygid) values "
                                                "((select ifnull(max(ID), 0) + 1 from %1), ?, ?, ?)")
                                     .arg(m_table),
                                 {bytes, ext, owner.toLongLong()})});
    return true;
}

QImage TProcBlobObj::LoadPicture(const QString& owner)
{
    if (owner.isEmpty())
        return QImage();
    const QCborArray rows = rowsOf(
        run(m_connection,
            {statement(QStringLiteral("select pict, Ext from %1 where ygid = ?").arg(m_table), {owner.toLongLong()})}),
        0);
    if (rows.isEmpty())
        return QImage();
    const QCborArray row = rows.first().toArray();
    const QString ext = row.at(1).toString().toLower();
    const char* format = nullptr;
    if (ext == QLatin1String(".bmp"))
        format = "BMP";
    else if (ext == QLatin1String(".jpg") || ext == QLatin1String(".jpeg"))
        format = "JPG";
    else
        return QImage();
    return QImage::fromData(row.at(0).toByteArray(), format);
}

} // namespace lumo::client
