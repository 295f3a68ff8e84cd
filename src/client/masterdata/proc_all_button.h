#pragma once

#include <QStringList>

class QComboBox;
class QLineEdit;
class QWidget;

namespace lumo::client {

class ClientDataSet;

// The shared choosers behind the button edits of the report windows and the code combos of the
// edit dialogs: the edit's component name decides what is picked, and the edit's Hint (its tool
// tip here) carries the chosen IDs, from which the caller builds its conditions.
class TProcAllButtonObj {
public:
    static TProcAllButtonObj& instance();

    QString DeptFilter;                   // " and C.ID in (...)": the picked department and below
    ClientDataSet* GroupTarget = nullptr; // gets gID/gName of a group choice
    ClientDataSet* CodeListSet = nullptr; // work dataset for the code lists

    // Department tree, warehouse/customer/supplier/group/member/goods multi-select, or the
    // employee list, by the widget's name; any other name does nothing.
    void ButtonEditClick(QWidget* edit);
    void PickDepartment(QLineEdit* edit);
    void ComboDropDown(QComboBox* combo);

    // The multi-select kind of a button edit's name; empty when it has none.
    static QString multiSelectKind(const QString& componentName);

private:
    static void fillEmployees(QComboBox* combo);
    static void replaceItems(QComboBox* combo, const QStringList& items);
};

} // namespace lumo::client
