/*
 * Tests the SQLite-backed engine layer directly. One shared connection on a temporary database
 * holds table T, which is created once in initTestCase. Test functions run against that connection
 * in declaration order, so rows one test leaves in T are seen by the tests after it. Expression
 * tests compare the dialect SQL functions with expected values and with direct calls of
 * engine::formatValue and engine::valOf. Other tests cover parameter binding, column metadata, the
 * statement guard and session::commandAllowed, the session log, transactions, both statement
 * caches with the authorizer, the field-list cache and deferred log sync. Tests that change
 * connection settings open their own database file in the same directory.
 */
#include "common/protocol.h"
#include "server/engine/connection.h"
#include "server/engine/dialect_functions.h"
#include "server/providers/result_set.h"
#include "server/session/command_guard.h"
#include "server/session/session_log.h"

#include <QTemporaryDir>
#include <QtTest>
#include <sqlite3.h>

using namespace lumo::server;

class TestEngine : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void dialectFunctions_data();
    void dialectFunctions();
    void quickFormsAgreeWithTheRules();
    void parametersAreTyped();
    void guardedStatementsAreCancelled();
    void commandGuard_data();
    void commandGuard();
    void logKeepsNewestFirstWithinLimit();
    void transactionRollsBackUnlessCommitted();
    void errorsCarryTheEngineMessage();
    void cachedStatementsAreReusedAndForgetOldVerdicts();
    void fieldListsAreKeptWithinTheirBound();
    void deferredSyncNoticesCommitsAndStillCheckpoints();
    void ownStatementsAreKeptApartAndPassARecompile();

private:
    // Declared before m_db, so it is destroyed after m_db and its directory outlives the
    // connection that opens a file inside it.
    QTemporaryDir m_dir;
    // Held in an optional so the connection is opened in initTestCase rather than when the test
    // object is built.
    std::optional<engine::Connection> m_db;
};

void TestEngine::initTestCase()
{
    m_db.emplace(m_dir.filePath(QStringLiteral("t.db")), engine::Connection::Mode::ReadWriteCreate);
    // MC's nocase collation lets later lookups match regardless of ASCII letter case, and ZT
    // defaults to 0 so inserts may leave it out.
    m_db->executeScript(QStringLiteral("create table T (ID integer primary key, MC text(20) collate nocase, "
                                       "ZT boolean not null default 0, JE real)"));
}

void TestEngine::dialectFunctions_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QVariant>("expected");
    // switch takes condition/value pairs and yields the value of the first true condition; when no
    // condition holds, the row expects null.
    QTest::newRow("switch first") << "switch(1=1,'月薪',1=2,'计件')" << QVariant(QStringLiteral("月薪"));
    QTest::newRow("switch second") << "switch(2=1,'月薪',2=2,'计件')" << QVariant(QStringLiteral("计件"));
    QTest::newRow("switch none") << "switch(3=1,'月薪',3=2,'计件')" << QVariant();
    QTest::newRow("iif") << "iif(0,'是','否')" << QVariant(QStringLiteral("否"));
    // Text arguments to val come back as doubles: '0012' gives 12.0, '12.5元' stops where the
    // number ends, ' 1 2 ' skips blanks to give 12.0, and text with no leading number gives 0.0.
    QTest::newRow("val digits") << "val('0012')" << QVariant(12.0);
    QTest::newRow("val leading number") << "val('12.5元')" << QVariant(12.5);
    QTest::newRow("val blanks") << "val(' 1 2 ')" << QVariant(12.0);
    QTest::newRow("val nothing") << "val('abc')" << QVariant(0.0);
    // An integer argument comes back as an integer, not a double, which dialectFunctions checks
    // through typeId.
    QTest::newRow("val number") << "val(7)" << QVariant(qint64(7));
    QTest::newRow("format money") << "format(35.1,'0.00')" << QVariant(QStringLiteral("35.10"));
    // The double nearest 2.675 lies just below it, so the expected "2.68" needs format to round as
    // if the written decimal were exact; the negative row shows a half rounding away from zero.
    QTest::newRow("format rounds half up") << "format(2.675,'0.00')" << QVariant(QStringLiteral("2.68"));
    QTest::newRow("format negative") << "format(-1.005,'0.00')" << QVariant(QStringLiteral("-1.01"));
    QTest::newRow("format date") << "format('2024-03-09 21:30:00','yyyy-mm-dd')"
                                 << QVariant(QStringLiteral("2024-03-09"));
    QTest::newRow("format null") << "format(null,'0.00')" << QVariant();
    // The row's text follows "select ", so it forms a full query: T has no rows yet, max(ID) is
    // null, ifnull makes it 0, and the result is 1.
    QTest::newRow("empty max") << "ifnull(max(ID), 0) + 1 from T where ID > 0" << QVariant(qint64(1));
    QTest::newRow("nocase") << "'SYS' = 'sys' collate nocase" << QVariant(qint64(1));
}

