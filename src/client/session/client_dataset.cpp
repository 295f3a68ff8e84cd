/*
 * A dataset over a server provider. loadFromServer opens the provider, builds the fields from the
 * server's columns and the persistent definitions, and stores rows in m_rows as lazily decoded
 * RowData; m_view lists those shown, filtered and sorted. Later packets arrive through
 * GetNextPacket, driven by navigation or by a grid's fetchMore. Field reads go through readValues,
 * which picks a temporary reading target, the edit buffer, or the current row. OnCalcFields fills
 * calculated fields while m_calcTarget points at the row being built, and the model methods
 * present m_view as a table.
 */
#include "client/session/client_dataset.h"

#include "client/session/dataset_error.h"
#include "client/session/server_connection.h"

#include <algorithm>

namespace lumo::client {

namespace {

const QVariantList& emptyValues()
{
    // A static list lets readValues return a reference when no row is current.
    static const QVariantList empty;
    return empty;
}

// Points field reads at another value list for the duration of a handler call.
class ReadingScope {
public:
    ReadingScope(const QVariantList*& slot, const QVariantList* values)
        : m_slot(slot)
        , m_saved(slot)
    {
        m_slot = values;
    }
    // The saved pointer comes back in the destructor, so a throwing handler still leaves reads
    // where they were, and nested scopes unwind in order.
    ~ReadingScope() { m_slot = m_saved; }
    ReadingScope(const ReadingScope&) = delete;
    ReadingScope& operator=(const ReadingScope&) = delete;

private:
    const QVariantList*& m_slot;
    const QVariantList* m_saved;
};

void fire(const DataSetEvents::Notify& handler, ClientDataSet& dataSet)
{
    // An event with no handler assigned is skipped.
    if (handler)
        handler(dataSet);
}

} // namespace

ClientDataSet::ClientDataSet(const QString& name, QObject* parent)
    : QAbstractTableModel(parent)
{
    setObjectName(name);
}

ClientDataSet::~ClientDataSet()
{
    // A cursor left open holds a connection and a read snapshot on the server (the log cannot
    // start over behind it) until the session ends: let it go while the connection is there.
    if (m_cursor == 0 || m_connectionLifetime.expired() || cursorLost())
        return;
    // A destructor must not let the exception out.
    try {
        releaseCursor(*m_connection, m_cursor);
    } catch (...) { // nothing is lost but the early release
    }
}

void ClientDataSet::SetRemoteServer(ServerConnection* connection)
{
    m_connection = connection;
    // The weak lifetime lets the destructor see whether the connection was destroyed first,
    // without dereferencing it.
    m_connectionLifetime = connection ? connection->lifetime() : std::weak_ptr<const void>();
}

void ClientDataSet::SetDefaultNumericFormats(const QString& display, const QString& edit)
{
    m_defaultDisplayFormat = display;
    m_defaultEditFormat = edit;
}

FieldDef& ClientDataSet::AddFieldDef(const FieldDef& def)
{
    // buildFields reads the definitions only at opening, so they are fixed while open.
    if (Active())
        throw DataSetError(QStringLiteral("数据集打开时不能增加字段：%1").arg(def.name));
    // Names match case-insensitively; redeclaring a name replaces its definition, keeping one
    // definition per name.
    if (FieldDef* existing = FindFieldDef(def.name)) {
        *existing = def;
        return *existing;
    }
    m_defs.push_back(def);
    return m_defs.back();
}

FieldDef* ClientDataSet::FindFieldDef(const QString& name)
{
    for (FieldDef& def : m_defs) {
        if (def.name.compare(name, Qt::CaseInsensitive) == 0)
            return &def;
    }
    return nullptr;
}

void ClientDataSet::ClearFieldDefs()
{
    if (Active())
        throw DataSetError(QStringLiteral("数据集打开时不能清除字段"));
    m_defs.clear();
}

ServerConnection& ClientDataSet::connection() const
{
    if (!m_connection)
        throw DataSetError(QStringLiteral("数据集%1没有连接服务器").arg(objectName()));
    return *m_connection;
}

OpenRequest ClientDataSet::openRequest(int packetRecords) const
{
    return {m_provider, m_commandText, m_params, packetRecords};
}

void ClientDataSet::buildFields(const QList<WireField>& wireFields)
{
    // Server order first (a persistent definition lends its settings to its field), then
    // persistent data fields the query did not return, then calculated fields.
    m_fields.clear();
    m_wireToField.clear();
    QList<const FieldDef*> used;
    for (const WireField& wire : wireFields) {
        const QString& name = wire.name;
        FieldDef def;
        def.name = name;
        // Each declaration is claimed by at most one server column through `used`: if the server
        // returns two columns named "Qty", the first takes the declaration and the second gets a
        // bare definition.
        for (const FieldDef& declared : m_defs) {
            if (!declared.isCalculated() && !used.contains(&declared) &&
                declared.name.compare(name, Qt::CaseInsensitive) == 0) {
                def = declared;
                used.append(&declared);
                break;
            }
        }
        // A declared type or size wins; the server fills only what the declaration left unknown or
        // zero. Table, column and key always come from the server.
        if (def.type == FieldType::Unknown)
            def.type = fieldTypeFromWire(wire.type);
        if (def.size == 0)
            def.size = wire.size;
        def.table = wire.table;
        def.column = wire.column;
        def.key = wire.key;
        def.fromServer = true;
        m_fields.push_back(def);
        // Server fields are pushed first, so the map is the identity (column i gives field i);
        // fields added below have no server column.
        m_wireToField.append(static_cast<int>(m_fields.size()) - 1);
    }
    for (const FieldDef& def : m_defs) {
        if (!def.isCalculated() && !used.contains(&def))
            m_fields.push_back(def);
    }
    for (const FieldDef& def : m_defs) {
        if (def.isCalculated())
            m_fields.push_back(def);
    }
    // Defaults go only to numeric fields that have no format of their own, whether declared or
    // from the server.
    for (FieldDef& def : m_fields) {
        if (def.isNumeric() && def.displayFormat.isEmpty())
            def.displayFormat = m_defaultDisplayFormat;
        if (def.isNumeric() && def.editFormat.isEmpty())
            def.editFormat = m_defaultEditFormat;
    }
}

bool ClientDataSet::decodesOnArrival() const
{
    // A filter must read a row's values to test it, and calculated fields need them to compute;
    // otherwise rows stay in their packet until read.
    if (m_filtered)
        return true;
    return std::any_of(m_fields.begin(), m_fields.end(), [](const FieldDef& def) { return def.isCalculated(); });
}

std::vector<std::unique_ptr<RowData>> ClientDataSet::rowsFromWire(const WireRows& wireRows) const
{
    // One packet is shared by every row of the batch, each row holding it until decoded.
    auto packet = std::make_shared<WirePacket>();
    packet->rows = wireRows.withoutRowOffsets(); // each row keeps its own
    // The width is the full field count, so a decoded row has slots for calculated and
    // persistent-only fields too.
    packet->width = static_cast<qsizetype>(m_fields.size());
    packet->columns.reserve(m_wireToField.size());
    for (const int field : std::as_const(m_wireToField))
        packet->columns.append({field, m_fields[static_cast<std::size_t>(field)].type});
    std::vector<std::unique_ptr<RowData>> rows;
    rows.reserve(static_cast<std::size_t>(wireRows.size()));
    for (const qsizetype offset : wireRows.rowOffsets())
        rows.push_back(std::make_unique<RowData>(packet, offset));
    return rows;
}

void ClientDataSet::appendWireRows(const WireRows& wireRows)
{
    // Every row is stored, but only accepted rows enter the view. Without a filter or calculated
    // field, nothing is decoded and every row is accepted. Example: with a filter on, a packet of
    // 50 rows of which 3 pass stores 50 and announces one insertion of 3 view rows.
    const bool decodeNow = decodesOnArrival();
    QList<RowData*> accepted;
    accepted.reserve(wireRows.size());
    for (std::unique_ptr<RowData>& row : rowsFromWire(wireRows)) {
        if (decodeNow)
            calculate(row->values());
        if (!decodeNow || accepts(row->values()))
            accepted.append(row.get());
        m_rows.push_back(std::move(row));
    }
    if (accepted.isEmpty())
        return;
    const int first = static_cast<int>(m_view.size());
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(accepted.size()) - 1);
    m_view += accepted;
    endInsertRows();
    // The first rows to reach an empty view become current.
    if (m_current < 0) {
        m_current = 0;
        m_eof_flag = false;
    }
}

