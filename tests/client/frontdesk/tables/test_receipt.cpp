/*
 * Checks the receipt code at two levels: `fitWidth` cutting or padding GBK text to an exact byte
 * width, and a whole print through a pseudo terminal compared byte for byte with a golden file. A
 * temporary settings file gives `TXiaoPiaoPrint` its title, port and line delay, and the clock is
 * fixed before `Print` so the time line is the same on every run. The last test covers the
 * fallbacks when settings are absent, the refusals on a missing port or settings file, and the
 * lines `receiptLines` yields for an order without items.
 */
#include "client/frontdesk/tables/store/receipt_layout.h"
#include "client/frontdesk/tables/store/receipt_printer.h"
#include "pseudo_terminal.h"

#include <QtTest>

using namespace lumo::client;

// The receipt's bytes: widths in GBK bytes, and the whole receipt as it leaves the serial port.
class TestReceipt : public QObject {
    Q_OBJECT

private slots:
    void fitWidth_data();
    void fitWidth();
    void printsTheGoldenBytesThroughTheSerialPort();
    void settingsAndRefusals();
};

void TestReceipt::fitWidth_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QByteArray>("expected"); // GBK

    // Each Chinese character takes two GBK bytes, so a leading blank plus seven characters is 1 +
    // 14 = 15 bytes, exactly the width.
    QTest::newRow("seven characters fill the name field")
        << " 香辣干锅手撕包" << 15 << toGbk(QStringLiteral(" 香辣干锅手撕包"));
    // The eighth character would need bytes 16 and 17, past the width of 15, so it is dropped
    // whole.
    QTest::newRow("the eighth character is cut off")
        << " 香辣干锅手撕包菜" << 15 << toGbk(QStringLiteral(" 香辣干锅手撕包"));
    // A cut that would split a character leaves a blank instead of half of it.
    QTest::newRow("no half character") << " a香辣干锅手撕包菜" << 15 << toGbk(QStringLiteral(" a香辣干锅手撕 "));
    // ASCII text is one byte per character, so "12.5" is 4 bytes and gets one trailing blank to
    // reach 5.
    QTest::newRow("short text padded") << "12.5" << 5 << QByteArray("12.5 ");
    // Numbers are cut like any text, with no rounding: "1234.5" keeps only its first five bytes.
    QTest::newRow("long number cut") << "1234.5" << 5 << QByteArray("1234.");
    // Empty input yields a run of blanks as long as the width, six here.
    QTest::newRow("empty") << "" << 6 << QByteArray("      ");
}

void TestReceipt::fitWidth()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    // The text is encoded to GBK before fitting, so the width counts bytes, not characters.
    const QByteArray fitted = lumo::client::fitWidth(toGbk(text), width);
    QTEST(fitted, "expected");
    // Checked on its own so that every row also proves the result is exactly `width` bytes long.
    QCOMPARE(fitted.size(), width);
}

