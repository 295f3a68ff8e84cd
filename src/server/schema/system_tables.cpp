// The system database, and the users, rights, settings and numbering tables of an account set.

#include "server/schema/table_def.h"

#include "server/providers/secret_columns.h"

namespace lumo::schema::detail {

std::vector<TableSpec> systemDatabaseTables()
{
    return {
        {"Act_LUMOSys", "CompanyCode t50, AccountNo t50, AccountName t50, CompanyName t50"},
        {"VersionInfor", "sName t50, sFileName t50, sVersion t50, pict bin, S1 t50, S2 t50, F1 f, F2 f, Signature bin"},
        // The server's: hashes of the tokens that sign a dropped client in again.
        {"Lumo_ResumeToken", "TokenHash t64, UserID i, DatabaseFile t255, Peer t64, Standing t64, ExpiresAt i"},
    };
}

std::vector<IndexSpec> systemDatabaseIndexes()
{
    return {
        {"Act_LUMOSys", "AccountNo", true},
        {"Lumo_ResumeToken", "TokenHash", true},
    };
}

QStringList userGuards()
{
    // A password is set only through the server's password operations: a client's INSERT may
    // not carry one, nor replace an existing user (INSERT OR REPLACE would reset its password).
    return {
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 BEFORE INSERT ON AppUser "
                       "WHEN ifnull(NEW.uPassword, '') <> '' "
                       "BEGIN SELECT RAISE(ABORT, '用户密码只能通过“设置密码”设置'); END")
            .arg(QString::fromLatin1(server::providers::kPasswordGuardTrigger)),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS AppUser_replace_guard BEFORE INSERT ON AppUser "
                       "WHEN EXISTS (SELECT 1 FROM AppUser WHERE ID = NEW.ID OR uCode = NEW.uCode) "
                       "BEGIN SELECT RAISE(ABORT, '用户编号或代码已经存在'); END"),
    };
}

std::vector<TableSpec> accountSystemTables()
{
    // uPassword holds an argon2id hash, so it is wider than the eight characters of a typed password.
    return {
        {"AppUser", "ID id, uCode t8, uName t20, uPassword t255, gID t255, gName t255"},
        {"AppUserGroup", "ID id, gName t20, gMemo t200, bmid i, F1 i, F2 i, F3 i, S1 t50, S2 t50, S3 t50"},
        {"AppMenu", "mName t30, mCaption t50, mLevel i, mIndex i, mIsParent b"},
        {"AppGroupDesktopClass", "gName t20, cName t30"},
        {"AppLog", "uName t20, cName t20, CZ t30, RQ d, SJ t5"},
        {"AppSelect", "DATASET t20*, FIELDNAME t20*, AUTOUPDATE b, DATASELECT m, DefaultRow i"},
        {"AppGroupMenu", "gName t, mName t"},
        {"AppAction", "mName t, aName t"},
        {"AppGroupAction", "gName t, mName t, aName t"},
        {"Sys_FuncTree_ERP", "FuncNodeNo t, FuncNodeName t, PrevNodeNo t, ObjectType t, ObjectName t"},
        {"Sys_FuncTree_HR", "FuncNodeNo t, FuncNodeName t, PrevNodeNo t, ObjectType t, ObjectName t"},
        {"Sys_FuncTree_OFFICE", "FuncNodeNo t, FuncNodeName t, PrevNodeNo t, ObjectType t, ObjectName t"},
        {"Sys_FuncTree_POS", "FuncNodeNo t, FuncNodeName t, PrevNodeNo t, ObjectType t, ObjectName t"},
        {"Sys_FuncTree_ZC", "FuncNodeNo t, FuncNodeName t, PrevNodeNo t, ObjectType t, ObjectName t"},
        {"Sys_FuncItem", "ObjectType t, IndexNo t, FuncItemNo t, FuncItemName t, PrevItemNo t, FuncItemDesc t"},
        // Both rights tables are filled by position: keep the column order.
        {"Sys_GroupFuncRight", "CompanyCode t, UserGroupNo i, FuncNodeNo t, ObjectName t, FuncItems t, RightDate d"},
        {"Sys_UserUnFuncRight",
         "CompanyCode t, UserNo i, UserGroupNo i, FuncNodeNo t, ObjectName t, FuncItems t, RightDate d"},
        {"CompanyInfo",
         "fAccountID i, fBeginDate dt, fCurrentDate dt, fEndDate dt, fNatureMoney t50, fDefaultPrice i, "
         "fIsAutoAlarm b, fIsAudit b, fIsMultiMoney b, fversion t50, fWhich t50, fCompanyName t50, "
         "fEnglishName t100, fCompanyType t50, fAddress t50, fTel t50, fPostCode t50, fLawMan t50, "
         "fTaxAccout t50, fBank t50, fBankAccount t50, fHomePage t200, fTaxAddRate f, fTaxRate f, fStatus i, "
         "fAuditNum i=1, fExportModalFile t255, fExportModalRow i, fIsOrderKC b, fExcelPageSetup t255, "
         "fZK f=1, fIsFSCK b, fBoolean1 b, fBoolean2 b, fBoolean3 b, fBoolean4 b, fBoolean5 b, fBoolean6 b, "
         "fBoolean7 b, fBoolean8 b, fBoolean9 b, fBoolean10 b, fS1 t50, fS2 t50, fS3 t50, fS4 t50, fS5 t50, "
         "fFloat1 f, fFloat2 f, fFloat3 f, fFloat4 f, fFloat5 f, "
         "HP_SX1 t20, HP_SX2 t20, HP_SX3 t20, HP_SX4 t20, HP_SX5 t20"},
        {"TableColumns",
         "ID auto, XH i, TableName t255, FieldName t50, FieldCaption t255, IsShow b, PrintIsShow b, Width i, "
         "S1 t255, S2 t255, F1 f, F2 f, Zt1 t255, Zt2 t255"},
        {"Pub_PrintModal", "ID id, SystemName t255, ObjectName t50, FileName t255, FileStream bin, "
                           "MasterBegin i, S1 t50, S2 t50, "
                           "S3 t255, F1 f, F2 f, F3 f, DetailRowBegin i, DetailColBegin i, RooterRowBegin i"},
        {"MaxBillNo", "TableName t, MaxNo i"},
        {"project", "id id, Pid i, Name t50, Flag i, OrderIndex t50"},
        {"Pub_Project", "ItemType id, TypeName t50, ParentCode i, ZT b, S1 t50, S2 t50, F1 f, F2 f"},
        // The server's: the reply to every keyed action, so that a retry is answered, not run again.
        {"Lumo_RequestLog", "UserID i, RequestKey t64, Reply bin, CreatedAt i"},
        // The server's journal of every write: hash-chained, read by the administrator, written by no client.
        {"AppJournal", "ID auto, At t19, AccountNo t20, UserCode t8, UserName t20, Peer t64, Action t50, "
                       "Tables t255, Statement m, Rows m, PrevHash t64, Hash t64"},
    };
}

std::vector<IndexSpec> accountSystemIndexes()
{
    return {
        {"AppUser", "uCode", true},
        {"MaxBillNo", "TableName", true},
        {"AppLog", "RQ"},
        {"Sys_GroupFuncRight", "UserGroupNo"},
        {"Sys_FuncItem", "ObjectType"},
        {"TableColumns", "TableName"},
        {"Pub_Project", "ParentCode"},
        {"Lumo_RequestLog", "UserID,RequestKey", true},
        {"Lumo_RequestLog", "CreatedAt"},
        {"AppJournal", "At"},
        {"AppJournal", "UserCode"},
    };
}

} // namespace lumo::schema::detail
