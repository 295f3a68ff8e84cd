/*
 * Lists documents of one kind between two dates, filtered by audit state, and opens them in their
 * kind's window. makeDocumentWindow maps a kind key to its window class. btnFindClick reads the
 * rows through listDocuments into m_rows, which stays parallel to the grid rows, so a grid row
 * indexes m_rows directly. Opening a row hands every listed ID to the window as its 前单/后单
 * navigation and runs the window modally; the list then reloads and selects the document left.
 */
#include "client/documents/ui/document_list_window.h"

#include "client/documents/store/document_list.h"
#include "client/documents/ui/amount_cells.h"
#include "client/documents/ui/payment_window.h"
#include "client/documents/ui/purchase_windows.h"
#include "client/rights/global.h"
#include "client/session/tdata.h"
#include "client/ui/message_box.h"
#include "client/ui/modal_runner.h"

#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace lumo::client {

using namespace documents;

std::unique_ptr<TfrmComDj> makeDocumentWindow(TData& dataModule, const QString& kindKey, QWidget* parent)
{
    // A key with no window class here gives null, and both callers then do nothing.
    if (kindKey == kPurchaseReceipt)
        return std::make_unique<TfrmPurIn>(dataModule, parent);
    if (kindKey == kPurchaseReturn)
        return std::make_unique<TfrmPurOut>(dataModule, parent);
    if (kindKey == kPurchasePayment)
        return std::make_unique<TfrmCgfk>(dataModule, parent);
    return nullptr;
}

namespace {

// The order must match both the header labels and the cells built in btnFindClick.
enum ListColumn { LNumber, LDate, LPartner, LAmount, LState, LMaker, LAuditor, LColumnCount };

} // namespace

