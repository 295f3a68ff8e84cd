// Signs in to a running server through the wire protocol, as a client's start-up does:
//   lumo_sign_in_probe HOST:PORT ACCOUNT USER [PASSWORD]
// Exit status 0 when the user is signed in; 1 with the reason otherwise.
#include "client/session/server_connection.h"
#include "common/protocol.h"

#include <QCborMap>
#include <QCoreApplication>

#include <cstdio>

using namespace lumo;

// Runs Hello, ConnectAct, SignIn, GetServerDate and SignOut in that order on one connection; a
// wrong argument count exits with status 2, before any connection is made.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // arguments() includes the program name, so four or five entries mean host, account set, user
    // and an optional password.
    if (args.size() < 4 || args.size() > 5) {
        std::fputs("usage: lumo_sign_in_probe HOST:PORT ACCOUNT USER [PASSWORD]\n", stderr);
        return 2;
    }
    try {
        client::ServerConnection connection;
        connection.connectTo(args.at(1));
        QCborMap hello;
        hello.insert(protocol::key::Version, protocol::Version);
        hello.insert(protocol::key::Client, QStringLiteral("lumo_sign_in_probe"));
        connection.call(protocol::op::Hello, hello);
        QCborMap account;
        account.insert(protocol::key::DataBaseName, args.at(2));
        // ConnectAct answers 0 when the account set is found; any other integer is reported as a
        // missing account set.
        if (connection.callValue(protocol::op::ConnectAct, account).toInteger() != 0)
            throw std::runtime_error("no such account set");
        QCborMap user;
        user.insert(protocol::key::UserCode, args.at(3));
        // args.value(4) yields an empty string when no password was given, so an absent password
        // is sent as empty.
        user.insert(protocol::key::Password, args.value(4));
        const qint64 refused = connection.callValue(protocol::op::SignIn, user).toInteger();
        if (refused != 0)
            throw std::runtime_error(refused == 1 ? "no such user" : "wrong password");
        const QString today = connection.callValue(protocol::op::GetServerDate).toString();
        std::printf("signed in as %s on account set %s (server date %s)\n", qPrintable(args.at(3)),
                    qPrintable(args.at(2)), qPrintable(today));
        connection.call(protocol::op::SignOut);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sign-in failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
