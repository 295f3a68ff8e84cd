// The datasets of the data module, in declaration order, with their departures from the rule
// "dataset X reads provider pX in packets of 50 rows".
#include "client/session/tdata.h"

namespace lumo::client {

namespace {

// Default packet size, used by nearly every entry.
constexpr int Packet = 50;
// Marks Tmp, AppMenu and AccountTemp, the only entries whose packetRecords is -1.
constexpr int All = -1;

// Holds plain pointers to string literals, which live for the whole program, so the specs never
// dangle.
std::vector<DataSetSpec> buildCatalogue()
{
    // Order matters, because createDataSets adds the entries in this order. An empty provider
    // becomes "p" + name in providerOf, and an empty command text leaves the dataset's command
    // empty.
    std::vector<DataSetSpec> specs = {
        {"Tmp", "", All, ""},
        {"Tmpf", "", Packet, ""},
        {"Tmpl", "", Packet, ""},
        {"AppUserGroup", "", Packet, ""},
        {"AppUser", "", Packet, "select * from AppUser"},
        {"AppGroupDesktopClass", "", Packet, "select * from AppGroupDesktopClass"},
        {"AppSelect", "", Packet, ""},
        {"AppLog", "", Packet, ""},
        {"Dq", "", Packet, ""},
        {"AppMenu", "", All, "select * from AppMenu order by mIndex"},
    };
    // Datasets that follow the rule exactly.
    for (const char* name : {"Kh", "Gys", "Zh", "Sfkfs", "Srzclb", "Hplb", "Sjzl", "Cyjsdw", "Hphsff", "Ck", "Bm",
                             "Yglb", "Yg", "Hp", "Qtkcbdlx", "HpCkXx", "HpSjXx"})
        specs.push_back({name, "", Packet, ""});
    // Hpkc and Hpsj are the only entries read in packets of 5 rows.
    specs.push_back({"Hpkc", "", 5, ""});
    specs.push_back({"Hpsj", "", 5, ""});
    // Some help datasets here read the provider of the dataset they help with (GysHelp on pGys,
    // HpHelp on pHp, KhHelp on pKh), while CgddHelp and XsddHelp keep the p + name rule.
    specs.insert(specs.end(), {
                                  {"Cgddzb", "", Packet, ""},
                                  {"Cgdd", "", Packet, ""},
                                  {"Cgfkzb", "", Packet, ""},
                                  {"GysHelp", "pGys", Packet, ""},
                                  {"HpHelp", "pHp", Packet, ""},
                                  {"Cgsh", "", Packet, ""},
                                  {"Cgshzb", "", Packet, ""},
                                  {"CgddHelp", "", Packet, ""},
                                  {"Cgfk", "", Packet, ""},
                                  {"Cgth", "", Packet, ""},
                                  {"Cgthzb", "", Packet, ""},
                                  {"Xsddzb", "", Packet, ""},
                                  {"Xsdd", "", Packet, ""},
                                  {"KhHelp", "pKh", Packet, ""},
                                  {"XsddHelp", "", Packet, ""},
                              });
    // A second run of entries that keep the default provider and packet size, placed after the
    // purchase and sales entries so that declaration order is kept.
    for (const char* name :
         {"Xsskzb", "Xssk",   "Xskd", "Xskdzb", "Xsth", "Xsthzb", "Llzb", "Ll",       "Tlzb",   "Tl",   "Cpjczb",
          "Cpjc",   "Kcpdzb", "Kcpd", "Chtjzb", "Chtj", "Ckdbzb", "Ckdb", "Qtkcbdzb", "Qtkcbd", "Fykz", "Fykzzb"})
        specs.push_back({name, "", Packet, ""});
    // One query text serves XsSkgc, CgFkgc and XsThgc, all on pTmp; it points to a literal, so it
    // stays valid in the specs.
    const char* history = "select Z.DJBH,Z.RQ,Z.JE as ZJE,M.JE as BCJE from XSSKZB Z,XSSK M where Z.ID=M.ZBID";
    // Several entries here name a provider other than p + name (pTmp, pQryPub, pPub, pProject,
    // pAccountTemp), and Oa_OverTime's provider differs from its name only in letter case.
    specs.insert(specs.end(), {
                                  {"SrzclbHelp", "pSrzclb", Packet, ""},
                                  {"Qtsr", "", Packet, ""},
                                  {"Qtsrzb", "", Packet, ""},
                                  {"Yhckqk", "", Packet, ""},
                                  {"XskdHelp", "", Packet, ""},
                                  {"XsSkgc", "pTmp", Packet, history},
                                  {"CgFkgc", "pTmp", Packet, history},
                                  {"CgshHelp", "", Packet, ""},
                                  {"Thgc", "", Packet, ""},
                                  {"QtkcbdHpHelp", "pTmp", Packet,
                                   "select H.BH as aBH, H.PM as aPM, H.DW as aDW from HP H,QTKCBD Q where H.ID=Q.HPID"},
                                  {"XsThgc", "pTmp", Packet, history},
                                  {"cdsQryPub", "pQryPub", Packet, ""},
                                  {"cdsPub", "pPub", Packet, ""},
                                  {"QProducts", "pPub", Packet, "SELECT BH,PM,GG from Hp order by BH"},
                                  {"cdsSingletem", "pProject", Packet, ""},
                                  {"cdsLookUp", "pTmp", Packet, ""},
                                  {"CompanyInfo", "", Packet, ""},
                                  {"Yg_Pict", "", Packet, ""},
                                  {"Oa_Leave", "", Packet, ""},
                                  {"Oa_OverTime", "pOa_Overtime", Packet, ""},
                                  {"Oa_House", "", Packet, ""},
                                  {"Oa_Keys", "", Packet, ""},
                                  {"Oa_Linkman", "", Packet, ""},
                                  {"Oa_Visit", "", Packet, ""},
                                  {"Oa_Pass", "", Packet, ""},
                                  {"VIP", "", Packet, ""},
                                  {"VipD", "", Packet, ""},
                                  {"TableColumns", "", Packet, ""},
                                  {"CY_House", "", Packet, ""},
                                  {"CY_HouseTable", "", Packet, ""},
                                  {"CY_KDZB", "", Packet, ""},
                                  {"CY_KD", "", Packet, ""},
                                  {"CY_YD", "", Packet, ""},
                                  {"VipSet", "", Packet, ""},
                                  {"VersionInfor", "", Packet, ""},
                                  {"AccountTemp", "pAccountTemp", All, ""},
                                  {"HPHSFS", "", Packet, ""},
                                  {"Hp_Pict", "", Packet, ""},
                                  {"Pub_PrintModal", "", Packet, ""},
                              });
    return specs;
}

} // namespace

const std::vector<DataSetSpec>& dataModuleCatalogue()
{
    // A function-local static: it is built on the first call, and the language guarantees it is
    // initialised once even with concurrent callers; later calls return the same vector.
    static const std::vector<DataSetSpec> specs = buildCatalogue();
    return specs;
}

} // namespace lumo::client
