#pragma once

#include <QDialog>
#include <QList>
#include <QVariantMap>

#include <memory>

class QComboBox;
class QDateEdit;
class QPushButton;
class QTableWidget;

namespace lumo::client {

class TData;
class TfrmComDj;

// A document window of the kind with that form name ("frmPurIn"); nullptr for a kind without one.
std::unique_ptr<TfrmComDj> makeDocumentWindow(TData& dataModule, const QString& kindKey, QWidget* parent);

// "单据列表": the documents of one kind in a date range, all, not audited or audited. Opening one
// shows it in its window, where 前单/后单 move through the listed documents.
class TfrmDjList : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDjList(TData& dataModule, QWidget* parent = nullptr);

    QComboBox* cbbKind = nullptr;
    QDateEdit* dtpFrom = nullptr;
    QDateEdit* dtpTo = nullptr;
    QComboBox* cbbState = nullptr;
    QPushButton* btnFind = nullptr;
    QPushButton* btnOpen = nullptr;
    QPushButton* btnNew = nullptr;
    QTableWidget* grdList = nullptr;

    void btnFindClick();
    // Opens the document of a row in its window; the list is read again when it closes.
    void openRow(int row);
    void btnNewClick();

private:
    TData& m_data;
    QList<QVariantMap> m_rows;
};

} // namespace lumo::client