void TestEngine::dialectFunctions()
{
    QFETCH(QString, expression);
    QFETCH(QVariant, expected);
    // Each expression is prefixed with "select " and run through queryValue, which yields a single
    // value.
    const QVariant value = m_db->queryValue(QStringLiteral("select ") + expression);
    // Nullness is compared first so a null result is never checked by type; for non-null values
    // typeId must also match, so 12.0 and qint64(12) count as different.
    QCOMPARE(value.isNull(), expected.isNull());
    if (!expected.isNull()) {
        QCOMPARE(value.typeId(), expected.typeId());
        QCOMPARE(value, expected);
    }
}

// The SQL functions read numbers, money patterns and ISO dates in place; what they give must be
// what the rules give, at the edges of rounding, signs, blanks, exponents and non-ASCII text.
void TestEngine::quickFormsAgreeWithTheRules()
{
    // Cases cover signed zero, values near a rounding half, large magnitudes, a tiny exponent and
    // integers, and every case runs under every pattern below.
    const QVariantList numbers = {
        0.0,        -0.0, 0.004,     -0.004,        -0.005, 2.675,     -1.005,     35.1,
        1e15 + 0.5, 1e20, -987.6549, 123456789.125, 1e-300, qint64(7), qint64(-3), qint64(9007199254740993LL)};
    for (const QString& pattern : {u"0"_qs, u"0.0"_qs, u"0.00"_qs, u"0.000"_qs, u"0.0000000"_qs}) {
        for (const QVariant& number : numbers) {
            // Values go in as bound parameters so the SQL function sees them with their own
            // storage class, and its result must equal a direct call of formatValue on the same
            // QVariant.
            const QVariant quick = m_db->queryValue(QStringLiteral("select format(?, ?)"), {number, pattern});
            QCOMPARE(quick, engine::formatValue(number, pattern));
        }
    }
    // Inputs include signs, exponents, lone points and signs, fullwidth digits, an ideographic
    // space, empty text, hex and spelled-out special values; valOf is the reference for each.
    QStringList texts = {u"0012"_qs, u"12.5元"_qs, u" 1 2 "_qs, u"abc"_qs,      u"+5"_qs,    u"-.5"_qs,   u"1e3"_qs,
                         u"1E"_qs,   u"1e+2"_qs,   u"5."_qs,    u"."_qs,        u"-"_qs,     u"3-4"_qs,   u"1.2.3"_qs,
                         u"１２"_qs, u"12　3"_qs,  u""_qs,      u"+-1"_qs,      u"1e5e3"_qs, u"1e999"_qs, u"-1e-999"_qs,
                         u"0x10"_qs, u"inf"_qs,    u"nan"_qs,   u"\t-7.25kg"_qs};
    texts.append(QString(64, u'0') + u'1'); // longer than the quick reader reads
    for (const QString& text : texts) {
        const QVariant quick = m_db->queryValue(QStringLiteral("select val(?)"), {text});
        QCOMPARE(quick, QVariant(engine::valOf(text)));
    }
    // Dates include a date-time, a plain date, a T separator, unpadded fields, fullwidth digits,
    // trailing digits or text, and no date at all; the patterns vary letter case and length.
    const QStringList dates = {u"2024-03-09 21:30:00"_qs, u"2024-03-09"_qs,  u"2024-03-09T10:00"_qs, u"2024-3-9"_qs,
                               u"２０２４-03-09"_qs,      u"2024-03-091"_qs, u"2024-03-09元"_qs,     u"日期"_qs};
    for (const QString& pattern : {u"yyyy-mm-dd"_qs, u"YYYY-MM-DD"_qs, u"yyyy-mm"_qs}) {
        for (const QString& date : dates) {
            const QVariant quick = m_db->queryValue(QStringLiteral("select format(?, ?)"), {date, pattern});
            QCOMPARE(quick, engine::formatValue(date, pattern));
        }
    }
}

