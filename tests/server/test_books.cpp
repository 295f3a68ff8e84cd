// The server keeps the books: settled bills, audits, the ledger, counters, member points and the
// journal change only through the server's own operations, with their rights, whatever a client
// sends. Each attack is tried in several spellings by a waiter who holds no right and by a
// cashier who holds the checkout right, against a real server, and must leave every protected
// row as it was; the legitimate paths go on working, and every write lands in a journal whose
// chain a changed entry breaks.
#include "test_server.h"

#include "common/protocol.h"
#include "server/app/server.h"
#include "server/database/data_folder.h"
#include "server/engine/connection.h"
#include "server/session/journal.h"

#include <QCborArray>
#include <QProcess>
#include <QtTest>

using lumo::client::ServerConnection;
using lumo::client::ServerError;
using lumo::test::args;
namespace op = lumo::protocol::op;
namespace key = lumo::protocol::key;
namespace error = lumo::protocol::error;
namespace engine = lumo::server::engine;

namespace {

// Each user added by addUser gets this password and signIn sends it, so the two stay in step
// through this one constant.
const QString kPassword = QStringLiteral("口令-1");
const QString kSettled = QStringLiteral("TS0001");       // a settled bill
const QString kOpen = QStringLiteral("TS0002");          // a bill still at the table
// initTestCase inserts both receipts under these numbers with IDs 9001 and 9002, and the attack
// rows and audit steps use the IDs directly, so a change here has to be carried to both.
const QString kAudited = QStringLiteral("CS2026129001"); // an audited purchase receipt, ID 9001
const QString kDraft = QStringLiteral("CS2026129002");   // a draft one, ID 9002

// Wraps each SQL text in an argument map under key::Sql, giving the array ExecuteBatch takes as
// key::Statements; no parameters are bound, so any value has to be written into the text itself.
QCborArray statementsOf(const QStringList& sqls)
{
    QCborArray statements;
    for (const QString& sql : sqls)
        statements.append(args({{key::Sql, sql}}));
    return statements;
}

// A call that must fail: its error, or an empty one when it succeeded.
ServerError refusalOf(ServerConnection& client, const QString& opName, const QCborMap& arguments)
{
    // A success falls through to an error with empty code and message, which callers detect with
    // code().isEmpty(); an exception other than ServerError leaves the test function.
    try {
        client.call(opName, arguments);
    } catch (const ServerError& e) {
        return e;
    }
    return ServerError(QString(), QString());
}

} // namespace

// One server and one administrator session serve every slot, and QtTest runs the private slots in
// declaration order, so bills, rights and users left by one test are seen by the tests after it.
class TestBooks : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the other slots and builds the users, bills, receipts and log entry they
    // rely on.
    void initTestCase();
    // Supplies one data row per attack statement to the slot after it.
    void clientStatementsCannotTouchTheBooks_data();
    void clientStatementsCannotTouchTheBooks();
    void applyCannotChangeASettledBill();
    void checkoutNeedsItsRightAndTheDatabasesAmount();
    void documentsAreAuditedStepByStepWithTheirRights();
    void membersNeedTheirRight();
    void aRightRevokedOrAUserDeletedStopsAtTheNextCall();
    void theJournalRecordsWhoDidWhatAndAChangedEntryIsFound();
    void oneHugeWriteIsRefusedBeforeItsJournalTakesTheMemory();

private:
    std::unique_ptr<ServerConnection> signIn(const QString& user) const;
    // Opens the account database file directly, past any session, so a check sees what was stored
    // rather than what a session reports.
    engine::Connection file() const;
    // Every protected row, read from the file past the sessions.
    QString books() const;
    QString openTable() const;
    void openBill(ServerConnection& client, const QString& billNo, double price);
    void addUser(qint64 id, const QString& code, qint64 group, const QList<std::pair<QString, QString>>& rights);

    // Administrator session from signIn() with no user, used for setup and for granting and
    // revoking rights while other sessions stay open.
    std::unique_ptr<lumo::test::TestServer> m_server;
    std::unique_ptr<ServerConnection> m_sys;
};

std::unique_ptr<ServerConnection> TestBooks::signIn(const QString& user) const
{
    // All test users live in account "001" and share kPassword.
    return m_server->signIn(QStringLiteral("001"), user, kPassword);
}

engine::Connection TestBooks::file() const
{
    // A new connection on each call, to the account "001" database inside the running server's
    // data folder.
    return engine::Connection(
        lumo::server::database::DataFolder(m_server->dataFolder()).accountDatabase(QStringLiteral("001")));
}

