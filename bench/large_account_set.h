#pragma once

#include "test_server.h"

#include <QString>

#include <memory>

// A large account set behind an in-process server: 100,000 goods in eight categories and
// 125,000 bills of eight lines each (1,000,000 lines) spread over 2025; every tenth bill is on
// account. Built once per process.
struct LargeAccountSet {
    LargeAccountSet();

    std::unique_ptr<lumo::test::TestServer> server;
    std::unique_ptr<lumo::client::ServerConnection> client;
    QString database;
    QString from; // a month: June 2025
    QString to;
};

LargeAccountSet& largeAccountSet();

inline constexpr int kLargeGoods = 100000;
inline constexpr int kLargeBills = 125000;
inline constexpr int kLargeLinesPerBill = 8;
