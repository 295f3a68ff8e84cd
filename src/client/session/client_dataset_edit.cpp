// Editing, the change log and applying it: the parts of ClientDataSet that change rows.
#include "client/session/client_dataset.h"

#include "client/session/dataset_error.h"
#include "client/session/server_connection.h"

#include <QSet>

#include <algorithm>

namespace lumo::client {

namespace {

// Calls the event only when a handler is set, so every event hook is optional.
void fire(const DataSetEvents::Notify& handler, ClientDataSet& dataSet)
{
    if (handler)
        handler(dataSet);
}

// Runs an operation under its error event: Retry runs it again, Abort ends it quietly.
template <typename Operation>
void withErrorHandler(const DataSetEvents::ErrorHandler& handler, ClientDataSet& dataSet, Operation operation)
{
    for (;;) {
        try {
            operation();
            return;
        } catch (const AbortOperation&) {
            // An abort raised inside the operation passes straight through, so the handler is
            // never asked about it and cannot turn it into a retry.
            throw;
        } catch (const std::exception& error) {
            // With no handler set, the original exception propagates unchanged.
            if (!handler)
                throw;
            switch (handler(dataSet, error)) {
            case DataAction::Retry:
                // Retry reruns the whole operation from its start, so the operation must be
                // repeatable: Post, for example, checks the required fields again over the buffer
                // the handler may have filled.
                continue;
            case DataAction::Abort:
                throw AbortOperation();
            case DataAction::Fail:
                throw;
            }
        }
    }
}

// A null value equals only another null, whatever its type: sameValue(QVariant(), QVariant(0)) is
// false, and two nulls of different types are equal.
bool sameValue(const QVariant& a, const QVariant& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a == b;
}

} // namespace

// Posts a pending edit or insert so that the operation that follows starts in Browse; any error
// from Post propagates to the caller.
void ClientDataSet::CheckBrowseMode()
{
    requireActive();
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        Post();
}

// Returns without firing events when an edit or insert is already open, and turns into Append on
// an empty view. Otherwise the row itself stays untouched and all editing goes to m_buffer until
// Post or Cancel.
void ClientDataSet::Edit()
{
    requireActive();
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        return;
    if (m_view.isEmpty()) {
        Append();
        return;
    }
    fire(m_events.BeforeEdit, *this);
    withErrorHandler(m_events.OnEditError, *this, [this] { m_buffer = m_view.at(m_current)->values(); });
    setState(DataSetState::Edit);
    fire(m_events.AfterEdit, *this);
}

void ClientDataSet::Append()
{
    startInsert(true);
}

void ClientDataSet::Insert()
{
    startInsert(false);
}

// Shared by Append and Insert. Any open edit is posted first, then a row of nulls, one per field,
// enters both the view and the storage and becomes current in Insert state.
void ClientDataSet::startInsert(bool append)
{
    requireActive();
    CheckBrowseMode();
    fire(m_events.BeforeInsert, *this);
    fire(m_events.BeforeScroll, *this);
    auto row = std::make_unique<RowData>();
    row->values() = QVariantList(static_cast<qsizetype>(m_fields.size()));
    // Append, or no current row, puts the row after the last one; Insert puts it before the
    // current row. With 5 rows and current 2, Insert gives position 2 and the old row 2 moves to
    // 3; Append gives position 5.
    const int position = append || m_current < 0 ? static_cast<int>(m_view.size()) : m_current;
    // The storage gets the row at the same place, so that rebuilding the view (apply, filter)
    // leaves an inserted row where it was inserted.
    auto place = m_rows.end();
    // When the row goes last in the view, place stays at the end of storage.
    if (position < m_view.size()) {
        const RowData* next = m_view.at(position);
        place = std::find_if(m_rows.begin(), m_rows.end(),
                             [next](const std::unique_ptr<RowData>& r) { return r.get() == next; });
    }
    // State, cursor and buffer are all set before endInsertRows, so anything reacting to the
    // insertion already sees the new row current and in Insert state.
    beginInsertRows(QModelIndex(), position, position);
    m_view.insert(position, row.get());
    // Marks the row Cancel has to remove again if the insert is never posted.
    m_pendingInsert = row.get();
    m_rows.insert(place, std::move(row));
    m_current = position;
    m_buffer = m_pendingInsert->values();
    m_state = DataSetState::Insert;
    endInsertRows();
    m_bof_flag = m_eof_flag = false;
    emit stateChanged(m_state);
    emit currentRowChanged(m_current);
    // If a calculated field or OnNewRecord throws, Cancel removes the half-made row before the
    // error propagates, so no empty row stays behind.
    try {
        calculate(m_buffer);
        fire(m_events.OnNewRecord, *this);
    } catch (...) {
        Cancel();
        throw;
    }
    emitRowChanged(m_current);
    fire(m_events.AfterInsert, *this);
    fire(m_events.AfterScroll, *this);
}

// Does nothing outside Edit and Insert. The required-field check runs under OnPostError, so a
// handler may fill the missing values in the buffer and ask for Retry.
void ClientDataSet::Post()
{
    requireActive();
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        return;
    fire(m_events.BeforePost, *this);
    withErrorHandler(m_events.OnPostError, *this, [this] {
        for (std::size_t i = 0; i < m_fields.size(); ++i) {
            const FieldDef& def = m_fields[i];
            const QVariant& value = m_buffer.at(static_cast<qsizetype>(i));
            // A required field counts as missing when its value is null or invalid; calculated
            // fields are never checked.
            if (def.required && !def.isCalculated() && (value.isNull() || !value.isValid()))
                throw DataSetError(QStringLiteral("'%1'必须录入").arg(def.label()));
        }
    });
    RowData* row = m_view.at(m_current);
    if (m_state == DataSetState::Insert) {
        m_log.recordInsert(row);
        m_pendingInsert = nullptr;
    } else {
        // An edit is logged only when a non-calculated field differs, so posting unchanged values
        // leaves the log and the row's status as they were.
        bool changed = false;
        for (qsizetype i = 0; i < m_buffer.size() && !changed; ++i)
            changed = !m_fields[static_cast<std::size_t>(i)].isCalculated() &&
                      !sameValue(m_buffer.at(i), row->values().at(i));
        if (changed)
            m_log.recordEdit(row);
    }
    // Logging happens while the row still holds its values from before the edit; the buffer
    // replaces them only afterwards.
    row->values() = m_buffer;
    m_buffer.clear();
    m_state = DataSetState::Browse;
    // A filter or an index can move the row or hide it, so the view is rebuilt; otherwise only
    // this row is reported as changed.
    if (m_filtered || !m_indexFieldNames.isEmpty() || !m_indexName.isEmpty())
        resetView();
    else
        emitRowChanged(m_current);
    emit stateChanged(m_state);
    fire(m_events.AfterPost, *this);
}

// Has no active check and does nothing outside Edit and Insert. Cancelling an edit only discards
// the buffer, since the row was never changed; cancelling an insert removes the pending row.
void ClientDataSet::Cancel()
{
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        return;
    fire(m_events.BeforeCancel, *this);
    const bool inserting = m_state == DataSetState::Insert;
    m_buffer.clear();
    m_state = DataSetState::Browse;
    if (inserting && m_pendingInsert) {
        RowData* row = m_pendingInsert;
        m_pendingInsert = nullptr;
        dropRow(row);
    } else {
        emitRowChanged(m_current);
    }
    emit stateChanged(m_state);
    fire(m_events.AfterCancel, *this);
}

void ClientDataSet::Delete()
{
    requireActive();
    // Deleting an unposted row is a cancel, so nothing is logged for it.
    if (m_state == DataSetState::Insert) {
        Cancel();
        return;
    }
    if (m_view.isEmpty())
        throw DataSetError(QStringLiteral("%1: 没有可删除的记录").arg(objectName()));
    // A pending edit is posted first, so its changes are in the log before the delete entry.
    CheckBrowseMode();
    fire(m_events.BeforeDelete, *this);
    fire(m_events.BeforeScroll, *this);
    // Logging and removal run together under OnDeleteError, so a Retry repeats both.
    withErrorHandler(m_events.OnDeleteError, *this, [this] {
        RowData* row = m_view.at(m_current);
        m_log.recordDelete(row);
        dropRow(row);
    });
    fire(m_events.AfterDelete, *this);
    fire(m_events.AfterScroll, *this);
}

// Removes the row from the view, if it is there, and from storage, which destroys it; the pointer
// is invalid afterwards.
void ClientDataSet::dropRow(RowData* row)
{
    const int at = viewIndexOf(row);
    if (at >= 0) {
        // A view steps its selection off the row while it goes and may move the cursor with it;
        // afterwards the cursor is where it stood: on the same row, or on the one that followed
        // a removed current row.
        const int current = m_current;
        beginRemoveRows(QModelIndex(), at, at);
        m_view.removeAt(at);
        endRemoveRows();
        // Rows before the cursor shift it down by one. With current 3, removing row 1 gives 2, the
        // same row; removing row 3 keeps 3, now the row that followed.
        m_current = current > at ? current - 1 : current;
    }
    std::erase_if(m_rows, [row](const std::unique_ptr<RowData>& r) { return r.get() == row; });
    // Removing the last row while it is current leaves the cursor one past the end; with 5 rows
    // and current 4, it becomes 3. An empty view gives -1.
    if (m_current >= m_view.size())
        m_current = static_cast<int>(m_view.size()) - 1;
    if (m_view.isEmpty())
        m_bof_flag = m_eof_flag = true;
    emit currentRowChanged(m_current);
}

// A linear search; -1 means the row is not in the view, for example because it is filtered out.
int ClientDataSet::viewIndexOf(const RowData* row) const
{
    for (qsizetype i = 0; i < m_view.size(); ++i) {
        if (m_view.at(i) == row)
            return static_cast<int>(i);
    }
    return -1;
}

UpdateStatus ClientDataSet::CurrentUpdateStatus() const
{
    // With no current row, Unmodified is reported.
    if (m_current < 0 || m_current >= m_view.size())
        return UpdateStatus::Unmodified;
    return m_view.at(m_current)->status;
}

// Undoes every logged change, newest first, then empties the log and rebuilds the view under one
// model reset.
void ClientDataSet::CancelUpdates()
{
    requireActive();
    Cancel();
    beginResetModel();
    // The loop walks a copy, so revert calls that change the log do not disturb it.
    const std::vector<ChangeLog::Entry> entries = m_log.entries();
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        // A deleted row is recreated from its original values and added at the end of storage.
        if (it->kind == UpdateKind::Delete) {
            auto row = std::make_unique<RowData>();
            row->values() = it->original;
            m_rows.push_back(std::move(row));
        } else if (it->row) {
            // A row the log cannot revert is removed from storage.
            if (!m_log.revert(it->row))
                std::erase_if(m_rows, [row = it->row](const std::unique_ptr<RowData>& r) { return r.get() == row; });
        }
    }
    m_log.clear();
    rebuildView();
    // The cursor keeps its index clamped to the new view: current 7 with 5 rows becomes 4.
    m_current = m_view.isEmpty() ? -1 : qBound(0, m_current, static_cast<int>(m_view.size()) - 1);
    endReset();
    emit currentRowChanged(m_current);
}

