/*
 * Rations password checks and makes repeated failures wait, with all state under one mutex. enter
 * admits a caller at once while fewer than concurrentChecks run, keeps it waiting while fewer than
 * waitingChecks wait, and otherwise refuses; the Slot it returns gives its place back when
 * destroyed. Failures are counted in two tables, one keyed by user and one by address: failed
 * counts in both, succeeded forgets both, and secondsToWait reports the longer of the two waits.
 */
#include "server/session/sign_in_gate.h"

#include <algorithm>

namespace lumo::server::session {

namespace {
// Enough for a long evening of typing errors; an attacker's table is cleared rather than grown.
constexpr qsizetype kMaxRemembered = 4096;
constexpr auto kStopPoll = std::chrono::milliseconds(50);
} // namespace

SignInGate::SignInGate()
    : SignInGate(Bounds())
{
}

SignInGate::SignInGate(Bounds bounds)
    : m_bounds(bounds)
{
}

SignInGate& SignInGate::shared()
{
    static SignInGate gate;
    return gate;
}

SignInGate::Slot::~Slot()
{
    // A moved-from Slot has a null gate and frees nothing, so each admitted check is given back
    // exactly once.
    if (!m_gate)
        return;
    {
        const std::lock_guard lock(m_gate->m_mutex);
        --m_gate->m_running;
    }
    m_gate->m_slotFreed.notify_one();
}

std::optional<SignInGate::Slot> SignInGate::enter(const std::function<bool()>& stop)
{
    std::unique_lock lock(m_mutex);
    // Refused only when both bounds are full: with the defaults, while two checks run, sixteen
    // callers may wait and the next one gets nothing at once.
    if (m_running >= m_bounds.concurrentChecks && m_waiting >= m_bounds.waitingChecks)
        return std::nullopt;
    ++m_waiting;
    while (m_running >= m_bounds.concurrentChecks) {
        // Waking every 50 ms, notified or not, lets stop be asked even when no slot frees; since
        // it is asked after every wake, a caller told to stop leaves even if a slot has just come
        // free.
        m_slotFreed.wait_for(lock, kStopPoll);
        if (stop && stop()) {
            --m_waiting;
            return std::nullopt;
        }
    }
    --m_waiting;
    ++m_running;
    return Slot(this);
}

int SignInGate::waitingChecks()
{
    const std::lock_guard lock(m_mutex);
    return m_waiting;
}

SignInGate::Clock::duration SignInGate::waitFor(const QHash<QString, Failures>& table, const QString& key,
                                                int freeAttempts, Clock::time_point now) const
{
    const auto it = table.constFind(key);
    if (it == table.constEnd() || it->count < freeAttempts)
        return Clock::duration::zero();
    // 1, 2, 4 ... seconds after the last failure, up to the longest wait.
    const int doublings = std::min(it->count - freeAttempts, 16);
    // With five free attempts: the fifth failure waits 1 second from the last, the seventh 4, the
    // fourteenth 512 cut to the 300-second longest wait.
    const auto wait = std::min<Clock::duration>(std::chrono::seconds(qint64(1) << doublings), m_bounds.longestWait);
    return std::max(Clock::duration::zero(), it->last + wait - now);
}

int SignInGate::secondsToWait(const QString& user, const QString& address)
{
    const std::lock_guard lock(m_mutex);
    const Clock::time_point now = Clock::now();
    const Clock::duration wait = std::max(waitFor(m_users, user, m_bounds.failuresPerUser, now),
                                          waitFor(m_addresses, address, m_bounds.failuresPerAddress, now));
    if (wait <= Clock::duration::zero())
        return 0;
    // Rounds up, so 1.2 seconds left reports 2 and never 0 while any wait remains.
    return int(std::chrono::ceil<std::chrono::seconds>(wait).count());
}

void SignInGate::forgetOld(QHash<QString, Failures>* table, Clock::time_point now)
{
    table->removeIf([&](const auto& entry) { return now - entry.value().last > m_bounds.forgetAfter; });
    // Dropping everything when stale entries were too few keeps the table at no more than
    // kMaxRemembered entries once count inserts its key.
    if (table->size() >= kMaxRemembered)
        table->clear();
}

void SignInGate::count(QHash<QString, Failures>* table, const QString& key, Clock::time_point now)
{
    if (table->size() >= kMaxRemembered)
        forgetOld(table, now);
    Failures& failures = (*table)[key];
    // A count older than forgetAfter starts again from zero, so an old run of failures does not
    // lengthen a new one.
    if (failures.count > 0 && now - failures.last > m_bounds.forgetAfter)
        failures.count = 0;
    ++failures.count;
    failures.last = now;
}

void SignInGate::failed(const QString& user, const QString& address)
{
    const std::lock_guard lock(m_mutex);
    const Clock::time_point now = Clock::now();
    count(&m_users, user, now);
    count(&m_addresses, address, now);
}

void SignInGate::succeeded(const QString& user, const QString& address)
{
    const std::lock_guard lock(m_mutex);
    m_users.remove(user);
    m_addresses.remove(address);
}

} // namespace lumo::server::session
