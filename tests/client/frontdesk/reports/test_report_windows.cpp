/*
 * Drives the front-desk report windows against a live server through one shared ReportFixture. It
 * checks query results, footers, charts, CSV export, PDF and PNG output, bill lines, settling an
 * on-account bill, grouping, and the settings dialog. It also compares pixel grabs of
 * PlainTextDelegate and RuledGrid with a plain QTableView, and checks that arrangeColumns leaves a
 * settled header alone. initTestCase sets up the shared state once: the fixture, MessageBox
 * auto-answering, the client home and the modal-step answering. init clears the recorded message
 * boxes before each test.
 */
#include "report_fixture.h"

#include "../../modal_steps.h"
#include "../../show_active.h"

#include "client/frontdesk/reports/store/system_settings.h"
#include "client/frontdesk/reports/ui/group_panel.h"
#include "client/frontdesk/reports/ui/report_chart.h"
#include "client/frontdesk/reports/ui/report_windows.h"
#include "client/frontdesk/reports/ui/system_set_frm.h"
#include "client/frontdesk/tables/ui/frm_cust_jz.h"
#include "client/frontdesk/tables/ui/grid_setup.h"
#include "client/masterdata/file_dialog.h"
#include "client/session/client_dataset.h"
#include "client/ui/message_box.h"
#include "client/ui/plain_text_delegate.h"
#include "client/ui/ruled_grid.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>
#include <QtCharts/QAbstractBarSeries>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <QtTest>

using namespace lumo::client;

// The report windows over a real server: what 统计 shows, the footer, the chart beside it,
// export, printing, settling an on-account bill, and the settings dialog.
class TestReportWindows : public QObject {
    Q_OBJECT

private slots:
    // Runs once for the whole class, so every test reads and changes the same server data; the
    // settlement test puts its bill back on account before it ends.
    void initTestCase();
    // Starting each test with no recorded message boxes lets a test count exactly the messages it
    // caused itself, as dailyReportGridFooterAndChart does with shown().size().
    void init() { MessageBox::clearShown(); }

    // Each slot below is one test; QtTest runs them in declaration order, calling init before
    // each.
    void dailyReportGridFooterAndChart();
    void takingsChartStaysReadable();
    void gridCellsPaintAsTheStyleDoes();
    // Supplies one GridCase per row; QtTest runs gridLinesLieWhereTheViewDrawsThem once for each
    // row.
    void gridLinesLieWhereTheViewDrawsThem_data();
    void gridLinesLieWhereTheViewDrawsThem();
    void columnsAreArrangedAndLeftAsTheyAre_data();
    void columnsAreArrangedAndLeftAsTheyAre();
    void rankingChartFollowsTheChosenOrder();
    void exportReadsBack();
    void printsWithTheChart();
    void billListShowsTheLinesOfTheChosenBill();
    void settlingAnOnAccountBill();
    void groupingByADroppedColumn();
    void settingsDialogSavesAndRefuses();
    void settingsDialogIsWorkedWithEnter();

private:
    // Builds the window over the fixture's data, sets the range to fromDay..toDay of March 2026,
    // and clicks btnFind, so the result is already loaded. For example, open<TFrmRptXS_Day>(1, 2)
    // queries 2026-03-01 to 2026-03-02.
    template <typename Window> std::unique_ptr<Window> open(int fromDay, int toDay)
    {
        auto window = std::make_unique<Window>(m_fx->data());
        window->dtpRqa->setDate(QDate(2026, 3, fromDay));
        window->dtpRqb->setDate(QDate(2026, 3, toDay));
        window->btnFind->click();
        return window;
    }
    // Values of one bar set of the chart's first series, in bar order.
    static QList<double> barValues(QChart* chart, int set);

    // One fixture for the whole run, created in initTestCase.
    std::unique_ptr<ReportFixture> m_fx;
    // A temporary directory that lives as long as the test object; exports, prints and the client
    // home are placed in it.
    QTemporaryDir m_dir;
};

