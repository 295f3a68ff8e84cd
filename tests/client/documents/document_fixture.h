#pragma once

#include "test_server.h"

#include "client/documents/store/document_store.h"
#include "client/session/tdata.h"

#include <QVariant>

#include <memory>

// The demo account set (which has supplier 1, customer 1, settlement method 1 and account 1)
// with what the other document kinds name: a second warehouse, an other-stock-change type and a
// cost category.
class DocumentFixture {
public:
    DocumentFixture();
    ~DocumentFixture();

    lumo::client::TData& data() { return *m_data; }
    lumo::client::ServerConnection& cn() { return m_data->cn(); }
    lumo::test::TestServer& server() { return *m_server; }

    // A draft of `kind` dated `date` whose header names everything the kind requires, with one
    // line per quantity (goods `goodsId`, price `price`).
    static lumo::client::documents::Document draft(const lumo::client::documents::DocumentKind& kind,
                                                   const QList<double>& quantities, double price = 10.0,
                                                   int goodsId = 1, const QString& date = kDate);
    lumo::client::documents::SavedDocument save(const QString& kindKey, const QList<double>& quantities,
                                                double price = 10.0, int goodsId = 1);
    void run(const QString& sql, const QVariantList& params = {});
    void setCompany(int auditLevels, bool forbidNegativeStock);

    QVariant value(const QString& sql, const QVariantList& params = {});
    double number(const QString& sql, const QVariantList& params = {}) { return value(sql, params).toDouble(); }
    int count(const QString& sql, const QVariantList& params = {}) { return value(sql, params).toInt(); }

    static inline const QString kDate = QStringLiteral("2024-05-10");

private:
    std::unique_ptr<lumo::test::TestServer> m_server;
    std::unique_ptr<lumo::client::TData> m_data;
};
