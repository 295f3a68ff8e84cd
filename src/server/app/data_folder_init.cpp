/*
 * Sets up a data folder on disk and adds a first account set to it. initDataFolder makes the
 * folder private, creates or upgrades the system database and the account-set template through
 * createIfMissing, and can fill a demonstration set 001. addFirstAccountSet writes a random
 * password for SYS to a private file, then registers the set in the system database and stores the
 * password's hash in the new set's database. If either of those steps throws, the file is removed
 * again.
 */
#include "server/app/data_folder_init.h"

#include "server/database/account_sets.h"
#include "server/database/data_folder.h"
#include "server/database/password_hash.h"
#include "server/engine/connection.h"
#include "server/schema/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

namespace lumo::server::app {

namespace {

void createIfMissing(const QString& path, void (*create)(engine::Connection&), void (*upgrade)(engine::Connection&))
{
    // Checked before opening, because opening in ReadWriteCreate mode makes the file, after which
    // every database would look existing and only be upgraded.
    const bool exists = QFileInfo::exists(path);
    engine::Connection db(path, engine::Connection::Mode::ReadWriteCreate);
    if (exists)
        upgrade(db);
    else
        create(db);
    db.close();
    database::makePrivate(path);
}

// Eight characters, as many as the sign-in dialog takes; no 0/O or 1/l/I to misread on paper.
QString randomPassword()
{
    static const QLatin1String alphabet("abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789");
    QString password;
    // Each of the 8 characters is drawn on its own with the system generator from the 56 letters
    // and digits of the alphabet; bounded(56) yields 0 to 55.
    for (int i = 0; i < 8; ++i)
        password += QLatin1Char(alphabet[int(QRandomGenerator::system()->bounded(quint32(alphabet.size())))]);
    return password;
}

} // namespace

void initDataFolder(const QString& folder, bool demo, const QDate& today)
{
    const database::DataFolder data(folder);
    data.ensurePrivate();
    createIfMissing(data.systemDatabase(), schema::createSystemDatabase, schema::upgradeSystemDatabase);
    createIfMissing(data.templateDatabase(), schema::createAccountDatabase, schema::upgradeAccountDatabase);
    // Only when set 001's database file is absent, so running --init --demo again leaves existing
    // demo data as it is.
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

QString addFirstAccountSet(const QString& folder, const QString& accountNo, const QString& accountName)
{
    database::requireSafeAccountCode(accountNo);
    const database::DataFolder data(folder);
    // An existing set returns an empty string before any file is written; main then prints nothing
    // for it.
    if (QFileInfo::exists(data.accountDatabase(accountNo)))
        return {};
    const QString passwordFile =
        data.root() + QStringLiteral("/initial-password-") + accountNo + QStringLiteral(".txt");
    const QString password = randomPassword();
    // The file first, private before it holds anything: a password nobody can read locks the set.
    QSaveFile file(passwordFile);
    if (!file.open(QIODevice::WriteOnly))
        throw engine::Error(QStringLiteral("无法写入 %1").arg(passwordFile));
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QStringLiteral("帐套 %1 的管理员 SYS 的初始密码：%2\n登录后请在“更换密码”中改掉它，然后删除本文件。\n")
                   .arg(accountNo, password)
                   .toUtf8());
    if (!file.commit())
        throw engine::Error(QStringLiteral("无法写入 %1").arg(passwordFile));
    // The password file already exists here, so every failure below must remove it.
    try {
        {
            engine::Connection system(data.systemDatabase());
            database::createAccountSet(data, system, accountNo, accountName, accountName);
        }
        engine::Connection db(data.accountDatabase(accountNo));
        db.execute(QStringLiteral("update AppUser set uPassword = ? where uCode = 'SYS'"),
                   {database::hashPassword(password)});
    } catch (...) {
        QFile::remove(passwordFile);
        throw;
    }
    return passwordFile;
}

} // namespace lumo::server::app
