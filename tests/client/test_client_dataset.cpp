#include "test_server.h"

#include "client/session/client_dataset.h"
#include "client/session/dataset_error.h"
#include "common/protocol.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

using namespace lumo::client;
using lumo::test::args;
using lumo::test::queryRows;

namespace {

void execute(ServerConnection& connection, const QString& sql)
{
    connection.call(lumo::protocol::op::Execute, args({{QStringLiteral("sql"), sql}}));
}

QString mcOnServer(ServerConnection& connection, int id)
{
    const QCborArray rows = queryRows(connection, QStringLiteral("select MC from DQ where ID = ?"), {id});
    return rows.isEmpty() ? QString() : rows.at(0).toArray().at(0).toString();
}

// Points a dataset at a statement of the temporary provider, ready to open.
void aim(ClientDataSet& dataSet, ServerConnection& connection, const QString& sql, const QVariantList& params,
         int packetRecords = -1)
{
    dataSet.SetRemoteServer(&connection);
    dataSet.SetProviderName(QStringLiteral("pTmp"));
    dataSet.SetCommandText(sql);
    dataSet.SetParams(params);
    dataSet.SetPacketRecords(packetRecords);
}

// Every row's values as a grid reads them, row after row.
QVariantList gridValues(const ClientDataSet& dataSet)
{
    QVariantList values;
    for (int row = 0; row < dataSet.rowCount(); ++row) {
        for (int column = 0; column < dataSet.columnCount(); ++column)
            values.append(dataSet.data(dataSet.index(row, column), Qt::UserRole));
    }
    return values;
}

} // namespace

class TestClientDataSet : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void packetsArriveOnDemand();
    void changeLogFollowsEditCancelAndPost();
    void applyReportsRefusedRowsAndKeepsTheOthers();
    void exceededErrorLimitRollsEverythingBack();
    void mergeLetsARefusedRowGoThrough();
    void autonumbersComeBackIntoTheRow();
    void refreshRecordReadsTheRowAgain();
    void cursorStaysOnTheSavedRow_data();
    void cursorStaysOnTheSavedRow();
    void calculatedFieldsFollowEdits();
    void formatsShapeDisplayAndEditText();
    void filterIndexAndLocate();
    void savedEventsCanBeRestored();
    void cursorsLetGoWithoutWaitingNeverPileUp();
    void reopenReplacesTheRowsInOneReset();
    void fieldTypesFollowEachOpensFirstRow();
    void rowsReadLaterKeepTheirValuesAndEdits();
    void scrollingReadsAheadYetGivesTheRowsOfOnePacket_data();
    void scrollingReadsAheadYetGivesTheRowsOfOnePacket();
    void callsBetweenPacketsGetTheirOwnAnswers();
    void fetchesInFlightAreDroppedOnCloseRefreshOrDestruction();
    void aPacketThatFailsOnTheServerFailsWhereItWouldHave();

private:
    QVariantList onePacket();

    std::unique_ptr<lumo::test::TestServer> m_server;
    std::unique_ptr<ServerConnection> m_cn;
    std::unique_ptr<ServerConnection> m_other;
    std::unique_ptr<ClientDataSet> m_ds;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

void TestClientDataSet::initTestCase()
{
    m_server = std::make_unique<lumo::test::TestServer>();
    m_cn = m_server->signIn();
    m_other = m_server->signIn();
}

