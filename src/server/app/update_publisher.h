#pragma once

#include "server/database/data_folder.h"

#include <QString>

namespace lumo::server::app {

// Offers a signed LumoClient build to the clients: the program and its signature (the hex text
// that lumo-sign-update wrote beside it as PROGRAM.sig) become the VersionInfor row of `product`,
// replacing older rows of the same product and file. Run by the operator on the server machine,
// the only place the update rows are written. Throws with a message on failure.
void publishUpdate(const database::DataFolder& folder, const QString& program, const QString& version,
                   const QString& product);

} // namespace lumo::server::app