TfrmDjList::TfrmDjList(TData& dataModule, QWidget* parent)
    : QDialog(parent)
    , m_data(dataModule)
{
    setObjectName(QStringLiteral("frmDjList"));
    setWindowTitle(QStringLiteral("单据列表"));
    resize(860, 520);

    cbbKind = new QComboBox(this);
    cbbKind->setObjectName(QStringLiteral("cbbKind"));
    // The kinds with a window, as far as the user may open them.
    const TSystemFunctionRight& rights = SystemFunctionRight();
    // Administrators see all three kinds; other users see only the kinds whose object name is
    // among their enabled menus. With none, the combo stays empty, and btnFindClick returns early
    // with 新增 disabled.
    for (const QString& key : {kPurchaseReceipt, kPurchaseReturn, kPurchasePayment}) {
        const DocumentKind& kind = documentKind(key);
        if (rights.isAdministrator() || rights.EnabledMenus.contains(kind.objectName))
            cbbKind->addItem(kind.caption, key);
    }
    const QDate today = QDate::currentDate();
    // The default range runs from one month back through today.
    dtpFrom = new QDateEdit(today.addMonths(-1), this);
    dtpFrom->setObjectName(QStringLiteral("dtpFrom"));
    dtpTo = new QDateEdit(today, this);
    dtpTo->setObjectName(QStringLiteral("dtpTo"));
    for (QDateEdit* date : {dtpFrom, dtpTo}) {
        date->setCalendarPopup(true);
        date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    cbbState = new QComboBox(this);
    cbbState->setObjectName(QStringLiteral("cbbState"));
    // Each state is stored as the int of its AuditState, which btnFindClick casts back.
    cbbState->addItem(QStringLiteral("全部"), int(AuditState::All));
    cbbState->addItem(QStringLiteral("未审核"), int(AuditState::NotAudited));
    cbbState->addItem(QStringLiteral("已审核"), int(AuditState::Audited));
    btnFind = new QPushButton(QStringLiteral("刷新"), this);
    btnFind->setObjectName(QStringLiteral("btnFind"));

    auto* filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("单据类型"), this));
    filters->addWidget(cbbKind);
    filters->addWidget(new QLabel(QStringLiteral("开单日期"), this));
    filters->addWidget(dtpFrom);
    filters->addWidget(new QLabel(QStringLiteral("至"), this));
    filters->addWidget(dtpTo);
    filters->addWidget(new QLabel(QStringLiteral("状态"), this));
    filters->addWidget(cbbState);
    filters->addWidget(btnFind);
    filters->addStretch();

    grdList = new QTableWidget(0, LColumnCount, this);
    grdList->setObjectName(QStringLiteral("grdList"));
    grdList->setHorizontalHeaderLabels({QStringLiteral("单号"), QStringLiteral("日期"), QStringLiteral("往来单位"),
                                        QStringLiteral("金额"), QStringLiteral("状态"), QStringLiteral("制单人"),
                                        QStringLiteral("审核人")});
    grdList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdList->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdList->setSelectionMode(QAbstractItemView::SingleSelection);
    grdList->verticalHeader()->hide();
    grdList->horizontalHeader()->setSectionResizeMode(LPartner, QHeaderView::Stretch);
    grdList->setItemDelegateForColumn(LAmount, new AmountCellsDelegate(grdList));
    grdList->setColumnWidth(LNumber, 130);
    grdList->setColumnWidth(LAmount, AmountCellsDelegate::widthFor(grdList->fontMetrics(), 11));

    btnOpen = new QPushButton(QStringLiteral("打开"), this);
    btnOpen->setObjectName(QStringLiteral("btnOpen"));
    btnNew = new QPushButton(QStringLiteral("新增"), this);
    btnNew->setObjectName(QStringLiteral("btnNew"));
    auto* close = new QPushButton(QStringLiteral("退出"), this);
    close->setObjectName(QStringLiteral("btnExit"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnNew);
    buttons->addWidget(btnOpen);
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(grdList, 1);
    layout->addLayout(buttons);

    connect(btnFind, &QPushButton::clicked, this, &TfrmDjList::btnFindClick);
    // activated fires only on the person's choice, so filling the combo in the constructor
    // triggers no reload.
    connect(cbbKind, &QComboBox::activated, this, &TfrmDjList::btnFindClick);
    connect(cbbState, &QComboBox::activated, this, &TfrmDjList::btnFindClick);
    connect(btnOpen, &QPushButton::clicked, this, [this] { openRow(grdList->currentRow()); });
    connect(btnNew, &QPushButton::clicked, this, &TfrmDjList::btnNewClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(grdList, &QTableWidget::cellDoubleClicked, this, [this](int row) { openRow(row); });
    btnFindClick();
}

void TfrmDjList::btnFindClick()
{
    // The grid and the rows are cleared before anything can fail, so an error or a missing kind
    // leaves an empty list with 打开 disabled.
    grdList->setRowCount(0);
    m_rows.clear();
    const QString key = cbbKind->currentData().toString();
    btnOpen->setEnabled(false);
    btnNew->setEnabled(!key.isEmpty());
    if (key.isEmpty())
        return;
    // Dates go as ISO text, yyyy-MM-dd.
    const ListFilter filter{dtpFrom->date().toString(Qt::ISODate), dtpTo->date().toString(Qt::ISODate),
                            AuditState(cbbState->currentData().toInt())};
    try {
        m_rows = listDocuments(m_data.cn(), documentKind(key), filter);
    } catch (const std::exception& e) {
        MessageBox::error(this, QString::fromUtf8(e.what()));
        return;
    }
    for (const QVariantMap& row : m_rows) {
        const int r = grdList->rowCount();
        grdList->insertRow(r);
        const QStringList cells{row.value(QStringLiteral("DJBH")).toString(),
                                row.value(QStringLiteral("RQ")).toString().left(10),
                                row.value(QStringLiteral("aMC")).toString(),
                                QString::number(row.value(QStringLiteral("JE")).toDouble(), 'f', 2),
                                row.value(QStringLiteral("aState")).toString(),
                                row.value(QStringLiteral("CZY")).toString(),
                                row.value(QStringLiteral("AuditName")).toString()};
        for (int column = 0; column < LColumnCount; ++column)
            grdList->setItem(r, column, new QTableWidgetItem(cells[column]));
    }
    btnOpen->setEnabled(!m_rows.isEmpty());
    if (!m_rows.isEmpty())
        grdList->selectRow(0);
}

void TfrmDjList::openRow(int row)
{
    // A currentRow of -1, with nothing selected, is ignored here.
    if (row < 0 || row >= m_rows.size())
        return;
    std::unique_ptr<TfrmComDj> window = makeDocumentWindow(m_data, cbbKind->currentData().toString(), this);
    if (!window)
        return;
    // The IDs follow grid order, so 前单/后单 step through the documents in the order listed.
    QList<qint64> ids;
    for (const QVariantMap& r : std::as_const(m_rows))
        ids.append(r.value(QStringLiteral("ID")).toLongLong());
    window->setNavigation(ids);
    window->openDocument(ids[row]);
    ModalRunner::exec(*window);
    // The number is read while the window still exists and before the reload replaces m_rows.
    const QString number = window->Current.number;
    btnFindClick();
    // Back on the document the person left.
    for (int r = 0; r < m_rows.size(); ++r) {
        if (m_rows[r].value(QStringLiteral("DJBH")).toString() == number)
            grdList->selectRow(r);
    }
}

void TfrmDjList::btnNewClick()
{
    // No navigation is set here, so the new window steps through every document of its kind.
    std::unique_ptr<TfrmComDj> window = makeDocumentWindow(m_data, cbbKind->currentData().toString(), this);
    if (!window)
        return;
    ModalRunner::exec(*window);
    // The list is reloaded so a document saved in the window appears.
    btnFindClick();
}

} // namespace lumo::client