void TestClientDataSet::init()
{
    execute(*m_cn, QStringLiteral("delete from DQ where ID >= 1000"));
    execute(*m_cn, QStringLiteral("insert into DQ (ID, ParentCode, MC, ZT) "
                                  "with recursive n(x) as (select 1 union all select x + 1 from n where x < 120) "
                                  "select 1000 + x, 0, '地区' || x, x % 2 from n"));
    m_ds = std::make_unique<ClientDataSet>(QStringLiteral("Dq"));
    m_ds->SetRemoteServer(m_cn.get());
    m_ds->SetProviderName(QStringLiteral("pTmp"));
    m_ds->SetCommandText(QStringLiteral("select * from DQ where ID >= 1000 order by ID"));
    m_ds->SetPacketRecords(50);
    m_tester =
        std::make_unique<QAbstractItemModelTester>(m_ds.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
}

void TestClientDataSet::cleanup()
{
    m_tester.reset();
    m_ds.reset();
}

void TestClientDataSet::packetsArriveOnDemand()
{
    m_tester.reset(); // the tester fetches every packet it can while it checks
    QSignalSpy inserted(m_ds.get(), &QAbstractItemModel::rowsInserted);
    m_ds->Open();
    QCOMPARE(m_ds->RecordCount(), 50);
    QVERIFY(m_ds->canFetchMore({}));
    m_ds->fetchMore({});
    QCOMPARE(m_ds->RecordCount(), 100);
    QCOMPARE(inserted.count(), 1);

    // Walking past the loaded rows fetches the rest.
    int seen = 0;
    for (m_ds->First(); !m_ds->Eof(); m_ds->Next())
        ++seen;
    QCOMPARE(seen, 120);
    QVERIFY(!m_ds->canFetchMore({}));
    QCOMPARE(m_ds->FieldByName(QStringLiteral("ID")).AsInteger(), 1120);

    m_ds->Close();
    m_ds->SetPacketRecords(-1);
    m_ds->Open();
    QCOMPARE(m_ds->RecordCount(), 120);
    QVERIFY(!m_ds->canFetchMore({}));
}

void TestClientDataSet::changeLogFollowsEditCancelAndPost()
{
    m_ds->SetPacketRecords(-1);
    m_ds->Open();
    const Field mc = m_ds->FieldByName(QStringLiteral("MC"));
    QVERIFY_THROWS_EXCEPTION(DataSetError, mc.SetAsString(QStringLiteral("x")));

    m_ds->Edit();
    mc.SetAsString(QStringLiteral("改过"));
    QCOMPARE(m_ds->data(m_ds->index(0, mc.index())).toString(), QStringLiteral("改过"));
    m_ds->Cancel();
    QCOMPARE(mc.AsString(), QStringLiteral("地区1"));
    QCOMPARE(m_ds->ChangeCount(), 0);

    m_ds->Edit();
    mc.SetAsString(QStringLiteral("改过"));
    m_ds->Post();
    m_ds->Edit();
    mc.SetAsString(QStringLiteral("又改"));
    m_ds->Post();
    QCOMPARE(m_ds->ChangeCount(), 1);
    QCOMPARE(mc.OldValue().toString(), QStringLiteral("地区1"));
    QCOMPARE(m_ds->CurrentUpdateStatus(), UpdateStatus::Modified);

    // Posting unchanged values logs nothing.
    m_ds->Next();
    m_ds->Edit();
    m_ds->Post();
    QCOMPARE(m_ds->ChangeCount(), 1);

    m_ds->Append();
    QCOMPARE(m_ds->State(), DataSetState::Insert);
    m_ds->FieldByName(QStringLiteral("ID")).SetAsInteger(5000);
    m_ds->Post();
    m_ds->First();
    m_ds->Next();
    m_ds->Delete();
    QCOMPARE(m_ds->ChangeCount(), 3);
    QCOMPARE(m_ds->RecordCount(), 120);

    m_ds->First();
    m_ds->RevertRecord();
    QCOMPARE(mc.AsString(), QStringLiteral("地区1"));
    QCOMPARE(m_ds->ChangeCount(), 2);

    m_ds->CancelUpdates();
    QCOMPARE(m_ds->ChangeCount(), 0);
    QCOMPARE(m_ds->RecordCount(), 120);
    QVERIFY(!m_ds->Locate(QStringLiteral("ID"), 5000));
    QVERIFY(m_ds->Locate(QStringLiteral("ID"), 1002));
}

void TestClientDataSet::applyReportsRefusedRowsAndKeepsTheOthers()
{
    m_ds->SetPacketRecords(-1);
    m_ds->Open();
    QList<ReconcileError> seen;
    m_ds->Events().OnReconcileError = [&seen](ClientDataSet&, ReconcileError& error) {
        seen.append(error);
        return ReconcileAction::Skip;
    };
    // Another workstation changes the second row after we fetched it.
    execute(*m_other, QStringLiteral("update DQ set MC = '别人改的' where ID = 1002"));
    for (int i = 0; i < 3; ++i) {
        m_ds->Edit();
        m_ds->FieldByName(QStringLiteral("MC")).SetAsString(QStringLiteral("新%1").arg(i + 1));
        m_ds->Post();
        m_ds->Next();
    }
    QCOMPARE(m_ds->ApplyUpdates(-1), 1);
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.first().kind, UpdateKind::Modify);
    QVERIFY(!seen.first().message.isEmpty());
    QCOMPARE(seen.first().newValues.at(seen.first().indexOf(QStringLiteral("MC"))).toString(), QStringLiteral("新2"));
    QCOMPARE(seen.first().serverValues.at(seen.first().indexOf(QStringLiteral("MC"))).toString(),
             QStringLiteral("别人改的"));
    QCOMPARE(mcOnServer(*m_cn, 1001), QStringLiteral("新1"));
    QCOMPARE(mcOnServer(*m_cn, 1002), QStringLiteral("别人改的"));
    QCOMPARE(mcOnServer(*m_cn, 1003), QStringLiteral("新3"));
    QCOMPARE(m_ds->ChangeCount(), 1); // skipped: still waiting
    m_ds->SetRecNo(2);
    QCOMPARE(m_ds->CurrentUpdateStatus(), UpdateStatus::Modified);

    // Without a handler the refusal still reaches the user, as an error.
    m_ds->Events().OnReconcileError = nullptr;
    QVERIFY_THROWS_EXCEPTION(DataSetError, m_ds->ApplyUpdates(-1));
}

