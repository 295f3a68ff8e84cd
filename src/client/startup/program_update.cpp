/*
 * Implements the update steps that a caller chains together. available() asks the server's
 * VersionInfor table, through a dataset, whether a newer version of this product exists, and
 * download() fetches the newest program bytes and their signature. verify() checks them with
 * libsodium's detached Ed25519 check against publicKey(), and writeSwapScript() with launch()
 * hands the swap to a shell script that runs after this process exits. The trusted key and the
 * launcher are process-wide statics that setPublicKey() and setLauncher() replace.
 */
#include "client/startup/program_update.h"

#include "client/session/client_dataset.h"
#include "client/session/client_settings.h"

#include <QFile>
#include <QProcess>
#include <QSaveFile>

#include <sodium.h>

#ifndef LUMO_UPDATE_PUBLIC_KEY
#define LUMO_UPDATE_PUBLIC_KEY ""
#endif

namespace lumo::client::update {

namespace {

const QString kProgramFile = QStringLiteral("LumoClient");

// Function-local statics, built on first use, hold the overrides set by setPublicKey and
// setLauncher.
QByteArray& overriddenKey()
{
    static QByteArray key;
    return key;
}

Launcher& launcher()
{
    static Launcher instance;
    return instance;
}

// Points the dataset at the pVersionInfor provider, runs the parameterised query and moves to its
// first row; the same dataset is returned.
ClientDataSet& versionQuery(ClientDataSet& ds, ServerConnection& connection, const QString& sql,
                            const QVariantList& params)
{
    ds.SetRemoteServer(&connection);
    ds.SetProviderName(QStringLiteral("pVersionInfor"));
    ds.SetCommandText(sql);
    ds.SetParams(params);
    ds.Open();
    ds.First();
    return ds;
}

QString shellQuote(const QString& text)
{
    // Wraps the text in single quotes for sh, closing and reopening the quote around each embedded
    // quote: a'b becomes 'a'\''b'.
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace

bool available(ServerConnection& connection)
{
    ClientDataSet ds(QStringLiteral("AccountTemp"));
    versionQuery(ds, connection, QStringLiteral("select sName from VersionInfor where sName = ? and sVersion > ?"),
                 {ProductKey, ProductVersion});
    return !ds.IsEmpty();
}

Package download(ServerConnection& connection)
{
    ClientDataSet ds(QStringLiteral("AccountTemp"));
    versionQuery(ds, connection,
                 QStringLiteral("select pict, Signature from VersionInfor where sName = ? and sVersion > ? and "
                                "sFileName = ? order by sVersion desc limit 1"),
                 {ProductKey, ProductVersion, kProgramFile});
    Package package;
    // When no row matches, both fields stay empty.
    if (!ds.IsEmpty()) {
        package.program = ds.FieldByName(QStringLiteral("pict")).Value().toByteArray();
        package.signature = ds.FieldByName(QStringLiteral("Signature")).Value().toByteArray();
    }
    return package;
}

QByteArray publicKey()
{
    // A non-empty override wins over the key given in hex at build time.
    if (!overriddenKey().isEmpty())
        return overriddenKey();
    return QByteArray::fromHex(QByteArrayLiteral(LUMO_UPDATE_PUBLIC_KEY));
}

void setPublicKey(const QByteArray& key)
{
    overriddenKey() = key;
}

bool verify(const QByteArray& program, const QByteArray& signature, const QByteArray& key)
{
    // sodium_init may be called again and again; a key other than 32 bytes or a signature other
    // than 64 bytes is refused before the check runs.
    if (sodium_init() < 0 || key.size() != crypto_sign_PUBLICKEYBYTES || signature.size() != crypto_sign_BYTES)
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
                                       reinterpret_cast<const unsigned char*>(program.constData()),
                                       static_cast<unsigned long long>(program.size()),
                                       reinterpret_cast<const unsigned char*>(key.constData())) == 0;
}

QString downloadPath()
{
    return clientHome() + kProgramFile + QStringLiteral(".new");
}

QString programPath()
{
    return clientHome() + kProgramFile;
}

QString writeSwapScript(qint64 processId)
{
    const QString path = clientHome() + QStringLiteral("update.sh");
    const QString target = shellQuote(programPath());
    // The first arg fills %1 with the process id, then the two-argument arg fills %2 with the
    // download and %3 with the target. The script polls kill -0 every 0.2 s until that process is
    // gone, moves the download over the program, starts it in the background and deletes itself.
    const QString script = QStringLiteral("#!/bin/sh\n"
                                          "# Waits for the running client to exit, swaps in the update and starts it.\n"
                                          "while kill -0 %1 2>/dev/null; do sleep 0.2; done\n"
                                          "mv -f %2 %3 && chmod +x %3\n"
                                          "%3 &\n"
                                          "rm -f \"$0\"\n")
                               .arg(processId)
                               .arg(shellQuote(downloadPath()), target);
    // QSaveFile writes to a temporary file and renames it on commit, so a failed write leaves no
    // partial script; on failure an empty path is returned.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(script.toUtf8());
    if (!file.commit())
        return QString();
    // The owner alone may read, write and execute the script.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

void setLauncher(Launcher instance)
{
    launcher() = std::move(instance);
}

bool launch(const QString& scriptPath)
{
    // A launcher that has been set replaces the real start; otherwise /bin/sh runs the script
    // detached, so it outlives this process.
    if (launcher())
        return launcher()(scriptPath);
    return QProcess::startDetached(QStringLiteral("/bin/sh"), {scriptPath});
}

} // namespace lumo::client::update
