#pragma once

#include "client/documents/store/document_store.h"

#include <QDialog>
#include <QString>

#include <functional>

class QAction;
class QComboBox;
class QDateEdit;
class QFormLayout;
class QLabel;
class QLineEdit;
class QTableWidget;
class QToolBar;

namespace lumo::client {

class TData;

// A header field that holds an ID and shows a name; the button next to it runs a picker.
class PickerField : public QWidget {
    Q_OBJECT
public:
    using Picker = std::function<bool(QString& id, QString& name)>;
    PickerField(const QString& objectName, Picker picker, QWidget* parent);

    QVariant id() const;
    void set(const QVariant& id, const QString& name);
    void setReadOnly(bool readOnly);
    void pick();

signals:
    void changed();

private:
    QLineEdit* m_name;
    QAction* m_button;
    Picker m_picker;
    QVariant m_id;
};

// The window of every document kind: header panel, line grid with goods picker and footer sums,
// toolbar 新增/保存/删除/审核/弃审/退出. It is a view over the documents store: every action is one
// store batch, and the store's refusals are shown as they stand. A concrete kind adds its header
// fields with addHeaderField and binds them to master columns.
class TfrmComDj : public QDialog {
    Q_OBJECT
public:
    TfrmComDj(TData& dataModule, const documents::DocumentKind& kind, QWidget* parent = nullptr);
    ~TfrmComDj() override;

    // Columns of the line grid.
    enum Column { ColCode, ColName, ColUnit, ColQuantity, ColPrice, ColAmount, ColumnCount };

    // "A" a new document, "E" a draft being changed, "B" browsing a saved one.
    QString FBillMode = QStringLiteral("A");
    bool FCanSave = false; // the window holds changes not yet saved
    documents::Document Current;

    QToolBar* ToolBar1 = nullptr;
    QAction* aNew = nullptr;
    QAction* aSave = nullptr;
    QAction* aDelete = nullptr;
    QAction* aAudit = nullptr;
    QAction* aUnaudit = nullptr;
    QAction* aExit = nullptr;
    QLineEdit* edtDJBH = nullptr;
    QDateEdit* edtRQ = nullptr;
    QLabel* lblState = nullptr;
    QLabel* lblMaker = nullptr;
    QLabel* lblAuditor = nullptr;
    QTableWidget* grdLines = nullptr;
    QLabel* Footer = nullptr;

    void aNewExecute();
    bool aSaveExecute();
    void aDeleteExecute();
    void aAuditExecute();
    void aUnauditExecute();
    void aExitExecute();

    // Shows a saved document in browse mode.
    void openDocument(qint64 id);
    // Runs the goods picker for a line; the last line picked opens a new empty one.
    void pickGoods(int row);

    // Enables the actions and controls for the mode and the audit level.
    void SetButton();
    // The audit button's caption for the next step.
    void SetAuditButton();

protected:
    void addHeaderField(const QString& label, QWidget* field);
    void bindLineEdit(QLineEdit* edit, const QString& column);
    // nameSql reads the shown name of an ID (one parameter) as "k".
    void bindPicker(PickerField* field, const QString& column, const QString& nameSql);
    void bindWarehouse(QComboBox* combo, const QString& column);
    PickerField* supplierField();
    void closeEvent(QCloseEvent* event) override;

    TData& m_data;
    const documents::DocumentKind& m_kind;

private:
    struct Binding {
        QWidget* widget;
        QString column;
        QString nameSql;
    };
    void showDocument();
    void readInto(documents::Document& document) const;
    void appendEmptyLine();
    void lineChanged(int row, int column);
    void updateFooter();
    void markChanged();
    bool readOnly() const;
    bool refuse(const std::function<void()>& action);

    QFormLayout* m_header = nullptr;
    QList<Binding> m_bindings;
    int m_levels = 1;
    bool m_loading = false;
};

} // namespace lumo::client
