#pragma once

#include "client/frontdesk/reports/store/report_queries.h"

#include <QDialog>
#include <QImage>
#include <QPageLayout>
#include <QStringList>

#include <memory>

class QComboBox;
class QDateEdit;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QTableView;
class QToolBar;
class QToolButton;
class QVBoxLayout;

namespace lumo::client {

class ClientDataSet;
class GridFooter;
class GroupPanel;
class ReportChart;
class TData;
struct ExportTable;

struct ReportColumn {
    const char* field;
    const char* caption;
    int width = 0;
};

// "报表模板": the window every operations report shares. A date range and the report's filters at
// the top, a toolbar, and a grid that shows the result of the last "统计" with the footer sums;
// optionally a chart that follows the grid. A derived report builds its query in `btnFindClick`
// and hands it to `runQuery`; the rest (formats, footer, grouping, printing, export) is here.
class TFrmRptModal : public QDialog {
    Q_OBJECT
public:
    explicit TFrmRptModal(TData& dataModule, QWidget* parent = nullptr);
    ~TFrmRptModal() override;

    QWidget* Panel1 = nullptr;
    QLabel* dateLabel = nullptr;
    QDateEdit* dtpRqa = nullptr;
    QLabel* toLabel = nullptr;
    QDateEdit* dtpRqb = nullptr;
    QToolBar* toolBar = nullptr;
    QToolButton* btnFind = nullptr;
    QToolButton* btnTemp = nullptr;
    QToolButton* btnPrint = nullptr;
    QToolButton* btnExport = nullptr;
    QToolButton* btnSaveChart = nullptr;
    QToolButton* btnExit = nullptr;
    QTableView* DBGrid1 = nullptr;

    // The query of the last "统计" and its result (empty before the first).
    reports::ReportQuery ReportSQL;
    ClientDataSet* result() const;
    GroupPanel* groupPanel() const { return m_groupPanel; }
    ReportChart* chart() const { return m_chart; }
    QStringList footerTexts() const { return m_footerTexts; }

    reports::DateRange dateRange() const;
    // "统计": the derived report's query, then the grid. A refused query keeps the last result.
    virtual void btnFindClick() = 0;
    void runQuery(const reports::ReportQuery& query);
    // "打印" (the preview), its PDF form, "导出Excel", and the chart as a picture.
    void print();
    bool printToPdf(const QString& path);
    void exportExcel();
    bool saveChart(const QString& path) const;
    void saveChartAs();

protected:
    // The grid's columns, in order, under these titles; the rest of the result is hidden.
    void setColumns(const QList<ReportColumn>& columns);
    void addFilter(QWidget* widget);
    void addFilterLabel(const QString& text);
    // A member box with its multi-select picker (the chosen IDs go in the box's tooltip).
    QLineEdit* addMemberFilter();
    // A drop-down filled by its name, headed by "所有".
    QComboBox* addComboFilter(const QString& caption, const char* name);
    void fillComboBox(QComboBox* box);
    // Where a derived report puts the grid area and the rest of its body.
    QVBoxLayout* body() const { return m_body; }
    QWidget* gridArea() const { return m_gridArea; }
    void useGrouping(bool on);
    // QToolBar shows a widget through its action; hiding the button alone would leave a gap.
    void setToolButtonShown(QToolButton* button, bool shown);
    void setChart(ReportChart* chart);
    // What "打印" puts on paper: the grid as it shows, with the footer; and which way up.
    virtual ExportTable printedTable() const;
    void setPrintOrientation(QPageLayout::Orientation orientation) { m_printOrientation = orientation; }
    // After each new result, and when rows leave the grid.
    virtual void resultChanged();
    void refreshFooter();
    // While "统计" replaces the result: the grid's signals of that moment are not the user's.
    bool requerying() const { return m_requerying; }

    void showEvent(QShowEvent* event) override;
    void done(int result) override;

    TData& m_data;

private:
    void applyColumns();
    QImage chartPicture() const;

    std::unique_ptr<ClientDataSet> m_result;
    bool m_requerying = false;
    QList<ReportColumn> m_columns;
    QStringList m_footerTexts;
    QHBoxLayout* m_filters = nullptr;
    QWidget* m_lastFilter = nullptr;
    QVBoxLayout* m_body = nullptr;
    QWidget* m_gridArea = nullptr;
    GroupPanel* m_groupPanel = nullptr;
    GridFooter* m_footer = nullptr;
    ReportChart* m_chart = nullptr;
    bool m_registered = false;
    QPageLayout::Orientation m_printOrientation = QPageLayout::Portrait;
};

} // namespace lumo::client
