#pragma once

#include "client/session/batch.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace lumo::client {
class ServerConnection;
}

namespace lumo::client::systemset {

// One extra audit level of documents as the rights model offers it (Sys_FuncItem).
struct AuditItem {
    QString indexNo;    // "041"
    QString funcItemNo; // "Auditing2"
    QString name;       // "二审"
};
// The items for `levels` audit levels: none for 1, one per level from the second on.
QList<AuditItem> auditItems(int levels);

// fExcelPageSetup: top, bottom, left, right, header and footer margin joined by ",".
inline const QStringList kDefaultMargins = {QStringLiteral("1.5"), QStringLiteral("1.5"), QStringLiteral("1"),
                                            QStringLiteral("1"),   QStringLiteral("0.5"), QStringLiteral("0.5")};
// The six margins of a page-setup text; none when it has five parts or fewer.
std::optional<QStringList> marginsFromPageSetup(const QString& text);
QString pageSetupText(const QStringList& margins);

// The default date range of document lists, kept per workstation in System/SystemSet.ini.
struct DocumentDateRange {
    int itemIndex = 0; // 当日, 当月, 当日前, 时间由, 所有
    int day = 1;
    QDate dateA; // the right-hand picker
    QDate dateB; // the left-hand picker
};
QString systemSetPath();
DocumentDateRange readDocumentDateRange(const QString& path, const QDate& today);
void writeDocumentDateRange(const QString& path, const DocumentDateRange& range);

// The CompanyInfo columns the settings dialog edits, in the order it saves them.
const QStringList& companyInfoFields();

inline const QString kAuditReset =
    QStringLiteral("重新设置多层审核时，不能有已经审核的单据。请把已经审核的单据全部消审！");

// Saving the settings as one transaction: the audit items rebuilt for `newAuditLevels` (when
// set; refused while the stock ledger has rows) and the CompanyInfo row, both or neither.
QList<BatchStatement> saveSettingsStatements(const QVariantMap& company, std::optional<int> newAuditLevels);
// Throws BatchRefused with kAuditReset when documents were audited, ServerError otherwise.
void saveSettings(ServerConnection& connection, const QVariantMap& company, std::optional<int> newAuditLevels);

} // namespace lumo::client::systemset
