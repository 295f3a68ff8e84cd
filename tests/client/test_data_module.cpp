/*
 * Qt Test suite that drives the client data module against a local TestServer: pure text helpers,
 * bill-number drawing, ID assignment with update reconciliation, per-table field rules, display
 * converters, statement helpers, and reconnecting after a dropped link. initTestCase starts one
 * server and signs one TData in; every test shares both. QTest runs the slots in declaration
 * order, and rows one test writes stay in the account database for later tests. cleanup runs after
 * each test, closing every open dataset and clearing the static reconcile prompt so no state or
 * dangling lambda carries over. scratch points a named data-module dataset at any statement so
 * that its field rules apply to chosen rows.
 */
#include "test_server.h"

#include "client/session/batch.h"
#include "client/session/bill_number.h"
#include "client/session/data_helpers.h"
#include "client/session/dataset_error.h"
#include "client/session/tdata.h"
#include "common/protocol.h"

#include <QAbstractItemModelTester>
#include <QSet>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

using namespace lumo::client;
using lumo::test::queryRows;

class TestDataModule : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void textHelpers_data();
    void textHelpers();
    void billNumbersFollowTheCounter();
    void concurrentClientsNeverShareABillNumber();
    void setIdOnlyInInsertAndCollisionsReachTheUser();
    void lineAmountsAndDefaults();
    void displayFormatsAndConverters();
    void statementHelpers();
    void aDroppedConnectionComesBackSignedIn();

private:
    ClientDataSet& scratch(const QString& name, const QString& sql);

    // Members are destroyed in reverse order, so m_data and its connection go before the server
    // they talk to.
    std::unique_ptr<lumo::test::TestServer> m_server;
    std::unique_ptr<TData> m_data;
};

void TestDataModule::initTestCase()
{
    m_server = std::make_unique<lumo::test::TestServer>();
    m_data = std::make_unique<TData>();
    // The signed-in connection is handed to the shared TData; later tests reach it through
    // m_data->cn().
    m_data->setConnection(m_server->signIn());
}

void TestDataModule::cleanup()
{
    // Only active datasets are closed, so a dataset a test never opened is left alone.
    for (const QString& name : m_data->dataSetNames()) {
        if (m_data->dataSet(name).Active())
            m_data->dataSet(name).Close();
    }
    // The prompt is static and may capture a finished test's locals by reference, as the one in
    // setIdOnlyInInsertAndCollisionsReachTheUser does, so it must be cleared here.
    TData::setReconcilePrompt({});
}

// A data-module dataset pointed at a statement, so that its rules run on rows we choose.
ClientDataSet& TestDataModule::scratch(const QString& name, const QString& sql)
{
    ClientDataSet& ds = m_data->dataSet(name);
    // Provider and command text are changed while the dataset is closed so that the Open below
    // fetches rows for the new statement.
    ds.Close();
    ds.SetProviderName(QStringLiteral("pTmp"));
    ds.SetCommandText(sql);
    ds.Open();
    return ds;
}

