#pragma once

#include <QString>

namespace lumo::client {

// The mnemonic code of a goods name: each Chinese character of GB2312 becomes the capital
// initial of its pinyin, other characters stay as they are; at most 5 characters.
QString PinyinInitials(const QString& text);

} // namespace lumo::client
