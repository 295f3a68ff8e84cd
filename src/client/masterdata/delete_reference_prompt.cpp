/*
 * Asks the reference checks whether data of this kind and key may be deleted, and shows any
 * refusal as a warning.
 */
#include "client/masterdata/delete_reference_prompt.h"

#include "client/masterdata/reference_checks.h"
#include "client/ui/message_box.h"

namespace lumo::client {

bool CheckDeleteReference(QWidget* parent, const QString& kind, const QString& key)
{
    const QString refusal = deleteRefusal(kind, key);
    // An empty refusal means nothing refers to the data, so the delete may go on.
    if (refusal.isEmpty())
        return false;
    MessageBox::warning(parent, QStringLiteral("资料删除失败"), refusal);
    return true;
}

} // namespace lumo::client