void ClientDataSet::RevertRecord()
{
    requireActive();
    Cancel();
    if (m_current < 0)
        return;
    RowData* row = m_view.at(m_current);
    // A reverted row gets its calculated fields computed again; a row the log cannot revert is
    // dropped like a deletion.
    if (m_log.revert(row)) {
        calculate(row->values());
        emitRowChanged(m_current);
    } else {
        dropRow(row);
    }
}

// Accepts all changes locally: logged rows become Unmodified and the log is emptied. Delete
// entries have no row and are simply discarded, and no model signals are sent.
void ClientDataSet::MergeChangeLog()
{
    for (const ChangeLog::Entry& entry : m_log.entries()) {
        if (entry.row)
            entry.row->status = UpdateStatus::Unmodified;
    }
    m_log.clear();
}

// Builds one RowChange per log entry in log order and pushes a pointer to each entry in the same
// order, so an index in the server's answer maps back to its entry. entries must not be null.
QList<RowChange> ClientDataSet::changesForApply(std::vector<const ChangeLog::Entry*>* entries) const
{
    QList<RowChange> changes;
    for (const ChangeLog::Entry& entry : m_log.entries()) {
        RowChange change{entry.kind, {}, {}};
        for (std::size_t i = 0; i < m_fields.size(); ++i) {
            const FieldDef& def = m_fields[i];
            // Only fields that come from the server and are not calculated are sent.
            if (!def.fromServer || def.isCalculated())
                continue;
            const auto at = static_cast<qsizetype>(i);
            // An entry whose original list is short, as for an insert, gives null originals.
            const QVariant original = at < entry.original.size() ? entry.original.at(at) : QVariant();
            const QVariant current = entry.row ? entry.row->values().at(at) : QVariant();
            // Delete and Modify send every sent field's old value; Modify sends new values only
            // for the fields that changed. If only Name changed, oldValues holds all server fields
            // and newValues holds Name alone.
            if (entry.kind != UpdateKind::Insert)
                change.oldValues.insert(def.name, original);
            if (entry.kind == UpdateKind::Modify && !sameValue(original, current))
                change.newValues.insert(def.name, current);
            // Nulls are left out of an insert so that column defaults (yes/no 0, autonumbers) apply.
            if (entry.kind == UpdateKind::Insert && !current.isNull())
                change.newValues.insert(def.name, current);
        }
        changes.append(change);
        entries->push_back(&entry);
    }
    return changes;
}

