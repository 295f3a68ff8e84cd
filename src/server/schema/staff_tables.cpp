// Staff: employees, their categories and photos, personnel records and office records.

#include "server/schema/table_def.h"

namespace lumo::schema::detail {

// Each entry is a TableSpec whose column string parseTable turns into a CREATE TABLE statement;
// accountTables appends this list after the catering tables, so these tables come last in an
// account set. A column name repeated within one table, compared without case, makes parseTable
// throw, so YG's V1 to V5 and F3 to F6 must stay apart from the S1, S2, F1 and F2 that @SF expands
// to.
std::vector<TableSpec> staffTables()
{
    // Traced through parseColumn: "BH t10" becomes "BH TEXT(10) COLLATE NOCASE", "JBGZ f" becomes
    // "JBGZ REAL", "LZ b" becomes "LZ BOOLEAN NOT NULL DEFAULT 0" and "ID id" becomes "ID INTEGER
    // PRIMARY KEY". Yg_Pict and Oa_Leave list their ID last; the key is written on the column
    // itself, so its place only sets the column order of the created table.
    return {
        {"YG", "ID id, BH t10, XM t20, XB t2, BMID i, YGLBID i, ZW t20, CSRQ d, XL t10, DH t20, BP t15, ZZ t40, "
               "SFZH t18, JG t20, YB t6, RZRQ d, JSFF i, JBGZ f, LZ b, YWYBZ b, @SF, HF b, MZ t20, XLLB t20, "
               "DACODE t50, JSZC t20, XUEXIAO t50, ZUANYE t30, BYRQ dt, LXDH t50, MOVEPHONE t50, SFZCODE t50, "
               "LAIYUAN t20, GZKH t30, ZZMM t20, PYXS t20, QDRQ dt, HTQX t20, HTDQSJ dt, CB b, YGIMAGE bin, "
               "GRJL t200, BZ t100, YBH t50, SBH t50, GJJ t50, DAH t50, ZZRQ dt, DWGL i, GL i, LZRQ dt, LZLX t20, "
               "LZYY t100, V1 t50, V2 t50, V3 t50, V4 t50, V5 t50, F3 i, F4 i, F5 i, F6 i"},
        {"YGLB", "ID id, MC t32"},
        {"Yg_Pict", "YGID i, Ext t20, pict bin, V1 t40, V2 t20, V3 t50, V4 t50, ID id"},

        // Personnel records.
        {"Rs_Contract",
         "ID id, F_empID i, F_code t50, F_name t50, F_dept t50, F_HTcode t50, F_HTname t50, F_HTdate dt, "
         "F_HTtype t50, F_beginDate dt, F_endDate dt, F_YFamount t50, F_Memo1 m, F_HTstatus t50, "
         "F_FilePath t255, F_PZemp t50, F_Memo2 m, F_useFlag b, F_editDate dt"},
        {"Rs_PX", "ID id, F_empID i, F_EmpCode t50, F_EmpName t50, F_EmpDept t255, F_fromDate dt, F_toDate dt, "
                  "F_name t100, F_address t255, F_kecheng t255, F_zhengshu t50, F_mem m"},
        {"Rs_KH", "ID id, F_KHdate dt, F_empID i, F_code t50, F_name t50, F_dept t50, F_KHtype t50, F_KHqixian t50, "
                  "F_KHtime t255, F_KHcj i, F_KHdj t50, F_Memo1 m, F_PJemp t50, F_Memo2 m"},
        {"Rs_DD", "ID id, F_empID i, F_code t50, F_name t50, F_DDdate dt, F_OLDduty t50, F_OLDdaCode t50, "
                  "F_NewDuty t50, F_DAcode t50, F_Memo1 m, F_PZemp t50, F_Memo2 m, F_editDate dt, F_useFlag b, "
                  "F_OLDdept t50, F_NewDept t50"},
        {"Rs_JC", "ID id, F_empID i, F_code t50, F_name t50, F_JCdate dt, F_Xm t50, F_Lx t50, F_CXdate dt, F_Memo1 m, "
                  "F_PZemp t50, F_Memo2 m, F_Memo3 m, F_dept t50"},
        {"Rs_TX", "ID id, F_empID i, F_code t50, F_name t50, F_dept t255, F_TXdate dt, F_reason m, F_beginPrice f, "
                  "F_endPrice f, F_memo1 m, F_PZemp t50"},

        // Office records.
        {"Oa_Leave", "F_Code t50, F_Name t50, F_Type t50, F_Dept t50, F_ApplyDate dt, F_YearMonth t50, F_StartDate dt, "
                     "F_EndDate dt, F_Hours t50, F_Sender1 t50, F_Sender2 t50, F_Memo m, F_BillDate dt, ID id"},
        {"Oa_Overtime",
         "ID id, F_Code t50, F_Name t50, F_Thing t50, F_Dept t50, F_ApplyDate dt, F_YearMonth t50, "
         "F_StartDate dt, F_EndDate dt, F_Hours t50, F_Type t50, F_Sender1 t50, F_Sender2 t50, F_Memo m, "
         "F_BillDate dt"},
        {"Oa_House", "ID id, F_Name t50, F_Type t50, F_Tel t50, F_Admin t50, F_People t255, F_Thing t50, F_Memo m, "
                     "F_BillDate dt"},
        {"Oa_Keys", "ID id, F_Name t50, F_BorrowMan t50, F_BorrowDate dt, F_UnReturn t50, F_Memo m, F_BillDate dt, "
                    "F_ReturnDate dt"},
        {"Oa_Linkman",
         "ID id, F_Inc t50, F_Name t50, F_Type t50, F_Sex t50, F_Tel t50, F_Handset t50, F_Email t50, "
         "F_Fax t50, F_QQ t50, F_MSN t50, F_Post t50, F_Duty t50, F_Address t50, F_Memo m, F_BillDate dt"},
        {"Oa_Visit", "ID id, F_Name t50, F_Inc t50, F_Visitor t50, F_Tel t50, F_VisitDate dt, F_YearMonth t50, "
                     "F_Interviewee t50, F_Memo m, F_BillDate dt"},
        {"Oa_Pass", "ID id, F_Name t50, F_Inc t50, F_Passer t50, F_Tel t50, F_PassDate dt, F_YearMonth t50, "
                    "F_Passer1 t50, F_Thing t50, F_Config t50, F_Unit t50, F_Number t50, F_Memo m, F_BillDate dt"},
    };
}

// Both become plain, non-unique indexes: createIndexSql writes {"YG", "BMID"} as "CREATE INDEX IF
// NOT EXISTS ix_YG_BMID ON YG (BMID)", so running it again on an existing account set changes
// nothing.
std::vector<IndexSpec> staffIndexes()
{
    // Each names a table and column defined in staffTables; accountIndexes adds these after the
    // catering indexes.
    return {
        {"YG", "BMID"},
        {"Yg_Pict", "YGID"},
    };
}

} // namespace lumo::schema::detail
