#pragma once

#include "client/masterdata/com_edit.h"
#include "client/masterdata/com_jbzl.h"

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QTimeEdit;

namespace lumo::client {

class TData;

// "预定管理": the reservations not yet taken up. "宾客预定" books a free table, "取消预定" drops a
// reservation and gives its table back; the board follows both.
class TfrmYD : public TfrmComLbzl {
    Q_OBJECT
public:
    explicit TfrmYD(TData& dataModule, QWidget* parent = nullptr);

    void OpenDataSet() override;
    void LoadEditForm(const QString& mode) override;
    void aDelExecute() override;

protected:
    void FormShow() override;

private:
    void arrangeColumns();
    TData& m_data;
};

// "预定信息": one reservation. "确定" saves it and sets its table reserved in one transaction,
// refusing a table that is no longer free; a reservation moved to another table gives the old
// one back.
class TfrmYDEdit : public TfrmComEdit {
    Q_OBJECT
public:
    explicit TfrmYDEdit(TData& dataModule, QWidget* parent = nullptr);

    QLineEdit* RzDBEdit_Phone = nullptr;
    QLineEdit* RzDBEdit_JE = nullptr;
    QDateEdit* RzDateEdit_YD = nullptr;
    QTimeEdit* RzTimeEdit_YD = nullptr;
    QDateEdit* RzDateEdit_DD = nullptr;
    QTimeEdit* RzTimeEdit_DD = nullptr;
    QPlainTextEdit* RzDBMemo_BZ = nullptr;
    QComboBox* RzComboBox_House = nullptr;
    QComboBox* RzComboBox_Table = nullptr;

    // Fills the table list with the free tables of the chosen room.
    void fillTables();
    void btnOk_NewClick() override;
    void dsOnNewRecord(ClientDataSet& dataSet) override;

protected:
    void FormShow() override;

private:
    void showTimes();
    void writeTimes();

    TData& m_data;
    QString m_previousTable;
};

} // namespace lumo::client
