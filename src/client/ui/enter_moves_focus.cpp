/*
 * Installs one shared filter, owned by the form, on every child that exists at that moment;
 * children added later are not covered. The filter turns Enter into a click on a push or tool
 * button, or otherwise into a focus move along the focus chain.
 */
#include "client/ui/enter_moves_focus.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

namespace lumo::client {

namespace {

class EnterFilter : public QObject {
public:
    explicit EnterFilter(QWidget* form)
        : QObject(form)
        , m_form(form)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        // A button is pressed; a tick box or a choice is passed over, as any other control.
        if (qobject_cast<QPushButton*>(watched) || qobject_cast<QToolButton*>(watched)) {
            // The key is consumed so the form's default button is not pressed as well.
            static_cast<QAbstractButton*>(watched)->click();
            return true;
        }
        // Only Shift, with the keypad bit ignored so keypad Enter behaves the same, moves
        // backward; any other modifier mix moves forward.
        const bool back = (key->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier;
        const auto step = [back](QWidget* from) {
            return back ? from->previousInFocusChain() : from->nextInFocusChain();
        };
        QWidget* next = m_form->focusWidget() ? step(m_form->focusWidget()) : nullptr;
        // Skips hidden, disabled and non-Tab-focusable controls and widgets outside the form. If
        // the walk comes back round to the current focus, that widget simply gets the focus again.
        while (next && next != m_form->focusWidget() &&
               (!next->isVisible() || !next->isEnabled() || !(next->focusPolicy() & Qt::TabFocus) ||
                !m_form->isAncestorOf(next)))
            next = step(next);
        if (next) {
            showKeyboardFocus(next);
            next->setFocus(Qt::TabFocusReason);
        }
        // Consumed even when nothing takes the focus, so Enter never reaches the default button.
        return true;
    }

private:
    QWidget* m_form;
};

} // namespace

void showKeyboardFocus(QWidget* widget)
{
    widget->window()->setAttribute(Qt::WA_KeyboardFocusChange);
}

void installEnterMovesFocus(QWidget* form)
{
    auto* filter = new EnterFilter(form);
    for (QWidget* child : form->findChildren<QWidget*>())
        child->installEventFilter(filter);
}

} // namespace lumo::client
