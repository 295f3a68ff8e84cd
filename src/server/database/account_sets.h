#pragma once

#include "server/database/data_folder.h"

#include <QString>

namespace lumo::server::engine {
class Connection;
}

// Creating and removing account sets: a folder with its database, and the row that lists it in
// the system database. Each operation either completes or leaves everything as it was.
namespace lumo::server::database {

// Every row the system writes into Act_LUMOSys carries this company identifier.
inline const QString AccountCompanyCode = QStringLiteral("BC50A50F-C431-43F1-8E11-23AAE640437E");

// Throws engine::Error with a message for the user when the code could name another path.
void requireSafeAccountCode(const QString& accountNo);

// Copies the template into the account set's folder (an existing database there is kept) and
// lists it. Throws engine::Error with a message for the user.
void createAccountSet(const DataFolder& folder, engine::Connection& system, const QString& accountNo,
                      const QString& accountName, const QString& companyName);

void renameAccountSet(engine::Connection& system, const QString& accountNo, const QString& accountName);

// Removes the folder and the row; refused while any session holds the account set open.
void removeAccountSet(const DataFolder& folder, engine::Connection& system, const QString& accountNo);

} // namespace lumo::server::database