// Each row names a helper, its input, an optional argument and the expected text; textHelpers
// turns every result into a string so one comparison serves all helpers.
void TestDataModule::textHelpers_data()
{
    QTest::addColumn<QString>("helper");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("expected");
    QTest::newRow("split keeps inner empty") << "SplitString"
                                             << "a,b,,c"
                                             << ","
                                             << "a|b||c";
    // Inner empty pieces survive but a trailing one is dropped: "a,b," gives a and b only.
    QTest::newRow("split drops last empty") << "SplitString"
                                            << "a,b,"
                                            << ","
                                            << "a|b";
    QTest::newRow("split of nothing") << "SplitString"
                                      << ""
                                      << ","
                                      << "<none>";
    QTest::newRow("split without separator") << "SplitString"
                                             << "a,b"
                                             << ""
                                             << "<none>";
    // Every digit run is padded to the width on its own: 12 becomes 0012 and 3 becomes 0003,
    // letters and dashes untouched.
    QTest::newRow("pad every run") << "ZeroPad"
                                   << "X12-3"
                                   << "4"
                                   << "X0012-0003";
    // A run longer than the width keeps its last four digits, so 10000 becomes 0000.
    QTest::newRow("long run keeps its end") << "ZeroPad"
                                            << "CY10000"
                                            << "4"
                                            << "CY0000";
    QTest::newRow("pad number") << "PadNumber"
                                << "7"
                                << "4"
                                << "0007";
    QTest::newRow("pad never cuts") << "PadNumber"
                                    << "123456"
                                    << "4"
                                    << "123456";
    // A thousands separator makes the text non-zero, while zero with decimals and empty text both
    // count as zero.
    QTest::newRow("thousands not zero") << "IsZeroText"
                                        << "1,000"
                                        << ""
                                        << "false";
    QTest::newRow("zero with decimals") << "IsZeroText"
                                        << "0.00"
                                        << ""
                                        << "true";
    QTest::newRow("empty is zero") << "IsZeroText"
                                   << ""
                                   << ""
                                   << "true";
    QTest::newRow("doc number digits") << "DocNoNumber"
                                       << "CG2024030015"
                                       << ""
                                       << "2024030015";
    // 2.675 is held in binary just below itself, yet the expected result is 2.68; the next row
    // shows halves round away from zero for negatives too.
    QTest::newRow("round half up past binary noise") << "RoundTo"
                                                     << "2.675"
                                                     << "2"
                                                     << "2.68";
    QTest::newRow("round negative away from zero") << "RoundTo"
                                                   << "-1.005"
                                                   << "2"
                                                   << "-1.01";
    QTest::newRow("round to whole") << "RoundTo"
                                    << "12.5"
                                    << "0"
                                    << "13";
    QTest::newRow("level word") << "NumberWord"
                                << "3"
                                << ""
                                << "三";
    // A value past the supported range comes back as "0" instead of a word.
    QTest::newRow("level word out of range") << "NumberWord"
                                             << "10"
                                             << ""
                                             << "0";
}

void TestDataModule::textHelpers()
{
    QFETCH(QString, helper);
    QFETCH(QString, input);
    QFETCH(QString, argument);
    QFETCH(QString, expected);
    QString actual;
    if (helper == QLatin1String("SplitString")) {
        const auto pieces = SplitString(input, argument);
        // Joining with '|' keeps inner empty pieces visible as "||"; a null result means no list
        // was produced.
        actual = pieces ? pieces->join(QLatin1Char('|')) : QStringLiteral("<none>");
    } else if (helper == QLatin1String("ZeroPad")) {
        actual = ZeroPad(input, argument.toInt());
    } else if (helper == QLatin1String("PadNumber")) {
        // PadNumber takes the width first and the value second, the reverse of the table's
        // columns.
        actual = PadNumber(argument.toInt(), input.toLongLong());
    } else if (helper == QLatin1String("RoundTo")) {
        // Fifteen significant digits print 2.68 rather than a binary tail.
        actual = QString::number(RoundTo(input.toDouble(), argument.toInt()), 'g', 15);
    } else if (helper == QLatin1String("NumberWord")) {
        actual = NumberWord(input);
    } else if (helper == QLatin1String("IsZeroText")) {
        actual = IsZeroText(input) ? QStringLiteral("true") : QStringLiteral("false");
    } else {
        // The last remaining helper, DocNoNumber, returns the digits after the letter prefix as a
        // number.
        actual = QString::number(DocNoNumber(input));
    }
    QCOMPARE(actual, expected);
}

