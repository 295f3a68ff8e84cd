/*
 * Registers each document window class with the command registry under its class name, so the
 * registry can create these windows by that name.
 */
#include "client/documents/ui/register_documents.h"

#include "client/documents/ui/document_list_window.h"
#include "client/documents/ui/payment_window.h"
#include "client/documents/ui/purchase_windows.h"
#include "client/ui/command_registry.h"

namespace lumo::client {

void registerDocuments(CommandRegistry& registry)
{
    registry.addWindowOf<TfrmPurIn>(QStringLiteral("TfrmPurIn"));
    registry.addWindowOf<TfrmPurOut>(QStringLiteral("TfrmPurOut"));
    registry.addWindowOf<TfrmCgfk>(QStringLiteral("TfrmCgfk"));
    registry.addWindowOf<TfrmDjList>(QStringLiteral("TfrmDjList"));
}

} // namespace lumo::client
