/*
 * Builds the shared report dialog: a filter row of two date pickers that derived reports extend
 * through addFilter, a toolbar, and a grid with a sum footer and a group panel whose tree takes
 * the grid's place while grouped. A derived class's btnFindClick hands a query to runQuery, which
 * reopens one dataset kept for the dialog's lifetime, binds it to the grid on first use, applies
 * the column list from setColumns, then calls resultChanged to rebuild the footer and the grouped
 * rows. Print, PDF and Excel output read the grid as shown plus the footer texts cached by
 * refreshFooter. showEvent and done pair a registration of the window title with the global window
 * list.
 */
#include "client/frontdesk/reports/ui/frm_rpt_modal.h"

#include "client/frontdesk/reports/ui/group_panel.h"
#include "client/frontdesk/reports/ui/report_chart.h"
#include "client/frontdesk/tables/ui/grid_setup.h"
#include "client/frontdesk/tables/ui/sum_footer.h"
#include "client/masterdata/file_dialog.h"
#include "client/masterdata/grid_output.h"
#include "client/masterdata/multi_select.h"
#include "client/rights/global.h"
#include "client/session/client_dataset.h"
#include "client/session/client_settings.h"
#include "client/session/data_helpers.h"
#include "client/session/number_format.h"
#include "client/session/tdata.h"
#include "client/ui/busy_cursor.h"
#include "client/ui/message_box.h"
#include "client/ui/modal_runner.h"
#include "client/ui/picker_keys.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace lumo::client {

namespace {

// The button is added through addWidget, so the toolbar wraps it in an action; showing and hiding
// it later goes through that action (see setToolButtonShown).
QToolButton* toolButton(QToolBar* bar, const char* name, const QString& text, QStyle::StandardPixmap icon)
{
    auto* button = new QToolButton(bar);
    button->setObjectName(QLatin1String(name));
    button->setText(text);
    button->setIcon(bar->style()->standardIcon(icon));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->addWidget(button);
    return button;
}

// Common setup of both date pickers: the same display format and a calendar popup.
QDateEdit* dateEdit(QWidget* parent, const char* name, const QDate& date)
{
    auto* edit = new QDateEdit(date, parent);
    edit->setObjectName(QLatin1String(name));
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edit->setCalendarPopup(true);
    return edit;
}

// Case-insensitive substring test on field names: "ZJE", "zje" and any name merely containing
// those letters all match "JE".
bool nameHas(const QString& name, const char* part)
{
    return name.contains(QLatin1String(part), Qt::CaseInsensitive);
}

} // namespace

