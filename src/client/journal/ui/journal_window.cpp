#include "client/journal/ui/journal_window.h"

#include "client/journal/store/journal_queries.h"
#include "client/masterdata/export_writers.h"
#include "client/session/client_dataset.h"
#include "client/session/data_helpers.h"
#include "client/session/tdata.h"
#include "client/ui/guarded_call.h"
#include "client/ui/plain_text_delegate.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

namespace lumo::client {

namespace {

// Enough to fill a widened column; the grid elides what its column cannot show.
constexpr int kGridChars = 200;
// On paper a column takes its share of the page by its longest text: long texts are cut to leave
// the short columns theirs on a landscape page.
constexpr int kPrintedChars = 24;

// Cells on one line: a statement of several lines, or a long one, shows its start. The row
// changes show as the box below tells them, not as the JSON they are kept in.
class OneLineDelegate : public PlainTextDelegate {
public:
    OneLineDelegate(bool rowChanges, QObject* parent)
        : PlainTextDelegate(parent)
        , m_rowChanges(rowChanges)
    {
    }

    QString displayText(const QVariant& value, const QLocale& locale) const override
    {
        const QString text = m_rowChanges ? journal::describeRowChanges(value.toString())
                                          : PlainTextDelegate::displayText(value, locale);
        return journal::oneLinePreview(text, kGridChars);
    }

private:
    bool m_rowChanges;
};

QPlainTextEdit* detailBox(QWidget* parent, const char* name)
{
    auto* box = new QPlainTextEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setReadOnly(true);
    box->setTabChangesFocus(true);
    box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setFamilies({fixed.family(), QStringLiteral("Noto Sans Mono CJK SC")});
    box->setFont(fixed);
    return box;
}

// A titled box of the detail pane, as the bill lists title theirs.
QWidget* titled(QWidget* parent, const QString& title, QWidget* box)
{
    auto* pane = new QWidget(parent);
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QLabel(title, pane);
    bar->setStyleSheet(QStringLiteral("background: palette(button); padding: 3px; font-weight: bold"));
    layout->addWidget(bar);
    layout->addWidget(box, 1);
    return pane;
}

} // namespace

TfrmJournal::TfrmJournal(TData& dataModule, QWidget* parent)
    : TFrmRptModal(dataModule, parent)
{
    setObjectName(QStringLiteral("TfrmJournal"));
    setWindowTitle(QStringLiteral("操作日志"));
    dateLabel->setText(QStringLiteral("起始日期："));
    toLabel->setText(QStringLiteral("截止日期："));
    dtpRqa->setDate(dtpRqb->date());
    CombUser = addComboFilter(QStringLiteral("用户："), "CombUser");
    CombTable = addComboFilter(QStringLiteral("数据表："), "CombTable");
    CombTable->setMinimumWidth(180);
    fillFilters();
    // Narrow enough for the start of the statement to show beside the rest at the window's size.
    setColumns({{"ID", "序号", 50},
                {"At", "时间", 140},
                {"UserCode", "用户", 60},
                {"UserName", "姓名", 80},
                {"Peer", "工作站", 120},
                {"Action", "操作", 110},
                {"Tables", "数据表", 150},
                {"Statement", "语句", 400},
                {"Rows", "数据变动", 300}});
    QAbstractItemDelegate* plain = DBGrid1->itemDelegate();
    DBGrid1->setItemDelegate(new OneLineDelegate(false, DBGrid1));
    plain->deleteLater();
    m_rowsDelegate = new OneLineDelegate(true, DBGrid1);
    // The user and table filters do what grouping would, and the grouped rows would show the
    // long texts whole.
    useGrouping(false);
    setPrintOrientation(QPageLayout::Landscape);

    memStatement = detailBox(this, "memStatement");
    memRows = detailBox(this, "memRows");
    auto* detail = new QSplitter(Qt::Horizontal, this);
    detail->setObjectName(QStringLiteral("Panel2"));
    detail->addWidget(titled(detail, QStringLiteral("语句"), memStatement));
    detail->addWidget(titled(detail, QStringLiteral("数据变动"), memRows));
    detail->setStretchFactor(0, 3);
    detail->setStretchFactor(1, 2);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(gridArea());
    split->addWidget(detail);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    body()->addWidget(split);
}

void TfrmJournal::fillFilters()
{
    guarded(this, [this] {
        const reports::ReportQuery users = journal::userCodesQuery();
        QStringList codes;
        FillStringsFromSQL(codes, users.sql, m_data.Tmp(), users.params);
        CombUser->addItems(codes);
        CombTable->addItems(journal::tableChoices(m_data.cn()));
    });
    // "所有" leads each list, chosen.
    for (QComboBox* box : {CombUser, CombTable}) {
        box->insertItem(0, QStringLiteral("所有"));
        box->setCurrentIndex(0);
    }
}

void TfrmJournal::btnFindClick()
{
    runQuery(journal::journalQuery({dateRange(), CombUser->currentText(), CombTable->currentText()}));
}

void TfrmJournal::resultChanged()
{
    TFrmRptModal::resultChanged();
    if (const int rows = result() ? result()->FieldIndex(QStringLiteral("Rows")) : -1; rows >= 0)
        DBGrid1->setItemDelegateForColumn(rows, m_rowsDelegate);
    DBGrid1->selectionModel()->disconnect(this);
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (!requerying())
            showEntry();
    });
    // The newest entry is chosen at once, so the boxes below always belong to a marked row.
    if (result() && !result()->IsEmpty() && !DBGrid1->currentIndex().isValid())
        DBGrid1->selectRow(0);
    else
        showEntry();
}

void TfrmJournal::showEntry()
{
    ClientDataSet* entries = result();
    const int row = DBGrid1->currentIndex().row();
    if (!entries || row < 0 || row >= entries->RecordCount()) {
        memStatement->clear();
        memRows->clear();
        return;
    }
    auto text = [entries, row](const char* field) {
        return entries->data(entries->index(row, entries->FieldIndex(QLatin1String(field))), Qt::EditRole).toString();
    };
    memStatement->setPlainText(text("Statement"));
    memRows->setPlainText(journal::describeRowChanges(text("Rows")));
}

ExportTable TfrmJournal::printedTable() const
{
    ExportTable table = TFrmRptModal::printedTable();
    const qsizetype rows = table.headers.indexOf(QStringLiteral("数据变动"));
    for (QStringList& cells : table.rows) {
        for (qsizetype column = 0; column < cells.size(); ++column) {
            QString& cell = cells[column];
            cell = journal::oneLinePreview(column == rows ? journal::describeRowChanges(cell) : cell, kPrintedChars);
        }
    }
    return table;
}

} // namespace lumo::client
