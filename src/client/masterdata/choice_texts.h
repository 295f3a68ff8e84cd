#pragma once

#include <QString>
#include <QStringList>

// The texts of a multiple choice: the chosen IDs as "(1,3)" and each entry as "名称(12)".
namespace lumo::client {

// "(1,3)" -> {"1", "3"}; "" -> {}.
QStringList presetIds(const QString& preset);
// "名称(12)" -> name "名称", id "12".
void splitChoice(const QString& entry, QString* name, QString* id);

} // namespace lumo::client
