#pragma once

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace lumo::client {

class ClientDataSet;

struct FindOptions {
    bool wholeMatch = false;
    bool caseSensitive = false;
};

// The first row from `startRow` on whose field's display text matches; -1 for none.
int findRow(ClientDataSet& dataSet, const QString& field, const QString& text, FindOptions options, int startRow);

// "万能查找": moves the dataset to the next row whose chosen column holds the text.
class TfrmFindPublic : public QDialog {
    Q_OBJECT
public:
    TfrmFindPublic(ClientDataSet& dataSet, const QStringList& captions, const QStringList& fields,
                   QWidget* parent = nullptr);

    QLineEdit* edtName = nullptr;
    QComboBox* edtCaption = nullptr;
    QStringList edtField;
    QComboBox* edtDirection = nullptr;
    QCheckBox* checkAll = nullptr;
    QCheckBox* chkUpCase = nullptr;
    QPushButton* btOk = nullptr;
    QPushButton* btReplace = nullptr;
    QPushButton* btCancel = nullptr;

    // Searches from the first row ("全部数据") or below the current one; true when found.
    bool search(bool fromNext);

private:
    ClientDataSet& m_dataSet;
};

} // namespace lumo::client
