/*
 * Compacts a database file while this process holds it alone, so no session's connection is left
 * pointing at a renamed file. VACUUM INTO writes the compacted copy, a TRUNCATE checkpoint folds
 * the write-ahead log into the file, and two renames swap the copy into place. The copy, the
 * set-aside file and the file that is replaced are fixed names in the given file's folder. The
 * exclusive lease is held from the checks through the renames.
 */
#include "server/database/compaction.h"

#include "server/database/file_usage.h"
#include "server/engine/connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace lumo::server::database {

namespace {

void removeWithJournal(const QString& path)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
}

} // namespace

bool compactFile(const QString& file)
{
    if (file.isEmpty())
        throw engine::Error(QStringLiteral("no database has been chosen for this session"));
    const QString folder = QFileInfo(file).absolutePath();
    const QString copy = folder + QStringLiteral("/db1.db");
    const QString main = folder + QStringLiteral("/LumoData.db");
    const QString old = folder + QStringLiteral("/LumoData.$$$");

    if (!QFileInfo::exists(file))
        throw engine::Error(QStringLiteral("unable to open database file: %1").arg(file));
    // The lease lives until the function returns or throws, and its destructor gives the file back
    // either way.
    FileLease lease = FileLease::exclusive(file);
    if (!lease.isValid())
        throw engine::Error(QStringLiteral("the database is in use by another session and cannot be compacted"));

    // Leftovers of an earlier run are removed together with their -wal and -shm files, because
    // VACUUM INTO refuses a target that already exists.
    removeWithJournal(old);
    removeWithJournal(copy);

    try {
        engine::Connection source(file, engine::Connection::Mode::ReadWrite);
        engine::Statement vacuum = source.prepare(QStringLiteral("VACUUM INTO ?"));
        vacuum.bind(1, copy);
        vacuum.step();
        // The statement is released before the checkpoint and close, so no open statement keeps
        // the connection from closing fully.
        vacuum = engine::Statement();
        // Folding the write-ahead log back and closing leaves a single file to rename.
        source.executeScript(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        source.close();
    } catch (...) {
        // A partial copy is removed before the error goes on; unwinding also releases the lease.
        removeWithJournal(copy);
        throw;
    }
    QFile::remove(main + QStringLiteral("-wal"));
    QFile::remove(main + QStringLiteral("-shm"));

    QFile::rename(main, old);
    QFile::rename(copy, main);
    // The set-aside file and the copy are removed only when the main name exists after both
    // renames.
    if (QFileInfo::exists(main)) {
        QFile::remove(old);
        QFile::remove(copy);
    }
    // Owner read and write only, the same as makePrivate gives a database file.
    QFile::setPermissions(main, QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

} // namespace lumo::server::database
