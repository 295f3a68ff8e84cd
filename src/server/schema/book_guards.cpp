// What only the server's operations may change, kept by the engine whatever a client's statement
// says (any spelling: upserts, REPLACE, UPDATE ... FROM, RETURNING): settled bills and their
// lines, audited documents and their lines, the counters' direction, member points; and the
// triggers that note every changed row of the money and stock tables for the journal, and every
// change of users and rights for the sessions' standing.

#include "server/schema/table_def.h"

#include <stdexcept>

namespace lumo::schema::detail {

namespace {

// Builds the SQL text of SQLite triggers that the schema installs. BEFORE triggers abort a write
// to settled bills and their lines, to audited documents and their lines, to the bill-number
// counters, and to new members' points. AFTER triggers hand each changed row of the journaled
// tables, and each change of users and rights, to engine functions. Every guard goes through
// guard(), which makes the refusal depend on lumo_trusted() returning false. Journal triggers take
// their column lists from accountTables(), key columns first, and bookGuards() joins all the lists
// in a fixed order.
QString guard(const QString& name, const QString& event, const QString& table, const QString& when,
              const QString& refusal)
{
    // RAISE(ABORT) stops the statement and undoes its changes so far. The refusal lands inside a
    // single-quoted SQL literal. The when condition sits in parentheses, so an OR inside it cannot
    // slip past the lumo_trusted() test.
    return QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 BEFORE %2 ON %3 WHEN NOT lumo_trusted() AND (%4) "
                          "BEGIN SELECT RAISE(ABORT, '%5'); END")
        .arg(name, event, table, when, refusal);
}

QString billSettled(const QString& billNo)
{
    // A bill number with no header row, or a header whose Status is NULL, reads as '' and so
    // counts as unsettled. Any non-empty Status counts as settled.
    return QStringLiteral("COALESCE((SELECT Status FROM CY_KDZB WHERE DJBH = %1), '') <> ''").arg(billNo);
}

QString masterAudited(const QString& master, const QString& id)
{
    // %1 is spliced in as a table name and %2 as an expression such as NEW.ZBID. A missing master
    // row or a NULL uFlag reads as 0, which means not audited.
    return QStringLiteral("COALESCE((SELECT uFlag FROM %1 WHERE ID = %2), 0) <> 0").arg(master, id);
}

// The line guards test the bill both before and after an update. So a line can neither be edited
// in a settled bill nor moved into or out of one by changing its DJBH. Inserts into CY_KD are
// checked by CY_KD_settled_bill among the catering guards.
QStringList billGuards()
{
    const QString settleOnly = QStringLiteral("账单只能通过结账结算");
    const QString table = QStringLiteral("CY_KDZB");
    // The four header guards together refuse every untrusted write that touches a settled bill:
    // inserting a bill already settled, settling an open one, and changing or deleting a settled
    // one. A bill with an empty Status stays editable.
    return {
        guard(QStringLiteral("lumo_guard_CY_KDZB_insert"), QStringLiteral("INSERT"), table,
              QStringLiteral("COALESCE(NEW.Status, '') <> ''"), settleOnly),
        guard(QStringLiteral("lumo_guard_CY_KDZB_update"), QStringLiteral("UPDATE"), table,
              QStringLiteral("COALESCE(OLD.Status, '') <> ''"), QStringLiteral("账单已结账，不能修改")),
        guard(QStringLiteral("lumo_guard_CY_KDZB_settle"), QStringLiteral("UPDATE"), table,
              QStringLiteral("COALESCE(NEW.Status, '') <> '' AND COALESCE(OLD.Status, '') = ''"), settleOnly),
        guard(QStringLiteral("lumo_guard_CY_KDZB_delete"), QStringLiteral("DELETE"), table,
              QStringLiteral("COALESCE(OLD.Status, '') <> ''"), QStringLiteral("账单已结账，不能删除")),
        guard(QStringLiteral("lumo_guard_CY_KD_update"), QStringLiteral("UPDATE"), QStringLiteral("CY_KD"),
              billSettled(QStringLiteral("OLD.DJBH")) + QStringLiteral(" OR ") +
                  billSettled(QStringLiteral("NEW.DJBH")),
              QStringLiteral("账单已结账，不能修改消费明细")),
        guard(QStringLiteral("lumo_guard_CY_KD_delete"), QStringLiteral("DELETE"), QStringLiteral("CY_KD"),
              billSettled(QStringLiteral("OLD.DJBH")), QStringLiteral("账单已结账，不能删除消费明细")),
    };
}

// Produces seven guards for each master/lines pair: four on the master and three on its lines.
QStringList documentGuards()
{
    const std::vector<TableSpec> tables = accountTables();
    QStringList guards;
    for (const auto& [masterName, linesName] : documentTablePairs()) {
        const QString m = QString::fromLatin1(masterName);
        const QString d = QString::fromLatin1(linesName);
        // This dereferences findTable's result, so every master named by documentTablePairs() must
        // have a spec in accountTables(). Its parsed columns decide whether AuditName joins the
        // audit test.
        const Table master = parseTable(*findTable(tables, m));
        // Any change of uFlag, or of AuditName where the master has that column, is refused
        // whether or not the document was already audited. So audit state moves only when
        // lumo_trusted() is true.
        QString auditChanged = QStringLiteral("COALESCE(NEW.uFlag, 0) <> COALESCE(OLD.uFlag, 0)");
        if (master.column(QStringLiteral("AuditName")))
            auditChanged += QStringLiteral(" OR COALESCE(NEW.AuditName, '') <> COALESCE(OLD.AuditName, '')");
        const QString auditOnly = QStringLiteral("单据只能通过审核、反审操作改变审核状态");
        const QString linesAudited = QStringLiteral("本单据已经审核，不能修改明细。请反审后再修改。");
        // Trigger names carry the table name, so the master and the lines of every pair get
        // distinct triggers. Line guards find their master through ZBID, and the update guard
        // checks both the old and the new master, so a line cannot move to or from an audited
        // document.
        guards << guard(QStringLiteral("lumo_guard_%1_insert").arg(m), QStringLiteral("INSERT"), m,
                        QStringLiteral("COALESCE(NEW.uFlag, 0) <> 0"), auditOnly)
               << guard(QStringLiteral("lumo_guard_%1_update").arg(m), QStringLiteral("UPDATE"), m,
                        QStringLiteral("COALESCE(OLD.uFlag, 0) <> 0"),
                        QStringLiteral("本单据已经审核，不能保存修改。请反审后再修改。"))
               << guard(QStringLiteral("lumo_guard_%1_audit").arg(m), QStringLiteral("UPDATE"), m, auditChanged,
                        auditOnly)
               << guard(QStringLiteral("lumo_guard_%1_delete").arg(m), QStringLiteral("DELETE"), m,
                        QStringLiteral("COALESCE(OLD.uFlag, 0) <> 0"),
                        QStringLiteral("本单据已经审核,不能删除。请反审后再删除单据"))
               << guard(QStringLiteral("lumo_guard_%1_insert").arg(d), QStringLiteral("INSERT"), d,
                        masterAudited(m, QStringLiteral("NEW.ZBID")), linesAudited)
               << guard(QStringLiteral("lumo_guard_%1_update").arg(d), QStringLiteral("UPDATE"), d,
                        masterAudited(m, QStringLiteral("OLD.ZBID")) + QStringLiteral(" OR ") +
                            masterAudited(m, QStringLiteral("NEW.ZBID")),
                        linesAudited)
               << guard(QStringLiteral("lumo_guard_%1_delete").arg(d), QStringLiteral("DELETE"), d,
                        masterAudited(m, QStringLiteral("OLD.ZBID")), linesAudited);
    }
    return guards;
}

// Counter rows may be inserted freely. They may not be deleted (the condition 1 always holds),
// renamed, or lowered: a MaxNo of 12 may become 12 or 13 but not 11, with NULL counted as 0.
QStringList counterAndPointGuards()
{
    const QString forwardOnly = QStringLiteral("单据编号计数只能向前，不能改回或删除");
    // IS NOT compares TableName, so a change to or from NULL also counts as a rename. For VIP only
    // the insert is guarded: a new member must start with an iBPile of zero or NULL.
    return {
        guard(QStringLiteral("lumo_guard_MaxBillNo_update"), QStringLiteral("UPDATE"), QStringLiteral("MaxBillNo"),
              QStringLiteral("NEW.TableName IS NOT OLD.TableName OR COALESCE(NEW.MaxNo, 0) < COALESCE(OLD.MaxNo, 0)"),
              forwardOnly),
        guard(QStringLiteral("lumo_guard_MaxBillNo_delete"), QStringLiteral("DELETE"), QStringLiteral("MaxBillNo"),
              QStringLiteral("1"), forwardOnly),
        guard(QStringLiteral("lumo_guard_VIP_points"), QStringLiteral("INSERT"), QStringLiteral("VIP"),
              QStringLiteral("COALESCE(NEW.iBPile, 0) <> 0"), QStringLiteral("会员积分只能由结账增加")),
    };
}

// The row's key, as the journal names it.
struct JournalTable {
    QString name;
    // The key columns are passed first to lumo_journal_row, in this order, and the trigger also
    // passes how many there are.
    QStringList key;
};

// Starts from the fixed tables, then adds, for every document pair, the master keyed by ID and its
// lines keyed by ZBID and HH.
std::vector<JournalTable> journalTables()
{
    std::vector<JournalTable> tables = {
        {QStringLiteral("CY_KDZB"), {QStringLiteral("DJBH")}},
        {QStringLiteral("CY_KD"), {QStringLiteral("ID")}},
        {QStringLiteral("VIP"), {QStringLiteral("ID")}},
        {QStringLiteral("VipSet"), {QStringLiteral("ID")}},
        {QStringLiteral("MaxBillNo"), {QStringLiteral("TableName")}},
        {QStringLiteral("Inv_ItemList"), {QStringLiteral("DJBH"), QStringLiteral("HPID"), QStringLiteral("HH")}},
    };
    for (const auto& [master, lines] : documentTablePairs()) {
        tables.push_back({QString::fromLatin1(master), {QStringLiteral("ID")}});
        tables.push_back({QString::fromLatin1(lines), {QStringLiteral("ZBID"), QStringLiteral("HH")}});
    }
    return tables;
}

QStringList journalTriggers()
{
    const std::vector<TableSpec> specs = accountTables();
    QStringList triggers;
    for (const JournalTable& t : journalTables()) {
        // Key columns lead, then every other column of the table's spec in spec order. The
        // case-insensitive check keeps a key column from appearing twice, so the list for
        // Inv_ItemList starts DJBH, HPID, HH.
        QStringList columns = t.key;
        for (const Column& c : parseTable(*findTable(specs, t.name)).columns) {
            if (!columns.contains(c.name, Qt::CaseInsensitive))
                columns << c.name;
        }
        // SQLite takes at most 127 arguments to a function; an update passes every column twice.
        if (2 * columns.size() + 4 > 127)
            throw std::logic_error("a journaled table has too many columns for its trigger");
        // Renders the row's values for NEW or OLD as a comma-separated list in the same order as
        // columns, for example "NEW.DJBH, NEW.HPID, NEW.HH, ...".
        const auto values = [&columns](const char* row) {
            QStringList list;
            for (const QString& c : columns)
                list << QLatin1String(row) + QLatin1Char('.') + c;
            return list.join(QStringLiteral(", "));
        };
        // The first arg() fills %1 to %4 with the table, the lowercase event, the event and the
        // comma-joined column names. Each later arg() fills the lowest marker left: the key count
        // goes into %5, then the values into %6. An update passes OLD values then NEW ones, so the
        // limit check counts the columns twice plus four: 61 columns give 126 arguments and pass,
        // while 62 give 128 and throw.
        const auto trigger = [&](const char* event, const QString& arguments) {
            return QStringLiteral("CREATE TRIGGER IF NOT EXISTS lumo_journal_%1_%2 AFTER %3 ON %1 BEGIN SELECT "
                                  "lumo_journal_row('%1', '%2', '%4', %5, %6); END")
                .arg(t.name, QString::fromLatin1(event).toLower(), QString::fromLatin1(event),
                     columns.join(QLatin1Char(',')))
                .arg(t.key.size())
                .arg(arguments);
        };
        triggers << trigger("INSERT", values("NEW"))
                 << trigger("UPDATE", values("OLD") + QStringLiteral(", ") + values("NEW"))
                 << trigger("DELETE", values("OLD"));
    }
    return triggers;
}

// Builds twelve triggers, one per event on each of the four tables. They pass no row data and only
// call lumo_standing_changed(). Their names start with the same text as kStandingTriggerPrefix, so
// the two must change together.
QStringList standingTriggers()
{
    QStringList triggers;
    for (const char* table : {"AppUser", "AppUserGroup", "Sys_GroupFuncRight", "Sys_UserUnFuncRight"}) {
        for (const char* event : {"INSERT", "UPDATE", "DELETE"}) {
            triggers << QStringLiteral("CREATE TRIGGER IF NOT EXISTS lumo_standing_%1_%2 AFTER %3 ON %1 BEGIN "
                                       "SELECT lumo_standing_changed(); END")
                            .arg(QString::fromLatin1(table), QString::fromLatin1(event).toLower(),
                                 QString::fromLatin1(event));
        }
    }
    return triggers;
}

} // namespace

// IF NOT EXISTS makes installing again a no-op for triggers already present. It also means an
// existing trigger keeps its old definition when the text built here changes.
QStringList bookGuards()
{
    return billGuards() + documentGuards() + counterAndPointGuards() + journalTriggers() + standingTriggers();
}

} // namespace lumo::schema::detail
