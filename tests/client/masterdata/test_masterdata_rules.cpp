// Rules of the master-data framework that need no window: export writers read back, filter
// conditions, tree cycles, reference checks against the demo data, multi-select texts.
#include "test_server.h"

#include "client/masterdata/choice_texts.h"
#include "client/masterdata/export_writers.h"
#include "client/masterdata/filter_conditions.h"
#include "client/masterdata/reference_checks.h"
#include "client/masterdata/tree_rules.h"
#include "client/session/data_helpers.h"
#include "client/session/tdata.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace lumo::client;

// Each test calls the framework's free functions directly. The tests that query or write the
// database rely on the session signed in during initTestCase.
class TestMasterDataRules : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void exportFormatsReadBack();
    void xlsxCellsReadBack();
    void exportFileNames();
    void sqlScriptQuotesTexts();
    void filterConditions_data();
    void filterConditions();
    void filterLinesRoundTrip();
    void filterValueRefusedAtEntry();
    void treeCycles_data();
    void treeCycles();
    void referenceChecks();
    void groupReferenceCoversEveryGroupOfAUser();
    void multiSelectTexts();

private:
    ExportTable sample() const;
    ClientDataSet& rows(const QString& sql);

    std::unique_ptr<lumo::test::TestServer> m_server;
    std::unique_ptr<TData> m_data;
    QTemporaryDir m_dir;
};

void TestMasterDataRules::initTestCase()
{
    m_server = std::make_unique<lumo::test::TestServer>();
    m_data = std::make_unique<TData>();
    m_data->setConnection(m_server->signIn());
}

// One table covering the awkward cases: a comma, single and double quotes, HTML markup, an
// ampersand, braces and a backslash, numbers formatted for display with a thousands separator, and
// a footer row.
ExportTable TestMasterDataRules::sample() const
{
    ExportTable table;
    table.title = QStringLiteral("客户资料");
    table.headers = {QStringLiteral("名称"), QStringLiteral("金额")};
    table.numeric = {false, true};
    table.rows = {{QStringLiteral("O'Brien, \"老王\""), QStringLiteral("1,234.50")},
                  {QStringLiteral("<b>&{x}\\"), QStringLiteral("2.00")}};
    table.footer = {QStringLiteral("合计"), QStringLiteral("1,236.50")};
    return table;
}

void TestMasterDataRules::exportFormatsReadBack()
{
    const ExportTable table = sample();
    const QString base = m_dir.filePath(QStringLiteral("out"));

    // CSV: parse it back with quotes honoured.
    QVERIFY(writeCsv(table, base + QStringLiteral(".csv")));
    QFile csv(base + QStringLiteral(".csv"));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QByteArray bytes = csv.readAll();
    // The file must start with the UTF-8 byte order mark.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF")); // so spreadsheets read UTF-8
    // The three mark bytes are skipped before decoding.
    const QString text = QString::fromUtf8(bytes.mid(3));
    // A small CSV reader: inside quotes, a doubled quote is one quote character. Outside quotes, a
    // comma ends a field, a newline ends a record, and carriage returns are dropped.
    QList<QStringList> parsed;
    QStringList record;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                field += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            record.append(field);
            field.clear();
        } else if (c == QLatin1Char('\n')) {
            record.append(field);
            field.clear();
            parsed.append(record);
            record.clear();
        } else if (c != QLatin1Char('\r')) {
            field += c;
        }
    }
    // Four records come back: header, two rows and footer. The first row returns with its comma
    // and quotes intact.
    QCOMPARE(parsed.size(), 4);
    QCOMPARE(parsed.at(1), table.rows.at(0));
    QCOMPARE(parsed.at(3), table.footer);

    QVERIFY(writeHtml(table, base + QStringLiteral(".htm")));
    QFile html(base + QStringLiteral(".htm"));
    QVERIFY(html.open(QIODevice::ReadOnly));
    const QString htmlText = QString::fromUtf8(html.readAll());
    // HTML escapes <, > and & so the cell's markup stays text; the backslash is left as it is.
    QVERIFY(htmlText.contains(QStringLiteral("&lt;b&gt;&amp;{x}\\")));
    QVERIFY(!htmlText.contains(QStringLiteral("<b>&")));

    QVERIFY(writeRtf(table, base + QStringLiteral(".rtf")));
    QFile rtf(base + QStringLiteral(".rtf"));
    QVERIFY(rtf.open(QIODevice::ReadOnly));
    const QByteArray rtfBytes = rtf.readAll();
    // RTF puts a backslash before braces and before the backslash itself.
    QVERIFY(rtfBytes.contains("<b>&\\{x\\}\\\\"));
    QVERIFY(rtfBytes.contains("\\u21512?")); // 合
    QVERIFY(!rtfBytes.contains("合"));       // plain 7-bit file

    QVERIFY(writeText(table, base + QStringLiteral(".txt")));
    QFile txt(base + QStringLiteral(".txt"));
    QVERIFY(txt.open(QIODevice::ReadOnly));
    // The text file has CRLF line ends and tab-separated cells. Split on CRLF, the third line is
    // the second data row.
    const QStringList lines = QString::fromUtf8(txt.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines.at(2).split(QLatin1Char('\t')), table.rows.at(1));
}

