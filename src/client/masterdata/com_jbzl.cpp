/*
 * Builds and runs the list window for one kind of master data: a toolbar whose buttons follow
 * actions, a grid over a borrowed ClientDataSet, a sums footer, status tabs, an optional category
 * tree on the left, and a picker mode. The constructor only builds widgets and actions. The first
 * show calls prepare, which runs FormCreate and then FormShow once; FormShow saves the dataset's
 * event handlers, installs its own, wires model signals and opens the dataset. FormClose runs
 * once, from done or the destructor, and undoes all of this. Each action handler runs inside
 * guarded, and SetButton and updateFooter are re-run after every step that changes the rows.
 */
#include "client/masterdata/com_jbzl.h"

#include "client/masterdata/com_edit.h"
#include "client/masterdata/dataset_tree.h"
#include "client/masterdata/grid_output.h"
#include "client/masterdata/grid_tools.h"
#include "client/rights/global.h"
#include "client/session/client_dataset.h"
#include "client/session/client_settings.h"
#include "client/session/data_helpers.h"
#include "client/session/grid_sort.h"
#include "client/ui/busy_cursor.h"
#include "client/ui/guarded_call.h"
#include "client/ui/message_box.h"
#include "client/ui/modal_runner.h"

#include <QAction>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace lumo::client {

// Makes three hidden radio buttons with ids 0, 1 and 2, named RadioGroup1_0 to RadioGroup1_2, and
// checks id 0; the group and the buttons are owned by owner.
QButtonGroup* makeInUseChoice(QWidget* owner)
{
    auto* group = new QButtonGroup(owner);
    int id = 0;
    for (const QString& caption :
         {QStringLiteral("&1.使用中"), QStringLiteral("&2.非使用中"), QStringLiteral("&3.全部")}) {
        auto* radio = new QRadioButton(caption, owner);
        radio->setObjectName(QStringLiteral("RadioGroup1_%1").arg(id));
        radio->hide();
        group->addButton(radio, id++);
    }
    group->button(0)->setChecked(true);
    return group;
}

namespace {

// The WidgetWithChildrenShortcut context makes a shortcut fire only while focus is inside a widget
// the action was added to, which is why buildActions adds the actions to the dialog.
QAction* makeAction(QObject* parent, const char* name, const QString& caption, const QKeySequence& shortcut = {})
{
    auto* action = new QAction(caption, parent);
    action->setObjectName(QLatin1String(name));
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    return action;
}

} // namespace

TfrmComJbzl::TfrmComJbzl(QWidget* parent)
    : QDialog(parent)
    , m_tree(std::make_unique<ClientDataSet>(QStringLiteral("cdsTree")))
{
    // cdsTree is a plain alias of the owned m_tree, so it stays valid for the dialog's whole life.
    cdsTree = m_tree.get();
    cdsTree->SetProviderName(QStringLiteral("pItemType"));
    // fillTreeModel calls FetchAll before reading, so the tree gets every row whatever this packet
    // size is.
    cdsTree->SetPacketRecords(50);
    setObjectName(QStringLiteral("frmComJbzl"));
    setWindowTitle(QStringLiteral("登记表"));
    setFont(QFont(QStringLiteral("SimSun"), 11));
    // buildActions has to run before buildLayout, because the toolbar buttons and PopupMenu1 are
    // bound to these actions.
    buildActions();
    buildLayout();
    // This is the fallback size; FormCreate resizes again when the settings give a work area.
    resize(913, 564);
}

TfrmComJbzl::~TfrmComJbzl()
{
    // FormClose is guarded by m_closed, so after done has already run, this call does nothing.
    FormClose();
}

// A non-zero tag disables the action now, and SetButton keeps it disabled because it enables only
// actions whose tag is 0; setting the tag back to 0 does not re-enable the action by itself.
void TfrmComJbzl::setTag(QAction* action, int tag)
{
    action->setProperty("Tag", tag);
    if (tag != 0)
        action->setEnabled(false);
}