void ClientDataSet::calculate(QVariantList& values)
{
    bool anyCalculated = false;
    // Only FieldKind::Calculated slots are cleared, so values from an earlier calculation do not
    // survive; isCalculated() decides whether the handler runs at all.
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].kind == FieldKind::Calculated)
            values[static_cast<qsizetype>(i)] = QVariant();
        anyCalculated = anyCalculated || m_fields[i].isCalculated();
    }
    if (!anyCalculated || !m_events.OnCalcFields)
        return;
    QVariantList* savedTarget = m_calcTarget;
    // Writes through setValueAt go into this row and reads see it too, not the current row; the
    // previous target comes back afterwards, even if the handler throws.
    m_calcTarget = &values;
    ReadingScope reading(m_reading, &values);
    try {
        m_events.OnCalcFields(*this);
    } catch (...) {
        m_calcTarget = savedTarget;
        throw;
    }
    m_calcTarget = savedTarget;
}

void ClientDataSet::loadFromServer()
{
    fire(m_events.BeforeGetRecords, *this);
    // The server call comes before the reset, so a refused open throws with the held rows
    // untouched.
    const OpenResult result = openProvider(connection(), openRequest(m_packetRecords));
    fire(m_events.AfterGetRecords, *this);

    beginResetModel();
    m_rows.clear();
    m_view.clear();
    m_log.clear();
    m_buffer.clear();
    m_pendingInsert = nullptr;
    m_current = -1;
    buildFields(result.fields);
    m_cursor = result.cursor;
    // The session is kept so cursorLost can tell later whether the cursor still exists.
    m_cursorSession = connection().session();
    m_fetched = result.rows.size();
    // Without a cursor the server has no more rows to give.
    m_eof = result.eof || m_cursor == 0;
    m_state = DataSetState::Browse;
    const bool decodeNow = decodesOnArrival();
    for (std::unique_ptr<RowData>& row : rowsFromWire(result.rows)) {
        if (decodeNow)
            calculate(row->values());
        m_rows.push_back(std::move(row));
    }
    // A sorted view needs every row first; otherwise the view is built within the same reset,
    // so that a grid lays itself out once per opening.
    const bool sorted = !m_indexFieldNames.isEmpty() || !m_indexName.isEmpty();
    if (!sorted)
        rebuildView();
    endReset();
    if (sorted) {
        // Fetching comes after endReset, since each packet announces inserted rows, which must not
        // happen inside a reset; resetView then sorts the full set.
        FetchAll();
        resetView();
    }
    m_current = m_view.isEmpty() ? -1 : 0;
    // Bof starts true, and Eof only when nothing is shown.
    m_bof_flag = true;
    m_eof_flag = m_view.isEmpty();
}

