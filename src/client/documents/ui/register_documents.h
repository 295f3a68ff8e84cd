/*
 * Declares the function that registers the document windows.
 */
#pragma once

namespace lumo::client {

class CommandRegistry;

void registerDocuments(CommandRegistry& registry);

} // namespace lumo::client