// An action that never got a Tag has no property, and an invalid QVariant converts to 0, so an
// untagged action counts as free to enable.
int TfrmComJbzl::tag(const QAction* action)
{
    return action->property("Tag").toInt();
}

void TfrmComJbzl::buildActions()
{
    aPreview = makeAction(this, "aPreview", QStringLiteral("预览"));
    aPrint = makeAction(this, "aPrint", QStringLiteral("打印(&P)"), QKeySequence(Qt::CTRL | Qt::Key_P));
    aPrinterSetup = makeAction(this, "aPrinterSetup", QStringLiteral("打印设置(&S)"));
    aPrinterSetup->setVisible(false);
    aExit = makeAction(this, "aExit", QStringLiteral("返回"), QKeySequence(Qt::Key_Escape));
    aNew = makeAction(this, "aNew", QStringLiteral("增加(&A)"), QKeySequence(Qt::Key_Insert));
    aModify = makeAction(this, "aModify", QStringLiteral("打开(&M)"));
    aDel = makeAction(this, "aDel", QStringLiteral("删除(&D)"), QKeySequence(Qt::CTRL | Qt::Key_Delete));
    aDel->setVisible(false);
    aTotal = makeAction(this, "aTotal", QStringLiteral("统计(&T)"), QKeySequence(Qt::Key_F6));
    aTotal->setVisible(false);
    aRefresh = makeAction(this, "aRefresh", QStringLiteral("刷新(&R)"), QKeySequence(Qt::Key_F5));
    aRefresh->setVisible(false);
    aSearch = makeAction(this, "aSearch", QStringLiteral("查找"), QKeySequence(Qt::Key_F3));
    aAll = makeAction(this, "aAll", QStringLiteral("过滤"), QKeySequence(Qt::CTRL | Qt::Key_A));
    aSetColumn = makeAction(this, "aSetColumn", QStringLiteral("栏目布局(&O)"), QKeySequence(Qt::CTRL | Qt::Key_O));
    aSetColumn->setVisible(false);
    aSetSort = makeAction(this, "aSetSort", QStringLiteral("数据排序(&S)"), QKeySequence(Qt::CTRL | Qt::Key_S));
    aSetSort->setVisible(false);
    // Only these ten are added to the dialog; aPrinterSetup, aSetColumn and aSetSort reach the
    // user only through PopupMenu1.
    for (QAction* action : {aPreview, aPrint, aExit, aNew, aModify, aDel, aTotal, aRefresh, aSearch, aAll})
        addAction(action);

    // Binds an action to a member function pointer, so each trigger calls the member inside
    // guarded and the current override is the one that runs.
    auto run = [this](QAction* action, auto method) {
        connect(action, &QAction::triggered, this,
                [this, method] { guarded(this, [this, method] { (this->*method)(); }); });
    };
    run(aPreview, &TfrmComJbzl::aPreviewExecute);
    run(aPrint, &TfrmComJbzl::aPrintExecute);
    run(aExit, &TfrmComJbzl::aExitExecute);
    run(aNew, &TfrmComJbzl::aNewExecute);
    run(aModify, &TfrmComJbzl::aModifyExecute);
    run(aDel, &TfrmComJbzl::aDelExecute);
    run(aTotal, &TfrmComJbzl::aTotalExecute);
    run(aRefresh, &TfrmComJbzl::aRefreshExecute);
    run(aSearch, &TfrmComJbzl::aSearchExecute);
    run(aAll, &TfrmComJbzl::aAllExecute);
}

// ToolBar1 must already exist. The toolbar adds the button through a widget action, and that
// action, not the button, decides whether the button is visible.
QToolButton* TfrmComJbzl::addButton(const char* name, const QString& caption, QAction* action)
{
    auto* button = new QToolButton(ToolBar1);
    button->setObjectName(QLatin1String(name));
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    if (action) {
        // The button shows the action's icon text, which survives the action's state changes.
        action->setIconText(caption);
        button->setDefaultAction(action);
    }
    button->setText(caption);
    // addWidget returns the toolbar's own action for the button; hiding or showing the button has
    // to go through this action.
    QAction* slot = ToolBar1->addWidget(button);
    if (action) {
        // A button shows only while its action does (统计 and 删除 start hidden).
        const auto follow = [slot, action] { slot->setVisible(action->isVisible()); };
        follow();
        // changed fires on every change of the action, including setVisible, so the slot follows
        // later hiding and showing too.
        connect(action, &QAction::changed, slot, follow);
    }
    return button;
}

