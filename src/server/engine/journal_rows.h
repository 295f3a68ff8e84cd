#pragma once

#include <QByteArray>

struct sqlite3_value;

namespace lumo::server::engine {

// The row a journal trigger hands over, as one JSON object in UTF-8:
//   lumo_journal_row(table, kind, names, keyCount, v1 ... vN [, w1 ... wN])
// `names` lists the table's N columns, the key's first; `kind` is insert (v: the new values),
// delete (v: the old values) or update (v: old, w: new). The object holds the table, the key, and
// the old and new values: empty values and, for a row inserted or deleted, the key's columns are
// left out, and an update keeps only the columns it changed (one only in "old" became empty, one only in "new" was
// empty before). Written here rather than with the engine's JSON functions: every line a restaurant writes passes
// through. Empty when the arguments do not have that form.
QByteArray journalRow(int argc, sqlite3_value** argv);

} // namespace lumo::server::engine