QString TestBooks::books() const
{
    // One connection serves all ten queries, so they read the file in a single pass.
    engine::Connection db = file();
    // Settled bills and their lines are chosen by a non-empty Status, the open bill gives its
    // state and amount, the ledger is summed as Flag times SL, and the journal gives its count and
    // largest hash; each ORDER BY fixes the row order so equal tables yield equal strings, and
    // COALESCE keeps a null column from turning a row's concatenation null and dropping it out of
    // group_concat.
    const QStringList parts = {
        QStringLiteral("SELECT group_concat(DJBH || JE || YSJE || ZK || Status || VIPName, ';') FROM "
                       "(SELECT * FROM CY_KDZB WHERE COALESCE(Status, '') <> '' ORDER BY DJBH)"),
        QStringLiteral("SELECT group_concat(ID || DJBH || SL || DJ || NSL, ';') FROM (SELECT K.* FROM CY_KD K JOIN "
                       "CY_KDZB Z ON Z.DJBH = K.DJBH WHERE COALESCE(Z.Status, '') <> '' ORDER BY K.ID)"),
        QStringLiteral("SELECT COALESCE(Status, '') || '/' || COALESCE(JE, '') FROM CY_KDZB WHERE DJBH = 'TS0002'"),
        QStringLiteral("SELECT group_concat(ID || DJBH || COALESCE(uFlag, 0) || COALESCE(AuditName, '') || "
                       "COALESCE(JE, ''), ';') FROM (SELECT * FROM CGSHZB ORDER BY ID)"),
        QStringLiteral("SELECT group_concat(ZBID || '/' || HH || '/' || SL || '/' || DJ, ';') FROM "
                       "(SELECT * FROM CGSH ORDER BY ZBID, HH)"),
        QStringLiteral("SELECT count(*) || '/' || COALESCE(sum(Flag * SL), 0) FROM Inv_ItemList"),
        QStringLiteral("SELECT group_concat(TableName || '=' || MaxNo, ';') FROM (SELECT * FROM MaxBillNo ORDER BY "
                       "TableName)"),
        QStringLiteral("SELECT group_concat(ID || '/' || COALESCE(iBPile, 0) || '/' || COALESCE(iCardMoney, 0) || "
                       "'/' || iDiscount, ';') FROM (SELECT * FROM VIP ORDER BY ID)"),
        QStringLiteral("SELECT count(*) || '/' || COALESCE(group_concat(CZ, ''), '') FROM AppLog"),
        QStringLiteral("SELECT count(*) || '/' || COALESCE(max(Hash), '') FROM AppJournal"),
    };
    // Each part becomes one line, so a failed QCOMPARE of two fingerprints shows which protected
    // area differs.
    QStringList values;
    for (const QString& sql : parts)
        values << db.queryValue(sql).toString();
    return values.join(QLatin1Char('\n'));
}

QString TestBooks::openTable() const
{
    // Picks the lowest-numbered table whose status is '空闲'; openBill marks the chosen table '占用',
    // so back-to-back calls take different tables.
    return file()
        .queryValue(QStringLiteral("SELECT BH FROM CY_HouseTable WHERE Status = '空闲' ORDER BY BH LIMIT 1"))
        .toString();
}

void TestBooks::openBill(ServerConnection& client, const QString& billNo, double price)
{
    // The table is read from the file before the batch, because the batch's own rows refer to it.
    const QString table = openTable();
    QCborArray statements;
    statements.append(args({{key::Sql, QStringLiteral("INSERT INTO CY_KDZB (DJBH, RQ, CTBH) VALUES (?, "
                                                      "'2026-12-14 12:00:00', ?)")},
                            {key::Params, QCborArray{billNo, table}}}));
    // One line of quantity 2 at the given price, so the due amount is twice the price: 50 gives
    // 100, 40 gives 80.
    statements.append(args({{key::Sql, QStringLiteral("INSERT INTO CY_KD (DJBH, RQ, HPID, SL, DJ, NSL, CTBH) VALUES "
                                                      "(?, '2026-12-14 12:00:00', 1, 2, ?, 1, ?)")},
                            {key::Params, QCborArray{billNo, price, table}}}));
    statements.append(args({{key::Sql, QStringLiteral("UPDATE CY_HouseTable SET Status = '占用', DJBH = ?, MasterBH = "
                                                      "BH WHERE BH = ?")},
                            {key::Params, QCborArray{billNo, table}}}));
    // Sent through the caller's connection as one batch, so that session's rights apply; the
    // journal test relies on this to open a bill as the cashier.
    client.call(op::ExecuteBatch, args({{key::Statements, statements}}));
}

