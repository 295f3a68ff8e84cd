#pragma once

#include "client/frontdesk/reports/store/report_queries.h"

#include <QString>
#include <QStringList>

namespace lumo::client {
class ServerConnection;
}

namespace lumo::client::journal {

// What "操作日志" lists: the entries of the days in `range` (by AppJournal.At), of one user and
// of the writes that touched a table. An empty `userCode` or `table` (or "所有") leaves that
// filter out.
struct JournalFilter {
    reports::DateRange range;
    QString userCode;
    // Part of a table's name, any case: "cy_kd" finds the writes to CY_KD and to CY_KDZB.
    QString table;
};

// ID, At, UserCode, UserName, Peer, Action, Tables, Statement, Rows of the filter's entries,
// newest first.
reports::ReportQuery journalQuery(const JournalFilter& filter);

// The choices of the user filter: every user code of the account set.
reports::ReportQuery userCodesQuery();

// The choices of the table filter: the account set's tables by name, but the engine's and the
// server's own, which no client writes.
QStringList tableChoices(ServerConnection& connection);

// The Rows column of an entry (a JSON array of {"table", "key", "old", "new"}) as lines a person
// reads: one heading per row written, then the values of a row added or removed (but its nulls),
// and of a changed row only the columns that changed. Text that is not such an array comes back
// as it is.
QString describeRowChanges(const QString& rowsJson);

// The start of a long text on one line, for a grid cell: breaks and runs of spaces become one
// space, and a text cut short ends in "…".
QString oneLinePreview(const QString& text, int maxChars);

} // namespace lumo::client::journal
