#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace lumo::test {

// Replaces the edit's text as a person types it, so the field behind the editor changes.
inline void type(QLineEdit* edit, const QString& text)
{
    edit->selectAll();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(edit, &key);
}

} // namespace lumo::test
