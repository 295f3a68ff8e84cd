#pragma once

#include <QtGlobal>

#include <atomic>
#include <thread>

namespace lumo::bench {

// A TCP relay on loopback between the workstations and the server that loses connections at the
// worst moment: a request goes through, its answer is thrown away and the connection is closed,
// so the workstation cannot know whether the server acted.
class FaultProxy {
public:
    explicit FaultProxy(quint16 serverPort);
    ~FaultProxy();
    FaultProxy(const FaultProxy&) = delete;
    FaultProxy& operator=(const FaultProxy&) = delete;

    quint16 port() const { return m_port; }
    // Loses one connection, chosen at random, after the next request it carries.
    void cutOne() { ++m_pendingCuts; }
    int cuts() const { return m_cuts.load(); }

private:
    void run();

    quint16 m_serverPort;
    quint16 m_port = 0;
    int m_listener = -1;
    std::atomic<int> m_pendingCuts{0};
    std::atomic<int> m_cuts{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace lumo::bench
