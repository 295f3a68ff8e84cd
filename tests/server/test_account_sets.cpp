/*
 * Tests creating, renaming, removing and compacting account sets against one TestServer, which
 * initTestCase starts and signs an administrator session into. Every test function shares that
 * server and session, and sets they create (002, 003, R1, X9, C1) stay for the tests after them.
 * The tests therefore check membership in the account list rather than a whole list, except where
 * a before-and-after snapshot is compared. They drive the server through protocol calls, call the
 * first-start helper in process, and look at the data folder on disk to see what each operation
 * left behind.
 */
#include "test_server.h"

#include "common/protocol.h"
#include "server/app/data_folder_init.h"
#include "server/engine/connection.h"

#include <QCborArray>
#include <QDir>
#include <QFile>
#include <QtTest>

using lumo::client::ServerError;
using lumo::test::args;
namespace op = lumo::protocol::op;

// Each private slot is run by QtTest in declaration order, so a set created early, such as 002,
// exists for every slot after it.
class TestAccountSets : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void createdSetStartsFromTheTemplate();
    void firstAccountSetOfAnInstallHasAPrivateRandomPassword();
    void unsafeOrDuplicateCodesAreRefused_data();
    void unsafeOrDuplicateCodesAreRefused();
    void renameKeepsTheFolder();
    void removeIsRefusedWhileInUse();
    void onlyHoldersOfTheRightManageSets();
    void compactionWithStaleFiles();
    void compactionRefusedWhileAnotherSessionHoldsTheSet();

private:
    // Reads the account list through the dspAccounts provider and returns each row's code.
    QStringList accountCodes();
    // One server for the whole class, so its data folder collects the account sets of every test.
    std::unique_ptr<lumo::test::TestServer> m_server;
    // Signed into the default set, 001 as the later tests show, and holder of the right to manage
    // sets.
    std::unique_ptr<lumo::client::ServerConnection> m_admin;
};

void TestAccountSets::initTestCase()
{
    m_server = std::make_unique<lumo::test::TestServer>();
    m_admin = m_server->signIn();
}

QStringList TestAccountSets::accountCodes()
{
    QStringList codes;
    const QCborMap opened =
        m_admin->call(op::Open, args({{QStringLiteral("provider"), QStringLiteral("dspAccounts")}}));
    // Column 1 of each row is taken as the account code, so this depends on the provider's column
    // order.
    for (const QCborValue& row : opened.value(QStringLiteral("rows")).toArray())
        codes.append(row.toArray().at(1).toString());
    return codes;
}

void TestAccountSets::createdSetStartsFromTheTemplate()
{
    // companyName is passed here only; the CompanyInfo check below expects exactly one row in the
    // new set.
    m_admin->call(op::CreateAccountSet, args({{QStringLiteral("accountNo"), QStringLiteral("002")},
                                              {QStringLiteral("accountName"), QStringLiteral("分店")},
                                              {QStringLiteral("companyName"), QStringLiteral("Lumo分店")}}));
    QVERIFY(accountCodes().contains(QStringLiteral("002")));
    // Signing in with only a code uses the default user, which the new set accepts with no
    // password.
    auto branch = m_server->signIn(QStringLiteral("002"));
    // The template has the schema and its seed rows, and none of the demo restaurant.
    QCOMPARE(lumo::test::queryRows(*branch, QStringLiteral("select count(*) from CY_HouseTable"))
                 .at(0)
                 .toArray()
                 .at(0)
                 .toInteger(),
             0);
    // One CompanyInfo row is expected, against none in CY_HouseTable, which separates template
    // seed rows from demo data.
    QCOMPARE(lumo::test::queryRows(*branch, QStringLiteral("select count(*) from CompanyInfo"))
                 .at(0)
                 .toArray()
                 .at(0)
                 .toInteger(),
             1);
    // GetTableNames answers with one string of names joined by '|', split here into a list.
    const QStringList tables = branch->callValue(op::GetTableNames).toString().split(QLatin1Char('|'));
    for (const QString& table : {QStringLiteral("AppUser"), QStringLiteral("CY_KDZB"), QStringLiteral("HP"),
                                 QStringLiteral("MaxBillNo"), QStringLiteral("XSKDZB"), QStringLiteral("VIP")})
        QVERIFY2(tables.contains(table), qPrintable(table));
}

