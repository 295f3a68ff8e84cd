/*
 * Turns plain Enter into a move to the next control for every dialog built on this base. It does
 * this by filtering key presses application-wide and consuming only those on ordinary input
 * widgets of this window.
 */
#include "client/frontdesk/tables/ui/frm_root.h"

#include "client/ui/enter_moves_focus.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>

namespace lumo::client {

TFrmRoot::TFrmRoot(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmRoot"));
    setWindowTitle(QStringLiteral("FrmRoot"));
    resize(312, 186);
    QFont face = font();
    // The first installed family in the list is used; the widget's own family is the last
    // fallback.
    face.setFamilies({QStringLiteral("宋体"), QStringLiteral("Noto Sans CJK SC"), face.family()});
    face.setPixelSize(12);
    setFont(face);
    // The form sees keys before its controls, as the dialogs always have.
    qApp->installEventFilter(this);
}

TFrmRoot::~TFrmRoot()
{
    // Removed here so the application no longer calls the filter of a destroyed form.
    qApp->removeEventFilter(this);
}

bool TFrmRoot::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    auto* widget = static_cast<QWidget*>(watched);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Keypad Enter carries the keypad modifier, so dropping it lets both Enter keys count as
    // plain.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (!enter || modifiers != Qt::NoModifier || widget->window() != this)
        return QDialog::eventFilter(watched, event);
    // A button with the focus takes Enter and is pressed; a grid keeps its Enter.
    if (qobject_cast<QAbstractButton*>(widget))
        return QDialog::eventFilter(watched, event);
    // Climbs from the widget up to this form, so an editor open inside a grid cell keeps its Enter
    // too.
    for (QWidget* w = widget; w && w != this; w = w->parentWidget()) {
        if (qobject_cast<QAbstractItemView*>(w))
            return QDialog::eventFilter(watched, event);
    }
    showKeyboardFocus(this);
    focusNextChild();
    return true;
}

} // namespace lumo::client
