/*
 * Lets the user group a report grid's rows by dragging a column title up out of the grid's header
 * onto a panel above it. An event filter on the header viewport turns an upward drag into a QDrag
 * carrying the logical column number; the drop handler passes it to groupBy, which swaps the grid
 * for a tree view and calls refresh. refresh copies the grid's model into a standard item model,
 * one bold parent row per distinct value of the grouped column, with its row count and the sums of
 * JE fields. The tree holds copies, so the owner must call refresh again after the grid's data
 * changes.
 */
#include "client/frontdesk/reports/ui/group_panel.h"

#include "client/session/client_dataset.h"
#include "client/session/number_format.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>

namespace lumo::client {

// Tags the drag and lets dragEnterEvent accept only drops that carry a column number.
const char* const GroupPanel::kColumnMime = "application/x-lumo-grid-column";

namespace {

bool isAmountField(const QAbstractItemModel* model, int column)
{
    // Amount columns are recognised only on a ClientDataSet, by a field name containing JE; any
    // other model gets no group sums.
    const auto* dataSet = qobject_cast<const ClientDataSet*>(model);
    return dataSet && column < dataSet->FieldCount() &&
           dataSet->FieldDefAt(column).name.contains(QLatin1String("JE"), Qt::CaseInsensitive);
}

} // namespace

GroupPanel::GroupPanel(QTableView* grid, QWidget* parent)
    : QFrame(parent)
    , m_grid(grid)
    , m_tree(new QTreeView(parent))
    , m_model(new QStandardItemModel(this))
    , m_hint(new QLabel(QStringLiteral("拖动列标题到此处，按该列分组"), this))
    , m_chip(new QToolButton(this))
{
    setObjectName(QStringLiteral("GroupPanel"));
    setAcceptDrops(true);
    setFrameShape(QFrame::StyledPanel);
    m_hint->setStyleSheet(QStringLiteral("color: gray"));
    m_chip->setObjectName(QStringLiteral("GroupChip"));
    m_chip->setToolTip(QStringLiteral("点击取消分组"));
    m_chip->hide();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 3, 6, 3);
    row->addWidget(m_chip);
    row->addWidget(m_hint);
    row->addStretch();
    connect(m_chip, &QToolButton::clicked, this, [this] { groupBy(-1); });

    m_tree->setObjectName(QStringLiteral("GroupedGrid"));
    m_tree->setModel(m_model);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tree->setAlternatingRowColors(true);
    m_tree->hide();
    // A title dragged out of the grid's header upwards becomes a drag onto this panel; a short
    // drag along the header still moves the column as before.
    grid->horizontalHeader()->viewport()->installEventFilter(this);
}

bool GroupPanel::eventFilter(QObject* watched, QEvent* event)
{
    QHeaderView* header = m_grid->horizontalHeader();
    if (watched != header->viewport())
        return QFrame::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        // Remembers the section under a left press; any other button clears it, so only left drags
        // can start a grouping.
        m_pressedSection = press->button() == Qt::LeftButton ? header->logicalIndexAt(press->position().toPoint()) : -1;
    } else if (event->type() == QEvent::MouseButtonRelease) {
        m_pressedSection = -1;
    } else if (event->type() == QEvent::MouseMove && m_pressedSection >= 0) {
        const auto* move = static_cast<QMouseEvent*>(event);
        // The position is relative to the header viewport, so a negative y means the pointer left
        // it upward; with a start distance of 10, the drag begins once y falls below -10.
        if ((move->buttons() & Qt::LeftButton) && move->position().y() < -QApplication::startDragDistance()) {
            const int section = m_pressedSection;
            m_pressedSection = -1;
            // Ends the header's own press so that it does not go on moving the column.
            QMouseEvent release(QEvent::MouseButtonRelease, move->position(), move->globalPosition(), Qt::LeftButton,
                                Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(header->viewport(), &release);
            auto* mime = new QMimeData;
            mime->setData(QLatin1String(kColumnMime), QByteArray::number(section));
            // QDrag takes ownership of the mime data, and exec blocks until the drop or a cancel.
            auto* drag = new QDrag(header);
            drag->setMimeData(mime);
            drag->exec(Qt::MoveAction);
            // Consumes the move so the header never sees it.
            return true;
        }
    }
    // Other header events pass on unchanged, keeping resizing, clicks and short column moves.
    return false;
}

void GroupPanel::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasFormat(QLatin1String(kColumnMime)))
        event->acceptProposedAction();
}

