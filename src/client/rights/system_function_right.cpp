/*
 * Loads and keeps the signed-in user's rights, company settings and data scope.
 * LoadCompanySettings must run before LoadUserScope, because fBoolean2 decides whether the scope
 * fragments are rewritten. LoadUserScope fills PermittedObjects, which ApplyMenuRights then uses.
 * UserDepartmentIDs sets GroupDept, which ScopedDepartmentNames later uses as its root. Group ID
 * text always passes through groupList before it is spliced into SQL. "SYS" skips the scope and
 * window-right lookups.
 */
#include "client/rights/system_function_right.h"

#include "client/session/data_helpers.h"
#include "client/session/tdata.h"

#include <QHash>
#include <QObject>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace lumo::client {

namespace {

// The ID, ParentCode and name of every department, the input of both department walks.
const QString kDepartmentRows = QStringLiteral(" select ID, ParentCode,MC  from bm");

// A column the row lacks reads as false instead of failing.
bool fieldBool(ClientDataSet& ds, const QString& name)
{
    const Field field = ds.FindField(name);
    return field.isValid() && field.AsBoolean();
}

// A column the row lacks reads as empty text.
QString fieldText(ClientDataSet& ds, const QString& name)
{
    const Field field = ds.FindField(name);
    return field.isValid() ? field.AsString() : QString();
}

} // namespace

bool TSystemFunctionRight::isAdministrator(const QString& userCode)
{
    // The comparison ignores case, so "sys" and "Sys" are the administrator too; no table is read.
    return userCode.compare(QLatin1String("SYS"), Qt::CaseInsensitive) == 0;
}

// Each run of digits, with an optional leading minus, becomes one ID. For example, "1, 3;x-2"
// gives "(1,3,-2)", "12a3" gives "(12,3)", and "abc" gives an empty string.
QString TSystemFunctionRight::groupList(const QString& gID)
{
    static const QRegularExpression number(QStringLiteral("-?\\d+"));
    QStringList ids;
    for (auto it = number.globalMatch(gID); it.hasNext();)
        ids.append(it.next().captured(0));
    return ids.isEmpty() ? QString() : QLatin1Char('(') + ids.join(QLatin1Char(',')) + QLatin1Char(')');
}

void TSystemFunctionRight::LoadCompanySettings()
{
    // Tmpf is closed first, so it can take the new command text and an empty parameter list.
    ClientDataSet& ds = TData::current()->dataSet(QStringLiteral("Tmpf"));
    ds.Close();
    ds.SetCommandText(QStringLiteral(" select * from CompanyInfo "));
    ds.SetParams({});
    ds.Open();
    ds.First();
    // With no CompanyInfo row, every setting keeps the value it had before.
    if (ds.IsEmpty()) {
        ds.Close();
        return;
    }
    const Field auditNum = ds.FindField(QStringLiteral("fAuditNum"));
    AuditLevels = auditNum.isValid() ? static_cast<int>(auditNum.AsInteger()) : 0;
    CompanyName = fieldText(ds, QStringLiteral("fCompanyName"));
    fIsAutoAlarm = fieldBool(ds, QStringLiteral("fIsAutoAlarm"));
    fIsOrderKC = fieldBool(ds, QStringLiteral("fIsOrderKC"));
    fIsFSCK = fieldBool(ds, QStringLiteral("fIsFSCK"));
    fBoolean1 = fieldBool(ds, QStringLiteral("fBoolean1"));
    fBoolean2 = fieldBool(ds, QStringLiteral("fBoolean2"));
    fBoolean3 = fieldBool(ds, QStringLiteral("fBoolean3"));

    // Six or more comma-separated parts fill top, bottom, left, right, header and footer in that
    // order, and extra parts are ignored. With fewer parts the defaults stay; a part that is not a
    // number becomes 0.
    const QStringList margins = fieldText(ds, QStringLiteral("fExcelPageSetup")).split(QLatin1Char(','));
    if (margins.size() > 5) {
        double* targets[] = {&ExcelPageSetup.Top,   &ExcelPageSetup.Bottom, &ExcelPageSetup.Left,
                             &ExcelPageSetup.Right, &ExcelPageSetup.Header, &ExcelPageSetup.Footer};
        for (int i = 0; i < 6; ++i)
            *targets[i] = margins.at(i).trimmed().toDouble();
    }

    const Field zk = ds.FindField(QStringLiteral("fZK"));
    // The discount is rounded to one decimal through text, so 0.87 becomes 0.9. A missing column
    // or a value that rounds to 0.0, such as 0.04, becomes 1.0.
    fZK = QString::number(zk.isValid() ? zk.AsFloat() : 0.0, 'f', 1).toDouble();
    if (fZK == 0.0)
        fZK = 1.0;

    // Cleared first, so an attribute whose caption is now empty is not kept from an earlier load.
    GoodsAttributes.clear();
    GoodsAttributeFields.clear();
    // For example, if only HP_SX1 and HP_SX3 have captions, GoodsAttributeFields becomes
    // ",SX1,SX3" and the map holds those two keys.
    for (int n = 1; n <= 5; ++n) {
        const QString key = QStringLiteral("HP_SX%1").arg(n);
        const QString caption = fieldText(ds, key);
        if (caption.isEmpty())
            continue;
        GoodsAttributeFields += QStringLiteral(",SX%1").arg(n);
        GoodsAttributes.insert(key, THPSXObj{QStringLiteral("SX%1").arg(n), caption});
    }
    ds.Close();
}

