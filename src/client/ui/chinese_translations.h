#pragma once

namespace lumo::client {

// Qt's own texts (standard buttons, file and print dialogs, editor menus) in Chinese, as the
// rest of the program is. False when the translation files are not installed; the program then
// runs with Qt's English texts.
bool installChineseTranslations();

} // namespace lumo::client
