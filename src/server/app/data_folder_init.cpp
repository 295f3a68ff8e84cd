#include "server/app/data_folder_init.h"

#include "server/database/account_sets.h"
#include "server/database/data_folder.h"
#include "server/engine/connection.h"
#include "server/schema/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace lumo::server::app {

namespace {

void createIfMissing(const QString& path, void (*create)(engine::Connection&), void (*upgrade)(engine::Connection&))
{
    const bool exists = QFileInfo::exists(path);
    engine::Connection db(path, engine::Connection::Mode::ReadWriteCreate);
    if (exists)
        upgrade(db);
    else
        create(db);
    db.close();
    database::makePrivate(path);
}

} // namespace

void initDataFolder(const QString& folder, bool demo, const QDate& today)
{
    const database::DataFolder data(folder);
    data.ensurePrivate();
    createIfMissing(data.systemDatabase(), schema::createSystemDatabase, schema::upgradeSystemDatabase);
    createIfMissing(data.templateDatabase(), schema::createAccountDatabase, schema::upgradeAccountDatabase);
    if (demo && !QFileInfo::exists(data.accountDatabase(QStringLiteral("001")))) {
        {
            engine::Connection system(data.systemDatabase());
            database::createAccountSet(data, system, QStringLiteral("001"), QStringLiteral("演示帐套"),
                                       QStringLiteral("Lumo演示餐厅"));
        }
        engine::Connection db(data.accountDatabase(QStringLiteral("001")));
        schema::addDemoData(db, today);
    }
}

} // namespace lumo::server::app