void TestReportWindows::initTestCase()
{
    m_fx = std::make_unique<ReportFixture>();
    MessageBox::setAutoAnswer(true);
    // The client home points at the temporary directory before any window is opened, so anything
    // the client reads or writes under its home during the run is kept there.
    qputenv("LUMO_CLIENT_HOME", m_dir.path().toUtf8());
    // Modal dialogs are then answered by the steps a test pushes onto lumo::test::modalSteps(), as
    // settlingAnOnAccountBill does.
    lumo::test::answerModalsWithSteps();
}

QList<double> TestReportWindows::barValues(QChart* chart, int set)
{
    // value(0) yields null when the chart has no series, and the cast yields null for a line
    // series; both cases end in an empty list.
    auto* series = qobject_cast<QAbstractBarSeries*>(chart->series().value(0));
    QList<double> values;
    // An out-of-range set also gives an empty list rather than an assertion, so a comparison
    // simply fails.
    if (!series || set >= series->count())
        return values;
    for (int i = 0; i < series->barSets().at(set)->count(); ++i)
        values.append(series->barSets().at(set)->at(i));
    return values;
}

void TestReportWindows::dailyReportGridFooterAndChart()
{
    // Two days give two rows.
    auto window = open<TFrmRptXS_Day>(1, 2);
    ClientDataSet* rows = window->result();
    QVERIFY(rows);
    QCOMPARE(rows->RecordCount(), 2);
    // cJE is the amount-due column; its header, the second day's cell and the footer are all
    // checked by field index.
    const int due = rows->FieldIndex(QStringLiteral("cJE"));
    QCOMPARE(rows->headerData(due, Qt::Horizontal).toString(), QStringLiteral("应收金额"));
    QCOMPARE(rows->data(rows->index(1, due)).toString(), QStringLiteral("130.00"));
    QCOMPARE(window->footerTexts().value(rows->FieldIndex(QStringLiteral("cRQ"))), QStringLiteral("合计"));
    // The footer holds 合计 under the date column and the column sum under cJE: 100.00 + 130.00 =
    // 230.00.
    QCOMPARE(window->footerTexts().value(due), QStringLiteral("230.00"));
    // The chart's bars are the grid's rows.
    QCOMPARE(barValues(window->chart()->chart(), 0), (QList<double>{100, 130}));
    // The second bar set has one value per row as well, 90 for the first day and 0 for the second.
    QCOMPARE(barValues(window->chart()->chart(), 1), (QList<double>{90, 0}));

    // A refused query keeps the last result.
    window->runQuery({QStringLiteral("select nothing from nowhere"), {}});
    // The same dataset object comes back, with its rows and footer unchanged, and exactly one
    // message box reports the refusal.
    QCOMPARE(window->result(), rows);
    QCOMPARE(rows->RecordCount(), 2);
    QCOMPARE(rows->data(rows->index(1, due)).toString(), QStringLiteral("130.00"));
    QCOMPARE(window->footerTexts().value(due), QStringLiteral("230.00"));
    QCOMPARE(MessageBox::shown().size(), 1);
}

