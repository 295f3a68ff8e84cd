#include "client/ui/enter_moves_focus.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>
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
        if (auto* button = qobject_cast<QAbstractButton*>(watched)) {
            button->click();
            return true;
        }
        QWidget* next = m_form->focusWidget() ? m_form->focusWidget()->nextInFocusChain() : nullptr;
        while (next && next != m_form->focusWidget() &&
               (!next->isVisible() || !next->isEnabled() || !(next->focusPolicy() & Qt::TabFocus) ||
                !m_form->isAncestorOf(next)))
            next = next->nextInFocusChain();
        if (next) {
            showKeyboardFocus(next);
            next->setFocus(Qt::TabFocusReason);
        }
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
