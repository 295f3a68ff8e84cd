/*
 * Maps operations, table writes and table reads to the rights that allow them, using fixed lists
 * built on first use. operationRight looks an operation up by exact name. writeRefusal and
 * readRefusal walk their lists in order and answer with the first matching rule's refusal, or an
 * empty string when the client may go on. Refusal texts name a right through rightCaption, which
 * falls back to the right's own name.
 */
#include "server/session/permission_map.h"

#include "common/protocol.h"
#include "server/session/statement_rules.h"

#include <QHash>
#include <QStringList>

namespace lumo::server::session {

namespace {

namespace op = protocol::op;

struct OperationRule {
    QString op;
    QString right;
};

// The operations a right guards. Audits name their right per document kind and step.
const QList<OperationRule>& operationRules()
{
    // Operations not listed here get an empty answer from operationRight.
    static const QList<OperationRule> rules = {
        {op::SetUserPassword, QStringLiteral("mnuUser")},       {op::CreateAccountSet, QStringLiteral("mnuAcount")},
        {op::RenameAccountSet, QStringLiteral("mnuAcount")},    {op::RemoveAccountSet, QStringLiteral("mnuAcount")},
        {op::BackupNow, QStringLiteral("mnuAcount")},           {op::Checkout, QStringLiteral("menuCust_JZ")},
        {op::SettleOnAccount, QStringLiteral("menuCust_GZJS")},
    };
    return rules;
}

// What a client statement may write. `rights` empty and `refusal` set: never; `rights` set: any
// of them; a column rule is asked before its table's.
struct WriteRule {
    QString table;
    QString column; // empty: the whole row
    QList<WriteAction> actions;
    QStringList rights;
    QString refusal;
};

// Covers every action, for rules that apply to a table whatever the statement does.
const QList<WriteAction> kAll = {WriteAction::Insert, WriteAction::Update, WriteAction::Delete};

const QList<WriteRule>& writeRules()
{
    // Order matters: writeRefusal stops at the first rule that matches, so a column rule must come
    // before its table's rule. A table with no rule, or an action a rule leaves out (Insert on
    // AppLog), is not refused here.
    static const QList<WriteRule> rules = {
        // Users, groups, rights and company settings: the administrative rights.
        {QStringLiteral("AppUser"), {}, kAll, {QStringLiteral("mnuUser")}, {}},
        {QStringLiteral("AppUserGroup"), {}, kAll, {QStringLiteral("mnuUser"), QStringLiteral("mnuPopedom")}, {}},
        {QStringLiteral("Sys_GroupFuncRight"), {}, kAll, {QStringLiteral("mnuPopedom")}, {}},
        {QStringLiteral("Sys_UserUnFuncRight"), {}, kAll, {QStringLiteral("mnuPopedom")}, {}},
        {QStringLiteral("AppGroupMenu"), {}, kAll, {QStringLiteral("mnuPopedom")}, {}},
        {QStringLiteral("AppGroupAction"), {}, kAll, {QStringLiteral("mnuPopedom")}, {}},
        {QStringLiteral("AppGroupDesktopClass"), {}, kAll, {QStringLiteral("mnuPopedom")}, {}},
        {QStringLiteral("CompanyInfo"), {}, kAll, {QStringLiteral("mnuSystemSet")}, {}},
        // The audit levels that the rights model offers are rebuilt with the company settings.
        {QStringLiteral("Sys_FuncItem"), {}, kAll, {QStringLiteral("mnuSystemSet")}, {}},
        // Member cards: face value and discount are money; points only grow through checkout.
        {QStringLiteral("VIP"),
         QStringLiteral("iBPile"),
         {WriteAction::Update},
         {},
         QStringLiteral("会员积分只能由结账增加")},
        {QStringLiteral("VIP"), {}, kAll, {QStringLiteral("menuCust_HY")}, {}},
        {QStringLiteral("VipSet"), {}, kAll, {QStringLiteral("menuCust_HY")}, {}},
        // The stock ledger is written by audits alone.
        {QStringLiteral("Inv_ItemList"), {}, kAll, {}, QStringLiteral("库存台账只能由单据审核、反审写入")},
        // The operator log takes new entries only; the journal is the server's.
        {QStringLiteral("AppLog"),
         {},
         {WriteAction::Update, WriteAction::Delete},
         {},
         QStringLiteral("系统日志只能追加，不能修改或删除")},
        {QStringLiteral("AppJournal"), {}, kAll, {}, QStringLiteral("操作日志只能由服务器写入")},
    };
    return rules;
}

struct ReadRule {
    QString table;
    QString right;
};

const QList<ReadRule>& readRules()
{
    static const QList<ReadRule> rules = {{QStringLiteral("AppJournal"), QStringLiteral("mnuJournal")}};
    return rules;
}

// The administrator holds every right. Otherwise the right must be in the standing's rights, and a
// missing rights set counts as holding none.
bool holds(const ClientStanding& who, const QString& right)
{
    return who.administrator || (who.rights && who.rights->contains(right));
}

// Table and column names match regardless of case, so VIP and vip meet the same rule.
bool same(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString actionName(WriteAction action)
{
    switch (action) {
    case WriteAction::Insert:
        return QStringLiteral("增加");
    case WriteAction::Update:
        return QStringLiteral("修改");
    case WriteAction::Delete:
        return QStringLiteral("删除");
    }
    return {};
}

} // namespace

// A linear search that matches the name exactly, case included; the answer is empty when no rule
// lists the operation.
QString operationRight(const QString& opName)
{
    for (const OperationRule& rule : operationRules()) {
        if (rule.op == opName)
            return rule.right;
    }
    return {};
}

// Level 2 gives Auditing2.
QString auditItem(int level)
{
    return QStringLiteral("Auditing%1").arg(level);
}

QString rightCaption(const QString& right)
{
    static const QHash<QString, QString> captions = {
        {QStringLiteral("mnuUser"), QStringLiteral("用户管理")},
        {QStringLiteral("mnuPopedom"), QStringLiteral("权限设置")},
        {QStringLiteral("mnuSystemSet"), QStringLiteral("系统设置")},
        {QStringLiteral("mnuAcount"), QStringLiteral("帐套管理")},
        {QStringLiteral("mnuJournal"), QStringLiteral("操作日志")},
        {QStringLiteral("menuCust_JZ"), QStringLiteral("顾客结账")},
        {QStringLiteral("menuCust_GZJS"), QStringLiteral("挂账结算")},
        {QStringLiteral("menuCust_HY"), QStringLiteral("会员管理")},
    };
    // Rights without a caption are shown by their own name.
    return captions.value(right, right);
}

QString missingRightMessage(const QString& right)
{
    return QStringLiteral("没有“%1”权限，不能执行此操作").arg(rightCaption(right));
}

// For an update of VIP.iBPile, the column rule matches and, having no rights, returns its fixed
// refusal. For VIP.Name that rule is skipped, and the table rule asks for menuCust_HY. When none
// of a rule's rights is held, the message names the first one, so AppUserGroup refuses with the
// caption of mnuUser.
QString writeRefusal(const ClientStanding& who, WriteAction action, const QString& table, const QString& column)
{
    for (const WriteRule& rule : writeRules()) {
        if (!same(rule.table, table) || !rule.actions.contains(action))
            continue;
        if (!rule.column.isEmpty() && !same(rule.column, column))
            continue;
        if (rule.rights.isEmpty())
            return rule.refusal;
        for (const QString& right : rule.rights) {
            if (holds(who, right))
                return {};
        }
        return QStringLiteral("没有“%1”权限，不能%2 %3 的数据")
            .arg(rightCaption(rule.rights.first()), actionName(action), table);
    }
    return {};
}

// Only tables listed in readRules need a right; all others are never refused here.
QString readRefusal(const ClientStanding& who, const QString& table)
{
    for (const ReadRule& rule : readRules()) {
        if (same(rule.table, table) && !holds(who, rule.right))
            return QStringLiteral("没有“%1”权限，不能查看 %2").arg(rightCaption(rule.right), table);
    }
    return {};
}

} // namespace lumo::server::session