void TestEngine::parametersAreTyped()
{
    // ZT gets a bound bool, and MC gets text with a quote that needs no escaping because it is
    // never spliced into the SQL.
    m_db->execute(QStringLiteral("insert into T (ID, MC, ZT, JE) values (?, ?, ?, ?)"),
                  {1, QStringLiteral("O'Brien 大厅"), true, 12.5});
    engine::Statement row = m_db->prepare(QStringLiteral("select ID, MC, ZT, JE from T where MC = ?"));
    // The lowercase key matches the stored "O'Brien 大厅" through the column's nocase collation,
    // which folds ASCII letters only; the CJK characters are identical on both sides.
    row.bind(1, QStringLiteral("o'brien 大厅"));
    QVERIFY(row.step());
    QCOMPARE(row.value(0), QVariant(qint64(1)));
    // The bound true comes back as the integer 1, not as a bool.
    QCOMPARE(row.value(2), QVariant(qint64(1)));
    QCOMPARE(row.value(3), QVariant(12.5));
    // columnInfo reports the table, column and declared type a result column comes from, here the
    // declared "text(20)" verbatim.
    const engine::ColumnInfo info = row.columnInfo(1);
    QCOMPARE(info.table, QStringLiteral("T"));
    QCOMPARE(info.column, QStringLiteral("MC"));
    QCOMPARE(info.declType, QStringLiteral("text(20)"));
    QVERIFY(row.columnInfo(0).primaryKey);
    // One placeholder with no values must throw rather than run with the parameter unbound.
    QVERIFY_THROWS_EXCEPTION(engine::Error, m_db->execute(QStringLiteral("select ?"), {}));
    // Empties T so the tests after this one start from no rows.
    m_db->execute(QStringLiteral("delete from T"));
}

void TestEngine::guardedStatementsAreCancelled()
{
    QStringList seen;
    // The guard sees the text of each statement run through execute and returns commandAllowed's
    // verdict; seen records what it was given.
    m_db->setStatementGuard([&](const QString& sql) {
        seen.append(sql);
        return session::commandAllowed(sql);
    });
    // Passes the guard because the text holds "set"; T may be empty, so nothing needs to change.
    m_db->execute(QStringLiteral("update T set MC = 'x'"));
    try {
        m_db->execute(QStringLiteral("UPDATE T"));
        QFAIL("an UPDATE without SET ran");
    } catch (const engine::Error& e) {
        // A refused statement surfaces as an Error of kind Cancelled, not as a success with no
        // effect.
        QCOMPARE(e.kind(), engine::Error::Kind::Cancelled);
    }
    // A second statement cannot ride along unseen behind the first.
    QVERIFY_THROWS_EXCEPTION(engine::Error, m_db->execute(QStringLiteral("select 1; delete from T")));
    // Clears the guard so the tests after this one run unguarded.
    m_db->setStatementGuard({});
    // The first text seen is the statement exactly as it was passed to execute.
    QCOMPARE(seen.first(), QStringLiteral("update T set MC = 'x'"));
}

void TestEngine::commandGuard_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("allowed");
    // By these rows, commandAllowed refuses a text that begins with "update" in any letter case
    // and holds no "set"; the match on "set" ignores case and may fall inside a name, and a text
    // that starts with a blank or a comment is not examined.
    QTest::newRow("update with set") << "update AppUser set uName='x'" << true;
    QTest::newRow("update without set") << "UPDATE AppUser" << false;
    QTest::newRow("lower case without set") << "update appuser where 1=1" << false;
    QTest::newRow("set anywhere counts") << "update AppUserSet" << true;
    QTest::newRow("leading blank not examined") << " UPDATE AppUser" << true;
    QTest::newRow("comment first not examined") << "/* x */ UPDATE AppUser" << true;
    QTest::newRow("select") << "select * from AppUser" << true;
    QTest::newRow("delete") << "delete from AppUser" << true;
}

void TestEngine::commandGuard()
{
    QFETCH(QString, sql);
    QFETCH(bool, allowed);
    QCOMPARE(session::commandAllowed(sql), allowed);
}