void GroupPanel::dropEvent(QDropEvent* event)
{
    bool ok = false;
    const int column = event->mimeData()->data(QLatin1String(kColumnMime)).toInt(&ok);
    // A payload that does not parse as a number is ignored; a column past the model's range is
    // turned into -1 by groupBy.
    if (!ok)
        return;
    event->acceptProposedAction();
    groupBy(column);
}

void GroupPanel::groupBy(int column)
{
    const QAbstractItemModel* model = m_grid->model();
    // A request with no model or beyond the last column ends the grouping instead.
    if (!model || column >= model->columnCount())
        column = -1;
    m_column = column;
    if (column >= 0) {
        m_chip->setText(model->headerData(column, Qt::Horizontal).toString() + QStringLiteral("  ×"));
        m_chip->show();
        m_hint->hide();
    } else {
        m_chip->hide();
        m_hint->show();
    }
    refresh();
    // Grid and tree are shown alternately, never both.
    m_grid->setVisible(column < 0);
    m_tree->setVisible(column >= 0);
    emit groupingChanged(column);
}

void GroupPanel::refresh()
{
    // Clearing first leaves the tree empty when ungrouped or without a model.
    m_model->clear();
    QAbstractItemModel* source = m_grid->model();
    if (m_column < 0 || !source)
        return;
    // Fetches every remaining packet so the groups and sums cover all rows, not only those loaded
    // so far.
    while (source->canFetchMore(QModelIndex()))
        source->fetchMore(QModelIndex());
    QList<int> columns;
    QStringList titles;
    const QHeaderView* header = m_grid->horizontalHeader();
    // Columns follow the grid's visual order and skip hidden ones, so the tree matches what the
    // grid shows.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!m_grid->isColumnHidden(logical)) {
            columns.append(logical);
            titles.append(source->headerData(logical, Qt::Horizontal).toString());
        }
    }
    m_model->setHorizontalHeaderLabels(titles);
    const QString groupTitle = source->headerData(m_column, Qt::Horizontal).toString();
    // Groups are keyed by displayed text and kept in first-seen order, since QHash has none:
    // values A, B, A give A with 2 rows, then B with 1.
    QHash<QString, QList<QStandardItem*>> groups;
    QStringList order;
    for (int row = 0; row < source->rowCount(); ++row) {
        const QString key = source->index(row, m_column).data(Qt::DisplayRole).toString();
        auto found = groups.find(key);
        if (found == groups.end()) {
            // Each new group gets one empty parent item per shown column; its rows hang off the
            // first.
            QList<QStandardItem*> parent;
            for (int c = 0; c < columns.size(); ++c)
                parent.append(new QStandardItem);
            found = groups.insert(key, parent);
            order.append(key);
        }
        QList<QStandardItem*> cells;
        for (int c = 0; c < columns.size(); ++c) {
            auto* item = new QStandardItem(source->index(row, columns.at(c)).data(Qt::DisplayRole).toString());
            item->setData(source->index(row, columns.at(c)).data(Qt::TextAlignmentRole), Qt::TextAlignmentRole);
            // The edit value is kept in UserRole so group sums add raw numbers, not formatted
            // text.
            item->setData(source->index(row, columns.at(c)).data(Qt::EditRole), Qt::UserRole);
            cells.append(item);
        }
        found->first()->appendRow(cells);
    }
    for (const QString& key : order) {
        QList<QStandardItem*> parent = groups.value(key);
        QStandardItem* head = parent.first();
        // With title 部门, value A and three rows this reads "部门：A（3）".
        head->setText(QStringLiteral("%1：%2（%3）").arg(groupTitle, key).arg(head->rowCount()));
        QFont bold = head->font();
        bold.setBold(true);
        for (int c = 0; c < columns.size(); ++c) {
            parent.at(c)->setFont(bold);
            // Column 0 carries the group caption, so it is never overwritten by a sum, even for an
            // amount field.
            if (c == 0 || !isAmountField(source, columns.at(c)))
                continue;
            double sum = 0;
            // Values that do not convert to a number add 0.
            for (int r = 0; r < head->rowCount(); ++r)
                sum += head->child(r, c)->data(Qt::UserRole).toDouble();
            parent.at(c)->setText(formatNumber(sum, QStringLiteral("#,0.00")));
            parent.at(c)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        m_model->appendRow(parent);
    }
    m_tree->expandAll();
    // Widths copy the grid's, at least 80 each, and the first column gets at least 200 to fit the
    // group caption.
    for (int c = 0; c < columns.size(); ++c)
        m_tree->setColumnWidth(c, std::max(80, header->sectionSize(columns.at(c))));
    if (!columns.isEmpty())
        m_tree->setColumnWidth(0, std::max(m_tree->columnWidth(0), 200));
}

} // namespace lumo::client
