/*
 * Tests the provider catalogue end to end. A TestServer is started once, one signed-in
 * ServerConnection is shared by all tests, and requests go out as "Open", "Apply" and "Execute"
 * calls that carry CBOR maps. expectedFields lists, for each provider with a query of its own, the
 * columns it should return. Each "T.*" entry is expanded at run time by opening a general-purpose
 * provider with "select * from T where 0" on that provider's database, so column order comes from
 * the live schema. Apply tests build client change-log entries with change and withValue, then
 * read the tables back through Open or queryRows to see which table was written; data written by
 * one test stays for the next.
 */
#include "server/providers/provider.h"
#include "test_server.h"

#include <QtTest>

using lumo::client::ServerConnection;
using lumo::client::ServerError;
using lumo::test::args;
using lumo::test::queryRows;
namespace providers = lumo::server::providers;

namespace {

// Request key that names the provider in Open and Apply calls.
const QString kProvider = QStringLiteral("provider");

QString u(const char* text)
{
    // Turns UTF-8 literals holding Chinese text into QString values.
    return QString::fromUtf8(text);
}

// Field names of an Open result.
QStringList fieldNames(const QCborMap& result)
{
    // Names are read in order from the "fields" array, one per entry's "name".
    QStringList names;
    for (const QCborValue& field : result.value(QStringLiteral("fields")).toArray())
        names.append(field.toMap().value(QStringLiteral("name")).toString());
    return names;
}

// The rows of an Open result as {field: value} maps, the way a client's change log sends them.
QList<QCborMap> rowMaps(const QCborMap& result)
{
    // Values are matched to names by position, since each row arrives as an array in field order.
    const QStringList names = fieldNames(result);
    QList<QCborMap> rows;
    for (const QCborValue& row : result.value(QStringLiteral("rows")).toArray()) {
        QCborMap map;
        const QCborArray values = row.toArray();
        for (qsizetype i = 0; i < names.size(); ++i)
            map.insert(names.at(i), values.at(i));
        rows.append(map);
    }
    return rows;
}

QCborMap change(const char* kind, const QCborMap& oldValues, const QCborMap& newValues)
{
    // The shape of one change-log entry; as used here, an insert sends empty old values and a
    // delete empty new ones.
    return args({{QStringLiteral("kind"), QString::fromLatin1(kind)},
                 {QStringLiteral("old"), oldValues},
                 {QStringLiteral("new"), newValues}});
}

QCborMap withValue(QCborMap row, const QString& field, const QCborValue& value)
{
    // row is taken by value, so the caller's map is unchanged and the returned copy carries the
    // one edited field.
    row.insert(field, value);
    return row;
}

// The result columns of every provider with a query of its own. "T.*" stands for every column
// of table T in table order; other names are the query's own, in the query's order.
QList<std::pair<QString, QStringList>> expectedFields()
{
    QList<std::pair<QString, QStringList>> rows;
    // Detail lines share these four joined goods columns, appended after the table's own columns.
    const QStringList line = {QStringLiteral("aBH"), QStringLiteral("aPM"), QStringLiteral("aDW"),
                              QStringLiteral("aGG")};
    // row appends one provider with its expected names; all is the short form for a provider that
    // returns one table's columns and nothing else.
    const auto row = [&rows](const char* provider, const QStringList& expected) {
        rows.append({QString::fromLatin1(provider), expected});
    };
    const auto all = [&row](const char* provider, const char* table) {
        row(provider, {QString::fromLatin1(table) + QStringLiteral(".*")});
    };

    // System database.
    all("dspAccounts", "Act_LUMOSys");
    all("pVersionInfor", "VersionInfor");

    // Administration.
    all("pAppUser", "appuser");
    row("pAppUserGroup", {"AppUserGroup.*", "mc"});
    all("pAppGroupDesktopClass", "AppGroupDesktopClass");
    all("pAppMenu", "AppMenu");
    all("pAppSelect", "Appselect");
    all("pAppLog", "AppLog");
    all("pCompanyInfo", "CompanyInfo");
    all("pTableColumns", "TableColumns");
    all("pPub_PrintModal", "pub_PrintModal");
    all("pProject", "project");
    row("pPub_Project", {"ParentName", "Pub_Project.*"});

    // Master data.
    row("pDq", {"ParentName", "DQ.*"});
    row("pBm", {"ParentName", "BM.*"});
    row("pKh", {"KH.*", "aDQMC", "aSJJE"});
    row("pGys", {"GYS.*", "aSJJE"});
    row("pZh", {"ZH.*", "aYHL"});
    row("pSfkfs", {"SFKFS.*", "aZHMC"});
    row("pSrzclb", {"SRZCLB.*", "aSRL"});
    row("pCk", {"bmmc", "CK.*"});
    all("pHplb", "HPLB");
    row("pItemType", {"ParentName", "Pub_ItemType.*"});
    row("pHp", {"HP.*", "aHPLBMC"});
    all("pHp_Pict", "hp_pict");
    all("pHphsff", "HPHSFF");
    all("pHPHSFS", "HPHSFS");
    all("pCyjsdw", "CYJSDW");
    all("pSjzl", "Sjzl");
    all("pHpsj", "HPSJ");
    all("pHpkc", "HPKC");
    row("pHpCkXx", {"MC", "JCS"});
    row("pHpSjXx", {"MC", "SJ"});
    all("pQtkcbdlx", "QTKCBDLX");

    // Purchase.
    row("pCgddzb", {"CGDDZB.*", "aZT", "aGYSBH", "aGYSMC"});
    row("pCgdd", QStringList{"CGDD.*", "TMP", "aSHSL", "aMSSL"} + line);
    row("pCgshzb", {"CGSHZB.*", "aFPLX", "aGYSBH", "aGYSMC", "aCKMC", "aSFKFSMC", "aZHMC"});
    row("pCgsh", QStringList{"CGSH.*"} + line);
    row("pCgddHelp", {"ID", "DJBH", "RQ", "JE", "JHRQ", "aGYSBH", "aGYSMC"});
    row("pCgshHelp", {"ID", "DJBH", "RQ", "JE", "aCGLX", "aGYSBH", "aGYSMC"});
    row("pCgfkzb", {"CGFKZB.*", "aFKLX", "aGYSBH", "aGYSMC", "aSFKFSMC", "aZHMC"});
    all("pCgfk", "CGFK");
    row("pCgthzb", {"CGTHZB.*", "aGYSBH", "aGYSMC", "aCKMC", "aSFKFSMC", "aZHMC"});
    row("pCgth", QStringList{"CGTH.*"} + line);

    // Sales.
    row("pXsddzb", {"XSDDZB.*", "aZT", "aKHBH", "aKHMC"});
    row("pXsdd", QStringList{"XSDD.*", "TMP", "aYTSL", "aMTSL"} + line);
    row("pXskdzb", {"XSKDZB.*", "aXSLX", "aFPLX", "aKHBH", "aKHMC", "aCKMC", "aSFKFSMC", "aZHMC"});
    row("pXskd", QStringList{"XSKD.*"} + line);
    row("pXsddHelp", {"ID", "DJBH", "RQ", "JE", "JHRQ", "aKHBH", "aKHMC"});
    row("pXskdHelp", {"ID", "DJBH", "RQ", "JE", "aXSLX", "aKHBH", "aKHMC"});
    row("pXsskzb", {"XSSKZB.*", "aFKLX", "aKHBH", "aKHMC", "aSFKFSMC", "aZHMC"});
    all("pXssk", "XSSK");
    row("pXsthzb", {"XSTHZB.*", "aTHLX", "aKHBH", "aKHMC", "aCKMC", "aSFKFSMC", "aZHMC"});
    row("pXsth", QStringList{"XSTH.*"} + line);
    row("pThgc", {"THGC.*", "aBH", "aPM", "aDW"});

    // Stock.
    row("pLl", QStringList{"LL.*"} + line + QStringList{"HPHSFSID"});
    row("pLlzb", {"LLZB.*", "aCKMC"});
    row("pTl", QStringList{"TL.*"} + line);
    row("pTlzb", {"TLZB.*", "aCKMC"});
    row("pCpjc", QStringList{"CPJC.*"} + line);
    row("pCpjczb", {"CPJCZB.*", "aCKMC"});
    row("pKcpd", QStringList{"KCPD.*"} + line);
    row("pKcpdzb", {"KCPDZB.*", "aCKMC"});
    row("pChtj", QStringList{"CHTJ.*"} + line);
    all("pChtjzb", "CHTJZB");
    row("pCkdb", QStringList{"CKDB.*"} + line);
    row("pCkdbzb", {"CKDBZB.*", "aDCCMC", "aDRCMC"});
    row("pQtkcbd", QStringList{"QTKCBD.*"} + line + QStringList{"HPHSFSID"});
    row("pQtkcbdzb", {"QTKCBDZB.*", "aCKMC", "aQTKCBDLXMC", "aCRLX", "aTH"});

    // Cash.
    row("pFykzzb", {"FYKZZB.*", "aSFKFSMC", "aZHMC"});
    row("pFykz", {"FYKZ.*", "aBH", "aMC"});
    row("pQtsrzb", {"QTSRZB.*", "aSFKFSMC", "aZHMC"});
    row("pQtsr", {"QTSR.*", "aBH", "aMC"});
    row("pYhckqk", {"YHCKQK.*", "aZCZHMC", "aZRZHMC"});

    // Catering.
    all("pCY_House", "CY_House");
    row("pCY_HouseTable", {"CY_HouseTable.*", "housemc"});
    all("pCY_KDZB", "CY_KDZB");
    row("pCY_KD", QStringList{"CY_KD.*"} + line + QStringList{"JJJ"});
    all("pCY_YD", "CY_YD");
    all("pVIP", "vip");
    all("pVipD", "vipD");
    all("pVipSet", "VipSet");

    // Staff and office.
    row("pYg", {"YG.*", "aBMMC", "aYGLBMC", "aYWYBZ", "aJSFF", "aLZ"});
    all("pYglb", "YGLB");
    all("pYg_Pict", "yg_pict");
    // Each of these providers returns its own table whole and is named "p" plus the table name, so
    // one loop covers them.
    for (const char* table : {"Rs_Contract", "Rs_PX", "Rs_KH", "Rs_DD", "Rs_JC", "Rs_TX", "Oa_Leave", "Oa_Overtime",
                              "Oa_House", "Oa_Keys", "Oa_Linkman", "Oa_Visit", "Oa_Pass"}) {
        const QByteArray name = "p" + QByteArray(table);
        all(name.constData(), table);
    }
    return rows;
}

} // namespace