void ClientDataSet::Open()
{
    // Opening an open dataset does nothing, and fires no events.
    if (Active())
        return;
    fire(m_events.BeforeOpen, *this);
    loadFromServer();
    announceOpened();
}

void ClientDataSet::Reopen()
{
    // An inactive dataset simply opens.
    if (!Active())
        return Open();
    fire(m_events.BeforeOpen, *this);
    // The old cursor is released first; if the load then throws, m_cursor is 0 and m_eof true, so
    // nothing more is fetched.
    closeCursor();
    loadFromServer(); // a refused statement throws before the rows are touched
    announceOpened();
}

void ClientDataSet::announceOpened()
{
    emit stateChanged(m_state);
    emit currentRowChanged(m_current);
    fire(m_events.AfterOpen, *this);
    if (!m_view.isEmpty())
        fire(m_events.AfterScroll, *this);
}

void ClientDataSet::closeCursor()
{
    dropReadAhead();
    // A cursor of an earlier session went with it; the server forgets the rest with the session.
    if (m_cursor != 0 && !cursorLost())
        releaseCursor(*m_connection, m_cursor);
    m_cursor = 0;
    // With m_eof set, GetNextPacket and canFetchMore stop asking for rows.
    m_eof = true;
}

void ClientDataSet::Close()
{
    if (!Active())
        return;
    fire(m_events.BeforeClose, *this);
    // The cursor is released before the model reset, while the connection is still needed.
    closeCursor();
    beginResetModel();
    m_view.clear();
    m_rows.clear();
    m_log.clear();
    m_fields.clear();
    m_wireToField.clear();
    m_buffer.clear();
    m_pendingInsert = nullptr;
    m_current = -1;
    m_eof_flag = m_bof_flag = true;
    m_state = DataSetState::Inactive;
    endReset();
    emit stateChanged(m_state);
    fire(m_events.AfterClose, *this);
}

