/*
 * Edits the stored column layout of one grid: the TableColumns rows of a table name, holding
 * field, caption, width, shown and printed flags and the position XH. When no rows exist, FormShow
 * seeds them from the visible columns of the live grid in on-screen order. Five fields are shown
 * for editing; OK checks the positions and saves, while Restore drops edits and resets the stored
 * layout on the server. Both messages ask the user to reopen the window to see the result.
 */
#include "client/masterdata/table_columns_edit.h"

#include "client/masterdata/check_box_delegate.h"
#include "client/masterdata/column_layouts.h"
#include "client/masterdata/grid_column_layout.h"
#include "client/session/client_dataset.h"
#include "client/session/data_helpers.h"
#include "client/session/tdata.h"
#include "client/ui/guarded_call.h"
#include "client/ui/message_box.h"

#include <QHeaderView>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace lumo::client {

TfrmTableColumnsEdit::TfrmTableColumnsEdit(const QString& tableName, QTableView* grid, QWidget* parent)
    : TfrmComEdit(parent)
    , m_tableName(tableName)
    , m_grid(grid)
{
    setObjectName(QStringLiteral("frmTableColumnsEdit"));
    EditCaption = QStringLiteral("格式");
    GridPX = new QTableView(TabSheet_JBXX);
    GridPX->setObjectName(QStringLiteral("GridPX"));
    formLayout->addRow(GridPX);
    btnRestore = new QPushButton(QStringLiteral("恢复(&A)"), RzPanelLeft);
    btnRestore->setObjectName(QStringLiteral("btnRestore"));
    RzPanelLeft->layout()->addWidget(btnRestore);
    connect(btnRestore, &QPushButton::clicked, this, &TfrmTableColumnsEdit::btnRestoreClick);
    // Record navigation and insert are hidden: the rows are edited in place in the grid.
    for (QPushButton* b : {btnPrior_New, btnNext_New, btnInsert_New})
        b->setVisible(false);
    resize(560, 420);
}

void TfrmTableColumnsEdit::FormShow()
{
    // The shared TableColumns dataset of TData is closed and reopened here with only this table's
    // rows, ordered by XH.
    ClientDataSet& columns = TData::current()->dataSet(QStringLiteral("TableColumns"));
    setDataSet(&columns);
    EditMode = QStringLiteral("M");
    columns.Close();
    columns.SetCommandText(QStringLiteral(" select * from TableColumns where TableName = ? order by XH"));
    columns.SetParams({m_tableName});
    columns.Open();
    // Seeding needs both the grid and its model; without them an empty layout stays empty.
    if (columns.IsEmpty() && m_grid && m_grid->model()) {
        const QHeaderView* header = m_grid->horizontalHeader();
        int position = 0;
        // Visual order is walked so XH follows what the user sees: if columns A, B, C were dragged
        // to show as C, A, B, they get XH 1, 2, 3 in that order.
        for (int visual = 0; visual < header->count(); ++visual) {
            const int logical = header->logicalIndex(visual);
            const QString field = gridColumnField(m_grid, logical);
            // Hidden columns, zero-width columns and columns without a bound field get no row.
            if (m_grid->isColumnHidden(logical) || header->sectionSize(logical) <= 0 || field.isEmpty())
                continue;
            columns.Append();
            columns.FieldByName(QStringLiteral("TableName")).SetAsString(m_tableName);
            columns.FieldByName(QStringLiteral("FieldName")).SetAsString(field);
            columns.FieldByName(QStringLiteral("FieldCaption"))
                .SetAsString(m_grid->model()->headerData(logical, Qt::Horizontal).toString());
            columns.FieldByName(QStringLiteral("Width")).SetAsInteger(header->sectionSize(logical));
            columns.FieldByName(QStringLiteral("IsShow")).SetAsBoolean(true);
            columns.FieldByName(QStringLiteral("PrintIsShow")).SetAsBoolean(true);
            columns.FieldByName(QStringLiteral("XH")).SetAsInteger(++position);
            columns.Post();
        }
        // Back to the first row so the dialog opens on the lowest XH.
        columns.First();
    }
    TfrmComEdit::FormShow();
    GridPX->setModel(&columns);
    const char* const shown[][2] = {
        {"XH", "序号"}, {"FieldCaption", "表格列名称"}, {"Width", "宽度"}, {"IsShow", "显示"}, {"PrintIsShow", "打印"}};
    // Every field is hidden first, then the five listed ones are shown with Chinese labels and
    // moved to the front in list order; a name missing from the dataset is skipped.
    for (int i = 0; i < columns.FieldCount(); ++i)
        GridPX->setColumnHidden(i, true);
    auto* checkBoxes = new CheckBoxDelegate(GridPX);
    int shownCount = 0;
    for (const auto& column : shown) {
        const int index = columns.FieldIndex(QLatin1String(column[0]));
        if (index < 0)
            continue;
        columns.FieldDefAt(index).displayLabel = QString::fromUtf8(column[1]);
        GridPX->setColumnHidden(index, false);
        QHeaderView* header = GridPX->horizontalHeader();
        header->moveSection(header->visualIndex(index), shownCount++);
        // Boolean fields edit as check boxes through one delegate, shared across those columns and
        // owned by the grid.
        if (columns.FieldDefAt(index).type == FieldType::Boolean)
            GridPX->setItemDelegateForColumn(index, checkBoxes);
    }
    GridPX->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    GridPX->resizeColumnsToContents();
}