// Every provider of the catalogue opens on a fresh account set and returns the columns its
// client dataset declares; applying through a joined provider writes its base table only.
class TestProviderCatalogue : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void fieldsOfEveryProvider_data();
    void fieldsOfEveryProvider();
    void everyProviderHasExpectedFields();
    void generalPurposeProvidersRunTheClientsStatement();
    void repairedJoinsPairEachRowWithItsOwn_data();
    void repairedJoinsPairEachRowWithItsOwn();
    void applyThroughSingleTableProvider();
    void applyThroughJoinedProviderWritesBaseTableOnly();
    void applyWhenTheFirstColumnIsJoined_data();
    void applyWhenTheFirstColumnIsJoined();
    void logAndProgramUpdatesRefuseChanges();

private:
    // Sends packetRecords as -1 and, when commandText is not empty, the statement for the provider
    // to run; returns the whole result map.
    QCborMap open(const QString& provider, const QString& commandText = QString());
    // Applies `changes` through `provider` and returns the number of rows that failed.
    qint64 applyErrors(const QString& provider, const QList<QCborMap>& changes);
    // The columns of `table` in order, as "select *" returns them from the provider's database.
    QStringList columnsOf(const QString& table, providers::Source source);
    QStringList expand(const QStringList& expected, providers::Source source);

    std::optional<lumo::test::TestServer> m_server;
    std::unique_ptr<ServerConnection> m_cn;
};

