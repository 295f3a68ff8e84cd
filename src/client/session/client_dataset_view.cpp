// Which rows a ClientDataSet shows and in what order: filters, indexes, Locate and Lookup.
#include "client/session/client_dataset.h"

#include "client/session/dataset_error.h"

#include <algorithm>

namespace lumo::client {

// Splits a ";"-separated list of names into field positions in list order, skipping empty pieces,
// so "Code;;Name" gives two positions. The first unknown name throws, and no partial list is
// returned.
QList<int> ClientDataSet::fieldIndexes(const QString& names) const
{
    QList<int> indexes;
    for (const QString& name : names.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int index = FieldIndex(name);
        if (index < 0)
            throw DataSetError(QStringLiteral("%1: 没有字段“%2”").arg(objectName(), name.trimmed()));
        indexes.append(index);
    }
    return indexes;
}

// Decides whether one row passes, first by the filter expression and then by OnFilterRecord, which
// runs only when the expression passed. While both run, m_reading points at the row under test, so
// the handler's field reads see that row. The previous pointer is put back on both normal return
// and throw, so a nested check leaves the outer row in place.
bool ClientDataSet::accepts(const QVariantList& values)
{
    if (!m_filtered)
        return true;
    const QVariantList* saved = m_reading;
    m_reading = &values;
    bool ok = true;
    try {
        ok = m_filterExpression.matches(
            [this, &values](const QString& name) {
                const int index = FieldIndex(name);
                if (index < 0)
                    throw DataSetError(QStringLiteral("%1: 没有字段“%2”").arg(objectName(), name));
                return values.value(index);
            },
            m_filterCaseInsensitive, m_filterPartial);
        if (ok && m_events.OnFilterRecord)
            ok = m_events.OnFilterRecord(*this);
    } catch (...) {
        m_reading = saved;
        throw;
    }
    m_reading = saved;
    return ok;
}

// Keys come from IndexFieldNames when it is set, all ascending and case-sensitive. Otherwise they
// come from the named index, where a field is descending if the whole index is or if it appears in
// descFields. With neither set, or with an unknown index name, the view keeps m_rows order.
// stable_sort keeps rows that tie on every key in that order.
void ClientDataSet::sortView(QList<RowData*>& view) const
{
    struct Key {
        int field;
        bool descending;
        bool caseInsensitive;
    };
    QList<Key> keys;
    if (!m_indexFieldNames.isEmpty()) {
        for (const int f : fieldIndexes(m_indexFieldNames))
            keys.append({f, false, false});
    } else if (const IndexDef* index = FindIndex(m_indexName)) {
        const QList<int> desc = fieldIndexes(index->descFields);
        for (const int f : fieldIndexes(index->fields))
            keys.append({f, index->descending || desc.contains(f), index->caseInsensitive});
    }
    if (keys.isEmpty())
        return;
    // The first unequal key decides. With keys Dept ascending and Pay descending, rows (A,10) and
    // (A,20) tie on Dept, and Pay puts 20 first. A full tie returns false, which keeps the
    // ordering strict.
    std::stable_sort(view.begin(), view.end(), [&keys](const RowData* a, const RowData* b) {
        for (const Key& key : keys) {
            const int c =
                compareValues(a->values().value(key.field), b->values().value(key.field), key.caseInsensitive);
            if (c != 0)
                return key.descending ? c > 0 : c < 0;
        }
        return false;
    });
}

// The row being inserted stays visible even when it fails the filter, so a new record does not
// vanish while it is edited. The view holds raw pointers into m_rows.
void ClientDataSet::rebuildView()
{
    QList<RowData*> view;
    for (const std::unique_ptr<RowData>& row : m_rows) {
        if (row.get() == m_pendingInsert || !m_filtered || accepts(row->values()))
            view.append(row.get());
    }
    sortView(view);
    m_view = view;
}

// The current row is remembered by pointer, not position, so the cursor follows the same record
// through re-filtering and re-sorting. If that record is filtered out, the cursor falls to the
// first row. An empty view gives -1 with both BOF and EOF set. Nothing happens on a closed
// dataset.
void ClientDataSet::resetView()
{
    if (!Active())
        return;
    RowData* current = m_current >= 0 && m_current < m_view.size() ? m_view.at(m_current) : nullptr;
    beginResetModel();
    rebuildView();
    const int at = current ? viewIndexOf(current) : -1;
    m_current = at >= 0 ? at : (m_view.isEmpty() ? -1 : 0);
    endReset();
    if (m_view.isEmpty())
        m_bof_flag = m_eof_flag = true;
    emit currentRowChanged(m_current);
}

// Sums over visible rows only. The row being edited counts with its buffered, unposted value, and
// a buffer too short for the field adds 0. A field out of range gives 0.
double ClientDataSet::fieldSum(int field) const
{
    if (field < 0 || field >= static_cast<int>(m_fields.size()))
        return 0;
    double sum = 0;
    for (int row = 0; row < static_cast<int>(m_view.size()); ++row) {
        if (editsRow(row))
            sum += field < m_buffer.size() ? m_buffer.at(field).toDouble() : 0;
        else
            sum += m_view.at(row)->numberOf(field);
    }
    return sum;
}

// The expression is parsed before the text is stored. The view is recomputed only while filtering
// is on, so a filter set while it is off takes effect at SetFiltered(true).
void ClientDataSet::SetFilter(const QString& expression)
{
    m_filterExpression = FilterExpression::parse(expression);
    m_filterText = expression;
    if (m_filtered)
        Refilter();
}

// CheckBrowseMode runs before rows can leave the view; afterwards the cursor goes to the first
// row.
void ClientDataSet::SetFiltered(bool filtered)
{
    if (Active())
        CheckBrowseMode();
    m_filtered = filtered;
    resetView();
    if (Active() && !m_view.isEmpty())
        First();
}

void ClientDataSet::SetFilterOptions(bool caseInsensitive, bool partialCompare)
{
    m_filterCaseInsensitive = caseInsensitive;
    m_filterPartial = partialCompare;
    if (m_filtered)
        Refilter();
}

void ClientDataSet::Refilter()
{
    if (Active())
        CheckBrowseMode();
    resetView();
}

// Setting field names clears IndexName, and SetIndexName clears the field names, so only one
// ordering source is in effect. FetchAll brings in the remaining packets before sorting.
void ClientDataSet::SetIndexFieldNames(const QString& fields)
{
    if (Active()) {
        CheckBrowseMode();
        fieldIndexes(fields); // unknown names fail before anything changes
    }
    m_indexFieldNames = fields;
    m_indexName.clear();
    if (Active()) {
        FetchAll(); // an order over half the rows would mislead
        resetView();
    }
}

// The name is checked before any state changes. An empty name drops the index and returns to
// m_rows order.
void ClientDataSet::SetIndexName(const QString& name)
{
    if (!name.isEmpty() && !FindIndex(name))
        throw DataSetError(QStringLiteral("%1: 没有索引“%2”").arg(objectName(), name));
    if (Active())
        CheckBrowseMode();
    m_indexName = name;
    m_indexFieldNames.clear();
    if (Active()) {
        FetchAll();
        resetView();
    }
}

// Names match ignoring case. A definition with an existing name replaces the old one in its place.
// Nothing here re-sorts the view.
void ClientDataSet::AddIndex(const IndexDef& index)
{
    for (IndexDef& existing : m_indexes) {
        if (existing.name.compare(index.name, Qt::CaseInsensitive) == 0) {
            existing = index;
            return;
        }
    }
    m_indexes.append(index);
}

// The pointer points into m_indexes, so it is only good until m_indexes next grows.
const IndexDef* ClientDataSet::FindIndex(const QString& name) const
{
    if (name.isEmpty())
        return nullptr;
    for (const IndexDef& index : m_indexes) {
        if (index.name.compare(name, Qt::CaseInsensitive) == 0)
            return &index;
    }
    return nullptr;
}

// Values pair with fields by position, and a value missing from the list counts as null. Null
// matches only null. PartialKey applies only when the wanted value is a string: "Li" matches "Lin"
// by prefix, while other types must compare equal.
bool ClientDataSet::rowMatches(const RowData* row, const QList<int>& fields, const QVariantList& values,
                               LocateOptions options) const
{
    const bool caseInsensitive = options.testFlag(LocateOption::CaseInsensitive);
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const QVariant have = row->values().value(fields.at(i));
        const QVariant want = values.value(i);
        if (have.isNull() || want.isNull()) {
            if (have.isNull() != want.isNull())
                return false;
            continue;
        }
        if (options.testFlag(LocateOption::PartialKey) && want.typeId() == QMetaType::QString) {
            if (!plainText(have).startsWith(want.toString(), caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive))
                return false;
            continue;
        }
        if (compareValues(have, want, caseInsensitive) != 0)
            return false;
    }
    return true;
}