void TestMasterDataRules::xlsxCellsReadBack()
{
    const QString path = m_dir.filePath(QStringLiteral("book.xlsx"));
    QVERIFY(writeXlsx(sample(), path));
    auto entry = [&path](const QString& name) {
        QProcess unzip;
        // Reads one member of the workbook through unzip -p, which writes it to standard output. A
        // missing tool or a missing entry gives an empty string.
        unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), path, name});
        unzip.waitForFinished();
        return QString::fromUtf8(unzip.readAllStandardOutput());
    };
    const QString sheet = entry(QStringLiteral("xl/worksheets/sheet1.xml"));
    const QString strings = entry(QStringLiteral("xl/sharedStrings.xml"));
    QVERIFY2(!sheet.isEmpty(), "the workbook is a zip with a first sheet");
    // Numbers stay numbers (the display's thousands separator dropped); texts are shared strings.
    QVERIFY(sheet.contains(QStringLiteral("<c r=\"B2\"><v>1234.5</v></c>")));
    // Row 1 holds the headers, so the footer's total lands in row 4 as the bare number 1236.5.
    QVERIFY(sheet.contains(QStringLiteral("<c r=\"B4\"><v>1236.5</v></c>")));
    // The double quotes may be written either raw or as &quot;, and both are valid XML text.
    QVERIFY(strings.contains(QStringLiteral("O'Brien, \"老王\"")) ||
            strings.contains(QStringLiteral("O'Brien, &quot;老王&quot;")));
    QVERIFY(strings.contains(QStringLiteral("&lt;b&gt;&amp;{x}\\")));
    QVERIFY(strings.contains(QStringLiteral("合计")));
}

void TestMasterDataRules::exportFileNames()
{
    // The format's extension is added only when the name lacks it, compared without regard to
    // case. a.XLSX is kept as it is, while a.csv chosen as text becomes a.csv.txt.
    QCOMPARE(exportFileName(QStringLiteral("/tmp/a"), ExportFormat::Xlsx), QStringLiteral("/tmp/a.xlsx"));
    QCOMPARE(exportFileName(QStringLiteral("/tmp/a.XLSX"), ExportFormat::Xlsx), QStringLiteral("/tmp/a.XLSX"));
    QCOMPARE(exportFileName(QStringLiteral("/tmp/a.csv"), ExportFormat::Text), QStringLiteral("/tmp/a.csv.txt"));
}

void TestMasterDataRules::sqlScriptQuotesTexts()
{
    // The name contains a quote and is bound as a parameter, so the script has to double it.
    QVERIFY(
        ExecSQL(QStringLiteral("insert into DQ (ID, MC, ParentCode) values (901, ?, 0)"), {QStringLiteral("O'Hare")}));
    const QStringList script = TableToSQLScript(QStringLiteral("DQ"));
    // The script empties the table first, then writes one insert per row.
    QCOMPARE(script.first(), QStringLiteral("delete from DQ"));
    const QString line = script.filter(QStringLiteral("901")).value(0);
    QVERIFY2(line.startsWith(QStringLiteral("insert into DQ(")), qPrintable(line));
    QVERIFY2(line.contains(QStringLiteral("'O''Hare'")), qPrintable(line));
    // Each line runs as written: replay it into a scratch table.
    QVERIFY(ExecSQL(QStringLiteral("delete from DQ where ID = 901")));
    QVERIFY(ExecSQL(line));
    QCOMPARE(QueryValue(QStringLiteral("select MC from DQ where ID = 901")).toString(), QStringLiteral("O'Hare"));
}

ClientDataSet& TestMasterDataRules::rows(const QString& sql)
{
    ClientDataSet& ds = m_data->Tmp();
    ds.Close();
    ds.SetCommandText(sql);
    ds.SetParams({});
    ds.Open();
    return ds;
}

