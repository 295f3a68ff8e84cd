#pragma once

#include "client/frontdesk/tables/ui/frm_root.h"

class QComboBox;
class QFormLayout;
class QLineEdit;
class QPushButton;

namespace lumo::client {

class ClientDataSet;
class TData;

// The add-or-change dialog of one row of a data-module dataset: "I"/"A" adds a row with a
// new ID, anything else changes the current row. 确定 saves and closes, 新增 saves and starts
// the next row, 取消 reverts. Every save goes to the server at once.
class RoomEditDialog : public TFrmRoot {
    Q_OBJECT
public:
    RoomEditDialog(TData& dataModule, ClientDataSet& dataSet, QWidget* parent);

    QString EditMode;
    QString EditCaption;
    QString ResultID;
    bool OkPressed = false;

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    QFormLayout* form() const { return m_form; }
    ClientDataSet& dataSet() const { return m_dataSet; }
    TData& dataModule() const { return m_data; }
    bool adding() const;

    // Defaults of a new row, after its ID was drawn.
    virtual void newRecord();
    virtual void loadEditors() = 0;
    // Checks the editors (saying what is wrong) and writes them to the row; false stops the save.
    virtual bool checkEditors() = 0;
    virtual void storeEditors() = 0;

private:
    void startRow();
    bool save();

    TData& m_data;
    ClientDataSet& m_dataSet;
    QFormLayout* m_form;
    QPushButton* m_insert;
    bool m_started = false;
};

// One room type (CY_House).
class TfrmHouseEdit : public RoomEditDialog {
    Q_OBJECT
public:
    explicit TfrmHouseEdit(TData& dataModule, QWidget* parent = nullptr);

protected:
    void loadEditors() override;
    bool checkEditors() override;
    void storeEditors() override;

private:
    QLineEdit* m_id;
    QLineEdit* m_name;
};

// One table (CY_HouseTable): its room, number, minimum charge and seats. A new table is free.
class TfrmHouseTableEdit : public RoomEditDialog {
    Q_OBJECT
public:
    explicit TfrmHouseTableEdit(TData& dataModule, QWidget* parent = nullptr);

protected:
    void newRecord() override;
    void loadEditors() override;
    bool checkEditors() override;
    void storeEditors() override;

private:
    QLineEdit* m_id;
    QComboBox* m_room;
    QLineEdit* m_bh;
    QLineEdit* m_lowAmount;
    QLineEdit* m_seats;
};

} // namespace lumo::client
