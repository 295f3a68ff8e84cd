/*
 * Stores a client program and its detached signature as a row of the system database's
 * VersionInfor table. The signature file must decode from hex to exactly crypto_sign_BYTES bytes,
 * or nothing is written. Deleting the old row and inserting the new one share a single
 * transaction, so readers see either the old build or the new one.
 */
#include "server/app/update_publisher.h"

#include "server/engine/connection.h"
#include "server/schema/schema.h"

#include <QFile>
#include <QFileInfo>

#include <sodium.h>

#include <stdexcept>

namespace lumo::server::app {

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("cannot read %1").arg(path).toStdString());
    return file.readAll();
}

} // namespace

void publishUpdate(const database::DataFolder& folder, const QString& program, const QString& version,
                   const QString& product)
{
    if (version.trimmed().isEmpty())
        throw std::runtime_error("an update needs a version");
    const QByteArray bytes = readAll(program);
    // trimmed() drops surrounding whitespace, such as a final newline, before the hex is decoded.
    const QByteArray signature = QByteArray::fromHex(readAll(program + QStringLiteral(".sig")).trimmed());
    if (signature.size() != crypto_sign_BYTES)
        throw std::runtime_error(QStringLiteral("%1.sig holds no signature; sign the program with lumo-sign-update")
                                     .arg(program)
                                     .toStdString());

    engine::Connection db(folder.systemDatabase());
    schema::upgradeSystemDatabase(db);
    // Rows are matched on product and file name only, so publishing the same file again replaces
    // its row whatever the earlier version was.
    const QString fileName = QFileInfo(program).fileName();
    engine::Transaction transaction(db);
    db.execute(QStringLiteral("delete from main.VersionInfor where sName = ? and sFileName = ?"), {product, fileName});
    db.execute(QStringLiteral("insert into main.VersionInfor (sName, sFileName, sVersion, pict, Signature) "
                              "values (?, ?, ?, ?, ?)"),
               {product, fileName, version.trimmed(), bytes, signature});
    transaction.commit();
}

} // namespace lumo::server::app