void TestClientDataSet::exceededErrorLimitRollsEverythingBack()
{
    m_ds->SetPacketRecords(-1);
    m_ds->Open();
    int calls = 0;
    m_ds->Events().OnReconcileError = [&calls](ClientDataSet&, ReconcileError&) {
        ++calls;
        return ReconcileAction::Cancel;
    };
    execute(*m_other, QStringLiteral("delete from DQ where ID = 1001"));
    m_ds->Edit();
    m_ds->FieldByName(QStringLiteral("MC")).SetAsString(QStringLiteral("甲"));
    m_ds->Post();
    m_ds->Next();
    m_ds->Delete();
    QCOMPARE(m_ds->ApplyUpdates(0), 1);
    QCOMPARE(calls, 1);
    QCOMPARE(queryRows(*m_cn, QStringLiteral("select 1 from DQ where ID = 1002")).size(), 1);
    // The refused row was cancelled; the delete stays for the next try.
    QCOMPARE(m_ds->ChangeCount(), 1);
    m_ds->First();
    QCOMPARE(m_ds->FieldByName(QStringLiteral("MC")).AsString(), QStringLiteral("地区1"));
}

void TestClientDataSet::mergeLetsARefusedRowGoThrough()
{
    m_ds->SetPacketRecords(-1);
    m_ds->Open();
    m_ds->Events().OnReconcileError = [](ClientDataSet&, ReconcileError&) { return ReconcileAction::Merge; };
    execute(*m_other, QStringLiteral("update DQ set ZT = 1 - ZT where ID = 1001"));
    m_ds->Edit();
    m_ds->FieldByName(QStringLiteral("MC")).SetAsString(QStringLiteral("合并"));
    m_ds->Post();
    QCOMPARE(m_ds->ApplyUpdates(-1), 1);
    QCOMPARE(m_ds->ChangeCount(), 1);
    QCOMPARE(m_ds->ApplyUpdates(-1), 0);
    QCOMPARE(mcOnServer(*m_cn, 1001), QStringLiteral("合并"));
    const QCborArray zt = queryRows(*m_cn, QStringLiteral("select ZT from DQ where ID = 1001"));
    QCOMPARE(zt.at(0).toArray().at(0).toInteger(), 0); // the other change survived
}

void TestClientDataSet::autonumbersComeBackIntoTheRow()
{
    m_ds->SetCommandText(QStringLiteral("select * from CY_KD where 1 = 0"));
    m_ds->Open();
    for (int i = 0; i < 2; ++i) {
        m_ds->Append();
        m_ds->FieldByName(QStringLiteral("DJBH")).SetAsString(QStringLiteral("T-AUTO"));
        m_ds->FieldByName(QStringLiteral("SL")).SetAsFloat(i + 1);
        m_ds->Post();
    }
    QVERIFY(m_ds->FieldByName(QStringLiteral("ID")).IsNull());
    QCOMPARE(m_ds->ApplyUpdates(0), 0);
    QCOMPARE(m_ds->ChangeCount(), 0);
    m_ds->First();
    const qint64 first = m_ds->FieldByName(QStringLiteral("ID")).AsInteger();
    m_ds->Next();
    QVERIFY(first > 0);
    QCOMPARE(m_ds->FieldByName(QStringLiteral("ID")).AsInteger(), first + 1);
    QCOMPARE(m_ds->FieldByName(QStringLiteral("NSL")).AsFloat(), 1.0); // the column default came back too
}

// RefreshRecord reads the current row again from its table; a row with unsaved edits keeps them.
void TestClientDataSet::refreshRecordReadsTheRowAgain()
{
    m_ds->SetPacketRecords(-1);
    m_ds->Open();
    const Field mc = m_ds->FieldByName(QStringLiteral("MC"));
    QVERIFY(m_ds->Locate(QStringLiteral("ID"), 1002));
    execute(*m_other, QStringLiteral("update DQ set MC = '别处改过' where ID in (1002, 1003)"));
    m_ds->RefreshRecord();
    QCOMPARE(mc.AsString(), QStringLiteral("别处改过"));
    QCOMPARE(m_ds->RecNo(), 2);
    QCOMPARE(m_ds->ChangeCount(), 0);

    m_ds->Next();
    m_ds->Edit();
    mc.SetAsString(QStringLiteral("本地"));
    m_ds->Post();
    m_ds->RefreshRecord();
    QCOMPARE(mc.AsString(), QStringLiteral("本地"));
}

void TestClientDataSet::cursorStaysOnTheSavedRow_data()
{
    QTest::addColumn<QString>("index");
    QTest::addColumn<bool>("append");
    QTest::addColumn<int>("recNo"); // of the saved row among the three old ones and it
    QTest::newRow("inserted at the first row") << QString() << false << 1;
    QTest::newRow("inserted, sorted by the number it gets") << QStringLiteral("ID") << false << 4;
    QTest::newRow("appended, sorted by the number it gets") << QStringLiteral("ID") << true << 4;
}