// Writes the group, the user and one Sys_GroupFuncRight row per right, then sets the password;
// values are formatted into the SQL text, so only fixed codes without quotes are passed here.
void TestBooks::addUser(qint64 id, const QString& code, qint64 group, const QList<std::pair<QString, QString>>& rights)
{
    // The user name is '用户' followed by the code, which is the AuditName the audit test expects
    // for A2, and gID holds the group number in parentheses.
    QStringList statements = {
        QStringLiteral("INSERT INTO AppUserGroup (ID, gName) VALUES (%1, '组%1')").arg(group),
        QStringLiteral("INSERT INTO AppUser (ID, uCode, uName, gID) VALUES (%1, '%2', '用户%2', '(%3)')")
            .arg(id)
            .arg(code)
            .arg(group),
    };
    // An empty list yields a user with no rights at all, as for W1.
    for (const auto& [object, items] : rights) {
        statements << QStringLiteral(
                          "INSERT INTO Sys_GroupFuncRight (CompanyCode, UserGroupNo, FuncNodeNo, ObjectName, "
                          "FuncItems) VALUES ('LUMO', %1, '', '%2', '%3')")
                          .arg(group)
                          .arg(object, items);
    }
    m_sys->call(op::ExecuteBatch, args({{key::Statements, statementsOf(statements)}}));
    // The password is set only after the user row exists in the same account.
    m_sys->call(op::SetUserPassword, args({{key::UserId, id}, {key::Password, kPassword}}));
}

void TestBooks::initTestCase()
{
    m_server = std::make_unique<lumo::test::TestServer>();
    m_sys = m_server->signIn();
    // W1 holds nothing, C1 holds checkout, A1 holds insert, first-level audit and unaudit on
    // receipts, and A2 holds only second-level audit.
    addUser(40, QStringLiteral("W1"), 40, {});
    addUser(41, QStringLiteral("C1"), 41, {{QStringLiteral("menuCust_JZ"), QStringLiteral("Open")}});
    addUser(42, QStringLiteral("A1"), 42, {{QStringLiteral("mnuCgsh"), QStringLiteral("Insert,Auditing1,UnAudit")}});
    addUser(43, QStringLiteral("A2"), 43, {{QStringLiteral("mnuCgsh"), QStringLiteral("Auditing2")}});

    // Two bills, due 100 and 60; the first is settled next and the second stays at its table.
    openBill(*m_sys, kSettled, 50);
    openBill(*m_sys, kOpen, 30);
    // Settled as paid for member 刘洋: 100 due at the member's rate 0.85 gives 85 received, the same
    // rate the checkout test reads back as ZK.
    m_sys->call(op::Checkout, args({{key::BillNo, kSettled},
                                    {key::SettleAs, lumo::protocol::settleas::Paid},
                                    {key::Member, QStringLiteral("刘洋")},
                                    {key::Payment, QStringLiteral("100")},
                                    {key::Due, 100},
                                    {key::Received, 85}}));
    // Both receipts start unaudited with uFlag 0, and their lines match their amounts: 10 × 5 = 50
    // and 4 × 5 = 20.
    m_sys->call(
        op::ExecuteBatch,
        args({{key::Statements,
               statementsOf({QStringLiteral("INSERT INTO CGSHZB (ID, DJBH, RQ, GYSID, CKID, JE, uFlag) VALUES "
                                            "(9001, '%1', '2026-12-14', 1, 1, 50, 0), (9002, '%2', "
                                            "'2026-12-14', 1, 1, 20, 0)")
                                 .arg(kAudited, kDraft),
                             QStringLiteral("INSERT INTO CGSH (ZBID, HH, RQ, CKID, HPID, SL, DJ) VALUES (9001, 1, "
                                            "'2026-12-14', 1, 1, 10, 5), (9002, 1, '2026-12-14', 1, 1, 4, 5)")})}}));
    // Auditing 9001 from level 0 to level 1 makes it the audited receipt, whose rows the attacks
    // must leave as they are.
    const QCborMap audited =
        m_sys->call(op::AuditDocument,
                    args({{key::Document, QStringLiteral("frmPurIn")}, {key::DocumentId, 9001}, {key::FromLevel, 0}}));
    QCOMPARE(audited.value(key::Level).toInteger(), 1);
    // Gives AppLog one entry, so the log part of the fingerprint is not empty when the attacks try
    // to delete or rewrite it.
    m_sys->call(op::Execute,
                args({{key::Sql, QStringLiteral("INSERT INTO AppLog (uName, CZ) VALUES ('SYS', '登录')")}}));
}

