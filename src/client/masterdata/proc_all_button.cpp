/*
 * Sends clicks on report button edits and drop-downs of code combos to the matching chooser,
 * picked by the widget's object name. A department pick rebuilds DeptFilter from the picked key. A
 * multi-select pick writes names into a line edit's text and IDs into the widget's tool tip, and a
 * group pick also writes them into GroupTarget. Combos are refilled through replaceItems, which
 * keeps the shown text. The single shared instance holds DeptFilter, GroupTarget and CodeListSet
 * between calls, so callers set the datasets before a click and read DeptFilter after it.
 */
#include "client/masterdata/proc_all_button.h"

#include "client/masterdata/multi_select.h"
#include "client/masterdata/search_modal.h"
#include "client/rights/global.h"
#include "client/session/client_dataset.h"
#include "client/session/code_tables.h"
#include "client/session/data_helpers.h"
#include "client/ui/modal_runner.h"

#include <QComboBox>
#include <QLineEdit>

namespace lumo::client {

namespace {

// Department query with ID, parent code and name, passed to CollectDepartmentValues together with
// the picked key.
const QString kDepartments = QStringLiteral(" select ID, ParentCode,MC  from bm");

} // namespace

TProcAllButtonObj& TProcAllButtonObj::instance()
{
    // Function-local static: built on first use and shared by every caller, so the filter and the
    // dataset pointers persist between clicks.
    static TProcAllButtonObj object;
    return object;
}

QString TProcAllButtonObj::multiSelectKind(const QString& componentName)
{
    // A name without an entry yields an empty string, which ButtonEditClick takes as nothing to
    // pick.
    static const QHash<QString, QString> kinds{
        {QStringLiteral("RzButtonEdit_Stock"), QStringLiteral("STOCK")},
        {QStringLiteral("RzButtonEdit_KH"), QStringLiteral("CUST")},
        {QStringLiteral("RzButtonEdit_GYS"), QStringLiteral("GYS")},
        {QStringLiteral("RzDBButtonEdit_Group"), QStringLiteral("GROUP")},
        {QStringLiteral("RzButtonEdit_VIP"), QStringLiteral("VIP")},
        {QStringLiteral("RzButtonEdit_Item"), QStringLiteral("ITEM")},
    };
    return kinds.value(componentName);
}

void TProcAllButtonObj::ButtonEditClick(QWidget* edit)
{
    if (!edit)
        return;
    const QString name = edit->objectName();
    if (name == QLatin1String("RzButtonEdit_Dept")) {
        auto* line = qobject_cast<QLineEdit*>(edit);
        if (!line)
            return;
        // Cleared first so that an empty or "全部" text leaves no filter; a cancelled pick keeps the
        // old text and tool tip, so the filter is rebuilt from them.
        DeptFilter.clear();
        PickDepartment(line);
        const QString text = line->text();
        if (!text.isEmpty() && text != QStringLiteral("全部")) {
            // The filter names C.ID, so the caller's query must give the department table the
            // alias C for it to apply.
            DeptFilter =
                QStringLiteral(" and C.ID in (") +
                SystemFunctionRight().CollectDepartmentValues(line->toolTip(), QStringLiteral("id"), kDepartments) +
                QStringLiteral(")");
        }
        return;
    }
    // A combo named EMPLOYEE is filled rather than picked; a widget of another type with that name
    // gets nothing.
    if (name == QLatin1String("EMPLOYEE")) {
        if (auto* combo = qobject_cast<QComboBox*>(edit))
            fillEmployees(combo);
        return;
    }
    const QString kind = multiSelectKind(name);
    if (kind.isEmpty())
        return;
    // The picker gets the tool tip's current IDs as PresetIDs before its choices are filled.
    TMultiSelectFrm picker(edit->window());
    picker.PresetIDs = edit->toolTip();
    picker.FillChoices(kind);
    ModalRunner::exec(picker);
    // Cancelling leaves the edit's text and tool tip unchanged.
    if (!picker.Confirmed)
        return;
    // Only line edits get the names; every widget type gets the IDs in its tool tip, from which
    // callers build conditions.
    if (auto* line = qobject_cast<QLineEdit*>(edit))
        line->setText(picker.ChosenNames);
    edit->setToolTip(picker.ChosenIDs);
    if (kind == QLatin1String("GROUP") && GroupTarget) {
        // A browsing record is put into edit mode before the fields are set; any other state is
        // written as it is.
        if (GroupTarget->State() == DataSetState::Browse)
            GroupTarget->Edit();
        GroupTarget->FieldByName(QStringLiteral("gID")).SetAsString(picker.ChosenIDs);
        GroupTarget->FieldByName(QStringLiteral("gName")).SetAsString(picker.ChosenNames);
    }
}

void TProcAllButtonObj::PickDepartment(QLineEdit* edit)
{
    TSearchItemTypeFrm picker(edit->window());
    picker.SetSearchKind(QStringLiteral("depart"));
    picker.setWindowTitle(QStringLiteral("选择部门"));
    // On cancel the edit keeps its previous text and key.
    if (ModalRunner::exec(picker) != QDialog::Accepted)
        return;
    edit->setToolTip(picker.ResultKey);
    edit->setText(picker.ResultText);
}

void TProcAllButtonObj::ComboDropDown(QComboBox* combo)
{
    // CodeListSet is checked before the EMPLOYEE case, so employee combos are not filled here
    // until it is set either.
    if (!combo || !CodeListSet)
        return;
    if (combo->objectName() == QLatin1String("EMPLOYEE")) {
        fillEmployees(combo);
        return;
    }
    const QString caption = CodeTableCaption(combo->objectName());
    // Combos whose name maps to no code table, or that CodeComboNeedsReload judges current from
    // their item count and caption, are left as they are.
    if (caption.isEmpty() || !CodeComboNeedsReload(combo->count(), caption))
        return;
    replaceItems(combo, FillCodeItems(caption, *CodeListSet));
}

// Refilling must not disturb the record: the field keeps its value even when the new list no
// longer holds it.
void TProcAllButtonObj::replaceItems(QComboBox* combo, const QStringList& items)
{
    // The text is read before clear() empties it; signals are blocked so listeners see no change
    // during the clear and refill.
    const QString current = combo->currentText();
    const QSignalBlocker blocker(combo);
    combo->clear();
    combo->addItems(items);
    // Example: current "A" with new items {"B","A"} selects index 1; a current "Z" not in the list
    // stays as edit text on an editable combo, while a fixed combo ends with no selection.
    const int index = combo->findText(current);
    if (index >= 0)
        combo->setCurrentIndex(index);
    else if (combo->isEditable())
        combo->setEditText(current);
    else
        combo->setCurrentIndex(-1);
}

// The employees of the departments the user may see.
void TProcAllButtonObj::fillEmployees(QComboBox* combo)
{
    QStringList names;
    // Employee names in name order, joined to the departments whose names ScopedDepartmentNames
    // lists, read through the work dataset of GetTempDataSet.
    FillStringsFromSQL(names,
                       QStringLiteral(" select Y.XM   from YG Y, BM C  where   Y.BMID = C.ID  and C.MC in (") +
                           SystemFunctionRight().ScopedDepartmentNames() + QStringLiteral(")") +
                           QStringLiteral(" order by Y.XM "),
                       *GetTempDataSet());
    replaceItems(combo, names);
}

} // namespace lumo::client