// Rereads one row from the server, matched by the values in original. The table is that of the
// first server field with a table, and the columns are all server fields of that table.
std::optional<QVariantList> ClientDataSet::readServerRow(const QVariantList& original)
{
    QString table;
    for (const FieldDef& def : m_fields) {
        if (def.fromServer && !def.table.isEmpty()) {
            table = def.table;
            break;
        }
    }
    // No table, or no original values (a row never read from the server), gives nullopt without a
    // query.
    if (table.isEmpty() || original.isEmpty())
        return std::nullopt;
    QList<int> columns;
    bool hasKey = false;
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        const FieldDef& def = m_fields[i];
        // Table names are compared case-insensitively.
        if (def.fromServer && !def.column.isEmpty() && def.table.compare(table, Qt::CaseInsensitive) == 0) {
            columns.append(static_cast<int>(i));
            hasKey = hasKey || def.key;
        }
    }
    const auto quoted = [](QString name) {
        // Identifiers go in double quotes with inner quotes doubled.
        return QLatin1Char('"') + name.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    };
    QStringList select, where;
    QVariantList params;
    for (const int i : columns) {
        const FieldDef& def = m_fields[static_cast<std::size_t>(i)];
        select.append(quoted(def.column));
        // When any column is a key, only key columns are matched; otherwise all are matched. Blobs
        // are never compared. For key ID=7, the where clause is "ID" = ? with parameter 7.
        if ((hasKey && !def.key) || def.type == FieldType::Blob)
            continue;
        const QVariant value = original.at(i);
        // A null original is matched with IS NULL, since = never matches a null.
        if (value.isNull()) {
            where.append(quoted(def.column) + QStringLiteral(" IS NULL"));
        } else {
            where.append(quoted(def.column) + QStringLiteral(" = ?"));
            params.append(value);
        }
    }
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                            .arg(select.join(QStringLiteral(", ")), quoted(table), where.join(QStringLiteral(" AND ")));
    const OpenResult result = openFirstPacket(connection(), {m_provider, sql, params, 1});
    // No matching row gives nullopt; only the first returned row is used.
    if (result.rows.isEmpty())
        return std::nullopt;
    const QVariantList& row = result.rows.first();
    // Fields outside the queried columns keep their original values; fetched ones are converted to
    // the field's type.
    QVariantList values = original;
    for (qsizetype c = 0; c < columns.size() && c < row.size(); ++c) {
        const int i = columns.at(c);
        values[i] = coerceToFieldType(row.at(c), m_fields[static_cast<std::size_t>(i)].type);
    }
    return values;
}

