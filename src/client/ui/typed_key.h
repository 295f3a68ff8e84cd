#pragma once

#include <QKeyEvent>

namespace lumo::client {

// The character a key press types, or a null QChar for keys that navigate or edit (Tab, Enter,
// Esc, arrows, Backspace, Delete) and for shortcuts: fields that take only some characters judge
// what is typed and leave the keyboard working.
inline QChar typedCharacter(const QKeyEvent* key)
{
    const QString text = key->text();
    if (text.size() != 1 || !text.at(0).isPrint() ||
        (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return {};
    return text.at(0);
}

} // namespace lumo::client