void TestDataModule::billNumbersFollowTheCounter()
{
    ClientDataSet& work = m_data->Tmp();
    // Reads the stored counter for a key built from the table tag plus year and month; -1 means no
    // row exists.
    const auto counter = [this](const QString& key) {
        const QCborArray rows =
            queryRows(m_data->cn(), QStringLiteral("select MaxNo from MaxBillNo where TableName = ?"), {key});
        return rows.isEmpty() ? -1 : rows.at(0).toArray().at(0).toInteger();
    };
    QString number;
    NextBillNo(QStringLiteral("BX"), QStringLiteral("2024-03-15"), QStringLiteral("T1"), &number, false, work);
    // The number is prefix, yyyymm and a four-digit sequence; after issuing 0001 the counter holds
    // 2, the next number to hand out.
    QCOMPARE(number, QStringLiteral("BX2024030001"));
    QCOMPARE(counter(QStringLiteral("T1202403")), 2);

    // A preview shows the next number and leaves the counter alone.
    NextBillNo(QStringLiteral("BX"), QStringLiteral("2024-03-15"), QStringLiteral("T1"), &number, true, work);
    QCOMPARE(number, QStringLiteral("BX2024030002"));
    QCOMPARE(counter(QStringLiteral("T1202403")), 2);

    // A preview of a new month creates its counter at 1, which the next drawing issues.
    NextBillNo(QStringLiteral("BX"), QStringLiteral("2024-04-01"), QStringLiteral("T1"), &number, true, work);
    QCOMPARE(number, QStringLiteral("BX2024040001"));
    QCOMPARE(counter(QStringLiteral("T1202404")), 1);
    NextBillNo(QStringLiteral("BX"), QStringLiteral("2024-04-01"), QStringLiteral("T1"), &number, false, work);
    QCOMPARE(number, QStringLiteral("BX2024040001"));

    // Seeding the T2 counter at 7 makes the next drawing issue exactly 0007.
    QVERIFY(ExecSQL(QStringLiteral("insert into MaxBillNo (TableName, MaxNo) values (?, ?)"),
                    {QStringLiteral("T2202403"), 7}));
    QCOMPARE(nextBillNo(m_data->cn(), QStringLiteral("BX"), QStringLiteral("2024-03-15"), QStringLiteral("T2"), false),
             QStringLiteral("BX2024030007"));
    // A client moves no counter back; a counter of 0 (an old file) is the server's to find.
    QVERIFY(
        !ExecSQL(QStringLiteral("update MaxBillNo set MaxNo = 0 where TableName = ?"), {QStringLiteral("T2202403")}));
    // The client refused to lower the counter, so the account database is written directly to put
    // the old-file value 0 in place.
    lumo::test::runOnAccountDatabase(m_server->dataFolder(),
                                     QStringLiteral("update MaxBillNo set MaxNo = 0 where TableName = 'T2202403'"));
    QCOMPARE(nextBillNo(m_data->cn(), QStringLiteral("X"), QStringLiteral("2024-03-15"), QStringLiteral("T2"), false),
             QStringLiteral("X20240300001"));
    // The 10000th number of a month grows a digit rather than repeating the month's first.
    QVERIFY(ExecSQL(QStringLiteral("update MaxBillNo set MaxNo = 10000 where TableName = ?"),
                    {QStringLiteral("T2202403")}));
    QCOMPARE(nextBillNo(m_data->cn(), QStringLiteral("BX"), QStringLiteral("2024-03-15"), QStringLiteral("T2"), false),
             QStringLiteral("BX20240310000"));
}

void TestDataModule::concurrentClientsNeverShareABillNumber()
{
    // Each worker signs in on its own connection and draws from the same RACE key, so the server
    // alone must keep numbers apart.
    constexpr int PerClient = 100;
    QStringList drawn[2];
    QString failures[2];
    std::vector<std::unique_ptr<QThread>> threads;
    for (int c = 0; c < 2; ++c) {
        // Workers cannot use QTest macros, so each records its error text and numbers only in its
        // own array slot, which needs no lock; the main thread checks them after wait.
        threads.emplace_back(QThread::create([this, c, &drawn, &failures] {
            try {
                auto connection = m_server->signIn();
                for (int i = 0; i < PerClient; ++i)
                    drawn[c].append(nextBillNo(*connection, QStringLiteral("CY"), QStringLiteral("2024-05-02"),
                                               QStringLiteral("RACE"), false));
            } catch (const std::exception& error) {
                failures[c] = QString::fromUtf8(error.what());
            }
        }));
    }
    for (auto& thread : threads)
        thread->start();
    for (auto& thread : threads)
        QVERIFY(thread->wait(120000));
    QCOMPARE(failures[0], QString());
    QCOMPARE(failures[1], QString());
    const QSet<QString> distinct(drawn[0].begin(), drawn[0].end());
    QSet<QString> all = distinct;
    all.unite(QSet<QString>(drawn[1].begin(), drawn[1].end()));
    // 200 distinct strings across both lists means no number was issued twice, within one client
    // or across both.
    QCOMPARE(all.size(), 2 * PerClient);
    // The range starts at 0001 and reaches 0200, the count of all drawings.
    QVERIFY(all.contains(QStringLiteral("CY2024050001")));
    QVERIFY(all.contains(QStringLiteral("CY2024050200")));
}

