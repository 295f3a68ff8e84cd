#pragma once

#include "client/masterdata/com_edit.h"

class QTableView;

namespace lumo::client {

// "格式": order, width and visibility of a document window's grid columns (TableColumns),
// seeded from the grid's visible columns the first time.
class TfrmTableColumnsEdit : public TfrmComEdit {
    Q_OBJECT
public:
    TfrmTableColumnsEdit(const QString& tableName, QTableView* grid, QWidget* parent = nullptr);

    QTableView* GridPX = nullptr;
    QPushButton* btnRestore = nullptr;
    void btnOk_NewClick() override;
    void btnRestoreClick();

    // The first out-of-range position's message, or empty when every XH is 1..count.
    static QString positionError(const QList<int>& positions);

protected:
    void FormShow() override;

private:
    QString m_tableName;
    QTableView* m_grid;
};

} // namespace lumo::client
