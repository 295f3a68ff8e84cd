#pragma once

#include "client/session/client_dataset.h"

#include <QObject>

#include <map>
#include <memory>
#include <vector>

namespace lumo::client {

class ServerConnection;

// The client's data module: the connection to the server and the named datasets that the
// windows share (dataset X on provider pX), with their field settings, calculated fields,
// display converters, new-record defaults and before-open rules. One per process.
class TData : public QObject {
    Q_OBJECT
public:
    explicit TData(QObject* parent = nullptr);
    ~TData() override;

    // The process's data module, for the helpers that the windows call without one.
    static TData* current();

    void setConnection(std::unique_ptr<ServerConnection> connection);
    ServerConnection& cn() const;

    // After a sign-in: the token that signs the same user in again when the connection drops
    // (kept in memory only), and the server and account set to go back to.
    void keepSignedIn(const QString& resumeToken, const QString& serverHost, const QString& accountNo);
    // Voids the token on the server (at the end of the program).
    void signOut();

signals:
    // The connection to the server was lost (false) or is back (true).
    void connectionChanged(bool connected);
    // Every reconnect attempt failed; the next call to the server tries again.
    void connectionUnreachable();

public:
    // A dataset by its name ("CY_KD"); throws DataSetError for an unknown name.
    ClientDataSet& dataSet(const QString& name) const;
    ClientDataSet* findDataSet(const QString& name) const;
    QStringList dataSetNames() const;
    ClientDataSet& Tmp() const { return dataSet(QStringLiteral("Tmp")); }

    // The first pooled dataset that is not open; the pool grows by one (TMP0, TMP1 ...)
    // when all are in use. The caller closes it when done.
    ClientDataSet* GetTempDataSet();

    QString GetServerDate() const;
    QString GetServerDateTime() const;

    // In insert state: ID := max(ID) + 1 over IDs above 0 of the table named like the
    // dataset (1 for an empty table). Two clients can draw the same ID; the second apply
    // is then refused and reaches the user through the reconcile dialog.
    void SetID(ClientDataSet& dataSet) const;

    // The per-row reconcile prompt; the client's widgets install the dialog here.
    using ReconcilePrompt = std::function<ReconcileAction(ClientDataSet&, ReconcileError&)>;
    static void setReconcilePrompt(ReconcilePrompt prompt);
    static ReconcileAction ReconcileError(ClientDataSet& dataSet, lumo::client::ReconcileError& error);

    // Converters that windows attach to their own fields.
    static QString ZeroToEmpty(const Field& field, bool displayText);

private:
    void createDataSets();
    void applyCaptions();
    void installRules();
    ClientDataSet& add(const QString& name, const QString& provider, int packetRecords, const QString& commandText);

    std::unique_ptr<ServerConnection> m_connection;
    QString m_resumeToken;
    std::vector<std::unique_ptr<ClientDataSet>> m_dataSets;
    std::map<QString, ClientDataSet*> m_byName; // lower-case name
    std::vector<std::unique_ptr<ClientDataSet>> m_tempPool;
};

// Dataset definitions of the data module, kept as data (tdata_catalogue.cpp).
struct DataSetSpec {
    const char* name;
    const char* provider; // empty: "p" + name
    int packetRecords;
    const char* commandText;
};
const std::vector<DataSetSpec>& dataModuleCatalogue();

// Grid captions and widths of the data module's fields (field_captions.cpp).
struct FieldCaption {
    const char* dataSet;
    const char* field;
    const char* label;
    int width; // characters; 0 keeps the default
};
const std::vector<FieldCaption>& fieldCaptions();

} // namespace lumo::client
