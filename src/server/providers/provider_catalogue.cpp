#include "server/providers/provider.h"

namespace lumo::server::providers {

namespace {

ProviderDef general(const QString &name, Source source = Source::Account) {
  return {name, QString(), source, UpdateMode::WhereAll, false};
}

ProviderDef selectAll(const QString &name, const QString &table,
                      Source source = Source::Account,
                      UpdateMode mode = UpdateMode::WhereAll,
                      bool readOnly = false) {
  return {name, QStringLiteral("select * from ") + table, source, mode,
          readOnly};
}

QList<ProviderDef> buildCatalogue() {
  return {
      // General-purpose: the client supplies the statement.
      general(QStringLiteral("pTmp")),
      general(QStringLiteral("pTmpf")),
      general(QStringLiteral("pTmpl")),
      general(QStringLiteral("pQryPub")),
      general(QStringLiteral("pPub")),
      general(QStringLiteral("pAccountTemp"), Source::System),
      // System database.
      selectAll(QStringLiteral("dspAccounts"), QStringLiteral("Act_LUMOSys"),
                Source::System),
      selectAll(QStringLiteral("pVersionInfor"), QStringLiteral("VersionInfor"),
                Source::System, UpdateMode::WhereAll, true),
      // Users are located by their key and the changed columns only.
      selectAll(QStringLiteral("pAppUser"), QStringLiteral("AppUser"),
                Source::Account, UpdateMode::WhereChanged),
  };
}

} // namespace

const QList<ProviderDef> &catalogue() {
  static const QList<ProviderDef> providers = buildCatalogue();
  return providers;
}

const ProviderDef *findProvider(const QString &name) {
  for (const ProviderDef &provider : catalogue()) {
    if (provider.name.compare(name, Qt::CaseInsensitive) == 0)
      return &provider;
  }
  return nullptr;
}

} // namespace lumo::server::providers