void TfrmComJbzl::buildLayout()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    // The order of these calls is the left-to-right order on the toolbar.
    btnModify = addButton("btnModify", QStringLiteral("打开"), aModify);
    btnNew = addButton("btnNew", QStringLiteral("增加"), aNew);
    btnDel = addButton("btnDel", QStringLiteral("删除"), aDel);
    ToolBar1->addSeparator();
    btnSearch = addButton("btnSearch", QStringLiteral("查找"), aSearch);
    btnAll = addButton("btnAll", QStringLiteral("过滤"), aAll);
    btnPrint = addButton("btnPrint", QStringLiteral("打印"), aPrint);
    btnTotal = addButton("btnTotal", QStringLiteral("统计"), aTotal);
    ToolBar1->addSeparator();
    // The export button has no action; with InstantPopup a click opens the PopOut menu at once.
    btnExcel = addButton("btnExcel", QStringLiteral("导出"), nullptr);
    PopOut = new QMenu(this);
    PopOut->setObjectName(QStringLiteral("PopOut"));
    pmnExcel = PopOut->addAction(QStringLiteral("导出为Excel"));
    pmnExcel->setObjectName(QStringLiteral("pmnExcel"));
    pmnText = PopOut->addAction(QStringLiteral("导出为SQL文本"));
    pmnText->setObjectName(QStringLiteral("pmnText"));
    // The SQL-text export stays hidden unless FormShow shows it for captions containing 资料 or 选择.
    pmnText->setVisible(false);
    btnExcel->setMenu(PopOut);
    btnExcel->setPopupMode(QToolButton::InstantPopup);
    connect(pmnExcel, &QAction::triggered, this, [this] { guarded(this, [this] { pmnExcelClick(); }); });
    connect(pmnText, &QAction::triggered, this, [this] { guarded(this, [this] { pmnTextClick(); }); });
    ToolBar1->addSeparator();
    btnSelectExit = addButton("btnSelectExit", QStringLiteral("选中"), nullptr);
    // actions().constLast() is the widget action that addButton has just added for btnSelectExit;
    // SetSelectMode(true) makes it visible.
    m_selectExitSlot = ToolBar1->actions().constLast();
    m_selectExitSlot->setVisible(false);
    connect(btnSelectExit, &QToolButton::clicked, this, [this] { btnSelectExitClick(); });
    btnExit = addButton("btnExit", QStringLiteral("退出"), aExit);
    outer->addWidget(ToolBar1);

    // Banner strip; FormShow puts the window caption into Label1, and it hides the strip for 资料
    // and 选择 lists.
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* banner = new QHBoxLayout(Panel1);
    Label1 = new QLabel(Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setStyleSheet(QStringLiteral("color: purple; font-weight: bold;"));
    banner->addWidget(Label1);
    outer->addWidget(Panel1);

    auto* splitter = new QSplitter(this);
    PanelLeft = new QWidget(splitter);
    PanelLeft->setObjectName(QStringLiteral("PanelLeft"));
    auto* left = new QVBoxLayout(PanelLeft);
    left->setContentsMargins(0, 0, 0, 0);
    // This is the default heading; FormCreate replaces it for frmHp.
    PanelControlHead = new QLabel(QStringLiteral("  所有部门"), PanelLeft);
    PanelControlHead->setObjectName(QStringLiteral("PanelControlHead"));
    treeModel = new QStandardItemModel(this);
    stDBTree1 = newDataSetTreeView(PanelLeft, treeModel);
    connect(stDBTree1, &QTreeView::clicked, this, [this] { guarded(this, [this] { stDBTree1Click(); }); });
    left->addWidget(PanelControlHead);
    left->addWidget(stDBTree1);
    PanelLeft->setMinimumWidth(185);
    // The tree panel starts hidden; FormCreate shows it for frmHp and for captions with 员工 or 人事.
    PanelLeft->hide();

    auto* right = new QWidget(splitter);
    auto* gridBox = new QVBoxLayout(right);
    gridBox->setContentsMargins(0, 0, 0, 0);
    gridBox->setSpacing(0);
    DBGrid1 = new QTableView(right);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->horizontalHeader()->setSectionsMovable(true);
    DBGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // Rows are the font height plus 8 pixels tall; for example, a font 16 pixels high gives rows
    // 24 pixels high.
    DBGrid1->verticalHeader()->setDefaultSectionSize(DBGrid1->fontMetrics().height() + 8);
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGrid1, &QTableView::doubleClicked, this, [this] { guarded(this, [this] { DBGrid1DblClick(); }); });
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        guarded(this, [this, column] {
            // column is the logical section index, so a column the user has moved still sorts by
            // its own field; sections beyond the field count are ignored.
            if (ListDataSet && column < ListDataSet->FieldCount())
                GridSortByColumn(*ListDataSet, ListDataSet->FieldDefAt(column).name);
        });
    });
    // The footer stays hidden until updateFooter finds at least one amount column to sum.
    Footer = new GridFooter(DBGrid1, right);
    Footer->hide();
    gridBox->addWidget(DBGrid1);
    gridBox->addWidget(Footer);
    TabStatus = new QTabBar(right);
    TabStatus->setObjectName(QStringLiteral("TabStatus"));
    TabStatus->setShape(QTabBar::RoundedSouth);
    // Tab indexes 0 全部, 1 草稿 and 2 审核 are the cases TabStatusChange handles.
    for (const char* caption : {"全部", "草稿", "审核"})
        TabStatus->addTab(QString::fromUtf8(caption));
    // This is connected after the tabs are added, so the first addTab, which makes tab 0 current,
    // does not reload anything.
    connect(TabStatus, &QTabBar::currentChanged, this,
            [this](int index) { guarded(this, [this, index] { TabStatusChange(index); }); });
    gridBox->addWidget(TabStatus);
    // The grid side takes any extra width, and the tree panel keeps its own size.
    splitter->setStretchFactor(1, 1);
    outer->addWidget(splitter, 1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addActions({aNew, aModify, aDel, aTotal, aRefresh});
    // The hidden separators keep the menu in three groups without showing lines.
    PopupMenu1->addSeparator()->setVisible(false);
    PopupMenu1->addActions({aSetColumn, aSetSort});
    PopupMenu1->addSeparator()->setVisible(false);
    PopupMenu1->addActions({aSearch, aAll});
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(at)); });
}