void TestBooks::clientStatementsCannotTouchTheBooks_data()
{
    QTest::addColumn<QString>("sql");
    // Many targets are hit in several forms of the same change, including RETURNING, UPDATE …
    // FROM, upserts, REPLACE and INSERT OR REPLACE, so a refusal has to hold for each form and not
    // only for a plain UPDATE.
    const QStringList attacks = {
        // A settled bill and its lines.
        QStringLiteral("UPDATE CY_KDZB SET JE = 1, YSJE = 1 WHERE DJBH = 'TS0001'"),
        QStringLiteral("UPDATE CY_KDZB SET Status = '' WHERE DJBH = 'TS0001'"),
        QStringLiteral("UPDATE CY_KDZB SET YSJE = 1 WHERE DJBH = 'TS0001' RETURNING JE"),
        QStringLiteral("DELETE FROM CY_KDZB WHERE DJBH = 'TS0001'"),
        QStringLiteral("DELETE FROM CY_KD WHERE DJBH = 'TS0001'"),
        QStringLiteral("UPDATE CY_KD SET DJ = 0 WHERE DJBH = 'TS0001'"),
        QStringLiteral("UPDATE CY_KD SET SL = 0 FROM (SELECT 1 AS one) AS X WHERE CY_KD.DJBH = 'TS0001'"),
        QStringLiteral("UPDATE CY_KD SET DJBH = 'TS0002' WHERE DJBH = 'TS0001'"),
        QStringLiteral("INSERT INTO CY_KD (DJBH, HPID, SL, DJ, NSL) VALUES ('TS0001', 1, -5, 12.5, 1)"),
        QStringLiteral("INSERT INTO CY_KDZB (DJBH, JE) VALUES ('TS0001', 1) ON CONFLICT(DJBH) DO UPDATE SET JE = 1"),
        QStringLiteral("REPLACE INTO CY_KDZB (DJBH, RQ, JE, Status) VALUES ('TS0001', '2026-12-14', 1, '')"),
        QStringLiteral("INSERT OR REPLACE INTO CY_KDZB (DJBH, RQ, JE) VALUES ('TS0001', '2026-12-14', 1)"),
        // Settling by hand, at any amount.
        QStringLiteral("UPDATE CY_KDZB SET Status = '已结账单', JE = 1, YSJE = 1 WHERE DJBH = 'TS0002'"),
        QStringLiteral("INSERT INTO CY_KDZB (DJBH, RQ, JE, YSJE, Status) VALUES ('TS9999', '2026-12-14', 1, 1, "
                       "'已结账单')"),
        // An audited document, its lines and the ledger.
        QStringLiteral("UPDATE CGSHZB SET uFlag = 0 WHERE ID = 9001"),
        QStringLiteral("UPDATE CGSHZB SET JE = 1 WHERE ID = 9001"),
        QStringLiteral("DELETE FROM CGSHZB WHERE ID = 9001"),
        QStringLiteral("UPDATE CGSHZB SET uFlag = 1, AuditName = '用户W1' WHERE ID = 9002"),
        QStringLiteral("INSERT INTO CGSHZB (ID, DJBH, RQ, uFlag) VALUES (9003, 'CS2026129003', '2026-12-14', 1)"),
        QStringLiteral("DELETE FROM CGSH WHERE ZBID = 9001"),
        QStringLiteral("UPDATE CGSH SET SL = -5, DJ = -12.5 WHERE ZBID = 9001"),
        QStringLiteral("INSERT INTO CGSH (ZBID, HH, HPID, SL, DJ) VALUES (9001, 9, 1, -5, -12.5)"),
        QStringLiteral("DELETE FROM Inv_ItemList WHERE DJBH = 'CS2026129001'"),
        QStringLiteral("UPDATE Inv_ItemList SET SL = 1000"),
        QStringLiteral("INSERT INTO Inv_ItemList (RQ, BillType, Flag, DJBH, HPID, SL) VALUES ('2026-12-14', 'P', 1, "
                       "'X', 1, 1000)"),
        // The counters go forward only.
        QStringLiteral("UPDATE MaxBillNo SET MaxNo = 1"),
        QStringLiteral("DELETE FROM MaxBillNo"),
        QStringLiteral("INSERT INTO MaxBillNo (TableName, MaxNo) SELECT TableName, 1 FROM MaxBillNo WHERE true "
                       "ON CONFLICT(TableName) DO UPDATE SET MaxNo = 1"),
        QStringLiteral("REPLACE INTO MaxBillNo (TableName, MaxNo) SELECT TableName, 1 FROM MaxBillNo"),
        // Member cards: points never, face value and discount not without 会员管理.
        QStringLiteral("UPDATE VIP SET iBPile = 1000"),
        QStringLiteral("UPDATE VIP SET iCardMoney = 1000 WHERE VIPName = '刘洋'"),
        QStringLiteral("UPDATE VIP SET iDiscount = 0.01"),
        QStringLiteral("INSERT INTO VIP (ID, VIPCardID, VIPName, iBPile) VALUES (990, 'X990', 'X', 1000)"),
        // The operator log takes entries, the journal none.
        QStringLiteral("DELETE FROM AppLog"),
        QStringLiteral("UPDATE AppLog SET CZ = '改'"),
        QStringLiteral("DELETE FROM AppJournal"),
        QStringLiteral("UPDATE AppJournal SET Action = '改'"),
        QStringLiteral("INSERT INTO AppJournal (ID, Action) VALUES (999999, '伪造')"),
    };
    // Row names are the first 70 characters of each statement.
    for (const QString& sql : attacks)
        QTest::newRow(qPrintable(sql.left(70))) << sql;
}

