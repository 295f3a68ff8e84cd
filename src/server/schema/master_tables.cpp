// Master data of an account set: organisation, partners, money, warehouses, goods and prices.

#include "server/schema/table_def.h"

namespace lumo::schema::detail {

// Each spec is a table name and a column list for parseTable. Not every table is keyed by ID:
// Pub_ItemType's key is ItemType, Hp_Pict lists ID last, and CYJSDW, HPSJ and HPKC have no ID
// column at all. HP's `HPHSFFID i=1` and `HPHSFSID s=1` default new goods to the HPHSFF and HPHSFS
// rows with ID 1, which the seed rows create.
std::vector<TableSpec> masterTables()
{
    // The order of the entries carries no meaning here; no code in this file reads it.
    return {
        {"DQ", "ID id, ParentCode i, MC t12, ZT b, @SF"},
        {"BM", "ID id, ParentCode i, ZT b, S1 t50, S2 t50, MC t50"},
        // QMJE is read by the customer list (QMJE - YXJE is the actual debt).
        {"KH", "ID id, BH t12, MC t20, QC t40, DQID i, LXR t16, DH t20, CZ t20, DZ t40, YB t6, WZ t40, DY t40, "
               "KHYH t30, YHZH t20, NSH t20, QCJE f, YXJE f, XYED f, ZT b, ITMP i, @SF, BZ t255, Fenl t50, "
               "Dengj t50, Laiy t50, Zhuangt t50, Xingy t50, QMJE f"},
        {"GYS", "ID id, BH t12, MC t20, QC t40, LXR t16, DH t20, CZ t20, DZ t40, YB t6, WZ t40, DY t40, KHYH t30, "
                "YHZH t20, NSH t20, QCJE f, YXJE f, QMJE f, ZT b, BZ t50, ITMP i, @SF"},
        {"ZH", "ID id, MC t20, YHL b, KHYH t40, YHZH t20, QCJE f, QMJE f, ITMP i"},
        {"SFKFS", "ID id, MC t16, ZHID i"},
        {"SRZCLB", "ID id, BH t6, MC t20, SRL b, BZ t32"},
        {"CK", "ID id, XH i, MC t16, WZ t40, BMID i, BZ t40, @SF, JCS f"},
        {"HPLB", "ID id, MC t16, BZ t30"},
        {"Pub_ItemType", "ItemType id, TypeName t50, ParentCode i, ZT b, S1 t50, S2 t50, TypeCode t50, F1 f, F2 f"},
        {"HP", "ID id, BH t20, BARCODE t20, HPLBID i, PM t40, GG t50, DW t4, HPHSFFID i=1, HPSXID i, HPHSFSID s=1, "
               "JJ f, JJJ f, JQJ f, SX f, XX f, InSL f, CKID i, ZT b, XZBZ b, IsMaterial b, IsProduct b, QCJQJ f, "
               "QCJE f, ITMP i, BZ t255, ZJM t20, YS1 f, YS2 f, YS3 f, @SX, F1 f, F2 f, F3 f, S1 t50, S2 t50, S3 "
               "t50"},
        {"Hp_Pict", "YGID i, Ext t20, pict bin, V1 t40, V2 t20, V3 t50, V4 t50, ID id"},
        {"HPHSFF", "ID id, MC t20, LB i"},
        {"HPHSFS", "ID id, MC t20, @SF"},
        {"CYJSDW", "MC t8*"},
        {"SJZL", "MC t16, SJ f, ID id, XH s, BZ t30"},
        {"HPSJ", "SJZLID i, HPID i, SJ f"},
        {"HPKC", "CKID i, HPID i, QCS f, JCS f"},
        {"QTKCBDLX", "ID id, MC t20, RKL b, THBZ b"},
    };
}

// All of these indexes are plain lookups. None sets the unique flag, so a repeated BH in KH, GYS
// or HP is not refused by the database.
std::vector<IndexSpec> masterIndexes()
{
    // HPSJ and HPKC have no ID, so rows for one goods item are found through their HPHSFID-free
    // HPID index.
    return {
        {"KH", "BH"},        {"GYS", "BH"},    {"HP", "BH"},     {"HP", "HPLBID"}, {"Pub_ItemType", "ParentCode"},
        {"Hp_Pict", "YGID"}, {"HPSJ", "HPID"}, {"HPKC", "HPID"},
    };
}

} // namespace lumo::schema::detail
