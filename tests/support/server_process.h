#pragma once

#include <QProcess>
#include <QStringList>
#include <QTemporaryFile>

namespace lumo::test {

// LumoServer as a child process, so that it can be killed outright, restarted on the same port
// and given a full disk.
class ServerProcess {
public:
    // Port 0 takes a free one; a restart passes the port the clients know.
    explicit ServerProcess(const QString& dataFolder, quint16 port = 0, const QStringList& extraArguments = {});
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    quint16 port() const { return m_port; }
    qint64 pid() const { return m_process.processId(); }
    bool running() { return m_process.state() == QProcess::Running; }
    bool waitForExit(int ms) { return m_process.waitForFinished(ms); }
    QProcess& process() { return m_process; }
    void kill();      // SIGKILL: no clean-up of any kind
    bool terminate(); // SIGTERM; true when it exited cleanly with 0

    // No file of the server may grow past `bytes` (-1: no limit), as on a disk that is full: a
    // write that needs more fails, SIGXFSZ is ignored.
    bool limitFileSize(qint64 bytes);
    // Lines of the server's log so far that contain `text`.
    qint64 logLinesWith(const QString& text) const;

private:
    QTemporaryFile m_log;
    QProcess m_process;
    quint16 m_port = 0;
};

} // namespace lumo::test