void TestDataModule::setIdOnlyInInsertAndCollisionsReachTheUser()
{
    QVERIFY(ExecSQL(QStringLiteral("delete from DQ")));
    // Seeds only IDs that are not positive, so SetID has no positive ID to build on.
    QVERIFY(ExecSQL(QStringLiteral("insert into DQ (ID, MC) values (-5, '负'), (0, '零')")));
    ClientDataSet& mine = m_data->dataSet(QStringLiteral("Dq"));
    mine.SetProviderName(QStringLiteral("pTmp"));
    mine.SetCommandText(QStringLiteral("select * from DQ"));
    mine.Open();
    // The tester checks model signals and indexes stay consistent through edit, append, post and
    // apply.
    QAbstractItemModelTester tester(&mine, QAbstractItemModelTester::FailureReportingMode::QtTest);
    mine.First();
    mine.Edit();
    m_data->SetID(mine);
    // SetID in Edit state leaves the existing ID untouched.
    QCOMPARE(mine.FieldByName(QStringLiteral("ID")).AsInteger(), -5); // edit state: untouched
    mine.Cancel();
    mine.Append();
    m_data->SetID(mine);
    // In insert state SetID assigns 1 because IDs of 0 and below are ignored.
    QCOMPARE(mine.FieldByName(QStringLiteral("ID")).AsInteger(), 1); // IDs of 0 and below do not count

    // Another workstation takes the same ID first.
    QVERIFY(ExecSQL(QStringLiteral("insert into DQ (ID, MC) values (1, '别处')")));
    mine.FieldByName(QStringLiteral("MC")).SetAsString(QStringLiteral("本机"));
    mine.Post();
    QStringList asked;
    // The prompt receives the failing dataset and error, rewrites the ID in newValues to 2 and
    // asks for Correct.
    TData::setReconcilePrompt([&asked](ClientDataSet& ds, ReconcileError& error) {
        asked.append(ds.Name());
        error.newValues[error.indexOf(QStringLiteral("ID"))] = 2;
        return ReconcileAction::Correct;
    });
    // ApplyUpdates(0) returns the error count: the collision counts once and the prompt is asked
    // once, for Dq.
    QCOMPARE(mine.ApplyUpdates(0), 1);
    QCOMPARE(asked, QStringList{QStringLiteral("Dq")});
    // Applying again sends the corrected row and reports no errors; the following query confirms
    // it was stored under ID 2.
    QCOMPARE(mine.ApplyUpdates(0), 0); // corrected ID goes through
    QCOMPARE(QueryValue(QStringLiteral("select MC from DQ where ID = 2")).toString(), QStringLiteral("本机"));

    // Without a prompt the refusal still surfaces as an error.
    TData::setReconcilePrompt({});
    mine.Append();
    mine.FieldByName(QStringLiteral("ID")).SetAsInteger(2);
    mine.Post();
    // With no prompt the collision on ID 2 throws DataSetError instead of returning a count.
    QVERIFY_THROWS_EXCEPTION(DataSetError, mine.ApplyUpdates(0));
    // Discards the pending insert and sets the provider name to pDq before cleanup closes the
    // dataset.
    mine.CancelUpdates();
    mine.SetProviderName(QStringLiteral("pDq"));
}

