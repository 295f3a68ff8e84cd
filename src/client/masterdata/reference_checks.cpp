/*
 * Decides whether a master-data record may be deleted by looking for rows in other tables that
 * hold its key. A static rule table gives each kind a refusal message and its table/column sites.
 * findReferenceRule picks a rule by kind, referenceSql joins one existence query per site, and
 * IsReferenced runs that on the shared work dataset with the key bound to every placeholder.
 * deleteRefusal turns a hit into the rule's message.
 */
#include "client/masterdata/reference_checks.h"

#include "client/session/data_helpers.h"
#include "client/session/dataset_error.h"

namespace lumo::client {

namespace {

// Readable flag for the third field of a site in the table below.
constexpr bool Added = true;
// Shared message for the rules that have no wording of their own.
const char* const Referenced = "该数据已被引用,不能删除！";

} // namespace

// Built once on first call and kept for the program's life, so findReferenceRule can hand out
// pointers into it.
const QList<ReferenceRule>& referenceRules()
{
    // Document lines and headers that hold the key: the original list, then every further
    // table of the schema with the same column (marked Added).
    static const QList<ReferenceRule> rules = {
        {"HP",
         Referenced,
         {{"CGSH", "hpid"},
          {"XSKD", "hpid"},
          {"KCPD", "hpid"},
          {"CGDD", "hpid", Added},
          {"CGTH", "hpid", Added},
          {"XSDD", "hpid", Added},
          {"XSTH", "hpid", Added},
          {"LL", "hpid", Added},
          {"TL", "hpid", Added},
          {"CPJC", "hpid", Added},
          {"CHTJ", "hpid", Added},
          {"CKDB", "hpid", Added},
          {"QTKCBD", "hpid", Added},
          {"THGC", "hpid", Added},
          {"Inv_ItemList", "hpid", Added},
          {"CY_KD", "hpid", Added}}},
        {"HPLB", Referenced, {{"HP", "hplbid"}}},
        {"ITEMTYPE", Referenced, {{"HP", "hplbid"}, {"Pub_ItemType", "ParentCode", Added}}},
        {"CUST",
         Referenced,
         {{"XSKDZB", "khid"}, {"XSTHZB", "khid"}, {"XSDDZB", "khid", Added}, {"XSSKZB", "khid", Added}}},
        {"PUR",
         Referenced,
         {{"CGSHZB", "gysid"}, {"CGTHZB", "gysid"}, {"CGDDZB", "gysid", Added}, {"CGFKZB", "gysid", Added}}},
        {"CK",
         "仓库可能被单据引用,不能删除！",
         {{"CGSHZB", "ckid"},
          {"LLZB", "ckid"},
          {"KCPDZB", "ckid"},
          {"CKDBZB", "DCCID"},
          {"CKDBZB", "DRCID"},
          {"CGTHZB", "ckid", Added},
          {"XSKDZB", "ckid", Added},
          {"XSTHZB", "ckid", Added},
          {"TLZB", "ckid", Added},
          {"CPJCZB", "ckid", Added},
          {"QTKCBDZB", "ckid", Added},
          {"HPKC", "ckid", Added}}},
        {"DEPT",
         "部门可能被【仓库，员工，用户组】引用,不能删除！",
         {{"CK", "BMID"}, {"AppUserGroup", "bmid", Added}, {"YG", "bmid"}}},
        {"YHZ", "用户组被【用户管理】引用,不能删除！", {{"AppUser", "gName"}}},
        {"QTKCBDLX", "其它库存变动类型资料被【其它库存变动】引用,不能删除！", {{"QTKCBDZB", "QTKCBDLXID"}}},
        {"ROOM", Referenced, {{"CY_HouseTable", "HouseID", Added}}},
        {"SRZCLB",
         "收支类别被【其它收入，费用开支】引用,不能删除！",
         {{"QTSR", "SRZCLBID", Added}, {"FYKZ", "SRZCLBID", Added}}},
    };
    return rules;
}

const ReferenceRule* findReferenceRule(const QString& kind)
{
    for (const ReferenceRule& rule : referenceRules()) {
        // Example: "cust" and "Cust" both find the CUST rule; the first match is returned, and
        // each kind appears once in the table.
        if (kind.compare(QLatin1String(rule.kind), Qt::CaseInsensitive) == 0)
            return &rule;
    }
    return nullptr;
}

QString referenceSql(const ReferenceRule& rule)
{
    // The rule's own kind is tested, so any spelling that findReferenceRule accepted reaches this
    // branch.
    if (QLatin1String(rule.kind) == QLatin1String("YHZ")) {
        // The group list "(1,3)" is compared as ",1,3," so that ID 1 does not match 13.
        return QStringLiteral(
            "select 1 from AppUser u where u.gName = ?1 or exists (select 1 from AppUserGroup g where g.gName = ?1 "
            "and instr(',' || replace(replace(replace(ifnull(u.gID, ''), '(', ''), ')', ''), ' ', '') || ',', "
            "',' || g.ID || ',') > 0) limit 1");
    }
    QStringList branches;
    for (const ReferenceSite& site : rule.sites) {
        // Each branch stops at its first match through limit 1, and union merges the identical "1"
        // rows, so a key used in several tables still yields one row. Example: the PUR rule gives
        // four branches and four placeholders.
        branches.append(QStringLiteral("select 1 from (select 1 from %1 where %2 = ? limit 1)")
                            .arg(QLatin1String(site.table), QLatin1String(site.column)));
    }
    return branches.join(QStringLiteral(" union "));
}

int referenceParamCount(const ReferenceRule& rule)
{
    // The YHZ statement uses the numbered ?1 twice, which binds one value, so a single parameter
    // is enough.
    if (QLatin1String(rule.kind) == QLatin1String("YHZ"))
        return 1;
    return static_cast<int>(rule.sites.size());
}

bool IsReferenced(const QString& kind, const QString& key)
{
    const ReferenceRule* rule = findReferenceRule(kind);
    if (!rule)
        return false;
    // Without a work dataset the key counts as unreferenced.
    ClientDataSet* work = GetTempDataSet();
    if (!work)
        return false;
    QVariantList params;
    // The same key fills every placeholder, one per site.
    for (int i = 0; i < referenceParamCount(*rule); ++i)
        params.append(key);
    // The shared work dataset is closed first so its earlier statement and parameters are
    // replaced.
    work->Close();
    work->SetCommandText(referenceSql(*rule));
    work->SetParams(params);
    // On a server error the dataset is closed before rethrowing, so the next user of the work
    // dataset finds it closed.
    try {
        work->Open();
    } catch (...) {
        work->Close();
        throw;
    }
    // Any returned row means referenced; the result is read before closing.
    const bool referenced = !work->IsEmpty();
    work->Close();
    return referenced;
}

QString deleteRefusal(const QString& kind, const QString& key)
{
    const ReferenceRule* rule = findReferenceRule(kind);
    // The rule is looked up twice: here for the message, and inside IsReferenced for the
    // statement.
    if (!rule || !IsReferenced(kind, key))
        return {};
    return QString::fromUtf8(rule->message);
}

} // namespace lumo::client