QString TfrmTableColumnsEdit::positionError(const QList<int>& positions)
{
    // Positions must lie in 1..n, n being the row count: rows with XH 1, 5, 2 fail on 5 with
    // "序号不能大于3". Duplicates such as 1, 1, 2 pass.
    const auto count = positions.size();
    for (int position : positions) {
        if (position < 1)
            return QStringLiteral("序号不能小于1");
        if (position > count)
            return QStringLiteral("序号不能大于%1").arg(count);
    }
    return QString();
}

void TfrmTableColumnsEdit::btnOk_NewClick()
{
    ClientDataSet& columns = *EditDataSet;
    // Leaves edit state before the rows are read, so an open cell edit is settled first.
    columns.CheckBrowseMode();
    QList<int> positions;
    const int xh = columns.FieldIndex(QStringLiteral("XH"));
    // XH is read through the edit role, the stored value rather than the displayed text.
    for (int row = 0; row < columns.rowCount(); ++row)
        positions.append(columns.data(columns.index(row, xh), Qt::EditRole).toInt());
    const QString error = positionError(positions);
    if (!error.isEmpty()) {
        MessageBox::critical(this, QStringLiteral("格式设置失败"), error);
        return;
    }
    // A failed save leaves the dialog open without the success message.
    if (!Save(QStringLiteral("0")))
        return;
    MessageBox::information(this, QStringLiteral("格式设置成功"), QStringLiteral("格式设置成功，请关闭单据重新打开！"));
}

void TfrmTableColumnsEdit::btnRestoreClick()
{
    if (MessageBox::question(this, QStringLiteral("恢复"), QStringLiteral("确定要恢复到默认的格式吗？")) !=
        QMessageBox::Yes)
        return;
    // The current edit is cancelled and, when the change log holds anything, all unsaved changes
    // are dropped before the server reset.
    EditDataSet->Cancel();
    if (EditDataSet->ChangeCount() > 0)
        EditDataSet->CancelUpdates();
    // A server failure is shown by guarded and the dialog stays open; only success closes it.
    guarded(this, [&] {
        resetColumnLayout(TData::current()->cn(), m_tableName);
        MessageBox::information(this, QStringLiteral("格式恢复成功"),
                                QStringLiteral("已恢复到默认格式，请关闭单据重新打开！"));
        accept();
    });
}

} // namespace lumo::client
