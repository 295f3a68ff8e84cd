#pragma once

#include <QByteArray>
#include <QString>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

namespace lumo::test {

// A pseudo-terminal standing in for the printer: the port writes to the slave, we read the master.
struct PseudoTerminal {
    int master = -1;
    QString slave;
    PseudoTerminal()
    {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0)
            slave = QString::fromLocal8Bit(ptsname(master));
    }
    ~PseudoTerminal()
    {
        if (master >= 0)
            ::close(master);
    }
    QByteArray readAll() const
    {
        QByteArray bytes;
        pollfd fd{master, POLLIN, 0};
        while (::poll(&fd, 1, 200) > 0 && (fd.revents & POLLIN)) {
            char buffer[4096];
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n <= 0)
                break;
            bytes.append(buffer, n);
        }
        return bytes;
    }
};

} // namespace lumo::test