// All rows are read into memory first, and then each row walks up its parents until it reaches
// root or the top. IDs are compared without regard to case. A failed query gives an empty string.
QString TSystemFunctionRight::CollectDepartmentValues(const QString& root, const QString& field, const QString& sql)
{
    ClientDataSet& ds = TData::current()->Tmp();
    if (!OpenSQL(ds, sql, true))
        return QString();
    struct Row {
        QString parent;
        QString value;
    };
    // Keys are stored in lower case so the walk finds a parent whatever its case. With duplicate
    // IDs the later row's parent wins here, but every row is still tested.
    QHash<QString, QString> parentOf; // ID (lower case) -> ParentCode
    QList<std::pair<QString, Row>> rows;
    // Only the name column is quoted; "mc" matches too, since the comparison ignores case.
    const bool quote = field.compare(QLatin1String("MC"), Qt::CaseInsensitive) == 0;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        const QString id = ds.FieldByName(QStringLiteral("ID")).AsString();
        const QString parent = ds.FieldByName(QStringLiteral("ParentCode")).AsString();
        QString value = ds.FieldByName(field).AsString();
        // The names go into "in (...)" lists of SQL text: a quote inside a name is doubled.
        if (quote)
            value = QLatin1Char('\'') + value.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
        parentOf.insert(id.toLower(), parent);
        rows.append({id, Row{parent, value}});
    }
    ds.Close();

    QStringList taken;
    for (const auto& [id, row] : rows) {
        // The root itself counts as inside its scope.
        bool inside = id.compare(root, Qt::CaseInsensitive) == 0;
        // Walk up; a parent that names no department or a loop ends the walk outside the scope.
        QString parent = row.parent;
        QSet<QString> seen;
        // An empty parent or "0" marks a top department. For example, with rows A(0), B(A), C(B),
        // D(0) and root A, the result is "A,B,C".
        while (!inside && !parent.isEmpty() && parent != QLatin1String("0")) {
            if (parent.compare(root, Qt::CaseInsensitive) == 0) {
                inside = true;
                break;
            }
            const QString key = parent.toLower();
            if (seen.contains(key) || !parentOf.contains(key))
                break;
            seen.insert(key);
            parent = parentOf.value(key);
        }
        if (inside)
            taken.append(row.value);
    }
    // Values keep the order in which the query returned them.
    return taken.join(QLatin1Char(','));
}