// An edit window reads the row it saved back from the cursor (its new ID): neither the view
// rebuilt after apply nor the autonumber that moves the row in a sorted view may take the
// cursor to another row.
void TestClientDataSet::cursorStaysOnTheSavedRow()
{
    QFETCH(QString, index);
    QFETCH(bool, append);
    execute(*m_cn, QStringLiteral("delete from CY_KD where DJBH = 'T-CURSOR'"));
    execute(*m_cn, QStringLiteral("insert into CY_KD (DJBH, SL) values ('T-CURSOR', 1), ('T-CURSOR', 2), "
                                  "('T-CURSOR', 3)"));
    m_ds->SetCommandText(QStringLiteral("select * from CY_KD where DJBH = 'T-CURSOR' order by ID"));
    m_ds->Open();
    m_ds->SetIndexFieldNames(index);
    m_ds->First();
    append ? m_ds->Append() : m_ds->Insert();
    m_ds->FieldByName(QStringLiteral("DJBH")).SetAsString(QStringLiteral("T-CURSOR"));
    m_ds->FieldByName(QStringLiteral("SL")).SetAsFloat(9);
    m_ds->Post();
    QCOMPARE(m_ds->ApplyUpdates(0), 0);
    QCOMPARE(m_ds->FieldByName(QStringLiteral("SL")).AsFloat(), 9.0);
    const QCborArray newest =
        queryRows(*m_cn, QStringLiteral("select max(ID) from CY_KD where DJBH = 'T-CURSOR'")).at(0).toArray();
    QCOMPARE(m_ds->FieldByName(QStringLiteral("ID")).AsInteger(), newest.at(0).toInteger());
    QTEST(m_ds->RecNo(), "recNo");
}

void TestClientDataSet::calculatedFieldsFollowEdits()
{
    FieldDef twice;
    twice.name = QStringLiteral("cTwice");
    twice.type = FieldType::Integer;
    twice.kind = FieldKind::Calculated;
    m_ds->AddFieldDef(twice);
    m_ds->Events().OnCalcFields = [](ClientDataSet& ds) {
        ds.FieldByName(QStringLiteral("cTwice")).SetAsInteger(ds.FieldByName(QStringLiteral("ID")).AsInteger() * 2);
    };
    m_ds->Open();
    QCOMPARE(m_ds->FieldByName(QStringLiteral("cTwice")).AsInteger(), 2002);
    QCOMPARE(m_ds->data(m_ds->index(1, m_ds->FieldIndex(QStringLiteral("cTwice")))).toString(), QStringLiteral("2004"));
    QVERIFY(!(m_ds->flags(m_ds->index(0, m_ds->FieldIndex(QStringLiteral("cTwice")))) & Qt::ItemIsEditable));
    m_ds->Edit();
    m_ds->FieldByName(QStringLiteral("ID")).SetAsInteger(7);
    QCOMPARE(m_ds->FieldByName(QStringLiteral("cTwice")).AsInteger(), 14);
    m_ds->Cancel();
    QCOMPARE(m_ds->FieldByName(QStringLiteral("cTwice")).AsInteger(), 2002);
}

void TestClientDataSet::formatsShapeDisplayAndEditText()
{
    m_ds->SetDefaultNumericFormats(QStringLiteral("#,0.##"), QStringLiteral("#0.##"));
    m_ds->SetCommandText(QStringLiteral("select 1234.5 as JE, 0.0 as ZERO, 2.005 as ROUNDED, -1234567.891 as NEG"));
    m_ds->Open();
    const auto text = [this](const char* field, int role) {
        return m_ds->data(m_ds->index(0, m_ds->FieldIndex(QLatin1String(field))), role).toString();
    };
    QCOMPARE(text("JE", Qt::DisplayRole), QStringLiteral("1,234.5"));
    QCOMPARE(text("JE", Qt::EditRole), QStringLiteral("1234.5"));
    QCOMPARE(text("ZERO", Qt::DisplayRole), QStringLiteral("0"));
    QCOMPARE(text("NEG", Qt::DisplayRole), QStringLiteral("-1,234,567.89"));
    QCOMPARE(m_ds->data(m_ds->index(0, 0), Qt::TextAlignmentRole).toInt() & Qt::AlignRight, int(Qt::AlignRight));

    // Yes/no columns read 是/否 in a grid and keep their value for editing.
    m_ds->Close();
    m_ds->SetCommandText(QStringLiteral("select ID, ZT from DQ where ID >= 1000 order by ID"));
    m_ds->Open();
    const QString shown = text("ZT", Qt::DisplayRole);
    QVERIFY2(shown == QStringLiteral("是") || shown == QStringLiteral("否"), qPrintable(shown));
    QCOMPARE(m_ds->data(m_ds->index(0, 1), Qt::EditRole).typeId(), QMetaType::Bool);
    m_ds->Close();
    m_ds->SetCommandText(QStringLiteral("select 1234.5 as JE, 0.0 as ZERO, 2.005 as ROUNDED, -1234567.891 as NEG"));
    m_ds->Open();

    // Editing through the model puts the row into edit state with the typed value.
    QVERIFY(m_ds->setData(m_ds->index(0, 0), QStringLiteral("1,000.25")));
    QCOMPARE(m_ds->State(), DataSetState::Edit);
    QCOMPARE(m_ds->FieldByName(QStringLiteral("JE")).AsFloat(), 1000.25);
}

