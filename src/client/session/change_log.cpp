/*
 * Keeps one entry per changed row, in the order rows were first changed, holding the row pointer
 * and its values from before that first change. recordEdit and recordInsert set the row's status
 * as they log it. recordDelete folds any earlier entry for the row into a delete that carries the
 * first original and no row pointer, because the row itself is about to go. find, revert, forget
 * and replaceOriginal all match entries by row pointer.
 */
#include "client/session/change_log.h"

#include <algorithm>

namespace lumo::client {

void ChangeLog::recordEdit(RowData* row)
{
    // A row already Modified or Inserted is not logged again, so its entry keeps the values from
    // before its first edit.
    if (row->status != UpdateStatus::Unmodified)
        return;
    m_entries.push_back({UpdateKind::Modify, row, row->values()});
    row->status = UpdateStatus::Modified;
}

void ChangeLog::recordInsert(RowData* row)
{
    m_entries.push_back({UpdateKind::Insert, row, {}});
    row->status = UpdateStatus::Inserted;
}

void ChangeLog::recordDelete(RowData* row)
{
    const auto it = std::find_if(m_entries.begin(), m_entries.end(), [row](const Entry& e) { return e.row == row; });
    QVariantList original = row->values();
    // An edited row's delete carries the values first logged, not the edited ones; a row inserted
    // since the fetch never reached the server, so its entry is dropped and no delete is logged.
    if (it != m_entries.end()) {
        const bool inserted = it->kind == UpdateKind::Insert;
        original = it->original;
        m_entries.erase(it);
        if (inserted)
            return;
    }
    // No row pointer, since the caller removes the row after this call.
    m_entries.push_back({UpdateKind::Delete, nullptr, original});
}

const ChangeLog::Entry* ChangeLog::find(const RowData* row) const
{
    const auto it = std::find_if(m_entries.begin(), m_entries.end(), [row](const Entry& e) { return e.row == row; });
    return it == m_entries.end() ? nullptr : &*it;
}

QVariantList ChangeLog::originalOf(const RowData* row) const
{
    const Entry* entry = find(row);
    return entry ? entry->original : row->values();
}

bool ChangeLog::revert(RowData* row)
{
    const auto it = std::find_if(m_entries.begin(), m_entries.end(), [row](const Entry& e) { return e.row == row; });
    // A row with no entry has nothing to undo; true tells the caller to keep it.
    if (it == m_entries.end())
        return true;
    const bool inserted = it->kind == UpdateKind::Insert;
    if (!inserted)
        row->values() = it->original;
    row->status = UpdateStatus::Unmodified;
    m_entries.erase(it);
    return !inserted;
}

void ChangeLog::forget(const RowData* row)
{
    std::erase_if(m_entries, [row](const Entry& e) { return e.row == row; });
}

void ChangeLog::forgetAt(std::size_t index)
{
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(index));
}

void ChangeLog::replaceOriginal(const RowData* row, const QVariantList& original)
{
    for (Entry& e : m_entries) {
        if (e.row == row)
            e.original = original;
    }
}

} // namespace lumo::client