void TestProviderCatalogue::initTestCase()
{
    m_server.emplace();
    m_cn = m_server->signIn();
}

QCborMap TestProviderCatalogue::open(const QString& provider, const QString& commandText)
{
    QCborMap request = args({{kProvider, provider}, {QStringLiteral("packetRecords"), -1}});
    if (!commandText.isEmpty())
        request.insert(QStringLiteral("commandText"), commandText);
    return m_cn->call(QStringLiteral("Open"), request);
}

// Sends every change in one Apply call with maxErrors -1 and reads errorCount from the result.
qint64 TestProviderCatalogue::applyErrors(const QString& provider, const QList<QCborMap>& changes)
{
    QCborArray list;
    for (const QCborMap& c : changes)
        list.append(c);
    const QCborMap result =
        m_cn->call(QStringLiteral("Apply"),
                   args({{kProvider, provider}, {QStringLiteral("maxErrors"), -1}, {QStringLiteral("changes"), list}}));
    return result.value(QStringLiteral("errorCount")).toInteger();
}

QStringList TestProviderCatalogue::columnsOf(const QString& table, providers::Source source)
{
    // System-database tables are read through pAccountTemp and all others through pTmp; "where 0"
    // returns no rows but still the full field list.
    const QString general =
        source == providers::Source::System ? QStringLiteral("pAccountTemp") : QStringLiteral("pTmp");
    return fieldNames(open(general, QStringLiteral("select * from %1 where 0").arg(table)));
}

