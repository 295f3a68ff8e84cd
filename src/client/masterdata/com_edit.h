#pragma once

#include "client/session/dataset_events.h"

#include <QDialog>
#include <QVariantList>

class QFormLayout;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace lumo::client {

class ClientDataSet;
class FieldBinder;

// The uniqueness rule of a dialog: the label shown to the person and a statement that returns
// a row only when the value is already used by another record. Typed values go in params.
struct DuplicateRule {
    QString label;
    QString sql;
    QVariantList params;
    bool isSet() const { return !sql.isEmpty(); }
};

// The record dialog of the master-data lists. It edits the list's own dataset row in place,
// assigns new IDs, checks required fields and duplicates, saves with an immediate apply, and
// moves from record to record. A derived dialog adds its editors (bind them with bind()),
// sets RequiredFields / IDTable in FormShow, and fills DuplicateCheck in SetDuplicateValue.
class TfrmComEdit : public QDialog {
    Q_OBJECT
public:
    explicit TfrmComEdit(QWidget* parent = nullptr);
    ~TfrmComEdit() override;

    QString EditMode = QStringLiteral("M"); // "A" append, "I" insert, else modify
    QString EditCaption;
    QString IDTable;
    QString RequiredFields; // "BH;MC"
    DuplicateRule DuplicateCheck;
    ClientDataSet* EditDataSet = nullptr;
    QVariantList OldValues;
    QString ResultID, ResultBH, ResultMC;
    bool OkPressed = false;
    bool Applied = false;
    QStringList Strings; // free for derived dialogs

    // The dataset of RzDBEdit_ID, which decides the dataset of the whole dialog.
    void setDataSet(ClientDataSet* dataSet);
    // Binds an editor to a field; required-field checks visit editors in binding order.
    void bind(QWidget* editor, const QString& field);
    FieldBinder* binder() const { return m_binder; }
    // Adds a labelled editor to the first page.
    void addRow(const QString& label, QWidget* editor);
    QVariant OldValue(const QString& field) const;

    // Runs the show steps now (showing the dialog does it too, once).
    void prepare();

    // --- components
    QWidget* RzPanelClient = nullptr;
    QTabWidget* RzPageClient = nullptr;
    QWidget* TabSheet_JBXX = nullptr;
    QFormLayout* formLayout = nullptr;
    QLineEdit* RzDBEdit_ID = nullptr;
    QWidget* RzPanelLeft = nullptr;
    QPushButton* btnPrior_New = nullptr;
    QPushButton* btnNext_New = nullptr;
    QPushButton* btnInsert_New = nullptr;
    QPushButton* btnOk_New = nullptr;
    QPushButton* btnCancel_New = nullptr;

    // --- hooks
    virtual void btnInsert_NewClick();
    virtual void btnOk_NewClick();
    virtual void btnCancel_NewClick();
    virtual void btnPrior_NewClick();
    virtual void btnNext_NewClick();
    virtual void dsOnNewRecord(ClientDataSet& dataSet);
    virtual void dsAfterInsert(ClientDataSet& dataSet);
    virtual void dsBeforeEdit(ClientDataSet& dataSet);
    virtual void dsBeforePost(ClientDataSet& dataSet);
    virtual void dsAfterPost(ClientDataSet&) {}
    virtual void dsBeforeScroll(ClientDataSet&) {}
    virtual void dsAfterScroll(ClientDataSet&) {}
    virtual void dsAfterApplyUpdates(ClientDataSet&) {}
    virtual void sDataChange(const QString& /*field*/) {}
    virtual void MyAfterApplyUpdates() {}
    virtual void SetDuplicateValue() {}

    // Save: mode "0" closes with OK, mode "1" goes on with a new record. False when stopped.
    bool Save(const QString& mode);

protected:
    virtual void FormShow();
    virtual void FormClose();
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;
    // The save prompt before moving: false when the person chose to stay.
    bool confirmPendingChanges();
    void rememberOldValues(ClientDataSet& dataSet);
    void checkRequiredFields(ClientDataSet& dataSet);

private:
    void addNewRow();
    void orderTabs();

    FieldBinder* m_binder = nullptr;
    DataSetEvents m_savedEvents;
    bool m_prepared = false;
    bool m_closed = false;
};

} // namespace lumo::client