QString TSystemFunctionRight::UserDepartmentIDs(const QString& userCode)
{
    ClientDataSet* work = GetTempDataSet();
    // If the user is unknown, the group list is empty and the result is empty.
    if (!OpenSQL(*work, QStringLiteral("select gID from  AppUser  where uCode = ?"), true, {userCode}))
        return QString();
    const QString groups = groupList(work->IsEmpty() ? QString() : work->FieldByName(QStringLiteral("gID")).AsString());
    work->Close();
    if (groups.isEmpty())
        return QString();
    QStringList departments;
    // If this query fails, the department list stays empty and so does the result.
    if (OpenSQL(*work, QStringLiteral("select bmid from AppUserGroup where id in ") + groups, true)) {
        for (work->First(); !work->Eof(); work->Next())
            departments.append(work->FieldByName(QStringLiteral("bmid")).AsString());
        work->Close();
    }
    QStringList ids;
    // Departments of different groups can overlap, so the same ID can appear more than once.
    for (const QString& department : departments) {
        // After the loop GroupDept holds the last group's department, which ScopedDepartmentNames
        // uses as its root.
        GroupDept = department;
        const QString below = CollectDepartmentValues(department, QStringLiteral("id"), kDepartmentRows);
        if (!below.isEmpty())
            ids.append(below);
    }
    return ids.join(QLatin1Char(','));
}

void TSystemFunctionRight::LoadUserScope(const QString& userCode)
{
    // SYS keeps the default fragments, which select everything, and keeps its PermittedObjects as
    // they are.
    if (isAdministrator(userCode))
        return;
    // Cleared so ScopedDepartmentNames computes the names again for this user.
    ScopeDeptNames.clear();
    ClientDataSet* work = GetTempDataSet();
    QString groups;
    if (OpenSQL(*work, QStringLiteral("select gID from  AppUser  where uCode = ?"), true, {userCode})) {
        if (!work->IsEmpty())
            groups = groupList(work->FieldByName(QStringLiteral("gID")).AsString());
        work->Close();
    }
    // ScopeDeptIDs is always replaced here, but the SQL fragments below change only when fBoolean2
    // is set; otherwise they keep their defaults.
    ScopeDeptIDs = UserDepartmentIDs(userCode);
    if (fBoolean2) {
        // An empty scope must select nothing rather than break the statement.
        const QString ids = ScopeDeptIDs.isEmpty() ? QStringLiteral("NULL") : ScopeDeptIDs;
        ScopeWarehouseSQL = QStringLiteral("select * from CK where BMID in (") + ids + QLatin1Char(')');
        // The filtered query is wrapped as a derived table with the alias C, the same alias the
        // default " CK C " uses.
        ScopeWarehouseTable = QLatin1Char('(') + ScopeWarehouseSQL + QStringLiteral(") C");
        ScopeEmployeeSQL = QStringLiteral("select XM from YG where bmid in(") + ids + QStringLiteral(") order by XM");
        ScopeDeptSQL =
            QStringLiteral(
                " SELECT A.MC  AS ParentName, C.* FROM BM C LEFT JOIN  BM  A ON C.ParentCode=A.ID where C.ID in (") +
            ids + QLatin1Char(')');
        ScopeDeptTable = QLatin1Char('(') + ScopeDeptSQL + QStringLiteral(") C");
    }
    // Cleared before the group check, so a user with no groups ends with no permitted objects.
    PermittedObjects.clear();
    if (groups.isEmpty())
        return;
    if (OpenSQL(*work, QStringLiteral("select ObjectName from Sys_GroupFuncRight where UserGroupNo in ") + groups,
                true)) {
        for (work->First(); !work->Eof(); work->Next())
            PermittedObjects.append(work->FieldByName(QStringLiteral("ObjectName")).AsString());
        work->Close();
    }
}

QString TSystemFunctionRight::ScopedDepartmentNames()
{
    // The result is computed on first use and cached. For SYS, whose scope load returns before
    // clearing, the default SQL text is returned as it is.
    if (ScopeDeptNames.isEmpty())
        ScopeDeptNames = CollectDepartmentValues(GroupDept, QStringLiteral("mc"), kDepartmentRows);
    return ScopeDeptNames;
}