void TestEngine::logKeepsNewestFirstWithinLimit()
{
    session::SessionLog log;
    QStringList heard;
    log.setListener([&](const QString& entry) { heard.append(entry); });
    // Each of the 20 entries is 1000 'a's plus its index, so the exact MaxLength size checked
    // below comes from trimming, not from the entries' own length.
    const QString entry = QString(1000, QLatin1Char('a'));
    for (int i = 0; i < 20; ++i)
        log.append(entry + QString::number(i));
    log.append(QStringLiteral("select newest"));
    const QString text = log.text();
    QCOMPARE(text.size(), session::SessionLog::MaxLength);
    // Entries are kept newest first, each followed by a blank line (CR LF twice), so the last one
    // appended opens the text and entry 19 comes next.
    QVERIFY(text.startsWith(QStringLiteral("select newest\r\n\r\n") + entry + QStringLiteral("19\r\n\r\n")));
    QVERIFY(!text.endsWith(QStringLiteral("\r\n"))); // the oldest entry is cut mid-text
    // The listener hears every append, including entries later trimmed: 20 entries plus "select
    // newest".
    QCOMPARE(heard.size(), 21);

    // A single entry longer than the limit leaves a log of exactly MaxLength characters of it and
    // nothing from the older entries.
    log.append(QString(session::SessionLog::MaxLength + 5, QLatin1Char('z')));
    QCOMPARE(log.text(), QString(session::SessionLog::MaxLength, QLatin1Char('z')));
}

void TestEngine::transactionRollsBackUnlessCommitted()
{
    {
        // Leaving this scope without commit rolls the insert back, so ID 50 is absent afterwards.
        engine::Transaction transaction(*m_db);
        m_db->execute(QStringLiteral("insert into T (ID, MC) values (50, 'lost')"));
    }
    QCOMPARE(m_db->queryValue(QStringLiteral("select count(*) from T where ID = 50")).toInt(), 0);
    {
        engine::Transaction transaction(*m_db);
        m_db->execute(QStringLiteral("insert into T (ID, MC) values (51, 'kept')"));
        // After commit the destructor leaves the work in place; row 51 stays in T for later tests.
        transaction.commit();
    }
    QCOMPARE(m_db->queryValue(QStringLiteral("select count(*) from T where ID = 51")).toInt(), 1);
}

void TestEngine::errorsCarryTheEngineMessage()
{
    try {
        m_db->execute(QStringLiteral("select * from NoSuchTable"));
        QFAIL("no error");
    } catch (const engine::Error& e) {
        // The engine's own wording must appear in message(); QVERIFY2 prints the whole message
        // when it does not.
        QVERIFY2(e.message().contains(QStringLiteral("no such table: NoSuchTable")), qPrintable(e.message()));
    }
}

void TestEngine::cachedStatementsAreReusedAndForgetOldVerdicts()
{
    const QString insert = QStringLiteral("insert into T (ID, MC) values (?, ?)");
    // The raw handle is kept only to compare identity across prepareCached calls.
    sqlite3_stmt* first = nullptr;
    {
        engine::Statement statement = m_db->prepareCached(insert);
        first = statement.handle();
        statement.bindAll({60, QStringLiteral("a")});
        // step returns false for an insert because it yields no row.
        QVERIFY(!statement.step());
        // A second user of the same text while the first is busy gets its own statement.
        engine::Statement busy = m_db->prepareCached(insert);
        QVERIFY(busy.handle() != first);
    }
    {
        // The kept statement comes back reset, with no bindings left from its last use.
        engine::Statement statement = m_db->prepareCached(insert);
        // The same handle shows that the statement released at the end of the previous scope was
        // kept and handed out again.
        QCOMPARE(statement.handle(), first);
        // Only the first parameter is bound; MC ends up null only if the earlier "a" binding was
        // cleared, which the count below checks.
        statement.bind(1, 61);
        QVERIFY(!statement.step());
    }
    QCOMPARE(m_db->queryValue(QStringLiteral("select count(*) from T where ID = 61 and MC is null")).toInt(), 1);

    // A new authorizer is asked again: nothing compiled under the old one is reused, not even
    // a statement that was in use while the authorizer changed.
    engine::Statement inUse = m_db->prepareCached(insert);
    // The callback has SQLite's authorizer shape; returning SQLITE_DENY for SQLITE_INSERT makes
    // compiling the insert fail.
    m_db->setAuthorizer([](int action, const char*, const char*, const char*, const char*) {
        return action == SQLITE_INSERT ? SQLITE_DENY : SQLITE_OK;
    });
    // Releasing inUse after the change must not put it back into the cache as reusable, because it
    // was compiled under the old authorizer.
    inUse = engine::Statement();
    // Throws because the insert is compiled afresh and the new authorizer denies it.
    QVERIFY_THROWS_EXCEPTION(engine::Error, m_db->prepareCached(insert));
    m_db->setAuthorizer({});
    // With the authorizer cleared, the same text compiles again.
    m_db->prepareCached(insert);
    // Removes both rows, so T keeps only what earlier tests left in it.
    m_db->execute(QStringLiteral("delete from T where ID in (60, 61)"));
}

