#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace lumo::client {

class ClientDataSet;

// What a grid shows, taken once so that every writer sees the same rows: column titles, the
// display texts of every row, which columns are numbers (written as numbers where the format
// has them) and the footer line (empty when the grid has none).
struct ExportTable {
    QString title;
    QStringList headers;
    QList<bool> numeric;
    QList<QStringList> rows;
    QStringList footer;
};

enum class ExportFormat { Xlsx, Csv, Html, Rtf, Text };

// The file name with "." + the format's extension appended unless it already ends in it.
QString exportFileName(const QString& chosen, ExportFormat format);
QString exportExtension(ExportFormat format);

// Each writer returns false when the file cannot be written.
bool writeXlsx(const ExportTable& table, const QString& path);
bool writeCsv(const ExportTable& table, const QString& path);
bool writeHtml(const ExportTable& table, const QString& path);
bool writeRtf(const ExportTable& table, const QString& path);
bool writeText(const ExportTable& table, const QString& path);
bool writeExport(ExportFormat format, const ExportTable& table, const QString& path);

// Field escaping, exposed for the writers' tests.
QString csvField(const QString& text);
QString htmlEscape(const QString& text);
QString rtfEscape(const QString& text);

// "delete from T" then one insert per row of `select * from T`; texts and dates quoted with
// their quotes doubled, so every line runs as written.
QStringList TableToSQLScript(const QString& table);
QString sqlLiteral(const QVariant& value, bool quoted);

} // namespace lumo::client