void TSystemFunctionRight::ApplyMenuRights(QObject* mainWindow)
{
    // Cleared so repeated calls do not pile up names.
    EnabledMenus.clear();
    const bool administrator = isAdministrator();
    // Menu items are found by name and switched through their "enabled" property, so the
    // rule needs no widgets.
    for (QObject* item : mainWindow->findChildren<QObject*>()) {
        const QString name = item->objectName();
        // The "mnu" prefix is matched with case.
        if (!name.startsWith(QLatin1String("mnu")) || !item->inherits("QAction"))
            continue;
        // For the administrator, items are recorded but their enabled state is left alone.
        if (administrator) {
            EnabledMenus.append(name);
            continue;
        }
        // PermittedObjects.contains matches the whole name, with case.
        item->setProperty("enabled", PermittedObjects.contains(name));
        // The property is read back, so only items that really ended up enabled are recorded.
        if (item->property("enabled").toBool())
            EnabledMenus.append(name);
    }
}

// work is a dataset the caller supplies; it is closed, reused and closed again. An empty or
// number-free groups string leaves no items, so every flag becomes false.
void TSystemFunctionRight::LoadWindowRights(const QString& groups, const QString& userCode, ClientDataSet& work,
                                            const QString& objectName)
{
    if (isAdministrator(userCode)) {
        // The administrator's audit levels are left as they were, and CheckAuditLevel allows every
        // level for the administrator anyway.
        CanInsert = CanDelete = CanAudit = CanUnAudit = CanPrint = true;
        return;
    }
    // A user in several groups may do what any of them grants for the window.
    QStringList items;
    const QString list = groupList(groups);
    if (!list.isEmpty()) {
        work.Close();
        work.SetCommandText(QStringLiteral(" select FuncItems from Sys_GroupFuncRight  where UserGroupNo in ") + list +
                            QStringLiteral(" and ObjectName = ?"));
        work.SetParams({objectName});
        work.Open();
        for (work.First(); !work.Eof(); work.Next()) {
            const QString granted = work.FieldByName(QStringLiteral("FuncItems")).AsString();
            // FuncItems is a comma-separated list; blank parts such as the middle of "a,,b" are
            // dropped.
            if (!granted.isEmpty())
                items.append(granted.split(QLatin1Char(','), Qt::SkipEmptyParts));
        }
        work.Close();
    }
    items.removeDuplicates();
    // A grant counts when the word appears anywhere in an item, so "Auditing2" grants Auditing.
    const auto grants = [&items](QLatin1String operation) {
        return std::any_of(items.cbegin(), items.cend(),
                           [operation](const QString& item) { return item.contains(operation); });
    };
    CanInsert = grants(QLatin1String("Insert"));
    CanDelete = grants(QLatin1String("Delete"));
    CanAudit = grants(QLatin1String("Auditing"));
    CanUnAudit = grants(QLatin1String("UnAudit"));
    CanPrint = grants(QLatin1String("Print"));
    // Levels of an earlier window must not carry over to one without audit rights.
    AllowedAuditLevels.clear();
    // "Auditing10" is the tenth step: the whole number after the word, not its last digit.
    static const QRegularExpression step(QStringLiteral("Auditing(\\d+)"));
    for (const QString& item : std::as_const(items)) {
        const QRegularExpressionMatch match = step.match(item);
        // toInt drops leading zeros, so "Auditing02" is stored as "2".
        const QString level = match.hasMatch() ? QString::number(match.captured(1).toInt()) : QString();
        if (!level.isEmpty() && !AllowedAuditLevels.contains(level))
            AllowedAuditLevels.append(level);
    }
}

// The level is compared as decimal text, matching how LoadWindowRights stores it. CanAudit is
// overwritten: a user holding only Auditing2 who checks level 3 loses CanAudit until the next
// LoadWindowRights.
bool TSystemFunctionRight::CheckAuditLevel(const QString& userCode, int level)
{
    const bool allowed = isAdministrator(userCode) || AllowedAuditLevels.contains(QString::number(level));
    AuditLevelAllowed = allowed;
    CanAudit = allowed;
    return allowed;
}

std::unique_ptr<QStringList> SplitText(const QString& text, const QString& separator)
{
    // A null pointer means empty text. Text without the separator gives a one-element list.
    if (text.isEmpty())
        return nullptr;
    return std::make_unique<QStringList>(text.split(separator));
}

} // namespace lumo::client
