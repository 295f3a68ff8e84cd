#pragma once

#include "client/documents/store/document_store.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QDateEdit;
class QFormLayout;
class QLabel;
class QLineEdit;
class QTableWidget;
class QToolBar;

namespace lumo::client {

class GridColumnLayout;
class TData;

// An amount as the windows show it: two decimals.
QString moneyText(double value);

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
    // 税率% shows only for kinds whose lines carry a tax rate; their amount is 价税合计.
    enum Column { ColCode, ColName, ColUnit, ColQuantity, ColPrice, ColTax, ColAmount, ColumnCount };

    // "A" a new document, "E" a draft being changed, "B" browsing a saved one.
    QString FBillMode = QStringLiteral("A");
    bool FCanSave = false;   // the window holds changes not yet saved
    bool FNavLocked = false; // 前单/后单 off: the window shows one document only
    documents::Document Current;

    QToolBar* ToolBar1 = nullptr;
    QAction* aFirst = nullptr;
    QAction* aPrior = nullptr;
    QAction* aNext = nullptr;
    QAction* aLast = nullptr;
    QAction* aCopyBill = nullptr;
    QAction* aExportExcel = nullptr;
    QAction* aPrint = nullptr;
    QAction* aNew = nullptr;
    QAction* aSave = nullptr;
    QAction* aDelete = nullptr;
    QAction* aAudit = nullptr;
    QAction* aUnaudit = nullptr;
    QAction* aFormat = nullptr;
    QAction* aExit = nullptr;
    QLineEdit* edtDJBH = nullptr;
    QDateEdit* edtRQ = nullptr;
    QLabel* lblState = nullptr;
    QLabel* lblMaker = nullptr;
    QLabel* lblAuditor = nullptr;
    QTableWidget* grdLines = nullptr;
    QLabel* Footer = nullptr;
    QWidget* PanelBottom = nullptr;
    QLineEdit* editBarcode = nullptr;
    QLineEdit* editNum = nullptr;

    void aNewExecute();
    bool aSaveExecute();
    void aDeleteExecute();
    void aAuditExecute();
    void aUnauditExecute();
    void aExitExecute();
    // "格式": the line grid's saved column layout, shown at once when the dialog closes.
    void aFormatExecute();
    // The line grid as built, then the column layout saved for the kind's object name.
    void LoadColumnLayout();
    void aFirstExecute();
    void aPriorExecute();
    void aNextExecute();
    void aLastExecute();
    // "复制单据": a new draft like the shown document, unsaved.
    void Menu_CopyBillClick();
    void Menu_ExportExcelClick();
    void aPrintExecute();
    // Enter in the barcode edit: the goods of that barcode, in the quantity given, on a new line.
    void editBarcodeEnter();

    // The documents 前单/后单 move through (a list's rows); without it, every document of the kind.
    void setNavigation(const QList<qint64>& ids);

    // Shows a saved document in browse mode.
    void openDocument(qint64 id);
    // Runs the goods picker from a line: the goods it adds fill that line and the next ones; the
    // last line filled opens a new empty one.
    void pickGoods(int row);
    void setLineGoods(int row, const QVariantMap& goods);
    // "价格录入": one of the goods' prices, or a typed one, into the line's price.
    void pickPrice(int row);

    // Enables the actions and controls for the mode and the audit level.
    void SetButton();
    // The audit button's caption for the next step.
    void SetAuditButton();

protected:
    void addHeaderField(const QString& label, QWidget* field);
    // An action of this kind on the toolbar, before 退出.
    QAction* addToolAction(const char* name, const QString& text);
    void bindLineEdit(QLineEdit* edit, const QString& column);
    // A money edit: accepts a number only and is stored as one.
    void bindNumber(QLineEdit* edit, const QString& column);
    // sql selects the choices as ID "k" and name "v".
    void bindLookup(QComboBox* combo, const QString& column, const QString& sql);
    // Fixed choices: the value stored and the name shown; the first is a new document's.
    void bindChoices(QComboBox* combo, const QString& column, const QList<QPair<QVariant, QString>>& choices);
    // nameSql reads the shown name of an ID (one parameter) as "k".
    void bindPicker(PickerField* field, const QString& column, const QString& nameSql);
    void bindWarehouse(QComboBox* combo, const QString& column);
    PickerField* supplierField();
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void reject() override;
    // F4 or Alt+Down in the line grid opens the current cell's picker, as in every picker field.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The field each grid column shows, which names it in the saved column layout.
    void setLineFields(const QStringList& fields);

    // The line grid of goods; a kind whose lines are something else replaces these.
    virtual void showLines();
    virtual void readLines(documents::Document& document) const;
    virtual void lineChanged(int row, int column);
    virtual void updateFooter();
    virtual void lineActivated(int row, int column);
    void appendEmptyLine();
    // The tax rate a new line takes; the invoice type decides it where the kind has one.
    virtual double defaultTaxRate() const { return 0; }
    // Every line's tax rate, as when the invoice type changes.
    void setTaxRates(double rate);
    bool taxed() const;
    void markChanged();
    bool readOnly() const;
    // "单据已修改，是否保存？" when changes are pending; false when the person cancels.
    bool saveQuery();
    // Header fields and lines as shown, for export and print: "label：text" pairs.
    QString headerText() const;
    // Runs a store call; a refusal or a server error is shown and gives true.
    bool refuse(const std::function<void()>& action);

    TData& m_data;
    const documents::DocumentKind& m_kind;

private:
    struct Binding {
        QWidget* widget;
        QString column;
        QString nameSql;
        bool number = false;
    };
    void showDocument();
    void readInto(documents::Document& document) const;

    void moveTo(int position);
    QList<qint64>& navigation();
    // The grid without its empty last line while `action` runs (export and print take every row).
    void withoutEmptyLine(const std::function<void()>& action);

    QFormLayout* m_header = nullptr;
    QList<Binding> m_bindings;
    QList<qint64> m_navIds;
    bool m_navLoaded = false;
    std::unique_ptr<GridColumnLayout> m_columnLayout;
    bool m_layoutLoaded = false;
    // The function items of the kind's rights object for the signed-in user.
    bool m_canInsert = true;
    bool m_canDelete = true;
    bool m_canUnaudit = true;
    bool m_canPrint = true;
    bool m_allLevels = true;
    QStringList m_auditLevels; // the steps the user may audit, "1" .. "10"

protected:
    int m_levels = 1;
    bool m_loading = false;
};

} // namespace lumo::client