namespace {

// Writes `body` as UTF-8 to SysConfig.ini inside `dir` and returns that file's path for the
// printer to read.
QString writeSettings(const QTemporaryDir& dir, const QString& body)
{
    const QString path = dir.filePath(QStringLiteral("SysConfig.ini"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(body.toUtf8());
    return path;
}

} // namespace

void TestReceipt::printsTheGoldenBytesThroughTheSerialPort()
{
    // The receipt goes to the pseudo terminal's slave device, and the test reads the bytes back
    // from the other side.
    lumo::test::PseudoTerminal pty;
    QVERIFY(!pty.slave.isEmpty());
    // Raw mode on the master side's terminal, so the line feeds arrive as written.
    QTemporaryDir dir;
    // ReceiptLineDelay=0 stops the print from pausing between lines; the settings test shows 100
    // ms is used when the key is absent.
    const QString settings = writeSettings(
        dir, QStringLiteral("[hostname]\nhostname=127.0.0.1\n[Print]\ntitle=Lumo测试餐厅\nReceiptPort=%1\n"
                            "ReceiptLineDelay=0\n")
                 .arg(pty.slave));
    // The rows cover cases the golden bytes pin down: a name cut at the field width, a fractional
    // quantity, a zero-amount gift, and prices above 100 and above 1000.
    const QList<ReceiptItem> items{
        {QStringLiteral("宫保鸡丁"), 1, 38, 1, 38},
        {QStringLiteral("香辣干锅手撕包菜"), 2, 26, 1, 52}, // eight characters: the last one is cut
        {QStringLiteral("Coca可乐大瓶装特惠"), 12.5, 8, 1, 100},
        {QStringLiteral("米饭"), 4, 2, 0, 0},             // a gift: price 0.0, still counted
        {QStringLiteral("白灼基围虾"), 1.5, 118, 1, 177}, // a price over 100 stays apart from its amount
        {QStringLiteral("澳洲龙虾"), 10, 1180, 1, 11800}, // over 1000: shown without decimals
    };
    TXiaoPiaoPrint printer(items, QStringLiteral("公司名称"), settings);
    QCOMPARE(printer.title(), QStringLiteral("Lumo测试餐厅"));
    QCOMPARE(printer.lineDelayMs(), 0);
    // A fixed clock keeps the time line identical on every run, which the golden file depends on.
    printer.setClock([] { return QDateTime(QDate(2024, 3, 5), QTime(18, 7, 9)); });
    printer.Print();
    const QByteArray received = pty.readAll();

    // The golden file is read from the directory named by LUMO_TEST_DATA; if it cannot be opened,
    // the failure message shows the path that was tried.
    QFile golden(qEnvironmentVariable("LUMO_TEST_DATA") + QStringLiteral("/receipt_golden.bin"));
    QVERIFY2(golden.open(QIODevice::ReadOnly), qPrintable(golden.fileName()));
    const QByteArray expected = golden.readAll();
    // Comparing `sentLines` first tells a layout change apart from a transport problem: if only
    // the next comparison fails, bytes were lost or altered on their way through the port.
    QCOMPARE(printer.sentLines().join(), expected);
    QCOMPARE(received, expected);
}

void TestReceipt::settingsAndRefusals()
{
    QTemporaryDir dir;
    // A settings file holding only a port, with no title or delay, exercises the fallbacks.
    const QString settings = writeSettings(dir, QStringLiteral("ReceiptPort=/nonexistent/port\n"));
    TXiaoPiaoPrint printer(QList<ReceiptItem>{}, QStringLiteral("公司名称"), settings);
    // With no title in the settings, the company name passed to the constructor is used.
    QCOMPARE(printer.title(), QStringLiteral("公司名称"));
    QCOMPARE(printer.lineDelayMs(), 100);
    // `Print` must throw `ReceiptError` when the port cannot be opened; reaching `QFAIL` means it
    // printed anyway.
    try {
        printer.Print();
        QFAIL("printed to a port that does not exist");
    } catch (const ReceiptError& error) {
        QCOMPARE(error.message(), QStringLiteral("小票打印机安装错误，打开端口错误！"));
    }
    // A settings path that does not exist makes the constructor itself throw.
    QVERIFY_THROWS_EXCEPTION(ReceiptError, TXiaoPiaoPrint(QList<ReceiptItem>{}, QString(), dir.filePath("none.ini")));

    // Without rows: header, separators, zero totals and the feed.
    const QList<QByteArray> lines = receiptLines(QStringLiteral("T"), QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)), {});
    // Eleven lines even with no items: header lines, separators, the two totals and the feed.
    QCOMPARE(lines.size(), 11);
    // Date and time are zero-padded as yyyy-MM-dd HH:mm:ss, which is why 2024-01-02 03:04:05
    // appears here.
    QCOMPARE(lines.at(2), toGbk(QStringLiteral(" 时间:2024-01-02 03:04:05\n")));
    // Totals of an empty receipt still print with two decimals.
    QCOMPARE(lines.at(6), toGbk(QStringLiteral(" 数量合计:0.00\n")));
    QCOMPARE(lines.at(7), toGbk(QStringLiteral(" 金额合计:0.00\n")));
    // The last line is a single blank followed by a newline.
    QCOMPARE(lines.last(), QByteArray(" \n"));
}

QTEST_GUILESS_MAIN(TestReceipt)
#include "test_receipt.moc"
