#pragma once

#include "client/session/change_log.h"
#include "client/session/dataset_events.h"
#include "client/session/field.h"
#include "client/session/filter_expression.h"
#include "client/session/provider_calls.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <QVariantList>

#include <memory>
#include <optional>
#include <vector>

namespace lumo::client {

class ServerConnection;

enum class LocateOption { CaseInsensitive = 0x1, PartialKey = 0x2 };
Q_DECLARE_FLAGS(LocateOptions, LocateOption)

// A named sort order; GridSortByColumn adds descending ones named "i" + field.
struct IndexDef {
    QString name;
    QString fields;          // "A;B"
    QString descFields;      // those of `fields` sorted descending
    bool descending = false; // every field descending
    bool caseInsensitive = false;
};

// The client's in-memory dataset over a server provider: rows arrive in packets, edits stay
// in a change log with their original values until ApplyUpdates sends them in one call.
// Its methods follow the dataset API that the windows were written against (First, Next,
// FieldByName, Post ...), so a handler ports line by line; as a table model it serves the
// grids, one column per field, with the current row as the dataset's cursor.
class ClientDataSet : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ClientDataSet(const QString& name = QString(), QObject* parent = nullptr);
    ~ClientDataSet() override;

    // --- setup
    QString Name() const { return objectName(); }
    ServerConnection* RemoteServer() const { return m_connection; }
    void SetRemoteServer(ServerConnection* connection);
    QString ProviderName() const { return m_provider; }
    void SetProviderName(const QString& provider) { m_provider = provider; }
    QString CommandText() const { return m_commandText; }
    void SetCommandText(const QString& text) { m_commandText = text; }
    // Values for the "?" placeholders of the command text, in order.
    QVariantList Params() const { return m_params; }
    void SetParams(const QVariantList& params) { m_params = params; }
    int PacketRecords() const { return m_packetRecords; }
    void SetPacketRecords(int count) { m_packetRecords = count; }
    // Formats given to every numeric field that declares none of its own.
    void SetDefaultNumericFormats(const QString& display, const QString& edit);

    // Persistent fields: declared before opening, kept across Close.
    FieldDef& AddFieldDef(const FieldDef& def);
    FieldDef* FindFieldDef(const QString& name);
    const std::vector<FieldDef>& FieldDefs() const { return m_defs; }
    void ClearFieldDefs();

    DataSetEvents& Events() { return m_events; }
    const DataSetEvents& Events() const { return m_events; }
    DataSetEvents SaveEvents() const { return m_events; }
    void RestoreEvents(const DataSetEvents& events) { m_events = events; }

    // --- open and close
    void Open();
    void Close();
    // Opens the command (its text and parameters may have changed since) in place of the rows
    // held, as Close and Open would but in one reset of the model: a grid keeps the columns'
    // order, widths and hidden columns when the result has as many columns. Fires the events of
    // Open. A refused statement leaves the rows read so far as they are, with no more to fetch.
    void Reopen();
    bool Active() const { return m_state != DataSetState::Inactive; }
    void SetActive(bool active) { active ? Open() : Close(); }
    // Runs the command text as a statement without a result set.
    void Execute();
    // Reopens with the same command, keeping the position; the change log must be empty.
    void Refresh();
    void RefreshRecord();
    void FetchParams();
    // Fetches the next packet; false when there is none.
    bool GetNextPacket();
    void FetchAll();
    bool AllFetched() const { return m_eof; }
    DataSetState State() const { return m_state; }

    // --- fields
    int FieldCount() const { return static_cast<int>(m_fields.size()); }
    Field Fields(int index);
    Field FieldByName(const QString& name); // throws DataSetError for an unknown field
    Field FindField(const QString& name);   // invalid Field when unknown
    int FieldIndex(const QString& name) const;
    FieldDef& FieldDefAt(int index) { return m_fields[static_cast<std::size_t>(index)]; }
    const FieldDef& FieldDefAt(int index) const { return m_fields[static_cast<std::size_t>(index)]; }

    // --- navigation
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance);
    bool Eof() const { return m_eof_flag; }
    bool Bof() const { return m_bof_flag; }
    bool IsEmpty() const { return m_view.isEmpty(); }
    int RecNo() const { return m_current + 1; } // 1-based, 0 when empty
    void SetRecNo(int recNo);
    int RecordCount() const { return static_cast<int>(m_view.size()); }
    // The sum of a field over the rows shown, each value as a number (data(..., Qt::UserRole)
    // .toDouble()): for footers, without building each row.
    double fieldSum(int field) const;
    int CurrentRow() const { return m_current; }
    bool Locate(const QString& fields, const QVariantList& values, LocateOptions options = {});
    bool Locate(const QString& field, const QVariant& value, LocateOptions options = {})
    {
        return Locate(field, QVariantList{value}, options);
    }
    // The result fields' value(s) of the first matching row; the cursor does not move.
    QVariant Lookup(const QString& keyFields, const QVariantList& keyValues, const QString& resultFields);
    void DisableControls();
    void EnableControls();

    // --- editing
    void Append();
    void Insert();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    // Posts a pending edit, as leaving a row in a grid does.
    void CheckBrowseMode();

    // --- change log
    int ChangeCount() const { return m_log.count(); }
    UpdateStatus CurrentUpdateStatus() const;
    void CancelUpdates();
    void RevertRecord();
    void MergeChangeLog();
    // Sends the change log to the provider; returns the number of rows the server refused.
    // Rows beyond maxErrors (-1: no limit) roll the whole apply back.
    int ApplyUpdates(int maxErrors);

    // --- filtering and sorting
    QString Filter() const { return m_filterText; }
    void SetFilter(const QString& expression);
    bool Filtered() const { return m_filtered; }
    void SetFiltered(bool filtered);
    void SetFilterOptions(bool caseInsensitive, bool partialCompare);
    // Tests every row again, e.g. after OnFilterRecord's conditions changed.
    void Refilter();
    QString IndexFieldNames() const { return m_indexFieldNames; }
    void SetIndexFieldNames(const QString& fields);
    QString IndexName() const { return m_indexName; }
    void SetIndexName(const QString& name);
    void AddIndex(const IndexDef& index);
    const IndexDef* FindIndex(const QString& name) const;

    // --- model
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    void sort(int column, Qt::SortOrder order) override;

    // Used by Field.
    QVariant valueAt(int field) const;
    void setValueAt(int field, const QVariant& value);
    QVariant oldValueAt(int field) const;
    QString fieldText(int field, const QVariant& value, bool displayText) const;

