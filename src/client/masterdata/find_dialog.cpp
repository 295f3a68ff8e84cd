/*
 * Finds a row of a ClientDataSet by the display text of one column, and drives that search from a
 * modal find dialog over a grid. FindInGrid collects the grid's visible columns as parallel
 * caption and field-name lists, builds TfrmFindPublic from them and restores the caller's last
 * text and column. The dialog's buttons call search, which turns the direction choice into a start
 * row, asks findRow for a match and moves the dataset's record number there. The text and column
 * are written back to the caller after the dialog closes, found or not, so the next call starts
 * from them.
 */
#include "client/masterdata/find_dialog.h"

#include "client/masterdata/grid_tools.h"
#include "client/session/client_dataset.h"
#include "client/ui/message_box.h"
#include "client/ui/modal_runner.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace lumo::client {

// A linear scan from startRow over the whole dataset; with wholeMatch off, text "ab"
// case-insensitive matches "CAB" by containment, while wholeMatch needs the full value to equal
// "ab" or "AB".
int findRow(ClientDataSet& dataSet, const QString& field, const QString& text, FindOptions options, int startRow)
{
    const int column = dataSet.FieldIndex(field);
    // An unknown field or empty text returns -1 before any rows are fetched.
    if (column < 0 || text.isEmpty())
        return -1;
    // Without fetching every row, rowCount would cover only the rows loaded so far and later
    // matches would be missed.
    dataSet.FetchAll();
    const Qt::CaseSensitivity cs = options.caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // A negative start is clamped to the first row; a start at or past the end returns -1.
    for (int row = std::max(0, startRow); row < dataSet.rowCount(); ++row) {
        const QString value = dataSet.data(dataSet.index(row, column), Qt::DisplayRole).toString();
        const bool match = options.wholeMatch ? value.compare(text, cs) == 0 : value.contains(text, cs);
        if (match)
            return row;
    }
    return -1;
}

// edtField holds the field names in the same order as the captions, so the caption combo's index
// selects the field to search.
TfrmFindPublic::TfrmFindPublic(ClientDataSet& dataSet, const QStringList& captions, const QStringList& fields,
                               QWidget* parent)
    : QDialog(parent)
    , edtField(fields)
    , m_dataSet(dataSet)
{
    setObjectName(QStringLiteral("frmFindPublic"));
    setWindowTitle(QStringLiteral("万能查找"));
    auto* outer = new QHBoxLayout(this);
    auto* form = new QFormLayout;
    edtName = new QLineEdit(this);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtCaption = new QComboBox(this);
    edtCaption->setObjectName(QStringLiteral("edtCaption"));
    edtCaption->addItems(captions);
    edtDirection = new QComboBox(this);
    edtDirection->setObjectName(QStringLiteral("edtDirection"));
    edtDirection->addItems({QStringLiteral("全部数据"), QStringLiteral("当前行向下")});
    checkAll = new QCheckBox(QStringLiteral("全字匹配"), this);
    checkAll->setObjectName(QStringLiteral("checkAll"));
    chkUpCase = new QCheckBox(QStringLiteral("区分大小写"), this);
    chkUpCase->setObjectName(QStringLiteral("chkUpCase"));
    form->addRow(QStringLiteral("查找内容："), edtName);
    form->addRow(QStringLiteral("查找字段："), edtCaption);
    form->addRow(QStringLiteral("搜索方向："), edtDirection);
    form->addRow(checkAll);
    form->addRow(chkUpCase);
    outer->addLayout(form, 1);
    auto* buttons = new QVBoxLayout;
    btOk = new QPushButton(QStringLiteral("查  找(&F)"), this);
    btOk->setObjectName(QStringLiteral("btOk"));
    btReplace = new QPushButton(QStringLiteral("下一个(&D)"), this);
    btReplace->setObjectName(QStringLiteral("btReplace"));
    btCancel = new QPushButton(QStringLiteral("取  消(&F)"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    for (QPushButton* b : {btOk, btReplace, btCancel})
        buttons->addWidget(b);
    buttons->addStretch(1);
    outer->addLayout(buttons);
    btOk->setDefault(true);
    // "查找" with direction "全部数据" (index 0) searches from the first row and closes the dialog only
    // on a hit; empty text does nothing.
    connect(btOk, &QPushButton::clicked, this, [this] {
        if (!edtName->text().isEmpty() && search(edtDirection->currentIndex() == 1))
            accept();
    });
    // "下一个" always searches below the current row and leaves the dialog open, so repeated clicks
    // step through the matches.
    connect(btReplace, &QPushButton::clicked, this, [this] {
        if (!edtName->text().isEmpty())
            search(true);
    });
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TfrmFindPublic::search(bool fromNext)
{
    // value() gives an empty name instead of failing when the combo has no current item (index
    // -1).
    const QString field = edtField.value(edtCaption->currentIndex());
    // findRow counts rows from 0 and SetRecNo from 1: with the cursor on row 4 the search starts
    // at row 5, and a hit on row 7 becomes record 8.
    const int start = fromNext ? m_dataSet.CurrentRow() + 1 : 0;
    const int row = findRow(m_dataSet, field, edtName->text(), {checkAll->isChecked(), chkUpCase->isChecked()}, start);
    if (row < 0) {
        MessageBox::information(this, QStringLiteral("提示"), QStringLiteral("数据没找到，请重新输入条件!"));
        return false;
    }
    m_dataSet.SetRecNo(row + 1);
    return true;
}

bool FindInGrid(QTableView* grid, ClientDataSet& dataSet, QString* text, int* column)
{
    QStringList captions;
    QStringList fields;
    const QHeaderView* header = grid->horizontalHeader();
    // Walking visual positions makes the caption list follow the columns as they appear left to
    // right.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        // Only what the grid shows: a hidden raw field is no column to search in.
        if (logical >= dataSet.FieldCount() || header->isSectionHidden(logical))
            continue;
        captions.append(dataSet.headerData(logical, Qt::Horizontal).toString());
        fields.append(dataSet.FieldDefAt(logical).name);
    }
    TfrmFindPublic dialog(dataSet, captions, fields, grid->window());
    dialog.edtName->setText(*text);
    // The stored column indexes the caption list, not the dataset; an out-of-range one, as after
    // columns were hidden, falls back to the first.
    dialog.edtCaption->setCurrentIndex(*column >= 0 && *column < captions.size() ? *column : 0);
    // Accepted only comes from the find button after a hit, so Cancel or "下一个" alone report false.
    const bool found = ModalRunner::exec(dialog) == QDialog::Accepted;
    *text = dialog.edtName->text();
    *column = dialog.edtCaption->currentIndex();
    return found;
}

} // namespace lumo::client