// A statement opened again is described from memory, exactly as it was described the first time;
// an untyped column takes its type from the row it stands on; and whatever statements a client
// chooses, the lists kept stay within their bound.
void TestEngine::fieldListsAreKeptWithinTheirBound()
{
    providers::FieldListCache cache;
    engine::Statement typed = m_db->prepare(QStringLiteral("select ID, MC, JE from T"));
    // The reference encoding: describeFields of the statement, wrapped in a CBOR value.
    const QByteArray described = QCborValue(providers::describeFields(typed)).toCbor();
    QCOMPARE(cache.encodedFields(typed, false), described);
    const qsizetype kept = cache.bytes();
    QVERIFY(kept > 0);
    // A second request for the same statement gives identical bytes without growing the cache, so
    // the answer came from memory.
    QCOMPARE(cache.encodedFields(typed, false), described);
    QCOMPARE(cache.bytes(), kept);

    // Prepares the same "select ? as V" each time and passes true, so the described type follows
    // the bound value in the current row instead of an earlier answer for the same text.
    auto typeOfValue = [&](const QVariant& value) {
        engine::Statement untyped = m_db->prepare(QStringLiteral("select ? as V"));
        untyped.bindAll({value});
        untyped.step();
        const QCborArray fields = QCborValue::fromCbor(cache.encodedFields(untyped, true)).toArray();
        return fields.at(0).toMap().value(lumo::protocol::fieldkey::Type).toString();
    };
    const QString whole = typeOfValue(7);
    QCOMPARE(typeOfValue(QStringLiteral("七")), lumo::protocol::fieldtype::Text);
    // Two integers give the same type, and it is not Text, so the type follows the value and not
    // the statement text.
    QCOMPARE(typeOfValue(8), whole);
    QVERIFY(whole != lumo::protocol::fieldtype::Text);

    // Wide statements, each new: the oldest lists make room; one too wide to keep is not kept.
    QStringList columns;
    // 300 aliased columns make each field list large.
    for (int i = 0; i < 300; ++i)
        columns.append(QStringLiteral("ID as LongColumnName%1").arg(i));
    // The round number in the last column makes each text new, so every round adds a fresh list
    // that must evict older ones to stay within MaxBytes.
    for (int round = 0; round < 200; ++round) {
        engine::Statement wide = m_db->prepare(
            QStringLiteral("select %1, %2 as R from T").arg(columns.join(QStringLiteral(", "))).arg(round));
        QVERIFY(!cache.encodedFields(wide, false).isEmpty());
        QVERIFY(cache.bytes() <= providers::FieldListCache::MaxBytes);
    }
    QStringList tooMany;
    const QString longName(100, QLatin1Char('N'));
    for (int i = 0; i < 1900; ++i) // the engine allows up to 2,000 columns
        tooMany.append(QStringLiteral("ID as %1%2").arg(longName).arg(i));
    const qsizetype before = cache.bytes();
    engine::Statement widest =
        m_db->prepare(QStringLiteral("select %1 from T").arg(tooMany.join(QStringLiteral(", "))));
    // A list too large to keep is still returned to the caller; the cache only declines to store
    // it, so its byte count stays as it was.
    QVERIFY(!cache.encodedFields(widest, false).isEmpty());
    QCOMPARE(cache.bytes(), before);
}

