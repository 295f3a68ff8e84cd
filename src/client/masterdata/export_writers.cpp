/*
 * Turns an ExportTable into files in several formats, and dumps a database table as a SQL script.
 * Each text writer builds the whole document as one string from allLines: headers, then rows, then
 * the footer when there is one. It hands that string to saveText, which writes UTF-8 through
 * QSaveFile, so a failed write leaves any existing file untouched. writeExport picks the writer
 * from the format, and exportExtension and exportFileName keep file names matching it.
 * TableToSQLScript reads the table through the session's temporary dataset and turns each value
 * into SQL with sqlLiteral.
 */
#include "client/masterdata/export_writers.h"

#include "client/session/data_helpers.h"

#include <QFile>
#include <QSaveFile>
#include <QTextStream>

namespace lumo::client {

namespace {

// Both the write and the commit are checked. Returning before commit makes QSaveFile discard its
// temporary file, so the target keeps its old contents.
bool saveText(const QString& path, const QString& text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size())
        return false;
    return file.commit();
}

// The footer is added only when it is non-empty, so a grid without one gets no trailing blank
// line.
QList<QStringList> allLines(const ExportTable& table)
{
    QList<QStringList> lines;
    lines.append(table.headers);
    lines.append(table.rows);
    if (!table.footer.isEmpty())
        lines.append(table.footer);
    return lines;
}

} // namespace

QString exportExtension(ExportFormat format)
{
    switch (format) {
    case ExportFormat::Xlsx:
        return QStringLiteral("xlsx");
    case ExportFormat::Csv:
        return QStringLiteral("csv");
    case ExportFormat::Html:
        return QStringLiteral("htm");
    case ExportFormat::Rtf:
        return QStringLiteral("rtf");
    case ExportFormat::Text:
        return QStringLiteral("txt");
    }
    return QString();
}

QString exportFileName(const QString& chosen, ExportFormat format)
{
    const QString extension = exportExtension(format);
    // The check is case-insensitive. For Csv, "Stock.CSV" is kept as it is, "stock" becomes
    // "stock.csv", and "stock.txt" becomes "stock.txt.csv".
    if (chosen.endsWith(QLatin1Char('.') + extension, Qt::CaseInsensitive))
        return chosen;
    return chosen + QLatin1Char('.') + extension;
}

// Quotes a field when it holds a comma, a double quote, CR or LF, or has leading or trailing
// whitespace, and doubles the quotes inside it. So a"b is written as "a""b", and plain abc is left
// bare.
QString csvField(const QString& text)
{
    static const QString special = QStringLiteral(",\"\r\n");
    bool quote = false;
    for (QChar c : text)
        quote = quote || special.contains(c);
    if (!quote && text.trimmed() == text)
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool writeCsv(const ExportTable& table, const QString& path)
{
    QString out;
    for (const QStringList& line : allLines(table)) {
        QStringList fields;
        for (const QString& cell : line)
            fields.append(csvField(cell));
        // Each line ends in CRLF, as in the text export.
        out += fields.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    // A byte-order mark so that spreadsheet programs read the Chinese texts as UTF-8.
    return saveText(path, QChar(0xFEFF) + out);
}

QString htmlEscape(const QString& text)
{
    return text.toHtmlEscaped();
}

// Header cells go in th elements. Rows and the footer share the row lambda, which right-aligns a
// cell whose column is flagged numeric and treats columns beyond the numeric list as text.
bool writeHtml(const ExportTable& table, const QString& path)
{
    QString out = QStringLiteral("<html>\n<head><meta charset=\"utf-8\"><title>") + htmlEscape(table.title) +
                  QStringLiteral("</title></head>\n<body>\n<table border=\"1\" cellspacing=\"0\">\n<tr>");
    for (const QString& header : table.headers)
        out += QStringLiteral("<th>") + htmlEscape(header) + QStringLiteral("</th>");
    out += QStringLiteral("</tr>\n");
    auto row = [&](const QStringList& cells) {
        out += QStringLiteral("<tr>");
        for (int i = 0; i < cells.size(); ++i) {
            const bool right = i < table.numeric.size() && table.numeric.at(i);
            out += right ? QStringLiteral("<td align=\"right\">") : QStringLiteral("<td>");
            out += htmlEscape(cells.at(i)) + QStringLiteral("</td>");
        }
        out += QStringLiteral("</tr>\n");
    };
    for (const QStringList& cells : table.rows)
        row(cells);
    if (!table.footer.isEmpty())
        row(table.footer);
    out += QStringLiteral("</table>\n</body>\n</html>\n");
    return saveText(path, out);
}

QString rtfEscape(const QString& text)
{
    QString out;
    for (QChar c : text) {
        const ushort code = c.unicode();
        if (c == QLatin1Char('\\') || c == QLatin1Char('{') || c == QLatin1Char('}')) {
            out += QLatin1Char('\\');
            out += c;
        } else if (c == QLatin1Char('\n')) {
            out += QStringLiteral("\\line ");
        } else if (code < 0x80) {
            out += c;
        } else {
            // RTF's \u takes a signed 16-bit number, followed by a one-character fallback.
            out += QStringLiteral("\\u%1?").arg(static_cast<short>(code));
        }
    }
    return out;
}

bool writeRtf(const ExportTable& table, const QString& path)
{
    // One font entry, SimSun, is made the default. \fs20 is in half-points, so the text is 10 pt.
    QString out = QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 SimSun;}}\n\\f0\\fs20\n");
    const int columns = static_cast<int>(table.headers.size());
    QString cellDefs;
    // Every row reuses the same cell definitions: one bordered cell per header, with right edges
    // every 1800 twips. Three columns therefore end at 1800, 3600 and 5400.
    for (int i = 1; i <= columns; ++i)
        cellDefs +=
            QStringLiteral("\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx%1").arg(i * 1800);
    for (const QStringList& line : allLines(table)) {
        out += QStringLiteral("\\trowd") + cellDefs + QLatin1Char('\n');
        for (const QString& cell : line)
            out += QStringLiteral("\\pard\\intbl ") + rtfEscape(cell) + QStringLiteral("\\cell\n");
        out += QStringLiteral("\\row\n");
    }
    out += QStringLiteral("}\n");
    return saveText(path, out);
}

