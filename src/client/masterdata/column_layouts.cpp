/*
 * Reads and clears a table's saved column layout in TableColumns, each with one parameterised
 * statement sent through executeBatch.
 */
#include "client/masterdata/column_layouts.h"

#include "client/session/batch.h"

namespace lumo::client {

QList<ColumnLayout> loadColumnLayout(ServerConnection& connection, const QString& tableName)
{
    const QList<BatchResult> results = executeBatch(
        connection, {{QStringLiteral("select FieldName, FieldCaption, Width, IsShow, PrintIsShow, XH from TableColumns "
                                     "where TableName = ? order by XH"),
                      {tableName}}});
    QList<ColumnLayout> layout;
    // No result set gives an empty layout, which callers read as nothing saved.
    if (results.isEmpty())
        return layout;
    for (const QVariantList& row : results.first().rows) {
        // Rows with fewer than six columns are skipped rather than read out of range.
        if (row.size() < 6)
            continue;
        // A flag never set reads as shown, as the dialog seeds it.
        layout.append({row[0].toString(), row[1].toString(), row[2].toInt(), row[3].isNull() || row[3].toBool(),
                       row[4].isNull() || row[4].toBool(), row[5].toInt()});
    }
    return layout;
}

void resetColumnLayout(ServerConnection& connection, const QString& tableName)
{
    executeBatch(connection, {{QStringLiteral("delete from TableColumns where TableName = ?"), {tableName}}});
}

} // namespace lumo::client