void TestMasterDataRules::filterConditions_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("expected"); // names of accepted rows
    // Rows: a (n=5, price 9.5), b (n=12, price 10), c (n=30, price 100.25).
    QTest::newRow("integer greater") << QStringList{"0;n;2;10;"} << "b,c";
    QTest::newRow("float compares as number") << QStringList{"0;price;4;10;"} << "a";
    QTest::newRow("float equal") << QStringList{"0;price;0;100.25;"} << "c";
    QTest::newRow("text contains") << QStringList{"0;name;10;b;"} << "b";
    QTest::newRow("text not starts") << QStringList{"0;name;7;a;"} << "b,c";
    QTest::newRow("date before") << QStringList{"0;d;4;2024-02-01;"} << "a";
    // Traced: n above 4 gives a, b and c; price below 10 keeps only a; or name c adds c, giving
    // a,c.
    QTest::newRow("A and B or C") << QStringList{"0;n;2;4;", "0;price;4;10;", "1;name;0;c;"} << "a,c";
    QTest::newRow("A or B and C: left to right") << QStringList{"0;name;0;a;", "1;name;0;b;", "0;n;2;100;"} << "a";
    // The value runs up to the line's last semicolon, so x;y is kept as one value.
    QTest::newRow("value with semicolon") << QStringList{"0;name;1;x;y;"} << "a,b,c";
}

void TestMasterDataRules::filterConditions()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, expected);
    ClientDataSet& ds = rows(QStringLiteral(
        "select 'a' as name, 5 as n, 9.5 as price, '2024-01-15' as d union all select 'b', 12, 10.0, '2024-02-01' "
        "union all select 'c', 30, 100.25, '2024-03-01' order by 1"));
    // The date column comes back as text, so its field type is set to DateTime for the date
    // comparison to apply.
    ds.FieldDefAt(ds.FieldIndex(QStringLiteral("d"))).type = FieldType::DateTime;
    applyFilterConditions(ds, parseFilterLines(lines));
    QStringList accepted;
    for (ds.First(); !ds.Eof(); ds.Next())
        accepted.append(ds.FieldByName(QStringLiteral("name")).AsString());
    QCOMPARE(accepted.join(QLatin1Char(',')), expected);
    // An empty condition list lifts the filter, and all three rows return.
    applyFilterConditions(ds, {});
    QCOMPARE(ds.RecordCount(), 3);
    ds.Close();
}

void TestMasterDataRules::filterLinesRoundTrip()
{
    const FilterCondition condition{true, QStringLiteral("MC"), OpContains, QStringLiteral("a;b")};
    // A line holds the link flag (1 for or), the field, the operator code, the value, and a
    // closing semicolon; here OpContains is 10.
    QCOMPARE(condition.line(), QStringLiteral("1;MC;10;a;b;"));
    const auto back = parseFilterLine(condition.line());
    QVERIFY(back);
    QCOMPARE(back->value, condition.value);
    QVERIFY(back->orLink);
    // An operator code the parser does not know makes the line unparsable.
    QVERIFY(!parseFilterLine(QStringLiteral("0;MC;99;x;")));
    // Boolean fields offer only codes 0 and 1, and blob fields offer none.
    QCOMPARE(filterOperatorsFor(FieldType::Boolean), (QList<int>{0, 1}));
    QVERIFY(filterOperatorsFor(FieldType::Blob).isEmpty());
}

void TestMasterDataRules::filterValueRefusedAtEntry()
{
    // Integers may carry surrounding spaces and floats may carry a thousands separator. Dates must
    // exist, so 2024-02-29 passes and 2023-02-29 does not.
    QVERIFY(filterValueValid(FieldType::Integer, QStringLiteral(" 42 ")));
    QVERIFY(!filterValueValid(FieldType::Integer, QStringLiteral("4x")));
    QVERIFY(filterValueValid(FieldType::Float, QStringLiteral("1,234.5")));
    QVERIFY(!filterValueValid(FieldType::Float, QStringLiteral("abc")));
    QVERIFY(filterValueValid(FieldType::DateTime, QStringLiteral("2024-02-29")));
    QVERIFY(!filterValueValid(FieldType::DateTime, QStringLiteral("2023-02-29")));
    QVERIFY(filterValueValid(FieldType::String, QStringLiteral("anything")));
}

