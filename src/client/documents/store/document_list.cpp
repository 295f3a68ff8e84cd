/*
 * Reads the documents of one kind for the list window and the ID order used for stepping to the
 * previous and next document. listDocuments joins the partner table when the kind requires a
 * supplier or customer. It filters by date range and audit state against the company's current
 * number of audit steps, and adds a display state to each row. documentIds uses the same ordering
 * without any filter.
 */
#include "client/documents/store/document_list.h"

#include "client/documents/store/document_store.h"

namespace lumo::client::documents {

namespace {

// The partner a kind names, as a join onto its master M giving P.MC.
QString partnerJoin(const DocumentKind& kind)
{
    // The first required GYSID or KHID field decides the join. Kinds with neither get no join and
    // an empty aMC.
    for (const RequiredField& field : kind.required) {
        if (field.column == QLatin1String("GYSID"))
            return QStringLiteral(" LEFT JOIN GYS P ON P.ID = M.GYSID");
        if (field.column == QLatin1String("KHID"))
            return QStringLiteral(" LEFT JOIN KH P ON P.ID = M.KHID");
    }
    return {};
}

} // namespace

QList<QVariantMap> listDocuments(ServerConnection& connection, const DocumentKind& kind, const ListFilter& filter)
{
    const QString join = partnerJoin(kind);
    // Read on every call, so the thresholds below follow the current company setting.
    const int levels = auditLevels(connection);
    QString condition;
    switch (filter.state) {
    case AuditState::All:
        break;
    case AuditState::NotAudited:
        // "Not audited" means below the last step, so documents that are partly audited are
        // included: with 3 levels, uFlag 2 is listed here.
        condition = QStringLiteral(" AND COALESCE(M.uFlag, 0) < %1").arg(levels);
        break;
    case AuditState::Audited:
        condition = QStringLiteral(" AND COALESCE(M.uFlag, 0) >= %1").arg(levels);
        break;
    }
    QList<QVariantMap> rows = readRows(
        connection,
        QStringLiteral("SELECT M.ID, M.DJBH, M.RQ, %1 AS aMC, M.JE, COALESCE(M.uFlag, 0) AS uFlag, M.CZY%2 FROM %3 M%4 "
                       "WHERE M.RQ >= ? AND M.RQ <= ?%5 ORDER BY M.RQ, M.DJBH")
            .arg(join.isEmpty() ? QStringLiteral("''") : QStringLiteral("P.MC"),
                 kind.hasAuditName ? QStringLiteral(", M.AuditName") : QString(), kind.masterTable, join, condition),
        {filter.from, filter.to});
    for (QVariantMap& row : rows) {
        const int level = row.value(QStringLiteral("uFlag")).toInt();
        // With 3 levels, uFlag 0 shows as draft, 2 shows as "二审" and 3 or more as audited.
        row.insert(QStringLiteral("aState"), level >= levels ? texts::audited
                                             : level == 0    ? texts::draft
                                                             : texts::auditButtonCaption(level, levels));
    }
    return rows;
}

QList<qint64> documentIds(ServerConnection& connection, const DocumentKind& kind)
{
    QList<qint64> ids;
    // No date or state filter applies here, but the order matches the list's RQ, DJBH ordering.
    for (const QVariantMap& row :
         readRows(connection, QStringLiteral("SELECT ID FROM %1 ORDER BY RQ, DJBH").arg(kind.masterTable), {}))
        ids.append(row.value(QStringLiteral("ID")).toLongLong());
    return ids;
}

} // namespace lumo::client::documents