TFrmRptModal::TFrmRptModal(TData& dataModule, QWidget* parent)
    : QDialog(parent)
    , m_data(dataModule)
{
    setObjectName(QStringLiteral("TFrmRptModal"));
    setWindowTitle(QStringLiteral("报表模板"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
    QFont face = font();
    face.setFamilies({QStringLiteral("宋体"), QStringLiteral("Noto Sans CJK SC"), face.family()});
    setFont(face);

    // The filter row ends in a spacing and a stretch; addFilter inserts before that last stretch,
    // so added filters stay packed to the left after the date pickers.
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    m_filters = new QHBoxLayout(Panel1);
    m_filters->setContentsMargins(8, 6, 8, 6);
    dateLabel = new QLabel(QStringLiteral("日期："), Panel1);
    const QDate today = QDate::currentDate();
    dtpRqa = dateEdit(Panel1, "dtpRqa", FirstDayOfMonth(today));
    dtpRqb = dateEdit(Panel1, "dtpRqb", today);
    m_filters->addWidget(dateLabel);
    m_filters->addWidget(dtpRqa);
    toLabel = new QLabel(QStringLiteral("至"), Panel1);
    m_filters->addWidget(toLabel);
    m_filters->addWidget(dtpRqb);
    m_filters->addSpacing(12);
    m_filters->addStretch();
    // Anchor of the Tab chain: addFilter links each new focusable filter after this widget and
    // then advances it.
    m_lastFilter = dtpRqb;

    toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("ToolBar1"));
    toolBar->setIconSize(QSize(20, 20));
    btnFind = toolButton(toolBar, "btnFind", QStringLiteral("统计"), QStyle::SP_BrowserReload);
    btnTemp = toolButton(toolBar, "btnTemp", QStringLiteral("备用"), QStyle::SP_DialogApplyButton);
    btnPrint = toolButton(toolBar, "btnPrint", QStringLiteral("打印"), QStyle::SP_FileDialogContentsView);
    btnExport = toolButton(toolBar, "btnExport", QStringLiteral("导出Excel"), QStyle::SP_DialogSaveButton);
    btnSaveChart = toolButton(toolBar, "btnSaveChart", QStringLiteral("保存图表"), QStyle::SP_DriveFDIcon);
    toolBar->addSeparator();
    btnExit = toolButton(toolBar, "btnExit", QStringLiteral("退出"), QStyle::SP_DialogCloseButton);
    // The spare button and the chart button start hidden; setChart shows the chart button only
    // when a chart is given.
    setToolButtonShown(btnTemp, false);
    setToolButtonShown(btnSaveChart, false);

    DBGrid1 = makeGrid(this, "DBGrid1");
    DBGrid1->setSortingEnabled(false);
    DBGrid1->horizontalHeader()->setSectionsMovable(true);
    DBGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    DBGrid1->horizontalHeader()->setSectionsClickable(true);
    DBGrid1->setAlternatingRowColors(true);
    // Footer and group panel both attach to the grid; the panel's tree view goes into the same
    // layout and trades visibility with the grid when grouping starts or ends.
    m_footer = new GridFooter(DBGrid1, this);
    m_groupPanel = new GroupPanel(DBGrid1, this);

    m_gridArea = new QWidget(this);
    auto* grid = new QVBoxLayout(m_gridArea);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(m_groupPanel);
    grid->addWidget(DBGrid1, 1);
    grid->addWidget(m_groupPanel->groupedView(), 1);
    grid->addWidget(m_footer);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    layout->addWidget(toolBar);
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(4, 4, 4, 4);
    // Derived reports place the grid area and anything else of their body into this layout; the
    // grid area itself is not added here.
    layout->addLayout(m_body, 1);

    // Size from the work area, never below the template's own 943 x 543.
    const ClientSettings& s = settings();
    // With a 1920 x 1040 work area: height 1040 - 130 = 910 and width 1920 - 480 = 1440; with 1000
    // x 600 the width 750 is raised to 943 and the height 525 to 543.
    const int height = s.WorkAreaHeight > 0 ? s.WorkAreaHeight - s.WorkAreaHeight / 8 : 543;
    const int width = s.WorkAreaWidth > 0 ? s.WorkAreaWidth - s.WorkAreaWidth / 4 : 943;
    resize(std::max(width, 943), std::max(height, 543));

    connect(btnFind, &QToolButton::clicked, this, [this] { btnFindClick(); });
    connect(btnPrint, &QToolButton::clicked, this, &TFrmRptModal::print);
    connect(btnExport, &QToolButton::clicked, this, &TFrmRptModal::exportExcel);
    connect(btnSaveChart, &QToolButton::clicked, this, &TFrmRptModal::saveChartAs);
    // Exit rejects the dialog, which passes through done() and so unregisters the window.
    connect(btnExit, &QToolButton::clicked, this, &QDialog::reject);
}

TFrmRptModal::~TFrmRptModal()
{
    // Detaches the model first: m_result is freed during member teardown, right after this body,
    // while DBGrid1 as a child widget lives until QWidget's own destructor, so the view would
    // otherwise hold a freed model.
    DBGrid1->setModel(nullptr);
}

reports::DateRange TFrmRptModal::dateRange() const
{
    return {dtpRqa->date(), dtpRqb->date()};
}

void TFrmRptModal::addFilter(QWidget* widget)
{
    // count() - 1 is the trailing stretch, so each filter lands just before it, in call order.
    m_filters->insertWidget(m_filters->count() - 1, widget);
    // Tab goes through the filters in the order they stand, then on to the toolbar: created after
    // the toolbar and the grid, they would otherwise come last.
    QList<QWidget*> stops = {widget};
    stops.append(widget->findChildren<QWidget*>());
    for (QWidget* stop : std::as_const(stops)) {
        // Skips widgets that take no Tab focus, that pass their focus to a proxy, or that belong
        // to another top-level window such as a popup.
        if (!(stop->focusPolicy() & Qt::TabFocus) || stop->focusProxy() || stop->window() != this)
            continue;
        setTabOrder(m_lastFilter, stop);
        m_lastFilter = stop;
    }
}

void TFrmRptModal::addFilterLabel(const QString& text)
{
    addFilter(new QLabel(text, Panel1));
}

QLineEdit* TFrmRptModal::addMemberFilter()
{
    addFilterLabel(QStringLiteral("会  员："));
    // The box is read-only and reads "所有" until a choice is made; an empty tooltip then stands for
    // every member.
    auto* box = new QLineEdit(QStringLiteral("所有"), Panel1);
    box->setObjectName(QStringLiteral("RzButtonEdit_VIP"));
    box->setReadOnly(true);
    box->setMinimumWidth(160);
    auto* pick = new QPushButton(QStringLiteral("..."), Panel1);
    pick->setObjectName(QStringLiteral("RzButtonEdit_VIP_Button"));
    pick->setFixedWidth(28);
    openPickerByKeyboard(box, pick);
    addFilter(box);
    addFilter(pick);
    connect(pick, &QPushButton::clicked, this, [this, box] {
        TMultiSelectFrm picker(this);
        picker.FillChoices(QStringLiteral("VIP"));
        ModalRunner::exec(picker);
        // A cancelled picker leaves the box text and tooltip unchanged.
        if (!picker.Confirmed)
            return;
        // "所有(0)" among the choices means every member.
        const bool all = reports::memberIdsFromHint(picker.ChosenIDs).contains(0);
        box->setText(all ? QStringLiteral("所有") : picker.ChosenNames);
        box->setToolTip(all ? QString() : picker.ChosenIDs);
    });
    return box;
}

QComboBox* TFrmRptModal::addComboFilter(const QString& caption, const char* name)
{
    addFilterLabel(caption);
    auto* box = new QComboBox(Panel1);
    box->setObjectName(QLatin1String(name));
    // Editable so an entry can be typed, while NoInsert keeps typed text out of the list;
    // currentText may therefore hold a value that is not an item.
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMinimumWidth(140);
    fillComboBox(box);
    box->setCurrentText(QStringLiteral("所有"));
    addFilter(box);
    return box;
}

void TFrmRptModal::fillComboBox(QComboBox* box)
{
    // Fills once only: a box that already has items is left as it is.
    if (box->count() > 0)
        return;
    const TSystemFunctionRight& rights = SystemFunctionRight();
    // The upper-cased object name picks the lookup query, so "combDept" and "COMBDEPT" alike
    // select the department list; an unknown name leaves the box empty, with "所有" only as its edit
    // text.
    const QString name = box->objectName().toUpper();
    QString sql;
    if (name == QLatin1String("COMBITEM"))
        sql = QStringLiteral("select PM from HP order by PM");
    else if (name == QLatin1String("COMBITEMTYPE"))
        sql = QStringLiteral("select TypeName from Pub_ItemType order by TypeName");
    else if (name == QLatin1String("COMBVENDOR"))
        sql = QStringLiteral("select MC from GYS order by MC");
    else if (name == QLatin1String("COMBVIPCARDID"))
        sql = QStringLiteral("select VIPCardID from VIP order by VIPCardID");
    else if (name == QLatin1String("COMBVIPNAME"))
        sql = QStringLiteral("select VIPName from VIP order by VIPName");
    else if (name == QLatin1String("COMBDEPT"))
        sql = QStringLiteral("select MC from") + rights.ScopeDeptTable + QStringLiteral(" order by MC");
    else if (name == QLatin1String("COMBSTOCK"))
        sql = QStringLiteral("select MC from ") + rights.ScopeWarehouseTable + QStringLiteral(" order by MC ");
    else if (name == QLatin1String("COMBEMP"))
        sql = rights.ScopeEmployeeSQL;
    // Department, warehouse and employee lists take their table names or query from the rights
    // object; an empty query means nothing is loaded.
    if (sql.isEmpty())
        return;
    QStringList items;
    FillStringsFromSQL(items, sql, m_data.Tmp());
    // Blank values and repeats are dropped before "所有" goes first, so "所有" is always item 0.
    items.removeAll(QString());
    items.removeDuplicates();
    items.prepend(QStringLiteral("所有"));
    box->addItems(items);
}

void TFrmRptModal::useGrouping(bool on)
{
    // Ending the grouping first brings the grid back and hides the tree, so hiding the panel
    // cannot leave the grid hidden behind an invisible grouping.
    if (!on)
        m_groupPanel->groupBy(-1);
    m_groupPanel->setVisible(on);
}

void TFrmRptModal::setChart(ReportChart* chart)
{
    m_chart = chart;
    setToolButtonShown(btnSaveChart, chart != nullptr);
}

void TFrmRptModal::setToolButtonShown(QToolButton* button, bool shown)
{
    for (QAction* action : toolBar->actions()) {
        if (toolBar->widgetForAction(action) == button)
            action->setVisible(shown);
    }
}

void TFrmRptModal::setColumns(const QList<ReportColumn>& columns)
{
    // Only stored; it takes effect at the next runQuery through applyColumns.
    m_columns = columns;
}

ClientDataSet* TFrmRptModal::result() const
{
    // Null both before the first successful query and while the dataset is closed, so print,
    // printToPdf and refreshFooter treat the two alike.
    return m_result && m_result->Active() ? m_result.get() : nullptr;
}

void TFrmRptModal::runQuery(const reports::ReportQuery& query)
{
    // One result dataset, bound once: the grid keeps its columns and is laid out once per
    // "统计" instead of being bound to a new model each time.
    if (!m_result) {
        // Created lazily on the first query, against the data module's connection and the pQryPub
        // provider, fetching rows in packets of 10000.
        m_result = std::make_unique<ClientDataSet>(QStringLiteral("cdsQry"));
        m_result->SetRemoteServer(&m_data.cn());
        m_result->SetProviderName(QStringLiteral("pQryPub"));
        m_result->SetPacketRecords(10000);
    }
    {
        // While the reopen runs the model-signal handler below is muted, so resultChanged runs
        // once at the end rather than for each reset; the rollback restores false even when
        // openInto throws.
        const QScopedValueRollback requerying(m_requerying, true);
        try {
            const BusyCursor busy;
            openInto(*m_result, query.sql, query.params);
        } catch (const std::exception& error) {
            // On failure the method returns before ReportSQL, the columns and the footer are
            // touched.
            MessageBox::error(this, QString::fromUtf8(error.what()));
            return;
        }
    }
    ReportSQL = query;
    // Binding and the signal connections are made once; later queries refill the same model, and
    // connecting again would multiply the handlers.
    if (DBGrid1->model() != m_result.get()) {
        DBGrid1->setModel(m_result.get());
        followCursor(DBGrid1, *m_result);
        // Row removals, layout changes and resets outside a requery rebuild the footer and the
        // grouped rows.
        auto changed = [this] {
            if (!m_requerying)
                resultChanged();
        };
        connect(m_result.get(), &QAbstractItemModel::rowsRemoved, this, changed);
        connect(m_result.get(), &QAbstractItemModel::layoutChanged, this, changed);
        connect(m_result.get(), &QAbstractItemModel::modelReset, this, changed);
    }
    applyColumns();
    resultChanged();
}

void TFrmRptModal::applyColumns()
{
    ClientDataSet& rows = *m_result;
    QList<ShownColumn> shown;
    for (const ReportColumn& column : std::as_const(m_columns)) {
        // Listed fields the result lacks are skipped.
        const int index = rows.FieldIndex(QLatin1String(column.field));
        if (index < 0)
            continue;
        FieldDef& def = rows.FieldDefAt(index);
        def.displayLabel = QString::fromUtf8(column.caption);
        // A caption with 价 or 金额, or a name with PRICE or JE, first gets "0.00"; then a name with
        // DJ or JE is overridden to "#,0.00" and one with SL to "#,0.###". So "SumJE" ends as
        // "#,0.00" and "UnitPrice" as "0.00".
        if (def.displayLabel.contains(QStringLiteral("价")) || def.displayLabel.contains(QStringLiteral("金额")) ||
            nameHas(def.name, "PRICE") || nameHas(def.name, "JE"))
            def.displayFormat = QStringLiteral("0.00");
        if (nameHas(def.name, "DJ") || nameHas(def.name, "JE"))
            def.displayFormat = QStringLiteral("#,0.00");
        else if (nameHas(def.name, "SL"))
            def.displayFormat = QStringLiteral("#,0.###");
        // A width of 0 in ReportColumn means 100.
        shown.append({index, column.width > 0 ? column.width : 100});
    }
    arrangeColumns(DBGrid1, shown);
}

void TFrmRptModal::refreshFooter()
{
    // The cache is cleared first so print and export never reuse sums from an earlier result; with
    // no result the footer is emptied.
    m_footerTexts.clear();
    if (!result())
        return m_footer->setTexts({});
    ClientDataSet& rows = *m_result;
    int first = -1;
    const QHeaderView* header = DBGrid1->horizontalHeader();
    // Finds the leftmost visible column in visual order, since columns may have been moved, to
    // carry the "合计" caption.
    for (int visual = 0; visual < header->count() && first < 0; ++visual) {
        if (!DBGrid1->isColumnHidden(header->logicalIndex(visual)))
            first = header->logicalIndex(visual);
    }
    // One text per field in logical order: fields [Name, SL, JE] with Name leftmost give ["合计",
    // "", sum of JE]. A JE field that is itself leftmost shows "合计" instead of its sum.
    for (int column = 0; column < rows.FieldCount(); ++column) {
        QString text;
        if (column == first) {
            text = QStringLiteral("合计");
        } else if (nameHas(rows.FieldDefAt(column).name, "JE")) {
            text = formatNumber(columnSum(rows, column), QStringLiteral("#,0.00"));
        }
        m_footerTexts.append(text);
    }
    m_footer->setTexts(m_footerTexts);
}

void TFrmRptModal::resultChanged()
{
    refreshFooter();
    m_groupPanel->refresh();
}

QImage TFrmRptModal::chartPicture() const
{
    // No picture without a chart or with no labels, so print and PDF simply leave it out;
    // otherwise it is drawn at a fixed 1600 x 800.
    if (!m_chart || m_chart->data().labels.isEmpty())
        return {};
    return m_chart->picture(QSize(1600, 800));
}

ExportTable TFrmRptModal::printedTable() const
{
    return tableFromGrid(DBGrid1, windowTitle(), m_footerTexts);
}

void TFrmRptModal::print()
{
    if (!result())
        return;
    previewTable(this, printedTable(), windowTitle(), chartPicture(), m_printOrientation);
}

bool TFrmRptModal::printToPdf(const QString& path)
{
    if (!result())
        return false;
    return printGridToPdf(printedTable(), windowTitle(), path, chartPicture(), m_printOrientation);
}

void TFrmRptModal::exportExcel()
{
    exportGridToFile(this, DBGrid1, windowTitle(), m_footerTexts);
}

bool TFrmRptModal::saveChart(const QString& path) const
{
    return m_chart && m_chart->savePng(path);
}

void TFrmRptModal::saveChartAs()
{
    if (!m_chart)
        return;
    // The window title is the suggested file name.
    QString chosen = FileDialog::getSaveFileName(this, QStringLiteral("保存图表"), windowTitle(),
                                                 {QStringLiteral("PNG 图片 (*.png)")});
    if (chosen.isEmpty())
        return;
    // The extension is added when missing: "sales" becomes "sales.png".
    if (!chosen.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
        chosen += QStringLiteral(".png");
    if (!saveChart(chosen)) {
        MessageBox::warning(this, QStringLiteral("提示"),
                            QStringLiteral("生成文件时发生错误，请确保文件路径正确且没被锁定!"));
    }
}

void TFrmRptModal::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // showEvent can come more than once while the dialog is open; the flag registers the title
    // only once, matching the single -1 call in done.
    if (!m_registered) {
        TGlobal::instance().windows().ShowWindow(1, windowTitle());
        m_registered = true;
    }
}

void TFrmRptModal::done(int result)
{
    // The flag keeps a second done from unregistering twice; this runs before QDialog::done hides
    // the dialog.
    if (m_registered) {
        TGlobal::instance().windows().ShowWindow(-1, windowTitle());
        m_registered = false;
    }
    QDialog::done(result);
}

} // namespace lumo::client
