/*
 * Declares every option on a QCommandLineParser, parses the given arguments, and fills a
 * ServerOptions. Help and version set output and return at once, and a parse failure sets error
 * and returns. After that, each option is read and checked. A bad value sets error but reading
 * goes on, so when several are bad, the message of the last one checked is left. Values not given
 * keep the defaults of ServerOptions, except the data folder, account name and backup folder,
 * which are derived here.
 */
#include "server/app/options.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace lumo::server::app {

ServerOptions parseOptions(const QStringList& arguments, const QString& programFolder)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Lumo application server"));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption data(QStringLiteral("data"), QStringLiteral("Data folder."), QStringLiteral("DIR"));
    const QCommandLineOption init(QStringLiteral("init"), QStringLiteral("Create a data folder and exit."),
                                  QStringLiteral("DIR"));
    // A flag without a value; only its presence is read.
    const QCommandLineOption demo(QStringLiteral("demo"), QStringLiteral("With --init: add demo account set 001."));
    const QCommandLineOption accountSet(
        QStringLiteral("account-set"),
        QStringLiteral("With --init: add an empty account set CODE; its SYS user's first password is written to "
                       "initial-password-CODE.txt in the data folder."),
        QStringLiteral("CODE"));
    const QCommandLineOption accountName(QStringLiteral("account-name"),
                                         QStringLiteral("With --account-set: the account set's name."),
                                         QStringLiteral("NAME"));
    const QCommandLineOption listen(QStringLiteral("listen"), QStringLiteral("Address to listen on."),
                                    QStringLiteral("ADDR"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("TCP port (0 picks a free one)."),
                                  QStringLiteral("N"));
    const QCommandLineOption headless(QStringLiteral("headless"), QStringLiteral("No window; log to stdout."));
    const QCommandLineOption statementTimeout(QStringLiteral("statement-timeout"),
                                              QStringLiteral("Seconds a client statement may run (default 120)."),
                                              QStringLiteral("SECONDS"));
    const QCommandLineOption guestStatementTimeout(
        QStringLiteral("guest-statement-timeout"),
        QStringLiteral("Seconds a statement may run before sign-in (default 2)."), QStringLiteral("SECONDS"));
    const QCommandLineOption publish(
        QStringLiteral("publish-update"),
        QStringLiteral("Offer a signed client build (PROGRAM and PROGRAM.sig), then exit."), QStringLiteral("PROGRAM"));
    const QCommandLineOption updateVersion(QStringLiteral("update-version"),
                                           QStringLiteral("With --publish-update: the build's version."),
                                           QStringLiteral("V"));
    const QCommandLineOption updateProduct(
        QStringLiteral("update-product"),
        QStringLiteral("With --publish-update: the product key (default lumocyV1.6)."), QStringLiteral("KEY"));
    const QCommandLineOption backupDir(QStringLiteral("backup-dir"),
                                       QStringLiteral("Where backups go (default: backups in the data folder)."),
                                       QStringLiteral("DIR"));
    const QCommandLineOption backupKeep(QStringLiteral("backup-keep"),
                                        QStringLiteral("How many backups to keep (default 14)."), QStringLiteral("N"));
    const QCommandLineOption backupAt(QStringLiteral("backup-at"),
                                      QStringLiteral("Time of the daily backup, HH:MM or off (default 04:00)."),
                                      QStringLiteral("HH:MM"));
    const QCommandLineOption restore(
        QStringLiteral("restore"),
        QStringLiteral("Put a backup in place of the data folder (server stopped), then exit."),
        QStringLiteral("BACKUP"));
    const QCommandLineOption verifyJournal(
        QStringLiteral("verify-journal"),
        QStringLiteral("Check the journal of every account set in DIR and name the first entry that does not "
                       "verify, then exit (1 when one does not)."),
        QStringLiteral("DIR"));
    parser.addOptions({data, init, demo, accountSet, accountName, listen, port, headless, statementTimeout,
                       guestStatementTimeout, publish, updateVersion, updateProduct, backupDir, backupKeep, backupAt,
                       restore, verifyJournal});

    ServerOptions options;
    // parse, not process, so help, version and errors do not end the process here; main prints
    // output or error and chooses the exit code.
    if (!parser.parse(arguments)) {
        options.error = parser.errorText();
        return options;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        options.output = parser.helpText();
        return options;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        options.output = QStringLiteral("LumoServer %1").arg(QCoreApplication::applicationVersion());
        return options;
    }
    // Example: programFolder /opt/lumo and no --data gives /opt/lumo/data.
    options.dataFolder = parser.isSet(data) ? parser.value(data) : programFolder + QStringLiteral("/data");
    options.initFolder = parser.value(init);
    options.demo = parser.isSet(demo);
    options.accountSet = parser.value(accountSet);
    // Example: --account-set 002 without --account-name names the set 帐套002.
    options.accountName =
        parser.isSet(accountName) ? parser.value(accountName) : QStringLiteral("帐套%1").arg(options.accountSet);
    // An account set is only added during --init, so alone it is an error.
    if (!options.accountSet.isEmpty() && options.initFolder.isEmpty())
        options.error = QStringLiteral("--account-set needs --init");
    // Set 001 is taken by the demo data, so the two would collide.
    if (options.demo && options.accountSet == QLatin1String("001"))
        options.error = QStringLiteral("--demo uses account set 001; choose another code for --account-set");
    options.headless = parser.isSet(headless);
    options.publishProgram = parser.value(publish);
    options.updateVersion = parser.value(updateVersion);
    // Without the option, updateProduct keeps the default held in ServerOptions.
    if (parser.isSet(updateProduct))
        options.updateProduct = parser.value(updateProduct);
    if (!options.publishProgram.isEmpty() && options.updateVersion.isEmpty())
        options.error = QStringLiteral("--publish-update needs --update-version");
    // setAddress accepts only a literal IPv4 or IPv6 address, not a host name.
    if (parser.isSet(listen) && !options.listen.setAddress(parser.value(listen)))
        options.error = QStringLiteral("not an address: %1").arg(parser.value(listen));
    if (parser.isSet(port)) {
        bool ok = false;
        // toUInt rejects signs and non-digits; values above 65535 do not fit 16 bits; 0 passes and
        // asks for a free port.
        const uint value = parser.value(port).toUInt(&ok);
        if (!ok || value > 65535)
            options.error = QStringLiteral("not a port: %1").arg(parser.value(port));
        else
            options.port = static_cast<quint16>(value);
    }
    // Accepts 1 to 86400 seconds, one day. Example: "120" stores 120 s; "0" or "90000" set error;
    // an option not given leaves the default.
    auto seconds = [&](const QCommandLineOption& option, std::chrono::seconds* value) {
        if (!parser.isSet(option))
            return;
        bool ok = false;
        const uint number = parser.value(option).toUInt(&ok);
        if (!ok || number == 0 || number > 24 * 3600)
            options.error = QStringLiteral("not a number of seconds: %1").arg(parser.value(option));
        else
            *value = std::chrono::seconds(number);
    };
    // Derived after dataFolder, so --data /srv/lumo without --backup-dir gives /srv/lumo/backups.
    options.backupFolder =
        parser.isSet(backupDir) ? parser.value(backupDir) : options.dataFolder + QStringLiteral("/backups");
    options.restoreFrom = parser.value(restore);
    options.verifyJournal = parser.value(verifyJournal);
    if (parser.isSet(backupKeep)) {
        bool ok = false;
        // Parsed straight into the field, so a bad value stays in backupKeep, with error set so
        // main exits before it is used; the accepted range is 1 to 1000.
        options.backupKeep = parser.value(backupKeep).toInt(&ok);
        if (!ok || options.backupKeep < 1 || options.backupKeep > 1000)
            options.error = QStringLiteral("not a number of backups: %1").arg(parser.value(backupKeep));
    }
    if (parser.isSet(backupAt)) {
        const QString at = parser.value(backupAt);
        // "off" gives an invalid QTime, which BackupScheduler takes as no daily backup; any other
        // value must parse as hours and minutes, such as 04:00.
        options.backupAt = at == QLatin1String("off") ? QTime() : QTime::fromString(at, QStringLiteral("HH:mm"));
        if (at != QLatin1String("off") && !options.backupAt.isValid())
            options.error = QStringLiteral("not a time of day: %1").arg(at);
    }
    // The timeouts are checked last, so their errors win over any set above.
    seconds(statementTimeout, &options.statementTimeout);
    seconds(guestStatementTimeout, &options.guestStatementTimeout);
    return options;
}

} // namespace lumo::server::app