bool writeText(const ExportTable& table, const QString& path)
{
    // Tab-separated: tabs and line breaks inside a value become spaces so columns stay aligned.
    QString out;
    for (const QStringList& line : allLines(table)) {
        QStringList cells;
        // The cell is taken by value, so the replacements change the copy, not the table.
        for (QString cell : line) {
            cell.replace(QLatin1Char('\t'), QLatin1Char(' '));
            cell.replace(QLatin1Char('\r'), QLatin1Char(' '));
            cell.replace(QLatin1Char('\n'), QLatin1Char(' '));
            cells.append(cell);
        }
        out += cells.join(QLatin1Char('\t')) + QStringLiteral("\r\n");
    }
    return saveText(path, out);
}

// Each format goes to its own writer. A value outside the enumeration writes nothing and reports
// failure.
bool writeExport(ExportFormat format, const ExportTable& table, const QString& path)
{
    switch (format) {
    case ExportFormat::Xlsx:
        return writeXlsx(table, path);
    case ExportFormat::Csv:
        return writeCsv(table, path);
    case ExportFormat::Html:
        return writeHtml(table, path);
    case ExportFormat::Rtf:
        return writeRtf(table, path);
    case ExportFormat::Text:
        return writeText(table, path);
    }
    return false;
}

// Null or invalid values become Null, and byte arrays become null without their content. Other
// values go through plainText. When quoted, the text is trimmed and its single quotes are doubled,
// so O'Brien becomes 'O''Brien'.
QString sqlLiteral(const QVariant& value, bool quoted)
{
    if (value.isNull() || !value.isValid())
        return QStringLiteral("Null");
    if (value.typeId() == QMetaType::QByteArray)
        return QStringLiteral("null");
    QString text = plainText(value);
    if (!quoted)
        return text;
    text = text.trimmed();
    text.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

QStringList TableToSQLScript(const QString& table)
{
    QStringList script;
    ClientDataSet* work = GetTempDataSet();
    if (!work)
        return script;
    // The table name comes from the window's configuration, never from the user.
    if (!OpenSQL(*work, QStringLiteral("select * from ") + table, true)) {
        work->Close();
        return script;
    }
    // Everything is fetched before walking, so the loop covers every row of the table.
    work->FetchAll();
    // An empty table gives an empty script, without even the delete line.
    if (!work->IsEmpty()) {
        script.append(QStringLiteral("delete from ") + table);
        QStringList names;
        for (int i = 0; i < work->FieldCount(); ++i)
            names.append(work->FieldDefAt(i).name);
        const QString head = QStringLiteral("insert into ") + table + QLatin1Char('(') + names.join(QLatin1Char(',')) +
                             QStringLiteral(") ");
        for (work->First(); !work->Eof(); work->Next()) {
            QStringList values;
            for (int i = 0; i < work->FieldCount(); ++i) {
                const FieldType type = work->FieldDefAt(i).type;
                // Only String and DateTime values are quoted. Numbers, booleans and other types go
                // in as plainText gives them.
                const bool quoted = type == FieldType::String || type == FieldType::DateTime;
                values.append(sqlLiteral(work->Fields(i).Value(), quoted));
            }
            // Each row gives one line of the form "insert into T(a,b) Values(1,'x') ", ending in a
            // space.
            script.append(head + QStringLiteral("Values(") + values.join(QLatin1Char(',')) + QStringLiteral(") "));
        }
    }
    // The shared temporary dataset is closed on every path after it was obtained.
    work->Close();
    return script;
}

} // namespace lumo::client
