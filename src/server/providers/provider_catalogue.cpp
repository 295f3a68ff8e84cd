/*
 * Builds the list of datasets the server publishes and answers lookups in it by name. The list
 * comes from constant tables of name and statement pairs, grouped by area. buildCatalogue appends
 * each group in a fixed order. Entries of the system-database group get Source::System, and every
 * other entry gets the account database; every entry starts out as WhereAll and writable. Three
 * providers are then changed by name. catalogue() keeps the result in a function-local static, so
 * the list is built on the first call, and every later call, including those made through
 * findProvider, reads that same list.
 */
#include "server/providers/provider.h"

#include <cstddef>

namespace lumo::server::providers {

namespace {

// One published dataset: its name and the statement behind it. The catalogue is data, grouped
// by area; the few providers that differ in database, update mode or writability are listed
// after the tables. Result columns (names and order) are what the client datasets declare, so
// a statement may be rewritten but never reshaped.
struct Entry {
    // The name clients ask for. findProvider matches it without regard to case, so two entries
    // that differ only in case would leave the later one unreachable.
    const char* name;
    // An empty string marks a general-purpose provider whose statement comes from the client.
    // Non-ASCII text in a statement, such as the Chinese labels, is decoded as UTF-8 by append, so
    // the source must be stored in UTF-8.
    const char* query;
};

// The client supplies the statement as command text.
constexpr Entry kGeneralPurpose[] = {
    {"pTmp", ""}, {"pTmpf", ""}, {"pTmpl", ""}, {"pQryPub", ""}, {"pPub", ""},
};

// The system database: account sets and program updates.
constexpr Entry kSystemDatabase[] = {
    {"pAccountTemp", ""},
    {"dspAccounts", "select * from Act_LUMOSys"},
    {"pVersionInfor", "select * from VersionInfor"},
};

// Users, groups, rights, settings and layouts of an account set.
constexpr Entry kAdministration[] = {
    {"pAppUser", "select * from appuser"},
    {"pAppUserGroup", "select a.*, b.mc from AppUserGroup a inner join bm b on a.bmid = b.id"},
    {"pAppGroupDesktopClass", "select * from AppGroupDesktopClass"},
    {"pAppMenu", "select * from AppMenu"},
    {"pAppSelect", "select * from Appselect"},
    {"pAppLog", "select * from AppLog order by RQ desc, uName, SJ"},
    {"pCompanyInfo", "select * from CompanyInfo"},
    {"pTableColumns", "select * from TableColumns"},
    {"pPub_PrintModal", "select * from pub_PrintModal"},
    {"pProject", "select * from project"},
    {"pPub_Project", "select A.TypeName as ParentName, B.* from Pub_Project as B "
                     "left join Pub_Project as A on B.ParentCode = A.ItemType"},
};

// Regions, departments, partners, money, warehouses, goods and prices.
constexpr Entry kMasterData[] = {
    {"pDq", "select A.MC as ParentName, B.* from DQ as B left join DQ as A on B.ParentCode = A.ID"},
    {"pBm", "select A.MC as ParentName, B.* from BM as B left join BM as A on B.ParentCode = A.ID"},
    {"pKh", "select K.*, D.MC as aDQMC, K.QMJE - K.YXJE as aSJJE "
            "from KH K inner join DQ D on K.DQID = D.ID order by K.BH"},
    {"pGys", "select *, QMJE - YXJE as aSJJE from GYS G order by BH"},
    {"pZh", "select *, iif(YHL, '银行存款类', '现金类') as aYHL from ZH"},
    {"pSfkfs", "select S.*, Z.MC as aZHMC from SFKFS S left join ZH Z on S.ZHID = Z.ID order by S.ID"},
    {"pSrzclb", "select *, iif(SRL, '收入类', '支出类') as aSRL from SRZCLB order by BH"},
    {"pCk", "select b.mc as bmmc, c.* from CK c left join BM b on c.bmid = b.id"},
    {"pHplb", "select * from HPLB"},
    {"pItemType", "select A.TypeName as ParentName, B.* from Pub_ItemType as B "
                  "left join Pub_ItemType as A on B.ParentCode = A.ItemType"},
    {"pHp", "select H.*, L.TypeName as aHPLBMC from HP H "
            "left outer join Pub_ItemType L on H.HPLBID = L.ItemType order by H.BH"},
    {"pHp_Pict", "select * from hp_pict"},
    {"pHphsff", "select * from HPHSFF"},
    {"pHPHSFS", "select * from HPHSFS"},
    {"pCyjsdw", "select * from CYJSDW"},
    {"pSjzl", "select * from Sjzl order by XH"},
    {"pHpsj", "select * from HPSJ"},
    {"pHpkc", "select * from HPKC"},
    // Stock per warehouse and price per price level: each stock or price row is paired with its
    // own warehouse or level, not with all of them.
    {"pHpCkXx", "select C.MC, K.JCS from CK C inner join HPKC K on K.CKID = C.ID"},
    {"pHpSjXx", "select L.MC, P.SJ from SJZL L inner join HPSJ P on P.SJZLID = L.ID"},
    {"pQtkcbdlx", "select * from QTKCBDLX"},
};

// Purchase orders, receipts, payments and returns.
constexpr Entry kPurchase[] = {
    {"pCgddzb", "select Z.*, iif(Z.ZT, '是', '否') as aZT, K.BH as aGYSBH, K.MC as aGYSMC "
                "from CGDDZB Z inner join GYS K on Z.GYSID = K.ID order by Z.DJBH"},
    // A select list cannot refer to its own aliases, so aMSSL spells out aSHSL (M.SL).
    {"pCgdd", "select M.*, (select HH from CGDD where CGDD.ZBID = M.ZBID and CGDD.HH = M.HH) as TMP, "
              "M.SL as aSHSL, iif(M.SL > M.SL, M.SL - M.SL, 0) as aMSSL, "
              "H.BH as aBH, H.PM as aPM, H.DW as aDW, H.GG as aGG "
              "from CGDD M inner join HP H on M.HPID = H.ID"},
    {"pCgshzb", "select Z.*, switch(Z.FPLX = 1, '收据', Z.FPLX = 2, '普通发票', Z.FPLX = 3, '增值税发票') as aFPLX, "
                "K.BH as aGYSBH, K.MC as aGYSMC, C.MC as aCKMC, S.MC as aSFKFSMC, H.MC as aZHMC "
                "from CGSHZB Z inner join GYS K on Z.GYSID = K.ID inner join CK C on Z.CKID = C.ID "
                "left join SFKFS S on Z.SFKFSID = S.ID left join ZH H on Z.ZHID = H.ID order by Z.DJBH"},
    {"pCgsh", "select M.*, H.BH as aBH, H.PM as aPM, H.DW as aDW, H.GG as aGG "
              "from CGSH M inner join HP H on M.HPID = H.ID"},
    {"pCgddHelp", "select Z.ID, Z.DJBH, Z.RQ, Z.JE, Z.JHRQ, G.BH as aGYSBH, G.MC as aGYSMC "
                  "from CGDDZB Z inner join GYS G on Z.GYSID = G.ID where not Z.ZT order by Z.DJBH"},
    {"pCgshHelp", "select Z.ID, Z.DJBH, Z.RQ, Z.JE, switch(Z.CGLX = 1, '现款', Z.CGLX = 2, '记帐') as aCGLX, "
                  "K.BH as aGYSBH, K.MC as aGYSMC "
                  "from CGSHZB Z inner join GYS K on Z.GYSID = K.ID where Z.ID > 0 order by Z.DJBH"},
    {"pCgfkzb", "select Z.*, switch(Z.FKLX = 1, '应付款', Z.FKLX = 2, '预付款') as aFKLX, "
                "K.BH as aGYSBH, K.MC as aGYSMC, S.MC as aSFKFSMC, H.MC as aZHMC "
                "from CGFKZB Z inner join GYS K on Z.GYSID = K.ID inner join SFKFS S on Z.SFKFSID = S.ID "
                "inner join ZH H on Z.ZHID = H.ID order by Z.DJBH"},
    {"pCgfk", "select M.* from CGFK M"},
    {"pCgthzb", "select Z.*, K.BH as aGYSBH, K.MC as aGYSMC, C.MC as aCKMC, S.MC as aSFKFSMC, H.MC as aZHMC "
                "from CGTHZB Z inner join GYS K on Z.GYSID = K.ID inner join CK C on Z.CKID = C.ID "
                "inner join SFKFS S on Z.SFKFSID = S.ID inner join ZH H on Z.ZHID = H.ID order by Z.DJBH"},
    {"pCgth", "select M.*, H.BH as aBH, H.PM as aPM, H.DW as aDW, H.GG as aGG "
              "from CGTH M inner join HP H on M.HPID = H.ID"},
};

// Sales orders, deliveries, collections and returns.
constexpr Entry kSales[] = {
    {"pXsddzb", "select Z.*, iif(Z.ZT, '是', '否') as aZT, K.BH as aKHBH, K.MC as aKHMC "
                "from XSDDZB Z inner join KH K on Z.KHID = K.ID "
                "where Z.RQ between '2008-08-30' and '2008-08-30' order by Z.DJBH"},
    // A select list cannot refer to its own aliases, so aMTSL repeats aYTSL's subquery.
    {"pXsdd", "select M.*, (select HH from XSDD where XSDD.ZBID = M.ZBID and XSDD.HH = M.HH) as TMP, "
              "(select sum(D.SL) from XSKD D where D.DDID = M.ZBID and D.HPID = M.HPID) as aYTSL, "
              "iif(M.SL > (select sum(D.SL) from XSKD D where D.DDID = M.ZBID and D.HPID = M.HPID), "
              "M.SL - (select sum(D.SL) from XSKD D where D.DDID = M.ZBID and D.HPID = M.HPID), 0) as aMTSL, "
              "H.BH as aBH, H.PM as aPM, H.DW as aDW, H.GG as aGG "
              "from XSDD M inner join HP H on M.HPID = H.ID where M.ZBID = 0"},
    {"pXskdzb", "select Z.*, switch(Z.XSLX = 1, '现款', Z.XSLX = 2, '记帐') as aXSLX, "
                "switch(Z.FPLX = 1, '收据', Z.FPLX = 2, '普通发票', Z.FPLX = 3, '增值税发票') as aFPLX, "
                "K.BH as aKHBH, K.MC as aKHMC, C.MC as aCKMC, S.MC as aSFKFSMC, H.MC as aZHMC "
                "from XSKDZB Z inner join KH K on Z.KHID = K.ID inner join CK C on Z.CKID = C.ID "
                "left join SFKFS S on Z.SFKFSID = S.ID left join ZH H on Z.ZHID = H.ID order by Z.DJBH"},
    {"pXskd", "select M.*, H.BH as aBH, H.PM as aPM, H.DW as aDW, H.GG as aGG "
              "from XSKD M inner join HP H on M.HPID = H.ID"},
    {"pXsddHelp", "select Z.ID, Z.DJBH, Z.RQ, Z.JE, Z.JHRQ, G.BH as aKHBH, G.MC as aKHMC "
                  "from XSDDZB Z inner join KH G on Z.KHID = G.ID where not Z.ZT order by Z.DJBH"},
    {"pXskdHelp", "select Z.ID, Z.DJBH, Z.RQ, Z.JE, switch(Z.XSLX = 1, '现款', Z.XSLX = 2, '记帐') as aXSLX, "
                  "K.BH as aKHBH, K.MC as aKHMC "
                  "from XSKDZB Z inner join KH K on Z.KHID = K.ID where Z.ID > 0 order by Z.DJBH"},
    {"pXsskzb", "select Z.*, switch(Z.FKLX = 1, '应收款', Z.FKLX = 2, '预收款') as aFKLX, "
                "K.BH as aKHBH, K.MC as aKHMC, S.MC as aSFKFSMC, H.MC as aZHMC "
                "from XSSKZB Z inner join KH K on Z.KHID = K.ID inner join SFKFS S on Z.SFKFSID = S.ID "
                "inner join ZH H on Z.ZHID = H.ID order by Z.DJBH"},
    {"pXssk", "select M.* from XSSK M"},
    {"pXsthzb", "select Z.*, switch(Z.THLX = 1, '退现款给客户', Z.THLX = 2, '退款转入客户预收款') as aTHLX, "
                "K.BH as aKHBH, K.MC as aKHMC, C.MC as aCKMC, S.MC as aSFKFSMC, H.MC as aZHMC "
                "from XSTHZB Z inner join KH K on Z.KHID = K.ID inner join CK C on Z.CKID = C.ID "
                "inner join SFKFS S on Z.SFKFSID = S.ID inner join ZH H on Z.ZHID = H.ID order by Z.DJBH"},
    {"pXsth", "select M.*, H.BH as aBH, H.PM as aPM, H.DW as aDW, H.GG as aGG "
              "from XSTH M inner join HP H on M.HPID = H.ID"},
    {"pThgc", "select M.*, H.BH as aBH, H.PM as aPM, H.DW as aDW from THGC M inner join HP H on M.HPID = H.ID"},
};

// Stock documents: requisitions, returns, products in, stock-takes, price adjustments,
// transfers and other stock changes.
constexpr Entry kStock[] = {
    {"pLl", "select M.*, H.BH as aBH, H.PM as aPM, H.DW as aDW, H.GG as aGG, H.HPHSFSID "
            "from LL M inner join HP H on M.HPID = H.ID"},
    {"pLlzb", "select Z.*, C.MC as aCKMC from LLZB Z inner join CK C on Z.CKID = C.ID order by Z.DJBH"},
    {"pTl", "select M.*, H.BH as aBH, H.PM as aPM, H.DW as aDW, H.GG as aGG "
            "from TL M inner join HP H on M.HPID = H.ID"},
    {"pTlzb", "select Z.*, C.MC as aCKMC from TLZB Z inner join CK C on Z.CKID = C.ID order by Z.DJBH"},
    {"pCpjc", "select M.*, H.BH as aBH, H.PM as aPM, H.DW as aDW, H.GG as aGG "
              "from CPJC M inner join HP H on M.HPID = H.ID"},
    {"pCpjczb", "select Z.*, C.MC as aCKMC from CPJCZB Z inner join CK C on Z.CKID = C.ID order by Z.DJBH"},
    {"pKcpd", "select M.*, H.BH as aBH, H.PM as aPM, H.DW as aDW, H.GG as aGG "
              "from KCPD M inner join HP H on M.HPID = H.ID"},
    {"pKcpdzb", "select Z.*, C.MC as aCKMC from KCPDZB Z inner join CK C on Z.CKID = C.ID order by Z.DJBH"},
    {"pChtj", "select M.*, H.BH as aBH, H.PM as aPM, H.DW as aDW, H.GG as aGG "
              "from CHTJ M inner join HP H on M.HPID = H.ID"},
    {"pChtjzb", "select * from CHTJZB order by DJBH"},
    {"pCkdb", "select M.*, H.BH as aBH, H.PM as aPM, H.DW as aDW, H.GG as aGG "
              "from CKDB M inner join HP H on M.HPID = H.ID"},
    {"pCkdbzb", "select Z.*, DC.MC as aDCCMC, DR.MC as aDRCMC from CKDBZB Z "
                "inner join CK DC on Z.DCCID = DC.ID inner join CK DR on Z.DRCID = DR.ID order by Z.DJBH"},
    {"pQtkcbd", "select M.*, H.BH as aBH, H.PM as aPM, H.DW as aDW, H.GG as aGG, H.HPHSFSID "
                "from QTKCBD M inner join HP H on M.HPID = H.ID"},
    {"pQtkcbdzb", "select Z.*, C.MC as aCKMC, L.MC as aQTKCBDLXMC, "
                  "iif(L.RKL, '入库类(增加库存)', '出库类(减少库存)') as aCRLX, iif(L.THBZ, '需要', '不需要') as aTH "
                  "from QTKCBDZB Z inner join CK C on Z.CKID = C.ID "
                  "inner join QTKCBDLX L on Z.QTKCBDLXID = L.ID order by Z.DJBH"},
};

// Expenses, other income and transfers between accounts.
constexpr Entry kCash[] = {
    {"pFykzzb", "select Z.*, S.MC as aSFKFSMC, H.MC as aZHMC from FYKZZB Z "
                "left join SFKFS S on Z.SFKFSID = S.ID left join ZH H on Z.ZHID = H.ID order by Z.DJBH"},
    {"pFykz", "select M.*, L.BH as aBH, L.MC as aMC from FYKZ M inner join SRZCLB L on M.SRZCLBID = L.ID"},
    {"pQtsrzb", "select Z.*, S.MC as aSFKFSMC, H.MC as aZHMC from QTSRZB Z "
                "left join SFKFS S on Z.SFKFSID = S.ID left join ZH H on Z.ZHID = H.ID order by Z.DJBH"},
    {"pQtsr", "select M.*, L.BH as aBH, L.MC as aMC from QTSR M inner join SRZCLB L on M.SRZCLBID = L.ID"},
    {"pYhckqk", "select Z.*, ZC.MC as aZCZHMC, ZR.MC as aZRZHMC from YHCKQK Z "
                "left join ZH ZC on Z.ZCZHID = ZC.ID left join ZH ZR on Z.ZRZHID = ZR.ID order by Z.RQ"},
};

// Rooms, tables, bills, reservations and members.
constexpr Entry kCatering[] = {
    {"pCY_House", "select * from CY_House"},
    {"pCY_HouseTable", "select a.*, b.mc as housemc from CY_HouseTable a inner join CY_House b on a.HouseID = b.id"},
    {"pCY_KDZB", "select * from CY_KDZB"},
    {"pCY_KD", "select M.*, H.BH as aBH, H.PM as aPM, H.DW as aDW, H.GG as aGG, H.JJJ "
               "from CY_KD M inner join HP H on M.HPID = H.ID"},
    {"pCY_YD", "select * from CY_YD"},
    {"pVIP", "select * from vip"},
    {"pVipD", "select * from vipD"},
    {"pVipSet", "select * from VipSet"},
};

// Employees, personnel records and office records.
constexpr Entry kStaff[] = {
    {"pYg", "select Y.*, B.MC as aBMMC, L.MC as aYGLBMC, iif(Y.YWYBZ, '是', '否') as aYWYBZ, "
            "switch(Y.JSFF = 1, '月薪', Y.JSFF = 2, '计件') as aJSFF, iif(Y.LZ, '是', '否') as aLZ "
            "from YG Y left join BM B on Y.BMID = B.ID left join YGLB L on Y.YGLBID = L.ID order by Y.BH"},
    {"pYglb", "select * from YGLB"},
    {"pYg_Pict", "select * from yg_pict"},
    {"pRs_Contract", "select * from Rs_Contract"},
    {"pRs_PX", "select * from Rs_PX"},
    {"pRs_KH", "select * from Rs_KH"},
    {"pRs_DD", "select * from Rs_DD"},
    {"pRs_JC", "select * from Rs_JC"},
    {"pRs_TX", "select * from Rs_TX"},
    {"pOa_Leave", "select * from Oa_Leave"},
    {"pOa_Overtime", "select * from Oa_Overtime"},
    {"pOa_House", "select * from Oa_House"},
    {"pOa_Keys", "select * from Oa_Keys"},
    {"pOa_Linkman", "select * from Oa_Linkman"},
    {"pOa_Visit", "select * from Oa_Visit"},
    {"pOa_Pass", "select * from Oa_Pass"},
};

// The array size is deduced from the group, so a group grows by adding an entry and nothing else.
// Every entry gets the `source` given for the whole group, WhereAll and writable. Any provider
// that differs in update mode or writability is changed afterwards in buildCatalogue.
template <std::size_t N>
void append(QList<ProviderDef>* out, const Entry (&entries)[N], Source source = Source::Account)
{
    // Entries are appended in array order, so the catalogue lists the groups in the order
    // buildCatalogue passes them and each group in its own order.
    for (const Entry& entry : entries)
        out->append(
            {QString::fromUtf8(entry.name), QString::fromUtf8(entry.query), source, UpdateMode::WhereAll, false});
}

// Finds a provider while the catalogue is still being built, so that one field can be changed in
// place. The returned pointer points into `providers` itself, and it stays usable only as long as
// nothing more is appended to the list.
ProviderDef* find(QList<ProviderDef>* providers, const char* name)
{
    for (ProviderDef& provider : *providers) {
        // This is an exact, case-sensitive comparison against an ASCII literal. Unlike
        // findProvider, "pappuser" would not find pAppUser here.
        if (provider.name == QLatin1String(name))
            return &provider;
    }
    // buildCatalogue uses the result without checking it, so every name passed to find must be
    // present in one of the tables above.
    return nullptr;
}

// Builds the whole catalogue in one pass and returns it by value. Only catalogue() calls it, and
// only once.
QList<ProviderDef> buildCatalogue()
{
    QList<ProviderDef> providers;
    // The general-purpose providers come first. They carry no statement, so the order of the
    // groups decides nothing here except the order in which catalogue() lists them.
    append(&providers, kGeneralPurpose);
    // The system-database group is the only one passed with Source::System. Every other group is
    // read from the session's account database.
    append(&providers, kSystemDatabase, Source::System);
    append(&providers, kAdministration);
    append(&providers, kMasterData);
    append(&providers, kPurchase);
    append(&providers, kSales);
    append(&providers, kStock);
    append(&providers, kCash);
    append(&providers, kCatering);
    // Every group is appended before any call to find below. Appending can move the list's
    // storage, which would leave a pointer already returned by find pointing at freed memory.
    append(&providers, kStaff);

    // Users are located by their key and the changed columns only, so that editing one user's
    // name does not fail on a password or group change made meanwhile.
    find(&providers, "pAppUser")->updateMode = UpdateMode::WhereChanged;
    // The log is located by key; it has none, so rows of the log cannot be changed or removed.
    find(&providers, "pAppLog")->updateMode = UpdateMode::WhereKey;
    // Program updates are published by the administrator's tools, never by a client.
    find(&providers, "pVersionInfor")->readOnly = true;
    // At this point the list holds every group together with the three changes made above. It is
    // never modified after this.
    return providers;
}

} // namespace

// The catalogue is built on the first call. C++ guarantees that the static is initialized exactly
// once, even when several threads call at the same time. The reference returned stays valid for
// the rest of the program.
const QList<ProviderDef>& catalogue()
{
    // Being const, the list cannot change after it is built. Pointers handed out by findProvider
    // therefore stay valid for as long as the program runs.
    static const QList<ProviderDef> providers = buildCatalogue();
    return providers;
}

// Looks up the provider a client named. It scans the catalogue in order, for example, "PAPPUSER"
// or "pappuser" both find pAppUser with its WhereChanged mode.
const ProviderDef* findProvider(const QString& name)
{
    for (const ProviderDef& provider : catalogue()) {
        // A case-insensitive match, and the first one found wins, so catalogue order decides
        // between names that differ only in case.
        if (provider.name.compare(name, Qt::CaseInsensitive) == 0)
            return &provider;
    }
    // An unknown name gives nullptr, and so does an empty one, because every entry in the tables
    // has a non-empty name. Callers must check for nullptr before using the result.
    return nullptr;
}

} // namespace lumo::server::providers
