/*
 * Keeps one server per data folder by means of a local socket whose name comes from the folder's
 * path. claim() connects to any older server on that name, sends it an exit request and waits
 * until it hangs up, then listens on the name itself. A stale socket left by a crashed process is
 * removed along the way. Once this instance is listening, a connection that sends the exit request
 * makes it emit exitRequested, and that socket stays open so the newer server can tell when this
 * one is gone.
 */
#include "server/app/single_instance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

namespace lumo::server::app {

namespace {
const QByteArray kExitRequest = QByteArrayLiteral("exit\n");
}

SingleInstance::SingleInstance(const QString& dataFolder, QObject* parent)
    : QObject(parent)
    , m_key(keyFor(dataFolder))
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::keyFor(const QString& dataFolder)
{
    // canonicalFilePath resolves links and is empty for a folder that does not exist yet, in which
    // case the cleaned path is hashed instead; two spellings of one existing folder therefore
    // share a key.
    const QString canonical = QFileInfo(dataFolder).canonicalFilePath();
    const QByteArray hash =
        QCryptographicHash::hash((canonical.isEmpty() ? QDir::cleanPath(dataFolder) : canonical).toUtf8(),
                                 QCryptographicHash::Sha256)
            .toHex()
            .left(24);
    return QStringLiteral("lumo-server-") + QString::fromLatin1(hash);
}

bool SingleInstance::isHeld(const QString& dataFolder)
{
    QLocalSocket probe;
    probe.connectToServer(keyFor(dataFolder));
    return probe.waitForConnected(1000);
}

bool SingleInstance::claim(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    {
        QLocalSocket older;
        older.connectToServer(m_key);
        if (older.waitForConnected(1000)) {
            older.write(kExitRequest);
            older.flush();
            older.waitForBytesWritten(1000);
            // The older server hangs up when it has let go of the folder.
            while (older.state() == QLocalSocket::ConnectedState && !deadline.hasExpired())
                older.waitForDisconnected(200);
        }
    }
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    while (!m_server->listen(m_key)) {
        if (m_server->serverError() == QAbstractSocket::AddressInUseError) {
            // Either the older server is still closing, or a crashed one left its socket behind.
            QLocalSocket probe;
            probe.connectToServer(m_key);
            // A name that accepts no connection within 200 ms has no live server behind it, so its
            // leftover socket is removed before the next try.
            if (!probe.waitForConnected(200))
                QLocalServer::removeServer(m_key);
        } else {
            m_error = m_server->errorString();
            return false;
        }
        if (deadline.hasExpired())
            return false;
        QThread::msleep(100);
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                // The socket stays open until this process ends; its end tells the newer server.
                if (socket->readAll().contains(kExitRequest.trimmed()))
                    emit exitRequested();
            });
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    return true;
}

} // namespace lumo::server::app
