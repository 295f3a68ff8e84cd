/*
 * Keeps one picture per owner row in the table given at construction, and talks to the server only
 * through executeBatch on the shared connection. The table name is pasted into each statement, and
 * the owner key is sent as a number converted from its string. Reads take the rows of the batch's
 * first result. The replacing delete and insert go in one batch.
 */
#include "client/masterdata/goods/picture_store.h"

#include "client/session/batch.h"

#include <QFile>
#include <QFileInfo>

namespace lumo::client {

namespace {

// The rows of a single statement run in its own transaction.
QList<QVariantList> selectRows(ServerConnection& connection, const QString& sql, const QVariantList& params)
{
    return executeBatch(connection, {{sql, params}}).value(0).rows;
}

} // namespace

TProcBlobObj::TProcBlobObj(ServerConnection& connection, QString table)
    : m_connection(connection)
    , m_table(std::move(table))
{
}

qint64 TProcBlobObj::NextPictureID()
{
    // ifnull gives 1 on an empty table, and an empty result also gives 1.
    const QList<QVariantList> rows =
        selectRows(m_connection, QStringLiteral("select ifnull(max(ID), 0) + 1 from %1").arg(m_table), {});
    return rows.isEmpty() ? 1 : rows.first().value(0).toLongLong();
}

void TProcBlobObj::DeletePicture(const QString& owner)
{
    // An empty owner is a no-op, so a row that was never saved sends nothing to the server.
    if (owner.isEmpty())
        return;
    executeBatch(m_connection, {{QStringLiteral("delete from %1 where ygid = ?").arg(m_table), {owner.toLongLong()}}});
}

bool TProcBlobObj::SavePicture(const QString& owner, const QString& fileName)
{
    QFile file(fileName);
    // Returns false before any statement is sent, whether the owner is empty or the file cannot be
    // opened, so the stored picture stays as it was.
    if (owner.isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    // The extension is a dot plus the lower-cased suffix. For example, "Photo.JPG" is stored as
    // ".jpg", and a file with no suffix is stored as ".".
    const QString ext = QLatin1Char('.') + QFileInfo(fileName).suffix().toLower();
    // The new key is drawn inside the transaction that stores the row.
    executeBatch(m_connection, {{QStringLiteral("delete from %1 where ygid = ?").arg(m_table), {owner.toLongLong()}},
                                {QStringLiteral("insert into %1 (ID, pict, Ext, ygid) values "
                                                "((select ifnull(max(ID), 0) + 1 from %1), ?, ?, ?)")
                                     .arg(m_table),
                                 {bytes, ext, owner.toLongLong()}}});
    return true;
}

// Only the first row is read, and its extension picks the decoder format that QImage::fromData is
// given.
QImage TProcBlobObj::LoadPicture(const QString& owner)
{
    if (owner.isEmpty())
        return QImage();
    const QList<QVariantList> rows = selectRows(
        m_connection, QStringLiteral("select pict, Ext from %1 where ygid = ?").arg(m_table), {owner.toLongLong()});
    if (rows.isEmpty())
        return QImage();
    const QVariantList& row = rows.first();
    const QString ext = row.value(1).toString().toLower();
    const char* format = nullptr;
    if (ext == QLatin1String(".bmp"))
        format = "BMP";
    else if (ext == QLatin1String(".jpg") || ext == QLatin1String(".jpeg"))
        format = "JPG";
    else
        return QImage();
    return QImage::fromData(row.value(0).toByteArray(), format);
}

} // namespace lumo::client