signals:
    void currentRowChanged(int row);
    void stateChanged(lumo::client::DataSetState state);

private:
    ServerConnection& connection() const;
    OpenRequest openRequest(int packetRecords) const;
    void buildFields(const QList<WireField>& wireFields);
    void appendWireRows(const WireRows& wireRows);
    // Rows of this dataset's fields, each decoded when first read; calculated fields are left empty.
    std::vector<std::unique_ptr<RowData>> rowsFromWire(const WireRows& wireRows) const;
    // Rows must be decoded as they arrive when fields are calculated or a filter reads them.
    bool decodesOnArrival() const;
    void calculate(QVariantList& values);
    bool accepts(const QVariantList& values);
    void rebuildView();
    void resetView();
    void endReset();
    void loadFromServer();
    void announceOpened();
    // The row being edited or inserted, whose values are read from the edit buffer.
    bool editsRow(int row) const
    {
        return row == m_current && (m_state == DataSetState::Edit || m_state == DataSetState::Insert);
    }
    void sortView(QList<RowData*>& view) const;
    void moveTo(int row, bool notify = true);
    void setState(DataSetState state);
    void requireActive() const;
    void requireBrowse() const;
    const QVariantList& readValues() const;
    void closeCursor();
    bool cursorLost() const;
    FetchResult nextRows();
    FetchResult takePacket();
    void readAhead();
    void dropReadAhead();
    FetchResult reopenCursor();
    void dropRow(RowData* row);
    int viewIndexOf(const RowData* row) const;
    void emitRowChanged(int row);
    bool rowMatches(const RowData* row, const QList<int>& fields, const QVariantList& values,
                    LocateOptions options) const;
    QList<int> fieldIndexes(const QString& names) const;
    void startInsert(bool append);
    QList<RowChange> changesForApply(std::vector<const ChangeLog::Entry*>* entries) const;
    std::optional<QVariantList> readServerRow(const QVariantList& original);

    QString m_provider;
    QString m_commandText;
    QVariantList m_params;
    int m_packetRecords = -1;
    ServerConnection* m_connection = nullptr;
    std::weak_ptr<const void> m_connectionLifetime; // expired once m_connection is destroyed
    QString m_defaultDisplayFormat;
    QString m_defaultEditFormat;

    std::vector<FieldDef> m_defs;                 // persistent
    std::vector<FieldDef> m_fields;               // while open
    QList<int> m_wireToField;                     // server column -> field
    std::vector<std::unique_ptr<RowData>> m_rows; // storage, in arrival order with inserts in place
    QList<RowData*> m_view;                       // rows shown: filtered and sorted
    ChangeLog m_log;
    DataSetEvents m_events;

    DataSetState m_state = DataSetState::Inactive;
    int m_current = -1;
    bool m_eof_flag = true;
    bool m_bof_flag = true;
    qint64 m_cursor = 0;
    quint64 m_cursorSession = 0;              // the connection's session the cursor lives in
    qint64 m_fetched = 0;                     // rows the server sent, to find the place again on a new session
    bool m_eof = true;                        // all rows fetched
    std::shared_ptr<PostedCalls> m_readAhead; // Fetches of the cursor sent ahead of need
    int m_packetsTaken = 0;                   // Fetch answers taken from the cursor: the read-ahead grows with them
    QVariantList m_buffer;                    // the row being edited or inserted
    RowData* m_pendingInsert = nullptr;
    mutable const QVariantList* m_reading = nullptr; // field reads go here while set
    QVariantList* m_calcTarget = nullptr;
    int m_controlsDisabled = 0;
    bool m_resetting = false; // views must not fetch while a reset is being announced

    QString m_filterText;
    FilterExpression m_filterExpression;
    bool m_filtered = false;
    bool m_filterCaseInsensitive = false;
    bool m_filterPartial = true;
    QString m_indexFieldNames;
    QString m_indexName;
    QList<IndexDef> m_indexes;
};

} // namespace lumo::client

Q_DECLARE_OPERATORS_FOR_FLAGS(lumo::client::LocateOptions)