// Only turning the mode on changes the buttons; calling it with false clears the flag but leaves
// the captions and the 选中 button as they are.
void TfrmComJbzl::SetSelectMode(bool on)
{
    SelectMode = on;
    if (on) {
        m_selectExitSlot->setVisible(true);
        btnSelectExit->setText(QStringLiteral("选中退出"));
        btnExit->setText(QStringLiteral("取消退出"));
        // The exit button takes aExit's icon text whenever the action changes, so both are set;
        // otherwise the button would go back to 退出.
        btnExit->defaultAction()->setIconText(QStringLiteral("取消退出"));
    }
}

// Runs once: showing the window calls it again, but the m_prepared check makes that call return at
// once. FormCreate must run before FormShow.
void TfrmComJbzl::prepare()
{
    if (m_prepared)
        return;
    m_prepared = true;
    FormCreate();
    FormShow();
}

void TfrmComJbzl::showEvent(QShowEvent* event)
{
    prepare();
    // Registers the window under its current title; FormClose removes it with -1 under the same
    // title, so the title must not change in between.
    TGlobal::instance().windows().ShowWindow(1, windowTitle());
    QDialog::showEvent(event);
    // The list is what the keys work on: arrows move, Enter opens or, in a picker, chooses.
    DBGrid1->setFocus();
}