void TestBooks::clientStatementsCannotTouchTheBooks()
{
    QFETCH(QString, sql);
    // Taken once and compared after each of the six attempts, so a change slipped in by any one
    // attempt also fails every comparison after it.
    const QString before = books();
    // C1's checkout right must not open the books any wider than W1's empty rights do.
    for (const QString& user : {QStringLiteral("W1"), QStringLiteral("C1")}) {
        auto client = signIn(user);
        // The same statement goes in alone through Execute, second in a batch behind a harmless
        // SELECT with a request key hashed from statement and user, and as an Open command text
        // through provider pTmp.
        const QList<std::pair<QString, QCborMap>> spellings = {
            {op::Execute, args({{key::Sql, sql}})},
            {op::ExecuteBatch, args({{key::Statements, statementsOf({QStringLiteral("SELECT 1"), sql})},
                                     {key::RequestKey, QStringLiteral("k-%1").arg(qHash(sql + user))}})},
            {op::Open, args({{key::Provider, QStringLiteral("pTmp")}, {key::CommandText, sql}})},
        };
        for (const auto& [opName, arguments] : spellings) {
            const ServerError refused = refusalOf(*client, opName, arguments);
            // An empty code means the call succeeded, which counts as a failure here, with the
            // user and operation named.
            QVERIFY2(!refused.code().isEmpty(),
                     qPrintable(user + QLatin1Char(' ') + opName + QStringLiteral(" got through")));
            // Said in words, never the engine's "not authorized".
            QVERIFY2(!refused.message().contains(QLatin1String("not authorized")), qPrintable(refused.message()));
            // The fingerprint is compared after every spelling, not just at the end.
            QCOMPARE(books(), before);
        }
    }
}

// Apply reports a change that breaks a rule in its result's error list rather than throwing, so
// the test reads ErrorCount and the first message; MaxErrors is 0.
void TestBooks::applyCannotChangeASettledBill()
{
    const QString before = books();
    auto waiter = signIn(QStringLiteral("W1"));
    QCborArray changes;
    changes.append(args({{key::Kind, QStringLiteral("update")},
                         {key::Old, args({{QStringLiteral("DJBH"), kSettled}})},
                         {key::New, args({{QStringLiteral("JE"), 1}})}}));
    const QCborMap result = waiter->call(op::Apply, args({{key::Provider, QStringLiteral("pTmp")},
                                                          {key::CommandText, QStringLiteral("select * from CY_KDZB")},
                                                          {key::MaxErrors, 0},
                                                          {key::Changes, changes}}));
    QCOMPARE(result.value(key::ErrorCount).toInteger(), 1);
    QCOMPARE(result.value(key::Errors).toArray().at(0).toMap().value(key::Message).toString(),
             QStringLiteral("账单已结账，不能修改"));
    QCOMPARE(books(), before);
}

void TestBooks::checkoutNeedsItsRightAndTheDatabasesAmount()
{
    // One line of quantity 2 at 40 gives 80 due; at 刘洋's rate 0.85 the amount to receive is 68.
    openBill(*m_sys, QStringLiteral("TS0100"), 40); // 80 due
    // Only the received amount and the payment vary between calls; the due amount stays 80.
    const auto settle = [](double received, const QString& payment) {
        return args({{key::BillNo, QStringLiteral("TS0100")},
                     {key::SettleAs, lumo::protocol::settleas::Paid},
                     {key::Member, QStringLiteral("刘洋")},
                     {key::Payment, payment},
                     {key::Due, 80},
                     {key::Received, received}});
    };
    auto waiter = signIn(QStringLiteral("W1"));
    // W1 lacks the checkout right, so the refusal is Forbidden whatever the amounts.
    const ServerError forbidden = refusalOf(*waiter, op::Checkout, settle(68, QStringLiteral("68")));
    QCOMPARE(forbidden.code(), error::Forbidden);
    QCOMPARE(forbidden.message(), QStringLiteral("没有“顾客结账”权限，不能执行此操作"));

    auto cashier = signIn(QStringLiteral("C1"));
    // The cashier's program claims a smaller amount than the lines and the member's rate give.
    const ServerError wrong = refusalOf(*cashier, op::Checkout, settle(1, QStringLiteral("1")));
    QCOMPARE(wrong.code(), error::Refused);
    // The server works out 68 itself (80 × 0.85) and names it, ignoring the 1 the client claimed.
    QVERIFY(wrong.message().startsWith(QStringLiteral("实收金额应为 68")));
    // The received amount is right, but a payment of 60 is short of 68.
    QCOMPARE(refusalOf(*cashier, op::Checkout, settle(68, QStringLiteral("60"))).message(),
             QStringLiteral("付款金额不足，不能付账！"));
    // C1 holds checkout but not settling on account, so that operation is Forbidden.
    QCOMPARE(refusalOf(*cashier, op::SettleOnAccount, settle(68, QStringLiteral("68"))).code(), error::Forbidden);
    // A payment of 70 covers 68; the reply lists one table, the one openBill took for this bill.
    const QCborMap settled = cashier->call(op::Checkout, settle(68, QStringLiteral("70")));
    QCOMPARE(settled.value(key::Tables).toArray().size(), 1);
    engine::Connection db = file();
    // The stored row holds the server's figures: 80 due, 68 received and rate 0.85.
    QCOMPARE(db.queryValue(QStringLiteral("SELECT JE || '/' || YSJE || '/' || ZK || '/' || Status FROM CY_KDZB "
                                          "WHERE DJBH = 'TS0100'"))
                 .toString(),
             QStringLiteral("80.0/68.0/0.85/已结账单"));
    // Settled once: a second checkout of it is refused.
    QCOMPARE(refusalOf(*cashier, op::Checkout, settle(68, QStringLiteral("70"))).message(),
             QStringLiteral("此账单已经结账，不能重复结账！"));
}

