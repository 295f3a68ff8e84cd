/*
 * Builds the process's single data module and makes it the one current() returns. The constructor
 * creates every catalogued dataset, attaches field captions and installs the field rules, in that
 * order, because captions and rules look datasets up by name. Datasets are owned in m_dataSets and
 * found case-insensitively through m_byName, and a separate pool of temporary datasets grows on
 * demand. setConnection hands one ServerConnection to every dataset, and keepSignedIn installs
 * that connection's reconnect and notice hooks so that a dropped session signs back in with the
 * kept token.
 */
#include "client/session/tdata.h"

#include "client/session/data_helpers.h"
#include "client/session/dataset_error.h"
#include "client/session/server_connection.h"
#include "common/protocol.h"

namespace lumo::client {

namespace {

// Set by the most recently constructed TData and cleared only by that same instance's destructor;
// current() returns null before one exists and after it is destroyed.
TData* g_current = nullptr;
// Process-wide, because ReconcileError is static and serves every dataset; it stays empty until
// setReconcilePrompt is called.
TData::ReconcilePrompt g_reconcilePrompt;

// Example: a spec {"Tmpf", "", ...} yields "pTmpf", while {"GysHelp", "pGys", ...} keeps "pGys".
QString providerOf(const DataSetSpec& spec)
{
    const QString provider = QString::fromUtf8(spec.provider);
    return provider.isEmpty() ? QStringLiteral("p") + QString::fromUtf8(spec.name) : provider;
}

} // namespace

TData::TData(QObject* parent)
    : QObject(parent)
{
    createDataSets();
    applyCaptions();
    installRules();
    g_current = this;
}

TData::~TData()
{
    // Only pooled datasets are closed here; named datasets are simply destroyed with their vector.
    for (auto& ds : m_tempPool)
        ds->Close();
    if (g_current == this)
        g_current = nullptr;
}

TData* TData::current()
{
    return g_current;
}

void TData::setConnection(std::unique_ptr<ServerConnection> connection)
{
    m_connection = std::move(connection);
    // Both the named datasets and the temporary pool get the new pointer, and GetTempDataSet hands
    // it to pooled datasets made later.
    for (auto& ds : m_dataSets)
        ds->SetRemoteServer(m_connection.get());
    for (auto& ds : m_tempPool)
        ds->SetRemoteServer(m_connection.get());
}

void TData::keepSignedIn(const QString& resumeToken, const QString& serverHost, const QString& accountNo)
{
    m_resumeToken = resumeToken;
    // With an empty token no hooks are installed here, so nothing here signs the user back in
    // after a drop.
    if (resumeToken.isEmpty())
        return;
    // Link::Lost becomes connectionChanged(false) and Link::Back becomes connectionChanged(true);
    // Unreachable has its own signal.
    cn().setNotice([this](ServerConnection::Link link) {
        if (link == ServerConnection::Link::Unreachable)
            emit connectionUnreachable();
        else
            emit connectionChanged(link == ServerConnection::Link::Back);
    });
    // Reads m_resumeToken when it runs, not when it is installed. It succeeds only when Resume's
    // value is integer 0; a non-integer reads as -1, which is failure. Exceptions from connectTo
    // or callValue leave the lambda unhandled.
    cn().setReconnect([this, serverHost, accountNo](ServerConnection& connection) {
        connection.connectTo(serverHost);
        QCborMap account;
        account.insert(protocol::key::DataBaseName, accountNo);
        connection.callValue(protocol::op::ConnectAct, account);
        QCborMap token;
        token.insert(protocol::key::ResumeToken, m_resumeToken);
        return connection.callValue(protocol::op::Resume, token).toInteger(-1) == 0;
    });
}

void TData::signOut()
{
    // Without a token or a live connection nothing is sent, and the token is kept.
    if (m_resumeToken.isEmpty() || !m_connection || !m_connection->isConnected())
        return;
    QCborMap token;
    token.insert(protocol::key::ResumeToken, m_resumeToken);
    try {
        // The reconnect hook is cleared first, so a drop during sign-out does not sign the user
        // straight back in.
        m_connection->setReconnect({});
        m_connection->call(protocol::op::SignOut, token);
    } catch (const ServerError&) {
        // The token runs out at the end of the day all the same.
    }
    // Cleared even when the server call threw.
    m_resumeToken.clear();
}

ServerConnection& TData::cn() const
{
    // Throws a DataSetError rather than a ServerError.
    if (!m_connection)
        throw DataSetError(QStringLiteral("尚未连接服务器"));
    return *m_connection;
}

ClientDataSet& TData::add(const QString& name, const QString& provider, int packetRecords, const QString& commandText)
{
    auto ds = std::make_unique<ClientDataSet>(name);
    ds->SetProviderName(provider);
    ds->SetPacketRecords(packetRecords);
    ds->SetCommandText(commandText);
    // Every numeric field shows thousands separators and at most two decimals; it edits
    // without separators.
    ds->SetDefaultNumericFormats(QStringLiteral("#,0.##"), QStringLiteral("#0.##"));
    ds->Events().OnReconcileError = &TData::ReconcileError;
    // The reference is taken before the unique_ptr moves into the vector; the pointee itself does
    // not move, so the reference stays valid.
    ClientDataSet& ref = *ds;
    // A later name differing only in case overwrites this entry, while both datasets stay in
    // m_dataSets.
    m_byName[name.toLower()] = ds.get();
    m_dataSets.push_back(std::move(ds));
    return ref;
}

void TData::createDataSets()
{
    // Datasets are added in catalogue order, which dataSetNames reports unchanged.
    for (const DataSetSpec& spec : dataModuleCatalogue())
        add(QString::fromUtf8(spec.name), providerOf(spec), spec.packetRecords, QString::fromUtf8(spec.commandText));
}

void TData::applyCaptions()
{
    for (const FieldCaption& caption : fieldCaptions()) {
        // Captions naming a dataset that is not in the catalogue are skipped without error.
        ClientDataSet* ds = findDataSet(QString::fromUtf8(caption.dataSet));
        if (!ds)
            continue;
        FieldDef* def = ds->FindFieldDef(QString::fromUtf8(caption.field));
        // A caption for a field with no definition yet creates one holding only the name, which
        // the label and width below then fill.
        if (!def) {
            FieldDef fresh;
            fresh.name = QString::fromUtf8(caption.field);
            def = &ds->AddFieldDef(fresh);
        }
        def->displayLabel = QString::fromUtf8(caption.label);
        // A width of 0 or less leaves the existing display width.
        if (caption.width > 0)
            def->displayWidth = caption.width;
    }
}

ClientDataSet* TData::findDataSet(const QString& name) const
{
    const auto it = m_byName.find(name.toLower());
    return it == m_byName.end() ? nullptr : it->second;
}

ClientDataSet& TData::dataSet(const QString& name) const
{
    ClientDataSet* ds = findDataSet(name);
    if (!ds)
        throw DataSetError(QStringLiteral("数据模块中没有数据集“%1”").arg(name));
    return *ds;
}

QStringList TData::dataSetNames() const
{
    QStringList names;
    for (const auto& ds : m_dataSets)
        names.append(ds->Name());
    return names;
}

ClientDataSet* TData::GetTempDataSet()
{
    // Reuse depends only on Active, so a dataset its caller never closed stays taken and the pool
    // grows instead.
    for (auto& ds : m_tempPool) {
        if (!ds->Active())
            return ds.get();
    }
    // The index is the pool size before the push, so the first is TMP0 and the next TMP1.
    auto ds = std::make_unique<ClientDataSet>(QStringLiteral("TMP%1").arg(m_tempPool.size()));
    ds->SetRemoteServer(m_connection.get());
    // Every pooled dataset uses the Tmp dataset's provider, which the catalogue makes pTmp.
    ds->SetProviderName(Tmp().ProviderName());
    m_tempPool.push_back(std::move(ds));
    return m_tempPool.back().get();
}

QString TData::GetServerDate() const
{
    return cn().callValue(protocol::op::GetServerDate).toString();
}

QString TData::GetServerDateTime() const
{
    return cn().callValue(protocol::op::GetServerDateTime).toString();
}

void TData::SetID(ClientDataSet& dataSet) const
{
    // In any other state the record is left untouched.
    if (dataSet.State() != DataSetState::Insert)
        return;
    // The component name doubles as the table name; it is the program's, never typed.
    const QVariant next =
        QueryValue(QStringLiteral("select ifnull(max(ID), 0) + 1 from %1 where ID > 0").arg(dataSet.Name()));
    // Example: with IDs 3, 7 and -1 the query gives 7 + 1, so ID becomes 8; an empty table gives 0
    // + 1 = 1.
    dataSet.FieldByName(QStringLiteral("ID")).SetAsInteger(VarToIntRound(next));
}

void TData::setReconcilePrompt(ReconcilePrompt prompt)
{
    g_reconcilePrompt = std::move(prompt);
}

ReconcileAction TData::ReconcileError(ClientDataSet& dataSet, lumo::client::ReconcileError& error)
{
    if (!g_reconcilePrompt)
        throw DataSetError(error.message); // nobody to ask: the standard error box shows it
    return g_reconcilePrompt(dataSet, error);
}

QString TData::ZeroToEmpty(const Field& field, bool displayText)
{
    const QVariant value = field.Value();
    // Any non-null value that converts to 0.0 shows as empty, including 0, 0.00 and text that does
    // not parse as a number; null and nonzero values go through formatFieldValue.
    if (!value.isNull() && value.toDouble() == 0.0)
        return QString();
    return formatFieldValue(field.def(), value, displayText);
}

} // namespace lumo::client