void TfrmComJbzl::FormCreate()
{
    const ClientSettings& s = settings();
    // Takes two thirds of the work area; for example, 1920×1080 gives 1920 − 640 = 1280 by 1080 −
    // 360 = 720.
    if (s.WorkAreaHeight > 0 && s.WorkAreaWidth > 0)
        resize(s.WorkAreaWidth - s.WorkAreaWidth / 3, s.WorkAreaHeight - s.WorkAreaHeight / 3);
    const QString caption = windowTitle();
    // The goods list is recognised by the object name its subclass sets, and the other tree lists
    // by words in their caption.
    if (objectName() == QLatin1String("frmHp")) {
        PanelLeft->show();
        PanelControlHead->setText(QStringLiteral(" 货品类别"));
    } else if (caption.contains(QStringLiteral("员工")) || caption.contains(QStringLiteral("人事"))) {
        PanelLeft->show();
    }
    // Amount columns of registers get a sums footer; master-data lists never do.
    m_footerActive = !caption.contains(QStringLiteral("资料"));
}

void TfrmComJbzl::FormShow()
{
    const QString caption = windowTitle();
    // Lists whose caption has 资料 or 选择 lose the status tabs and the banner, gain delete and SQL
    // export, and show 打开 as 编辑.
    if (caption.contains(QStringLiteral("资料")) || caption.contains(QStringLiteral("选择"))) {
        TabStatus->hide();
        Panel1->hide();
        // This only warns; the SQL-text item is shown below all the same.
        if (TableName.isEmpty()) {
            MessageBox::information(this, QStringLiteral("提示"),
                                    QStringLiteral("没有指定数据表的名称,数据不能导出为文本文件！"));
        }
        pmnText->setVisible(true);
        aDel->setVisible(true);
        btnDel->setVisible(true);
        aModify->setIconText(QStringLiteral("编辑"));
    }
    // The hook runs before the dataset is taken over, so a subclass can set up cdsTree and the
    // tree here.
    SetTreeParam();
    Label1->setText(caption);
    ListDataSet = m_gridDataSet;
    if (!ListDataSet) {
        MessageBox::critical(this, QStringLiteral("出错提示"), QStringLiteral("没有设置数据集！"));
        // With no dataset, no handlers are replaced and nothing is opened; FormClose then skips
        // the dataset steps because ListDataSet is null.
        return;
    }
    // The dataset's own handlers are saved before two of them are replaced, and FormClose puts
    // them back.
    SaveDataSetEvents(*ListDataSet, m_savedEvents);
    ListDataSet->Events().OnNewRecord = [this](ClientDataSet& ds) { dsOnNewRecord(ds); };
    ListDataSet->Events().AfterScroll = [this](ClientDataSet& ds) { dsAfterScroll(ds); };
    // The dataset is itself the item model, so the grid reads the rows directly from it.
    DBGrid1->setModel(ListDataSet);
    // These connections are kept so that FormClose can cut them before it closes the dataset.
    m_listConnections.append(connect(ListDataSet, &ClientDataSet::dataChanged, this, [this] {
        sDataChange();
        updateFooter();
    }));
    m_listConnections.append(connect(ListDataSet, &QAbstractItemModel::modelReset, this, [this] { updateFooter(); }));
    m_listConnections.append(
        connect(ListDataSet, &QAbstractItemModel::layoutChanged, this, [this] { updateFooter(); }));
    m_listConnections.append(connect(ListDataSet, &QAbstractItemModel::rowsInserted, this, [this] { updateFooter(); }));
    m_listConnections.append(connect(ListDataSet, &QAbstractItemModel::rowsRemoved, this, [this] { updateFooter(); }));
    // Dataset to grid: when the dataset's cursor moves, the grid follows and keeps its column,
    // using column 0 when the grid has no current cell (column −1).
    m_listConnections.append(connect(ListDataSet, &ClientDataSet::currentRowChanged, this, [this](int row) {
        if (row >= 0 && DBGrid1->currentIndex().row() != row)
            DBGrid1->setCurrentIndex(ListDataSet->index(row, std::max(0, DBGrid1->currentIndex().column())));
    }));
    // Grid to dataset: this moves the record only in Browse state, so selecting a row does not
    // scroll while a record is being edited. RecNo is 1-based, so row 0 becomes RecNo 1. Both
    // directions check for a difference first, which stops them from setting each other in a loop.
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (ListDataSet && current.isValid() && ListDataSet->State() == DataSetState::Browse &&
                    current.row() != ListDataSet->CurrentRow())
                    ListDataSet->SetRecNo(current.row() + 1);
            });
    // guarded reports a failed open, and FormShow still goes on to size the columns.
    guarded(this, [this] { OpenDataSet(); });
    DBGrid1->resizeColumnsToContents();
    // The captions above were tested against the first title; a tooltip replaces it only after
    // those tests.
    if (!toolTip().isEmpty())
        setWindowTitle(toolTip());
}

