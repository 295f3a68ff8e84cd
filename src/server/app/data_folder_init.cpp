#include "server/app/data_folder_init.h"

#include "schema/schema.h"
#include "server/database/data_folder.h"
#include "server/engine/connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace lumo::server::app {

namespace {

const QString kCompanyCode = QStringLiteral("BC50A50F-C431-43F1-8E11-23AAE640437E");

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
        createAccountSet(folder, QStringLiteral("001"), QStringLiteral("演示帐套"), QStringLiteral("Lumo演示餐厅"));
        engine::Connection db(data.accountDatabase(QStringLiteral("001")));
        schema::addDemoData(db, today);
    }
}

void createAccountSet(const QString& folder, const QString& accountNo, const QString& accountName,
                      const QString& companyName)
{
    const database::DataFolder data(folder);
    if (!database::isSafeAccountCode(accountNo))
        throw engine::Error(QStringLiteral("帐套编码只能由字母、数字、下划线和减号组成"));
    const QString target = data.accountDatabase(accountNo);
    if (QFileInfo::exists(target))
        throw engine::Error(QStringLiteral("帐套 %1 已存在").arg(accountNo));
    QDir().mkpath(data.accountFolder(accountNo));
    // A consistent copy even while the template is open elsewhere.
    {
        engine::Connection source(data.templateDatabase());
        engine::Statement vacuum = source.prepare(QStringLiteral("VACUUM INTO ?"));
        vacuum.bind(1, target);
        vacuum.step();
    }
    database::makePrivate(target);
    engine::Connection system(data.systemDatabase());
    system.execute(QStringLiteral("insert into Act_LUMOSys (CompanyCode, AccountNo, AccountName, CompanyName) "
                                  "values (?, ?, ?, ?)"),
                   {kCompanyCode, accountNo, accountName, companyName});
}

} // namespace lumo::server::app