void TestAccountSets::firstAccountSetOfAnInstallHasAPrivateRandomPassword()
{
    const QString folder = m_server->dataFolder();
    // Called in process, not over the protocol; it returns the path of the file that holds the new
    // set's password.
    const QString passwordFile =
        lumo::server::app::addFirstAccountSet(folder, QStringLiteral("003"), QStringLiteral("本店帐套"));
    QCOMPARE(passwordFile, folder + QStringLiteral("/initial-password-003.txt"));
    // Masking out the owner and user read and write bits must leave nothing, so any group or other
    // permission fails the test.
    QCOMPARE(QFile(passwordFile).permissions() &
                 ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
             QFile::Permissions());
    QFile file(passwordFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // Takes the text after the password label up to the end of that line; the test expects exactly
    // 8 characters.
    const QString password = text.section(QStringLiteral("初始密码："), 1).section(QLatin1Char('\n'), 0, 0);
    QCOMPARE(password.size(), 8);

    QVERIFY(accountCodes().contains(QStringLiteral("003")));
    // With no password the sign-in must throw, which shows this set, unlike template sets, needs
    // one.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, m_server->signIn(QStringLiteral("003")));
    QVERIFY(m_server->signIn(QStringLiteral("003"), QStringLiteral("SYS"), password));

    // Running the first start again keeps the set and its password; a code that is a path is refused.
    QCOMPARE(lumo::server::app::addFirstAccountSet(folder, QStringLiteral("003"), QStringLiteral("x")), QString());
    // The second call returned an empty string and left the first password working, so the
    // existing set was not rebuilt.
    QVERIFY(m_server->signIn(QStringLiteral("003"), QStringLiteral("SYS"), password));
    // In process, a refused code surfaces as engine::Error rather than the ServerError a client
    // sees.
    QVERIFY_THROWS_EXCEPTION(lumo::server::engine::Error, lumo::server::app::addFirstAccountSet(
                                                              folder, QStringLiteral("../x"), QStringLiteral("x")));
}

// Each row supplies one code that CreateAccountSet must refuse: 001 already exists, and the others
// are a parent folder, a path, a blank and an embedded quote.
void TestAccountSets::unsafeOrDuplicateCodesAreRefused_data()
{
    QTest::addColumn<QString>("code");
    QTest::newRow("duplicate") << "001";
    QTest::newRow("parent folder") << "..";
    QTest::newRow("path") << "a/b";
    QTest::newRow("blank") << " ";
    QTest::newRow("quote") << "0'1";
}

void TestAccountSets::unsafeOrDuplicateCodesAreRefused()
{
    QFETCH(QString, code);
    // Snapshot taken first, because sets from earlier tests are present, so only an unchanged list
    // proves nothing was added.
    const QStringList before = accountCodes();
    QVERIFY_THROWS_EXCEPTION(
        ServerError, m_admin->call(op::CreateAccountSet, args({{QStringLiteral("accountNo"), code},
                                                               {QStringLiteral("accountName"), QStringLiteral("x")}})));
    QCOMPARE(accountCodes(), before);
    // The demo set's database is untouched by a refused duplicate.
    QVERIFY(QFile::exists(m_server->dataFolder() + QStringLiteral("/001/LumoData.db")));
}

void TestAccountSets::renameKeepsTheFolder()
{
    m_admin->call(op::CreateAccountSet, args({{QStringLiteral("accountNo"), QStringLiteral("R1")},
                                              {QStringLiteral("accountName"), QStringLiteral("旧名")}}));
    m_admin->call(op::RenameAccountSet, args({{QStringLiteral("accountNo"), QStringLiteral("R1")},
                                              {QStringLiteral("accountName"), QStringLiteral("新名")}}));
    // A query right after the rename shows the administrator session still works.
    const QCborArray rows = lumo::test::queryRows(*m_admin, QStringLiteral("select 1"));
    QVERIFY(!rows.isEmpty());
    // commandText sends a custom query through the account provider, reading the name straight
    // from Act_LUMOSys.
    const QCborMap opened =
        m_admin->call(op::Open, args({{QStringLiteral("provider"), QStringLiteral("dspAccounts")},
                                      {QStringLiteral("commandText"),
                                       QStringLiteral("select AccountName from Act_LUMOSys where AccountNo = 'R1'")}}));
    QCOMPARE(opened.value(QStringLiteral("rows")).toArray().at(0).toArray().at(0).toString(), QStringLiteral("新名"));
    // The folder is still named after the code R1, so a rename changes only the stored name.
    QVERIFY(QFile::exists(m_server->dataFolder() + QStringLiteral("/R1/LumoData.db")));
}

void TestAccountSets::removeIsRefusedWhileInUse()
{
    m_admin->call(op::CreateAccountSet, args({{QStringLiteral("accountNo"), QStringLiteral("X9")},
                                              {QStringLiteral("accountName"), QStringLiteral("临时")}}));
    // Not the set this session works in...
    try {
        // 001 is the set m_admin is signed into, so removal must fail with the in-use message.
        m_admin->call(op::RemoveAccountSet, args({{QStringLiteral("accountNo"), QStringLiteral("001")}}));
        QFAIL("removed the account set in use");
    } catch (const ServerError& e) {
        QCOMPARE(e.message(), QStringLiteral("删除帐套出错，帐套正在使用！"));
    }
    // ...nor one another session holds open.
    {
        // Scoped to this block, so the session is destroyed before the retry loop below.
        auto other = m_server->signIn(QStringLiteral("X9"));
        QVERIFY_THROWS_EXCEPTION(
            ServerError,
            m_admin->call(op::RemoveAccountSet, args({{QStringLiteral("accountNo"), QStringLiteral("X9")}})));
        QVERIFY(accountCodes().contains(QStringLiteral("X9")));
        // One row back from a count query shows the other session still reads its set after the
        // refused removal.
        QCOMPARE(lumo::test::queryRows(*other, QStringLiteral("select count(*) from AppUser")).size(), 1);
    }
    // The server may need time to release X9 after the other session goes away, so removal is
    // retried for up to 5000 ms until it stops throwing.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            try {
                m_admin->call(op::RemoveAccountSet, args({{QStringLiteral("accountNo"), QStringLiteral("X9")}}));
                return true;
            } catch (const ServerError&) {
                return false; // the other session may still be closing
            }
        }(),
        5000);
    QVERIFY(!accountCodes().contains(QStringLiteral("X9")));
    QVERIFY(!QDir(m_server->dataFolder() + QStringLiteral("/X9")).exists());
    // Hidden folders are listed too, so a leftover entry beginning with .removing would fail the
    // check below.
    const QStringList leftovers =
        QDir(m_server->dataFolder()).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& entry : leftovers)
        QVERIFY2(!entry.startsWith(QStringLiteral(".removing")), qPrintable(entry));
}