QStringList TestProviderCatalogue::expand(const QStringList& expected, providers::Source source)
{
    QStringList names;
    for (const QString& item : expected) {
        // "X.*" becomes X's columns in live order, and plain names pass through unchanged.
        if (item.endsWith(QLatin1String(".*")))
            names += columnsOf(item.chopped(2), source);
        else
            names.append(item);
    }
    return names;
}

void TestProviderCatalogue::fieldsOfEveryProvider_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QStringList>("expected");
    // One data row per provider, named after it, so a failure report names the provider.
    for (const auto& [provider, expected] : expectedFields())
        QTest::newRow(qPrintable(provider)) << provider << expected;
}

void TestProviderCatalogue::fieldsOfEveryProvider()
{
    QFETCH(QString, provider);
    QFETCH(QStringList, expected);
    // Each listed name must exist in the catalogue, and its source picks the database used to
    // expand "T.*".
    const providers::ProviderDef* def = providers::findProvider(provider);
    QVERIFY2(def, qPrintable(provider));
    const QStringList want = expand(expected, def->source);
    // The case-folded joins decide the result; QCOMPARE runs only on a mismatch, so the failure
    // message prints both lists with their own letter case.
    const QStringList got = fieldNames(open(provider));
    // Field names are matched without regard to letter case everywhere, as the client does.
    if (got.join(QLatin1Char('|')).toLower() != want.join(QLatin1Char('|')).toLower())
        QCOMPARE(got, want);
}

void TestProviderCatalogue::everyProviderHasExpectedFields()
{
    // A provider missing from the table above would go unchecked.
    QStringList listed;
    for (const auto& entry : expectedFields())
        listed.append(entry.first);
    QStringList unlisted;
    // Providers with an empty query need no entry in the table.
    for (const providers::ProviderDef& def : providers::catalogue()) {
        if (!def.query.isEmpty() && !listed.contains(def.name))
            unlisted.append(def.name);
    }
    QCOMPARE(unlisted, QStringList());
}

