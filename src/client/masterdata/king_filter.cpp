/*
 * Lets the person compose filter conditions over a dataset's columns and then applies them as the
 * dataset's record filter. TKingFilterDialog collects the visible grid columns, or all fields when
 * there is no grid. It builds a TKingFilter, seeds it with the lines FilterStore kept for this
 * dataset, and runs it modally. On acceptance it stores the lines back and passes them to
 * applyFilterConditions. Inside the dialog, m_lines holds the serialized condition lines and the
 * list widget is rebuilt from it after each change, so widget rows match m_lines indices.
 */
#include "client/masterdata/king_filter.h"

#include "client/masterdata/grid_tools.h"
#include "client/session/client_dataset.h"
#include "client/session/dataset_error.h"
#include "client/ui/message_box.h"
#include "client/ui/modal_runner.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QTableView>
#include <QVBoxLayout>

namespace lumo::client {

TKingFilter::TKingFilter(ClientDataSet& dataSet, const QList<QPair<QString, QString>>& columns, const QString& title,
                         QWidget* parent)
    : QDialog(parent)
    , m_dataSet(dataSet)
    , m_columns(columns)
{
    setObjectName(QStringLiteral("KingFilter"));
    setWindowTitle(title);
    auto* outer = new QVBoxLayout(this);
    auto* listLabel = new QLabel(QStringLiteral("筛选条件(&T)"), this);
    lbFilter = new QListWidget(this);
    lbFilter->setObjectName(QStringLiteral("lbFilter"));
    listLabel->setBuddy(lbFilter);
    outer->addWidget(listLabel);
    outer->addWidget(lbFilter, 1);

    auto* editors = new QHBoxLayout;
    cbLink = new QComboBox(this);
    cbLink->setObjectName(QStringLiteral("cbLink"));
    cbLink->addItems({QStringLiteral("并且"), QStringLiteral("或者")});
    cbFields = new QComboBox(this);
    cbFields->setObjectName(QStringLiteral("cbFields"));
    // Each combo entry shows the caption and carries the field name as item data, which the rest
    // of the dialog reads back.
    for (const auto& column : columns)
        cbFields->addItem(column.first, column.second);
    cbConditions = new QComboBox(this);
    cbConditions->setObjectName(QStringLiteral("cbConditions"));
    cbValue = new QComboBox(this);
    cbValue->setObjectName(QStringLiteral("cbValue"));
    cbValue->setEditable(true);
    cbValue->setMinimumWidth(160);
    editors->addWidget(cbLink);
    editors->addWidget(cbFields, 1);
    editors->addWidget(cbConditions);
    editors->addWidget(cbValue, 1);
    outer->addLayout(editors);

    auto* buttons = new QHBoxLayout;
    auto make = [this, buttons](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    btNew = make("btNew", QStringLiteral("添加条件"));
    btDel = make("btDel", QStringLiteral("删除条件"));
    btReplace = make("btReplace", QStringLiteral("替换条件"));
    btClear = make("btClear", QStringLiteral("清除条件"));
    buttons->addStretch(1);
    btOk = make("btOk", QStringLiteral("确    定"));
    btCancel = make("btCancel", QStringLiteral("取    消"));
    outer->addLayout(buttons);

    // Connected only after cbFields is filled, so no operators are loaded for the first field
    // here; Execute calls fieldChanged itself.
    connect(cbFields, &QComboBox::currentIndexChanged, this, [this] { fieldChanged(); });
    connect(btNew, &QPushButton::clicked, this, [this] { addCurrent(); });
    connect(btDel, &QPushButton::clicked, this, [this] {
        const int row = lbFilter->currentRow();
        if (row >= 0) {
            m_lines.removeAt(row);
            rebuildList();
        }
    });
    // Takes the selected line out and appends the editors' condition at the end of the list, so a
    // replaced condition moves to the bottom; if addCurrent refuses, the old line goes back at its
    // former row.
    connect(btReplace, &QPushButton::clicked, this, [this] {
        const int row = lbFilter->currentRow();
        if (row < 0)
            return;
        const QString removed = m_lines.takeAt(row);
        if (!addCurrent()) {
            m_lines.insert(row, removed);
            rebuildList();
        }
    });
    connect(btClear, &QPushButton::clicked, this, [this] {
        m_lines.clear();
        rebuildList();
    });
    // Double-clicking a line copies it back into the editors, ready to change and replace.
    connect(lbFilter, &QListWidget::itemDoubleClicked, this, [this] { loadLine(lbFilter->currentRow()); });
    connect(btOk, &QPushButton::clicked, this, [this] { confirm(); });
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(560, 340);
}

QString TKingFilter::fieldLabel(const QString& field) const
{
    // Field names match case-insensitively; a field that no column lists is shown by its raw name.
    for (const auto& column : m_columns) {
        if (column.second.compare(field, Qt::CaseInsensitive) == 0)
            return column.first;
    }
    return field;
}

QString TKingFilter::lineCaption(int row) const
{
    const auto condition = parseFilterLine(m_lines.value(row));
    if (!condition)
        return QString();
    // The first line gets no link word, because "并且" and "或者" join a condition to the one before
    // it; for example, row 0 on MC with value abc reads " 简称 <operator> abc ;".
    const QString link = row == 0 ? QString() : (condition->orLink ? QStringLiteral("或者") : QStringLiteral("并且"));
    return link + QLatin1Char(' ') + fieldLabel(condition->field) + QLatin1Char(' ') +
           filterOperatorCaption(condition->op) + QLatin1Char(' ') + condition->value + QStringLiteral(" ;");
}

void TKingFilter::rebuildList()
{
    lbFilter->clear();
    for (int row = 0; row < m_lines.size(); ++row)
        lbFilter->addItem(lineCaption(row));
}

void TKingFilter::setLines(const QStringList& lines)
{
    m_lines = lines;
    rebuildList();
}

void TKingFilter::fieldChanged()
{
    const QString field = cbFields->currentData().toString();
    const Field f = m_dataSet.FindField(field);
    // A field the dataset does not have counts as Unknown, which decides the operator set; with no
    // operators the condition combo is disabled and addCurrent refuses.
    const FieldType type = f.isValid() ? f.DataType() : FieldType::Unknown;
    cbConditions->clear();
    for (int op : filterOperatorsFor(type))
        cbConditions->addItem(filterOperatorCaption(op), op);
    cbConditions->setEnabled(cbConditions->count() > 0);
    cbValue->clear();
    if (type == FieldType::Boolean)
        cbValue->addItems({QStringLiteral("True"), QStringLiteral("False")});
    if (!f.isValid())
        return;
    // Suggestions: distinct display texts of the unfiltered rows, for at most 500 ms.
    const int row = m_dataSet.CurrentRow();
    try {
        m_dataSet.SetFiltered(false);
        QElapsedTimer clock;
        clock.start();
        QSet<QString> seen;
        const int column = f.index();
        // The loop stops at the last row or once SuggestionBudgetMs has passed, whichever comes
        // first, so a large table offers only the values read in that time.
        for (int r = 0; r < m_dataSet.rowCount() && clock.elapsed() < SuggestionBudgetMs; ++r) {
            const QString text = m_dataSet.data(m_dataSet.index(r, column), Qt::DisplayRole).toString();
            if (!text.isEmpty() && !seen.contains(text)) {
                seen.insert(text);
                cbValue->addItem(text);
            }
        }
        if (row >= 0 && row < m_dataSet.RecordCount())
            m_dataSet.SetRecNo(row + 1);
    } catch (...) {
    }
    // Clears the edit text so that no suggestion is preselected as the value.
    cbValue->setCurrentText(QString());
}

bool TKingFilter::addCurrent()
{
    const QString field = cbFields->currentData().toString();
    const Field f = m_dataSet.FindField(field);
    // No field or no operator returns false silently; only a value that fails the type check
    // produces a warning.
    if (field.isEmpty() || cbConditions->count() == 0)
        return false;
    FilterCondition condition;
    condition.orLink = cbLink->currentIndex() == 1;
    condition.field = field;
    condition.op = cbConditions->currentData().toInt();
    condition.value = cbValue->currentText();
    // The value is checked only when the field exists in the dataset; otherwise the text is taken
    // as typed.
    if (f.isValid() && !filterValueValid(f.DataType(), condition.value)) {
        MessageBox::warning(this, QStringLiteral("录入错误"),
                            QStringLiteral("'%1'不是【%2】的有效值！").arg(condition.value, cbFields->currentText()));
        return false;
    }
    m_lines.append(condition.line());
    rebuildList();
    // Selects the new line, which is the last one, so btDel and btReplace act on it next.
    lbFilter->setCurrentRow(static_cast<int>(m_lines.size()) - 1);
    return true;
}

void TKingFilter::loadLine(int row)
{
    const auto condition = parseFilterLine(m_lines.value(row));
    if (!condition)
        return;
    cbLink->setCurrentIndex(condition->orLink ? 1 : 0);
    // Setting the field index fires fieldChanged, which refills the operators and clears the
    // value, so the operator and value must be set after this loop, not before it.
    for (int i = 0; i < cbFields->count(); ++i) {
        if (cbFields->itemData(i).toString() == condition->field)
            cbFields->setCurrentIndex(i);
    }
    const int op = cbConditions->findData(condition->op);
    // An operator that the field's type does not offer falls back to the first one.
    cbConditions->setCurrentIndex(std::max(op, 0));
    cbValue->setCurrentText(condition->value);
}

void TKingFilter::confirm()
{
    // With no lines yet, the person may turn the editors' condition into the only line; if that
    // fails the dialog stays open, and answering No accepts with an empty list.
    if (m_lines.isEmpty() &&
        MessageBox::question(this, QStringLiteral("询问"), QStringLiteral("是否将定义的条件添加至列表？"),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes) {
        if (!addCurrent())
            return;
    }
    accept();
}

bool TKingFilterDialog::Execute(QWidget* parent)
{
    if (!m_dataSet)
        throw DataSetError(QStringLiteral("未设置数据集!"));
    QList<QPair<QString, QString>> columns;
    // Columns follow the on-screen header order and leave out hidden sections and any section
    // beyond the dataset's fields; without a grid every field is offered under its label.
    if (m_grid) {
        const QHeaderView* header = m_grid->horizontalHeader();
        for (int visual = 0; visual < header->count(); ++visual) {
            const int logical = header->logicalIndex(visual);
            if (logical < m_dataSet->FieldCount() && !m_grid->isColumnHidden(logical))
                columns.append(
                    {m_dataSet->headerData(logical, Qt::Horizontal).toString(), m_dataSet->FieldDefAt(logical).name});
        }
    } else {
        for (int i = 0; i < m_dataSet->FieldCount(); ++i)
            columns.append({m_dataSet->FieldDefAt(i).label(), m_dataSet->FieldDefAt(i).name});
    }
    // Lines are kept per dataset key, so reopening the dialog on the same dataset shows the
    // conditions last confirmed.
    const QString key = FilterStore::keyFor(*m_dataSet);
    TKingFilter form(*m_dataSet, columns, m_title, parent);
    form.setLines(FilterStore::lines(key));
    // Loads operators and suggestions for the first field, because the constructor's signal
    // connection came too late to do it.
    form.fieldChanged();
    if (ModalRunner::exec(form) != QDialog::Accepted)
        return false;
    // A cancelled dialog changes neither the stored lines nor the filter.
    FilterStore::setLines(key, form.lines());
    applyFilterConditions(*m_dataSet, parseFilterLines(form.lines()));
    return true;
}

bool FilterGrid(QTableView* grid, ClientDataSet& dataSet)
{
    TKingFilterDialog dialog;
    dialog.SetDataSet(&dataSet);
    dialog.SetDBGridEH(grid);
    // The dialog is parented to the grid's top-level window, or to nothing when there is no grid.
    return dialog.Execute(grid ? grid->window() : nullptr);
}

} // namespace lumo::client
