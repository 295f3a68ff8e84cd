#pragma once

#include <QDate>
#include <QString>

namespace lumo::server::app {

// Creates a data folder: the system database and the account-set template, and with `demo` the
// demonstration account set 001. Existing databases are kept. Throws engine::Error on failure.
void initDataFolder(const QString& folder, bool demo, const QDate& today = QDate::currentDate());

// Creates account set `accountNo` as a copy of the template and lists it in the system database.
void createAccountSet(const QString& folder, const QString& accountNo, const QString& accountName,
                      const QString& companyName);

} // namespace lumo::server::app