void TestProviderCatalogue::generalPurposeProvidersRunTheClientsStatement()
{
    // Each one is handed count(*) over HP, which gives exactly one row of one column whatever HP
    // holds.
    for (const char* name : {"pTmp", "pTmpf", "pTmpl", "pQryPub", "pPub"}) {
        const QCborMap result = open(QString::fromLatin1(name), QStringLiteral("select count(*) from HP"));
        QCOMPARE(result.value(QStringLiteral("rows")).toArray().size(), 1);
        QCOMPARE(result.value(QStringLiteral("rows")).toArray().at(0).toArray().size(), 1);
    }
    // pAccountTemp works on the system database, where the account sets are listed.
    const QCborMap accounts = open(QStringLiteral("pAccountTemp"), QStringLiteral("select AccountNo from Act_LUMOSys"));
    // A fresh system database lists account set "001" first.
    QCOMPARE(accounts.value(QStringLiteral("rows")).toArray().at(0).toArray().at(0).toString(), QStringLiteral("001"));
    try {
        open(QStringLiteral("pTmp"));
        QFAIL("a general-purpose provider opened without a statement");
    } catch (const ServerError& error) {
        // A general-purpose provider opened with no statement is refused as a request error and
        // raised as a ServerError.
        QCOMPARE(error.code(), QStringLiteral("bad-request"));
    }
}

void TestProviderCatalogue::repairedJoinsPairEachRowWithItsOwn_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QString>("expected"); // rows as "a,b;c,d" in query order

    // Only warehouse B has a stock row, so "B,5" shows that A is left out and that JCS is taken
    // from HPKC (5), not from CK's own JCS (200).
    QTest::newRow("stock per warehouse")
        << "pHpCkXx"
        << QStringList{"delete from HPKC", "delete from CK",
                       "insert into CK (ID, MC, JCS) values (1, 'A', 100), (2, 'B', 200)",
                       "insert into HPKC (CKID, HPID, JCS) values (2, 1, 5)"}
        << "B,5";
    // Both levels have a price row; "L1,12.5;L2,15" takes SJ from HPSJ, not from SJZL's own SJ
    // values 1 and 2.
    QTest::newRow("price per level")
        << "pHpSjXx"
        << QStringList{"delete from HPSJ", "delete from SJZL",
                       "insert into SJZL (ID, MC, SJ, XH) values (1, 'L1', 1, 1), (2, 'L2', 2, 2)",
                       "insert into HPSJ (SJZLID, HPID, SJ) values (1, 1, 12.5), (2, 1, 15)"}
        << "L1,12.5;L2,15";
}

void TestProviderCatalogue::repairedJoinsPairEachRowWithItsOwn()
{
    QFETCH(QString, provider);
    QFETCH(QStringList, setup);
    QFETCH(QString, expected);
    // Setup runs through the client's Execute call and clears both tables before inserting.
    for (const QString& sql : setup)
        m_cn->call(QStringLiteral("Execute"), args({{QStringLiteral("sql"), sql}}));
    QStringList rows;
    for (const QCborValue& row : open(provider).value(QStringLiteral("rows")).toArray()) {
        QStringList values;
        // Values become text through QVariant, so 12.5 appears as "12.5".
        for (const QCborValue& value : row.toArray())
            values.append(value.toVariant().toString());
        rows.append(values.join(u','));
    }
    // Sorted so the comparison does not depend on the order in which the query returns rows.
    rows.sort();
    QCOMPARE(rows.join(u';'), expected);
}

