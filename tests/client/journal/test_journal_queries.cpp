/*
 * Checks the journal store's helpers against the fixture's rows. journalQuery turns a day range
 * within March, a user and a table filter into SQL with parameters, and queryRows runs it so the
 * returned ids can be compared in order. tableChoices must list the writable tables,
 * describeRowChanges renders a JSON list of row changes as text, and oneLinePreview flattens and
 * shortens a statement. One fixture built in initTestCase serves every slot, and no slot writes to
 * it.
 */
#include "journal_fixture.h"

#include "client/journal/store/journal_queries.h"

#include <QCborArray>
#include <QtTest>

using namespace lumo::client;
using namespace lumo::client::journal;

// The journal's filters against a real server's rows, and how an entry reads.
class TestJournalQueries : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { m_fx = std::make_unique<JournalFixture>(); }

    void filters_data();
    void filters();
    void tableChoicesAreTheWritableTables();
    void rowChanges_data();
    void rowChanges();
    void oneLine_data();
    void oneLine();

private:
    std::unique_ptr<JournalFixture> m_fx;
};

void TestJournalQueries::filters_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("table");
    // from and to are days of March. The ids are listed in the order the query must return them.
    QTest::addColumn<QList<qint64>>("ids");

    QTest::newRow("March, newest first") << 1 << 3 << ""
                                         << "" << QList<qint64>{6, 5, 4, 3, 2};
    // A day runs up to the next midnight: entry 3 at the last second of day 1 is in, and entry 4
    // at the following midnight is out. The two values given here filter nothing.
    QTest::newRow("a day ends at midnight") << 1 << 1 << "所有"
                                            << "所有" << QList<qint64>{3, 2};
    QTest::newRow("the next day starts there") << 2 << 2 << ""
                                               << "" << QList<qint64>{4};
    QTest::newRow("one user") << 1 << 3 << "CASH"
                              << "" << QList<qint64>{4, 3};
    // Surrounding spaces are trimmed and case is ignored, so this matches CASH.
    QTest::newRow("a user typed in lower case") << 1 << 3 << " cash "
                                                << "" << QList<qint64>{4, 3};
    QTest::newRow("an unknown user") << 1 << 3 << "NOBODY"
                                     << "" << QList<qint64>{};
    // A part of a name matches in any case. "cy_kd" finds entries 2, 3 and 4 but not entry 6, so
    // the underscore is not a wildcard.
    QTest::newRow("part of a table name, any case") << 1 << 3 << ""
                                                    << "cy_kd" << QList<qint64>{4, 3, 2};
    QTest::newRow("a table among several") << 1 << 3 << ""
                                           << "VIP" << QList<qint64>{3};
    QTest::newRow("user and table") << 1 << 3 << "SYS"
                                    << "CY_KD" << QList<qint64>{2};
    // A quote and a percent sign match only as literal text and find no rows.
    QTest::newRow("a typed quote stays text") << 1 << 3 << ""
                                              << "x' or '1'='1" << QList<qint64>{};
    QTest::newRow("a typed wildcard stays text") << 1 << 3 << "%"
                                                 << "%" << QList<qint64>{};
}

void TestJournalQueries::filters()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, user);
    QFETCH(QString, table);
    QFETCH(QList<qint64>, ids);

    const reports::ReportQuery query = journalQuery({{QDate(2026, 3, from), QDate(2026, 3, to)}, user, table});
    QCborArray params;
    for (const QVariant& p : query.params)
        params.append(QCborValue::fromVariant(p));
    QList<qint64> actual;
    for (const QCborValue& row : lumo::test::queryRows(m_fx->data().cn(), query.sql, params)) {
        const QCborArray values = row.toArray();
        // Every row must have nine columns, with the id first.
        QCOMPARE(values.size(), 9);
        actual.append(values.at(0).toInteger());
    }
    QCOMPARE(actual, ids);
}

void TestJournalQueries::tableChoicesAreTheWritableTables()
{
    const QStringList names = tableChoices(m_fx->data().cn());
    QVERIFY(names.contains(QStringLiteral("CY_KDZB")));
    QVERIFY(names.contains(QStringLiteral("AppUser")));
    for (const QString& name : names) {
        // No SQLite internal table, no Lumo_ table and not the journal itself may be offered.
        QVERIFY2(!name.startsWith(QLatin1String("sqlite_")) && !name.startsWith(QLatin1String("Lumo_")) &&
                     name != QLatin1String("AppJournal"),
                 qPrintable(name));
    }
}

void TestJournalQueries::rowChanges_data()
{
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QString>("text");

    QTest::newRow("none") << ""
                          << "";
    // Inserted and deleted rows show their values but nulls; of a changed row only what changed.
    QTest::newRow("a checkout") << JournalFixture::kCheckoutRows
                                << "修改 CY_KDZB  DJBH=CY0001\n"
                                   "    Status: '' → 已结账单\n"
                                   "新增 CY_KD  ID=9\n"
                                   "    DJBH: CY0001\n"
                                   "    SL: 2\n"
                                   "删除 VIP  ID=3\n"
                                   "    iBPile: 10";
    // A key of two columns is joined with a comma. A column missing from the old values shows the
    // empty marker, and a null new value is left out.
    QTest::newRow("a key of two columns, a column new to the row")
        << R"([{"table":"CY_KD","key":{"DJBH":"CY1","HH":2},"old":{"SL":1.5},"new":{"SL":2.25,"BZ":null,"S1":"x"}}])"
        << "修改 CY_KD  DJBH=CY1, HH=2\n"
           "    SL: 1.5 → 2.25\n"
           "    S1: (空) → x";
    // A key that is not an object prints as it is, and equal values give the no-change marker.
    QTest::newRow("a plain key, nothing changed") << R"([{"table":"HP","key":7,"old":{"PM":"鱼"},"new":{"PM":"鱼"}}])"
                                                  << "修改 HP  7\n    (无变化)";
    // Text that is not a JSON list of rows comes back unchanged.
    QTest::newRow("not JSON") << "3 rows"
                              << "3 rows";
    QTest::newRow("not a list of rows") << R"({"table":"HP"})"
                                        << R"({"table":"HP"})";
}

void TestJournalQueries::rowChanges()
{
    QFETCH(QString, rows);
    QFETCH(QString, text);
    QCOMPARE(describeRowChanges(rows), text);
}

void TestJournalQueries::oneLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxChars");
    QTest::addColumn<QString>("line");

    // Line breaks, tabs and runs of spaces collapse into single spaces, and trailing whitespace is
    // dropped.
    QTest::newRow("lines and indents") << "select *\r\n\t  from HP\n" << 100 << "select * from HP";
    QTest::newRow("fits exactly") << "结账 A01" << 6 << "结账 A01";
    // Longer text keeps maxChars characters and then gets an ellipsis, so the result is one
    // character longer than maxChars.
    QTest::newRow("cut short") << "update HP set PM = ?" << 6 << "update…";
}

void TestJournalQueries::oneLine()
{
    QFETCH(QString, text);
    QFETCH(int, maxChars);
    QFETCH(QString, line);
    QCOMPARE(oneLinePreview(text, maxChars), line);
}

QTEST_GUILESS_MAIN(TestJournalQueries)
#include "test_journal_queries.moc"
