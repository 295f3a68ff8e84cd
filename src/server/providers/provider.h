#pragma once

#include <QList>
#include <QString>

namespace lumo::server::providers {

// How Apply locates a row for UPDATE and DELETE.
enum class UpdateMode {
    WhereAll,     // by every old value of the base table's columns (blobs excepted)
    WhereChanged, // by the key and the old values of the changed columns
    WhereKey,     // by the key columns only; a base table without a key refuses the apply
};

// Which database of the session a provider reads.
enum class Source { Account, System };

// A named dataset that clients open, fetch and apply to. A provider with an empty query is
// general-purpose: the client supplies the statement as command text.
struct ProviderDef {
    QString name;
    QString query;
    Source source = Source::Account;
    UpdateMode updateMode = UpdateMode::WhereAll;
    bool readOnly = false;
};

// Every provider the server publishes.
const QList<ProviderDef>& catalogue();
const ProviderDef* findProvider(const QString& name);

} // namespace lumo::server::providers