void TestDataModule::lineAmountsAndDefaults()
{
    // A where 1 = 0 query opens with the table's fields but no rows, so appended rows start from
    // defaults.
    ClientDataSet& cgdd = scratch(QStringLiteral("Cgdd"), QStringLiteral("select * from CGDD where 1 = 0"));
    cgdd.Append();
    cgdd.FieldByName(QStringLiteral("NSL")).SetAsFloat(17);
    cgdd.FieldByName(QStringLiteral("DJ")).SetAsFloat(10);
    cgdd.FieldByName(QStringLiteral("SL")).SetAsFloat(3);
    // The amount includes the rate: 3 × 10 × (1 + 17/100) = 35.1, and the rate displays with a
    // percent sign.
    QCOMPARE(cgdd.FieldByName(QStringLiteral("cJE")).AsFloat(), 35.1);
    QCOMPARE(cgdd.FieldByName(QStringLiteral("NSL")).DisplayText(), QStringLiteral("17%"));
    cgdd.Cancel();

    ClientDataSet& kd = scratch(QStringLiteral("CY_KD"), QStringLiteral("select * from CY_KD where 1 = 0"));
    kd.Append();
    // On this table a new row's NSL defaults to 1 and multiplies the amount: 12.5 × 2 × 1 = 25,
    // and 0 makes the amount 0.
    QCOMPARE(kd.FieldByName(QStringLiteral("NSL")).AsFloat(), 1.0);
    kd.FieldByName(QStringLiteral("DJ")).SetAsFloat(12.5);
    kd.FieldByName(QStringLiteral("SL")).SetAsFloat(2);
    QCOMPARE(kd.FieldByName(QStringLiteral("cJE")).AsFloat(), 25.0);
    kd.FieldByName(QStringLiteral("NSL")).SetAsFloat(0); // given away
    QCOMPARE(kd.FieldByName(QStringLiteral("cJE")).AsFloat(), 0.0);
    kd.Cancel();

    ClientDataSet& leave = scratch(QStringLiteral("Oa_Leave"), QStringLiteral("select * from Oa_Leave where 1 = 0"));
    leave.Append();
    // Leave rows default to the server's date, starting 09:00:00 and ending 17:30:00.
    const QString today = m_data->GetServerDate();
    QCOMPARE(leave.FieldByName(QStringLiteral("F_BillDate")).AsString(), today);
    QCOMPARE(leave.FieldByName(QStringLiteral("F_StartDate")).AsString(), today + QStringLiteral(" 09:00:00"));
    QCOMPARE(leave.FieldByName(QStringLiteral("F_EndDate")).AsString(), today + QStringLiteral(" 17:30:00"));
    leave.Cancel();
}