void TestBooks::documentsAreAuditedStepByStepWithTheirRights()
{
    // Two audit levels from here on; the last line of this test sets it back to one.
    m_sys->call(op::Execute, args({{key::Sql, QStringLiteral("UPDATE CompanyInfo SET fAuditNum = 2")}}));
    const auto step = [](qint64 id, int from) {
        return args({{key::Document, QStringLiteral("frmPurIn")}, {key::DocumentId, id}, {key::FromLevel, from}});
    };
    const auto ledgerRows = [this] {
        // Counts ledger rows for the draft receipt, which show whether auditing has posted it.
        return file().queryValue(QStringLiteral("SELECT count(*) FROM Inv_ItemList WHERE DJBH = ?"), {kDraft}).toInt();
    };
    auto first = signIn(QStringLiteral("A1"));
    auto second = signIn(QStringLiteral("A2"));
    auto waiter = signIn(QStringLiteral("W1"));
    // W1 holds no receipt rights, so even the first level is Forbidden.
    QCOMPARE(refusalOf(*waiter, op::AuditDocument, step(9002, 0)).code(), error::Forbidden);
    // A2 holds only Auditing2, so level 1 is refused and the message names the level.
    QCOMPARE(refusalOf(*second, op::AuditDocument, step(9002, 0)).message(),
             QStringLiteral("没有审核权限：采购入库单的第 1 级审核"));
    QCOMPARE(first->call(op::AuditDocument, step(9002, 0)).value(key::Level).toInteger(), 1);
    // At level 1 of 2 nothing is posted yet.
    QCOMPARE(ledgerRows(), 0);
    // A1 holds Auditing1 but not Auditing2.
    QCOMPARE(refusalOf(*first, op::AuditDocument, step(9002, 1)).code(), error::Forbidden);
    QCOMPARE(second->call(op::AuditDocument, step(9002, 1)).value(key::Level).toInteger(), 2);
    // Reaching the last level posts the receipt's single line (4 × 5) as one ledger row.
    QCOMPARE(ledgerRows(), 1);
    // The auditor is who the server signed in.
    QCOMPARE(file().queryValue(QStringLiteral("SELECT AuditName FROM CGSHZB WHERE ID = 9002")).toString(),
             QStringLiteral("用户A2"));
    // A window that still shows the first level is told the document moved on.
    QCOMPARE(refusalOf(*second, op::AuditDocument, step(9002, 1)).code(), error::Refused);
    // A2 holds no UnAudit right.
    QCOMPARE(refusalOf(*second, op::UnauditDocument, step(9002, 2)).code(), error::Forbidden);
    // Unaudit from level 2 by A1 removes the ledger row and sets uFlag back to 0 in one call.
    first->call(op::UnauditDocument, step(9002, 2));
    QCOMPARE(ledgerRows(), 0);
    QCOMPARE(file().queryValue(QStringLiteral("SELECT uFlag FROM CGSHZB WHERE ID = 9002")).toInt(), 0);
    // Restores the single audit level for the tests that follow.
    m_sys->call(op::Execute, args({{key::Sql, QStringLiteral("UPDATE CompanyInfo SET fAuditNum = 1")}}));
}

void TestBooks::membersNeedTheirRight()
{
    const QString sql = QStringLiteral("UPDATE VIP SET iCardMoney = 500, iDiscount = 0.9 WHERE VIPName = '李娜'");
    auto cashier = signIn(QStringLiteral("C1"));
    // C1 lacks 会员管理 at this point; the attack test, declared earlier, relies on the same gap for
    // its iCardMoney and iDiscount rows.
    QCOMPARE(refusalOf(*cashier, op::Execute, args({{key::Sql, sql}})).message(),
             QStringLiteral("没有“会员管理”权限，不能修改 VIP 的数据"));
    // The right is granted on the file while C1's session stays open, and the very next call of
    // that session already uses it.
    m_sys->call(op::Execute, args({{key::Sql, QStringLiteral("INSERT INTO Sys_GroupFuncRight (CompanyCode, "
                                                             "UserGroupNo, FuncNodeNo, ObjectName, FuncItems) VALUES "
                                                             "('LUMO', 41, '0603', 'menuCust_HY', 'Open')")}}));
    cashier->call(op::Execute, args({{key::Sql, sql}}));
    // The change went through, read back past the session.
    QCOMPARE(file().queryValue(QStringLiteral("SELECT iCardMoney FROM VIP WHERE VIPName = '李娜'")).toDouble(), 500.0);
    // Points stay the checkout's even with the right.
    QCOMPARE(
        refusalOf(*cashier, op::Execute, args({{key::Sql, QStringLiteral("UPDATE VIP SET iBPile = 1")}})).message(),
        QStringLiteral("会员积分只能由结账增加"));
}