void TestProviderCatalogue::applyThroughSingleTableProvider()
{
    const QString provider = QStringLiteral("pCY_House");
    // A single-table provider takes the insert with no error rows.
    QCOMPARE(applyErrors(provider, {change("insert", {}, args({{"ID", 901}, {"MC", u("测试厅")}, {"ParentCode", 0}}))}),
             0);

    const auto fetchRoom = [&]() {
        const QList<QCborMap> rows = rowMaps(open(provider, QStringLiteral("select * from CY_House where ID = 901")));
        // An empty map stands for a missing row.
        return rows.isEmpty() ? QCborMap() : rows.first();
    };
    const QCborMap original = fetchRoom();
    QCOMPARE(original.value(QStringLiteral("MC")).toString(), u("测试厅"));

    const QCborMap renamed = withValue(original, QStringLiteral("MC"), u("宴会厅"));
    // The fetched row's values locate the row; only MC differs in the new values.
    QCOMPARE(applyErrors(provider, {change("update", original, renamed)}), 0);
    QCOMPARE(fetchRoom().value(QStringLiteral("MC")).toString(), u("宴会厅"));

    // Rows are located by every old value: an update based on what another user has since
    // changed finds no row.
    QCOMPARE(applyErrors(provider, {change("update", original, withValue(original, QStringLiteral("S1"), u("x")))}), 1);

    // The delete uses the renamed values, which are current, so the row is found and removed.
    QCOMPARE(applyErrors(provider, {change("delete", renamed, {})}), 0);
    QVERIFY(fetchRoom().isEmpty());
}

void TestProviderCatalogue::applyThroughJoinedProviderWritesBaseTableOnly()
{
    const QString provider = QStringLiteral("pKh");
    // The region is inserted directly so that the customer's DQID has a row to join with.
    m_cn->call(QStringLiteral("Execute"),
               args({{QStringLiteral("sql"), QStringLiteral("insert into DQ (ID, ParentCode, MC) values (901, 0, ?)")},
                     {QStringLiteral("params"), QCborArray{u("华北")}}}));
    const auto regionName = [&]() {
        return queryRows(*m_cn, QStringLiteral("select MC from DQ where ID = 901")).at(0).toArray().at(0).toString();
    };
    // Uses the same join shape the provider presents: aDQMC from DQ, and aSJJE computed as QMJE
    // minus YXJE.
    const auto fetchCustomer = [&]() {
        const QList<QCborMap> rows =
            rowMaps(open(provider, QStringLiteral("select K.*, D.MC as aDQMC, K.QMJE - K.YXJE as aSJJE from KH K "
                                                  "inner join DQ D on K.DQID = D.ID where K.ID = 901")));
        return rows.isEmpty() ? QCborMap() : rows.first();
    };

    // Joined and computed columns sent along with the row are not written anywhere.
    const qint64 inserted = applyErrors(provider, {change("insert", {},
                                                          args({{"ID", 901},
                                                                {"BH", "K901"},
                                                                {"MC", u("老客户")},
                                                                {"DQID", 901},
                                                                {"QMJE", 10.0},
                                                                {"YXJE", 4.0},
                                                                {"aDQMC", u("改了")},
                                                                {"aSJJE", 99.0}}))});
    QCOMPARE(inserted, 0);
    const QCborMap original = fetchCustomer();
    QCOMPARE(original.value(QStringLiteral("aDQMC")).toString(), u("华北"));
    // Reading back gives DQ's name and 10 minus 4, not the "改了" and 99 that were sent, so those
    // columns were never stored.
    QCOMPARE(original.value(QStringLiteral("aSJJE")).toDouble(), 6.0);
    QCOMPARE(regionName(), u("华北"));

    QCborMap edited = withValue(original, QStringLiteral("MC"), u("新客户"));
    edited = withValue(edited, QStringLiteral("aDQMC"), u("华南"));
    QCOMPARE(applyErrors(provider, {change("update", original, edited)}), 0);
    QCOMPARE(fetchCustomer().value(QStringLiteral("MC")).toString(), u("新客户"));
    // Changing aDQMC in the edited row leaves DQ 901 named "华北", while MC in KH does change.
    QCOMPARE(regionName(), u("华北"));

    // The delete passes the current row, fetched afresh, so every old value matches.
    QCOMPARE(applyErrors(provider, {change("delete", fetchCustomer(), {})}), 0);
    QVERIFY(fetchCustomer().isEmpty());
    // Removing the customer leaves its region, and DQ 901 stays in the table.
    QCOMPARE(regionName(), u("华北"));
}

