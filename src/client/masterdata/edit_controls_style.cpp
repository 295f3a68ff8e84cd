/*
 * Sets up a record dialog's code combos so each one is filled from the code tables just before its
 * list opens. It also points the shared filler's CodeListSet at the current session's Tmpf dataset
 * whenever there is a current session.
 */
#include "client/masterdata/edit_controls_style.h"

#include "client/masterdata/proc_all_button.h"
#include "client/session/code_tables.h"
#include "client/session/tdata.h"
#include "client/ui/drop_down_hook.h"

#include <QComboBox>
#include <QVariant>

namespace lumo::client {

namespace {

// Dynamic property that marks a combo as already hooked, so styling the same dialog twice never
// adds a second drop-down hook.
constexpr char kFilledOnDropDown[] = "lumoFilledOnDropDown";

bool isCodeCombo(const QComboBox* combo)
{
    const QString name = combo->objectName();
    // A combo counts as a code combo when it is named EMPLOYEE, or when its object name has a
    // caption in the code tables.
    return name == QLatin1String("EMPLOYEE") || !CodeTableCaption(name).isEmpty();
}

} // namespace

void StyleEditControls(QWidget* dialog)
{
    if (!dialog)
        return;
    if (TData* data = TData::current())
        TProcAllButtonObj::instance().CodeListSet = &data->dataSet(QStringLiteral("Tmpf"));
    // The dialog named frmItemEdit still gets the list pointer set above, but none of its combos
    // are hooked.
    if (dialog->objectName() == QLatin1String("frmItemEdit"))
        return;
    // Qt's editors are framed already: what is left is to fill the code combos as they open.
    for (QComboBox* combo : dialog->findChildren<QComboBox*>()) {
        if (isCodeCombo(combo) && !combo->property(kFilledOnDropDown).toBool()) {
            combo->setProperty(kFilledOnDropDown, true);
            callBeforeDropDown(combo, [combo] { TProcAllButtonObj::instance().ComboDropDown(combo); });
        }
    }
}

} // namespace lumo::client
