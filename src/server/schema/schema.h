#pragma once

#include <QDate>

namespace lumo::server::engine {
class Connection;
}

// Table definitions and seed rows of the system database and of every account-set database.
// Each database records its schema version in PRAGMA user_version.
namespace lumo::schema {

int systemSchemaVersion();
int accountSchemaVersion();

// Create every table and the seed rows in an empty database and set its version.
void createSystemDatabase(server::engine::Connection& db);
void createAccountDatabase(server::engine::Connection& db);

// Bring a database of an older version up to the current one, inside one transaction,
// keeping every row. A database of the current version is left alone; a newer one throws.
void upgradeSystemDatabase(server::engine::Connection& db);
void upgradeAccountDatabase(server::engine::Connection& db);

// The demonstration restaurant of account set 001 (rooms, tables, menu, members,
// reservations and a month of settled bills ending the day before `today`).
void addDemoData(server::engine::Connection& db, const QDate& today);
// The back office of the demonstration restaurant: suppliers, customers, ingredients, a month of
// purchase documents with their ledger rows; called by addDemoData.
void addDemoBackOffice(server::engine::Connection& db, const QDate& today);

} // namespace lumo::schema