void ClientDataSet::Execute()
{
    fire(m_events.BeforeExecute, *this);
    // A packet size of 0 is requested, since no rows are wanted.
    openFirstPacket(connection(), openRequest(0));
    fire(m_events.AfterExecute, *this);
}

void ClientDataSet::Refresh()
{
    requireActive();
    CheckBrowseMode();
    // Reloading clears the change log, so pending changes would be lost.
    if (!m_log.isEmpty())
        throw DataSetError(QStringLiteral("刷新数据之前必须先保存修改"));
    fire(m_events.BeforeRefresh, *this);
    const int recNo = RecNo();
    closeCursor();
    loadFromServer();
    // The position is kept by record number, clamped to the new count: at record 120 with 80 rows
    // returned, record 80 becomes current. An empty dataset before or after keeps what
    // loadFromServer set.
    if (recNo > 0 && !m_view.isEmpty())
        m_current = qMin(recNo, static_cast<int>(m_view.size())) - 1;
    emit currentRowChanged(m_current);
    fire(m_events.AfterRefresh, *this);
}

void ClientDataSet::FetchParams()
{
    // Parameters are positional and set by the caller; there is nothing to ask the server.
    fire(m_events.BeforeGetParams, *this);
    fire(m_events.AfterGetParams, *this);
}

bool ClientDataSet::GetNextPacket()
{
    // False when inactive, fully fetched or without a cursor, which ends FetchAll's loop.
    if (!Active() || m_eof || m_cursor == 0)
        return false;
    fire(m_events.BeforeGetRecords, *this);
    const FetchResult result = nextRows();
    m_fetched += result.rows.size();
    m_eof = result.eof;
    if (m_eof)
        m_cursor = 0;
    appendWireRows(result.rows);
    fire(m_events.AfterGetRecords, *this);
    return true;
}

void ClientDataSet::FetchAll()
{
    // Each packet may be empty after filtering; the loop ends only when GetNextPacket says there
    // is none.
    while (GetNextPacket()) {
    }
}

Field ClientDataSet::Fields(int index)
{
    if (index < 0 || index >= FieldCount())
        throw DataSetError(QStringLiteral("字段序号超出范围：%1").arg(index));
    return Field(this, index);
}

