#pragma once

#include "client/masterdata/export_writers.h"

#include <QImage>
#include <QPageLayout>
#include <QStringList>
#include <QWidget>

class QTableView;
class QPrinter;

namespace lumo::client {

class ClientDataSet;

// The dataset behind a grid, or nullptr.
ClientDataSet* gridDataSet(const QTableView* view);
// Fetches every row and takes the visible columns in their on-screen order.
ExportTable tableFromGrid(QTableView* view, const QString& title, const QStringList& footer = {});

// "导出为Excel": the save dialog with the five formats, then the chosen writer.
void exportGridToFile(QWidget* parent, QTableView* view, const QString& caption, const QStringList& footer = {});
// "导出为SQL文本" of a configured table: the checks of the list windows, then the script.
void exportTableAsSqlText(QWidget* parent, const QString& caption, const QString& tableName, bool hasRows);

// Draws the table on pages: the caption as page header, "第N页，共M页" as footer, columns
// scaled to the page width. A lead picture (a report's chart) takes the top of the first page,
// at most half of it, and the rows follow below. Returns the page count.
int renderGridPages(QPrinter& printer, const ExportTable& table, const QString& caption,
                    const QImage& leadPicture = QImage());
// The print preview from which the person prints.
void previewGrid(QWidget* parent, QTableView* view, const QString& caption, const QStringList& footer = {},
                 const QImage& leadPicture = QImage());
void previewTable(QWidget* parent, const ExportTable& table, const QString& caption,
                  const QImage& leadPicture = QImage(), QPageLayout::Orientation orientation = QPageLayout::Portrait);
bool printGridToPdf(const ExportTable& table, const QString& caption, const QString& path,
                    const QImage& leadPicture = QImage(), QPageLayout::Orientation orientation = QPageLayout::Portrait);

// The text of "资料统计": record count, then one sum per visible numeric data column of the
// grid that TotalFields admits ("EMPTY": none; ";": all; else the listed fields).
QString statisticsText(QTableView* view, QString* totalFields);

// A totals line under a grid: one text per model column, drawn under its column.
class GridFooter : public QWidget {
    Q_OBJECT
public:
    explicit GridFooter(QTableView* view, QWidget* parent = nullptr);
    void setTexts(const QStringList& texts);
    QStringList texts() const { return m_texts; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTableView* m_view;
    QStringList m_texts;
};

} // namespace lumo::client
