#pragma once

#include "client/session/dataset_events.h"
#include "client/session/wire_rows.h"

#include <QVariantList>

#include <memory>
#include <vector>

namespace lumo::client {

// One row of a client dataset: its values (calculated fields included) and where it stands
// in the change log. A fetched row of a dataset with nothing to compute or filter on arrival
// stays undecoded in its packet until its values are first read: a grid of 100,000 rows
// decodes the few it shows.
class RowData {
public:
    RowData() = default;
    RowData(std::shared_ptr<const WirePacket> packet, qsizetype offset)
        : m_packet(std::move(packet))
        , m_offset(offset)
    {
    }

    QVariantList& values()
    {
        decode();
        return m_values;
    }
    const QVariantList& values() const
    {
        decode();
        return m_values;
    }

    // One value, read from the wire without decoding the row when it has not been read yet:
    // summing a column of many rows need not build every row.
    QVariant valueOf(int field) const
    {
        if (m_packet)
            return field < m_packet->width ? m_packet->rows.valueAt(m_offset, m_packet->columns, field) : QVariant();
        return field < m_values.size() ? m_values.at(field) : QVariant();
    }

    // valueOf(field).toDouble(), a number on the wire read as one.
    double numberOf(int field) const
    {
        if (m_packet)
            return field < m_packet->width ? m_packet->rows.numberAt(m_offset, m_packet->columns, field) : 0;
        return field < m_values.size() ? m_values.at(field).toDouble() : 0;
    }

    UpdateStatus status = UpdateStatus::Unmodified;

private:
    void decode() const
    {
        if (m_packet) {
            m_values = m_packet->rows.decodeRowAt(m_offset, m_packet->columns, m_packet->width);
            m_packet.reset();
        }
    }

    mutable QVariantList m_values;
    mutable std::shared_ptr<const WirePacket> m_packet; // until decoded
    qsizetype m_offset = 0;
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
