#pragma once

#include <QFile>
#include <QString>

// What the system counts a process as holding, from /proc/<pid>/status: VmRSS now and VmHWM, the
// peak, in megabytes (pid 0: this process).
struct Resident {
    double nowMb = 0;
    double peakMb = 0;
};

inline Resident residentOf(qint64 pid = 0)
{
    QFile status(pid > 0 ? QStringLiteral("/proc/%1/status").arg(pid) : QStringLiteral("/proc/self/status"));
    Resident resident;
    if (!status.open(QIODevice::ReadOnly))
        return resident;
    for (const QByteArray& line : status.readAll().split('\n')) {
        const auto megabytes = [&line] { return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0; };
        if (line.startsWith("VmRSS:"))
            resident.nowMb = megabytes();
        else if (line.startsWith("VmHWM:"))
            resident.peakMb = megabytes();
    }
    return resident;
}
