#pragma once

#include "client/documents/store/document_kinds.h"

#include <QList>
#include <QString>
#include <QVariantMap>

namespace lumo::client {
class ServerConnection;
}

namespace lumo::client::documents {

// Which documents of a kind the list shows.
enum class AuditState { All, NotAudited, Audited };

struct ListFilter {
    QString from; // "YYYY-MM-DD", both ends included
    QString to;
    AuditState state = AuditState::All;
};

// The documents of `kind` in the date range, oldest first: ID, DJBH, RQ, the partner's name as
// aMC (when the kind names one), JE, uFlag, the state as aState ("草稿", "二审"…, "已审核"), CZY
// and AuditName.
QList<QVariantMap> listDocuments(ServerConnection& connection, const DocumentKind& kind, const ListFilter& filter);
// The IDs of every document of `kind` in the order the list shows them, for 前单 and 后单.
QList<qint64> documentIds(ServerConnection& connection, const DocumentKind& kind);

} // namespace lumo::client::documents