void TestClientDataSet::filterIndexAndLocate()
{
    m_ds->Open();
    m_ds->SetFilter(QStringLiteral("ZT = 1 and (MC = '地区1*' or ID > 1115)"));
    m_ds->SetFiltered(true);
    QStringList ids;
    for (m_ds->First(); !m_ds->Eof(); m_ds->Next())
        ids.append(m_ds->FieldByName(QStringLiteral("ID")).AsString());
    // Rows of later packets are filtered as they arrive.
    QCOMPARE(ids.size(), 16);
    QCOMPARE(ids.mid(0, 3), QStringList({QStringLiteral("1001"), QStringLiteral("1011"), QStringLiteral("1013")}));
    QCOMPARE(ids.mid(13), QStringList({QStringLiteral("1115"), QStringLiteral("1117"), QStringLiteral("1119")}));
    m_ds->Events().OnFilterRecord = [](ClientDataSet& ds) {
        return ds.FieldByName(QStringLiteral("ID")).AsInteger() < 1100;
    };
    m_ds->Refilter();
    QCOMPARE(m_ds->RecordCount(), 6);
    m_ds->SetFiltered(false);
    QCOMPARE(m_ds->RecordCount(), 120);

    m_ds->sort(m_ds->FieldIndex(QStringLiteral("MC")), Qt::DescendingOrder);
    m_ds->First();
    QCOMPARE(m_ds->FieldByName(QStringLiteral("MC")).AsString(), QStringLiteral("地区99"));
    m_ds->SetIndexFieldNames(QStringLiteral("ZT;ID"));
    m_ds->First();
    QCOMPARE(m_ds->FieldByName(QStringLiteral("ID")).AsInteger(), 1002);

    QVERIFY(m_ds->Locate(QStringLiteral("MC"), QStringLiteral("地区11"), {}));
    QCOMPARE(m_ds->FieldByName(QStringLiteral("ID")).AsInteger(), 1011);
    QVERIFY(m_ds->Locate(QStringLiteral("MC"), QStringLiteral("地区12"), LocateOption::PartialKey));
    QCOMPARE(m_ds->FieldByName(QStringLiteral("ID")).AsInteger(), 1012);
    QVERIFY(!m_ds->Locate(QStringLiteral("ID;ZT"), {1011, 0}));
    QCOMPARE(m_ds->Lookup(QStringLiteral("ID"), {1007}, QStringLiteral("MC")).toString(), QStringLiteral("地区7"));
    QCOMPARE(m_ds->FieldByName(QStringLiteral("ID")).AsInteger(), 1012); // Lookup does not move
}

void TestClientDataSet::savedEventsCanBeRestored()
{
    QStringList trace;
    m_ds->Events().AfterOpen = [&trace](ClientDataSet&) { trace.append(QStringLiteral("owner")); };
    const DataSetEvents saved = m_ds->SaveEvents();
    m_ds->RestoreEvents({});
    m_ds->Events().AfterOpen = [&trace](ClientDataSet&) { trace.append(QStringLiteral("borrower")); };
    m_ds->Events().BeforePost = [](ClientDataSet&) { Abort(); };
    m_ds->Open();
    m_ds->Edit();
    QVERIFY_THROWS_EXCEPTION(AbortOperation, m_ds->Post());
    m_ds->Cancel();
    m_ds->Close();
    m_ds->RestoreEvents(saved);
    m_ds->Open();
    QCOMPARE(trace, QStringList({QStringLiteral("borrower"), QStringLiteral("owner")}));
    QVERIFY(!m_ds->Events().BeforePost);
}