void ClientDataSet::RefreshRecord()
{
    // Only in Browse. The row is found on the server by the original values from the log.
    requireBrowse();
    if (m_current < 0)
        return;
    fire(m_events.BeforeRowRequest, *this);
    RowData* row = m_view.at(m_current);
    if (const std::optional<QVariantList> server = readServerRow(m_log.originalOf(row))) {
        // Server values replace the row only when it has no pending changes, so logged edits are
        // never overwritten; the events fire either way.
        if (row->status == UpdateStatus::Unmodified) {
            row->values() = *server;
            calculate(row->values());
            emitRowChanged(m_current);
        }
    }
    fire(m_events.AfterRowRequest, *this);
}

// Returns the server's error count; with an empty log, nothing is sent and 0 is returned.
int ClientDataSet::ApplyUpdates(int maxErrors)
{
    requireActive();
    CheckBrowseMode();
    if (m_log.isEmpty())
        return 0;
    fire(m_events.BeforeApplyUpdates, *this);
    std::vector<const ChangeLog::Entry*> sent;
    const ApplyResult result =
        applyChanges(connection(), {m_provider, m_commandText, maxErrors, changesForApply(&sent)});

    // When there are more errors than maxErrors, the changes count as rolled back and none leave
    // the log. maxErrors 0 with one error rolls back; a negative maxErrors never does.
    const bool rolledBack = maxErrors >= 0 && result.errorCount > maxErrors;
    // The entries are copied before forgetAt and the reconcile actions change the log that the
    // pointers in sent refer to.
    std::vector<ChangeLog::Entry> entries;
    for (const ChangeLog::Entry* e : sent)
        entries.push_back(*e);
    QSet<qsizetype> failed;
    for (const ApplyResult::Refused& refused : result.errors)
        failed.insert(refused.index);

    // The cursor stays on its row: refreshed values (a new autonumber) can move that row in a
    // sorted view, and callers read the row they just saved.
    RowData* current = m_current >= 0 && m_current < m_view.size() ? m_view.at(m_current) : nullptr;
    // Rebuilds the view and puts the cursor back on the saved row, or clamps the old index when
    // that row is gone.
    const auto rebuildKeepingCursor = [this, &current] {
        rebuildView();
        const int at = current ? viewIndexOf(current) : -1;
        m_current = at >= 0 ? at : (m_view.isEmpty() ? -1 : qBound(0, m_current, static_cast<int>(m_view.size()) - 1));
    };
    // Every path out of this reset reaches endReset, including the one where the reconcile handler
    // throws.
    beginResetModel();
    if (!rolledBack) {
        // Values the server assigned (autonumbers) go back into the rows they belong to.
        for (const ApplyResult::Refreshed& refreshed : result.refreshed) {
            const qsizetype at = refreshed.index;
            // Indices outside the sent entries, and deleted entries, which have no row, are
            // skipped.
            if (at < 0 || at >= static_cast<qsizetype>(entries.size()) || !entries[static_cast<std::size_t>(at)].row)
                continue;
            RowData* row = entries[static_cast<std::size_t>(at)].row;
            for (auto it = refreshed.values.constBegin(); it != refreshed.values.constEnd(); ++it) {
                const int field = FieldIndex(it.key());
                if (field < 0 || m_fields[static_cast<std::size_t>(field)].isCalculated())
                    continue;
                // A value that comes back as it was sent stays as the row holds it: reading it
                // again (a date-time above all) costs more than comparing.
                QVariant& value = row->values()[field];
                if (toWireValue(value) != it.value())
                    value = coerceToFieldType(it.value(), m_fields[static_cast<std::size_t>(field)].type);
            }
            calculate(row->values());
        }
        // Going from the last entry backwards, forgetAt(i) never shifts an entry still to be
        // visited; refused entries stay in the log.
        for (qsizetype i = static_cast<qsizetype>(entries.size()) - 1; i >= 0; --i) {
            if (failed.contains(i))
                continue;
            if (RowData* row = entries[static_cast<std::size_t>(i)].row)
                row->status = UpdateStatus::Unmodified;
            m_log.forgetAt(static_cast<std::size_t>(i));
        }
    }

    // Finds the log's delete entry by its original values, since a deleted row has no pointer to
    // match.
    const auto findDeleted = [this](const QVariantList& original) -> qsizetype {
        for (std::size_t i = 0; i < m_log.entries().size(); ++i) {
            const ChangeLog::Entry& e = m_log.entries()[i];
            if (e.kind == UpdateKind::Delete && e.original == original)
                return static_cast<qsizetype>(i);
        }
        return -1;
    };
    QString unhandled;
    // Each refused change gets a ReconcileError with the old and new values of every
    // non-calculated field.
    for (const auto& [at, message] : result.errors) {
        if (at < 0 || at >= static_cast<qsizetype>(entries.size()))
            continue;
        const ChangeLog::Entry& entry = entries[static_cast<std::size_t>(at)];
        ReconcileError error;
        error.kind = entry.kind;
        error.message = message;
        for (std::size_t i = 0; i < m_fields.size(); ++i) {
            const FieldDef& def = m_fields[i];
            if (def.isCalculated())
                continue;
            const auto f = static_cast<qsizetype>(i);
            error.fields.append(def.name);
            error.oldValues.append(entry.original.value(f));
            error.newValues.append(entry.row ? entry.row->values().at(f) : QVariant());
        }
        // Without a reconcile handler, the first message is kept and thrown only after the model
        // reset ends and AfterApplyUpdates has fired.
        if (!m_events.OnReconcileError) {
            if (unhandled.isEmpty())
                unhandled = message;
            continue;
        }
        // Server values are looked up only for modifications and deletions; a failed lookup leaves
        // serverValues empty.
        if (entry.kind != UpdateKind::Insert) {
            try {
                if (const auto server = readServerRow(entry.original)) {
                    for (std::size_t i = 0; i < m_fields.size(); ++i) {
                        if (!m_fields[i].isCalculated())
                            error.serverValues.append(server->at(static_cast<qsizetype>(i)));
                    }
                }
            } catch (const ServerError&) {
                // The dialog shows what it has.
            }
        }
        ReconcileAction action = ReconcileAction::Skip;
        try {
            action = m_events.OnReconcileError(*this, error);
        } catch (...) {
            rebuildKeepingCursor();
            endReset();
            throw;
        }
        // Abort stops handling the remaining errors; their entries stay in the log.
        if (action == ReconcileAction::Abort)
            break;
        RowData* row = entry.row;
        switch (action) {
        case ReconcileAction::Skip:
        case ReconcileAction::Abort:
            break;
        // The values in error.newValues, as the handler may have changed them, are written back
        // into the row, which stays logged for the next ApplyUpdates.
        case ReconcileAction::Correct:
            if (row) {
                for (qsizetype i = 0; i < error.fields.size(); ++i) {
                    const int field = FieldIndex(error.fields.at(i));
                    row->values()[field] =
                        coerceToFieldType(error.newValues.value(i), m_fields[static_cast<std::size_t>(field)].type);
                }
                calculate(row->values());
            }
            break;
        case ReconcileAction::Cancel:
        case ReconcileAction::Refresh: {
            // Cancel discards the change. A row the log cannot revert leaves storage and view, and
            // the saved cursor row is cleared with it. A deleted row loses its delete entry and
            // comes back from its original values.
            QVariantList restored = entry.original;
            if (row) {
                if (!m_log.revert(row)) {
                    if (current == row)
                        current = nullptr;
                    std::erase_if(m_rows, [row](const std::unique_ptr<RowData>& r) { return r.get() == row; });
                    m_view.removeAll(row);
                    row = nullptr;
                }
            } else {
                const qsizetype d = findDeleted(entry.original);
                if (d >= 0)
                    m_log.forgetAt(static_cast<std::size_t>(d));
                auto back = std::make_unique<RowData>();
                back->values() = entry.original;
                row = back.get();
                m_rows.push_back(std::move(back));
            }
            // Refresh then loads the server's current values into the restored row.
            if (row && action == ReconcileAction::Refresh) {
                if (const auto server = readServerRow(entry.original))
                    row->values() = *server;
            }
            if (row)
                calculate(row->values());
            break;
        }
        case ReconcileAction::Merge: {
            const auto server = readServerRow(entry.original);
            if (!server)
                break;
            // Takes the server's row but keeps each field the user changed, and makes the server
            // values the new originals. With original Name A and Qty 1, Qty edited to 2 and the
            // server holding Name B and Qty 1, the row becomes Name B and Qty 2.
            if (row && entry.kind == UpdateKind::Modify) {
                QVariantList merged = *server;
                for (qsizetype i = 0; i < merged.size(); ++i) {
                    if (!sameValue(row->values().at(i), entry.original.value(i)))
                        merged[i] = row->values().at(i);
                }
                m_log.replaceOriginal(row, *server);
                row->values() = merged;
                calculate(row->values());
            } else if (!row) {
                const qsizetype d = findDeleted(entry.original);
                if (d >= 0) {
                    m_log.forgetAt(static_cast<std::size_t>(d));
                    auto ghost = std::make_unique<RowData>();
                    ghost->values() = *server;
                    m_log.recordDelete(ghost.get());
                }
            }
            break;
        }
        }
    }
    // The view is rebuilt once at the end for all refreshed, reverted and restored rows.
    rebuildKeepingCursor();
    endReset();
    emit currentRowChanged(m_current);
    fire(m_events.AfterApplyUpdates, *this);
    // The first unhandled error is thrown only after the dataset is consistent again.
    if (!unhandled.isEmpty())
        throw DataSetError(unhandled);
    return result.errorCount;
}

} // namespace lumo::client