void TestAccountSets::onlyHoldersOfTheRightManageSets()
{
    // Adds user W801 in group (801), which the Forbidden result below shows lacks the right to
    // manage sets.
    m_admin->call(op::Execute,
                  args({{QStringLiteral("sql"), QStringLiteral("insert into AppUser (ID, uCode, uName, gID) "
                                                               "values (801, 'W801', '服务员', '(801)')")}}));
    // The new user has no password yet, so signing in with only the code works.
    auto waiter = m_server->signIn(QStringLiteral("001"), QStringLiteral("W801"));
    try {
        waiter->call(op::CreateAccountSet, args({{QStringLiteral("accountNo"), QStringLiteral("W1")},
                                                 {QStringLiteral("accountName"), QStringLiteral("x")}}));
        QFAIL("a waiter created an account set");
    } catch (const ServerError& e) {
        // Checking the code, not just that an error was thrown, makes sure the refusal came from
        // the rights check.
        QCOMPARE(e.code(), lumo::protocol::error::Forbidden);
    }
    // A user without the right may not set another user's password either; user 1 is not W801.
    QVERIFY_THROWS_EXCEPTION(
        ServerError, waiter->call(op::SetUserPassword, args({{QStringLiteral("userId"), 1},
                                                             {QStringLiteral("password"), QStringLiteral("x")}})));
    // The administrator sets another user's password; that user then needs it.
    m_admin->call(op::SetUserPassword,
                  args({{QStringLiteral("userId"), 801}, {QStringLiteral("password"), QStringLiteral("8888")}}));
    // Once a password is set, signing in without it throws.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, m_server->signIn(QStringLiteral("001"), QStringLiteral("W801")));
    m_server->signIn(QStringLiteral("001"), QStringLiteral("W801"), QStringLiteral("8888"));
}

