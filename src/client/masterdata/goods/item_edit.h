#pragma once

#include "client/masterdata/com_edit.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace lumo::client {

class TData;
class TProcBlobObj;

// "frmItemEdit": one article of goods with every field, its category, prices, stock limits,
// the company's named extra attributes and a picture. Works on the goods list's dataset.
class TfrmItemEdit : public TfrmComEdit {
    Q_OBJECT
public:
    TfrmItemEdit(TData& dataModule, QWidget* parent = nullptr);
    ~TfrmItemEdit() override;

    QLineEdit* RzDBEdit_Name = nullptr;
    QLineEdit* RzDBEdit_GG = nullptr;
    QComboBox* DW = nullptr;
    QLineEdit* RzDBButtonEdit1 = nullptr; // category name, chosen through the picker
    QPushButton* categoryButton = nullptr;
    QLineEdit* RzDBEdit_Barcode = nullptr;
    QLineEdit* DBEzjm = nullptr;
    QLineEdit* RzDBEdit7 = nullptr; // purchase price
    QLineEdit* RzDBEdit_JJJ = nullptr;
    QLineEdit* RzDBEdit_JQJ = nullptr;
    QLineEdit* RzDBEdit_SX = nullptr;
    QLineEdit* RzDBEdit_XX = nullptr;
    QCheckBox* ZT = nullptr;
    QCheckBox* IsMaterial = nullptr;
    QCheckBox* IsProduct = nullptr;
    QComboBox* HPHSFFID = nullptr;
    QComboBox* HPHSFSID = nullptr;
    QLineEdit* RzDBEdit_BZ = nullptr;
    QWidget* TabSheet_HPSX = nullptr;
    QLabel* Image1 = nullptr;
    QPushButton* SpeedButton1 = nullptr; // 载入图片
    QPushButton* SpeedButton2 = nullptr; // 清空图片

    // The picture the person chose; stored now for a saved row, after the save for a new one.
    bool loadPictureFile(const QString& fileName);
    void clearPicture();
    bool storePicture(const QString& id, const QString& fileName);
    QString pictureFile() const { return m_pictureFile; }

    void RzDBButtonEdit1ButtonClick();
    void setCategory(const QString& key, const QString& name);
    void RzDBEdit7Exit();
    void RzDBEdit_NameExit();
    void refillUnits();

    void dsOnNewRecord(ClientDataSet& dataSet) override;
    void sDataChange(const QString& field) override;
    void SetDuplicateValue() override;
    void btnOk_NewClick() override;
    void btnInsert_NewClick() override;
    void btnPrior_NewClick() override;
    void btnNext_NewClick() override;

protected:
    void FormShow() override;

private:
    QString currentId() const;
    void showPicture();
    void buildAttributePage();
    void fillLookup(QComboBox* combo, const QString& field, const QString& dataSetName);

    TData& m_data;
    std::unique_ptr<TProcBlobObj> m_pictures;
    QString m_pictureFile;
};

} // namespace lumo::client
