/*
 * Keeps a registry, for this process, of who holds each database file, guarded by one mutex. A
 * path maps to a count of shared holders and an exclusive flag. The factories shared and exclusive
 * check and update an entry under the lock. A lease's release, called by its destructor or a
 * move-assignment, undoes its own part and drops the entry once no holder is left.
 */
#include "server/database/file_usage.h"

#include <QFileInfo>
#include <QHash>

#include <mutex>
#include <stdexcept>
#include <utility>

namespace lumo::server::database {

namespace {

// shared counts the holders now; exclusive marks a single compaction.
struct Usage {
    int shared = 0;
    bool exclusive = false;
};

std::mutex& usageMutex()
{
    static std::mutex mutex;
    return mutex;
}

QHash<QString, Usage>& usages()
{
    static QHash<QString, Usage> map;
    return map;
}

// Relative and absolute spellings of a path become one key, so both count against the same entry.
QString normalised(const QString& path)
{
    return QFileInfo(path).absoluteFilePath();
}

} // namespace

FileLease::FileLease(QString path, bool exclusive)
    : m_path(std::move(path))
    , m_exclusive(exclusive)
{
}

// The moved-from lease is left with an empty path, so its destructor releases nothing.
FileLease::FileLease(FileLease&& other) noexcept
    : m_path(std::exchange(other.m_path, QString()))
    , m_exclusive(other.m_exclusive)
{
}

FileLease& FileLease::operator=(FileLease&& other) noexcept
{
    if (this != &other) {
        // Whatever this lease held is given back before it takes the other's.
        release();
        m_path = std::exchange(other.m_path, QString());
        m_exclusive = other.m_exclusive;
    }
    return *this;
}

FileLease::~FileLease()
{
    release();
}

void FileLease::release()
{
    // An empty path marks an invalid or already released lease, so releasing twice is harmless.
    if (m_path.isEmpty())
        return;
    std::lock_guard lock(usageMutex());
    auto it = usages().find(m_path);
    if (it != usages().end()) {
        if (m_exclusive)
            it->exclusive = false;
        else
            --it->shared;
        // The entry goes once it has no shared holder and no exclusive one.
        if (it->shared <= 0 && !it->exclusive)
            usages().erase(it);
    }
    m_path.clear();
}

FileLease FileLease::shared(const QString& path)
{
    const QString key = normalised(path);
    std::lock_guard lock(usageMutex());
    // operator[] creates an empty entry for a file seen for the first time.
    Usage& usage = usages()[key];
    if (usage.exclusive)
        throw std::runtime_error("the database is being compacted; try again in a moment");
    ++usage.shared;
    return FileLease(key, false);
}

FileLease FileLease::exclusive(const QString& path)
{
    const QString key = normalised(path);
    std::lock_guard lock(usageMutex());
    Usage& usage = usages()[key];
    // A refusal returns the default, invalid lease rather than throwing.
    if (usage.exclusive || usage.shared > 0)
        return FileLease();
    usage.exclusive = true;
    return FileLease(key, true);
}

} // namespace lumo::server::database