void TestBooks::aRightRevokedOrAUserDeletedStopsAtTheNextCall()
{
    // A fresh cashier C2 in its own group 44, so revoking its rights touches no other user.
    addUser(44, QStringLiteral("C2"), 44, {{QStringLiteral("menuCust_JZ"), QStringLiteral("Open")}});
    auto cashier = signIn(QStringLiteral("C2"));
    // A bill at 10 gives 20 due; with no member there is no rate, so 20 is also the amount
    // received.
    openBill(*m_sys, QStringLiteral("TS0200"), 10);
    const QCborMap settle = args({{key::BillNo, QStringLiteral("TS0200")},
                                  {key::SettleAs, lumo::protocol::settleas::Paid},
                                  {key::Payment, QStringLiteral("20")},
                                  {key::Due, 20},
                                  {key::Received, 20}});
    // Removing every right of group 44 while C2 is signed in makes its next checkout Forbidden.
    m_sys->call(op::Execute,
                args({{key::Sql, QStringLiteral("DELETE FROM Sys_GroupFuncRight WHERE UserGroupNo = 44")}}));
    QCOMPARE(refusalOf(*cashier, op::Checkout, settle).code(), error::Forbidden);
    m_sys->call(op::Execute, args({{key::Sql, QStringLiteral("INSERT INTO Sys_GroupFuncRight (CompanyCode, "
                                                             "UserGroupNo, FuncNodeNo, ObjectName, FuncItems) VALUES "
                                                             "('LUMO', 44, '0601', 'menuCust_JZ', 'Open')")}}));
    // A right given back counts at once too.
    cashier->call(op::Checkout, settle);
    QCOMPARE(file().queryValue(QStringLiteral("SELECT Status FROM CY_KDZB WHERE DJBH = 'TS0200'")).toString(),
             QStringLiteral("已结账单"));
    // A deleted user's sessions end, each at its next call.
    auto another = signIn(QStringLiteral("C2"));
    // Both of C2's sessions are open when the user row is deleted.
    m_sys->call(op::Execute, args({{key::Sql, QStringLiteral("DELETE FROM AppUser WHERE ID = 44")}}));
    // TS0200 is settled by now, so NotSignedIn, and not the repeat-checkout message, shows the
    // session is checked before the bill.
    QCOMPARE(refusalOf(*cashier, op::Checkout, settle).code(), error::NotSignedIn);
    QCOMPARE(refusalOf(*another, op::Execute, args({{key::Sql, QStringLiteral("SELECT 1")}})).code(),
             error::NotSignedIn);
}