int ClientDataSet::FieldIndex(const QString& name) const
{
    // The name is trimmed and matched without case; with duplicate names the first field wins.
    const QString wanted = name.trimmed();
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].name.compare(wanted, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

Field ClientDataSet::FindField(const QString& name)
{
    const int index = FieldIndex(name);
    return index < 0 ? Field() : Field(this, index);
}

Field ClientDataSet::FieldByName(const QString& name)
{
    const int index = FieldIndex(name);
    if (index < 0)
        throw DataSetError(QStringLiteral("%1: 没有字段“%2”").arg(objectName(), name));
    return Field(this, index);
}

const QVariantList& ClientDataSet::readValues() const
{
    // Order of precedence: a handler's reading target, then the edit buffer while editing or
    // inserting, then the current row, then an empty list.
    if (m_reading)
        return *m_reading;
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        return m_buffer;
    if (m_current >= 0 && m_current < m_view.size())
        return m_view.at(m_current)->values();
    return emptyValues();
}

QVariant ClientDataSet::valueAt(int field) const
{
    const QVariantList& values = readValues();
    return field >= 0 && field < values.size() ? values.at(field) : QVariant();
}

QVariant ClientDataSet::oldValueAt(int field) const
{
    if (m_current < 0 || m_current >= m_view.size())
        return QVariant();
    // Unlogged rows have no change yet, so their current values are their originals.
    const QVariantList original = m_log.originalOf(m_view.at(m_current));
    return field < original.size() ? original.at(field) : QVariant();
}

void ClientDataSet::setValueAt(int field, const QVariant& value)
{
    const FieldDef& def = m_fields.at(static_cast<std::size_t>(field));
    // While OnCalcFields runs, only calculated fields may be set, into the row being calculated,
    // whatever the dataset's state.
    if (m_calcTarget) {
        if (!def.isCalculated())
            throw DataSetError(QStringLiteral("计算字段事件中不能修改字段“%1”").arg(def.name));
        (*m_calcTarget)[field] = coerceToFieldType(value, def.type);
        return;
    }
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        throw DataSetError(QStringLiteral("%1: 数据集不在编辑或插入状态").arg(objectName()));
    if (def.isCalculated() || def.readOnly)
        throw DataSetError(QStringLiteral("字段“%1”不能修改").arg(def.label()));
    // The value is converted to the field's type, calculated fields are recomputed from the
    // buffer, and the row is repainted.
    m_buffer[field] = coerceToFieldType(value, def.type);
    calculate(m_buffer);
    emitRowChanged(m_current);
}

QString ClientDataSet::fieldText(int field, const QVariant& value, bool displayText) const
{
    const FieldDef& def = m_fields.at(static_cast<std::size_t>(field));
    // A field's text handler replaces the standard formatting for both display and edit text.
    if (def.onGetText)
        return def.onGetText(Field(const_cast<ClientDataSet*>(this), field), displayText);
    return formatFieldValue(def, value, displayText);
}

void ClientDataSet::requireActive() const
{
    if (!Active())
        throw DataSetError(QStringLiteral("%1: 数据集没有打开").arg(objectName()));
}

void ClientDataSet::requireBrowse() const
{
    requireActive();
    if (m_state != DataSetState::Browse)
        throw DataSetError(QStringLiteral("%1: 数据集正在编辑").arg(objectName()));
}

void ClientDataSet::setState(DataSetState state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

void ClientDataSet::emitRowChanged(int row)
{
    // The whole row is announced, since a change may recompute calculated fields anywhere in it.
    if (row >= 0 && row < m_view.size() && !m_fields.empty())
        emit dataChanged(index(row, 0), index(row, FieldCount() - 1));
}

// --- navigation

void ClientDataSet::moveTo(int row, bool notify)
{
    // Moving to the current row fires nothing; with notify false the scroll events are skipped,
    // and while controls are disabled so is the signal.
    if (row == m_current)
        return;
    if (notify)
        fire(m_events.BeforeScroll, *this);
    m_current = row;
    if (m_controlsDisabled == 0)
        emit currentRowChanged(row);
    if (notify)
        fire(m_events.AfterScroll, *this);
}

void ClientDataSet::First()
{
    requireActive();
    CheckBrowseMode();
    moveTo(m_view.isEmpty() ? -1 : 0);
    m_bof_flag = true;
    m_eof_flag = m_view.isEmpty();
}

void ClientDataSet::Last()
{
    requireActive();
    CheckBrowseMode();
    // All rows are fetched so the last one is truly the last.
    FetchAll();
    moveTo(static_cast<int>(m_view.size()) - 1);
    m_eof_flag = true;
    m_bof_flag = m_view.isEmpty();
}

void ClientDataSet::Next()
{
    requireActive();
    CheckBrowseMode();
    // Packets are fetched only when the current row is the last one shown.
    while (m_current + 1 >= m_view.size() && GetNextPacket()) {
        // a packet may bring no row that passes the filter
    }
    if (m_current + 1 < m_view.size()) {
        moveTo(m_current + 1);
        m_bof_flag = m_eof_flag = false;
    } else {
        // At the end the position stays and only Eof is set.
        m_eof_flag = true;
    }
}

void ClientDataSet::Prior()
{
    requireActive();
    CheckBrowseMode();
    if (m_current > 0) {
        moveTo(m_current - 1);
        m_bof_flag = m_eof_flag = false;
    } else {
        m_bof_flag = true;
    }
}

int ClientDataSet::MoveBy(int distance)
{
    int moved = 0;
    // Only actual moves are counted: MoveBy(5) with three rows after the current one returns 3,
    // ending when Next sets Eof without moving.
    while (distance > 0 && !Eof()) {
        const int before = m_current;
        Next();
        if (m_current != before) {
            ++moved;
            --distance;
        }
    }
    while (distance < 0 && !Bof()) {
        const int before = m_current;
        Prior();
        if (m_current != before) {
            --moved;
            ++distance;
        }
    }
    return moved;
}

void ClientDataSet::SetRecNo(int recNo)
{
    requireActive();
    CheckBrowseMode();
    // Packets are fetched until record recNo exists; a number still out of range leaves the
    // position unchanged.
    while (recNo > m_view.size() && GetNextPacket()) {
    }
    if (recNo >= 1 && recNo <= m_view.size()) {
        moveTo(recNo - 1);
        m_bof_flag = m_eof_flag = false;
    }
}

void ClientDataSet::DisableControls()
{
    // Calls nest: only the last EnableControls re-enables, announcing the current row once.
    ++m_controlsDisabled;
}

void ClientDataSet::EnableControls()
{
    if (m_controlsDisabled > 0 && --m_controlsDisabled == 0)
        emit currentRowChanged(m_current);
}

// --- model

void ClientDataSet::endReset()
{
    // While set, canFetchMore answers false, so views reacting to the reset do not start fetching
    // in the middle of it.
    m_resetting = true;
    endResetModel();
    m_resetting = false;
}

int ClientDataSet::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_view.size());
}