void TestDataModule::displayFormatsAndConverters()
{
    // Two rows from literals let one statement cover a large amount, a zero, a tiny amount and
    // both YHL values.
    ClientDataSet& ds =
        scratch(QStringLiteral("Zh"), QStringLiteral("select 1234.5 as QCJE, 0.0 as QMJE, 1 as YHL union all "
                                                     "select 0.005, 7, 0"));
    QAbstractItemModelTester tester(&ds, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Reads cells through the item-model interface, the path a view takes, with the column found
    // by field name.
    const auto cell = [&ds](int row, const char* field, int role = Qt::DisplayRole) {
        return ds.data(ds.index(row, ds.FieldIndex(QLatin1String(field))), role).toString();
    };
    // Display text carries thousands separators while the edit role keeps the plain number.
    QCOMPARE(cell(0, "QCJE"), QStringLiteral("1,234.5"));
    QCOMPARE(cell(0, "QCJE", Qt::EditRole), QStringLiteral("1234.5"));
    QCOMPARE(cell(0, "QMJE"), QStringLiteral("0"));
    // 0.005 displays as 0.01, rounded half up to two decimals.
    QCOMPARE(cell(1, "QCJE"), QStringLiteral("0.01"));
    // YHL values 1 and 0 display as two different category words.
    QCOMPARE(cell(0, "YHL"), QStringLiteral("银行存款类"));
    QCOMPARE(cell(1, "YHL"), QStringLiteral("现金类"));
    // Installing ZeroToEmpty as the getter blanks zero amounts and leaves 7 unchanged.
    ds.FieldByName(QStringLiteral("QMJE")).def().onGetText = &TData::ZeroToEmpty;
    QCOMPARE(cell(0, "QMJE"), QString());
    QCOMPARE(cell(1, "QMJE"), QStringLiteral("7"));

    ClientDataSet& menu = scratch(QStringLiteral("AppMenu"), QStringLiteral("select 2 as mLevel, '项目' as mCaption"));
    // A level-2 menu caption is shown behind eight spaces.
    QCOMPARE(menu.FieldByName(QStringLiteral("mCaption")).DisplayText(), QStringLiteral("        项目"));
    ClientDataSet& bill = scratch(QStringLiteral("Cgshzb"), QStringLiteral("select 2 as uFlag union all select 1"));
    // uFlag 2 displays empty while 1 displays a word.
    QCOMPARE(bill.FieldByName(QStringLiteral("uFlag")).DisplayText(), QString());
    bill.Next();
    QCOMPARE(bill.FieldByName(QStringLiteral("uFlag")).DisplayText(), QStringLiteral("审核"));
}

void TestDataModule::statementHelpers()
{
    // A failing statement makes ExecSQL return false rather than throw.
    QVERIFY(!ExecSQL(QStringLiteral("update NoSuchTable set X = 1")));
    // An empty result gives an empty string, and the bound parameter is compared as plain text, so
    // a quote-laden value matches nothing and the count comes back as qint64.
    QCOMPARE(QueryValue(QStringLiteral("select MC from DQ where 1 = 0")), QVariant(QString()));
    QCOMPARE(QueryValue(QStringLiteral("select count(*) from DQ where MC = ?"), {QStringLiteral("x' or '1'='1")}),
             QVariant(qint64(0)));
    QVERIFY(ExecSQL(QStringLiteral("insert into DQ (ID, MC) values (77, ?)"), {QStringLiteral("七十七")}));

    ClientDataSet& target = scratch(QStringLiteral("Dq"), QStringLiteral("select * from DQ where ID = 77"));
    // Result columns fill the semicolon-separated fields in order, and true puts the dataset into
    // Edit first.
    QVERIFY(FillFieldsFromSQL(QStringLiteral("select 'A' || MC, 5 from DQ where ID = ?"), target,
                              QStringLiteral("MC;ParentCode"), true, {77}));
    QCOMPARE(target.State(), DataSetState::Edit);
    QCOMPARE(target.FieldByName(QStringLiteral("MC")).AsString(), QStringLiteral("A七十七"));
    // An empty result returns false and clears the listed fields to empty and 0.
    QVERIFY(!FillFieldsFromSQL(QStringLiteral("select MC, ID from DQ where 1 = 0"), target,
                               QStringLiteral("MC;ParentCode"), true));
    QCOMPARE(target.FieldByName(QStringLiteral("MC")).AsString(), QString());
    QCOMPARE(target.FieldByName(QStringLiteral("ParentCode")).AsInteger(), 0);
    target.Cancel();

    // The pool hands out a free dataset and grows only when all are open.
    ClientDataSet* first = GetTempDataSet();
    QCOMPARE(GetTempDataSet(), first);
    QVERIFY(OpenSQL(*first, QStringLiteral("select 1"), true));
    ClientDataSet* second = GetTempDataSet();
    QVERIFY(second != first);
    // A failing open returns false rather than throwing.
    QVERIFY(!OpenSQL(*second, QStringLiteral("select * from NoSuchTable"), true));
    first->Close();

    // Next keys and category lookups read the account set as it is now.
    const qint64 maxDq = QueryValue(QStringLiteral("select max(ID) from DQ")).toLongLong();
    // NextTableID is the current max ID plus one, 1 for an empty table; a name that is not a plain
    // table name throws invalid_argument.
    QCOMPARE(NextTableID(QStringLiteral("DQ")), maxDq + 1);
    QCOMPARE(NextTableID(QStringLiteral("XSTHZB")), 1); // no sales returns yet
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, NextTableID(QStringLiteral("DQ; drop table DQ")));
    // The type name holds a quote, so lookup must bind it; a known name returns its code as text,
    // an unknown one empty text.
    QVERIFY(ExecSQL(QStringLiteral("insert into Pub_ItemType (ItemType, TypeName, ParentCode) values (?, ?, 0)"),
                    {9901, QStringLiteral("测试'类别")}));
    QCOMPARE(ItemTypeByName(QStringLiteral("测试'类别")), QStringLiteral("9901"));
    QCOMPARE(ItemTypeByName(QStringLiteral("没有的类别")), QString());
}

