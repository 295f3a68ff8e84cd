/*
 * Turns a table view's contents into an ExportTable, then writes it to a file, a print preview or
 * a PDF. Other functions build a SQL text script, a summary of column totals and a footer strip
 * painted under the grid. tableFromGrid is the shared step: it loads every row, keeps the visible
 * columns in on-screen order and takes their display text. renderGridPages splits that table into
 * pages for both preview and PDF. Columns backed by numeric dataset fields are right-aligned in
 * print and in the footer.
 */
#include "client/masterdata/grid_output.h"

#include "client/ui/modal_runner.h"

#include "client/masterdata/file_dialog.h"
#include "client/session/client_dataset.h"
#include "client/ui/message_box.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QTableView>

namespace lumo::client {

namespace {

// The message shown by both export paths when there are no rows.
const char* const NoData = "没有数据,不能导出！";

QList<int> visibleColumns(const QTableView* view)
{
    QList<int> columns;
    const QHeaderView* header = view->horizontalHeader();
    // Walks the columns in visual order and returns their logical indices, leaving out hidden and
    // zero-width columns.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!view->isColumnHidden(logical) && header->sectionSize(logical) > 0)
            columns.append(logical);
    }
    return columns;
}

} // namespace

ClientDataSet* gridDataSet(const QTableView* view)
{
    // Gives null for a null view or for any model that is not a ClientDataSet.
    return view ? qobject_cast<ClientDataSet*>(view->model()) : nullptr;
}

ExportTable tableFromGrid(QTableView* view, const QString& title, const QStringList& footer)
{
    ExportTable table;
    table.title = title;
    QAbstractItemModel* model = view->model();
    if (!model)
        return table;
    // Loads all remaining rows first, so the export has every record and not only those fetched so
    // far.
    while (model->canFetchMore(QModelIndex()))
        model->fetchMore(QModelIndex());
    const ClientDataSet* dataSet = gridDataSet(view);
    const QList<int> columns = visibleColumns(view);
    for (int column : columns) {
        table.headers.append(model->headerData(column, Qt::Horizontal).toString());
        // A column is marked numeric only when the model is a dataset and the column lies within
        // its field count.
        table.numeric.append(dataSet && column < dataSet->FieldCount() && dataSet->FieldDefAt(column).isNumeric());
        if (!footer.isEmpty())
            table.footer.append(footer.value(column));
    }
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList cells;
        for (int column : columns)
            cells.append(model->index(row, column).data(Qt::DisplayRole).toString());
        table.rows.append(cells);
    }
    return table;
}

void exportGridToFile(QWidget* parent, QTableView* view, const QString& caption, const QStringList& footer)
{
    QAbstractItemModel* model = view->model();
    // Only the rows already loaded are counted here, before tableFromGrid fetches the rest.
    if (!model || model->rowCount() == 0) {
        MessageBox::information(parent, QStringLiteral("提示"), QString::fromUtf8(NoData));
        return;
    }
    // The workbook entry writes .xlsx: the binary .xls format has no writer here.
    static const QStringList filters = {QStringLiteral("Microsoft Excel (*.xlsx)"),
                                        QStringLiteral("Comma separated values (*.csv)"),
                                        QStringLiteral("HTML file (*.htm)"), QStringLiteral("Rich Text Format (*.rtf)"),
                                        QStringLiteral("Text files (*.txt)")};
    static const ExportFormat formats[] = {ExportFormat::Xlsx, ExportFormat::Csv, ExportFormat::Html, ExportFormat::Rtf,
                                           ExportFormat::Text};
    int filter = 0;
    const QString chosen = FileDialog::getSaveFileName(parent, caption, caption, filters, &filter);
    if (chosen.isEmpty())
        return;
    // formats matches the filters entry by entry. The chosen filter index is clamped, so an
    // out-of-range value such as -1 picks Xlsx.
    const ExportFormat format = formats[std::clamp(filter, 0, 4)];
    const QString path = exportFileName(chosen, format);
    if (!writeExport(format, tableFromGrid(view, caption, footer), path)) {
        MessageBox::warning(parent, QStringLiteral("提示"),
                            QStringLiteral("生成文件时发生错误，请确保文件路径正确且没被锁定!"));
    }
}