void TestReportWindows::takingsChartStaysReadable()
{
    // Builds chart data from first to last inclusive: ISO-date labels, the day of the year as the
    // first series and half of it as the second.
    auto days = [](const QDate& first, const QDate& last) {
        reports::ChartData data;
        data.series = {{QStringLiteral("应收金额"), {}}, {QStringLiteral("实收金额"), {}}};
        for (QDate day = first; day <= last; day = day.addDays(1)) {
            data.labels.append(day.toString(Qt::ISODate));
            data.series[0].values.append(day.dayOfYear());
            data.series[1].values.append(day.dayOfYear() / 2.0);
        }
        return data;
    };
    ReportChart chart(ReportChart::Kind::Takings);
    // 31 days over two months: one bar group each, although the 13th comes twice.
    chart.display(days(QDate(2026, 11, 13), QDate(2026, 12, 13)), QStringLiteral("每日营业额"));
    auto* axis = qobject_cast<QBarCategoryAxis*>(chart.chart()->axes(Qt::Horizontal).value(0));
    QVERIFY(axis);
    QCOMPARE(axis->count(), 31);
    QCOMPARE(barValues(chart.chart(), 0).size(), 31);
    // When the range crosses months, the axis title names the first and last dates.
    QCOMPARE(axis->titleText(), QStringLiteral("2026-11-13 至 2026-12-13"));
    // A year: two lines of one point a day.
    chart.display(days(QDate(2025, 1, 1), QDate(2025, 12, 31)), QStringLiteral("每日营业额"));
    QCOMPARE(chart.chart()->series().size(), 2);
    auto* line = qobject_cast<QLineSeries*>(chart.chart()->series().first());
    QVERIFY(line);
    // The first series is a line here, so barValues would return nothing for it.
    QCOMPARE(line->count(), 365);
    QCOMPARE(line->at(364).y(), 365.0);
    // Back to a few days, then new figures for the same days: the bars follow each time.
    chart.display(days(QDate(2026, 3, 1), QDate(2026, 3, 3)), QStringLiteral("每日营业额"));
    // A short range goes back to bars: one bar series holding both sets.
    QCOMPARE(chart.chart()->series().size(), 1);
    // 2026-03-01 is day 60 (31 + 28 + 1), so the first set reads 60, 61, 62 and the second reads
    // half of each.
    QCOMPARE(barValues(chart.chart(), 0), (QList<double>{60, 61, 62}));
    auto changed = days(QDate(2026, 3, 1), QDate(2026, 3, 3));
    changed.series[0].values = {5, 0, 7};
    chart.display(changed, QStringLiteral("每日营业额"));
    QCOMPARE(barValues(chart.chart(), 0), (QList<double>{5, 0, 7}));
    QCOMPARE(barValues(chart.chart(), 1), (QList<double>{30, 30.5, 31}));
    axis = qobject_cast<QBarCategoryAxis*>(chart.chart()->axes(Qt::Horizontal).value(0));
    // Within one month the categories show only month and day, and the axis title stays empty.
    QCOMPARE(axis->categories(),
             (QStringList{QStringLiteral("03-01"), QStringLiteral("03-02"), QStringLiteral("03-03")}));
    QVERIFY(axis->titleText().isEmpty());
    auto* amounts = qobject_cast<QValueAxis*>(chart.chart()->axes(Qt::Vertical).value(0));
    // The value axis has to reach the second set's 31 even though the first set now peaks at 7.
    QVERIFY(amounts && amounts->max() >= 31);
}

// The grids' quicker cell painter must leave every pixel as the style paints it: text that fits,
// aligned three ways, in Chinese and selected; the cell with the focus; a text met before in
// another font; and the cells it leaves to the style (too wide for the column, a check box, two
// lines). Painted again from the texts it kept, still the same.
void TestReportWindows::gridCellsPaintAsTheStyleDoes()
{
    // Six rows by five columns. Each column repeats one sample text and row 5 is empty. Column 1
    // is right-aligned and column 2 centred. Cell (4,0) is checked, cell (1,2) has its own
    // background, and row 3 is bold in its first three columns.
    QStandardItemModel model(6, 5);
    const QStringList texts = {QStringLiteral("A-1001"), QStringLiteral("1,234.50"), QStringLiteral("张三"),
                               QStringLiteral("这是一段放不进这一列的很长很长的结账备注"),
                               QStringLiteral("两行\n文字")};
    for (int row = 0; row < model.rowCount(); ++row) {
        for (int column = 0; column < model.columnCount(); ++column) {
            auto* item = new QStandardItem(row == 5 ? QString() : texts.at(column));
            if (column == 1)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (column == 2)
                item->setTextAlignment(Qt::AlignCenter);
            if (row == 4 && column == 0) {
                item->setCheckable(true);
                item->setCheckState(Qt::Checked);
            }
            if (row == 1 && column == 2)
                item->setBackground(QColor(255, 236, 200));
            if (row == 3 && column < 3) {
                QFont bold;
                bold.setBold(true);
                item->setFont(bold);
            }
            model.setItem(row, column, item);
        }
    }
    // Each call builds a fresh view with the same size, selection, current cell and focus. quick
    // adds PlainTextDelegate. processEvents lets showing and layout finish before the grab.
    auto paint = [&model](bool quick, int times = 1) {
        QTableView grid;
        grid.setSelectionBehavior(QAbstractItemView::SelectRows);
        if (quick)
            grid.setItemDelegate(new PlainTextDelegate(&grid));
        grid.setModel(&model);
        grid.resize(640, 260);
        grid.show();
        grid.selectRow(2);
        grid.setCurrentIndex(model.index(2, 1));
        grid.setFocus();
        QCoreApplication::processEvents();
        QImage picture;
        for (int time = 0; time < times; ++time)
            picture = grid.grab().toImage();
        return picture;
    };
    const QImage styled = paint(false);
    QVERIFY(!styled.isNull());
    QCOMPARE(paint(true), styled);
    QCOMPARE(paint(true, 2), styled);
}

