/*
 * Builds a signed-in client over a fresh test server, adds the rows the demo data lacks, and
 * offers helpers to draft, save and query documents. Every SQL call goes through the TData
 * connection taken from m_server at construction. Members are destroyed in reverse declaration
 * order, so m_data goes before m_server. draft is static and reads only the kind's description, so
 * a test can build and alter a document before saving it itself.
 */
#include "document_fixture.h"

#include "client/session/batch.h"
#include "client/session/server_connection.h"

#include <QCborArray>

using namespace lumo::client;
using namespace lumo::client::documents;

DocumentFixture::DocumentFixture()
    : m_server(std::make_unique<lumo::test::TestServer>())
    , m_data(std::make_unique<TData>())
{
    // The connection has to be set before the first run call, because run reaches the server
    // through cn().
    m_data->setConnection(m_server->signIn());
    // These IDs match what draft names: DRCID 2 in the header, QTKCBDLXID 1, and SRZCLBID 1 on
    // category lines.
    run(QStringLiteral("INSERT INTO CK (ID, XH, MC) VALUES (2, 2, '二号仓')"));
    run(QStringLiteral("INSERT INTO QTKCBDLX (ID, MC, RKL) VALUES (1, '盘盈', 1)"));
    run(QStringLiteral("INSERT INTO SRZCLB (ID, BH, MC, SRL) VALUES (1, '01', '水电费', 0)"));
}

// Defined here, the defaulted destructor resets m_data before m_server.
DocumentFixture::~DocumentFixture() = default;

Document DocumentFixture::draft(const DocumentKind& kind, const QList<double>& quantities, double price, int goodsId,
                                const QString& date)
{
    Document document;
    document.master.insert(QStringLiteral("RQ"), date);
    document.master.insert(QStringLiteral("CZY"), QStringLiteral("管理员"));
    const QVariantMap headerValues{
        {QStringLiteral("GYSID"), 1},
        {QStringLiteral("KHID"), 1},
        {QStringLiteral("CKID"), 1},
        {QStringLiteral("DCCID"), 1},
        {QStringLiteral("DRCID"), 2},
        {QStringLiteral("YWY"), QStringLiteral("张三")},
        {QStringLiteral("JSR"), QStringLiteral("李四")},
        {QStringLiteral("QTKCBDLXID"), 1},
    };
    // Only the columns the kind lists as required are written. A required column that headerValues
    // lacks gets an invalid QVariant.
    for (const RequiredField& field : kind.required)
        document.master.insert(field.column, headerValues.value(field.column));
    // When a settlement amount is required, the draft gets method 1, account 1 and the amount set
    // to price. So a kind that requires a settlement, drafted with no quantities at 45, is a
    // settlement of 45 with no lines.
    if (kind.settlement && kind.settlement->amountRequired) {
        document.master.insert(QStringLiteral("SFKFSID"), 1);
        document.master.insert(QStringLiteral("ZHID"), 1);
        document.master.insert(kind.settlement->amountColumn, price);
    }
    // There is one line per entry of quantities, so an empty list gives a document with no lines.
    for (double quantity : quantities) {
        QVariantMap line;
        if (kind.lineKey == QLatin1String("HPID")) {
            line = {{QStringLiteral("HPID"), goodsId},
                    {QStringLiteral("SL"), quantity},
                    {QStringLiteral("DJ"), price},
                    {QStringLiteral("aBH"), QStringLiteral("ignored")}};
            // NSL is added only when the kind's lineAmount mentions it. At 0 it leaves the amount
            // at SL times DJ.
            if (kind.lineAmount.contains(QLatin1String("NSL")))
                line.insert(QStringLiteral("NSL"), 0);
            // Only the KCPDZB master table gets KCSL 0 on each line.
            if (kind.masterTable == QLatin1String("KCPDZB"))
                line.insert(QStringLiteral("KCSL"), 0);
        } else if (kind.lineKey == QLatin1String("SRZCLBID")) {
            // Category lines carry just an amount. For example, quantities {1, 2, 3} at 10 give JE
            // 10, 20 and 30, which total 60.
            line = {{QStringLiteral("SRZCLBID"), 1}, {QStringLiteral("JE"), quantity * price}};
        } else {
            // Every other line key gets a line against DDID 1 with JE = quantity × price and FKJE
            // 0.
            line = {{QStringLiteral("DDID"), 1}, {QStringLiteral("JE"), quantity * price}, {QStringLiteral("FKJE"), 0}};
        }
        document.lines.append(line);
    }
    return document;
}

// Looks the kind up by key and saves a default draft on the fixture's own connection, dated kDate.
SavedDocument DocumentFixture::save(const QString& kindKey, const QList<double>& quantities, double price, int goodsId)
{
    const DocumentKind& kind = documentKind(kindKey);
    return saveDocument(cn(), kind, draft(kind, quantities, price, goodsId));
}

void DocumentFixture::run(const QString& sql, const QVariantList& params)
{
    // Sends the statement as a batch of one.
    executeBatch(cn(), {{sql, params}});
}

void DocumentFixture::setCompany(int auditLevels, bool forbidNegativeStock)
{
    // Has no WHERE clause, so every CompanyInfo row is updated. The boolean is stored as 1 or 0.
    run(QStringLiteral("UPDATE CompanyInfo SET fAuditNum = ?, fIsFSCK = ?"),
        {auditLevels, forbidNegativeStock ? 1 : 0});
}

QVariant DocumentFixture::value(const QString& sql, const QVariantList& params)
{
    // Parameters are converted to CBOR because queryRows takes them in that form.
    QCborArray wire;
    for (const QVariant& p : params)
        wire.append(QCborValue::fromVariant(p));
    const QCborArray rows = lumo::test::queryRows(cn(), sql, wire);
    // Returns the first column of the first row. With no rows it returns an invalid QVariant,
    // which number() and count() turn into 0.
    return rows.isEmpty() ? QVariant() : rows.at(0).toArray().at(0).toVariant();
}
