/*
 * Installs a filter on a field, owned by the field, that clicks a picker button on F4 or Alt+Down
 * and swallows that key.
 */
#include "client/ui/picker_keys.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPointer>

namespace lumo::client {

namespace {

class PickerKeys : public QObject {
public:
    PickerKeys(QWidget* field, QAbstractButton* picker)
        : QObject(field)
        , m_picker(picker)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A missing or disabled picker lets the keys through to the field untouched.
        if (event->type() == QEvent::KeyPress && m_picker && m_picker->isEnabled()) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // F4 counts only with no modifier at all; Alt+Down counts whenever Alt is among the
            // modifiers.
            const bool f4 = key->key() == Qt::Key_F4 && key->modifiers() == Qt::NoModifier;
            const bool altDown = key->key() == Qt::Key_Down && (key->modifiers() & Qt::AltModifier);
            if (f4 || altDown) {
                m_picker->click();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // Guarded pointer: once the button is destroyed it reads null, and the filter stops acting.
    QPointer<QAbstractButton> m_picker;
};

} // namespace

void openPickerByKeyboard(QWidget* field, QAbstractButton* picker)
{
    field->installEventFilter(new PickerKeys(field, picker));
}

} // namespace lumo::client