QTEST_GUILESS_MAIN(TestClientDataSet)
// A dataset closed before its last packet lets its cursor go without waiting for the answer;
// one-row results keep no cursor at all. Neither may push a live cursor out (the server drops
// the oldest past its limit), and the answers nobody waited for must not be taken for others.
void TestClientDataSet::cursorsLetGoWithoutWaitingNeverPileUp()
{
    m_tester.reset();
    m_ds->Open();
    QCOMPARE(m_ds->RecordCount(), 50);
    constexpr int kMoreThanTheLimit = 80; // the server keeps 64 cursors per session
    for (int i = 0; i < kMoreThanTheLimit; ++i) {
        ClientDataSet partial(QStringLiteral("Partial"));
        aim(partial, *m_cn, QStringLiteral("select ID from DQ where ID > ? order by ID"), {1000 + i}, 5);
        partial.Open();
        QCOMPARE(partial.FieldByName(QStringLiteral("ID")).AsInteger(), 1001 + i);
        partial.Close();

        ClientDataSet oneRow(QStringLiteral("OneRow"));
        aim(oneRow, *m_cn, QStringLiteral("select MC from DQ where ID = ?"), {1001 + i}, 1);
        oneRow.Open();
        QCOMPARE(oneRow.FieldByName(QStringLiteral("MC")).AsString(), QStringLiteral("地区%1").arg(1 + i));
        QVERIFY(oneRow.AllFetched());
        oneRow.Close();
        QCOMPARE(mcOnServer(*m_cn, 1002 + i), QStringLiteral("地区%1").arg(2 + i));

        // Destroyed with its cursor open, never closed.
        ClientDataSet dropped(QStringLiteral("Dropped"));
        aim(dropped, *m_cn, QStringLiteral("select ID from DQ where ID > ? order by ID"), {1000 + i}, 5);
        dropped.Open();
        QVERIFY(!dropped.AllFetched());
    }
    m_ds->FetchAll();
    QCOMPARE(m_ds->RecordCount(), 120);

    // A dataset that outlives its connection is destroyed without touching it.
    {
        auto gone = std::make_unique<ClientDataSet>(QStringLiteral("Orphan"));
        auto connection = m_server->signIn();
        aim(*gone, *connection, m_ds->CommandText(), {}, 5);
        gone->Open();
        connection.reset();
    }

    // Closing twice, or a cursor the server already closed, stays harmless; reopening works.
    m_ds->Close();
    m_ds->Close();
    m_cn->post(lumo::protocol::op::Close, args({{QStringLiteral("cursor"), 1}}));
    m_cn->post(lumo::protocol::op::Close, args({{QStringLiteral("cursor"), -7}}));
    m_ds->Open();
    m_ds->FetchAll();
    QCOMPARE(m_ds->RecordCount(), 120);
}

// Opened again on another statement: the new rows in one reset of the model, edits dropped and
// the old cursor let go (many times over the server's cursor limit); a refused statement leaves
// the rows as they were, with no more to fetch; a closed dataset simply opens.
void TestClientDataSet::reopenReplacesTheRowsInOneReset()
{
    m_ds->Open();
    m_ds->Edit();
    m_ds->FieldByName(QStringLiteral("MC")).SetAsString(QStringLiteral("改过"));
    m_ds->Post();
    QSignalSpy resets(m_ds.get(), &QAbstractItemModel::modelAboutToBeReset);
    QSignalSpy opened(m_ds.get(), &ClientDataSet::stateChanged);
    for (int i = 0; i < 80; ++i) {
        m_ds->SetCommandText(QStringLiteral("select * from DQ where ID > ? order by ID"));
        m_ds->SetParams({1000 + i % 60});
        m_ds->Reopen();
        QCOMPARE(m_ds->RecordCount(), 50);
        QCOMPARE(m_ds->FieldByName(QStringLiteral("ID")).AsInteger(), 1001 + i % 60);
    }
    QCOMPARE(resets.count(), 80);
    QCOMPARE(opened.count(), 80);
    QVERIFY(!m_ds->ChangeCount());
    QCOMPARE(mcOnServer(*m_cn, 1001), QStringLiteral("地区1"));

    m_tester.reset(); // the tester fetches every packet it can while it checks
    m_ds->SetCommandText(QStringLiteral("select * from no_such_table"));
    QVERIFY_THROWS_EXCEPTION(std::exception, m_ds->Reopen());
    QVERIFY(m_ds->Active());
    QCOMPARE(m_ds->RecordCount(), 50);
    QCOMPARE(m_ds->FieldByName(QStringLiteral("ID")).AsInteger(), 1001 + 79 % 60);
    QVERIFY(!m_ds->GetNextPacket());
    m_ds->Close();

    m_ds->SetCommandText(QStringLiteral("select * from DQ where ID >= 1000 order by ID"));
    m_ds->SetParams({});
    m_ds->Reopen();
    m_ds->FetchAll();
    QCOMPARE(m_ds->RecordCount(), 120);
}

// Statements opened again are described from what the server kept, yet a column without a
// declared type still takes its type from each result's first row.
void TestClientDataSet::fieldTypesFollowEachOpensFirstRow()
{
    m_tester.reset();
    const struct {
        QVariant param;
        FieldType type;
    } cases[] = {
        {42, FieldType::Integer},         {QStringLiteral("四十二"), FieldType::String},
        {4.5, FieldType::Float},          {42, FieldType::Integer},
        {QVariant(), FieldType::Unknown},
    };
    for (int round = 0; round < 2; ++round) {
        for (const auto& c : cases) {
            ClientDataSet ds(QStringLiteral("Typed"));
            aim(ds, *m_cn, QStringLiteral("select ? as V, MC from DQ where ID = 1001"), {c.param});
            ds.Open();
            QCOMPARE(ds.FieldDefAt(0).type, c.type);
            QCOMPARE(ds.FieldDefAt(1).type, FieldType::String);
            QCOMPARE(ds.Fields(0).Value().toString(), c.param.toString());
        }
    }
    // No row at all: the declared types only.
    ClientDataSet empty(QStringLiteral("Empty"));
    aim(empty, *m_cn, QStringLiteral("select ? as V, MC from DQ where ID = -1"), {42});
    empty.Open();
    QVERIFY(empty.IsEmpty());
    QCOMPARE(empty.FieldDefAt(0).type, FieldType::Unknown);
    QCOMPARE(empty.FieldDefAt(1).type, FieldType::String);
}