void TestProviderCatalogue::applyWhenTheFirstColumnIsJoined_data()
{
    // Providers whose first column comes from the joined table (a parent row of the same tree,
    // or the warehouse's department) still write the table named after them.
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("setup");
    // Child row 911 sits under parent 910 in the same table.
    QTest::newRow("tree") << "pDq"
                          << "DQ"
                          << "insert into DQ (ID, ParentCode, MC) values (910, 0, 'P'), (911, 910, 'C')";
    // Warehouse 911 belongs to department 910, whose name is the provider's first column.
    QTest::newRow("department") << "pCk"
                                << "CK"
                                << "insert into BM (ID, ParentCode, MC) values (910, 0, 'P');"
                                   "insert into CK (ID, MC, BMID) values (911, 'C', 910)";
}

void TestProviderCatalogue::applyWhenTheFirstColumnIsJoined()
{
    QFETCH(QString, provider);
    QFETCH(QString, table);
    QFETCH(QString, setup);
    // Setup is split on ';' so each statement goes out in its own Execute call.
    for (const QString& sql : setup.split(u';'))
        m_cn->call(QStringLiteral("Execute"), args({{QStringLiteral("sql"), sql}}));

    const QList<QCborMap> rows = rowMaps(open(provider));
    QCborMap child;
    // Picks the child by ID from the full result rather than relying on the provider's row order.
    for (const QCborMap& row : rows) {
        if (row.value(QStringLiteral("ID")).toInteger() == 911)
            child = row;
    }
    QVERIFY(!child.isEmpty());
    QCOMPARE(applyErrors(provider, {change("update", child, withValue(child, QStringLiteral("MC"), "C2"))}), 0);
    // One query reads the child's MC from the provider's table and the parent's MC from DQ for pDq
    // or from BM for pCk.
    const QCborArray names =
        queryRows(*m_cn, QStringLiteral("select (select MC from %1 where ID = 911), "
                                        "(select MC from %2 where ID = 910)")
                             .arg(table, provider == QLatin1String("pCk") ? QStringLiteral("BM") : table));
    QCOMPARE(names.at(0).toArray().at(0).toString(), QStringLiteral("C2"));
    // The parent keeps "P", so the update reached the base table row and nothing joined to it.
    QCOMPARE(names.at(0).toArray().at(1).toString(), QStringLiteral("P"));
}

void TestProviderCatalogue::logAndProgramUpdatesRefuseChanges()
{
    // The log takes new rows but, having no key, refuses to change or remove one.
    const QCborMap entry =
        args({{"uName", "SYS"}, {"cName", "PC"}, {"CZ", u("登录")}, {"RQ", "2024-03-01"}, {"SJ", "09:00"}});
    QCOMPARE(applyErrors(QStringLiteral("pAppLog"), {change("insert", {}, entry)}), 0);
    // The delete comes back as one failed row, not as a raised error.
    QCOMPARE(applyErrors(QStringLiteral("pAppLog"), {change("delete", entry, {})}), 1);

    try {
        // Writing through pVersionInfor fails the whole call with a bad-request ServerError
        // instead of counting error rows.
        applyErrors(QStringLiteral("pVersionInfor"), {change("insert", {}, args({{"sName", "LumoClient"}}))});
        QFAIL("program updates were written through a client provider");
    } catch (const ServerError& error) {
        QCOMPARE(error.code(), QStringLiteral("bad-request"));
    }
}

QTEST_GUILESS_MAIN(TestProviderCatalogue)
#include "test_provider_catalogue.moc"
