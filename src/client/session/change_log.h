#pragma once

#include "client/session/dataset_events.h"

#include <QVariantList>

#include <vector>

namespace lumo::client {

// One row of a client dataset: its values (calculated fields included) and where it stands
// in the change log.
struct RowData {
    QVariantList values;
    UpdateStatus status = UpdateStatus::Unmodified;
};

// The changes a dataset holds since it was fetched or last applied, in the order they were
// first made, with the original values that locate each row on the server.
class ChangeLog {
public:
    struct Entry {
        UpdateKind kind = UpdateKind::Modify;
        RowData* row = nullptr; // null for a deleted row
        QVariantList original;  // as fetched; empty for an insert
    };

    // Before a row's first change; a row already logged keeps its first original.
    void recordEdit(RowData* row);
    void recordInsert(RowData* row);
    // The row is about to be removed from the dataset. An inserted row simply drops out.
    void recordDelete(RowData* row);

    const Entry* find(const RowData* row) const;
    QVariantList originalOf(const RowData* row) const;
    // Restores the row's original values; false when it was inserted (the caller removes it).
    bool revert(RowData* row);
    void forget(const RowData* row);
    void forgetAt(std::size_t index);
    void replaceOriginal(const RowData* row, const QVariantList& original);

    const std::vector<Entry>& entries() const { return m_entries; }
    int count() const { return static_cast<int>(m_entries.size()); }
    bool isEmpty() const { return m_entries.empty(); }
    void clear() { m_entries.clear(); }

private:
    std::vector<Entry> m_entries;
};

} // namespace lumo::client
