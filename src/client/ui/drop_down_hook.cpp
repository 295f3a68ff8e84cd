/*
 * Wraps a callback in an event filter owned by the combo, so the filter is freed with it. The
 * callback runs on the mouse and key presses that would open the list, and the combo still handles
 * each event afterwards.
 */
#include "client/ui/drop_down_hook.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>

namespace lumo::client {

namespace {

// Catches what opens the list before the combo sees it.
class DropDownFilter : public QObject {
public:
    DropDownFilter(QComboBox* combo, std::function<void()> beforeOpen)
        : QObject(combo)
        , m_beforeOpen(std::move(beforeOpen))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The watched object's type is checked rather than assumed, although the filter is only
        // ever installed on its own combo.
        auto* combo = qobject_cast<QComboBox*>(watched);
        if (combo && opensPopup(combo, event))
            m_beforeOpen();
        // Always false, so the press still reaches the combo and opens the list after the callback
        // has refilled it.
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

    std::function<void()> m_beforeOpen;
};

} // namespace

void callBeforeDropDown(QComboBox* combo, std::function<void()> beforeOpen)
{
    combo->installEventFilter(new DropDownFilter(combo, std::move(beforeOpen)));
}

} // namespace lumo::client