void TestMasterDataRules::treeCycles_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("newParent");
    QTest::addColumn<bool>("cycle");
    // 1 - 2 - 3 - 4, and 5 beside 2.
    QTest::newRow("under itself") << "2"
                                  << "2" << true;
    QTest::newRow("under its child") << "2"
                                     << "3" << true;
    QTest::newRow("under a grandchild") << "2"
                                        << "4" << true;
    QTest::newRow("under a sibling") << "2"
                                     << "5" << false;
    QTest::newRow("to the top") << "2"
                                << "0" << false;
    QTest::newRow("leaf under the root") << "4"
                                         << "1" << false;
}

void TestMasterDataRules::treeCycles()
{
    QFETCH(QString, node);
    QFETCH(QString, newParent);
    QFETCH(bool, cycle);
    // Each pair is child then parent, with 0 as the top. Moving 2 under 4 walks up 4, 3, 2, finds
    // 2 itself, and so is a cycle.
    const ParentLinks links = {{"1", "0"}, {"2", "1"}, {"3", "2"}, {"4", "3"}, {"5", "1"}};
    QCOMPARE(wouldCreateCycle(links, node, newParent), cycle);
}

void TestMasterDataRules::referenceChecks()
{
    // Goods only on a catering bill line are referenced (CY_KD, a place the original missed).
    const qint64 goods = QueryValue(QStringLiteral("select max(ID) + 1 from HP")).toLongLong();
    QVERIFY(ExecSQL(QStringLiteral("insert into HP (ID, BH, PM) values (?, 'REF1', '引用测试')"), {goods}));
    QVERIFY(!IsReferenced(QStringLiteral("hp"), QString::number(goods)));
    QVERIFY(ExecSQL(QStringLiteral("insert into CY_KD (DJBH, HPID, SL, DJ) values ('T1', ?, 1, 1)"), {goods}));
    QVERIFY(IsReferenced(QStringLiteral("hp"), QString::number(goods)));
    // Rooms are protected by their tables; a key is never spliced into the statement.
    const QString room = QueryValue(QStringLiteral("select HouseID from CY_HouseTable limit 1")).toString();
    QVERIFY(IsReferenced(QStringLiteral("ROOM"), room));
    QVERIFY(!IsReferenced(QStringLiteral("ROOM"), QStringLiteral("1 or 1=1")));
    // Each rule's SQL carries one placeholder per site it checks; the YHZ rule has exactly two.
    for (const ReferenceRule& rule : referenceRules())
        QCOMPARE(referenceSql(rule).count(QLatin1Char('?')), rule.kind == QLatin1String("YHZ") ? 2 : rule.sites.size());
}

void TestMasterDataRules::groupReferenceCoversEveryGroupOfAUser()
{
    QVERIFY(
        ExecSQL(QStringLiteral("insert into AppUserGroup (ID, gName, bmid) values (71, '前台', 1), (73, '收银', 1)")));
    QVERIFY(!IsReferenced(QStringLiteral("YHZ"), QStringLiteral("前台")));
    // The user's gID holds its groups as the parenthesised list (71,73), and both of those groups
    // count as referenced.
    QVERIFY(ExecSQL(QStringLiteral("insert into AppUser (ID, uCode, uName, gID, gName) values (71, 'U71', 'x', "
                                   "'(71,73)', '前台,收银')")));
    QVERIFY(IsReferenced(QStringLiteral("YHZ"), QStringLiteral("前台")));
    QVERIFY(IsReferenced(QStringLiteral("YHZ"), QStringLiteral("收银")));
    // ID 7 is not ID 71.
    QVERIFY(ExecSQL(QStringLiteral("insert into AppUserGroup (ID, gName, bmid) values (7, '厨房', 1)")));
    // Group 7 is matched as a whole item of the list, not as a prefix of 71.
    QVERIFY(!IsReferenced(QStringLiteral("YHZ"), QStringLiteral("厨房")));
}

void TestMasterDataRules::multiSelectTexts()
{
    // presetIds splits a parenthesised, comma-separated list; an empty text gives an empty list.
    QCOMPARE(presetIds(QStringLiteral("(1,3,12)")), (QStringList{"1", "3", "12"}));
    QCOMPARE(presetIds(QString()), QStringList());
    QString name, id;
    // The id is taken from the last parentheses only, so parentheses inside the name stay:
    // 主仓(库)(12) splits into 主仓(库) and 12.
    splitChoice(QStringLiteral("主仓(库)(12)"), &name, &id);
    QCOMPARE(name, QStringLiteral("主仓(库)"));
    QCOMPARE(id, QStringLiteral("12"));
}

QTEST_MAIN(TestMasterDataRules)
#include "test_masterdata_rules.moc"
