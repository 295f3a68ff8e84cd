/*
 * Starts the server binary as a child process listening on loopback in headless mode, sends its
 * standard output to a log file and learns its port by reading that file for the "listening on"
 * line. Tests can then stop it with kill or terminate, cap the size of files it may write, and
 * count log lines holding a text. The destructor kills a process that is still running.
 */
#include "server_process.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <csignal>
#include <sys/resource.h>

namespace lumo::test {

ServerProcess::ServerProcess(const QString& dataFolder, quint16 port, const QStringList& extraArguments)
{
    m_process.setProgram(QStringLiteral(LUMO_SERVER_BINARY));
    m_process.setArguments(QStringList{QStringLiteral("--data"), dataFolder, QStringLiteral("--port"),
                                       QString::number(port), QStringLiteral("--listen"), QStringLiteral("127.0.0.1"),
                                       QStringLiteral("--headless")} +
                           extraArguments);
    // A file the server cannot extend must fail the write, not end the process.
    m_process.setChildProcessModifier([] { std::signal(SIGXFSZ, SIG_IGN); });
    // The log goes to a file: a pipe nobody reads while the test waits on a call would fill
    // and stop the server at its next line.
    m_log.open();
    m_process.setStandardOutputFile(m_log.fileName());
    m_process.setStandardErrorFile(QProcess::nullDevice());
    m_process.start();
    m_process.waitForStarted(10000);
    static const QRegularExpression listening(QStringLiteral("listening on [^:]+:(\\d+)"));
    QElapsedTimer waited;
    waited.start();
    while (m_port == 0 && m_process.state() != QProcess::NotRunning && waited.elapsed() < 20000) {
        QThread::msleep(20);
        QFile log(m_log.fileName());
        // Right after start the file may not be readable yet, so the next pass tries again.
        if (!log.open(QIODevice::ReadOnly))
            continue;
        const QRegularExpressionMatch match = listening.match(QString::fromUtf8(log.readAll()));
        if (match.hasMatch())
            m_port = static_cast<quint16>(match.captured(1).toUInt());
    }
}

ServerProcess::~ServerProcess()
{
    kill();
}

void ServerProcess::kill()
{
    // Only a running process is killed, so a second kill, or a kill after terminate, just returns.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
}

bool ServerProcess::terminate()
{
    m_process.terminate();
    // True only for an exit with code 0 within ten seconds.
    return m_process.waitForFinished(10000) && m_process.exitStatus() == QProcess::NormalExit &&
           m_process.exitCode() == 0;
}

bool ServerProcess::limitFileSize(qint64 bytes)
{
    // A negative size lifts the soft limit; the hard limit stays unlimited so a later call can
    // raise it again.
    const rlimit limit{bytes < 0 ? RLIM_INFINITY : static_cast<rlim_t>(bytes), RLIM_INFINITY};
    return running() && prlimit(static_cast<pid_t>(pid()), RLIMIT_FSIZE, &limit, nullptr) == 0;
}

qint64 ServerProcess::logLinesWith(const QString& text) const
{
    QFile log(m_log.fileName());
    if (!log.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray wanted = text.toUtf8();
    qint64 lines = 0;
    // The whole log is read on each call, so lines counted before are counted again.
    while (!log.atEnd()) {
        if (log.readLine().contains(wanted))
            ++lines;
    }
    return lines;
}

} // namespace lumo::test
