#pragma once

#include <QHash>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

namespace lumo::server::session {

// The server's password checks. Each check costs a core and 64 MiB for a tenth of a second, so a
// few run at a time and a bounded number wait behind them. A user code or an address that keeps
// failing must wait longer and longer before its next attempt is checked at all.
class SignInGate {
public:
    struct Bounds {
        int concurrentChecks = 2;
        int waitingChecks = 16;
        int failuresPerUser = 5;     // free attempts before the waits begin
        int failuresPerAddress = 20; // a front desk full of workstations shares one address
        std::chrono::seconds longestWait{300};
        std::chrono::minutes forgetAfter{15};
    };

    SignInGate();
    explicit SignInGate(Bounds bounds);

    // The process-wide gate of sessions that were given none.
    static SignInGate& shared();

    // A running check; ending it lets the next one run.
    class Slot {
    public:
        explicit Slot(SignInGate* gate)
            : m_gate(gate)
        {
        }
        Slot(Slot&& other) noexcept
            : m_gate(std::exchange(other.m_gate, nullptr))
        {
        }
        Slot& operator=(Slot&&) = delete;
        Slot(const Slot&) = delete;
        ~Slot();

    private:
        SignInGate* m_gate;
    };

    // Waits for a free check; nothing when too many wait already or `stop` says so meanwhile.
    std::optional<Slot> enter(const std::function<bool()>& stop);

    int waitingChecks();

    // Seconds before an attempt for this user or from this address is checked again; 0: now.
    int secondsToWait(const QString& user, const QString& address);
    void failed(const QString& user, const QString& address);
    void succeeded(const QString& user, const QString& address);

private:
    using Clock = std::chrono::steady_clock;
    struct Failures {
        int count = 0;
        Clock::time_point last;
    };
    Clock::duration waitFor(const QHash<QString, Failures>& table, const QString& key, int freeAttempts,
                            Clock::time_point now) const;
    void count(QHash<QString, Failures>* table, const QString& key, Clock::time_point now);
    void forgetOld(QHash<QString, Failures>* table, Clock::time_point now);

    const Bounds m_bounds;
    std::mutex m_mutex;
    std::condition_variable m_slotFreed;
    int m_running = 0;
    int m_waiting = 0;
    QHash<QString, Failures> m_users;
    QHash<QString, Failures> m_addresses;
};

} // namespace lumo::server::session
