#pragma once

#include <QDate>
#include <QString>

namespace lumo::server::app {

// Creates a data folder: the system database and the account-set template, and with `demo` the
// demonstration account set 001. Existing databases are kept. Throws engine::Error on failure.
void initDataFolder(const QString& folder, bool demo, const QDate& today = QDate::currentDate());

// Adds an empty account set for a real restaurant to a data folder made by initDataFolder. Its
// administrator SYS gets a random first password instead of the template's empty one; the
// password goes into a file only the server's user can read, whose path is returned. Returns an
// empty string and changes nothing when the account set exists. Throws engine::Error on failure.
QString addFirstAccountSet(const QString& folder, const QString& accountNo, const QString& accountName);

} // namespace lumo::server::app