void TfrmComJbzl::OpenDataSet()
{
    {
        const BusyCursor busy;
        try {
            // Close then Open reloads the rows from the server.
            ListDataSet->Close();
            ListDataSet->Open();
        } catch (...) {
            SetButton();
            throw;
        }
    }
    SetButton();
    updateFooter();
}

void TfrmComJbzl::SetButton()
{
    // Open and delete need a current row; new, print and statistics do not.
    const bool hasRows = ListDataSet && ListDataSet->Active() && !ListDataSet->IsEmpty();
    aPrint->setEnabled(tag(aPrint) == 0);
    aPreview->setEnabled(aPrint->isEnabled());
    aNew->setEnabled(tag(aNew) == 0);
    aModify->setEnabled(tag(aModify) == 0 && hasRows);
    aDel->setEnabled(tag(aDel) == 0 && hasRows);
    aTotal->setEnabled(tag(aTotal) == 0);
}

// Returns one text per field in logical column order. A field gets a sum only when its name
// contains JE in any case, for example zje; other fields get an empty text. Cells that do not
// convert to a number add 0.
QStringList TfrmComJbzl::footerTexts() const
{
    QStringList texts;
    if (!m_footerActive || !ListDataSet || !ListDataSet->Active())
        return texts;
    // Totals are of the whole list, so the rows still on the server are fetched first.
    ListDataSet->FetchAll();
    bool any = false;
    for (int column = 0; column < ListDataSet->FieldCount(); ++column) {
        const FieldDef& def = ListDataSet->FieldDefAt(column);
        if (!def.name.contains(QLatin1String("JE"), Qt::CaseInsensitive)) {
            texts.append(QString());
            continue;
        }
        any = true;
        double sum = 0;
        for (int row = 0; row < ListDataSet->rowCount(); ++row)
            sum += ListDataSet->data(ListDataSet->index(row, column), Qt::EditRole).toDouble();
        texts.append(formatFieldValue(def, sum, true));
    }
    // With no amount column the list is empty, and updateFooter hides the footer.
    if (!any)
        return {};
    // "合计" goes under the first column on screen.
    const int first = DBGrid1->horizontalHeader()->logicalIndex(0);
    if (first >= 0 && first < texts.size())
        texts[first] = QStringLiteral("合计");
    return texts;
}

void TfrmComJbzl::updateFooter()
{
    const QStringList texts = footerTexts();
    // An empty list hides the footer, so lists with no amount column show no footer row.
    Footer->setVisible(!texts.isEmpty());
    Footer->setTexts(texts);
}

// Does nothing unless a subclass has created EditForm. The form is run modally and then deleted,
// which sets the QPointer to null, so each call needs a new form.
void TfrmComJbzl::LoadEditForm(const QString& mode)
{
    if (!EditForm)
        return;
    EditForm->EditMode = mode;
    ModalRunner::exec(*EditForm);
    delete EditForm.data();
    SetButton();
    updateFooter();
}

