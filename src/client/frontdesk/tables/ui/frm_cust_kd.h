#pragma once

#include "client/frontdesk/tables/ui/frm_root.h"

#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QTableView;

namespace lumo::client {

class ClientDataSet;
class TData;

// "顾客开单": the new bill's header and the tables that eat on it. "确定" writes the header and
// every table in one transaction; when it fails the dialog stays open and says why.
class TFrmCustKD : public TFrmRoot {
    Q_OBJECT
public:
    // billNo empty: a new bill is numbered when the dialog is made.
    TFrmCustKD(TData& dataModule, const QString& mainTable, const QString& billNo, QWidget* parent = nullptr);
    ~TFrmCustKD() override;

    QString mainTable() const { return m_mainTable; }
    QString billNo() const { return m_billNo; }
    // The tables of "已选台号".
    QStringList selectedTables() const;

    void addTable();
    void removeTable();
    // "确定": true when the bill was stored (the ordering dialog may have followed).
    bool save();

private:
    void loadLists();
    void loadHeader();

    TData& m_data;
    QString m_mainTable;
    QString m_billNo;
    QString m_openedAt;
    bool m_newBill = true;
    ClientDataSet& m_available;
    ClientDataSet& m_chosen;
    QLabel* m_tableLabel = nullptr;
    QLabel* m_lowAmountLabel = nullptr;
    QLabel* m_seatsLabel = nullptr;
    QLineEdit* m_guests = nullptr;
    QLineEdit* m_waiter = nullptr;
    QLineEdit* m_note = nullptr;
    QCheckBox* m_orderNext = nullptr;
    QTableView* m_availableGrid = nullptr;
    QTableView* m_chosenGrid = nullptr;
};

} // namespace lumo::client