// How the grid is shown before it is painted.
enum class GridCase { Plain, Scrolled, HiddenAndMoved, FewColumns, FewRows, NoRows, Alternating, RightToLeft };
// The enum must be a registered metatype for QTest::addColumn and QFETCH to carry it.
Q_DECLARE_METATYPE(GridCase)

void TestReportWindows::gridLinesLieWhereTheViewDrawsThem_data()
{
    QTest::addColumn<GridCase>("shown");
    QTest::newRow("the first screen") << GridCase::Plain;
    QTest::newRow("scrolled to a part row and column") << GridCase::Scrolled;
    QTest::newRow("a hidden row and column, a moved column") << GridCase::HiddenAndMoved;
    QTest::newRow("columns narrower than the view") << GridCase::FewColumns;
    QTest::newRow("rows shorter than the view") << GridCase::FewRows;
    QTest::newRow("no rows") << GridCase::NoRows;
    QTest::newRow("alternating rows, one selected") << GridCase::Alternating;
    QTest::newRow("right to left") << GridCase::RightToLeft;
}

// The grids' lines are filled rectangles, not the view's pen: every pixel must stay as the view
// draws it, wherever the lines end and whichever sections are hidden, moved or scrolled.
void TestReportWindows::gridLinesLieWhereTheViewDrawsThem()
{
    QFETCH(GridCase, shown);
    // Forty rows and twelve columns overflow the 480×300 view in both directions; FewRows, NoRows
    // and FewColumns leave empty space below or to the right.
    const int rowCount = shown == GridCase::FewRows ? 3 : shown == GridCase::NoRows ? 0 : 40;
    const int columnCount = shown == GridCase::FewColumns ? 2 : 12;
    QStandardItemModel model(rowCount, columnCount);
    for (int row = 0; row < rowCount; ++row) {
        for (int column = 0; column < columnCount; ++column)
            model.setItem(row, column, new QStandardItem(QStringLiteral("%1-%2").arg(row).arg(column)));
    }
    auto paint = [&](bool ruled) {
        // The same settings are applied to a RuledGrid and to a plain QTableView, and their images
        // must match pixel for pixel.
        std::unique_ptr<QTableView> view(ruled ? new RuledGrid : new QTableView);
        QTableView& grid = *view;
        grid.setModel(&model);
        grid.setLayoutDirection(shown == GridCase::RightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        grid.setAlternatingRowColors(shown == GridCase::Alternating);
        grid.setSelectionBehavior(QAbstractItemView::SelectRows);
        grid.resize(480, 300);
        for (int column = 0; column < columnCount; ++column)
            grid.setColumnWidth(column, 57 + column * 3);
        grid.show();
        // Hiding and moving happen after show, on a view that is already laid out.
        if (shown == GridCase::HiddenAndMoved) {
            grid.setRowHidden(2, true);
            grid.setColumnHidden(1, true);
            grid.horizontalHeader()->moveSection(4, 0);
        }
        if (shown == GridCase::Alternating)
            grid.selectRow(3);
        QCoreApplication::processEvents();
        if (shown == GridCase::Scrolled) {
            // Scrolling per item to past the middle, and then per pixel to 131, leaves the first
            // shown column partly cut off: 57 + 60 = 117, so the view starts 14 pixels into column
            // 2.
            grid.horizontalScrollBar()->setValue(grid.horizontalScrollBar()->maximum() / 2 + 17);
            grid.verticalScrollBar()->setValue(7);
            grid.setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
            grid.horizontalScrollBar()->setValue(131);
            QCoreApplication::processEvents();
        }
        return grid.grab().toImage();
    };
    const QImage expected = paint(false);
    QVERIFY(!expected.isNull());
    QCOMPARE(paint(true), expected);
}

void TestReportWindows::columnsAreArrangedAndLeftAsTheyAre_data()
{
    // before, when not empty, is arranged first, so the test also starts from a different hidden
    // set and order.
    QTest::addColumn<QList<int>>("before"); // shown, arranged first
    QTest::addColumn<QList<int>>("shown");
    QTest::newRow("in the model's order") << QList<int>{} << QList<int>{1, 3, 5};
    QTest::newRow("reordered") << QList<int>{} << QList<int>{5, 0, 2, 4};
    QTest::newRow("reversed") << QList<int>{} << QList<int>{6, 5, 4, 3, 2, 1, 0};
    QTest::newRow("from another arrangement") << QList<int>{4, 3, 0} << QList<int>{0, 2, 3, 6};
    QTest::newRow("the same again") << QList<int>{2, 6, 1} << QList<int>{2, 6, 1};
    // An empty shown list must hide all seven columns.
    QTest::newRow("none") << QList<int>{3, 1} << QList<int>{};
}

// Shown columns in the order asked and at their widths, every other one hidden; arranging again
// as it stands moves, hides, shows and resizes nothing (a dataset reopened with the same columns
// costs no relayout).
void TestReportWindows::columnsAreArrangedAndLeftAsTheyAre()
{
    QFETCH(QList<int>, before);
    QFETCH(QList<int>, shown);
    QStandardItemModel model(3, 7);
    QTableView grid;
    grid.setModel(&model);
    // Each shown column gets width 60 plus its index, so column 5 must come out at 65.
    const auto arrange = [&grid](const QList<int>& columns) {
        QList<ShownColumn> widths;
        for (int column : columns)
            widths.append({column, 60 + column});
        arrangeColumns(&grid, widths);
    };
    if (!before.isEmpty())
        arrange(before);
    arrange(shown);
    int previous = -1;
    for (int column : shown) {
        QVERIFY(!grid.isColumnHidden(column));
        QCOMPARE(grid.columnWidth(column), 60 + column);
        // Visual indices must rise in the asked order; the failure message names the column.
        QVERIFY2(grid.horizontalHeader()->visualIndex(column) > previous, qPrintable(QString::number(column)));
        previous = grid.horizontalHeader()->visualIndex(column);
    }
    // Every column not asked for is hidden, and every column asked for is not.
    for (int column = 0; column < model.columnCount(); ++column)
        QCOMPARE(grid.isColumnHidden(column), !shown.contains(column));

    // The spies are attached only after the first arrangement, so they count just the repeat.
    QSignalSpy moved(grid.horizontalHeader(), &QHeaderView::sectionMoved);
    QSignalSpy resized(grid.horizontalHeader(), &QHeaderView::sectionResized);
    arrange(shown);
    QCOMPARE(moved.count(), 0);
    QCOMPARE(resized.count(), 0);
}

void TestReportWindows::rankingChartFollowsTheChosenOrder()
{
    // The window is built without a query, so the item-type and item combos are checked as filled
    // on opening.
    auto window = std::make_unique<TFrmRptXS_CPPH>(m_fx->data());
    QCOMPARE(window->CombItemType->itemText(0), QStringLiteral("所有"));
    QVERIFY(window->CombItem->findText(QStringLiteral("鱼香肉丝")) > 0);
    window->dtpRqa->setDate(QDate(2026, 3, 1));
    window->dtpRqb->setDate(QDate(2026, 3, 3));
    // Ranking by quantity; with this order, the first row is 炒青菜.
    window->byQuantity->setChecked(true);
    window->btnFind->click();
    ClientDataSet* rows = window->result();
    QCOMPARE(rows->RecordCount(), 5);
    QCOMPARE(rows->data(rows->index(0, rows->FieldIndex(QStringLiteral("aPM")))).toString(), QStringLiteral("炒青菜"));
    // Bars run bottom-up: the first of the ranking is the last bar.
    QCOMPARE(barValues(window->chart()->chart(), 0), (QList<double>{1, 3, 4, 6, 8}));
    // The footer sums the amount column (271.00) but leaves the quantity column blank.
    QCOMPARE(window->footerTexts().value(rows->FieldIndex(QStringLiteral("cJE"))), QStringLiteral("271.00"));
    QCOMPARE(window->footerTexts().value(rows->FieldIndex(QStringLiteral("cSL"))), QString());
}

void TestReportWindows::exportReadsBack()
{
    auto window = open<TFrmRptXS_Day>(1, 4);
    const QString chosen = m_dir.filePath(QStringLiteral("日营业统计"));
    // The chosen path has no extension, and the file is read back with .csv added.
    FileDialog::setNextAnswer(chosen, 1); // Comma separated values
    window->exportExcel();
    QFile file(chosen + QStringLiteral(".csv"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines =
        QString::fromUtf8(file.readAll()).split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 6); // titles, four days, the footer
    QVERIFY(lines[0].contains(QStringLiteral("日期")) && lines[0].contains(QStringLiteral("实收金额")));
    QVERIFY(lines[2].startsWith(QStringLiteral("2026-03-02")));
    QVERIFY(lines[5].startsWith(QStringLiteral("合计")));
    QVERIFY(lines[5].contains(QStringLiteral("270.00")));

    // Nothing to export: the list windows' refusal, no file dialog.
    auto empty = open<TFrmRptXS_Day>(20, 21);
    empty->exportExcel();
    QCOMPARE(MessageBox::lastShown().text, QStringLiteral("没有数据,不能导出！"));
}

void TestReportWindows::printsWithTheChart()
{
    auto window = open<TFrmRptXS_Day>(1, 4);
    // The window is shown at 1000×700 before printing, so the chart has a laid-out size.
    window->resize(1000, 700);
    window->show();
    const QString pdf = m_dir.filePath(QStringLiteral("day.pdf"));
    QVERIFY(window->printToPdf(pdf));
    // The size check only shows that something was written.
    QVERIFY(QFileInfo(pdf).size() > 1000);
    const QString png = m_dir.filePath(QStringLiteral("day.png"));
    QVERIFY(window->saveChart(png));
    QImage picture(png);
    // The saved chart must be at least 800 pixels wide.
    QVERIFY(picture.width() >= 800);
}

void TestReportWindows::billListShowsTheLinesOfTheChosenBill()
{
    auto window = open<TFrmRptXS_JZD>(1, 4);
    // isHidden is true only when the panel is hidden explicitly, since isVisible is false anyway
    // for a window that is not shown.
    QVERIFY(!window->groupPanel()->isVisible() && window->groupPanel()->isHidden());
    ClientDataSet* bills = window->result();
    QCOMPARE(bills->RecordCount(), 4);
    // Making the second bill current in DBGrid1 loads that bill's lines into DBGridEh1, whose
    // model must be a ClientDataSet.
    window->DBGrid1->setCurrentIndex(bills->index(1, bills->FieldIndex(QStringLiteral("DH"))));
    auto* lines = qobject_cast<ClientDataSet*>(window->DBGridEh1->model());
    QVERIFY(lines);
    QCOMPARE(lines->RecordCount(), 2); // CY9002
    QCOMPARE(lines->headerData(lines->FieldIndex(QStringLiteral("cJE")), Qt::Horizontal).toString(),
             QStringLiteral("金额"));
}

void TestReportWindows::settlingAnOnAccountBill()
{
    // In this window btnTemp is the 结算 button, and 1–4 March lists one bill.
    auto window = open<TFrmRptXS_GZJS>(1, 4);
    QCOMPARE(window->btnTemp->text(), QStringLiteral("结算"));
    QCOMPARE(window->result()->RecordCount(), 1);
    bool onAccountOffered = true;
    QString member;
    // The step must be queued before settleCurrentBill opens the checkout. It reads the 挂账 check
    // box and the member field before settling, and turns the settle result into the dialog's
    // result.
    lumo::test::modalSteps().push_back([&](QDialog& dialog) {
        auto& checkout = dynamic_cast<TFrmCustJZ&>(dialog);
        onAccountOffered = checkout.findChild<QWidget*>(QStringLiteral("RzCheckBox_gz"))->isEnabled();
        member = checkout.findChild<QLineEdit*>(QStringLiteral("RzButtonEdit_VIP"))->text();
        return checkout.settle() ? int(QDialog::Accepted) : int(QDialog::Rejected);
    });
    QVERIFY(window->settleCurrentBill());
    QVERIFY(!onAccountOffered);
    QCOMPARE(member, QStringLiteral("李四"));
    // The settled bill drops from the list at once, and the server row now reads 已结账单 with 64.0
    // received.
    QCOMPARE(window->result()->RecordCount(), 0);
    QCOMPARE(m_fx->text(QStringLiteral("select Status || '/' || YSJE from CY_KDZB where DJBH = 'CY9003'")),
             QStringLiteral("已结账单/64.0"));
    window->btnFind->click();
    QCOMPARE(window->result()->RecordCount(), 0);
    // With nothing listed, 结算 does nothing.
    QVERIFY(!window->settleCurrentBill());
    // Put it back on account for the other tests.
    lumo::test::runOnAccountDatabase(
        m_fx->server().dataFolder(),
        QStringLiteral("update CY_KDZB set Status = '挂账账单', YSJE = 0 where DJBH = 'CY9003'"));
}

void TestReportWindows::groupingByADroppedColumn()
{
    // 1–3 March gives the ranking rows that are grouped below.
    auto window = open<TFrmRptXS_CPPH>(1, 3);
    ClientDataSet* rows = window->result();
    // Grouping takes a column index; -1 removes the grouping.
    window->groupPanel()->groupBy(rows->FieldIndex(QStringLiteral("aPM")));
    QTreeView* grouped = window->groupPanel()->groupedView();
    QAbstractItemModel* model = grouped->model();
    QCOMPARE(model->rowCount(), 3); // fish, then 炒青菜 and 鱼香肉丝 with two prices each
    const QModelIndex dish = model->index(2, 0);
    // A group row shows the field title, the value and, in full-width brackets, the number of rows
    // under it.
    QCOMPARE(dish.data().toString(), QStringLiteral("商品名称：鱼香肉丝（2）"));
    QCOMPARE(model->rowCount(dish), 2);
    // Column 3 of the group row holds 65.00.
    QCOMPARE(model->index(2, 3).data().toString(), QStringLiteral("65.00"));
    window->groupPanel()->groupBy(-1);
    // The same model object is emptied rather than replaced.
    QCOMPARE(model->rowCount(), 0);
}

void TestReportWindows::settingsDialogSavesAndRefuses()
{
    // The page setup gets five parts and the audit count 1 before the dialog opens.
    runBatch(m_fx->cn(),
             {{QStringLiteral("update CompanyInfo set fExcelPageSetup = '2,2,1,1,0.5', fAuditNum = 1"), {}}});
    {
        TSystemSetFrm dialog(m_fx->data());
        // Five parts: the margins keep their initial values.
        QCOMPARE(dialog.margins.at(0)->text(), QStringLiteral("1.5"));
        QVERIFY(!dialog.edtDay->isEnabled());
        dialog.findChild<QLineEdit*>(QStringLiteral("fWhich"))->setText(QStringLiteral("100000"));
        dialog.findChild<QLineEdit*>(QStringLiteral("fZK"))->setText(QStringLiteral("九折"));
        // A non-numeric discount is refused with a message, and nothing is saved.
        QVERIFY(!dialog.save());
        QCOMPARE(MessageBox::lastShown().text, QStringLiteral("统一折扣必须是数字！"));
        dialog.findChild<QLineEdit*>(QStringLiteral("fZK"))->setText(QStringLiteral("0.9"));
        dialog.fAuditNum->setCurrentIndex(2);
        // Choosing the third date-range option enables edtDay, which is disabled on opening.
        dialog.dateRange->button(2)->click();
        dialog.edtDay->setValue(7);
        QVERIFY(dialog.save());
        QCOMPARE(MessageBox::lastShown().text, QStringLiteral("修改系统设置后，请关闭软件重新登录！"));
    }
    QCOMPARE(m_fx->text(QStringLiteral("select fWhich || '/' || fZK || '/' || fAuditNum || '/' || fExcelPageSetup "
                                       "from CompanyInfo")),
             QStringLiteral("100000/0.9/3/1.5,1.5,1,1,0.5,0.5"));
    QCOMPARE(m_fx->value(QStringLiteral("select count(*) from Sys_FuncItem where IndexNo like '04%'")).toInt(), 2);
    // The date range is kept in the client's settings file rather than in CompanyInfo.
    const systemset::DocumentDateRange range =
        systemset::readDocumentDateRange(systemset::systemSetPath(), QDate::currentDate());
    QCOMPARE(range.itemIndex, 2);
    QCOMPARE(range.day, 7);

    // Audited documents: the dialog refuses and saves nothing.
    lumo::test::runOnAccountDatabase(
        m_fx->server().dataFolder(),
        QStringLiteral("insert into Inv_ItemList (RQ, Flag, HPID, SL) values ('2026-03-01', 1, 9001, 1)"));
    TSystemSetFrm dialog(m_fx->data());
    // The dialog reopens with the audit count saved above.
    QCOMPARE(dialog.fAuditNum->currentIndex(), 2);
    dialog.fAuditNum->setCurrentIndex(0);
    dialog.findChild<QLineEdit*>(QStringLiteral("fTel"))->setText(QStringLiteral("555"));
    QVERIFY(!dialog.save());
    QCOMPARE(MessageBox::lastShown().text, systemset::kAuditReset);
    // fTel is read through ifnull, so a never-set phone still compares as text.
    QVERIFY(m_fx->text(QStringLiteral("select ifnull(fTel, '') from CompanyInfo")) != QStringLiteral("555"));
    // The inserted row is removed, so later tests see no audited documents.
    lumo::test::runOnAccountDatabase(m_fx->server().dataFolder(), QStringLiteral("delete from Inv_ItemList"));
}

// The settings are a record edit dialog to the keyboard: the cursor starts in the company name,
// Enter and Shift+Enter move between the controls (the focus shown) and never tick a box or
// save; Enter on a button presses it.
void TestReportWindows::settingsDialogIsWorkedWithEnter()
{
    TSystemSetFrm dialog(m_fx->data());
    // Waits until the dialog is shown and active, so focus and key clicks reach it.
    QVERIFY(lumo::test::showActive(dialog));
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fCompanyName"));
    QCOMPARE(QApplication::focusWidget(), name);
    QTest::keyClick(name, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("fLawMan"));
    // After a key-driven focus move the dialog carries WA_KeyboardFocusChange.
    QVERIFY(dialog.testAttribute(Qt::WA_KeyboardFocusChange));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), name);

    // The check box is on the second page, which must be current for it to take focus.
    dialog.pages->setCurrentIndex(1);
    auto* stock = dialog.findChild<QCheckBox*>(QStringLiteral("fIsOrderKC"));
    const bool ticked = stock->isChecked();
    stock->setFocus();
    QTest::keyClick(stock, Qt::Key_Return);
    QCOMPARE(stock->isChecked(), ticked);
    QVERIFY(QApplication::focusWidget() != stock);
    QVERIFY(dialog.isVisible());

    auto* cancel = dialog.findChild<QPushButton*>(QStringLiteral("RzBitBtnCancel"));
    cancel->setFocus();
    QTest::keyClick(cancel, Qt::Key_Return);
    // Return on Cancel closes the dialog, leaving result Rejected.
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

// QTEST_MAIN supplies main() and the application object; the .moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestReportWindows)
#include "test_report_windows.moc"
