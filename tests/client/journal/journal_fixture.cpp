/*
 * Builds the journal fixture by starting a test server and writing one extra user plus six
 * AppJournal rows straight into the account database as a single SQL script, before a data module
 * signs in. Times, users, actions and table lists are fixed so that query tests can expect exact
 * ids. PrevHash and Hash are written empty.
 */
#include "journal_fixture.h"

using namespace lumo::client;

// Two statements, each with its bound values on its own line. Used as entry 2's Statement.
const QString JournalFixture::kTwoLineStatement =
    QStringLiteral("insert into CY_KDZB (DJBH, CTBH) values (?, ?) ['CY0001', 'A01']\n"
                   "update CY_HouseTable set Status = ? where BH = ? ['占用', 'A01']");

// Three row changes: a changed header, an inserted line with a null column, and a deleted VIP row.
// Used as entry 3's Rows and by the row-change text test.
const QString JournalFixture::kCheckoutRows = QStringLiteral(
    R"([{"table":"CY_KDZB","key":{"DJBH":"CY0001"},"old":{"JE":100,"Status":""},"new":{"JE":100,"Status":"已结账单"}},)"
    R"({"table":"CY_KD","key":{"ID":9},"old":null,"new":{"BZ":null,"DJBH":"CY0001","SL":2}},)"
    R"({"table":"VIP","key":{"ID":3},"old":{"iBPile":10},"new":null}])");

namespace {

QString quoted(const QString& text)
{
    // Doubles every single quote inside the text so it can sit in the script as an SQL literal.
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

} // namespace

JournalFixture::JournalFixture()
    : m_server(std::make_unique<lumo::test::TestServer>())
    , m_data(std::make_unique<TData>())
{
    struct Entry {
        const char* at;
        const char* user;
        const char* name;
        const char* action;
        const char* tables;
        QString statement;
        QString rows;
    };
    const Entry entries[] = {
        {"2026-02-28 18:00:00",
         "SYS",
         "系统管理员",
         "ExecuteBatch",
         "CY_KDZB",
         QStringLiteral("delete from CY_KDZB"),
         {}},
        {"2026-03-01 09:00:00", "SYS", "系统管理员", "ExecuteBatch", "CY_KDZB,CY_HouseTable", kTwoLineStatement, {}},
        {"2026-03-01 23:59:59", "CASH", "收银员", "结账", "CY_KDZB,CY_KD,VIP",
         QStringLiteral("{\"billNo\":\"CY0001\",\"paid\":100}"), kCheckoutRows},
        {"2026-03-02 00:00:00", "CASH", "收银员", "Apply pCY_KD", "CY_KD", QStringLiteral("insert CY_KD"), {}},
        {"2026-03-03 08:00:00", "SYS", "系统管理员", "Apply pHP", "HP", QStringLiteral("update HP"), {}},
        {"2026-03-03 12:00:00", "SYS", "系统管理员", "审核", "CY9KD", QStringLiteral("audit"), {}},
    };
    QString script = QStringLiteral("insert into AppUser (ID, uCode, uName, gID, gName) values "
                                    "(50, 'CASH', '收银员', '', '');\n");
    // Ids count from 1 in array order, matching the table in JournalFixture's class comment. The
    // peer's port is built from the id as well.
    int id = 0;
    for (const Entry& e : entries) {
        ++id;
        script += QStringLiteral("insert into AppJournal (ID, At, AccountNo, UserCode, UserName, Peer, Action, Tables, "
                                 "Statement, Rows, PrevHash, Hash) values (%1, '%2', '001', '%3', '%4', "
                                 "'127.0.0.1:4%1', '%5', '%6', %7, %8, '', '');\n")
                      .arg(id)
                      .arg(QLatin1String(e.at), QLatin1String(e.user), QString::fromUtf8(e.name),
                           QString::fromUtf8(e.action), QLatin1String(e.tables), quoted(e.statement), quoted(e.rows));
    }
    // Written before signIn, so the journal rows already exist when the data module connects.
    lumo::test::runOnAccountDatabase(m_server->dataFolder(), script);
    m_data->setConnection(m_server->signIn());
}

JournalFixture::~JournalFixture() = default;
