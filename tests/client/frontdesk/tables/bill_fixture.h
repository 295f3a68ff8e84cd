#pragma once

#include "test_server.h"

#include "client/session/tdata.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

// A demo account set behind a real server, a data module signed in to it, and short ways to
// put a bill on the tables and read the rows back.
class BillFixture {
public:
    BillFixture();
    ~BillFixture();

    lumo::client::TData& data() { return *m_data; }
    lumo::client::ServerConnection& cn() { return m_data->cn(); }
    lumo::test::TestServer& server() { return *m_server; }

    // Opens a bill over the tables (the first leads) and returns its number.
    QString openBill(const QStringList& tables);
    // A line of `price` × `quantity` at full price served to `table`.
    void addLine(const QString& billNo, const QString& table, double price, double quantity = 1, int goodsId = 1);

    QVariant value(const QString& sql, const QVariantList& params = {});
    QString text(const QString& sql, const QVariantList& params = {}) { return value(sql, params).toString(); }
    double number(const QString& sql, const QVariantList& params = {}) { return value(sql, params).toDouble(); }
    QString tableStatus(const QString& table);
    double memberPoints(const QString& name);

private:
    std::unique_ptr<lumo::test::TestServer> m_server;
    std::unique_ptr<lumo::client::TData> m_data;
};