void exportTableAsSqlText(QWidget* parent, const QString& caption, const QString& tableName, bool hasRows)
{
    // The checks run in order: the caption must contain "资料", a table name must be given, and
    // there must be rows. Each failed check shows its own message and stops.
    if (!caption.contains(QStringLiteral("资料"))) {
        MessageBox::information(parent, QStringLiteral("提示"), QStringLiteral("只有基础资料才能导出为文本文件！"));
        return;
    }
    if (tableName.isEmpty()) {
        MessageBox::information(parent, QStringLiteral("提示"),
                                QStringLiteral("没有指定数据表的名称,数据不能导出为文本文件！"));
        return;
    }
    if (!hasRows) {
        MessageBox::information(parent, QStringLiteral("提示"), QString::fromUtf8(NoData));
        return;
    }
    const QString chosen = FileDialog::getSaveFileName(parent, caption, caption, {QStringLiteral("文本文件(*.txt)")});
    if (chosen.isEmpty())
        return;
    // Like the original, ".txt" is always appended: "a.txt" becomes "a.txt.txt".
    QFile file(chosen + QStringLiteral(".txt"));
    // The script lines are joined with CRLF, ended with one more CRLF, and written as UTF-8. A
    // failed open or write shows the same warning as the file export.
    const QStringList script = TableToSQLScript(tableName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write((script.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8()) < 0) {
        MessageBox::warning(parent, QStringLiteral("提示"),
                            QStringLiteral("生成文件时发生错误，请确保文件路径正确且没被锁定!"));
    }
}

int renderGridPages(QPrinter& printer, const ExportTable& table, const QString& caption, const QImage& leadPicture)
{
    QPainter painter;
    // Returns 0 when the painter cannot start on the printer; otherwise it returns the number of
    // pages drawn.
    if (!painter.begin(&printer))
        return 0;
    // The page rectangle is moved to start at (0, 0), the origin of the painter's coordinates.
    const QRectF page =
        printer.pageRect(QPrinter::DevicePixel).translated(-printer.pageRect(QPrinter::DevicePixel).topLeft());
    QFont titleFont(QStringLiteral("SimSun"), 12, QFont::Bold);
    QFont bodyFont(QStringLiteral("SimSun"), 9);
    QFont footFont(QStringLiteral("SimSun"), 10);
    painter.setFont(bodyFont);
    // A row is 1.5 body-font lines high, the title takes two title-font lines, and the page footer
    // takes 1.5 rows.
    const qreal rowHeight = painter.fontMetrics().height() * 1.5;
    painter.setFont(titleFont);
    const qreal titleHeight = painter.fontMetrics().height() * 2;
    const qreal footHeight = rowHeight * 1.5;
    const int columns = static_cast<int>(table.headers.size());

    // Column widths from the longest text, scaled to fit the page width.
    painter.setFont(bodyFont);
    QList<qreal> widths(columns, 0);
    QList<QStringList> lines = {table.headers};
    lines.append(table.rows);
    if (!table.footer.isEmpty())
        lines.append(table.footer);
    for (const QStringList& line : lines) {
        for (int c = 0; c < columns; ++c)
            widths[c] = std::max(widths[c], painter.fontMetrics().horizontalAdvance(line.value(c)) + rowHeight);
    }
    qreal total = 0;
    for (qreal w : widths)
        total += w;
    // The widths are scaled so their total matches the page width, which can shrink or stretch
    // them. For example, widths of 300 and 500 on a 1600-wide page become 600 and 1000.
    const qreal scale = total > 0 ? page.width() / total : 1;
    for (qreal& w : widths)
        w *= scale;

    QRectF pictureRect;
    if (!leadPicture.isNull()) {
        // The picture is fitted within the page width and half its height, then centred under the
        // title on the first page only.
        QSizeF size = QSizeF(leadPicture.size()).scaled(page.width(), page.height() / 2, Qt::KeepAspectRatio);
        pictureRect = QRectF(page.left() + (page.width() - size.width()) / 2, page.top() + titleHeight, size.width(),
                             size.height());
    }
    const qreal bodyHeight = page.height() - titleHeight - footHeight;
    // The minus one leaves room for the header line repeated on each page. Both counts are at
    // least 1 even on a very small page, and the first page also gives up the picture's space.
    const int bodyRows = std::max(1, static_cast<int>(bodyHeight / rowHeight) - 1);
    const qreal pictureSpace = pictureRect.isNull() ? 0 : pictureRect.height() + rowHeight;
    const int firstRows = std::max(1, static_cast<int>((bodyHeight - pictureSpace) / rowHeight) - 1);
    // The footer, when present, counts as the last data line and prints after the rows.
    const int dataLines = static_cast<int>(lines.size()) - 1;
    // For example, 100 data lines with 30 on the first page and 40 per later page give 1 +
    // (100-30+39)/40 = 3 pages. When everything fits on the first page, the extra term is 0, so
    // there is one page even with no data.
    const int pages = 1 + std::max(0, (dataLines - firstRows + bodyRows - 1) / bodyRows);
    for (int p = 0; p < pages; ++p) {
        if (p > 0)
            printer.newPage();
        painter.setFont(titleFont);
        painter.drawText(QRectF(page.left(), page.top(), page.width(), titleHeight), Qt::AlignCenter, caption);
        painter.setFont(bodyFont);
        qreal y = page.top() + titleHeight;
        if (p == 0 && !pictureRect.isNull()) {
            painter.drawImage(pictureRect, leadPicture);
            y += pictureSpace;
        }
        // begin and end index the data lines, and lines.at(i + 1) skips the header row stored at
        // index 0.
        const int begin = p == 0 ? 0 : firstRows + (p - 1) * bodyRows;
        const int end = std::min(dataLines, p == 0 ? firstRows : begin + bodyRows);
        auto drawLine = [&](const QStringList& line, bool header) {
            qreal x = page.left();
            for (int c = 0; c < columns; ++c) {
                const QRectF cell(x, y, widths[c], rowHeight);
                painter.drawRect(cell);
                // Header cells are always left-aligned, and numeric data cells are right-aligned.
                const bool right = !header && c < table.numeric.size() && table.numeric.at(c);
                painter.drawText(cell.adjusted(3, 0, -3, 0),
                                 Qt::AlignVCenter | (right ? Qt::AlignRight : Qt::AlignLeft), line.value(c));
                x += widths[c];
            }
            y += rowHeight;
        };
        drawLine(table.headers, true);
        for (int i = begin; i < end; ++i)
            drawLine(lines.at(i + 1), false);
        painter.setFont(footFont);
        // Each page ends with a centred line giving its page number and the page count.
        painter.drawText(QRectF(page.left(), page.bottom() - footHeight, page.width(), footHeight), Qt::AlignCenter,
                         QStringLiteral("第%1页，共%2页").arg(p + 1).arg(pages));
    }
    painter.end();
    return pages;
}

void previewGrid(QWidget* parent, QTableView* view, const QString& caption, const QStringList& footer,
                 const QImage& leadPicture)
{
    previewTable(parent, tableFromGrid(view, caption, footer), caption, leadPicture);
}

void previewTable(QWidget* parent, const ExportTable& table, const QString& caption, const QImage& leadPicture,
                  QPageLayout::Orientation orientation)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(caption);
    printer.setPageOrientation(orientation);
    QPrintPreviewDialog preview(&printer, parent);
    preview.setWindowTitle(QStringLiteral("预览"));
    // The lambda holds the table and picture by reference. This is valid because the preview runs
    // modally and ends before this function returns. paintRequested can fire more than once, and
    // each time all pages are drawn again.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&](QPrinter* target) { renderGridPages(*target, table, caption, leadPicture); });
    ModalRunner::exec(preview);
}

