/*
 * Starts a TestServer, signs a TData in to it, and offers helpers that open a bill over tables,
 * add lines to it, and read single values back through parameterised queries.
 */
#include "bill_fixture.h"

#include "client/frontdesk/tables/store/bill_opening.h"
#include "client/session/server_connection.h"

#include <QCborArray>

using namespace lumo::client;

// m_server is declared before m_data, so the server exists before signIn is called.
BillFixture::BillFixture()
    : m_server(std::make_unique<lumo::test::TestServer>())
    , m_data(std::make_unique<TData>())
{
    m_data->setConnection(m_server->signIn());
}

BillFixture::~BillFixture() = default;

QString BillFixture::openBill(const QStringList& tables)
{
    BillOpening opening;
    // The bill number is derived from the server's time, the same time that stamps the opening.
    opening.openedAt = m_data->GetServerDateTime();
    opening.billNo = newBillNumber(cn(), opening.openedAt);
    // The first table in the list leads the bill, so the list must not be empty.
    opening.mainTable = tables.first();
    opening.tables = tables;
    opening.operatorName = QStringLiteral("管理员");
    lumo::client::openBill(cn(), opening);
    return opening.billNo;
}

void BillFixture::addLine(const QString& billNo, const QString& table, double price, double quantity, int goodsId)
{
    // NSL is always 1, and RQ takes the server's current time.
    runBatch(cn(),
             {{QStringLiteral("INSERT INTO CY_KD (DJBH, CTBH, RQ, HPID, SL, DJ, NSL) VALUES (?, ?, ?, ?, ?, ?, 1)"),
               {billNo, table, m_data->GetServerDateTime(), goodsId, quantity, price}}});
}

QVariant BillFixture::value(const QString& sql, const QVariantList& params)
{
    QCborArray wire;
    for (const QVariant& p : params)
        wire.append(QCborValue::fromVariant(p));
    const QCborArray rows = lumo::test::queryRows(cn(), sql, wire);
    // Returns the first column of the first row, or a null QVariant when there are no rows; text
    // and number then give an empty string or 0.
    return rows.isEmpty() ? QVariant() : rows.at(0).toArray().at(0).toVariant();
}

QString BillFixture::tableStatus(const QString& table)
{
    return text(QStringLiteral("select Status from CY_HouseTable where BH = ?"), {table});
}

double BillFixture::memberPoints(const QString& name)
{
    return number(QStringLiteral("select iBPile from VIP where VIPName = ?"), {name});
}
