/*
 * Builds a signed-in data module on a fresh test server and rewrites the server's rooms, tables
 * and bill lines to a small fixed board, so board tests start from known rows. The constructor
 * signs in and then calls reset, which a test may call again to restore the board. tableId and
 * queryText read single values back through the shared query helper.
 */
#include "board_fixture.h"

#include "client/session/data_helpers.h"

#include <QtTest>

using namespace lumo::client;

BoardFixture::BoardFixture()
    : server(std::make_unique<lumo::test::TestServer>())
    , data(std::make_unique<TData>())
{
    data->setConnection(server->signIn());
    // reset comes after setConnection, so the board is rewritten only once the data module is
    // signed in.
    reset();
}

// Defaulted here; members are destroyed in reverse order of declaration, so the data module goes
// before the server it signed in to.
BoardFixture::~BoardFixture() = default;

void BoardFixture::reset()
{
    // Any failed statement stops the whole run through qFatal, because later checks against a
    // half-written board would mislead.
    const auto run = [](const QString& sql, const QVariantList& params = {}) {
        if (!ExecSQL(sql, params))
            qFatal("fixture statement failed: %s", qPrintable(sql));
    };
    // Tables are deleted before the rooms they point to through HouseID.
    run(QStringLiteral("delete from CY_HouseTable"));
    run(QStringLiteral("delete from CY_House"));
    // In LIKE, '_' matches exactly one character, so only lines of three-character bills such as
    // CY1 and CY2 go; longer bill numbers keep theirs.
    run(QStringLiteral("delete from CY_KD where DJBH like 'CY_'"));
    run(QStringLiteral("insert into CY_House (ID, MC, ParentCode) values (1, '大厅', 0), (2, '包厢', 0)"));
    const struct {
        int id;
        int house;
        const char* bh;
        const char* status;
        const char* bill;
        const char* master;
    } tables[] = {
        {1, 1, "A01", "空闲", "", ""}, {2, 1, "A02", "占用", "CY1", "A02"}, {3, 1, "A03", "占用", "CY1", "A02"},
        {4, 1, "A04", "预订", "", ""}, {5, 1, "A05", "维修", "", ""},       {6, 2, "B01", "占用", "CY2", "B01"},
        {7, 2, "B02", "空闲", "", ""}, {8, 2, "B03", "占用", "CY1", "A02"},
    };
    for (const auto& t : tables) {
        // LowAmount and SL are the same for every table; the varying fields are bound as
        // parameters.
        run(QStringLiteral("insert into CY_HouseTable (ID, HouseID, BH, Status, LowAmount, SL, DJBH, MasterBH) "
                           "values (?, ?, ?, ?, 0, 4, ?, ?)"),
            {t.id, t.house, QString::fromUtf8(t.bh), QString::fromUtf8(t.status), QString::fromUtf8(t.bill),
             QString::fromUtf8(t.master)});
    }
    run(QStringLiteral("insert into CY_KD (DJBH, HH, RQ, HPID, SL, DJ, NSL, CTBH) values "
                       "('CY1', 1, '2024-03-01 18:00:00', 1, 2, 10, 1, 'A02'), "
                       "('CY1', 2, '2024-03-01 18:05:00', 2, 1, 30, 0.5, 'A02'), "
                       "('CY1', 3, '2024-03-01 18:10:00', 3, 1, 8, 1, 'A03')"));
}

qint64 BoardFixture::tableId(const QString& bh) const
{
    return QueryValue(QStringLiteral("select ID from CY_HouseTable where BH = ?"), {bh}).toLongLong();
}

QString BoardFixture::queryText(const QString& sql, const QVariantList& params) const
{
    return QueryValue(sql, params).toString();
}