// The notice replaces the engine's own log hook, which is what runs the automatic checkpoint:
// without it the log would grow with every commit.
void TestEngine::deferredSyncNoticesCommitsAndStillCheckpoints()
{
    // Uses a separate file because log sync is changed on this connection only.
    const QString path = m_dir.filePath(QStringLiteral("deferred.db"));
    engine::Connection db(path, engine::Connection::Mode::ReadWriteCreate);
    db.executeScript(QStringLiteral("create table L (ID integer primary key, MC text)"));
    int notices = 0;
    // From here on, each commit that reaches the log calls the notice, which the counts below
    // check.
    db.deferLogSync([&notices] { ++notices; });
    // The connection is in write-ahead mode, with its log file beside the database.
    QCOMPARE(db.queryValue(QStringLiteral("PRAGMA synchronous")).toInt(), 1); // NORMAL
    QVERIFY(db.logFile().endsWith(QStringLiteral("deferred.db-wal")) && QFileInfo::exists(db.logFile()));

    // A read, and an update that matches no row, both leave nothing in the log.
    db.queryValue(QStringLiteral("select count(*) from L"));
    db.execute(QStringLiteral("update L set MC = 'x' where ID = -1"));
    QCOMPARE(notices, 0); // nothing reached the log

    constexpr int kCommits = 2500;
    for (int i = 0; i < kCommits; ++i)
        db.execute(QStringLiteral("insert into L (MC) values (?)"), {QStringLiteral("行%1").arg(i)});
    {
        // A transaction of two inserts is one commit and one notice, so 2500 single-statement
        // commits plus this one give kCommits + 1.
        engine::Transaction transaction(db);
        db.execute(QStringLiteral("insert into L (MC) values ('a')"));
        db.execute(QStringLiteral("insert into L (MC) values ('b')"));
        transaction.commit();
    }
    QCOMPARE(notices, kCommits + 1);
    const qint64 pageSize = db.queryValue(QStringLiteral("PRAGMA page_size")).toLongLong();
    // A WAL frame is one page plus a 24-byte header, so the log must stay under 1200 frames; 2500
    // commits without checkpoints would leave at least 2500 frames.
    QVERIFY(QFileInfo(db.logFile()).size() < 1200 * (pageSize + 24));
}

void TestEngine::ownStatementsAreKeptApartAndPassARecompile()
{
    // Uses its own file so the authorizer set here does not reach the shared connection.
    engine::Connection db(m_dir.filePath(QStringLiteral("own.db")), engine::Connection::Mode::ReadWriteCreate);
    db.executeScript(QStringLiteral("create table Books (ID integer primary key, Note text)"));
    // A client may touch nothing here; the server's own statements pass all the same.
    db.setAuthorizer([](int action, const char*, const char*, const char*, const char*) {
        // Only the SELECT action itself passes, while reading a column (SQLITE_READ) and every
        // write are denied, so no client statement here can read or change Books.
        return action == SQLITE_SELECT ? SQLITE_OK : SQLITE_DENY;
    });
    const QString read = QStringLiteral("select Note from Books where ID = ?");
    const auto noteOf = [&](qint64 id) {
        // Statements from prepareOwn run whatever the authorizer says and are kept for reuse,
        // apart from those of prepareCached.
        engine::Statement statement = db.prepareOwn(read);
        statement.bindAll({id});
        return statement.step() ? statement.value(0).toString() : QString();
    };
    sqlite3_stmt* first = nullptr;
    {
        engine::Statement insert = db.prepareOwn(QStringLiteral("insert into Books (ID, Note) values (?, ?)"));
        insert.bindAll({1, QStringLiteral("one")});
        QVERIFY(!insert.step());
        engine::Statement statement = db.prepareOwn(read);
        statement.bindAll({1});
        QVERIFY(statement.step());
        first = statement.handle();
    }
    {
        // The kept statement comes back reset, with no bindings left from its last use.
        engine::Statement statement = db.prepareOwn(read);
        QCOMPARE(statement.handle(), first);
        // With no binding left, ID = ? compares with null and matches nothing.
        QVERIFY(!statement.step());
        // A second use of the same text while the first is busy gets its own statement.
        engine::Statement busy = db.prepareOwn(read);
        QVERIFY(busy.handle() != first);
    }
    // Read through prepareOwn this succeeds, but the same text through prepareCached below is
    // compiled under the authorizer, which denies reading Note, so it throws.
    QCOMPARE(noteOf(1), QStringLiteral("one"));
    // A client text equal to one of them is judged as the client's, never handed the kept one.
    QVERIFY_THROWS_EXCEPTION(engine::Error, db.prepareCached(read));

    // Another connection changes the schema: the engine recompiles the kept statement inside its
    // next step, and that recompilation must not be put to the client's authorizer.
    engine::Connection other(db.path());
    // Creating a table through a second connection on the same file changes the schema that db's
    // kept statement was compiled against.
    other.executeScript(QStringLiteral("create table Later (ID integer)"));
    QCOMPARE(noteOf(1), QStringLiteral("one"));
    // A missing row yields an empty QString through noteOf.
    QCOMPARE(noteOf(2), QString());
}

QTEST_GUILESS_MAIN(TestEngine)
#include "test_engine.moc"
