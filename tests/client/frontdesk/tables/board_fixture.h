#pragma once

#include "test_server.h"

#include "client/session/tdata.h"

#include <memory>

// A signed-in data module on a server whose rooms and tables are replaced by a small set:
//   大厅 (1): A01 空闲, A02 占用 (bill CY1, main), A03 占用 (CY1), A04 预订, A05 "维修" (no known state)
//   包厢 (2): B01 占用 (CY2, main), B02 空闲, B03 占用 (CY1: a partner of A02 in another room)
// CY1 has two lines at A02 and one at A03.
struct BoardFixture {
    BoardFixture();
    ~BoardFixture();

    // Puts the rooms and tables back as listed above.
    void reset();
    qint64 tableId(const QString& bh) const;
    QString queryText(const QString& sql, const QVariantList& params = {}) const;

    std::unique_ptr<lumo::test::TestServer> server;
    std::unique_ptr<lumo::client::TData> data;
};