// Searches the loaded view, then fetches one packet at a time and searches only the new rows (from
// = old size). This repeats until a match is found or no packet is left, so a failed search has
// fetched the whole result.
bool ClientDataSet::Locate(const QString& fields, const QVariantList& values, LocateOptions options)
{
    requireActive();
    CheckBrowseMode();
    const QList<int> indexes = fieldIndexes(fields);
    qsizetype from = 0;
    for (;;) {
        for (qsizetype i = from; i < m_view.size(); ++i) {
            if (rowMatches(m_view.at(i), indexes, values, options)) {
                moveTo(static_cast<int>(i));
                m_bof_flag = m_eof_flag = false;
                return true;
            }
        }
        from = m_view.size();
        if (!GetNextPacket())
            return false;
    }
}

// Unlike Locate, this fetches everything first, never moves the cursor and always matches exactly
// and case-sensitively. One result field gives its value, several give a QVariantList in the
// listed order, and no match gives an invalid QVariant.
QVariant ClientDataSet::Lookup(const QString& keyFields, const QVariantList& keyValues, const QString& resultFields)
{
    requireActive();
    const QList<int> keys = fieldIndexes(keyFields);
    const QList<int> results = fieldIndexes(resultFields);
    FetchAll();
    for (const RowData* row : std::as_const(m_view)) {
        if (!rowMatches(row, keys, keyValues, {}))
            continue;
        if (results.size() == 1)
            return row->values().value(results.first());
        QVariantList values;
        for (const int f : results)
            values.append(row->values().value(f));
        return values;
    }
    return QVariant();
}

} // namespace lumo::client
