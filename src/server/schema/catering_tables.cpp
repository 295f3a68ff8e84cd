// Front of house: rooms and tables, bills and their lines, reservations and members.

#include "server/schema/table_def.h"

namespace lumo::schema::detail {

std::vector<TableSpec> cateringTables()
{
    return {
        {"CY_House", "ID id, MC t50, @SF, ParentCode i"},
        {"CY_HouseTable",
         "ID id, HouseID i, BH t50, Status t50='空闲', LowAmount f, SL i, @SF, DJBH t50, MasterBH t50"},
        {"CY_KDZB", "DJBH t50, RQ dt, CTBH t50, BKSL i, ZK f=1, JE f, YSJE f, ServerName t50, JSR t50, BZ t50, @SF, "
                    "Status t50, VIPName t50"},
        {"CY_KD", "ID auto, DJBH t50, HH i, RQ dt, HPID i, SL f, DJ f, NSL f=1, CBDJ f, @SF, refSL i, SRCNO t20, "
                  "SRCSEQ i, CTBH t50"},
        {"CY_YD", "ID id, F_Name t50, F_Phone t50, F_HouseName t50, F_HouseTableName t50, F_YDDate dt, F_YDTime dt, "
                  "F_DDDate dt, F_DDTime dt, F_Status t50, F_JE f, F_BZ m, @SF"},
        {"VIP", "ID id, VIPID i, VIPCardID t50, VIPName t50, VIPPile i, VIPTelphone t50, VIPAdress t150, "
                "VIPIdCard t18, dBeginDate dt, nickname t50, iCardMoney f, cCardType t50, IsClose b, iPileMoney f, "
                "iOverPlusMoney f, CustomerID i, dBirthDay dt, Pile i, StoreId i, Py t50, AllPile i, GroupType t50, "
                "Sex t10, Mobile t50, QQ t50, Email t50, MemoText t200, F1 f, F2 f, F3 f, S1 t255, S2 t255, "
                "S3 t255, iDiscount f=1, iBPile f"},
        {"VipD", "ID id, VipCardId t50, CreateDate dt, Num i, cMemo t200"},
        {"VipSet", "ID id, VipJF f, F1 f, F2 f, F3 f, S1 t50, S2 t50, S3 t50"},
    };
}

std::vector<IndexSpec> cateringIndexes()
{
    return {
        {"CY_HouseTable", "BH", true},
        {"CY_HouseTable", "HouseID"},
        {"CY_HouseTable", "DJBH"},
        {"CY_KDZB", "DJBH", true},
        {"CY_KDZB", "RQ"},
        {"CY_KD", "DJBH"},
        {"CY_KD", "HPID"},
        {"CY_YD", "F_HouseTableName"},
        {"VIP", "VIPCardID", true},
        {"VIP", "VIPName"},
    };
}

QStringList cateringGuards()
{
    // A line saved after another workstation settled its bill would never be paid: the bill
    // refuses it, whichever window or workstation sends it. Lines of a bill not yet written
    // (its header follows) pass.
    return {
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS CY_KD_settled_bill BEFORE INSERT ON CY_KD "
                       "WHEN ifnull((SELECT Status FROM CY_KDZB WHERE DJBH = NEW.DJBH), '') <> '' "
                       "BEGIN SELECT RAISE(ABORT, '该账单已结账，不能再增加消费'); END"),
    };
}

} // namespace lumo::schema::detail
