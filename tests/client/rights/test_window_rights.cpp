/*
 * Tests TSystemFunctionRight against a TestServer. initTestCase seeds rights rows for groups 7 to
 * 10 through an admin session, then opens a second session in a TData that each test queries
 * through. Every test builds its own TSystemFunctionRight, so no rights state carries from one
 * test to the next. cleanupTestCase releases the data connection before it stops the server.
 */
#include "test_server.h"

#include "client/rights/system_function_right.h"
#include "client/session/data_helpers.h"
#include "client/session/tdata.h"

#include <QtTest>

using namespace lumo::client;

// The operations a document window allows come from the rights rows of the user's groups for
// that window.
class TestWindowRights : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_server = std::make_unique<lumo::test::TestServer>();
        auto admin = m_server->signIn();
        // Groups 7 and 8 hold different items for frmBill, and group 9 holds only Print there.
        // Group 9's frmOther row and group 10's Auditing10 row give the data rows below their edge
        // cases.
        for (const char* sql : {
                 "insert into Sys_GroupFuncRight values ('LUMO', 7, '9001', 'frmBill', 'Insert,Auditing1,Print', "
                 "'2024-01-01')",
                 "insert into Sys_GroupFuncRight values ('LUMO', 8, '9001', 'frmBill', 'Delete,Auditing2,UnAudit', "
                 "'2024-01-01')",
                 "insert into Sys_GroupFuncRight values ('LUMO', 9, '9001', 'frmBill', 'Print', '2024-01-01')",
                 "insert into Sys_GroupFuncRight values ('LUMO', 9, '9002', 'frmOther', 'Insert,Delete,Auditing1', "
                 "'2024-01-01')",
                 "insert into Sys_GroupFuncRight values ('LUMO', 10, '9001', 'frmBill', 'Auditing10,Auditing2', "
                 "'2024-01-01')",
             })
            admin->call(QStringLiteral("Execute"), lumo::test::args({{QStringLiteral("sql"), QString::fromUtf8(sql)}}));
        // A session of its own, apart from the admin one, which ends when initTestCase returns.
        m_data = std::make_unique<TData>();
        m_data->setConnection(m_server->signIn());
    }

    void cleanupTestCase()
    {
        // The connection goes first, so its session is closed while the server still runs.
        m_data.reset();
        m_server.reset();
    }

    void departmentNamesAreQuotedForSql()
    {
        // The doubled apostrophe stores one quote in the name, so the value must be escaped again
        // on the way out.
        m_data->cn().call(
            QStringLiteral("Execute"),
            lumo::test::args({{QStringLiteral("sql"), QStringLiteral("insert into BM (ID, MC, ParentCode) values "
                                                                     "(901, 'O''Neil厨房', 1)")}}));
        TSystemFunctionRight rights;
        const QString names = rights.CollectDepartmentValues(QStringLiteral("901"), QStringLiteral("MC"),
                                                             QStringLiteral(" select ID, ParentCode,MC  from bm"));
        // Quoted, with the inner quote doubled, so the text can stand inside an IN list.
        QCOMPARE(names, QStringLiteral("'O''Neil厨房'"));
        // The list runs as SQL as it stands.
        QCOMPARE(QueryValue(QStringLiteral("select count(*) from BM where MC in (%1)").arg(names)).toInt(), 1);
    }

    void loadWindowRights_data()
    {
        QTest::addColumn<QString>("groups");
        // Names follow the fixed order the test reads the flags in, joined by commas; no right at
        // all gives an empty string.
        QTest::addColumn<QString>("granted"); // of Insert, Delete, Audit, UnAudit, Print
        QTest::addColumn<QStringList>("levels");
        QTest::newRow("one group") << "(7)"
                                   << "Insert,Audit,Print" << QStringList{QStringLiteral("1")};
        // The two groups' items are joined, and their audit levels are listed in group order.
        QTest::newRow("two groups with different items")
            << "(7,8)"
            << "Insert,Delete,Audit,UnAudit,Print" << QStringList{QStringLiteral("1"), QStringLiteral("2")};
        QTest::newRow("two groups, one adds nothing new") << "(9,7)"
                                                          << "Insert,Audit,Print" << QStringList{QStringLiteral("1")};
        // Rights of another window, and audit levels of the window shown before, do not count.
        QTest::newRow("group without audit on this window") << "(9)"
                                                            << "Print" << QStringList();
        QTest::newRow("group without a row for the window") << "(3)" << QString() << QStringList();
        // Each level is the whole number after "Auditing", kept in the order the row lists them,
        // so 10 comes before 2.
        QTest::newRow("tenth step is 10, not 0") << "(10)"
                                                 << "Audit" << QStringList{QStringLiteral("10"), QStringLiteral("2")};
    }

    void loadWindowRights()
    {
        QFETCH(QString, groups);
        QFETCH(QString, granted);
        QFETCH(QStringList, levels);
        TSystemFunctionRight rights;
        // This level must be gone afterwards, because loading replaces the list rather than adding
        // to it.
        rights.AllowedAuditLevels = {QStringLiteral("3")}; // left by an earlier window
        rights.LoadWindowRights(groups, QStringLiteral("CASH"), m_data->Tmp(), QStringLiteral("frmBill"));
        QStringList actual;
        for (const auto& [name, flag] : {std::pair{"Insert", rights.CanInsert}, std::pair{"Delete", rights.CanDelete},
                                         std::pair{"Audit", rights.CanAudit}, std::pair{"UnAudit", rights.CanUnAudit},
                                         std::pair{"Print", rights.CanPrint}}) {
            if (flag)
                actual.append(QString::fromLatin1(name));
        }
        QCOMPARE(actual.join(QLatin1Char(',')), granted);
        QCOMPARE(rights.AllowedAuditLevels, levels);
    }

private:
    std::unique_ptr<lumo::test::TestServer> m_server;
    std::unique_ptr<TData> m_data;
};

QTEST_MAIN(TestWindowRights)
#include "test_window_rights.moc"