// Rows kept undecoded until read give the values an eager read gives, in any order of reading,
// and an edit of a row nobody had read yet logs its fetched values as the original.
void TestClientDataSet::rowsReadLaterKeepTheirValuesAndEdits()
{
    m_ds->SetPacketRecords(-1);
    m_ds->Open();
    QCOMPARE(m_ds->RecordCount(), 120);
    m_ds->SetRecNo(100);
    QCOMPARE(m_ds->FieldByName(QStringLiteral("MC")).AsString(), QStringLiteral("地区100"));
    QCOMPARE(m_ds->data(m_ds->index(6, m_ds->FieldIndex(QStringLiteral("ID"))), Qt::UserRole), QVariant(qint64(1007)));
    QCOMPARE(m_ds->Lookup(QStringLiteral("ID"), {1050}, QStringLiteral("MC")), QVariant(QStringLiteral("地区50")));

    // A footer's sum, read without building the rows, is the sum of what the grid reads,
    // the row being edited included.
    const auto gridSum = [this](int field) {
        double sum = 0;
        for (int row = 0; row < m_ds->rowCount(); ++row)
            sum += m_ds->data(m_ds->index(row, field), Qt::UserRole).toDouble();
        return sum;
    };
    const int id = m_ds->FieldIndex(QStringLiteral("ID"));
    QCOMPARE(m_ds->fieldSum(id), 127260.0);
    for (int field = 0; field < m_ds->columnCount(); ++field)
        QCOMPARE(m_ds->fieldSum(field), gridSum(field));
    m_ds->SetRecNo(80);
    m_ds->Edit();
    m_ds->FieldByName(QStringLiteral("MC")).SetValue(QStringLiteral("改过"));
    m_ds->FieldByName(QStringLiteral("ZT")).SetValue(7);
    for (int field = 0; field < m_ds->columnCount(); ++field)
        QCOMPARE(m_ds->fieldSum(field), gridSum(field));
    m_ds->FieldByName(QStringLiteral("ZT")).SetValue(0);
    m_ds->Post();
    QCOMPARE(m_ds->FieldByName(QStringLiteral("MC")).OldValue(), QVariant(QStringLiteral("地区80")));
    QCOMPARE(m_ds->ApplyUpdates(0), 0);
    QCOMPARE(mcOnServer(*m_other, 1080), QStringLiteral("改过"));

    m_ds->SetIndexFieldNames(QStringLiteral("MC"));
    m_ds->First();
    QCOMPARE(m_ds->FieldByName(QStringLiteral("MC")).AsString(), QStringLiteral("地区1"));
}

QVariantList TestClientDataSet::onePacket()
{
    ClientDataSet whole(QStringLiteral("Whole"));
    aim(whole, *m_cn, m_ds->CommandText(), {}, -1);
    whole.Open();
    return gridValues(whole);
}

void TestClientDataSet::scrollingReadsAheadYetGivesTheRowsOfOnePacket_data()
{
    QTest::addColumn<int>("packet");
    for (int packet : {1, 7, 10, 50, 119, 120, 121})
        QTest::addRow("packets of %d", packet) << packet;
}

// A grid scrolling to the end: each fetchMore still adds one packet with one signal, the rows
// come as one packet gives them, Fetches sent past the end pass unseen, and only a few are
// ever in flight.
void TestClientDataSet::scrollingReadsAheadYetGivesTheRowsOfOnePacket()
{
    QFETCH(int, packet);
    m_tester.reset();
    const QVariantList expected = onePacket();
    m_ds->SetPacketRecords(packet);
    QSignalSpy inserted(m_ds.get(), &QAbstractItemModel::rowsInserted);
    m_ds->Open();
    int fetches = 0;
    qsizetype mostAhead = 0;
    while (m_ds->canFetchMore({})) {
        const int before = m_ds->RecordCount();
        m_ds->fetchMore({});
        QCOMPARE(m_ds->RecordCount(), qMin(before + packet, 120));
        if (++fetches == 1)
            QCOMPARE(m_cn->callsAhead(), 0); // a grid filling its first screen reads nothing more
        mostAhead = qMax(mostAhead, m_cn->callsAhead());
    }
    QCOMPARE(inserted.count(), (120 - qMin(packet, 120) + packet - 1) / packet);
    QCOMPARE(gridValues(*m_ds), expected);
    QVERIFY(mostAhead <= 4);
    if (packet <= 10)
        QVERIFY(mostAhead > 0);
    QCOMPARE(m_cn->callsAhead(), 0);
    QCOMPARE(mcOnServer(*m_cn, 1003), QStringLiteral("地区3"));
}

