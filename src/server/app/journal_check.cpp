/*
 * Reads the account sets from the system database, then opens each set's database read only and
 * checks its journal chain. One report line is appended per set. A set with no usable database
 * gets a line but leaves the result true. An entry that fails or a journal that cannot be read
 * makes it false.
 */
#include "server/app/journal_check.h"

#include "server/engine/connection.h"
#include "server/session/journal.h"

#include <QFileInfo>

namespace lumo::server::app {

bool verifyJournals(const database::DataFolder& folder, QString* report)
{
    QStringList accounts;
    try {
        engine::Connection system(folder.systemDatabase(), engine::Connection::Mode::ReadOnly);
        engine::Statement rows =
            system.prepare(QStringLiteral("SELECT AccountNo FROM main.Act_LUMOSys ORDER BY AccountNo"));
        while (rows.step())
            accounts << rows.value(0).toString();
    } catch (const engine::Error& e) {
        *report = QStringLiteral("cannot read the account sets of %1: %2\n").arg(folder.root(), e.message());
        return false;
    }
    bool sound = true;
    for (const QString& account : accounts) {
        // The code is checked before it becomes part of a path; a set whose database is missing is
        // reported but does not clear sound.
        if (!database::isSafeAccountCode(account) || !QFileInfo::exists(folder.accountDatabase(account))) {
            *report += QStringLiteral("account set %1: no database\n").arg(account);
            continue;
        }
        try {
            engine::Connection db(folder.accountDatabase(account), engine::Connection::Mode::ReadOnly);
            const session::JournalCheck check = session::verifyJournal(db);
            // firstBadId holds a value only when an entry fails to verify; the line then names
            // that entry and the reason.
            if (check.firstBadId) {
                sound = false;
                *report += QStringLiteral("account set %1: entry %2 does not verify (%3); %4 entries read\n")
                               .arg(account)
                               .arg(*check.firstBadId)
                               .arg(check.reason)
                               .arg(check.entries);
            } else {
                *report +=
                    QStringLiteral("account set %1: %2 entries, the chain verifies\n").arg(account).arg(check.entries);
            }
        } catch (const engine::Error& e) {
            // A journal that cannot be opened or read counts as a failure, just like an entry that
            // does not verify.
            sound = false;
            *report += QStringLiteral("account set %1: cannot read the journal: %2\n").arg(account, e.message());
        }
    }
    return sound;
}

} // namespace lumo::server::app
