#pragma once

#include "test_server.h"

#include "client/session/tdata.h"

#include <memory>

// A demo account set with journal entries of known days, users and tables written straight into
// its file (the server writes the journal; no client may), and a data module signed in as SYS.
//   ID  At                   User  Action        Tables
//   1   2026-02-28 18:00:00  SYS   ExecuteBatch  CY_KDZB            (before March)
//   2   2026-03-01 09:00:00  SYS   ExecuteBatch  CY_KDZB,CY_HouseTable  a statement of two lines
//   3   2026-03-01 23:59:59  CASH  结账          CY_KDZB,CY_KD,VIP  row changes of three rows
//   4   2026-03-02 00:00:00  CASH  Apply pCY_KD  CY_KD
//   5   2026-03-03 08:00:00  SYS   Apply pHP     HP
//   6   2026-03-03 12:00:00  SYS   审核          CY9KD              (a name "_" would match)
// The user CASH (收银员) exists besides SYS.
class JournalFixture {
public:
    JournalFixture();
    ~JournalFixture();

    lumo::client::TData& data() { return *m_data; }
    lumo::test::TestServer& server() { return *m_server; }

    static const QString kTwoLineStatement;
    static const QString kCheckoutRows;

private:
    std::unique_ptr<lumo::test::TestServer> m_server;
    std::unique_ptr<lumo::client::TData> m_data;
};
