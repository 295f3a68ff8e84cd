#pragma once

#include <QDate>
#include <QString>

namespace lumo::server::app {

// Creates a data folder: the system database and the account-set template, and with `demo` the
// demonstration account set 001. Existing databases are kept. Throws engine::Error on failure.
void initDataFolder(const QString& folder, bool demo, const QDate& today = QDate::currentDate());

} // namespace lumo::server::app
