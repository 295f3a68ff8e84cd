// Workbook export. The old binary workbook format has no writer on this platform, so list
// windows write Office Open XML (.xlsx) through libxlsxwriter instead.
#include "client/masterdata/export_writers.h"

#include <xlsxwriter.h>

#include <QFile>

namespace lumo::client {

namespace {

// Deleter for the unique_ptr, so every early return still closes and frees the workbook.
struct WorkbookCloser {
    void operator()(lxw_workbook* workbook) const
    {
        if (workbook)
            workbook_close(workbook);
    }
};

// A numeric column's display text ("1,234.50") as the number it shows.
bool numberFromDisplay(const QString& text, double* value)
{
    QString plain = text.trimmed();
    // Thousands separators are dropped first, so "1,234.50" reads as 1234.5. Empty text is not
    // taken as a number and falls through to the string path.
    plain.remove(QLatin1Char(','));
    if (plain.isEmpty())
        return false;
    bool ok = false;
    *value = plain.toDouble(&ok);
    return ok;
}

} // namespace

bool writeXlsx(const ExportTable& table, const QString& path)
{
    // encodeName gives the path in the local file-system encoding, as the C API takes a byte
    // string.
    const QByteArray fileName = QFile::encodeName(path);
    lxw_workbook* raw = workbook_new(fileName.constData());
    if (!raw)
        return false;
    std::unique_ptr<lxw_workbook, WorkbookCloser> workbook(raw);
    lxw_worksheet* sheet = workbook_add_worksheet(raw, nullptr);
    lxw_format* bold = workbook_add_format(raw);
    format_set_bold(bold);
    lxw_error status = LXW_NO_ERROR;
    // Writes one line of cells. A number is written only for a data cell (one with no format) in a
    // numeric column whose text parses. Other non-empty texts are written as strings, so headers
    // are never numbers and empty cells stay blank. The first error stops any further cells.
    auto writeLine = [&](lxw_row_t row, const QStringList& cells, lxw_format* format) {
        for (int c = 0; c < cells.size() && status == LXW_NO_ERROR; ++c) {
            const auto column = static_cast<lxw_col_t>(c);
            double number = 0;
            if (format == nullptr && c < table.numeric.size() && table.numeric.at(c) &&
                numberFromDisplay(cells.at(c), &number)) {
                status = worksheet_write_number(sheet, row, column, number, nullptr);
            } else if (!cells.at(c).isEmpty()) {
                status = worksheet_write_string(sheet, row, column, cells.at(c).toUtf8().constData(), format);
            }
        }
    };
    lxw_row_t row = 0;
    writeLine(row++, table.headers, bold);
    for (const QStringList& cells : table.rows)
        writeLine(row++, cells, nullptr);
    if (!table.footer.isEmpty())
        writeLine(row++, table.footer, nullptr);
    // After a write error, the unique_ptr closes the workbook on return. Otherwise release hands
    // it to an explicit close, whose result decides success, since the file is produced when the
    // workbook is closed.
    if (status != LXW_NO_ERROR)
        return false;
    return workbook_close(workbook.release()) == LXW_NO_ERROR;
}

} // namespace lumo::client
