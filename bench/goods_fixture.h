#pragma once

#include "test_server.h"

#include <memory>

// A demo data folder served in-process whose account set 001 holds BenchGoods, a goods-like
// table of 100,000 rows, and a signed-in client session.
struct GoodsFixture {
    static constexpr int Rows = 100000;
    static const QString Query; // every row of BenchGoods in ID order

    std::unique_ptr<lumo::test::TestServer> server;
    std::unique_ptr<lumo::client::ServerConnection> client;
    QString database;

    GoodsFixture();
    static GoodsFixture& instance();
};