// Calls of other datasets and statements between packets, while Fetches are in flight: each
// gets its own answer or error, and the scrolling dataset gets its rows.
void TestClientDataSet::callsBetweenPacketsGetTheirOwnAnswers()
{
    m_tester.reset();
    const QVariantList expected = onePacket();
    m_ds->SetPacketRecords(3);
    m_ds->Open();
    ClientDataSet other(QStringLiteral("Other"));
    int step = 0;
    int otherFrom = 0;
    const std::function<void()> calls[] = {
        [&] { execute(*m_cn, QStringLiteral("update DQ set ZT = ZT where ID = 1001")); },
        [&] {
            other.Close();
            otherFrom = 1100 - step;
            aim(other, *m_cn, QStringLiteral("select MC from DQ where ID >= ? order by ID"), {otherFrom}, 2);
            other.Open();
            QCOMPARE(other.RecordCount(), 2);
            QCOMPARE(other.FieldByName(QStringLiteral("MC")).AsString(), QStringLiteral("地区%1").arg(100 - step));
        },
        [&] { QCOMPARE(mcOnServer(*m_cn, 1001 + step), QStringLiteral("地区%1").arg(1 + step)); },
        [&] { QVERIFY_THROWS_EXCEPTION(ServerError, execute(*m_cn, QStringLiteral("update Nowhere set X = 1"))); },
    };
    int whileInFlight = 0;
    for (; m_ds->canFetchMore({}); ++step) {
        whileInFlight += m_cn->callsAhead() > 0 ? 1 : 0;
        calls[step % 4]();
        m_ds->fetchMore({});
    }
    QVERIFY(whileInFlight > 20);
    QCOMPARE(gridValues(*m_ds), expected);
    other.FetchAll();
    QCOMPARE(other.RecordCount(), 1121 - otherFrom);
}

// Closing, refreshing or destroying a dataset with Fetches in flight lets their answers go by,
// and the dataset reads its rows afresh.
void TestClientDataSet::fetchesInFlightAreDroppedOnCloseRefreshOrDestruction()
{
    m_tester.reset();
    const QVariantList expected = onePacket();
    const auto scrollSome = [this](ClientDataSet& dataSet) {
        for (int i = 0; i < 6; ++i)
            dataSet.fetchMore({});
        QCOMPARE(dataSet.RecordCount(), 28);
        QVERIFY(m_cn->callsAhead() > 0);
    };
    m_ds->SetPacketRecords(4);
    m_ds->Open();
    scrollSome(*m_ds);
    m_ds->Close();
    QCOMPARE(m_cn->callsAhead(), 0);
    QCOMPARE(mcOnServer(*m_cn, 1005), QStringLiteral("地区5"));
    m_ds->Open();
    scrollSome(*m_ds);
    m_ds->SetRecNo(20);
    m_ds->Refresh();
    QCOMPARE(m_cn->callsAhead(), 0);
    QCOMPARE(m_ds->RecordCount(), 4);
    QCOMPARE(m_ds->RecNo(), 4);
    m_ds->FetchAll();
    QCOMPARE(gridValues(*m_ds), expected);

    auto gone = std::make_unique<ClientDataSet>(QStringLiteral("Gone"));
    aim(*gone, *m_cn, m_ds->CommandText(), {}, 4);
    gone->Open();
    scrollSome(*gone);
    gone.reset();
    QCOMPARE(mcOnServer(*m_cn, 1006), QStringLiteral("地区6"));
    QCOMPARE(m_cn->callsAhead(), 0);
}

// A packet the server fails to read raises its own error where the dataset asks for it, as
// fetching packet by packet would, and not the "no open cursor" of the Fetches sent after it.
void TestClientDataSet::aPacketThatFailsOnTheServerFailsWhereItWouldHave()
{
    m_tester.reset();
    // Reading row 1101 fails: abs() of the smallest integer overflows.
    m_ds->SetCommandText(QStringLiteral("select ID, abs(ID - 1101 - 9223372036854775807 - 1) as V from DQ "
                                        "where ID >= 1000 order by ID"));
    m_ds->SetPacketRecords(5);
    // The server steps one row ahead of each packet, so the packet holding row 1100 fails.
    constexpr int kRowsBefore = 95;
    const auto checkPrefix = [this] {
        QCOMPARE(m_ds->RecordCount(), kRowsBefore);
        for (int row = 0; row < kRowsBefore; ++row)
            QCOMPARE(m_ds->data(m_ds->index(row, 0), Qt::UserRole), QVariant(qint64(1001 + row)));
        QCOMPARE(m_cn->callsAhead(), 0);
        QCOMPARE(mcOnServer(*m_cn, 1007), QStringLiteral("地区7"));
    };

    m_ds->Open();
    try {
        m_ds->FetchAll();
        QFAIL("the failing packet was not reported");
    } catch (const ServerError& error) {
        QCOMPARE(error.code(), lumo::protocol::error::Sql);
    }
    checkPrefix();
    // The server let the cursor go with its error.
    QVERIFY_THROWS_EXCEPTION(ServerError, m_ds->GetNextPacket());
    m_ds->Close();

    // A grid scrolling down stops there.
    m_ds->Open();
    while (m_ds->canFetchMore({}))
        m_ds->fetchMore({});
    checkPrefix();
}

#include "test_client_dataset.moc"
