#include "client/masterdata/edit_controls_style.h"

#include "client/masterdata/proc_all_button.h"
#include "client/session/code_tables.h"
#include "client/session/tdata.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>

namespace lumo::client {

namespace {

// QComboBox has no "about to drop down" signal: catch what opens the list (a click, F4,
// Alt+Up/Down) before the combo sees it and fill the items first.
class CodeComboDropDownFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* combo = qobject_cast<QComboBox*>(watched);
        if (combo && opensPopup(combo, event))
            TProcAllButtonObj::instance().ComboDropDown(combo);
        return false;
    }

private:
    static bool opensPopup(QComboBox* combo, QEvent* event)
    {
        if (event->type() == QEvent::MouseButtonPress)
            return static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool alt = key->modifiers() & Qt::AltModifier;
        return key->key() == Qt::Key_F4 || (alt && (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up)) ||
               (!combo->isEditable() && key->key() == Qt::Key_Space);
    }
};

bool isCodeCombo(const QComboBox* combo)
{
    const QString name = combo->objectName();
    return name == QLatin1String("EMPLOYEE") || !CodeTableCaption(name).isEmpty();
}

} // namespace

void StyleEditControls(QWidget* dialog)
{
    if (!dialog)
        return;
    if (TData* data = TData::current())
        TProcAllButtonObj::instance().CodeListSet = &data->dataSet(QStringLiteral("Tmpf"));
    const bool bindCombos = dialog->objectName() != QLatin1String("frmItemEdit");
    CodeComboDropDownFilter* filter = nullptr;
    for (QObject* child : dialog->children()) {
        if (auto* existing = dynamic_cast<CodeComboDropDownFilter*>(child))
            filter = existing;
    }
    // Qt's editors are framed already: what is left is to fill the code combos as they open.
    for (QComboBox* combo : dialog->findChildren<QComboBox*>()) {
        if (!bindCombos || !isCodeCombo(combo))
            continue;
        if (!filter)
            filter = new CodeComboDropDownFilter(dialog);
        combo->installEventFilter(filter);
    }
}

} // namespace lumo::client
