#pragma once

#include <QString>

class QWidget;

namespace lumo::client {

// Before a delete: true (and the reason shown, titled "资料删除失败") when the data is referenced;
// callers delete only on false.
bool CheckDeleteReference(QWidget* parent, const QString& kind, const QString& key);

} // namespace lumo::client
