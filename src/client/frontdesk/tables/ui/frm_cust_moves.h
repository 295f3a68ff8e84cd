#pragma once

#include "client/frontdesk/tables/ui/frm_root.h"

#include <QString>

class QLabel;
class QLineEdit;
class QTableWidget;

namespace lumo::client {

class TData;

// "更换餐台": the free table the party moves to. "确定" checks it is free now and stays open
// otherwise; the move itself is the caller's transaction, which checks again.
class TFrmCustGH : public TFrmRoot {
    Q_OBJECT
public:
    TFrmCustGH(TData& dataModule, const QString& table, const QString& billNo, QWidget* parent = nullptr);
    // The target as the database spells it.
    QString target() const { return m_target; }
    void accept() override;

private:
    TData& m_data;
    QLineEdit* m_to = nullptr;
    QString m_target;
};

// "合并账单": the occupied table whose bill this table joins, one ticked at a time.
class TFrmCustHB : public TFrmRoot {
    Q_OBJECT
public:
    TFrmCustHB(TData& dataModule, const QString& table, const QString& billNo, QWidget* parent = nullptr);
    QString targetTable() const { return m_targetTable; }
    QString targetBill() const { return m_targetBill; }
    QString targetMaster() const { return m_targetMaster; }
    QTableWidget* grid() const { return m_grid; }
    // Ticks the row of table `bh` (and unticks the others); false when it is not listed.
    bool tick(const QString& bh);
    void accept() override;

private:
    void ticked(int row);
    QTableWidget* m_grid = nullptr;
    QString m_targetTable;
    QString m_targetBill;
    QString m_targetMaster;
};

// "消费转单": the occupied table a dish goes to.
class TFrmCustZT : public TFrmRoot {
    Q_OBJECT
public:
    TFrmCustZT(TData& dataModule, const QString& table, const QString& billNo, const QString& amount,
               const QString& goods, QWidget* parent = nullptr);
    QString target() const { return m_target; }
    void accept() override;

private:
    TData& m_data;
    QString m_table;
    QLineEdit* m_to = nullptr;
    QString m_target;
};

} // namespace lumo::client
