#pragma once

#include <QString>

// Where the server keeps its databases: the system database, the account-set template and one
// folder per account set, all under one private data folder.
namespace lumo::server::database {

class DataFolder {
public:
    explicit DataFolder(const QString& root);

    QString root() const { return m_root; }
    QString systemDatabase() const;
    QString templateDatabase() const;
    QString accountFolder(const QString& accountNo) const;
    QString accountDatabase(const QString& accountNo) const;

    // Creates the folder with owner-only permissions when missing; tightens them when present.
    void ensurePrivate() const;

private:
    QString m_root;
};

// An account code becomes a folder name: only letters, digits, '_' and '-', at most 50 characters.
bool isSafeAccountCode(const QString& accountNo);

// Makes a database file (and the folder that holds it) private to the server's user.
void makePrivate(const QString& path);

} // namespace lumo::server::database