bool printGridToPdf(const ExportTable& table, const QString& caption, const QString& path, const QImage& leadPicture,
                    QPageLayout::Orientation orientation)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(orientation);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    // False means the painter could not start on the PDF file.
    return renderGridPages(printer, table, caption, leadPicture) > 0;
}

QString statisticsText(QTableView* view, QString* totalFields)
{
    ClientDataSet* dataSet = gridDataSet(view);
    // totalFields must not be null; it is changed in place to end with ';', and an empty value
    // becomes ";". This happens before the dataset check, so even a grid not over a dataset leaves
    // it normalized.
    QString& fields = *totalFields;
    if (fields.isEmpty())
        fields = QStringLiteral(";");
    else if (!fields.endsWith(QLatin1Char(';')))
        fields += QLatin1Char(';');
    if (!dataSet)
        return QString();
    // Loads every record so the count and the sums cover the whole dataset.
    dataSet->FetchAll();
    QString text = QStringLiteral("总记录数 : %1").arg(dataSet->RecordCount());
    const QString upper = fields.toUpper();
    // "EMPTY;" in any case gives only the record count.
    if (upper == QLatin1String("EMPTY;"))
        return text;
    for (int column : visibleColumns(view)) {
        if (column >= dataSet->FieldCount())
            continue;
        const FieldDef& def = dataSet->FieldDefAt(column);
        if (!def.isNumeric() || def.isCalculated())
            continue;
        // ";" alone sums every visible numeric field that is not calculated. Otherwise a field is
        // summed only when its name followed by ';' appears in the list, ignoring case.
        if (fields != QLatin1String(";") && !upper.contains(def.name.toUpper() + QLatin1Char(';')))
            continue;
        double sum = 0;
        for (int row = 0; row < dataSet->rowCount(); ++row)
            sum += dataSet->data(dataSet->index(row, column), Qt::EditRole).toDouble();
        text += QStringLiteral("\r\n\r\n") + view->model()->headerData(column, Qt::Horizontal).toString() +
                QStringLiteral(" : ") + formatFieldValue(def, sum, true);
    }
    return text;
}