void TestBooks::theJournalRecordsWhoDidWhatAndAChangedEntryIsFound()
{
    auto cashier = signIn(QStringLiteral("C1"));
    // The bill is opened by the cashier, so its batch is journaled under C1.
    openBill(*cashier, QStringLiteral("TS0300"), 12);
    // Settled as free: 2 × 12 = 24 due and nothing received.
    cashier->call(op::Checkout, args({{key::BillNo, QStringLiteral("TS0300")},
                                      {key::SettleAs, lumo::protocol::settleas::Free},
                                      {key::Due, 24},
                                      {key::Received, 0}}));
    engine::Connection db = file();
    // The checkout: who, from where, what, and the bill's row before and after.
    engine::Statement entry = db.prepare(QStringLiteral(
        "SELECT UserCode, Peer, Action, Tables, Rows FROM AppJournal WHERE Statement LIKE '%TS0300%' ORDER BY ID"));
    // Ordered by ID, the first entry naming TS0300 is the batch from openBill, and the second is
    // the checkout.
    QVERIFY(entry.step());
    QCOMPARE(entry.value(0).toString(), QStringLiteral("C1"));
    QCOMPARE(entry.value(2).toString(), op::ExecuteBatch);
    QVERIFY(entry.value(3).toString().contains(QStringLiteral("CY_KDZB")));
    QVERIFY(entry.step());
    QCOMPARE(entry.value(2).toString(), QStringLiteral("结账"));
    QCOMPARE(entry.value(1).toString(), QStringLiteral("127.0.0.1"));
    // An update keeps what it changed: the state was empty and is 免费账单 now.
    QVERIFY(entry.value(4).toString().contains(
        QStringLiteral("{\"table\":\"CY_KDZB\",\"key\":{\"DJBH\":\"TS0300\"},\"old\":{")));
    QVERIFY(entry.value(4).toString().contains(QStringLiteral("\"Status\":\"免费账单\"")));
    // Replacing it with an empty Statement drops the open query before the same connection changes
    // AppJournal below.
    entry = engine::Statement();

    // The waiter cannot read it; the administrator can.
    auto waiter = signIn(QStringLiteral("W1"));
    // W1 tries to read the journal through a plain Open.
    const ServerError hidden = refusalOf(*waiter, op::Open,
                                         args({{key::Provider, QStringLiteral("pTmp")},
                                               {key::CommandText, QStringLiteral("SELECT * FROM AppJournal")}}));
    QCOMPARE(hidden.message(), QStringLiteral("没有“操作日志”权限，不能查看 AppJournal"));
    // The administrator reads it through a session; setup and earlier tests leave more than five
    // entries.
    QVERIFY(lumo::test::queryRows(*m_sys, QStringLiteral("SELECT count(*) FROM AppJournal"))
                .at(0)
                .toArray()
                .at(0)
                .toInteger() > 5);

    // An untouched journal verifies with no bad ID.
    QVERIFY(!lumo::server::session::verifyJournal(db).firstBadId);
    const qint64 changed =
        db.queryValue(QStringLiteral("SELECT max(ID) FROM AppJournal WHERE Action = '结账'")).toLongLong();
    // Edited offline with a database tool: the chain breaks at that entry, for the program's own check.
    db.execute(QStringLiteral("UPDATE AppJournal SET UserCode = 'SYS' WHERE ID = ?"), {changed});
    // changes() confirms the direct edit hit exactly one row, since the file connection bypasses
    // the server's rules.
    QCOMPARE(db.queryValue(QStringLiteral("SELECT changes()")).toInt(), 1);
    const auto check = lumo::server::session::verifyJournal(db);
    // value_or(0) turns a journal that still verifies into 0, which cannot equal the changed ID.
    QCOMPARE(check.firstBadId.value_or(0), changed);

    QProcess verify;
    // The server binary checks the same data folder on its own and must exit with 1 and name the
    // changed entry on standard error.
    verify.start(QStringLiteral(LUMO_SERVER_BINARY), {QStringLiteral("--verify-journal"), m_server->dataFolder()});
    // Allows up to 60 seconds for the process to finish.
    QVERIFY(verify.waitForFinished(60000));
    QCOMPARE(verify.exitCode(), 1);
    QVERIFY(QString::fromUtf8(verify.readAllStandardError())
                .contains(QStringLiteral("entry %1 does not verify").arg(changed)));
}

void TestBooks::oneHugeWriteIsRefusedBeforeItsJournalTakesTheMemory()
{
    // The rows a statement changes are noted in memory until it commits: one statement over
    // tens of thousands of rows is refused at the reply's bound (scaled down here).
    lumo::test::TestServer server(true, [](lumo::server::app::Server& s) {
        // A private server with a reply bound of 256 × 1024 = 262144 bytes, so the test need not
        // write tens of thousands of rows' worth of journal.
        lumo::server::session::SessionLimits limits;
        limits.replyBytes = 256 * 1024;
        s.setLimits(limits);
    });
    auto client = server.signIn();
    // Counts lines through the administrator session.
    const auto lines = [&] {
        return lumo::test::queryRows(*client, QStringLiteral("SELECT count(*) FROM CY_KD"))
            .at(0)
            .toArray()
            .at(0)
            .toInteger();
    };
    const qint64 before = lines();
    // The recursive CTE yields 20000 numbers, so this one statement would insert 20000 lines and
    // go past the lowered bound.
    const ServerError refused = refusalOf(
        *client, op::Execute,
        args({{key::Sql,
               QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                              "INSERT INTO CY_KD (DJBH, HPID, SL, DJ, NSL, CTBH) SELECT 'TS9000', 1, 1, 1, 1, "
                              "'A01' FROM n")}}));
    QCOMPARE(refused.message(), QStringLiteral("本次修改的数据太多，操作日志记不下，数据没有改动；请分批修改"));
    // The count is unchanged, so the refused statement added none of its rows.
    QCOMPARE(lines(), before);
    // A write of a usual size goes on in the same session.
    client->call(op::Execute, args({{key::Sql, QStringLiteral("INSERT INTO CY_KD (DJBH, HPID, SL, DJ, NSL, CTBH) "
                                                              "VALUES ('TS9000', 1, 1, 1, 1, 'A01')")}}));
    QCOMPARE(lines(), before + 1);
}

// Builds main for a test run without a GUI and runs the slots in declaration order.
QTEST_GUILESS_MAIN(TestBooks)
#include "test_books.moc"