// The connection drops under a signed-in user: the next batch reconnects, signs the same user
// in with the resume token, runs once, and the status bar hears of both; once the user's
// password changed, the token no longer signs anyone in and the failure reaches the caller.
void TestDataModule::aDroppedConnectionComesBackSignedIn()
{
    // A separate TData keeps the reconnect settings and signals off the shared m_data.
    TData data;
    auto connection = m_server->connect();
    connection->callValue(lumo::protocol::op::ConnectAct,
                          lumo::test::args({{QStringLiteral("dataBaseName"), QStringLiteral("001")}}));
    // Signing in after choosing account set 001 returns the resume token passed to keepSignedIn
    // below.
    const QCborMap signedIn = connection->call(lumo::protocol::op::SignIn,
                                               lumo::test::args({{QStringLiteral("userCode"), QStringLiteral("SYS")}}));
    data.setConnection(std::move(connection));
    // Token, address and account set are stored so a reconnect can reach the same set and sign the
    // user in without a password.
    data.keepSignedIn(signedIn.value(QStringLiteral("resumeToken")).toString(), m_server->address(),
                      QStringLiteral("001"));
    // Short reconnect waits keep the drop-and-return cycle fast.
    data.cn().setReconnectWaits({10, 10});
    QSignalSpy notices(&data, &TData::connectionChanged);
    QSignalSpy unreachable(&data, &TData::connectionUnreachable);
    const auto departments = [&] {
        return queryRows(data.cn(), QStringLiteral("select count(*) from BM where MC = '重连'"))
            .at(0)
            .toArray()
            .at(0)
            .toInteger();
    };

    data.cn().disconnect();
    executeBatch(data.cn(),
                 {{QStringLiteral("insert into BM (ID, MC, ParentCode) select max(ID) + 1, '重连', 1 from BM"), {}}});
    // One matching row shows the batch ran once after reconnecting; the spy saw the drop (false)
    // then the return (true).
    QCOMPARE(departments(), 1);
    QCOMPARE(notices.size(), 2);
    QCOMPARE(notices.at(0).at(0).toBool(), false);
    QCOMPARE(notices.at(1).at(0).toBool(), true);

    QVERIFY(ExecSQL(QStringLiteral("update AppUser set uName = uName where uCode = 'SYS'"))); // no change of standing
    data.cn().disconnect();
    // A read made after the drop is also sent again over the new connection.
    QCOMPARE(departments(), 1); // a read is sent again too

    // Changing the password makes the stored token sign no one in on the next reconnect.
    data.cn().call(
        lumo::protocol::op::SetUserPassword,
        lumo::test::args({{QStringLiteral("userId"), 1}, {QStringLiteral("password"), QStringLiteral("新口令1")}}));
    data.cn().disconnect();
    QCOMPARE(unreachable.size(), 0);
    // The failed sign-in surfaces as ServerError, and connectionUnreachable fires exactly once.
    QVERIFY_THROWS_EXCEPTION(ServerError, departments());
    QCOMPARE(unreachable.size(), 1); // the status bar stops saying it is reconnecting
}

// Runs the suite under a QCoreApplication; the moc include is needed because the Q_OBJECT class is
// declared in this source file.
QTEST_GUILESS_MAIN(TestDataModule)
#include "test_data_module.moc"