void TestAccountSets::compactionWithStaleFiles()
{
    m_admin->call(op::CreateAccountSet, args({{QStringLiteral("accountNo"), QStringLiteral("C1")},
                                              {QStringLiteral("accountName"), QStringLiteral("压缩")}}));
    const QString folder = m_server->dataFolder() + QStringLiteral("/C1");
    // Two leftover files are planted in the set's folder before anyone signs in; compaction must
    // delete them.
    for (const QString& stale : {QStringLiteral("/db1.db"), QStringLiteral("/LumoData.$$$")}) {
        QFile file(folder + stale);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("stale");
    }
    auto session = m_server->signIn(QStringLiteral("C1"));
    // A marker row whose value, 7, must survive compaction and still be read by the same session.
    session->call(op::Execute, args({{QStringLiteral("sql"), QStringLiteral("insert into MaxBillNo (TableName, MaxNo) "
                                                                            "values ('CYKD209901', 7)")}}));
    // CompactDatabase answers 1 when it compacted the file.
    QCOMPARE(session->callValue(op::CompactDatabase).toInteger(), 1);
    QVERIFY(!QFile::exists(folder + QStringLiteral("/db1.db")));
    QVERIFY(!QFile::exists(folder + QStringLiteral("/LumoData.$$$")));
    // The same session goes on working on the compacted file, with its rows.
    QCOMPARE(
        lumo::test::queryRows(*session, QStringLiteral("select MaxNo from MaxBillNo where TableName = 'CYKD209901'"))
            .at(0)
            .toArray()
            .at(0)
            .toInteger(),
        7);
}

void TestAccountSets::compactionRefusedWhileAnotherSessionHoldsTheSet()
{
    // Both sessions use the default set, so each sees the other holding it.
    auto first = m_server->signIn();
    auto second = m_server->signIn();
    // Bill count taken before the refused compaction, to be compared afterwards.
    const qint64 bills = lumo::test::queryRows(*second, QStringLiteral("select count(*) from CY_KDZB"))
                             .at(0)
                             .toArray()
                             .at(0)
                             .toInteger();
    try {
        first->callValue(op::CompactDatabase);
        QFAIL("compacted under another session");
    } catch (const ServerError& e) {
        // The refusal is recognised by the words in use in its message.
        QVERIFY(e.message().contains(QStringLiteral("in use")));
    }
    // No damage: both sessions go on with every row.
    QCOMPARE(
        lumo::test::queryRows(*first, QStringLiteral("select count(*) from CY_KDZB")).at(0).toArray().at(0).toInteger(),
        bills);
    // SQLite's integrity check returns the single value ok for a sound file.
    QCOMPARE(lumo::test::queryRows(*second, QStringLiteral("pragma integrity_check")).at(0).toArray().at(0).toString(),
             QStringLiteral("ok"));
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestAccountSets)
#include "test_account_sets.moc"
