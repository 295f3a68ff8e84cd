#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace lumo::server::engine {
class Connection;
}

// Tables are written as data: a name and a compact column list that this file turns into DDL.
//
// Column list: entries separated by ",", each "Name type[*][=default]".
//   tN  TEXT(N) COLLATE NOCASE      t    TEXT(255) COLLATE NOCASE (a text column without a size)
//   m   TEXT COLLATE NOCASE (memo)  i    INTEGER          s   SMALLINT
//   f   REAL (float and currency)   b    BOOLEAN NOT NULL DEFAULT 0
//   d   DATE                        dt   DATETIME         bin BLOB
//   id  INTEGER PRIMARY KEY         auto INTEGER PRIMARY KEY AUTOINCREMENT
//   *   the column is part of a composite primary key
//   =x  DEFAULT x (SQL literal)
// Shorthands for the column runs that recur in many tables:
//   @SF  S1 t50, S2 t50, F1 f, F2 f
//   @SX  SX1 t50, SX2 t50, SX3 t50, SX4 f, SX5 f
//   @REF refSL i, SRCNO t20, SRCSEQ i, DJBH t14
namespace lumo::schema::detail {

struct TableSpec {
    const char* name;
    const char* columns;
};

struct IndexSpec {
    const char* table;
    const char* columns; // comma-separated
    bool unique = false;
};

struct Column {
    QString name;
    QString type;         // declared type, e.g. "TEXT(50) COLLATE NOCASE"
    QString defaultValue; // SQL literal or empty
    bool primaryKey = false;
    bool autoIncrement = false;
    bool compositeKey = false;

    // The column as CREATE TABLE writes it.
    QString definition() const;
    // The column as ALTER TABLE ADD COLUMN can add it (no key constraints).
    QString addDefinition() const;
};

struct Table {
    QString name;
    std::vector<Column> columns;

    QString createSql() const;
    const Column* column(const QString& name) const;
    QString integerKey() const; // name of the INTEGER PRIMARY KEY column, or empty
};

Table parseTable(const TableSpec& spec);
QString indexName(const IndexSpec& index);
QString createIndexSql(const IndexSpec& index);

// The definitions by area; each returns its tables in creation order.
std::vector<TableSpec> systemDatabaseTables();
std::vector<TableSpec> accountSystemTables();
std::vector<TableSpec> masterTables();
std::vector<TableSpec> documentTables();
std::vector<TableSpec> cateringTables();
std::vector<TableSpec> staffTables();

// Every table and index of an account set, in creation order.
std::vector<TableSpec> accountTables();
std::vector<IndexSpec> accountIndexes();
const TableSpec* findTable(const std::vector<TableSpec>& specs, const QString& name);

std::vector<IndexSpec> systemDatabaseIndexes();
std::vector<IndexSpec> accountSystemIndexes();
std::vector<IndexSpec> masterIndexes();
std::vector<IndexSpec> documentIndexes();
std::vector<IndexSpec> cateringIndexes();
QStringList cateringGuards();
QStringList userGuards();
// The guards of what only the server's operations change, the journal's and the standing's
// triggers (book_guards.cpp).
QStringList bookGuards();
// Master and line table of every document kind with both.
const std::vector<std::pair<const char*, const char*>>& documentTablePairs();
std::vector<IndexSpec> staffIndexes();

// Seed rows (seed_rows.cpp). `createdTables` names the tables created in this run: initial
// content such as code-list values goes only into those, so an upgrade does not bring back
// rows that users deleted; the rows the program relies on are ensured every time.
void insertAccountSeedRows(server::engine::Connection& db, const QStringList& createdTables);

} // namespace lumo::schema::detail
