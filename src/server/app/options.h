#pragma once

#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <QTime>

#include <chrono>

namespace lumo::server::app {

struct ServerOptions {
    QString dataFolder;                      // --data DIR (default: the program folder's "data")
    QString initFolder;                      // --init DIR: create a data folder and exit
    bool demo = false;                       // --demo: with --init, add account set 001
    QString accountSet;                      // --account-set CODE: with --init, add an empty set
    QString accountName;                     // --account-name NAME: its name (default "帐套CODE")
    QHostAddress listen = QHostAddress::Any; // --listen ADDR
    quint16 port = 211;                      // --port N (0 picks a free port)
    bool headless = false;                   // --headless, or no display
    // --statement-timeout SECONDS: how long one client statement may run after sign-in, and
    // --guest-statement-timeout SECONDS: before it (anyone on the network can send those).
    std::chrono::seconds statementTimeout{120};
    std::chrono::seconds guestStatementTimeout{2};
    // --publish-update PROGRAM --update-version V [--update-product KEY]: offer a signed client
    // build to the clients, then exit.
    QString publishProgram;
    QString updateVersion;
    QString updateProduct = QStringLiteral("lumocyV1.6");
    // --backup-dir DIR (default: "backups" in the data folder), --backup-keep N (default 14),
    // --backup-at HH:MM (default 04:00, a quiet hour; "off" takes none on a schedule).
    QString backupFolder;
    int backupKeep = 14;
    QTime backupAt = QTime(4, 0);
    // --restore BACKUP: put a backup in place of the data folder's databases, then exit.
    QString restoreFrom;
    // --verify-journal DIR: walk the journal's chain in every account set of DIR, then exit.
    QString verifyJournal;
    QString error;  // set when the command line is wrong
    QString output; // --help or --version: print this and exit
};

ServerOptions parseOptions(const QStringList& arguments, const QString& programFolder);

} // namespace lumo::server::app