GridFooter::GridFooter(QTableView* view, QWidget* parent)
    : QWidget(parent)
    , m_view(view)
{
    setObjectName(QStringLiteral("GridFooter"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xE7, 0xEB, 0xEF)); // the footer colour 15724519
    setPalette(pal);
    // Repaints whenever header sections are resized or moved or the grid scrolls sideways, so the
    // texts stay under their columns.
    connect(view->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { update(); });
    connect(view->horizontalHeader(), &QHeaderView::sectionMoved, this, [this] { update(); });
    connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { update(); });
}

void GridFooter::setTexts(const QStringList& texts)
{
    m_texts = texts;
    update();
}

QSize GridFooter::sizeHint() const
{
    // The width is only nominal; the height is one text line plus 8 pixels.
    return {100, fontMetrics().height() + 8};
}

void GridFooter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QHeaderView* header = m_view->horizontalHeader();
    // The offset is the distance between the left edge of the grid's viewport and the left edge of
    // the footer, both mapped to the window. It turns a section's viewport position into footer
    // coordinates.
    const int offset = m_view->viewport()->mapTo(window(), QPoint(0, 0)).x() - mapTo(window(), QPoint(0, 0)).x();
    const ClientDataSet* dataSet = gridDataSet(m_view);
    for (int column = 0; column < m_texts.size(); ++column) {
        // Texts are indexed by logical column. Empty texts and hidden columns are skipped, and
        // sectionViewportPosition already accounts for moved sections and scrolling.
        if (m_texts.at(column).isEmpty() || m_view->isColumnHidden(column))
            continue;
        const QRect cell(offset + header->sectionViewportPosition(column), 0, header->sectionSize(column), height());
        const bool numeric = dataSet && column < dataSet->FieldCount() && dataSet->FieldDefAt(column).isNumeric();
        painter.drawText(cell.adjusted(3, 0, -3, 0), Qt::AlignVCenter | (numeric ? Qt::AlignRight : Qt::AlignLeft),
                         m_texts.at(column));
    }
}

} // namespace lumo::client
