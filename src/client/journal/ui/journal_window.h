#pragma once

#include "client/frontdesk/reports/ui/frm_rpt_modal.h"

class QAbstractItemDelegate;
class QComboBox;
class QPlainTextEdit;

namespace lumo::client {

// "操作日志": the server's journal of writes, read only, for the administrator. The report
// template's date range, filters and toolbar over the entries, newest first; below the grid, the
// whole statement and the row changes of the chosen entry, which the grid shows only the start of.
class TfrmJournal : public TFrmRptModal {
    Q_OBJECT
public:
    explicit TfrmJournal(TData& dataModule, QWidget* parent = nullptr);
    void btnFindClick() override;
    // The grid's current entry in the boxes below it.
    void showEntry();

    QComboBox* CombUser = nullptr;
    QComboBox* CombTable = nullptr;
    QPlainTextEdit* memStatement = nullptr;
    QPlainTextEdit* memRows = nullptr;

protected:
    void resultChanged() override;
    ExportTable printedTable() const override;

private:
    void fillFilters();

    QAbstractItemDelegate* m_rowsDelegate = nullptr;
};

} // namespace lumo::client
