// Back-office documents: a master table (name ending in ZB) and a line table linked by ZBID,
// plus the single-table documents and the stock ledger.

#include "server/schema/table_def.h"

namespace lumo::schema::detail {

// Master and line tables of every document kind; masters get a unique DJBH and a date index,
// lines an index on ZBID.
const std::vector<std::pair<const char*, const char*>>& documentTablePairs()
{
    // Built once on first call and handed out by reference. Each master's name is its line table's
    // name plus the ZB suffix, and both names must match entries in documentTables() exactly,
    // since the indexes below are generated from these strings.
    static const std::vector<std::pair<const char*, const char*>> pairs = {
        {"CGDDZB", "CGDD"}, {"CGSHZB", "CGSH"}, {"CGTHZB", "CGTH"}, {"CGFKZB", "CGFK"}, {"XSDDZB", "XSDD"},
        {"XSKDZB", "XSKD"}, {"XSTHZB", "XSTH"}, {"XSSKZB", "XSSK"}, {"LLZB", "LL"},     {"TLZB", "TL"},
        {"CPJCZB", "CPJC"}, {"KCPDZB", "KCPD"}, {"CHTJZB", "CHTJ"}, {"CKDBZB", "CKDB"}, {"QTKCBDZB", "QTKCBD"},
        {"FYKZZB", "FYKZ"}, {"QTSRZB", "QTSR"},
    };
    // The reference stays valid for the program's lifetime because it refers to a function-local
    // static, so callers may keep it.
    return pairs;
}

// Each entry pairs a table name with a comma-separated column list that parseTable turns into a
// Table. Masters open with an `ID id` column and a DJBH number. Line tables instead carry ZBID,
// naming their master's ID, and HH, the line number within that master. A table added here also
// needs a pair in documentTablePairs(), or a hand-written index in documentIndexes(), if lookups
// on it must be indexed.
std::vector<TableSpec> documentTables()
{
    // The list goes in pair order, master before lines, grouped by purchase, sales, stock and
    // cash. YHCKQK, THGC and Inv_ItemList, at the end, are the tables not listed in
    // documentTablePairs().
    return {
        // Purchase orders, receipts, returns and payments.
        {"CGDDZB", "ID id, DJBH t12, RQ d, GYSID i, JHRQ d, JHDD t40, YWY t8, JE f, ZT b, BZ t40, CZY t8, uFlag i=0, "
                   "YGID i, @SF, BillType t20, SrcBillNo t20, ManualBillNo t20, AuditName t50, JSR t20"},
        {"CGDD", "ZBID i, HH i, RQ d, HPID i, SL f, DJ f, NSL f, @SF, refSL t20, SRCSEQ i, DJBH t14, SRCNO t20, @SX"},
        {"CGSHZB", "ID id, DJBH t12, RQ d, GYSID i, CKID i, CGLX i, SFKFSID s, ZHID s, PH t20, FKQX i, FPLX i, BZ t40, "
                   "CZY t8, uFlag i=0, YWY t8, JE f, XFJE f, YFJE f, @SF, JSR t20, BillType t20, SrcBillNo t20, "
                   "ManualBillNo t20, ZKJE f, ZK f, YGID i, SHDH t50, QGDH t50, JSFS t50, AuditName t20"},
        {"CGSH", "ZBID i, HH i, RQ d, CKID i, HPID i, SL f, DJ f, NSL f, DDID i, @SF, @REF, SHDH t50, QGDH t50, "
                 "BZ t50, @SX"},
        {"CGTHZB", "ID id, DJBH t12, RQ d, GYSID i, CKID i, THLX i, SFKFSID s, ZHID s, PH t20, YWY t8, JE f, BZ t40, "
                   "CZY t8, uFlag i=0, XFJE f, YFJE f, ZKJE f, ZK f, @SF, JSR t20, BillType t20, SrcBillNo t20, "
                   "ManualBillNo t50, YGID i, AuditName t50"},
        {"CGTH", "ZBID i, HH i, RQ d, CKID i, HPID i, SL f, DJ f, NSL f, @SF, @REF, @SX"},
        {"CGFKZB", "ID id, DJBH t12, RQ d, GYSID i, FKLX i, SFKFSID s, ZHID s, PH t20, SYJY b, JE f, JEA f, JEB f, "
                   "BZ t40, CZY t8, uFlag i=0, FKJE f, @SF, JSR t20, BillType t20, SrcBillNo t20, ManualBillNo t20, "
                   "YFJE f, ZKJE f, ZK f, YGID i, AuditName t50"},
        {"CGFK", "ZBID i, HH i, RQ dt, SRCBillNo t255, SRCRQ dt, DDID i, JE f, YFJE f, FKJE f, @SF, @REF, @SX"},

        // Sales orders, deliveries, returns and collections.
        {"XSDDZB", "ID id, DJBH t12, RQ d, KHID i, JHRQ d, JHDD t40, YWY t8, JE f, ZT b, BZ t40, CZY t8, uFlag i=0, "
                   "@SF, JSR t20, BillType t20, SrcBillNo t20, ManualBillNo t20, YGID i, AuditName t50"},
        {"XSDD", "ZBID i, HH i, RQ d, HPID i, SL f, DJ f, NSL f, @SF, @REF, @SX"},
        {"XSKDZB", "ID id, DJBH t12, RQ d, KHID i, CKID i, XSLX i, SFKFSID s, ZHID s, PH t20, FPLX i, YWY t8, SKQX i, "
                   "JHDD t40, JE f, BZ t40, CZY t8, uFlag i=0, ZKJE f, ZK f, @SF, JSR t20, BillType t20, "
                   "SrcBillNo t20, ManualBillNo t20, XSJE f, YSJE f, YGID i, AuditName t50"},
        {"XSKD", "ZBID i, HH i, RQ d, CKID i, HPID i, SL f, DJ f, CBDJ f, NSL f, DDID i, @SF, @REF, @SX"},
        {"XSTHZB", "ID id, DJBH t12, RQ d, KHID i, CKID i, THLX i, SFKFSID s, ZHID s, PH t20, YWY t8, JE f, BZ t40, "
                   "CZY t8, uFlag i=0, ZKJE f, ZK f, @SF, JSR t20, BillType t20, SrcBillNo t20, ManualBillNo t20, "
                   "XSJE f, YSJE f, YGID i, AuditName t50"},
        {"XSTH", "ZBID i, HH i, RQ d, CKID i, HPID i, SL f, DJ f, CBDJ f, NSL f, @SF, @REF, @SX"},
        {"XSSKZB", "ID id, DJBH t12, RQ d, KHID i, FKLX i, SFKFSID s, ZHID s, PH t20, SYJY b, JE f, JEA f, JEB f, "
                   "BZ t40, CZY t8, uFlag i=0, @SF, JSR t20, BillType t20, SrcBillNo t20, ManualBillNo t20, YFJE f, "
                   "ZKJE f, ZK f, FKJE f, YGID i, AuditName t50"},
        {"XSSK", "ZBID i, HH i, RQ dt, SRCBillNo t255, SRCRQ dt, DDID i, JE f, YSJE f, FKJE f, @SF, @REF, @SX"},

        // Stock documents.
        {"LLZB", "ID id, DJBH t12, RQ d, CKID i, JSR t20, JE f, BZ t40, CZY t8, uFlag i=0, @SF, BillType t20, "
                 "SrcBillNo t20, ManualBillNo t20, YGID i"},
        {"LL", "ZBID i, HH i, RQ d, CKID i, HPID i, SL f, DJ f, @SF, DJBH t14, refSL i, SRCNO t20, SRCSEQ i, "
               "BZ t50, @SX"},
        {"TLZB", "ID id, DJBH t12, RQ d, CKID i, JSR t8, JE f, BZ t40, CZY t8, uFlag i=0, @SF, BillType t20, "
                 "SrcBillNo t20, ManualBillNo t20, YGID i"},
        {"TL", "ZBID i, HH i, RQ d, CKID i, HPID i, SL f, DJ f, DJBH t14, @SF, refSL i, SRCNO t20, SRCSEQ i, @SX"},
        {"CPJCZB", "ID id, DJBH t12, RQ d, CKID i, PH t20, JE f, BZ t40, CZY t8, uFlag i=0, @SF, JSR t20, "
                   "BillType t20, SrcBillNo t20, ManualBillNo t20, YGID i"},
        {"CPJC", "ZBID i, HH i, RQ d, CKID i, HPID i, SL f, DJ f, DJBH t14, @SF, refSL i, SRCNO t20, SRCSEQ i, @SX"},
        {"KCPDZB", "ID id, DJBH t12, RQ d, CKID i, JE f, BZ t40, CZY t8, uFlag i=0, @SF, BillType t20, SrcBillNo t20, "
                   "ManualBillNo t20, JSR t20, YGID i, AuditName t50"},
        {"KCPD", "ZBID i, HH i, RQ d, CKID i, HPID i, SL f, DJ f, @SF, @REF, KCSL f, @SX"},
        {"CHTJZB", "ID id, DJBH t12, RQ d, JE f, BZ t40, CZY t8, uFlag i=0"},
        {"CHTJ", "ZBID i, HH i, RQ d, HPID i, SL f, JDJ f, DJ f, @SF, @REF, @SX"},
        {"CKDBZB", "ID id, DJBH t12, RQ d, DCCID i, DRCID i, JE f, BZ t40, CZY t8, uFlag i=0, DBTYPE t20, @SF, "
                   "JSR t20, BillType t20, SrcBillNo t20, ManualBillNo t20, YGID i, AuditName t50"},
        {"CKDB", "ZBID i, HH i, RQ d, DCCID i, DRCID i, HPID i, SL f, DJ f, @SF, DJBH t14, refSL i, SRCNO t20, "
                 "SRCSEQ i, @SX"},
        {"QTKCBDZB", "ID id, DJBH t12, RQ d, CKID i, QTKCBDLXID i, CRLX i, XGXX t20, JE f, BZ t40, CZY t8, uFlag i=0, "
                     "YGID i, @SF, JSR t20, BillType t20, SrcBillNo t20, ManualBillNo t20, AuditName t50"},
        {"QTKCBD", "ZBID i, HH i, RQ d, CKID i, CRLX i, HPID i, SL f, DJ f, THSL f, @SF, @REF, @SX"},

        // Cash documents.
        {"FYKZZB", "ID id, DJBH t12, RQ d, SFKFSID s, ZHID s, PH t20, JSR t8, JE f, CZY t8, uFlag i=0, YGID i, @SF, "
                   "BillType t20, AuditName t50, BZ t100, SrcBillNo t20, ManualBillNo t20"},
        {"FYKZ", "ZBID i, HH i, RQ d, SRZCLBID i, JE f, @SF, @REF, SX1 t20, SX2 t20, SX3 t20, SX4 f, SX5 f, ZY t100"},
        {"QTSRZB", "ID id, DJBH t12, RQ d, SFKFSID s, ZHID s, PH t20, JSR t8, JE f, CZY t8, uFlag i=0, YGID i, @SF, "
                   "BillType t20, SrcBillNo t20, ManualBillNo t20, AuditName t50, BZ t100"},
        {"QTSR", "ZBID i, HH i, RQ d, SRZCLBID i, JE f, @SF, refSL i, SRCNO t20, SRCSEQ i, @SX, ZY t100"},

        // Single-table documents and the stock ledger.
        {"YHCKQK", "ID id, RQ d, JSR t8, ZCZHID s, ZRZHID s, PH t20, JE f, BZ t40, CZY t8"},
        {"THGC", "ZBID i, HH i, RQ d, HPID i, SL f, DJ f"},
        {"Inv_ItemList", "RQ d, BillType t, Flag i, DJBH t, HPID i, HH i, SL f, DJ f, JE f, CustVendID i, "
                         "Employee t, CKID i, "
                         "F1 f"},
    };
}

// The loop adds three indexes per master/line pair, so the 17 pairs give 51 indexes. The four
// added after it give 55 in all. A new pair in documentTablePairs() gets its indexes without any
// change here.
std::vector<IndexSpec> documentIndexes()
{
    // The list starts empty and is filled by push_back, because its size depends on
    // documentTablePairs().
    std::vector<IndexSpec> indexes;
    // Bound by reference to the static pairs, so no strings are copied. `master` and `lines` are
    // the two names of one document kind.
    for (const auto& [master, lines] : documentTablePairs()) {
        // The third field, set only here, marks the index unique: two masters of the same kind
        // cannot share a document number, and an insert that repeats one fails.
        indexes.push_back({master, "DJBH", true});
        // Not unique. Many documents fall on one date, and this index serves listing or filtering
        // a kind of document by its RQ.
        indexes.push_back({master, "RQ"});
        // Loading a document's lines searches its line table for `ZBID = master ID`. Without this
        // index, every open would scan the whole line table.
        indexes.push_back({lines, "ZBID"});
    }
    // Stock on hand and average cost sum the ledger per goods and warehouse up to a date;
    // unaudit deletes a document's rows by number.
    indexes.push_back({"Inv_ItemList", "HPID, CKID, RQ"});
    // Not unique, because one document number can own several ledger rows, all of which the
    // unaudit delete must find.
    indexes.push_back({"Inv_ItemList", "DJBH"});
    // YHCKQK has no DJBH and no line table, so it gets only the date index.
    indexes.push_back({"YHCKQK", "RQ"});
    // THGC has a ZBID column but no pair in documentTablePairs(), so its index has to be listed
    // here by hand.
    indexes.push_back({"THGC", "ZBID"});
    // Returned by value; each call rebuilds the whole list.
    return indexes;
}

} // namespace lumo::schema::detail