void TfrmComJbzl::aNewExecute()
{
    LoadEditForm(aNew->toolTip() == QLatin1String("A") ? QStringLiteral("A") : QStringLiteral("I"));
}

void TfrmComJbzl::aModifyExecute()
{
    // The check is here because double-click and Enter call this directly, not through the action,
    // and would otherwise open a form with no row.
    if (aModify->isEnabled())
        LoadEditForm(QStringLiteral("M"));
}

void TfrmComJbzl::DBGrid1DblClick()
{
    if (SelectMode)
        btnSelectExitClick();
    else
        aModifyExecute();
}

void TfrmComJbzl::btnSelectExitClick()
{
    // Selected is set and GetSearchModalValue fills the picker results before accept, because
    // accept leads to FormClose, which closes the dataset.
    Selected = true;
    GetSearchModalValue();
    accept();
}

void TfrmComJbzl::aDelExecute()
{
    if (!ListDataSet || !ListDataSet->Active() || ListDataSet->IsEmpty()) {
        MessageBox::critical(this, QStringLiteral("资料删除"), QStringLiteral("请选择左边网格内一条记录！"));
        return;
    }
    // The question defaults to No, so pressing Enter keeps the record.
    if (MessageBox::question(this, QStringLiteral("资料删除"), QStringLiteral("确定要删除此项资料吗?"),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    // The delete is sent to the server at once, not held in the dataset.
    ListDataSet->Delete();
    ListDataSet->ApplyUpdates(0);
    SetButton();
    updateFooter();
}

void TfrmComJbzl::aTotalExecute()
{
    // TotalFields picks the columns: empty means every numeric column and EMPTY means none. An
    // empty result shows no message.
    const QString text = statisticsText(DBGrid1, &TotalFields);
    if (!text.isEmpty())
        MessageBox::information(this, QStringLiteral("资料统计"), text);
}

void TfrmComJbzl::aRefreshExecute()
{
    if (!ListDataSet)
        return;
    // The busy cursor stays until the refresh returns.
    const BusyCursor busy;
    ListDataSet->Refresh();
}

void TfrmComJbzl::aSearchExecute()
{
    if (ListDataSet && ListDataSet->Active()) {
        QString text;
        int column = 0;
        FindInGrid(DBGrid1, *ListDataSet, &text, &column);
    }
}

void TfrmComJbzl::aAllExecute()
{
    if (ListDataSet && ListDataSet->Active())
        FilterGrid(DBGrid1, *ListDataSet);
}

void TfrmComJbzl::aPreviewExecute()
{
    aPrintExecute();
}

void TfrmComJbzl::aPrintExecute()
{
    // Footer sums go into the printout only while the footer is shown.
    previewGrid(this, DBGrid1, windowTitle(), Footer->isVisible() ? Footer->texts() : QStringList());
}

void TfrmComJbzl::aExitExecute()
{
    reject();
}

void TfrmComJbzl::pmnExcelClick()
{
    exportGridToFile(this, DBGrid1, windowTitle(), Footer->isVisible() ? Footer->texts() : QStringList());
}

void TfrmComJbzl::pmnTextClick()
{
    exportTableAsSqlText(this, windowTitle(), TableName,
                         ListDataSet && ListDataSet->Active() && !ListDataSet->IsEmpty());
}

void TfrmComJbzl::TabStatusChange(int index)
{
    // For example, with 2 audit levels, 草稿 gives " and uFlag <>2", 审核 gives " and uFlag=2", and 全部
    // clears the condition; each choice then reloads the rows.
    const int levels = SystemFunctionRight().AuditLevels;
    if (index == 1)
        StatusFilter = QStringLiteral(" and uFlag <>%1").arg(levels);
    else if (index == 2)
        StatusFilter = QStringLiteral(" and uFlag=%1").arg(levels);
    else
        StatusFilter.clear();
    if (ListDataSet)
        OpenDataSet();
}

void TfrmComJbzl::openTree(const TreeFields& fields)
{
    // The tree borrows the grid dataset's server only when it has none of its own.
    if (!cdsTree->RemoteServer() && m_gridDataSet)
        cdsTree->SetRemoteServer(m_gridDataSet->RemoteServer());
    cdsTree->Close();
    cdsTree->Open();
    fillTreeModel(*treeModel, *cdsTree, fields);
}

QString TfrmComJbzl::selectedTreeKey() const
{
    // With no current node the index is invalid and gives an empty key.
    return stDBTree1->currentIndex().data(Qt::UserRole).toString();
}

void TfrmComJbzl::stDBTree1Click()
{
    const QModelIndex node = stDBTree1->currentIndex();
    if (!node.isValid())
        return;
    // A click on the single top-level node asks for everything (true); a click on any other node
    // with a key filters by that node (false); other clicks do nothing.
    if (!node.parent().isValid() && treeModel->rowCount() == 1)
        FilterByTree(true);
    else if (!node.data(Qt::UserRole).toString().isEmpty())
        FilterByTree(false);
}

void TfrmComJbzl::keyPressEvent(QKeyEvent* event)
{
    // Ctrl+F triggers the search action; trigger does nothing while the action is disabled.
    if (event->modifiers() == Qt::ControlModifier && event->key() == Qt::Key_F) {
        aSearch->trigger();
        return;
    }
    // While the grid has focus, Left and Right scroll the grid sideways by one step instead of
    // moving between cells; Delete and Enter call the handlers directly, and those do their own
    // checks.
    if (DBGrid1->hasFocus()) {
        QScrollBar* bar = DBGrid1->horizontalScrollBar();
        switch (event->key()) {
        case Qt::Key_Left:
            bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
            return;
        case Qt::Key_Right:
            bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            return;
        case Qt::Key_Delete:
            guarded(this, [this] { aDelExecute(); });
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            guarded(this, [this] { DBGrid1DblClick(); });
            return;
        default:
            break;
        }
    }
    QDialog::keyPressEvent(event);
}

void TfrmComJbzl::done(int result)
{
    // FormClose runs before QDialog::done, so the dataset has its handlers back by the time exec
    // returns to the caller.
    FormClose();
    QDialog::done(result);
}

void TfrmComJbzl::FormClose()
{
    // Runs only once; both done and the destructor call it.
    if (m_closed)
        return;
    m_closed = true;
    // The connections are cut before the dataset is closed, so the reset from Close does not call
    // updateFooter on a dataset that is going away.
    for (const auto& connection : m_listConnections)
        disconnect(connection);
    m_listConnections.clear();
    if (ListDataSet) {
        // The dataset gets back the handlers it had, so the data module's rules keep running.
        RestoreDataSetEvents(*ListDataSet, m_savedEvents);
        DBGrid1->setModel(nullptr);
        ListDataSet->Close();
        ListDataSet = nullptr;
    }
    cdsTree->Close();
    // Removes the window from the list only if showEvent or prepare registered it.
    if (m_prepared)
        TGlobal::instance().windows().ShowWindow(-1, windowTitle());
}

TfrmComLbzl::TfrmComLbzl(QWidget* parent)
    : TfrmComJbzl(parent)
{
    setObjectName(QStringLiteral("frmComLbzl"));
    // The button belongs to ToolBar1 but is never added to the toolbar's actions, and it stays
    // hidden.
    btnList = new QToolButton(ToolBar1);
    btnList->setObjectName(QStringLiteral("btnList"));
    btnList->setText(QStringLiteral(" 列表 "));
    btnList->setCheckable(true);
    btnList->setChecked(true);
    btnList->setVisible(false);
    // The item is added at the end of the grid's context menu, after 查找 and 过滤.
    mnuList = PopupMenu1->addAction(QStringLiteral("资料列表(&I)"));
    mnuList->setObjectName(QStringLiteral("mnuList"));
    mnuList->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    mnuList->setCheckable(true);
    mnuList->setChecked(true);
    aModify->setIconText(QStringLiteral("编辑"));
}

} // namespace lumo::client