int ClientDataSet::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : FieldCount();
}

QVariant ClientDataSet::data(const QModelIndex& index, int role) const
{
    // A grid asks each cell for seven roles as it paints it; those a dataset has no answer for
    // cost nothing.
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::TextAlignmentRole && role != Qt::UserRole)
        return QVariant();
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const int column = index.column();
    const FieldDef& def = m_fields.at(static_cast<std::size_t>(column));
    if (role == Qt::TextAlignmentRole)
        return QVariant(static_cast<int>(def.effectiveAlignment()));
    // The row being edited or inserted is read from the edit buffer, not from its stored values.
    const bool editing = editsRow(index.row());
    if (role == Qt::UserRole && !editing)
        return m_view.at(index.row())->valueOf(column);
    const QVariantList& values = editing ? m_buffer : m_view.at(index.row())->values();
    const QVariant value = column < values.size() ? values.at(column) : QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        if (def.type == FieldType::Boolean && !def.onGetText) {
            // EditRole gives the raw boolean for an editor.
            if (role == Qt::EditRole)
                return value;
            // Grids, prints and exports read this text; a person reads 是/否, not True/False.
            if (!value.isValid() || value.isNull())
                return QString();
            return value.toBool() ? QStringLiteral("是") : QStringLiteral("否");
        }
        // A text handler reading other fields sees this row, not the current one.
        ReadingScope reading(m_reading, &values);
        return fieldText(column, value, role == Qt::DisplayRole);
    }
    default: // Qt::UserRole, of the row being edited
        return value;
    }
}

bool ClientDataSet::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    const FieldDef& def = m_fields.at(static_cast<std::size_t>(index.column()));
    if (def.readOnly || def.isCalculated())
        return false;
    try {
        // Changing row first posts a pending edit and moves, with scroll events, as the dataset
        // API would.
        if (index.row() != m_current) {
            CheckBrowseMode();
            moveTo(index.row());
        }
        if (m_state == DataSetState::Browse)
            Edit();
        setValueAt(index.column(), value);
        return true;
    } catch (const std::exception& error) {
        qWarning("%s: %s", qPrintable(objectName()), error.what());
        return false;
    }
}

QVariant ClientDataSet::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical)
        return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    if (section < 0 || section >= FieldCount())
        return QVariant();
    const FieldDef& def = m_fields.at(static_cast<std::size_t>(section));
    if (role == Qt::DisplayRole)
        return def.label();
    if (role == Qt::TextAlignmentRole)
        return QVariant(static_cast<int>(Qt::AlignCenter));
    return QVariant();
}

Qt::ItemFlags ClientDataSet::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    const FieldDef& def = m_fields.at(static_cast<std::size_t>(index.column()));
    if (!def.readOnly && !def.isCalculated())
        result |= Qt::ItemIsEditable;
    return result;
}

bool ClientDataSet::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && Active() && !m_eof && !m_resetting;
}

void ClientDataSet::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || m_resetting)
        return;
    try {
        GetNextPacket();
    } catch (const std::exception& error) {
        // A grid scrolling down has nobody to tell; the next explicit call reports it.
        qWarning("%s: %s", qPrintable(objectName()), error.what());
        // With m_eof set, canFetchMore turns false, so a grid does not retry the failing fetch at
        // each scroll.
        m_eof = true;
    }
}

void ClientDataSet::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= FieldCount())
        return;
    const QString name = m_fields.at(static_cast<std::size_t>(column)).name;
    // Ascending sorts by field name; descending creates once an index "i" + name with the field as
    // its descending field, e.g. "iQty" for Qty, and selects it.
    if (order == Qt::AscendingOrder) {
        SetIndexFieldNames(name);
        return;
    }
    const QString indexName = QStringLiteral("i") + name;
    if (!FindIndex(indexName))
        AddIndex({indexName, name, name, true, false});
    SetIndexName(indexName);
}

} // namespace lumo::client
