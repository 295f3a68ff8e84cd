/*
 * Tests the schema module on engine Connections using SQLite's dialect, covering the tables and
 * column declarations a new account set gets, its case-insensitive unique codes, its trigger on
 * settled bills, its seed rows, and whether provider queries prepare. Each test opens a new
 * numbered file in one temporary directory, except the read-only checks, which share one lazily
 * created account set. Upgrade tests build older databases by script or from a fixture file under
 * LUMO_TEST_DATA. They then compare the result with a fresh database and check that a second
 * upgrade changes nothing. The demo-data test checks that the generated rows agree with each other
 * and that the same date reproduces them.
 */
#include "server/schema/schema.h"

#include "server/database/password_hash.h"
#include "server/engine/connection.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

using lumo::server::engine::Connection;
using lumo::server::engine::Error;
namespace schema = lumo::schema;

namespace {

// Prepares sql, binds params to its placeholders, and steps until no row remains, collecting each
// row's values in order; a query with no rows gives an empty list.
QList<QVariantList> rows(Connection& db, const QString& sql, const QVariantList& params = {})
{
    auto statement = db.prepare(sql);
    statement.bindAll(params);
    QList<QVariantList> result;
    while (statement.step())
        result.append(statement.row());
    return result;
}

// Every row of every table (or of the tables named), as text, to compare databases.
QString dump(Connection& db, const QStringList& only = {})
{
    QString text;
    for (const QString& table : db.tableNames()) {
        // Names starting with "sqlite" are the engine's own tables and are skipped; an empty only
        // list keeps every other table.
        if (table.startsWith(QLatin1String("sqlite")) || (!only.isEmpty() && !only.contains(table)))
            continue;
        text += table + QLatin1Char('\n');
        // Ordering by rowid makes two databases that received the same inserts in the same order
        // produce identical text.
        for (const QVariantList& row : rows(db, QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(table))) {
            QStringList values;
            for (const QVariant& v : row)
                values.append(v.isNull() ? QStringLiteral("<null>") : v.toString());
            text += values.join(QLatin1Char('|')) + QLatin1Char('\n');
        }
    }
    return text;
}

// qEnvironmentVariable returns an empty string when LUMO_TEST_DATA is unset, giving
// "/account_v1.sql", so the fixture open fails and the test reports that path.
QString fixturePath(const char* name)
{
    const QString dir = qEnvironmentVariable("LUMO_TEST_DATA");
    return dir + QLatin1Char('/') + QString::fromUtf8(name);
}

} // namespace

// Qt Test runs the private slots in declaration order, feeding each _data slot's rows to the slot
// of the same name without the suffix.
class TestSchema : public QObject {
    Q_OBJECT

private:
    // Every database file of a run lives here, and the directory is removed with the test object.
    QTemporaryDir m_dir;
    // Pre-incremented in open(), so the first file is db1.db and no two tests share a file unless
    // they use shared().
    int m_serial = 0;
    std::unique_ptr<Connection> m_shared; // a new account set for the checks that only read

    // Creates the shared account set on first use only; because later read-only tests reuse it, a
    // write made through it would be seen by every later test.
    Connection& shared()
    {
        if (!m_shared)
            m_shared = std::make_unique<Connection>(newAccount());
        return *m_shared;
    }

    Connection open()
    {
        // ReadWriteCreate is needed because the numbered file does not exist yet.
        return Connection(m_dir.filePath(QStringLiteral("db%1.db").arg(++m_serial)), Connection::Mode::ReadWriteCreate);
    }

    Connection newAccount()
    {
        Connection db = open();
        // Builds the full account schema and its seed rows in the empty file, so each caller
        // starts from the same state as a new account set.
        schema::createAccountDatabase(db);
        return db;
    }

private slots:
    // A failed temporary directory fails the run here, before any test tries to create a file in
    // it.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void accountTables_data()
    {
        QTest::addColumn<QString>("table");
        // Each row is named after its table, so a failure names the table that is missing.
        for (const char* table : {"AppUser",
                                  "AppUserGroup",
                                  "Sys_FuncTree_ERP",
                                  "Sys_GroupFuncRight",
                                  "CompanyInfo",
                                  "TableColumns",
                                  "Pub_PrintModal",
                                  "MaxBillNo",
                                  "Pub_Project",
                                  "KH",
                                  "HP",
                                  "Pub_ItemType",
                                  "CGSHZB",
                                  "CGSH",
                                  "XSSKZB",
                                  "QTSR",
                                  "Inv_ItemList",
                                  "CY_House",
                                  "CY_HouseTable",
                                  "CY_KDZB",
                                  "CY_KD",
                                  "CY_YD",
                                  "VIP",
                                  "VipD",
                                  "VipSet",
                                  "YG",
                                  "Yg_Pict",
                                  "Rs_TX",
                                  "Oa_Pass"})
            QTest::newRow(table) << QString::fromUtf8(table);
    }

    void accountTables()
    {
        QFETCH(QString, table);
        Connection& db = shared();
        // Only checks that the table exists; its columns are checked by declaredTypes.
        QVERIFY(db.tableNames().contains(table));
    }

    void leftOutAreasHaveNoTables()
    {
        Connection db = newAccount();
        for (const QString& name : db.tableNames()) {
            // The group follows the anchor, so SC_, ZC_, Wy_, Crm_, Gz_ and LSKD are prefixes
            // while CJ$ matches only a table named exactly CJ, for example CJ but not CJMX. Case
            // is ignored, and the static regex is compiled once for all iterations.
            static const QRegularExpression leftOut(QStringLiteral("^(SC_|CJ$|ZC_|Wy_|Crm_|Gz_|LSKD)"),
                                                    QRegularExpression::CaseInsensitiveOption);
            QVERIFY2(!leftOut.match(name).hasMatch(), qPrintable(name));
        }
        // A new account set must already carry the current version, or the upgrade code would
        // treat it as old.
        QCOMPARE(db.userVersion(), schema::accountSchemaVersion());
    }

    void declaredTypes_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("notNull");
        QTest::addColumn<QString>("defaultValue");
        // SQLite's pk is 0 for a column outside the primary key and otherwise its 1-based position
        // in the key, which is why the composite key rows expect 1 and 2.
        QTest::addColumn<int>("key");
        // The type is compared as declared text, so TEXT(50) must not come out as plain TEXT.
        QTest::newRow("text") << "CY_HouseTable"
                              << "BH"
                              << "TEXT(50)" << false << "" << 0;
        QTest::newRow("memo") << "CY_YD"
                              << "F_BZ"
                              << "TEXT" << false << "" << 0;
        QTest::newRow("record key") << "HP"
                                    << "ID"
                                    << "INTEGER" << false << "" << 1;
        // dflt_value holds the default expression as written, so the numeric default 1 is expected
        // as the text "1".
        QTest::newRow("small integer") << "HP"
                                       << "HPHSFSID"
                                       << "SMALLINT" << false << "1" << 0;
        QTest::newRow("float") << "CY_KD"
                               << "NSL"
                               << "REAL" << false << "1" << 0;
        QTest::newRow("boolean") << "VIP"
                                 << "IsClose"
                                 << "BOOLEAN" << true << "0" << 0;
        QTest::newRow("date") << "CGSHZB"
                              << "RQ"
                              << "DATE" << false << "" << 0;
        QTest::newRow("date-time") << "CY_KDZB"
                                   << "RQ"
                                   << "DATETIME" << false << "" << 0;
        QTest::newRow("binary") << "Hp_Pict"
                                << "pict"
                                << "BLOB" << false << "" << 0;
        QTest::newRow("autonumber") << "CY_KD"
                                    << "ID"
                                    << "INTEGER" << false << "" << 1;
        QTest::newRow("composite key 1") << "AppSelect"
                                         << "DATASET"
                                         << "TEXT(20)" << false << "" << 1;
        QTest::newRow("composite key 2") << "AppSelect"
                                         << "FIELDNAME"
                                         << "TEXT(20)" << false << "" << 2;
        QTest::newRow("password hash") << "AppUser"
                                       << "uPassword"
                                       << "TEXT(255)" << false << "" << 0;
        // This default keeps its SQL quotes because dflt_value stores the expression text, not the
        // value.
        QTest::newRow("free table") << "CY_HouseTable"
                                    << "Status"
                                    << "TEXT(50)" << false << "'空闲'" << 0;
        QTest::newRow("added QMJE") << "KH"
                                    << "QMJE"
                                    << "REAL" << false << "" << 0;
    }

    void declaredTypes()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QString, type);
        QFETCH(bool, notNull);
        QFETCH(QString, defaultValue);
        QFETCH(int, key);
        Connection& db = shared();
        const auto info = rows(db,
                               QStringLiteral("SELECT type, \"notnull\", dflt_value, pk FROM pragma_table_info(?) "
                                              "WHERE name = ?"),
                               {table, column});
        // A missing table or column gives no row, so exactly one row proves the column exists.
        QCOMPARE(info.size(), 1);
        QCOMPARE(info[0][0].toString(), type);
        QCOMPARE(info[0][1].toBool(), notNull);
        // A NULL default comes back as a null QVariant whose text is empty, which is what the rows
        // with "" expect.
        QCOMPARE(info[0][2].toString(), defaultValue);
        QCOMPARE(info[0][3].toInt(), key);
    }

    void codesMatchInAnyCaseAndStayUnique()
    {
        Connection db = newAccount();
        // The lowercase 'sys' finds the seeded SYS row with ID 1, showing that uCode compares
        // without regard to case.
        QCOMPARE(db.queryValue(QStringLiteral("SELECT ID FROM AppUser WHERE uCode = 'sys'")).toInt(), 1);
        // 'Sys' equals 'SYS' under that comparison, so the unique constraint rejects it and
        // execute throws Error.
        QVERIFY_THROWS_EXCEPTION(Error,
                                 db.execute(QStringLiteral("INSERT INTO AppUser (ID, uCode) VALUES (2, 'Sys')")));
        db.execute(QStringLiteral("INSERT INTO CY_KDZB (DJBH) VALUES ('CY2024030001')"));
        QVERIFY_THROWS_EXCEPTION(Error,
                                 db.execute(QStringLiteral("INSERT INTO CY_KDZB (DJBH) VALUES ('cy2024030001')")));
        db.execute(QStringLiteral("INSERT INTO CY_HouseTable (ID, BH) VALUES (1, 'A01')"));
        QVERIFY_THROWS_EXCEPTION(Error,
                                 db.execute(QStringLiteral("INSERT INTO CY_HouseTable (ID, BH) VALUES (2, 'a01')")));
        // MaxBillNo is keyed on its first column, so the second insert fails on the same TableName
        // even though MaxNo differs.
        db.execute(QStringLiteral("INSERT INTO MaxBillNo VALUES ('CYKD202403', 2)"));
        QVERIFY_THROWS_EXCEPTION(Error, db.execute(QStringLiteral("INSERT INTO MaxBillNo VALUES ('CYKD202403', 5)")));
        // Each document kind numbers on its own: the same number in two kinds is fine.
        db.execute(QStringLiteral("INSERT INTO CGFKZB (ID, DJBH) VALUES (1, '2024030001')"));
        db.execute(QStringLiteral("INSERT INTO XSSKZB (ID, DJBH) VALUES (1, '2024030001')"));
        // Inside one kind, a repeated DJBH fails even under a new ID.
        QVERIFY_THROWS_EXCEPTION(Error,
                                 db.execute(QStringLiteral("INSERT INTO XSSKZB (ID, DJBH) VALUES (2, '2024030001')")));
        // Bill lines number themselves.
        db.execute(QStringLiteral("INSERT INTO CY_KD (DJBH, HPID, SL, DJ) VALUES ('CY2024030001', 1, 2, 10)"));
        // No ID was given, so the first line gets 1 automatically.
        QCOMPARE(db.queryValue(QStringLiteral("SELECT ID FROM CY_KD")).toInt(), 1);
        // NSL was not given, so it takes its declared default of 1.
        QCOMPARE(db.queryValue(QStringLiteral("SELECT NSL FROM CY_KD")).toDouble(), 1.0);
    }

    void settledBillsTakeNoNewLines()
    {
        Connection db = newAccount();
        // One bill has an empty status and the other has the settled status that the trigger
        // refuses.
        db.execute(QStringLiteral("INSERT INTO CY_KDZB (DJBH, Status) VALUES ('CY2024030001', ''), "
                                  "('CY2024030002', '已结账单')"));
        // A line onto the bill with an empty status is accepted.
        db.execute(QStringLiteral("INSERT INTO CY_KD (DJBH, HPID, SL, DJ) VALUES ('CY2024030001', 1, 1, 10)"));
        try {
            // QFAIL is reached only if the insert succeeds; the refusal must arrive as an Error.
            db.execute(QStringLiteral("INSERT INTO CY_KD (DJBH, HPID, SL, DJ) VALUES ('CY2024030002', 1, 1, 10)"));
            QFAIL("a line went onto a settled bill");
        } catch (const Error& e) {
            // The trigger's message is compared exactly, so any change to its text breaks this
            // test.
            QCOMPARE(e.message(), QStringLiteral("该账单已结账，不能再增加消费"));
        }
        // Lines written before their bill's header (as a bill is built) pass.
        db.execute(QStringLiteral("INSERT INTO CY_KD (DJBH, HPID, SL, DJ) VALUES ('CY2024030003', 1, 1, 10)"));
    }

    // Provider queries of the kept areas, in this engine's dialect: they must find every column.
    void providerQueriesPrepare_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("pKh") << "select K.*, D.MC as aDQMC, K.QMJE-K.YXJE as aSJJE from KH K inner join DQ D on "
                                "K.DQID=D.ID order by K.BH";
        QTest::newRow("pGys") << "select *,QMJE-YXJE as aSJJE from GYS G order by BH";
        QTest::newRow("pAppUserGroup") << "select a.*,b.mc from AppUserGroup a,bm b where a.bmid=b.id";
        QTest::newRow("pHp") << "select H.*, L.TypeName as aHPLBMC from HP H Left outer join Pub_ItemType L on "
                                "H.HPLBID=L.ItemType order by H.BH";
        QTest::newRow("pCgdd") << "select M.*, H.BH as aBH, H.PM as aPM, H.DW as aDW, H.GG AS aGG from CGDD M "
                                  "inner join HP H on M.HPID=H.ID";
        QTest::newRow("pQtkcbdzb") << "select Z.*, C.MC as aCKMC, L.MC as aQTKCBDLXMC from QTKCBDZB Z inner join "
                                      "CK C on Z.CKID = C.ID inner join QTKCBDLX L on Z.QTKCBDLXID = L.ID";
        QTest::newRow("pYg") << "select Y.*,B.MC as aBMMC,L.MC as aYGLBMC from YG Y left join BM B on Y.BMID = "
                                "B.ID left join YGLB L on Y.YGLBID = L.ID order by BH";
        QTest::newRow("pCY_KD") << "select M.*, H.BH as aBH, H.PM as aPM, H.DW as aDW, H.GG as aGG,JJJ from CY_KD M "
                                   "inner join HP H on M.HPID=H.ID";
        QTest::newRow("pCY_HouseTable") << "select a.*,b.mc as housemc from CY_HouseTable a, CY_House b where "
                                           "a.HouseID=b.id";
        QTest::newRow("pPub_Project") << "SELECT A.TypeName AS ParentName, B.* FROM Pub_Project AS B LEFT JOIN "
                                         "Pub_Project AS A ON B.ParentCode=A.ItemType";
        QTest::newRow("stock on hand") << "select sum(flag*sl) as qty From Inv_ItemList where hpid = 1 and "
                                          "RQ <= '2024-03-01' and CKID = 1";
        // Six positional values without a column list must match the table's column count, so this
        // row also checks the shape of Sys_GroupFuncRight.
        QTest::newRow("rights grant") << "insert into Sys_GroupFuncRight values('LUMO',1,'0101','mnuUser','Open',"
                                         "'2024-03-01')";
        QTest::newRow("audit level rebuild") << "insert into Sys_FuncItem(ObjectType,IndexNo,FuncItemNo,"
                                                "FuncItemName) Values('Bill','041','Auditing2','二审')";
    }

    // Each statement runs once on empty tables; an unknown table or column makes execute throw and
    // fails the row.
    void providerQueriesPrepare()
    {
        QFETCH(QString, sql);
        // A new account set for each row, because some rows insert and must not affect the others.
        Connection db = newAccount();
        db.execute(sql);
    }

    void seedRows()
    {
        Connection db = newAccount();
        const auto sys = rows(db, QStringLiteral("SELECT ID, uName, uPassword FROM AppUser WHERE uCode = 'SYS'"));
        QCOMPARE(sys.size(), 1);
        QCOMPARE(sys[0][0].toInt(), 1);
        // The seeded password is the empty string, stored as a hash that verifies "" and rejects
        // anything else, such as "x".
        QVERIFY(lumo::server::database::verifyPassword(sys[0][2].toString(), QString()));
        QVERIFY(!lumo::server::database::verifyPassword(sys[0][2].toString(), QStringLiteral("x")));

        QCOMPARE(db.queryValue(QStringLiteral("SELECT count(*) FROM CompanyInfo")).toInt(), 1);
        // One audit level, which matches Auditing1 being the only audit item left after the delete
        // below.
        QCOMPARE(db.queryValue(QStringLiteral("SELECT fAuditNum FROM CompanyInfo")).toInt(), 1);
        QCOMPARE(db.queryValue(QStringLiteral("SELECT count(*) FROM VipSet")).toInt(), 1);
        QCOMPARE(db.queryValue(QStringLiteral("SELECT S1 FROM HPHSFS WHERE ID = 1")).toString(),
                 QStringLiteral("YDJQPJ"));
        // BM's first row is a root, with ParentCode 0.
        QCOMPARE(db.queryValue(QStringLiteral("SELECT ParentCode FROM BM WHERE ID = 1")).toInt(), 0);

        // Every main-menu command that rights act on is offered in the rights tree, and every
        // node's parent exists.
        for (const char* object : {"mnuUser", "mnuSystemSet", "mnuAcount", "mnuPopedom", "mnuCgsh", "mnuQtsr"}) {
            // Exactly one node per command, so a missing node or a duplicate both fail.
            QCOMPARE(db.queryValue(QStringLiteral("SELECT count(*) FROM Sys_FuncTree_ERP WHERE ObjectName = ?"),
                                   {QString::fromUtf8(object)})
                         .toInt(),
                     1);
        }
        // Counts the nodes whose non-empty PrevNodeNo names no existing FuncNodeNo; root nodes
        // carry '' and are left out, so any orphan makes the count non-zero.
        QCOMPARE(db.queryValue(QStringLiteral("SELECT count(*) FROM Sys_FuncTree_ERP F WHERE F.PrevNodeNo <> '' AND "
                                              "NOT EXISTS (SELECT 1 FROM Sys_FuncTree_ERP P WHERE P.FuncNodeNo = "
                                              "F.PrevNodeNo)"))
                     .toInt(),
                 0);

        // Changing the audit levels deletes the items of levels 2..N by their IndexNo prefix; the
        // first level and the other operations must survive it.
        db.execute(QStringLiteral("delete from Sys_FuncItem where Indexno like '04%' "));
        // The Bill items left after the delete, in IndexNo order.
        const auto items = rows(db, QStringLiteral("SELECT FuncItemNo FROM Sys_FuncItem WHERE ObjectType = 'Bill' "
                                                   "ORDER BY IndexNo"));
        QStringList codes;
        for (const auto& row : items)
            codes.append(row[0].toString());
        // All five must survive, so none of them may be stored under an IndexNo starting with 04.
        QCOMPARE(codes, QStringList({QStringLiteral("Insert"), QStringLiteral("Delete"), QStringLiteral("Auditing1"),
                                     QStringLiteral("UnAudit"), QStringLiteral("Print")}));
    }

    void codeLists_data()
    {
        QTest::addColumn<QString>("caption");
        // Each list caption becomes its own row and name.
        for (const char* caption : {"计量单位", "民族",     "学历",     "职务",     "技术职称", "聘用形式", "录用来源",
                                    "专业",     "学历类别", "政治面貌", "客户分类", "客户等级", "客户来源", "客户状态",
                                    "信用等级", "回访结果", "客户阶段", "机会阶段", "预期机率", "奖惩项目", "奖惩类型",
                                    "合同类型", "合同状态", "培训项目", "获得证书", "考评类型", "考评等级"})
            QTest::newRow(caption) << QString::fromUtf8(caption);
    }

    void codeLists()
    {
        QFETCH(QString, caption);
        Connection& db = shared();
        // The query the code combo boxes run.
        const auto values = rows(db,
                                 QStringLiteral(" select TypeName from Pub_Project  where ParentCode = (select "
                                                "ItemType from Pub_Project where TypeName=?)"),
                                 {caption});
        // Each list must offer at least two values.
        QVERIFY(values.size() >= 2);
        // The options window adds values only under a list at tree level 2 (root at 0).
        const int depth = db.queryValue(QStringLiteral("WITH RECURSIVE up(k, d) AS (SELECT ParentCode, 0 FROM "
                                                       "Pub_Project WHERE TypeName = ? UNION ALL SELECT "
                                                       "P.ParentCode, d + 1 FROM Pub_Project P, up WHERE P.ItemType "
                                                       "= up.k) SELECT max(d) FROM up"),
                                        {caption})
                              .toInt();
        // The CTE starts at the list with d = 0 and climbs to each parent, adding 1 per step. For
        // example, list, then parent, then root gives d = 0, 1 and 2, so a max of 2 means the list
        // has exactly two ancestors.
        QCOMPARE(depth, 2);
        // No TypeName may occur twice, or the scalar subquery that looks up a caption would be
        // ambiguous.
        QCOMPARE(db.queryValue(QStringLiteral("SELECT count(*) - count(DISTINCT TypeName) FROM Pub_Project")).toInt(),
                 0);
    }

    void systemDatabase()
    {
        Connection db = open();
        // Builds the system database in a new file, separate from any account set.
        schema::createSystemDatabase(db);
        QCOMPARE(db.userVersion(), schema::systemSchemaVersion());
        QVERIFY(db.tableNames().contains(QStringLiteral("Act_LUMOSys")));
        QVERIFY(db.tableNames().contains(QStringLiteral("VersionInfor")));
        // Both tables exist, and an account row can be added.
        db.execute(QStringLiteral("INSERT INTO Act_LUMOSys (AccountNo, AccountName) VALUES ('001', '演示帐套')"));
        // A second row with AccountNo '001' must be rejected, so AccountNo is unique.
        QVERIFY_THROWS_EXCEPTION(Error,
                                 db.execute(QStringLiteral("INSERT INTO Act_LUMOSys (AccountNo) VALUES ('001')")));
    }

    void upgradeSystemFromVersion1()
    {
        Connection db = open();
        // Hand-builds the version-1 system form: plain tables with no unique index, one account
        // row, and user_version 1.
        db.executeScript(QStringLiteral(
            "CREATE TABLE Act_LUMOSys (CompanyCode TEXT(50), AccountNo TEXT(50), AccountName TEXT(50), "
            "CompanyName TEXT(50)); CREATE TABLE VersionInfor (sName TEXT(50), sFileName TEXT(50), sVersion "
            "TEXT(50), pict BLOB, S1 TEXT(50), S2 TEXT(50), F1 REAL, F2 REAL); INSERT INTO Act_LUMOSys "
            "VALUES "
            "('C', '001', '演示帐套', '演示餐厅'); PRAGMA user_version = 1;"));
        schema::upgradeSystemDatabase(db);
        QCOMPARE(db.userVersion(), schema::systemSchemaVersion());
        QCOMPARE(
            db.queryValue(QStringLiteral("SELECT AccountName FROM Act_LUMOSys WHERE AccountNo = '001'")).toString(),
            QStringLiteral("演示帐套"));
        // The existing account row survives, and exactly one unique index now exists on
        // Act_LUMOSys.
        QCOMPARE(db.queryValue(QStringLiteral("SELECT count(*) FROM pragma_index_list('Act_LUMOSys') WHERE "
                                              "\"unique\""))
                     .toInt(),
                 1);
    }

    void upgradeAccountFromVersion1()
    {
        // The fixture is read from LUMO_TEST_DATA; a failed open reports the file name.
        QFile fixture(fixturePath("account_v1.sql"));
        QVERIFY2(fixture.open(QIODevice::ReadOnly), qPrintable(fixture.fileName()));
        Connection db = open();
        db.executeScript(QString::fromUtf8(fixture.readAll()));
        // The fixture script sets user_version 1 itself, so the upgrade starts from version 1.
        QCOMPARE(db.userVersion(), 1);

        schema::upgradeAccountDatabase(db);
        QCOMPARE(db.userVersion(), schema::accountSchemaVersion());

        // Every user is kept as it was, and passwords now verify against their hashes.
        struct Expected {
            int id;
            const char* code;
            const char* name;
            const char* password; // nullptr: never set
            const char* groups;
        };
        // The rows follow ID order to match the query below; SYS has an empty password, and user 4
        // has none.
        const Expected expected[] = {{1, "SYS", "管理员", "", ""},
                                     {2, "cashier", "收银员小王", "1234", "(1)"},
                                     {3, "MGR", "经理", "Abc-789", "(1,2)"},
                                     {4, "new", "新员工", nullptr, "(2)"}};
        const auto users = rows(db, QStringLiteral("SELECT ID, uCode, uName, uPassword, gID FROM AppUser ORDER BY ID"));
        QCOMPARE(users.size(), int(std::size(expected)));
        for (int i = 0; i < users.size(); ++i) {
            const Expected& e = expected[i];
            QCOMPARE(users[i][0].toInt(), e.id);
            QCOMPARE(users[i][1].toString(), QString::fromUtf8(e.code));
            QCOMPARE(users[i][2].toString(), QString::fromUtf8(e.name));
            QCOMPARE(users[i][4].toString(), QString::fromUtf8(e.groups));
            const QString stored = users[i][3].toString();
            // A password that was never set is expected to verify as the empty string.
            const QString password = QString::fromUtf8(e.password ? e.password : "");
            // Every set password, including SYS's empty one, must be stored as an argon2id hash;
            // only the never-set one is spared the form check.
            QVERIFY(e.password == nullptr || stored.startsWith(QLatin1String("$argon2id$")));
            QVERIFY(lumo::server::database::verifyPassword(stored, password));
            // Appending x must fail, which shows verification does not accept any input.
            QVERIFY(!lumo::server::database::verifyPassword(stored, password + QLatin1Char('x')));
        }

        // The upgraded database has the form of a new one: same tables, columns, types and indexes.
        Connection fresh = newAccount();
        // Compares each table's column names, declared types, notnull and pk by table name and
        // column position; defaults are not part of this comparison.
        const QString schemaSql =
            QStringLiteral("SELECT m.name, p.name, p.type, p.\"notnull\", p.pk FROM sqlite_schema m, "
                           "pragma_table_info(m.name) p "
                           "WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite%' ORDER BY m.name, p.cid");
        QCOMPARE(rows(db, schemaSql), rows(fresh, schemaSql));
        // Indexes are compared by name and table only, not by their columns.
        const QString indexSql = QStringLiteral("SELECT name, tbl_name FROM sqlite_schema WHERE type = "
                                                "'index' AND name NOT LIKE 'sqlite%' ORDER BY name");
        QCOMPARE(rows(db, indexSql), rows(fresh, indexSql));
        // The seed rows arrived without a second administrator.
        QCOMPARE(db.queryValue(QStringLiteral("SELECT count(*) FROM AppUser WHERE uCode = 'SYS'")).toInt(), 1);
        // Counts equal to a fresh database show the seed items were neither added twice nor left
        // out.
        QCOMPARE(db.queryValue(QStringLiteral("SELECT count(*) FROM Sys_FuncItem")).toInt(),
                 fresh.queryValue(QStringLiteral("SELECT count(*) FROM Sys_FuncItem")).toInt());
        QCOMPARE(db.queryValue(QStringLiteral("SELECT count(*) FROM Pub_Project")).toInt(),
                 fresh.queryValue(QStringLiteral("SELECT count(*) FROM Pub_Project")).toInt());

        // A second upgrade changes nothing.
        const QString before = dump(db);
        schema::upgradeAccountDatabase(db);
        // Any row that the second upgrade adds, drops or changes makes the dumps differ.
        QCOMPARE(dump(db), before);
    }

    void upgradeKeepsUserRowsAndAddsWhatIsMissing()
    {
        // A database of the current form that lost a column and a table, with a user's own
        // code value.
        Connection db = newAccount();
        // Removes a seeded value and adds the user's own value under parent 6, then drops a table
        // and a column and sets version 1 so the upgrade runs.
        db.execute(QStringLiteral("DELETE FROM Pub_Project WHERE TypeName = '份'"));
        db.execute(
            QStringLiteral("INSERT INTO Pub_Project (ItemType, TypeName, ParentCode) VALUES (9000, '我的单位', 6)"));
        db.executeScript(
            QStringLiteral("DROP TABLE VipSet; ALTER TABLE KH DROP COLUMN QMJE; PRAGMA user_version = 1;"));
        schema::upgradeAccountDatabase(db);
        // The dropped column is added back.
        QVERIFY(db.columnNames(QStringLiteral("KH")).contains(QStringLiteral("QMJE")));
        // The recreated VipSet gets its seed row, with VipJF 1.
        QCOMPARE(db.queryValue(QStringLiteral("SELECT VipJF FROM VipSet WHERE ID = 1")).toDouble(), 1.0);
        // Values users deleted stay deleted; their own values stay.
        QCOMPARE(db.queryValue(QStringLiteral("SELECT count(*) FROM Pub_Project WHERE TypeName = '份'")).toInt(), 0);
        // The user's own value is still there, exactly once.
        QCOMPARE(db.queryValue(QStringLiteral("SELECT count(*) FROM Pub_Project WHERE TypeName = '我的单位'")).toInt(),
                 1);
    }

    void groupsOfAnEarlierVersionKeepWorkingTheFrontDesk()
    {
        // A restaurant's groups from before the server checked checkout, on-account settlement
        // and member cards: the upgrade grants them, once, and no group of a new database has them.
        Connection db = newAccount();
        // A new database grants no rights to any group.
        QCOMPARE(db.queryValue(QStringLiteral("SELECT count(*) FROM Sys_GroupFuncRight")).toInt(), 0);
        // Adds two groups, with group 8 already holding menuCust_JZ, and sets version 5 with
        // AppJournal dropped so that upgrade step runs.
        db.executeScript(QStringLiteral(
            "INSERT INTO AppUserGroup (ID, gName) VALUES (7, '收银'), (8, '服务');"
            "INSERT INTO Sys_GroupFuncRight (CompanyCode, UserGroupNo, FuncNodeNo, ObjectName, FuncItems) VALUES "
            "('LUMO', 8, '0601', 'menuCust_JZ', 'Open');"
            "DROP TABLE AppJournal; PRAGMA user_version = 5;"));
        schema::upgradeAccountDatabase(db);
        // Rows are sorted by group and then by object name, so the expected string lists each
        // group's three grants alphabetically; a single 8menuCust_JZ shows the existing grant was
        // not duplicated.
        QCOMPARE(db.queryValue(QStringLiteral("SELECT group_concat(UserGroupNo || ObjectName, ' ') FROM (SELECT * "
                                              "FROM Sys_GroupFuncRight ORDER BY UserGroupNo, ObjectName)"))
                     .toString(),
                 QStringLiteral("7menuCust_GZJS 7menuCust_HY 7menuCust_JZ 8menuCust_GZJS 8menuCust_HY 8menuCust_JZ"));
        // The dropped AppJournal is recreated by the same upgrade.
        QVERIFY(db.tableNames().contains(QStringLiteral("AppJournal")));
    }

    void newerVersionIsRefused()
    {
        Connection db = newAccount();
        // A version one above the current one must be refused.
        db.setUserVersion(schema::accountSchemaVersion() + 1);
        QVERIFY_THROWS_EXCEPTION(Error, schema::upgradeAccountDatabase(db));
        // After the refusal, the version is left as it was.
        QCOMPARE(db.userVersion(), schema::accountSchemaVersion() + 1);
        Connection sys = open();
        schema::createSystemDatabase(sys);
        sys.setUserVersion(schema::systemSchemaVersion() + 1);
        // The system database refuses a newer version in the same way.
        QVERIFY_THROWS_EXCEPTION(Error, schema::upgradeSystemDatabase(sys));
    }

    void demoData()
    {
        const QDate today(2024, 3, 10); // the month of bills reaches back into February
        Connection db = newAccount();
        // Demo rows are derived from the date passed in, which the final comparison relies on.
        schema::addDemoData(db, today);

        QCOMPARE(db.queryValue(QStringLiteral("SELECT count(*) FROM CY_House")).toInt(), 3);
        QVERIFY(db.queryValue(QStringLiteral("SELECT count(*) FROM CY_HouseTable")).toInt() >= 20);
        QVERIFY(db.queryValue(QStringLiteral("SELECT count(*) FROM HP")).toInt() >= 80);
        QCOMPARE(db.queryValue(QStringLiteral("SELECT count(*) FROM VIP")).toInt(), 5);
        // Every item's category exists in Pub_ItemType.
        QCOMPARE(db.queryValue(QStringLiteral("SELECT count(*) FROM HP H LEFT JOIN Pub_ItemType L ON "
                                              "H.HPLBID = L.ItemType WHERE L.ItemType IS NULL"))
                     .toInt(),
                 0);

        // Settled bills: amounts agree with their lines, the received amount with the state.
        const auto bills = rows(db, QStringLiteral("SELECT Z.DJBH, Z.JE, Z.YSJE, Z.ZK, Z.Status, Z.RQ, (SELECT "
                                                   "sum(DJ*SL*NSL) FROM CY_KD D WHERE D.DJBH = Z.DJBH) FROM CY_KDZB Z "
                                                   "WHERE Z.Status <> ''"));
        // Columns 0 to 5 are the header fields, and column 6 is the sum of the bill's line
        // amounts.
        QVERIFY(bills.size() >= 200);
        QSet<QString> states;
        for (const auto& bill : bills) {
            const QString billNo = bill[0].toString();
            const double amount = bill[1].toDouble();
            // The header amount must match its lines within half a cent.
            QVERIFY2(std::abs(amount - bill[6].toDouble()) < 0.005, qPrintable(billNo));
            const QString status = bill[4].toString();
            states.insert(status);
            // Only settled bills have received money: the amount times ZK, for example 100 times
            // 0.9 gives 90. The other two statuses expect 0.
            const double expectedReceived = status == QStringLiteral("已结账单") ? amount * bill[3].toDouble() : 0.0;
            QVERIFY2(std::abs(bill[2].toDouble() - expectedReceived) < 0.006, qPrintable(billNo));
            const QDate day = QDate::fromString(bill[5].toString().left(10), QStringLiteral("yyyy-MM-dd"));
            // With today at 2024-03-10, bill dates run from 2024-02-09 to 2024-03-09; today itself
            // is excluded.
            QVERIFY2(day >= today.addDays(-30) && day < today, qPrintable(billNo));
            // Numbered by the month of opening.
            QVERIFY2(billNo.startsWith(QStringLiteral("CY") + day.toString(QStringLiteral("yyyyMM"))),
                     qPrintable(billNo));
        }
        // Exactly these three statuses occur, each at least once.
        QCOMPARE(states,
                 QSet<QString>({QStringLiteral("已结账单"), QStringLiteral("免费账单"), QStringLiteral("挂账账单")}));

        // Every bill number has the form CY + yyyy + MM + 4 digits; the counters issue the next one.
        static const QRegularExpression form(QStringLiteral("^CY\\d{6}\\d{4}$"));
        const auto counters = rows(
            db,
            QStringLiteral("SELECT TableName, MaxNo FROM MaxBillNo WHERE TableName LIKE 'CYKD%' ORDER BY TableName"));
        // Two counters, one per month, because the thirty days reach from February into March.
        QCOMPARE(counters.size(), 2);
        for (const auto& counter : counters) {
            // mid(4) drops "CYKD", for example turning CYKD202403 into 202403.
            const QString month = counter[0].toString().mid(4);
            const QString last = db.queryValue(QStringLiteral("SELECT max(DJBH) FROM CY_KDZB WHERE DJBH LIKE ?"),
                                               {QStringLiteral("CY") + month + QLatin1Char('%')})
                                     .toString();
            QVERIFY(form.match(last).hasMatch());
            // The counter holds one more than the last issued number, for example CY2024030041
            // gives 42.
            QCOMPARE(counter[1].toInt(), last.right(4).toInt() + 1);
        }

        // The back office: audited purchases have their ledger rows, drafts none, and what is owed
        // to the suppliers is what the audited receipts, the return and the payment leave.
        QCOMPARE(db.queryValue(QStringLiteral("SELECT count(*) FROM Inv_ItemList")).toInt(),
                 db.queryValue(QStringLiteral("SELECT (SELECT count(*) FROM CGSH D JOIN CGSHZB M ON M.ID = D.ZBID "
                                              "WHERE M.uFlag = 1) + (SELECT count(*) FROM CGTH D JOIN CGTHZB M ON "
                                              "M.ID = D.ZBID WHERE M.uFlag = 1)"))
                     .toInt());
        // At least one draft receipt exists, so the draft case is covered.
        QVERIFY(db.queryValue(QStringLiteral("SELECT count(*) FROM CGSHZB WHERE uFlag = 0")).toInt() >= 1);
        // Supplier balances must equal audited receipts (JE minus XFJE) minus audited returns
        // minus audited payments; both sides are rounded to cents to absorb floating-point noise.
        QCOMPARE(db.queryValue(QStringLiteral("SELECT round(sum(QMJE), 2) FROM GYS")).toDouble(),
                 db.queryValue(QStringLiteral("SELECT round((SELECT sum(JE - XFJE) FROM CGSHZB WHERE uFlag = 1) - "
                                              "(SELECT sum(JE) FROM CGTHZB WHERE uFlag = 1) - (SELECT sum(YFJE) FROM "
                                              "CGFKZB WHERE uFlag = 1), 2)"))
                     .toDouble());

        // Occupied tables carry an open bill; free tables carry none; reserved ones a booking.
        const auto tables = rows(db, QStringLiteral("SELECT T.BH, T.Status, T.DJBH, T.MasterBH, Z.Status, "
                                                    "(SELECT count(*) FROM CY_KDZB WHERE DJBH = T.DJBH), (SELECT "
                                                    "count(*) FROM CY_YD WHERE F_HouseTableName = T.BH AND S1 = "
                                                    "'预订') FROM CY_HouseTable T LEFT JOIN CY_KDZB Z ON Z.DJBH = "
                                                    "T.DJBH"));
        int occupied = 0;
        int reserved = 0;
        for (const auto& t : tables) {
            const QString state = t[1].toString();
            // An occupied table points to exactly one bill whose status is empty, so the bill is
            // still open, and it has a MasterBH.
            if (state == QStringLiteral("占用")) {
                ++occupied;
                QCOMPARE(t[5].toInt(), 1);
                QVERIFY(t[4].toString().isEmpty());
                QVERIFY(!t[3].toString().isEmpty());
            } else {
                // Tables that are not occupied carry neither a bill number nor a MasterBH.
                QVERIFY2(t[2].toString().isEmpty() && t[3].toString().isEmpty(), qPrintable(t[0].toString()));
                if (state == QStringLiteral("预订")) {
                    ++reserved;
                    // A reserved table has exactly one booking row naming it.
                    QCOMPARE(t[6].toInt(), 1);
                } else {
                    // Any other state must be the free state.
                    QCOMPARE(state, QStringLiteral("空闲"));
                }
            }
        }
        QVERIFY(occupied >= 3);
        QVERIFY(reserved >= 1);
        // Every bill line refers to an existing item.
        QCOMPARE(db.queryValue(QStringLiteral("SELECT count(*) FROM CY_KD D LEFT JOIN HP H ON D.HPID = H.ID WHERE "
                                              "H.ID IS NULL"))
                     .toInt(),
                 0);

        // The same date gives the same restaurant.
        Connection again = newAccount();
        schema::addDemoData(again, today);
        const QStringList demoTables = {QStringLiteral("CY_House"), QStringLiteral("CY_HouseTable"),
                                        QStringLiteral("CY_KDZB"),  QStringLiteral("CY_KD"),
                                        QStringLiteral("CY_YD"),    QStringLiteral("HP"),
                                        QStringLiteral("VIP"),      QStringLiteral("MaxBillNo")};
        // Only the demo tables are compared, in rowid order, so the same date must produce the
        // same rows in the same order.
        QCOMPARE(dump(again, demoTables), dump(db, demoTables));
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, and the moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestSchema)
#include "test_schema.moc"
